/*
 * Keeps one ChatScreen in the desktop panel that follows the desk's open recording, the selected
 * shelf and the loaded folders. Each change of those three sources runs follow(), which computes
 * the scope key and its shelf; when both match what the current chat was built for, the chat stays
 * and only receives the recording's new values, otherwise build() replaces it with a fresh
 * ChatScreen on that scope's shared list. The panel paints its own card-coloured background and
 * repaints on a style change.
 */
#include "app/assistant/orvi_panel.h"

#include "app/assistant/chat_screen.h"
#include "app/data/repo/repo.h"
#include "app/theme/theme.h"
#include "kit/style.h"

#include <QPainter>
#include <QVBoxLayout>
#include <optional>

namespace app {

namespace {

std::optional<Folder> findFolder(const QList<Folder>& folders, const QString& id) {
    for (const Folder& f : folders)
        if (f.id == id) return f;
    return std::nullopt;
}

bool sameShelf(const std::optional<Folder>& a, const std::optional<Folder>& b) {
    // Two absent shelves match; an absent and a present one do not.
    if (!a || !b) return !a && !b;
    // Name, space and target language count as well, so a change to any of them rebuilds the chat
    // with the new values.
    return a->id == b->id && a->name == b->name && a->space == b->space && a->targetLang == b->targetLang;
}

}  // namespace

OrviPanel::OrviPanel(QWidget* parent) : QWidget(parent), box_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("orviPanel"));
    box_->setContentsMargins(0, 0, 0, 0);
    Desk::recording().subscribe(this, [this](const DeskRecording&) { follow(); });
    Desk::shelf().subscribe(this, [this](const QString&) { follow(); });
    Repo::folders().subscribe(this, [this](const QList<Folder>&) { follow(); });
    kit::styleRevision().subscribe(this, [this](int) { update(); });
    follow();
}

QString OrviPanel::scopeFor(const DeskRecording& open, const QString& shelf, const QList<Folder>& folders) {
    if (open) return open->id;
    // "all", "inbox" and "fav" are not shelves, and an id missing from the loaded folders falls
    // back to the library: shelf "x9" gives "library" before the folders load and "f:x9" once they
    // do.
    if (shelf != QLatin1String("all") && shelf != QLatin1String("inbox") && shelf != QLatin1String("fav") &&
        findFolder(folders, shelf))
        return QStringLiteral("f:") + shelf;
    return QStringLiteral("library");
}

void OrviPanel::follow() {
    const QString key = scopeFor(Desk::recording().value(), Desk::shelf().value(), Repo::folders().value());
    std::optional<Folder> folder;
    if (key.startsWith(QLatin1String("f:"))) folder = findFolder(Repo::folders().value(), key.mid(2));
    if (key == key_ && sameShelf(folder, folder_) && chat_) {
        // The same recording with new values (a rename): the chat stays, under the new title.
        if (const DeskRecording& open = Desk::recording().value()) chat_->setRecording(*open);
        return;
    }
    key_ = key;
    folder_ = folder;
    build();
}

void OrviPanel::build() {
    // The old chat goes at once: its conversation stays in the history, and an answer it awaits still joins it.
    if (chat_) {
        chat_->hide();
        chat_->deleteLater();
    }
    std::optional<Recording> recording;
    if (const DeskRecording& open = Desk::recording().value()) recording = *open;
    // For a recording key folder_ is empty, since only an "f:" key looks up a shelf.
    chat_ = new ChatScreen(recording, folder_);
    box_->addWidget(chat_);
}

void OrviPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), kv(this).card);
}

}  // namespace app
