#pragma once
// The spoken conversation with Орви: listen to one utterance, send the turn, play the answer, listen again.
// Opened from a chat (its turns join that chat's conversation) or, with english = "talk", as the English free
// talk, where Орви speaks first and closing the page asks for feedback.
#include "app/assistant/chat_history.h"
#include "app/assistant/voice_reply.h"
#include "app/data/api/api.h"
#include "app/data/records/folder.h"
#include "app/data/records/recording.h"
#include "app/data/records/transcript.h"
#include "kit/navigator.h"

#include <QDateTime>
#include <QPointer>
#include <memory>
#include <optional>

class QStackedWidget;

namespace kit {
class AppBar;
class IconButton;
class TextLabel;
}  // namespace kit

namespace app {

class RichLine;
class VoiceControls;
class VoiceFeedbackView;
class VoiceInput;
class VoiceOrb;
class VoicePlayer;

class VoiceScreen : public kit::Page {
    Q_OBJECT
public:
    enum class Phase { Idle, Listening, Thinking, Speaking };
    Q_ENUM(Phase)

    // history: the opener's conversation, shared; none gives the page a list of its own.
    VoiceScreen(std::optional<Recording> recording, std::optional<Folder> folder,
                std::shared_ptr<ChatConversation> history, std::optional<QString> english = std::nullopt,
                QWidget* parent = nullptr);
    ~VoiceScreen() override;

    // The close flow, as the close button, Esc and every other way back run it.
    void requestClose();

    // Test API.
    [[nodiscard]] Phase phase() const { return phase_; }
    [[nodiscard]] double level() const { return level_; }
    [[nodiscard]] QString statusText() const;
    [[nodiscard]] QString errorText() const;
    [[nodiscard]] QString timingText() const;
    // The history lines as shown, "Вы: …" / "Орви: …"; empty when fewer than two messages.
    [[nodiscard]] QStringList historyLines() const;
    [[nodiscard]] const QList<ChatMessage>& session() const { return session_; }
    [[nodiscard]] bool practice() const { return practice_; }
    [[nodiscard]] QString lang() const { return lang_; }
    [[nodiscard]] bool handsFree() const { return handsFree_; }
    [[nodiscard]] bool finishing() const { return finishing_; }
    [[nodiscard]] QString finishingText() const;
    [[nodiscard]] const std::optional<TalkFeedback>& feedback() const { return feedback_; }
    [[nodiscard]] QString title() const;
    [[nodiscard]] VoiceOrb* orb() const { return orb_; }
    [[nodiscard]] VoiceControls* controls() const { return controls_; }
    [[nodiscard]] kit::IconButton* closeButton() const { return close_; }
    [[nodiscard]] VoiceFeedbackView* feedbackView() const { return feedbackView_; }

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    // One turn, from the end of listening (or the opener's request) to the end of its reply. A tap that cuts the
    // reply off marks it interrupted: the tap has started listening, so the turn must not start it again.
    struct Turn {
        bool interrupted = false;
    };

    void buildUi();
    void render();
    void tap();
    // What a turn answers: the user's utterance, or nothing yet (the opener: Орви's greeting that begins the
    // English talk).
    enum class TurnKind { Spoken, Opener };

    void listen();
    static QCoro::Task<> listenTask(QPointer<VoiceScreen> self);
    void finishListening();
    static QCoro::Task<> finishListeningTask(QPointer<VoiceScreen> self);
    static QCoro::Task<> kickoff(QPointer<VoiceScreen> self);
    static QCoro::Task<> runTurn(QPointer<VoiceScreen> self, Api::VoiceTurn request, std::shared_ptr<Turn> turn,
                                 TurnKind kind);
    static QCoro::Task<> closeTalk(QPointer<VoiceScreen> self);
    static QCoro::Task<> closeEnglish(QPointer<VoiceScreen> self);
    void leave();
    std::shared_ptr<Turn> newTurn();
    void endTurn();
    void append(const ChatMessage& m);
    [[nodiscard]] bool tutorShelf() const;
    [[nodiscard]] int userMessages() const;
    [[nodiscard]] static bool gone(const QPointer<VoiceScreen>& self) { return !self || self->destroying_; }

    const std::optional<Recording> recording_;
    const std::optional<Folder> folder_;
    const std::shared_ptr<ChatConversation> history_;
    const std::optional<QString> english_;

    VoiceInput* input_;
    VoicePlayer* player_;
    Phase phase_ = Phase::Idle;
    double level_ = 0;
    QString error_;
    QString timing_;
    bool practice_;
    QString lang_;
    const QDateTime startedAt_;
    bool finishing_ = false;
    std::optional<TalkFeedback> feedback_;
    bool handsFree_ = true;
    QList<ChatMessage> session_;
    bool closing_ = false;
    // Set first thing in the destructor: a wait that the release of the input or the player ends resumes while
    // the page still exists, and must then leave it alone like a page that is gone.
    bool destroying_ = false;

    // A start of the microphone is under way, or its stop: a tap then starts or ends nothing.
    bool starting_ = false;
    bool ending_ = false;
    bool started_ = false;
    std::shared_ptr<Turn> turn_;

    kit::AppBar* bar_ = nullptr;
    kit::IconButton* close_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QWidget* conversation_ = nullptr;
    QWidget* summing_ = nullptr;
    VoiceControls* controls_ = nullptr;
    VoiceOrb* orb_ = nullptr;
    kit::TextLabel* status_ = nullptr;
    kit::TextLabel* errorLabel_ = nullptr;
    RichLine* lines_[2] = {nullptr, nullptr};
    kit::TextLabel* timingLabel_ = nullptr;
    kit::TextLabel* summingText_ = nullptr;
    VoiceFeedbackView* feedbackView_ = nullptr;
};

}  // namespace app
