#include "app/ui/folder_sheet.h"

#include "app/data/repo/repo.h"
#include "app/theme/theme.h"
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

const QString kInbox = QStringLiteral("inbox");
const QString kNewShelf = QStringLiteral("new");
const QString kShelfPrefix = QStringLiteral("shelf:");

QCoro::Task<> moveSilently(QString recordingId, std::optional<QString> folderId) {
    try {
        co_await Repo::moveToFolder(recordingId, folderId);
    } catch (const std::exception& e) {
        qCInfo(lcShelfSheet) << "moving the recording failed:" << e.what();
    } catch (...) {
        qCInfo(lcShelfSheet) << "moving the recording failed";
    }
}

QWidget* sheetContent(kit::BottomSheet* sheet, const QList<Folder>& shelves, const std::optional<QString>& current) {
    auto* content = new QWidget;
    auto* box = new QVBoxLayout(content);
    box->setContentsMargins(8, 4, 8, 16);
    box->setSpacing(0);

    auto* heading = new kit::TextLabel(QStringLiteral("Положить на полку"), kit::display(18));
    heading->setContentsMargins(12, 4, 12, 12);
    box->addWidget(heading);

    auto addRow = [&](kit::ListRow* row, const QString& choice) {
        row->setObjectName(choice);
        QObject::connect(row, &QAbstractButton::clicked, sheet, [sheet, choice] { sheet->close(choice); });
        box->addWidget(row);
    };

    auto* inbox = new kit::ListRow(QStringLiteral("Входящие"));
    inbox->setLeadingIcon(QStringLiteral("inbox"));
    if (!current) inbox->setTrailing(kit::ListRow::Trailing::Check);
    addRow(inbox, kInbox);

    for (const Folder& f : shelves) {
        auto* row = new kit::ListRow(f.name);
        row->setLeadingDot(shelfColor(f.color));
        if (current && *current == f.id) row->setTrailing(kit::ListRow::Trailing::Check);
        addRow(row, kShelfPrefix + f.id);
    }

    auto* add = new kit::ListRow(QStringLiteral("Новая полка"));
    add->setLeadingIcon(QStringLiteral("add"), kit::Role::AccentText);
    for (auto* label : add->findChildren<kit::TextLabel*>())
        if (label->text() == QStringLiteral("Новая полка"))
            label->setTextStyle(kit::text(kit::metrics::bodyPx, 700, kit::Role::AccentText));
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

QCoro::Task<> showMoveSheet(QWidget* context, Recording recording) {
    QPointer<QWidget> ctx(context);
    QList<Folder> shelves = Repo::folders().value();
    if (shelves.isEmpty()) {
        try {
            shelves = co_await Repo::loadFolders();
        } catch (...) {
            qCInfo(lcShelfSheet) << "the shelves could not be loaded";
            co_return;
        }
    }
    if (!ctx || !ctx->isVisible()) co_return;

    kit::SheetOptions options;
    options.maxHeight = 0.7;
    auto* sheet = new kit::BottomSheet(ctx, options);
    sheet->setContent(sheetContent(sheet, shelves, recording.folderId));
    sheet->open();
    const QString choice = (co_await sheet->result()).toString();

    if (choice == kInbox) {
        co_await moveSilently(recording.id, std::nullopt);
    } else if (choice.startsWith(kShelfPrefix)) {
        co_await moveSilently(recording.id, choice.mid(kShelfPrefix.size()));
    } else if (choice == kNewShelf) {
        if (!ctx) co_return;
        const std::optional<QString> name = co_await askFolderName(ctx);
        if (!name) co_return;
        const int n = int(Repo::folders().value().size());
        try {
            co_await Repo::addFolder(*name, shelfPalette().at(n % shelfPalette().size()));
        } catch (...) {
            qCInfo(lcShelfSheet) << "the new shelf could not be made";
            co_return;
        }
        std::optional<QString> target;
        for (const Folder& f : Repo::folders().value())
            if (f.name == *name) target = f.id;
        if (target) co_await moveSilently(recording.id, target);
    }
}

}  // namespace app
