#include "app/ui/start_sheet.h"

#include "app/data/modes/modes.h"
#include "app/data/repo/repo.h"
#include "app/theme/theme.h"
#include "app/ui/folder_sheet.h"
#include "app/ui/orvi_orb.h"
#include "core/launch.h"
#include "kit/button.h"
#include "kit/chip.h"
#include "kit/icon.h"
#include "kit/overlay.h"
#include "kit/text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace app {
namespace {

// One shelf choice: a colour dot (or an icon) and the name; the picked one is bold, checked, outlined and tinted
// with the accent.
class ShelfTile : public QAbstractButton {
public:
    ShelfTile(const QString& name, std::optional<QColor> dot, QString icon, bool selected, QWidget* parent = nullptr)
        : QAbstractButton(parent), dot_(dot), icon_(std::move(icon)), selected_(selected) {
        setText(name);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(name);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        if (selected_) {
            auto* check = new kit::Icon(QStringLiteral("check_circle"), 20, kit::Role::Accent, this);
            check->setObjectName(QStringLiteral("check"));
            check_ = check;
        }
    }
    [[nodiscard]] bool selected() const { return selected_; }
    [[nodiscard]] QSize sizeHint() const override { return {240, 52}; }

protected:
    void resizeEvent(QResizeEvent*) override {
        if (check_) check_->move(width() - 16 - check_->width(), (height() - check_->height()) / 2);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double line = selected_ ? 1.5 : 1.0;
        const QRectF r = QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2);
        QColor fill = kit::color(kit::Role::Card);
        if (selected_) {
            fill = kit::color(kit::Role::Accent);
            fill.setAlphaF(isDark(this) ? 0.22 : 0.12);
        }
        QPainterPath path;
        path.addRoundedRect(r, 16, 16);
        p.fillPath(path, fill);
        p.setPen(QPen(selected_ ? kit::color(kit::Role::Accent) : kit::color(kit::Role::Line), line));
        p.drawPath(path);
        int x = 16;
        if (dot_) {
            p.setPen(Qt::NoPen);
            p.setBrush(*dot_);
            p.drawEllipse(QRectF(x, (height() - 14) / 2.0, 14, 14));
            x += 14 + 12;
        } else if (!icon_.isEmpty()) {
            x += 20 + 12;
        }
        p.setPen(kit::color(kit::Role::Text));
        p.setFont(kit::baseFont(kit::metrics::bodyPx, selected_ ? 800 : 600));
        const int right = check_ ? width() - 16 - 20 - 8 : width() - 16;
        p.drawText(QRect(x, 0, right - x, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   p.fontMetrics().elidedText(text(), Qt::ElideRight, right - x));
    }

private:
    std::optional<QColor> dot_;
    QString icon_;
    bool selected_;
    QWidget* check_ = nullptr;
};

}  // namespace

QString startSheetQuestion(const QString& mode) {
    static const QHash<QString, QString> questions{
        {QStringLiteral("lesson"), QStringLiteral("Какой урок?")},
        {QStringLiteral("lecture"), QStringLiteral("Какая лекция?")},
        {QStringLiteral("seminar"), QStringLiteral("Какой семинар?")},
        {QStringLiteral("tutor"), QStringLiteral("С кем занятие?")},
        {QStringLiteral("interview"), QStringLiteral("На какую вакансию?")},
        {QStringLiteral("sales"), QStringLiteral("Какой клиент?")},
        {QStringLiteral("call"), QStringLiteral("Куда положить звонок?")},
    };
    return questions.value(mode, QStringLiteral("Куда положить запись?"));
}

StartSheetView::StartSheetView(kit::BottomSheet* sheet, QString mode, bool importCall)
    : sheet_(sheet), mode_(std::move(mode)), importCall_(importCall) {
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("startSheetScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->addWidget(scroll, 1);
    auto* footerHost = new QWidget(this);
    footerHost->setObjectName(QStringLiteral("startSheetFooter"));
    auto* fb = new QVBoxLayout(footerHost);
    fb->setContentsMargins(16, 8, 16, 16);
    box->addWidget(footerHost);
    Repo::folders().subscribe(this, [this](const QList<Folder>&) { rebuild(); });
    Repo::me().subscribe(this, [this](const std::optional<Profile>&) { rebuild(); });
    rebuild();
}

QStringList StartSheetView::roleIds() const {
    const auto& me = Repo::me().value();
    return me ? me->roles : QStringList();
}

QStringList StartSheetView::shownModes() const {
    const QStringList quick = quickModes(roleIds());
    QStringList out;
    for (const RecMode& m : recModes())
        if (quick.contains(m.id) || m.id == mode_) out << m.id;
    if (allModes_)
        for (const RecMode& m : recModes())
            if (!out.contains(m.id)) out << m.id;
    return out;
}

QList<Folder> StartSheetView::shownShelves() const {
    QList<Folder> fitting, others;
    for (const Folder& f : Repo::folders().value()) {
        const std::optional<QString> kind = f.kind.isEmpty() ? std::nullopt : std::optional<QString>(f.kind);
        (folderFitsMode(kind, mode_) ? fitting : others) << f;
    }
    if (allShelves_ || fitting.isEmpty()) return fitting + others;
    return fitting;
}

void StartSheetView::pickMode(const QString& id) {
    mode_ = id;
    if (const auto f = folderById(folderId_)) {
        const std::optional<QString> kind = f->kind.isEmpty() ? std::nullopt : std::optional<QString>(f->kind);
        if (!folderFitsMode(kind, id)) folderId_.reset();
    }
    rebuild();
}

void StartSheetView::pickFolder(const std::optional<QString>& id) {
    folderId_ = id;
    rebuild();
}

void StartSheetView::showAllModes() {
    allModes_ = true;
    rebuild();
}

void StartSheetView::showAllShelves() {
    allShelves_ = true;
    rebuild();
}

QCoro::Task<> StartSheetView::addShelf() {
    QPointer<StartSheetView> self(this);
    const std::optional<QString> name = co_await askFolderName(this);
    if (!name || !self) co_return;
    const int existing = int(Repo::folders().value().size());
    const QString colour = shelfPalette().at(existing % shelfPalette().size());
    const QString kind = folderKindForMode(mode_, roleIds());
    try {
        co_await Repo::addFolder(*name, colour, kind);
    } catch (...) {
        co_return;  // the list stays as it was; nothing is shown
    }
    if (!self) co_return;
    std::optional<QString> made;
    for (const Folder& f : Repo::folders().value())
        if (f.name == *name) made = f.id;
    if (made) self->pickFolder(made);
}

void StartSheetView::confirm() {
    if (!sheet_) return;
    QVariantList choice{mode_, folderId_ ? QVariant(*folderId_) : QVariant()};
    sheet_->close(choice);
}

void StartSheetView::rebuild() {
    auto* scroll = findChild<QScrollArea*>(QStringLiteral("startSheetScroll"));
    auto* footerHost = findChild<QWidget*>(QStringLiteral("startSheetFooter"));
    if (!scroll || !footerHost) return;
    // The old widgets may be the sender of the click that got here: they go once it has returned.
    if (QWidget* old = scroll->takeWidget()) old->deleteLater();
    if (footer_) {
        footerHost->layout()->removeWidget(footer_);
        footer_->hide();
        footer_->deleteLater();
    }

    body_ = new QWidget;
    auto* box = new QVBoxLayout(body_);
    box->setContentsMargins(16, 4, 16, 8);
    box->setSpacing(8);

    auto* heading = new kit::TextLabel(startSheetQuestion(mode_), kit::display(20));
    heading->setObjectName(QStringLiteral("question"));
    box->addWidget(heading);

    auto* chips = new kit::ChipRow;
    chips->setObjectName(QStringLiteral("modes"));
    chips->setFixedHeight(44);
    const QStringList modes = shownModes();
    for (const QString& id : modes) {
        const RecMode& m = modeById(id);
        auto* chip = new kit::Chip(m.title, true);
        chip->setObjectName(QStringLiteral("mode:") + id);
        chip->setIconName(m.icon);
        chip->setChecked(id == mode_);
        connect(chip, &QAbstractButton::clicked, this, [this, id] { pickMode(id); });
        chips->addChip(chip);
    }
    if (!allModes_ && modes.size() < 8) {
        auto* more = new kit::Chip(QStringLiteral("Ещё"), false);
        more->setObjectName(QStringLiteral("more"));
        more->setIconName(QStringLiteral("more_horiz"));
        connect(more, &QAbstractButton::clicked, this, [this] { showAllModes(); });
        chips->addChip(more);
    }
    box->addWidget(chips);

    for (const Folder& f : shownShelves()) {
        auto* tile = new ShelfTile(f.name, shelfColor(f.color), {}, folderId_ && *folderId_ == f.id);
        tile->setObjectName(QStringLiteral("shelf:") + f.id);
        const QString id = f.id;
        connect(tile, &QAbstractButton::clicked, this, [this, id] { pickFolder(id); });
        box->addWidget(tile);
    }
    auto* none = new ShelfTile(QStringLiteral("Без полки — разберу потом"), std::nullopt, QStringLiteral("inbox"),
                               !folderId_);
    none->setObjectName(QStringLiteral("noShelf"));
    auto* inboxIcon = new kit::Icon(QStringLiteral("inbox"), 20, kit::Role::Muted, none);
    inboxIcon->move(16, 16);
    connect(none, &QAbstractButton::clicked, this, [this] { pickFolder(std::nullopt); });
    box->addWidget(none);

    int fitting = 0;
    const auto& all = Repo::folders().value();
    for (const Folder& f : all)
        if (folderFitsMode(f.kind.isEmpty() ? std::nullopt : std::optional<QString>(f.kind), mode_)) ++fitting;
    if (!allShelves_ && fitting > 0 && fitting < all.size()) {
        auto* showAll = new kit::Button(QStringLiteral("Показать все полки (%1)").arg(all.size()), kit::Button::Kind::Text);
        showAll->setObjectName(QStringLiteral("allShelves"));
        connect(showAll, &QAbstractButton::clicked, this, [this] { showAllShelves(); });
        box->addWidget(showAll);
    }
    auto* add = new kit::Button(QStringLiteral("Новая полка"), kit::Button::Kind::Text);
    add->setObjectName(QStringLiteral("newShelf"));
    add->setIconName(QStringLiteral("add"));
    connect(add, &QAbstractButton::clicked, this, [this] { core::launch(this, addShelf(), {}); });
    box->addWidget(add);
    box->addStretch(1);
    scroll->setWidget(body_);

    const QString label = importCall_ ? QStringLiteral("Выбрать запись звонка")
                                      : QStringLiteral("Начать запись · ") + modeById(mode_).title;
    auto* start = new kit::Button(label, kit::Button::Kind::Filled);
    start->setObjectName(QStringLiteral("start"));
    start->setHeight(60);
    if (importCall_) {
        start->setIconName(QStringLiteral("upload_file"));
    } else {
        auto* row = new QHBoxLayout(start);
        row->setContentsMargins(16, 0, 16, 0);
        row->addWidget(new OrviOrb(26, std::nullopt, false, QStringLiteral("mic"), start), 0, Qt::AlignVCenter);
        row->addStretch(1);
    }
    connect(start, &QAbstractButton::clicked, this, [this] { confirm(); });
    footer_ = start;
    footerHost->layout()->addWidget(start);
}

QCoro::Task<> showStartSheet(QWidget* context, QString mode, StartCallback onStart, bool importCall) {
    QPointer<QWidget> ctx(context);
    if (Repo::folders().value().isEmpty()) {
        try {
            co_await Repo::loadFolders();
        } catch (...) {
            // The sheet still works without shelves: no shelf, or a new one.
        }
    }
    if (!ctx) co_return;
    kit::SheetOptions options;
    options.draggable = true;
    options.initialFraction = 0.75;
    options.minFraction = 0.4;
    options.maxFraction = 0.95;
    options.scrolls = false;
    auto* sheet = new kit::BottomSheet(ctx, options);
    sheet->setObjectName(QStringLiteral("startSheet"));
    sheet->setContent(new StartSheetView(sheet, mode, importCall));
    sheet->open();
    const QVariant result = co_await sheet->result();
    if (result.typeId() != QMetaType::QVariantList || !onStart) co_return;
    const QVariantList choice = result.toList();
    const QVariant folder = choice.value(1);
    onStart(choice.value(0).toString(),
            folder.isValid() && !folder.isNull() ? std::optional<QString>(folder.toString()) : std::nullopt);
}

}  // namespace app
