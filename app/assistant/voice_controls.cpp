/*
 * Lays out the voice switches in centred rows and forwards their changes as signals.
 * CentredFlowLayout owns its items and uses one routine, arrange, for two jobs: heightForWidth
 * runs it as a measure, and setGeometry runs it to place the items. In that routine an item wraps
 * to a new row when its sizeHint width would overflow the current row, and each row is then
 * centred. VoiceControls adds only the chips its flags allow. Its set() pushes state into them
 * with signals blocked, and it hides the language switch while practice is on.
 */
#include "app/assistant/voice_controls.h"

#include "kit/chip.h"
#include "kit/choice.h"

#include <QSignalBlocker>

namespace app {

namespace {

// The order matches the RU/EN segments, so a segment index is also the language code's index; an
// index out of range falls back to the first code.
const QStringList kLangs{QStringLiteral("ru"), QStringLiteral("en")};

}  // namespace

CentredFlowLayout::CentredFlowLayout(QWidget* parent, int gap) : QLayout(parent), gap_(gap) {
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items and deletes them here.
CentredFlowLayout::~CentredFlowLayout() {
    while (!items_.isEmpty()) delete items_.takeFirst();
}

void CentredFlowLayout::setGeometry(const QRect& r) {
    QLayout::setGeometry(r);
    arrange(r, Pass::Place);
}

// All visible items on one row. For example, items 80 and 100 wide with a gap of 8 give a width of
// 188.
QSize CentredFlowLayout::sizeHint() const {
    int w = 0, h = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        w += (w > 0 ? gap_ : 0) + item->sizeHint().width();
        h = std::max(h, item->sizeHint().height());
    }
    return {w, h};
}

// The widest and tallest single item, because wrapping can leave each item alone in its row.
QSize CentredFlowLayout::minimumSize() const {
    QSize s;
    for (const QLayoutItem* item : items_)
        if (!item->isEmpty()) s = s.expandedTo(item->minimumSize());
    return s;
}

int CentredFlowLayout::arrange(const QRect& r, Pass pass) const {
    // Rows first, then each row placed in the middle of the width.
    QList<QList<QLayoutItem*>> rows(1);
    int used = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        const int w = item->sizeHint().width();
        // A row that is still empty always takes the item, so an item wider than r still gets a
        // row of its own and is never dropped. For example, at width 200 with a gap of 8, items of
        // 120 and 90 need 218, so the 90 starts a second row.
        if (!rows.last().isEmpty() && used + gap_ + w > r.width()) {
            rows.append(QList<QLayoutItem*>());
            used = 0;
        }
        used += (rows.last().isEmpty() ? 0 : gap_) + w;
        rows.last().append(item);
    }
    int y = r.y();
    for (const auto& row : rows) {
        if (row.isEmpty()) continue;
        int width = 0, height = 0;
        for (const QLayoutItem* item : row) {
            width += (width > 0 ? gap_ : 0) + item->sizeHint().width();
            height = std::max(height, item->sizeHint().height());
        }
        // A row wider than r starts at r.x() instead of a negative offset.
        int x = r.x() + std::max(0, (r.width() - width) / 2);
        for (QLayoutItem* item : row) {
            const QSize hint = item->sizeHint();
            if (pass == Pass::Place)
                item->setGeometry(QRect(QPoint(x, y + (height - hint.height()) / 2),
                                        QSize(std::min(hint.width(), r.width()), hint.height())));
            x += hint.width() + gap_;
        }
        // The gap added after the last row is taken off the returned height. With no visible items
        // y never moves, and the max gives 0.
        y += height + gap_;
    }
    return std::max(0, y - gap_ - r.y());
}

VoiceControls::VoiceControls(bool tutorShelf, bool english, QWidget* parent)
    : QWidget(parent), english_(english), handsFree_(new kit::Chip(QStringLiteral("Без рук"), kit::Chip::Kind::Checkable, this)) {
    auto* flow = new CentredFlowLayout(this, kit::metrics::spacing);
    // The practice chip exists only for a tutor shelf in the Russian form, so practice_ stays null
    // otherwise.
    if (tutorShelf && !english) {
        practice_ = new kit::Chip(QStringLiteral("Практика английского"), kit::Chip::Kind::Checkable, this);
        flow->addWidget(practice_);
        connect(practice_, &kit::Chip::toggled, this, &VoiceControls::practiceToggled);
    }
    if (!english) {
        lang_ = new kit::SegmentedControl({QStringLiteral("RU"), QStringLiteral("EN")}, this);
        flow->addWidget(lang_);
        connect(lang_, &kit::SegmentedControl::currentChanged, this,
                [this](int i) { emit langChosen(kLangs.value(i, kLangs.first())); });
    }
    handsFree_->setToolTip(QStringLiteral("После ответа Орви снова слушает сама"));
    flow->addWidget(handsFree_);
    connect(handsFree_, &kit::Chip::toggled, this, &VoiceControls::handsFreeToggled);
}

void VoiceControls::set(bool practice, const QString& lang, bool handsFree) {
    if (practice_) {
        const QSignalBlocker block(practice_);
        practice_->setChecked(practice);
    }
    if (lang_) {
        const QSignalBlocker block(lang_);
        // indexOf gives -1 for an unknown code, which the max turns into the first segment.
        lang_->setCurrent(std::max(0, int(kLangs.indexOf(lang))));
        // The language is the practice's own while it is on.
        lang_->setVisible(!practice && !english_);
    }
    const QSignalBlocker block(handsFree_);
    handsFree_->setChecked(handsFree);
    // Hiding the language switch changes the layout's size and height-for-width, so the parent
    // must lay out again.
    updateGeometry();
}

}  // namespace app
