/*
 * Hosts a ChatScreen as a navigator page for a recording, a shelf or the library. For a recording
 * it uses the one open in the desk pane when the ids match; otherwise it shows a progress ring and
 * subscribes to the recording's row, building the screen from the first row that arrives. showChat
 * takes the ring out and adds the screen with a back button.
 */
#include "app/assistant/chat_page.h"

#include "app/assistant/chat_screen.h"
#include "app/data/repo/repo.h"
#include "app/ui/desk.h"
#include "kit/progress.h"

#include <QVBoxLayout>

namespace app {

ChatPage::ChatPage(std::optional<QString> recordingId, std::optional<QString> folderId, QWidget* parent)
    : kit::Page(QStringLiteral("Орви"), parent),
      recordingId_(std::move(recordingId)),
      folderId_(recordingId_ ? std::nullopt : std::move(folderId)),
      box_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("chatPage"));
    box_->setContentsMargins(0, 0, 0, 0);
    box_->setSpacing(0);

    if (recordingId_) {
        const DeskRecording& open = Desk::recording().value();
        if (open && open->id == *recordingId_) {
            showChat(new ChatScreen(*open));
            return;
        }
        waiting_ = new QWidget;
        waiting_->setObjectName(QStringLiteral("chatWaiting"));
        auto* wb = new QVBoxLayout(waiting_);
        wb->addStretch();
        wb->addWidget(new kit::ProgressRing, 0, Qt::AlignHCenter);
        wb->addStretch();
        box_->addWidget(waiting_);
        stream_ = Repo::recording(*recordingId_, this, [this](const std::optional<Recording>& r) {
            // A missing row, or a screen already built, is ignored, so later updates of the row
            // never add a second screen.
            if (!r || screen_) return;
            // The title and mode at the open are the chat's; the conversation does not depend on them.
            if (stream_) stream_->cancel();
            showChat(new ChatScreen(*r));
        });
        return;
    }
    std::optional<Folder> folder;
    if (folderId_) {
        for (const Folder& f : Repo::folders().value())
            if (f.id == *folderId_) folder = f;
        // A shelf that is not loaded still names its conversation.
        if (!folder) {
            folder.emplace();
            folder->id = *folderId_;
        }
    }
    showChat(new ChatScreen(std::nullopt, folder));
}

void ChatPage::showChat(ChatScreen* screen) {
    if (waiting_) {
        waiting_->hide();
        waiting_->deleteLater();
        waiting_ = nullptr;
    }
    screen_ = screen;
    screen->setBackButton(true);
    box_->addWidget(screen);
}

}  // namespace app
