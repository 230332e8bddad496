/*
 * Builds the sheet that picks a recording mode and a shelf before a recording or a call import.
 * StartSheetView holds the picked mode, the picked shelf and whether all modes and all shelves are
 * shown. Construction, every pick, and every change to the repository's folders or profile call
 * rebuild, which throws away the scrolling body and the start button and makes both again from
 * that state. ShelfTile paints one choice in the list. showStartSheet loads the folders when none
 * are known, opens the sheet with the view inside, and returns what the view's started signal
 * carried, or none.
 */
#include "app/ui/start_sheet.h"

#include "app/data/modes/modes.h"
#include "app/data/repo/repo.h"
#include "app/theme/theme.h"
#include "app/ui/folder_sheet.h"
#include "app/ui/orvi_orb.h"
#include "app/ui/page_scroll.h"
#include "app/ui/start_sheet_style.h"
#include "core/error.h"
#include "core/launch.h"
#include "kit/button.h"
#include "kit/chip.h"
#include "kit/icon.h"
#include "kit/overlay.h"
#include "kit/text.h"

#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace app {
namespace {

// With QtCriticalMsg as the threshold, the qCDebug lines below stay silent unless logging rules
// enable this category.
Q_LOGGING_CATEGORY(lcStartSheet, "kelvora.startsheet", QtCriticalMsg)

namespace st = start_sheet_style;

// One shelf choice: a colour dot (or an icon) and the name; the picked one is bold, checked, outlined and tinted
// with the accent.
class ShelfTile : public QAbstractButton {
public:
    // A check icon child is made only for the picked tile. paintEvent leaves room for it and
    // resizeEvent keeps it at the right edge. A non-empty icon name only reserves room; the icon
    // widget itself is placed by the caller.
    ShelfTile(const QString& name, std::optional<QColor> dot, QString icon, bool selected, QWidget* parent = nullptr)
        : QAbstractButton(parent), dot_(dot), icon_(std::move(icon)), selected_(selected) {
        setText(name);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(name);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        if (selected_) {
            auto* check = new kit::Icon(QStringLiteral("check_circle"), st::kCheckIcon, kit::Role::Accent, this);
            check->setObjectName(QStringLiteral("check"));
            check_ = check;
        }
    }
    [[nodiscard]] bool selected() const { return selected_; }
    [[nodiscard]] QSize sizeHint() const override { return {st::kTileWidth, st::kTileHeight}; }

protected:
    void resizeEvent(QResizeEvent*) override {
        // Vertically centred, kTilePadding in from the right. At the 240×52 hint with a check 20
        // wide, it sits at x = 240 - 16 - 20 = 204 and y = (52 - 20) / 2 = 16.
        if (check_) check_->move(width() - st::kTilePadding - check_->width(), (height() - check_->height()) / 2);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double line = selected_ ? st::kLinePicked : st::kLine;
        // The rectangle is inset by half the pen width so the stroke, which is centred on the
        // path, stays inside the widget. A picked tile's 1.5 line moves each edge in by 0.75.
        const QRectF r = QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2);
        QColor fill = kit::color(kit::Role::Card);
        if (selected_) {
            fill = kit::color(kit::Role::Accent);
            // The accent is used as a translucent tint, stronger on dark themes (0.22) than on
            // light ones (0.12), so the card stays readable under the text.
            fill.setAlphaF(isDark(this) ? st::kTintDark : st::kTintLight);
        }
        QPainterPath path;
        path.addRoundedRect(r, st::kTileRadius, st::kTileRadius);
        p.fillPath(path, fill);
        p.setPen(QPen(selected_ ? kit::color(kit::Role::Accent) : kit::color(kit::Role::Line), line));
        p.drawPath(path);
        int x = st::kTilePadding;
        if (dot_) {
            p.setPen(Qt::NoPen);
            p.setBrush(*dot_);
            p.drawEllipse(QRectF(x, (height() - st::kDot) / 2.0, st::kDot, st::kDot));
            x += st::kDot + st::kTileGap;
        } else if (!icon_.isEmpty()) {
            x += st::kTileIcon + st::kTileGap;
        }
        p.setPen(kit::color(kit::Role::Text));
        p.setFont(kit::baseFont(kit::metrics::bodyPx, selected_ ? st::kNameWeightPicked : st::kNameWeight));
        // The text ends before the check when there is one. At width 240 that is 240 - 16 - 20 - 8
        // = 196, otherwise 224. With a dot the text starts at 16 + 14 + 12 = 42, leaving 154 for
        // the elided name.
        const int right = check_ ? width() - st::kTilePadding - st::kCheckIcon - st::kCheckGap : width() - st::kTilePadding;
        p.drawText(QRect(x, 0, right - x, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   p.fontMetrics().elidedText(text(), Qt::ElideRight, right - x));
    }

private:
    std::optional<QColor> dot_;
    QString icon_;
    bool selected_;
    // Null on tiles that are not picked, which also tells paintEvent and resizeEvent whether to
    // leave room for the check.
    QWidget* check_ = nullptr;
};

}  // namespace

// Built once on first call. Any id not in the table, an empty one included, gets the general
// fallback heading.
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

// rebuild finds the scroll area and the footer host by object name and returns early without them,
// so both are created before the first rebuild. The footer keeps the start button below the
// scrolling list, outside its scroll range.
StartSheetView::StartSheetView(kit::BottomSheet* sheet, QString mode, StartPurpose purpose)
    : sheet_(sheet), mode_(std::move(mode)), importCall_(purpose == StartPurpose::ImportCall) {
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    // Its content is built again on each change (rebuild).
    box->addWidget(pageScroll(new QScrollArea(this), QStringLiteral("startSheetScroll")), 1);
    auto* footerHost = new QWidget(this);
    footerHost->setObjectName(QStringLiteral("startSheetFooter"));
    auto* fb = new QVBoxLayout(footerHost);
    fb->setContentsMargins(st::kFooterMargins);
    box->addWidget(footerHost);
    // The profile matters because its roles choose the quick modes, and the folders fill the shelf
    // list. Either change redraws the sheet.
    Repo::folders().subscribe(this, [this](const QList<Folder>&) { rebuild(); });
    Repo::me().subscribe(this, [this](const std::optional<Profile>&) { rebuild(); });
    rebuild();
}

// No profile loaded gives no roles, and quickModes is asked with an empty list.
QStringList StartSheetView::roleIds() const {
    const auto& me = Repo::me().value();
    return me ? me->roles : QStringList();
}

// Output follows recModes order, not the quick list's order. A mode is shown when it is quick for
// the roles or is the current one, so a picked mode outside the quick set still has its chip.
// After showAllModes, the remaining modes follow in the same order, each once.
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
        // An empty kind is passed to folderFitsMode as nullopt rather than as an empty string.
        const std::optional<QString> kind = f.kind.isEmpty() ? std::nullopt : std::optional<QString>(f.kind);
        (folderFitsMode(kind, mode_) ? fitting : others) << f;
    }
    // Fitting shelves come first. The others are appended only after showAllShelves, or when
    // nothing fits the mode, so the list is never empty just because of the mode.
    if (allShelves_ || fitting.isEmpty()) return fitting + others;
    return fitting;
}

void StartSheetView::pickMode(const QString& id) {
    mode_ = id;
    // A shelf picked from the full list survives a mode change only if it fits the new mode. An id
    // that folderById no longer finds is left as it is.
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

// Static and given a QPointer because the sheet can close while the name prompt or the request is
// pending. Every use of self after an await is checked first.
QCoro::Task<> StartSheetView::addShelf(QPointer<StartSheetView> self) {
    const std::optional<QString> name = co_await askFolderName(self);
    if (!name || !self) co_return;
    const int existing = int(Repo::folders().value().size());
    // The colour is taken from the palette by the current shelf count, so with 3 shelves the new
    // one gets palette entry 3.
    const QString colour = shelfPaletteColor(existing);
    const QString kind = folderKindForMode(self->mode_, self->roleIds());
    try {
        co_await Repo::addFolder(*name, colour, kind);
    } catch (...) {
        // The list stays as it was; nothing is shown.
        qCDebug(lcStartSheet) << "shelf not made:" << core::errorText(std::current_exception());
        co_return;
    }
    if (!self) co_return;
    std::optional<QString> made;
    // The new shelf is looked up by name in the refreshed list. If several share the name, the
    // last listed wins; if none is found, the pick is left as it was.
    for (const Folder& f : Repo::folders().value())
        if (f.name == *name) made = f.id;
    if (made) self->pickFolder(made);
}

void StartSheetView::confirm() {
    // Does nothing once the sheet is gone. The choice is emitted before closing because
    // showStartSheet's slot stores it, and the view is destroyed along with the sheet.
    if (!sheet_) return;
    emit started(StartChoice{mode_, folderId_});
    sheet_->close();
}

void StartSheetView::rebuild() {
    auto* scroll = findChild<QScrollArea*>(QStringLiteral("startSheetScroll"));
    auto* footerHost = findChild<QWidget*>(QStringLiteral("startSheetFooter"));
    if (!scroll || !footerHost) return;
    // A tap rebuilds what it changed, but what was in view stays there: the picked shelf must not scroll away.
    const int listAt = scroll->verticalScrollBar()->value();
    // The chip row's horizontal position is kept too, so a tap on a chip scrolled far right leaves
    // that chip in view.
    auto* oldChips = body_ ? body_->findChild<kit::ChipRow*>(QStringLiteral("modes")) : nullptr;
    const int chipsAt = oldChips ? oldChips->horizontalScrollBar()->value() : 0;
    // The old widgets may be the sender of the click that got here: they go once it has returned.
    if (QWidget* old = scroll->takeWidget()) old->deleteLater();
    // The old button is removed from the layout and hidden at once, so it never appears beside the
    // new one while its deletion waits.
    if (footer_) {
        footerHost->layout()->removeWidget(footer_);
        footer_->hide();
        footer_->deleteLater();
    }

    body_ = new QWidget;
    auto* box = new QVBoxLayout(body_);
    box->setContentsMargins(st::kBodyMargins);
    box->setSpacing(st::kBodySpacing);

    auto* heading = new kit::TextLabel(startSheetQuestion(mode_), kit::display(st::kHeadingPx));
    heading->setObjectName(QStringLiteral("question"));
    box->addWidget(heading);

    auto* chips = new kit::ChipRow;
    chips->setObjectName(QStringLiteral("modes"));
    chips->setFixedHeight(st::kModeRowHeight);
    const QStringList modes = shownModes();
    for (const QString& id : modes) {
        const RecMode& m = modeById(id);
        auto* chip = new kit::Chip(m.title, kit::Chip::Kind::Checkable);
        chip->setObjectName(QStringLiteral("mode:") + id);
        chip->setIconName(m.icon);
        chip->setIconLook(st::kModeIcon, m.color);
        chip->setChecked(id == mode_);
        connect(chip, &QAbstractButton::clicked, this, [this, id] { pickMode(id); });
        chips->addChip(chip);
    }
    // The "Ещё" chip appears only while fewer than kModeCount (8) chips are shown. When the quick
    // modes plus the current one already reach 8, there is nothing more to reveal.
    if (!allModes_ && modes.size() < st::kModeCount) {
        auto* more = new kit::Chip(QStringLiteral("Ещё"), kit::Chip::Kind::Action);
        more->setObjectName(QStringLiteral("more"));
        more->setIconName(QStringLiteral("more_horiz"));
        more->setIconLook(st::kModeIcon, std::nullopt);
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
    // This tile counts as picked whenever no folder id is set, which is the state the sheet starts
    // in.
    auto* none = new ShelfTile(QStringLiteral("Без полки — разберу потом"), std::nullopt, QStringLiteral("inbox"),
                               !folderId_);
    none->setObjectName(QStringLiteral("noShelf"));
    auto* inboxIcon = new kit::Icon(QStringLiteral("inbox"), st::kTileIcon, kit::Role::Muted, none);
    // The inbox icon is placed using the fixed tile height, (52 - 20) / 2 = 16 from the top, which
    // matches the room ShelfTile reserves for it.
    inboxIcon->move(st::kTilePadding, (st::kTileHeight - st::kTileIcon) / 2);
    connect(none, &QAbstractButton::clicked, this, [this] { pickFolder(std::nullopt); });
    box->addWidget(none);

    int fitting = 0;
    const auto& all = Repo::folders().value();
    for (const Folder& f : all)
        if (folderFitsMode(f.kind.isEmpty() ? std::nullopt : std::optional<QString>(f.kind), mode_)) ++fitting;
    // The button appears only when some but not all shelves fit. When none fit, shownShelves
    // already lists everything; when all fit, there is nothing hidden. Its count is the total,
    // e.g. "(5)" with 2 of 5 fitting.
    if (!allShelves_ && fitting > 0 && fitting < all.size()) {
        auto* showAll = new kit::Button(QStringLiteral("Показать все полки (%1)").arg(all.size()), kit::Button::Kind::Text);
        showAll->setObjectName(QStringLiteral("allShelves"));
        connect(showAll, &QAbstractButton::clicked, this, [this] { showAllShelves(); });
        box->addWidget(showAll);
    }
    auto* add = new kit::Button(QStringLiteral("Новая полка"), kit::Button::Kind::Text);
    add->setObjectName(QStringLiteral("newShelf"));
    add->setIconName(QStringLiteral("add"));
    // core::launch runs the coroutine tied to this view, and addShelf receives it wrapped in a
    // QPointer.
    connect(add, &QAbstractButton::clicked, this, [this] { core::launch(this, addShelf(this), {}); });
    box->addWidget(add);
    box->addStretch(1);
    scroll->setWidget(body_);
    // Laid out now, so the scroll ranges are known before the positions go back.
    box->activate();
    chips->widget()->layout()->activate();
    scroll->verticalScrollBar()->setValue(listAt);
    chips->horizontalScrollBar()->setValue(chipsAt);

    // An import gets an upload icon. A recording instead gets the orb laid out inside the button
    // at the left, with a stretch pushing it against the padding.
    const QString label = importCall_ ? QStringLiteral("Выбрать запись звонка")
                                      : QStringLiteral("Начать запись · ") + modeById(mode_).title;
    auto* start = new kit::Button(label, kit::Button::Kind::Filled);
    start->setObjectName(QStringLiteral("start"));
    start->setHeight(st::kStartHeight);
    if (importCall_) {
        start->setIconName(QStringLiteral("upload_file"));
    } else {
        auto* row = new QHBoxLayout(start);
        row->setContentsMargins(st::kStartPadding, 0, st::kStartPadding, 0);
        auto* orb = new OrviOrb(st::kOrb, {.icon = QStringLiteral("mic")}, start);
        orb->setIconSize(st::kOrbMic);
        row->addWidget(orb, 0, Qt::AlignVCenter);
        row->addStretch(1);
    }
    connect(start, &QAbstractButton::clicked, this, [this] { confirm(); });
    // Kept so the next rebuild can remove this button from the footer.
    footer_ = start;
    footerHost->layout()->addWidget(start);
}

QCoro::Task<std::optional<StartChoice>> showStartSheet(QWidget* context, QString mode, StartPurpose purpose) {
    // The folder load can outlast the widget that asked for the sheet, so the context is checked
    // again after it.
    QPointer<QWidget> ctx(context);
    // Folders are loaded only when none are known. A load that fails still opens the sheet.
    if (Repo::folders().value().isEmpty()) {
        try {
            co_await Repo::loadFolders();
        } catch (...) {
            // The sheet still works without shelves: no shelf, or a new one.
            qCDebug(lcStartSheet) << "shelves not loaded:" << core::errorText(std::current_exception());
        }
    }
    if (!ctx) co_return std::nullopt;
    kit::SheetOptions options;
    options.draggable = true;
    options.initialFraction = st::kInitialFraction;
    options.minFraction = st::kMinFraction;
    options.maxFraction = st::kMaxFraction;
    options.scrolls = false;
    // Opened from the desktop centre pane, it covers only that pane.
    options.inPane = true;
    auto* sheet = new kit::BottomSheet(ctx, options);
    sheet->setObjectName(QStringLiteral("startSheet"));
    auto* view = new StartSheetView(sheet, mode, purpose);
    // Kept outside the sheet: the view is gone once the sheet has closed.
    auto chosen = std::make_shared<std::optional<StartChoice>>();
    QObject::connect(view, &StartSheetView::started, view, [chosen](const StartChoice& c) { *chosen = c; });
    sheet->setContent(view);
    sheet->open();
    // The awaited result itself is not read. A choice exists only if started fired, so any other
    // way of closing yields none.
    co_await sheet->result();
    std::optional<StartChoice> out = *chosen;
    co_return out;
}

}  // namespace app
