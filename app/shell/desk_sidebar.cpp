/*
 * Builds the desktop sidebar as one panel: a header, the record button, the caller's extra
 * buttons, then a scrolling list of navigation entries followed by the configured sections. Each
 * DeskEntry holds the tab it stands for. A click only reports that tab through onSelect; the
 * highlight moves when setCurrent is called, which selects every entry whose tab matches. An
 * entry's tint runs from 0 to 1 through its own animation and scales the accent fill it paints.
 * Only the entries built in the constructor are in entries_, so only they follow setCurrent.
 */
#include "app/shell/desk_sidebar.h"

#include "app/shell/desk_style.h"
#include "app/theme/theme.h"
#include "app/ui/orvi_orb.h"
#include "app/ui/page_scroll.h"
#include "kit/kit.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace app {

using namespace desk_style;

DeskEntry::DeskEntry(DeskNavItem item, int tab, bool selected, QWidget* parent)
    : QAbstractButton(parent), item_(std::move(item)), tab_(tab), selected_(selected), tint_(selected ? 1 : 0),
      anim_(new QVariantAnimation(this)) {
    setCheckable(true);
    setChecked(selected);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(item_.label);
    setFixedHeight(kEntryHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        tint_ = v.toDouble();
        update();
    });
    kit::styleRevision().subscribe(this, [this](int) { update(); });
}

void DeskEntry::setSelected(bool on) {
    if (on == selected_) return;
    selected_ = on;
    setChecked(on);
    anim_->stop();
    anim_->setDuration(kit::animMs(kEntryTintMs));
    anim_->setStartValue(tint_);
    anim_->setEndValue(on ? 1.0 : 0.0);
    // When kit::animMs gives a duration of zero or less, the tint jumps to its end at once instead
    // of running an animation.
    if (anim_->duration() <= 0) {
        tint_ = on ? 1 : 0;
        update();
    } else {
        anim_->start();
    }
}

QSize DeskEntry::sizeHint() const { return {kEntryWidthHint, kEntryHeight}; }

void DeskEntry::paintEvent(QPaintEvent*) {
    const Kv& k = kv(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (tint_ > 0) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), kEntryRadius, kEntryRadius);
        // The fill's alpha is the theme's tint times the animated share: on a light theme, half
        // way through, it is 0.12 × 0.5 = 0.06.
        p.fillPath(path, withAlpha(k.accent, (isDark(this) ? kEntryTintDark : kEntryTintLight) * tint_));
    }
    const QRectF iconRect(kEntryInset, (height() - kEntryIcon) / 2.0, kEntryIcon, kEntryIcon);
    kit::paintIcon(p, iconRect, item_.icon, selected_ ? k.accentText : k.muted);
    p.setFont(kit::baseFont(kEntryLabelPx, selected_ ? kEntryWeightSelected : kEntryWeight));
    p.setPen(selected_ ? k.text : k.muted);
    // The label starts after an inset, the icon and the inset again: 12 + 21 + 12 = 45. At the
    // 160-pixel hint it gets 160 − 45 − 8 = 107 pixels before it is elided.
    const double textLeft = kEntryInset + kEntryIcon + kEntryInset;
    const QRectF textRect(textLeft, 0, width() - textLeft - kEntryEndInset, height());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
               p.fontMetrics().elidedText(item_.label, Qt::ElideRight, int(textRect.width())));
}

DeskSidebar::DeskSidebar(Config c, QWidget* parent) : QWidget(parent), c_(std::move(c)), current_(c_.current) {
    setObjectName(QStringLiteral("deskSidebar"));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(panel());
    kit::styleRevision().subscribe(this, [this](int) { update(); });
}

QWidget* DeskSidebar::panel() {
    auto* panel = new QWidget;
    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(kSidebarMargins);
    v->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setSpacing(kHeaderSpacing);
    auto* orb = new OrviOrb(kHeaderOrb);
    header->addWidget(orb);
    auto* name = new kit::TextLabel(QStringLiteral("Келвора"), kit::display(kProductNamePx));
    name->setMaxLines(1);
    header->addWidget(name, 1, Qt::AlignVCenter);
    v->addLayout(header);
    v->addSpacing(kHeaderGap);

    record_ = new kit::Button(QStringLiteral("Записать"));
    record_->setObjectName(QStringLiteral("deskRecord"));
    record_->setIconName(QStringLiteral("mic_rounded"));
    record_->setHeight(kRecordHeight);
    connect(record_, &QAbstractButton::clicked, this, [this] {
        if (c_.onRecord) c_.onRecord();
    });
    v->addWidget(record_);
    for (QWidget* b : c_.buttons) {
        v->addSpacing(kExtraButtonGap);
        b->setFixedHeight(kExtraButtonHeight);
        // Widgets that are not kit buttons get only the fixed height.
        if (auto* button = qobject_cast<kit::Button*>(b)) {
            button->setLabelFont(kExtraButtonLabelPx, kExtraButtonLabelWeight);
            button->setLeftAligned(true);
        }
        v->addWidget(b);
    }
    v->addSpacing(kListGap);

    auto* list = new QWidget;
    list->setAttribute(Qt::WA_TranslucentBackground);
    auto* lv = new QVBoxLayout(list);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->setSpacing(kListSpacing);
    for (int i = 0; i < c_.items.size(); ++i) lv->addWidget(item(c_.items[i], i));
    // Sections follow all entries, in ascending order of their map keys; the keys are not used for
    // anything else here.
    for (auto it = c_.sections.begin(); it != c_.sections.end(); ++it) lv->addWidget(it.value());
    lv->addStretch();
    v->addWidget(pageScroll({}, list), 1);
    return panel;
}

DeskEntry* DeskSidebar::item(const DeskNavItem& item, int position) {
    // An item without an index takes its position: three such items get tabs 0, 1 and 2, while an
    // item with index 5 at position 1 gets tab 5.
    const int tab = item.index.value_or(position);
    auto* e = new DeskEntry(item, tab, tab == current_);
    entries_.append(e);
    connect(e, &QAbstractButton::clicked, this, [this, tab] {
        if (c_.onSelect) c_.onSelect(tab);
    });
    return e;
}

void DeskSidebar::setCurrent(int tab) {
    current_ = tab;
    // A tab that no entry has leaves every entry unselected.
    for (DeskEntry* e : entries_) e->setSelected(e->tab() == tab);
}

void DeskSidebar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), kv(this).card);
}

}  // namespace app
