#pragma once
// The text conversation with Орви about one recording, one shelf or (neither) the whole library. The
// conversation itself is the scope's shared list (chat_history.h): every chat screen of a scope, in a page or in
// the desktop panel, shows and extends the same list, and an answer that arrives after its screen has gone still
// joins it. Users with the admin right also dictate a question and open the spoken conversation.
#include "app/assistant/chat_history.h"
#include "app/assistant/voice_input.h"
#include "app/data/records/folder.h"
#include "app/data/records/recording.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace kit {
class IconButton;
class TextLabel;
}  // namespace kit

namespace app {

class ChatBubble;
class ChatComposer;
class ChatTyping;
class EndScroller;
class OrbTitleBar;

class ChatScreen : public QWidget {
    Q_OBJECT
public:
    explicit ChatScreen(std::optional<Recording> recording = std::nullopt, std::optional<Folder> folder = std::nullopt,
                        QWidget* parent = nullptr);
    ~ChatScreen() override;

    // A back button before the orb, for the chat shown as a page.
    void setBackButton(bool on);
    // New values of the same recording (a new title): the scope and its conversation stay.
    void setRecording(const Recording& recording);

    [[nodiscard]] const std::optional<Recording>& recording() const { return recording_; }
    [[nodiscard]] const std::optional<Folder>& folder() const { return folder_; }
    [[nodiscard]] QString scopeKey() const { return chatScopeKey(recording_, folder_); }
    [[nodiscard]] const std::shared_ptr<ChatConversation>& msgs() const { return msgs_; }

    // Sends a question: text when given (a starter question), else the field's. Nothing for a blank question or
    // while an answer is awaited.
    void send(std::optional<QString> text = std::nullopt);
    // Starts dictation, or finishes it while it records; nothing while dictated audio is recognised.
    void mic();
    // Finishes dictation and puts the recognised text into the field; also the end of the utterance.
    void micDone();
    // Opens the spoken conversation over the window, on this scope's list.
    void talk();
    // After the next frame, scrolls the conversation to its end.
    void toEnd();

    // The signed-in user has the admin right: dictation and the spoken conversation are offered.
    [[nodiscard]] static bool voice();
    [[nodiscard]] QStringList suggestions() const;
    [[nodiscard]] QString scopeTitle() const;
    // The language dictation is recognised in.
    [[nodiscard]] QString dictationLang() const;

    [[nodiscard]] bool busy() const { return busy_; }
    [[nodiscard]] bool listening() const { return listening_; }
    [[nodiscard]] bool transcribing() const { return transcribing_; }

    // What is shown (tests and screenshots).
    [[nodiscard]] ChatComposer* composer() const { return composer_; }
    [[nodiscard]] kit::IconButton* talkButton() const { return talk_; }
    [[nodiscard]] kit::TextLabel* subtitleLabel() const { return subtitle_; }
    [[nodiscard]] QWidget* emptyState() const { return empty_; }
    [[nodiscard]] QScrollArea* messageList() const { return list_; }
    [[nodiscard]] QList<ChatBubble*> bubbles() const;
    [[nodiscard]] bool typingShown() const;
    [[nodiscard]] VoiceInput* voiceInput() const { return voiceInput_; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void buildEmptyState();
    void buildList();
    void showMessages();
    void addBubble(const ChatMessage& message);
    void fitBubbles();
    void setBusy(bool busy);
    void syncDictation();
    void syncVoice();

    static QCoro::Task<> ask(QPointer<ChatScreen> self, std::shared_ptr<ChatConversation> msgs,
                             std::optional<QString> recordingId, std::optional<QString> folderId, QString question,
                             QJsonArray history);
    static QCoro::Task<> startDictation(QPointer<ChatScreen> self, QPointer<VoiceInput> input);
    static QCoro::Task<> finishDictation(QPointer<ChatScreen> self, QPointer<VoiceInput> input, QString lang);

    std::optional<Recording> recording_;
    std::optional<Folder> folder_;
    std::shared_ptr<ChatConversation> msgs_;
    bool busy_ = false;
    bool listening_ = false;
    bool transcribing_ = false;
    // The voice input is being started: a second tap waits for it.
    bool starting_ = false;
    QPointer<VoiceInput> voiceInput_;

    kit::IconButton* talk_;
    OrbTitleBar* titleBar_;
    kit::TextLabel* subtitle_;
    QStackedWidget* body_;
    QWidget* empty_ = nullptr;
    QScrollArea* emptyScroll_ = nullptr;
    QScrollArea* list_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    ChatTyping* typing_ = nullptr;
    ChatComposer* composer_;
    EndScroller* scroller_;
};

}  // namespace app
