/*
 * Runs the spoken conversation page, moving through Idle, Listening, Thinking and Speaking as the
 * orb is tapped or an utterance ends. Each stage is a coroutine that takes a QPointer and rechecks
 * the page after every wait. listenTask starts the microphone. finishListeningTask stops it and
 * sends the audio with the shared history. runTurn appends the heard text and the answer, plays
 * the speech and, in hands-free mode, listens again. render() redraws everything from the fields,
 * so each step changes state and then calls it. Closing cancels the devices, leaves the page and
 * may then send the session to the server.
 */
#include "app/assistant/voice_screen.h"

#include "app/assistant/assistant_log.h"
#include "app/assistant/voice_controls.h"
#include "app/assistant/voice_feedback.h"
#include "app/assistant/voice_input.h"
#include "app/assistant/voice_orb.h"
#include "app/assistant/voice_style.h"
#include "app/assistant/voice_text.h"
#include "app/data/api/api.h"
#include "app/data/repo/repo.h"
#include "app/ui/orvi_orb.h"
#include "app/ui/page_scroll.h"
#include "core/clock.h"
#include "core/error.h"
#include "core/launch.h"
#include "kit/app_bar.h"
#include "kit/button.h"
#include "kit/snack.h"
#include "kit/text.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QStackedWidget>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QVBoxLayout>

namespace app {

namespace st = voice_style;

namespace {

// Compared with each message's "role" field and used when appending; any other role is shown as
// Орви's.
const QString kRoleUser = QStringLiteral("user");
const QString kRoleAssistant = QStringLiteral("assistant");

// Used only inside catch blocks, where a current exception exists.
QString failureText() { return core::errorText(std::current_exception()); }

// The input and the player outlive the page until they have let go of the microphone and the sound device.
QCoro::Task<> release(std::unique_ptr<VoiceInput> input, std::unique_ptr<VoicePlayer> player) {
    // Each release has its own try, so a microphone that fails to let go still lets the player be
    // released.
    try {
        co_await input->dispose();
    } catch (...) {
        qCWarning(lcVoice) << "the microphone was not released:" << failureText();
    }
    try {
        co_await player->dispose();
    } catch (...) {
        qCWarning(lcVoice) << "the sound device was not released:" << failureText();
    }
}

}  // namespace

// A null history is replaced by a fresh conversation, so history_ is never null.
VoiceScreen::VoiceScreen(std::optional<Recording> recording, std::optional<Folder> folder,
                         std::shared_ptr<ChatConversation> history, std::optional<QString> english, QWidget* parent)
    : kit::Page(QString(), parent),
      recording_(std::move(recording)),
      folder_(std::move(folder)),
      history_(history ? std::move(history) : std::make_shared<ChatConversation>()),
      english_(std::move(english)),
      input_(new VoiceInput),
      player_(new VoicePlayer),
      startedAt_(core::now()) {
    // Practice starts on only for a tutor shelf outside the English talk whose target language is
    // English or unset. tutorShelf() has already checked that folder_ is present before it is
    // dereferenced.
    practice_ = !english_ && tutorShelf() && folder_->targetLang.value_or(QStringLiteral("en")) == QLatin1String("en");
    lang_ = practice_ || english_ ? QStringLiteral("en") : QStringLiteral("ru");
    setFocusPolicy(Qt::StrongFocus);
    // The QPointer drops levels that arrive after the page is gone or closing; each level redraws,
    // so the orb's swell follows the voice.
    input_->onLevel = [self = QPointer<VoiceScreen>(this)](double level) {
        if (gone(self) || self->closing_) return;
        self->level_ = level;
        self->render();
    };
    buildUi();
    // Entries another screen of the conversation adds, or a sign-out that empties it, show in the last lines.
    connect(history_.get(), &ChatConversation::appended, this, [this] { render(); });
    connect(history_.get(), &ChatConversation::cleared, this, [this] { render(); });
    render();
}

VoiceScreen::~VoiceScreen() {
    destroying_ = true;
    closing_ = true;
    // The current turn is marked so that a reply still in flight is neither appended nor played.
    if (turn_) turn_->interrupted = true;
    input_->onLevel = nullptr;
    // std::exchange leaves input_ and player_ null; the detached release task now owns both
    // objects.
    std::unique_ptr<VoiceInput> input(std::exchange(input_, nullptr));
    std::unique_ptr<VoicePlayer> player(std::exchange(player_, nullptr));
    core::launch(release(std::move(input), std::move(player)));
}

void VoiceScreen::buildUi() {
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    // The title stays empty here; render() sets it from title() on every redraw.
    bar_ = new kit::AppBar(QString(), kit::AppBar::Back::Never);
    bar_->setTitleStyle(kit::display(st::kTitlePx));
    close_ = new kit::IconButton(QStringLiteral("close_rounded"), QStringLiteral("Завершить"));
    bar_->setLeading(close_);
    connect(close_, &kit::IconButton::clicked, this, &VoiceScreen::requestClose);
    box->addWidget(bar_);

    body_ = new QStackedWidget;
    box->addWidget(body_, 1);

    // The conversation: a centred column that scrolls when a long answer does not fit.
    auto* outer = new QWidget;
    auto* row = new QHBoxLayout(outer);
    row->setContentsMargins(st::kColumnMargins);
    auto* column = new QWidget;
    column->setMaximumWidth(st::kColumnMaxWidth);
    row->addWidget(column);
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(st::kLinesGap);
    controls_ = new VoiceControls(tutorShelf(), english_.has_value());
    v->addWidget(controls_);
    v->addSpacing(st::kAfterControls);
    v->addStretch(1);
    orb_ = new VoiceOrb;
    v->addWidget(orb_, 0, Qt::AlignHCenter);
    status_ = new kit::TextLabel(QString(), kit::display(st::kStatusPx));
    status_->setAlignment(Qt::AlignHCenter);
    v->addWidget(status_);
    errorLabel_ = new kit::TextLabel(QString(), kit::text(st::kErrorPx, 600, kit::Role::Danger));
    errorLabel_->setAlignment(Qt::AlignHCenter);
    v->addWidget(errorLabel_);
    v->addSpacing(st::kBeforeLines);
    // Two lines, filled by render() with the last two messages.
    for (auto*& line : lines_) {
        line = new RichLine(st::kLinePx, {});
        v->addWidget(line);
    }
    timingLabel_ = new kit::TextLabel(QString(), kit::text(st::kTimingPx, 500, kit::Role::Muted));
    timingLabel_->setAlignment(Qt::AlignHCenter);
    v->addWidget(timingLabel_);
    v->addStretch(1);
    // conversation_ and summing_ are pages of body_; the feedback view joins them later, in
    // render().
    conversation_ = pageScroll({}, outer);
    body_->addWidget(conversation_);

    // Summing up an English talk.
    summing_ = new QWidget;
    auto* sv = new QVBoxLayout(summing_);
    sv->setSpacing(st::kFinishGap);
    sv->addStretch();
    sv->addWidget(new OrviOrb(st::kFinishOrb, {.glow = true}), 0, Qt::AlignHCenter);
    summingText_ = new kit::TextLabel(QStringLiteral("Орви подводит итог…"), kit::display(st::kStatusPx));
    summingText_->setAlignment(Qt::AlignHCenter);
    sv->addWidget(summingText_);
    sv->addStretch();
    body_->addWidget(summing_);

    connect(orb_, &VoiceOrb::tapped, this, &VoiceScreen::tap);
    // Toggling practice also switches the language: on gives English, off Russian.
    connect(controls_, &VoiceControls::practiceToggled, this, [this](bool on) {
        practice_ = on;
        lang_ = on ? QStringLiteral("en") : QStringLiteral("ru");
        render();
    });
    connect(controls_, &VoiceControls::langChosen, this, [this](const QString& lang) {
        lang_ = lang;
        render();
    });
    connect(controls_, &VoiceControls::handsFreeToggled, this, [this](bool on) {
        handsFree_ = on;
        render();
    });
}

QString VoiceScreen::title() const {
    if (english_) return QStringLiteral("Просто поговорить");
    return practice_ ? QStringLiteral("Практика английского") : QStringLiteral("Разговор с Орви");
}

QString VoiceScreen::statusText() const { return status_->text(); }
QString VoiceScreen::errorText() const { return error_; }
QString VoiceScreen::timingText() const { return timing_; }
QString VoiceScreen::finishingText() const { return summingText_->text(); }

QStringList VoiceScreen::historyLines() const {
    QStringList out;
    for (const RichLine* line : lines_)
        if (!line->isHidden()) out << QTextDocumentFragment::fromHtml(line->text()).toPlainText();
    return out;
}

void VoiceScreen::render() {
    bar_->setTitle(title());
    // Once feedback exists it replaces the whole body, and the rest of the redraw is skipped.
    if (feedback_) {
        if (!feedbackView_) {
            // The minutes are those of the talk when the feedback first shows, not of each later redraw.
            feedbackView_ = new VoiceFeedbackView(*feedback_, talkMinutes(startedAt_.secsTo(core::now())));
            connect(feedbackView_, &VoiceFeedbackView::done, this, &VoiceScreen::requestClose);
            body_->addWidget(feedbackView_);
        }
        body_->setCurrentWidget(feedbackView_);
        return;
    }
    body_->setCurrentWidget(finishing_ ? summing_ : conversation_);

    controls_->set(practice_, lang_, handsFree_);
    switch (phase_) {
    case Phase::Idle:
        orb_->setLook(VoiceOrb::Look::Mic, 1.0);
        status_->setText(QStringLiteral("Нажмите и говорите"));
        break;
    case Phase::Listening:
        // The swell follows the input level: a level of 0.4 gives 1.0 + 0.25 × 0.4 = 1.1.
        orb_->setLook(VoiceOrb::Look::Wave, 1.0 + st::kListenSwing * level_);
        status_->setText(lang_ == QLatin1String("en") ? QStringLiteral("Слушаю… (говорите по-английски)")
                                                      : QStringLiteral("Слушаю…"));
        break;
    case Phase::Thinking:
        orb_->setLook(VoiceOrb::Look::Busy, st::kThinkingScale);
        status_->setText(QStringLiteral("Думаю…"));
        break;
    case Phase::Speaking:
        orb_->setLook(VoiceOrb::Look::Speaker, st::kSpeakingScale);
        status_->setText(QStringLiteral("Орви говорит — нажмите, чтобы перебить"));
        break;
    }
    errorLabel_->setText(error_);
    errorLabel_->setVisible(!error_.isEmpty());

    const QList<ChatMessage>& messages = history_->messages();
    // The lines show the last two messages of the shared conversation, entries from other screens
    // included; with 5 messages they are indices 3 and 4, and with fewer than 2 both hide.
    const bool showLines = messages.size() >= 2;
    for (int i = 0; i < 2; ++i) {
        RichLine* line = lines_[i];
        line->setVisible(showLines);
        if (!showLines) continue;
        const ChatMessage m = messages.at(messages.size() - 2 + i);
        const bool user = m.value(QStringLiteral("role")) == kRoleUser;
        // The role and content are captured by value, so the line can rebuild its text later
        // without the message.
        line->setCompose([user, content = m.value(QStringLiteral("content"))] {
            return richParagraph(richSpan(user ? QStringLiteral("Вы: ") : QStringLiteral("Орви: "),
                                          kit::color(kit::Role::AccentText), 800) +
                                     richSpan(content, kit::color(kit::Role::Text)),
                                 st::kLinePx, st::kLineHeight);
        });
    }
    timingLabel_->setText(timing_);
    timingLabel_->setVisible(!timing_.isEmpty());
}

void VoiceScreen::showEvent(QShowEvent* e) {
    kit::Page::showEvent(e);
    // Only the first show starts the conversation; showing the page again starts nothing.
    if (started_) return;
    started_ = true;
    // After the first frame: the English talk begins with Орви's greeting, every other with listening.
    QTimer::singleShot(0, this, [this] {
        if (english_)
            core::launch(this, kickoff(this), [this](const QString&) {});
        else
            listen();
    });
}

void VoiceScreen::keyPressEvent(QKeyEvent* e) {
    // Esc and Back close through the same flow as the close button.
    if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Back) {
        requestClose();
        return;
    }
    kit::Page::keyPressEvent(e);
}

void VoiceScreen::requestClose() { core::launch(english_ ? closeEnglish(this) : closeTalk(this)); }

void VoiceScreen::tap() {
    // Taps do nothing while closing, summing up or showing feedback, and nothing while Thinking. A
    // tap while Speaking starts listening, which cuts the reply off.
    if (closing_ || finishing_ || feedback_) return;
    switch (phase_) {
    case Phase::Idle:
    case Phase::Speaking: listen(); break;
    case Phase::Listening: finishListening(); break;
    case Phase::Thinking: break;
    }
}

std::shared_ptr<VoiceScreen::Turn> VoiceScreen::newTurn() {
    // runTurn holds its own pointer to the turn, so endTurn's mark still reaches a turn that is
    // awaiting its reply.
    turn_ = std::make_shared<Turn>();
    return turn_;
}

void VoiceScreen::endTurn() {
    if (turn_) turn_->interrupted = true;
    turn_.reset();
}

bool VoiceScreen::tutorShelf() const { return folder_ && folder_->isTutor(); }

// Counts only this page's session, not the shared conversation.
int VoiceScreen::userMessages() const {
    int n = 0;
    for (const ChatMessage& m : session_) n += m.value(QStringLiteral("role")) == kRoleUser ? 1 : 0;
    return n;
}

void VoiceScreen::append(const ChatMessage& m) {
    // session_ keeps this page's turns for the end of the talk. history_ is shared, and its
    // appended signal redraws the lines.
    session_.append(m);
    history_->append(m);
}

void VoiceScreen::listen() {
    // If the task throws, the page returns to Idle with the message and clears starting_, so a
    // later tap can start again.
    core::launch(this, listenTask(this), [this](const QString& text) {
        starting_ = false;
        phase_ = Phase::Idle;
        error_ = withoutExceptionPrefix(text);
        render();
    });
}

QCoro::Task<> VoiceScreen::listenTask(QPointer<VoiceScreen> self) {
    // The microphone starts once per tap or turn: never while a start is under way or it is already listening.
    if (gone(self) || self->closing_ || self->starting_ || self->phase_ == Phase::Listening) co_return;
    self->starting_ = true;
    // A reply still playing is cut off, and its turn ends with it.
    self->endTurn();
    co_await self->player_->stop();
    if (gone(self)) co_return;
    // The page began closing during the stop: the microphone is not started.
    if (self->closing_) {
        self->starting_ = false;
        co_return;
    }
    self->phase_ = Phase::Listening;
    self->error_.clear();
    self->level_ = 0;
    self->render();
    bool started = false;
    // Values that go into an awaited call are named first: GCC 12 may destroy a temporary of a co_await
    // expression twice.
    std::function<void()> onEnd = [self] {
        if (!gone(self)) self->finishListening();
    };
    try {
        started = co_await self->input_->start(std::move(onEnd));
    } catch (...) {
        // A device that cannot start is, to the user, a microphone they cannot use.
        qCWarning(lcVoice) << "the microphone did not start:" << failureText();
        started = false;
    }
    if (gone(self)) co_return;
    // starting_ is cleared only after start returns, so finishListeningTask, which refuses while
    // starting_ is set, cannot stop a microphone that is still starting.
    self->starting_ = false;
    if (self->closing_) {
        // A microphone that started while the page was closing is cancelled in a detached task.
        if (started) core::launch(self->input_->cancel());
        co_return;
    }
    if (!started) {
        self->phase_ = Phase::Idle;
        self->error_ = QStringLiteral("Нет доступа к микрофону");
        self->render();
    }
}

void VoiceScreen::finishListening() {
    core::launch(this, finishListeningTask(this), [this](const QString& text) {
        ending_ = false;
        phase_ = Phase::Idle;
        error_ = withoutExceptionPrefix(text);
        render();
    });
}

QCoro::Task<> VoiceScreen::finishListeningTask(QPointer<VoiceScreen> self) {
    // The end of the utterance and a tap may both come: the first ends the turn, the other finds it ending.
    if (gone(self) || self->phase_ != Phase::Listening || self->starting_ || self->ending_ || self->closing_) co_return;
    // ending_ blocks a second stop until this one returns.
    self->ending_ = true;
    std::optional<QString> audio;
    QString failure;
    try {
        audio = co_await self->input_->stop();
    } catch (...) {
        failure = failureText();
    }
    if (gone(self)) co_return;
    self->ending_ = false;
    if (self->closing_) co_return;
    if (!failure.isEmpty() || !audio) {
        // Nothing was said (or the recording could not be read): back to waiting for a tap.
        self->phase_ = Phase::Idle;
        self->error_ = withoutExceptionPrefix(failure);
        self->render();
        co_return;
    }
    self->phase_ = Phase::Thinking;
    self->render();
    // The request carries the language, the whole shared history, the practice flag, and the
    // recording and folder ids when present.
    Api::VoiceTurn request;
    if (self->english_) request.english = QJsonValue(*self->english_);
    request.audio = *audio;
    request.lang = self->lang_;
    request.history = chatHistoryJson(self->history_->messages());
    if (self->recording_) request.recordingId = self->recording_->id;
    if (self->folder_) request.folderId = self->folder_->id;
    request.practice = self->practice_;
    std::shared_ptr<Turn> turn = self->newTurn();
    co_await runTurn(self, std::move(request), std::move(turn), TurnKind::Spoken);
}

QCoro::Task<> VoiceScreen::kickoff(QPointer<VoiceScreen> self) {
    if (gone(self)) co_return;
    // The English talk opens with Орви's greeting: Thinking is shown while text "<start>" is sent
    // in place of audio.
    self->phase_ = Phase::Thinking;
    self->render();
    Api::VoiceTurn request;
    request.english = QJsonValue(*self->english_);
    request.text = QStringLiteral("<start>");
    std::shared_ptr<Turn> turn = self->newTurn();
    co_await runTurn(self, std::move(request), std::move(turn), TurnKind::Opener);
}

QCoro::Task<> VoiceScreen::runTurn(QPointer<VoiceScreen> self, Api::VoiceTurn request, std::shared_ptr<Turn> turn,
                                   TurnKind kind) {
    // The account is taken before the request; holds() is checked after each wait.
    const AccountScope account;
    // A late reply of a page that is closing or gone, of a turn cut off, or to an account that has signed out, is
    // neither added nor played.
    const auto dropped = [&] { return gone(self) || self->closing_ || turn->interrupted || !account.holds(); };
    QString failure;
    try {
        const QJsonObject json = co_await Api::voiceTurn(std::move(request));
        if (dropped()) co_return;
        const VoiceTurnReply reply = VoiceTurnReply::fromJson(json);
        // The opener adds only the greeting; a spoken turn adds the heard text, then the answer,
        // and only a spoken turn updates the timing line.
        if (kind == TurnKind::Opener) {
            self->append(chatMessage(kRoleAssistant, reply.reply));
        } else {
            // Nothing heard: nothing is appended, the page returns to Idle with a message, and
            // hands-free mode does not listen again.
            if (reply.heard.isEmpty()) {
                self->phase_ = Phase::Idle;
                self->error_ = QStringLiteral("Не расслышала — скажите ещё раз");
                self->render();
                co_return;
            }
            self->append(chatMessage(kRoleUser, reply.heard));
            self->append(chatMessage(kRoleAssistant, reply.reply));
            self->timing_ = reply.timingLine();
        }
        self->phase_ = Phase::Speaking;
        self->render();
        // The wait lasts until the speech ends or is stopped; without audio the turn goes straight
        // on.
        if (!reply.audio.isEmpty()) co_await self->player_->play(reply.audio);
    } catch (...) {
        failure = failureText();
    }
    // Checked again after playback, since a tap during Speaking marks this turn interrupted.
    if (dropped()) co_return;
    if (!failure.isEmpty()) {
        self->phase_ = Phase::Idle;
        self->error_ = withoutExceptionPrefix(failure);
        self->render();
    } else if (self->handsFree_) {
        // Hands-free mode listens again as soon as the reply has been played.
        self->listen();
    } else {
        self->phase_ = Phase::Idle;
        self->render();
    }
}

void VoiceScreen::leave() {
    // When a navigator pops the page, it removes it; otherwise the page reports closed and deletes
    // itself.
    if (auto* nav = kit::Navigator::of(this); nav && nav->popPage(this)) return;
    // Shown outside a navigator (a preview): it goes all the same.
    emit closed(QVariant());
    deleteLater();
}

QCoro::Task<> VoiceScreen::closeTalk(QPointer<VoiceScreen> self) {
    if (gone(self) || self->closing_) co_return;
    // closing_ blocks taps, new listening and a second close from here on.
    self->closing_ = true;
    self->endTurn();
    // What the end of a practice needs is taken now: the page is left before the request.
    const bool remember = self->practice_ && self->tutorShelf() && self->userMessages() >= 1;
    const QString folderId = self->folder_ ? self->folder_->id : QString();
    const QJsonArray talk = chatHistoryJson(self->session_);
    // The snack host is held by QPointer, since the page may be deleted before the reply arrives.
    const QPointer<kit::SnackHost> snacks = kit::SnackHost::of(self);
    const AccountScope account;
    co_await self->input_->cancel();
    if (!gone(self)) co_await self->player_->stop();
    // The page is left before the request, so the user does not wait for it.
    if (!gone(self)) self->leave();
    // The talk is the account's that held it: after a sign-out it goes into no one's shelf.
    if (!remember || !account.holds()) co_return;
    try {
        const QJsonObject reply = co_await Api::voiceEnd(folderId, talk);
        if (!account.holds()) co_return;
        // A missing count reads as 0; the snack shows only when something was added.
        const int mistakes = int(reply.value(QStringLiteral("mistakes")).toDouble());
        const int words = int(reply.value(QStringLiteral("words")).toDouble());
        if (mistakes + words > 0 && snacks)
            snacks->show({.text = QStringLiteral("Орви добавила в память полки: ошибок — %1, слов — %2").arg(mistakes).arg(words)});
    } catch (...) {
        // The page is gone; the shelf's memory simply stays as it was.
        qCWarning(lcVoice) << "the practice was not remembered:" << failureText();
    }
}

QCoro::Task<> VoiceScreen::closeEnglish(QPointer<VoiceScreen> self) {
    // No second close during summing up. Once feedback is shown, closing (also through the view's
    // done) just leaves.
    if (gone(self) || self->finishing_) co_return;
    if (self->feedback_) {
        self->leave();
        co_return;
    }
    if (self->closing_) co_return;
    self->closing_ = true;
    self->endTurn();
    const AccountScope account;
    co_await self->input_->cancel();
    if (gone(self)) co_return;
    co_await self->player_->stop();
    if (gone(self)) co_return;
    // Fewer than two utterances, or a sign-out while the devices stopped: the page leaves without
    // asking for feedback.
    if (self->userMessages() < 2 || !account.holds()) {
        self->leave();
        co_return;
    }
    // finishing_ switches the body to the summing-up panel through render().
    self->finishing_ = true;
    self->render();
    // Seconds since the page was built; the feedback view later counts its own minutes from
    // startedAt_.
    const qint64 seconds = self->startedAt_.secsTo(core::now());
    TalkFeedback feedback;
    try {
        QJsonArray talk = chatHistoryJson(self->session_);
        const QJsonObject reply = co_await Api::englishFinish(std::move(talk), seconds);
        feedback = TalkFeedback::fromJson(reply);
    } catch (...) {
        // A failed request still shows feedback: empty lists, with the failure as the next step.
        feedback = TalkFeedback{};
        feedback.next = QStringLiteral("Не получилось подвести итог: ") + failureText();
    }
    if (gone(self)) co_return;
    // A sign-out during the request leaves without showing the feedback.
    if (!account.holds()) {
        self->finishing_ = false;
        self->leave();
        co_return;
    }
    // Setting feedback_ makes render() build and show the feedback view.
    self->feedback_ = feedback;
    self->finishing_ = false;
    self->render();
}

}  // namespace app
