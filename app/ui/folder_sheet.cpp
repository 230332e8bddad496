/*
 * Builds and runs the sheet that moves a recording to the inbox or a shelf. showMoveSheet makes
 * sure shelves are loaded, fills a bottom sheet from sheetContent, whose rows close it with a
 * string choice, then turns that choice into a move, or into askFolderName, addFolder and a move
 * onto the new shelf. Each backend failure is logged to a silent category and ends the flow with
 * no message.
 */
#include "app/ui/folder_sheet.h"

#include "app/data/repo/repo.h"
#include "app/theme/theme.h"
#include "app/ui/ui_style.h"
#include "core/error.h"
#include "kit/list_row.h"
#include "kit/overlay.h"
#include "kit/text.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QVBoxLayout>

namespace app {

// Silent unless switched on with QT_LOGGING_RULES: the application writes no log of its own.
Q_LOGGING_CATEGORY(lcShelfSheet, "kelvora.shelves", QtCriticalMsg)

namespace {

// The sheet's result strings: a shelf row closes with the prefix followed by its id, so id "42"
// gives "shelf:42", which showMoveSheet cuts back to "42".
const QString kInbox = QStringLiteral("inbox");
const QString kNewShelf = QStringLiteral("new");
const QString kShelfPrefix = QStringLiteral("shelf:");

// Parameters are taken by value, so they live in the coroutine frame across the suspension; an
// exception from the move is logged and swallowed.
QCoro::Task<> moveSilently(QString recordingId, std::optional<QString> folderId) {
    try {
        co_await Repo::moveToFolder(recordingId, folderId);
    } catch (...) {
        qCWarning(lcShelfSheet) << "moving the recording failed:" << core::errorText(std::current_exception());
    }
}

QWidget* sheetContent(kit::BottomSheet* sheet, const QList<Folder>& shelves, const std::optional<QString>& current) {
    auto* content = new QWidget;
    auto* box = new QVBoxLayout(content);
    box->setContentsMargins(folder_sheet_style::kContentMargins);
    box->setSpacing(0);

    auto* heading = new kit::TextLabel(QStringLiteral("Положить на полку"), kit::display(folder_sheet_style::kHeadingPx));
    heading->setContentsMargins(folder_sheet_style::kHeadingMargins);
    box->addWidget(heading);

    // Each row carries its choice as its object name, and its click closes the sheet with that
    // choice as the result.
    auto addRow = [&](kit::ListRow* row, const QString& choice) {
        row->setObjectName(choice);
        QObject::connect(row, &QAbstractButton::clicked, sheet, [sheet, choice] { sheet->close(choice); });
        box->addWidget(row);
    };

    auto* inbox = new kit::ListRow(QStringLiteral("Входящие"));
    inbox->setLeadingIcon(QStringLiteral("inbox"));
    // No folder id means the recording is in the inbox, so the check mark goes there.
    if (!current) inbox->setTrailing(kit::ListRow::Trailing::Check);
    addRow(inbox, kInbox);

    for (const Folder& f : shelves) {
        auto* row = new kit::ListRow(f.name);
        row->setLeadingDot(shelfColor(f.color), folder_sheet_style::kShelfDot);
        if (current && *current == f.id) row->setTrailing(kit::ListRow::Trailing::Check);
        addRow(row, kShelfPrefix + f.id);
    }

    auto* add = new kit::ListRow(QStringLiteral("Новая полка"));
    add->setLeadingIcon(QStringLiteral("add"), kit::Role::AccentText);
    // The add row's label is found by its text to give it the accent style; if no label has that
    // text, it keeps the default style.
    for (auto* label : add->findChildren<kit::TextLabel*>())
        if (label->text() == QStringLiteral("Новая полка"))
            label->setTextStyle(kit::text(kit::metrics::bodyPx, folder_sheet_style::kNewShelfWeight, kit::Role::AccentText));
    addRow(add, kNewShelf);
    return content;
}

}  // namespace

std::optional<Folder> folderById(const std::optional<QString>& id) {
    if (!id) return std::nullopt;
    for (const Folder& f : Repo::folders().value())
        if (f.id == *id) return f;
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> askFolderName(QWidget* context) {
    if (!context) co_return std::nullopt;
    kit::PromptArgs args;
    args.title = QStringLiteral("Новая полка");
    args.hint = QStringLiteral("Например: Физика или ООО Ромашка");
    args.okText = QStringLiteral("Создать");
    args.singleAction = true;
    // Enter must not create a shelf by accident; only the action does.
    args.enterSubmits = false;
    args.allowEmpty = true;
    const std::optional<QString> text = co_await kit::prompt(context, args);
    if (!text) co_return std::nullopt;
    const QString name = text->trimmed();
    if (name.isEmpty()) co_return std::nullopt;
    co_return name;
}

QCoro::Task<> showMoveSheet(QPointer<QWidget> ctx, Recording recording) {
    QList<Folder> shelves = Repo::folders().value();
    if (shelves.isEmpty()) {
        try {
            shelves = co_await Repo::loadFolders();
        } catch (...) {
            qCWarning(lcShelfSheet) << "the shelves could not be loaded:" << core::errorText(std::current_exception());
            co_return;
        }
    }
    // The shelf load may have suspended; if the context was destroyed or hidden meanwhile, no
    // sheet is shown.
    if (!ctx || !ctx->isVisible()) co_return;

    kit::SheetOptions options;
    options.maxHeight = folder_sheet_style::kMaxHeight;
    auto* sheet = new kit::BottomSheet(ctx, options);
    sheet->setContent(sheetContent(sheet, shelves, recording.folderId));
    sheet->open();
    // Any string that is not one of the three kinds below leaves the recording where it is.
    const QString choice = (co_await sheet->result()).toString();

    if (choice == kInbox) {
        co_await moveSilently(recording.id, std::nullopt);
    } else if (choice.startsWith(kShelfPrefix)) {
        co_await moveSilently(recording.id, choice.mid(kShelfPrefix.size()));
    } else if (choice == kNewShelf) {
        if (!ctx) co_return;
        const std::optional<QString> name = co_await askFolderName(ctx);
        if (!name) co_return;
        // The colour is taken from the palette by the number of shelves loaded right now.
        const QString colour = shelfPaletteColor(int(Repo::folders().value().size()));
        try {
            co_await Repo::addFolder(*name, colour);
        } catch (...) {
            qCWarning(lcShelfSheet) << "the new shelf could not be made:" << core::errorText(std::current_exception());
            co_return;
        }
        // The new shelf's id is looked up by name in the refreshed list; with several shelves of
        // that name the last one listed wins, and if none matches, the recording stays put.
        std::optional<QString> target;
        for (const Folder& f : Repo::folders().value())
            if (f.name == *name) target = f.id;
        if (target) co_await moveSilently(recording.id, target);
    }
}

}  // namespace app
