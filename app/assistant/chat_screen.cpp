/*
 * Shows one scope's conversation as bubbles above a composer, sends questions to the chat API and,
 * for admins, dictates questions and opens the spoken conversation. The list is the scope's shared
 * ChatConversation: the constructor replays its entries as bubbles and then follows its appended
 * and cleared signals, so bubbles are added only in response to the list, not by send itself. send
 * appends the question and launches ask, a static coroutine that holds the list by shared pointer
 * and the screen by QPointer, so the answer is appended even if the screen is gone. Dictation runs
 * mic, startDictation, micDone, finishDictation, with starting_, listening_ and transcribing_
 * keeping taps from overlapping. A stacked body switches between the empty state with starter
 * questions and the message list.
 */
#include "app/assistant/chat_screen.h"

#include "app/assistant/assistant_log.h"
#include "app/assistant/assistant_style.h"
#include "app/assistant/chat_bubble.h"
#include "app/assistant/chat_composer.h"
#include "app/assistant/voice_input.h"
#include "app/assistant/voice_screen.h"
#include "app/data/api/api.h"
#include "app/data/repo/repo.h"
#include "app/routes/routes.h"
#include "app/theme/theme.h"
#include "app/ui/end_scroll.h"
#include "app/ui/orb_title_bar.h"
#include "app/ui/orvi_orb.h"
#include "app/ui/page_scroll.h"
#include "core/error.h"
#include "core/launch.h"
#include "kit/button.h"
#include "kit/navigator.h"
#include "kit/snack.h"
#include "kit/text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace app {

using namespace assistant_style;

namespace {

const QString kUser = QStringLiteral("user");
const QString kAssistant = QStringLiteral("assistant");

// Recordings in these modes get the study set of starter questions in suggestions().
bool studyMode(const QString& mode) {
    return mode == QLatin1String("lesson") || mode == QLatin1String("lecture") || mode == QLatin1String("seminar") ||
           mode == QLatin1String("tutor");
}

void notice(QWidget* anchor, const QString& text) {
    kit::SnackArgs a;
    a.text = text;
    a.durationMs = kNoticeMs;
    kit::showSnack(anchor, std::move(a));
}

// Released after the screen has gone: the recorder may still be finishing an utterance.
QCoro::Task<> release(QPointer<VoiceInput> input) {
    // A null pointer means the input was already deleted, so there is nothing to dispose.
    if (!input) co_return;
    try {
        co_await input->dispose();
    } catch (...) {
        // Nothing is waiting for the utterance any more.
        qCWarning(lcVoice) << "dictation's microphone was not released:" << core::errorText(std::current_exception());
    }
    // Checked again because the input may have been deleted during the await.
    if (input) input->deleteLater();
}

}  // namespace

ChatScreen::ChatScreen(std::optional<Recording> recording, std::optional<Folder> folder, QWidget* parent)
    : QWidget(parent),
      recording_(std::move(recording)),
      folder_(recording_ ? std::nullopt : std::move(folder)),
      msgs_(ChatHistory::of(chatScopeKey(recording_, folder_))),
      talk_(new kit::IconButton(QStringLiteral("headset_mic_rounded"), QStringLiteral("Разговор с Орви голосом"))),
      titleBar_(new OrbTitleBar(QStringLiteral("Орви"), kNamePx)),
      subtitle_(titleBar_->subtitleLabel()),
      body_(new QStackedWidget),
      composer_(new ChatComposer),
      scroller_(nullptr) {
    setObjectName(QStringLiteral("chatScreen"));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    titleBar_->setObjectName(QStringLiteral("chatTitleBar"));
    subtitle_->setObjectName(QStringLiteral("chatSubtitle"));
    subtitle_->setText(scopeTitle());
    talk_->setObjectName(QStringLiteral("chatTalk"));
    titleBar_->addAction(talk_);
    box->addWidget(titleBar_);
    box->addWidget(body_, 1);
    box->addWidget(composer_);
    buildEmptyState();
    buildList();
    scroller_ = new EndScroller(list_);

    // The existing entries are replayed before the signals are connected, so none of them is added
    // twice.
    for (const ChatMessage& m : msgs_->messages()) addBubble(m);
    showMessages();
    // Every append to the shared list, whether from this screen, another screen of the scope, the
    // spoken conversation or a late answer, arrives here as one bubble.
    connect(msgs_.get(), &ChatConversation::appended, this, [this](int index) {
        addBubble(msgs_->messages().at(index));
        showMessages();
        toEnd();
    });
    connect(msgs_.get(), &ChatConversation::cleared, this, [this] {
        // Only ChatBubble rows are deleted; the typing row and the closing stretch stay.
        for (ChatBubble* b : bubbles()) delete b;
        showMessages();
    });

    connect(composer_, &ChatComposer::sendRequested, this, [this] { send(); });
    connect(composer_, &ChatComposer::micRequested, this, [this] { mic(); });
    connect(talk_, &QAbstractButton::clicked, this, [this] { talk(); });
    // The admin right can change while the screen is open, so the voice controls are rechecked on
    // each profile update.
    Repo::me().subscribe(this, [this](const std::optional<Profile>&) { syncVoice(); });
    syncVoice();
    syncDictation();
    if (!msgs_->messages().isEmpty()) toEnd();
}

ChatScreen::~ChatScreen() {
    if (voiceInput_) core::launch(release(voiceInput_));
}

void ChatScreen::setBackButton(bool on) { titleBar_->setBackButton(on); }

void ChatScreen::buildEmptyState() {
    empty_ = new QWidget;
    empty_->setObjectName(QStringLiteral("chatEmpty"));
    auto* v = new QVBoxLayout(empty_);
    v->setContentsMargins(kEmptyMargins);
    v->setSpacing(0);
    v->addStretch(1);
    v->addWidget(new OrviOrb(kHeroOrb, {.glow = true}), 0, Qt::AlignHCenter);
    v->addSpacing(kHeroGap);
    auto* heading = new kit::TextLabel(QStringLiteral("Спросите что угодно"), kit::display(kHeadingPx));
    heading->setAlignment(Qt::AlignHCenter);
    v->addWidget(heading);
    v->addSpacing(kHeroGap);
    // A recording gets its own hint; the library hint gains a shelf phrase when a shelf is set.
    const QString hint = recording_ ? QStringLiteral("Я отвечу по этой записи и покажу, где это прозвучало.")
                                    : QStringLiteral("Я найду ответ во всех ваших записях") +
                                          (folder_ ? QStringLiteral(" на этой полке") : QString()) +
                                          QStringLiteral(" и скажу, откуда он.");
    auto* body = new kit::TextLabel(hint, kit::text(kHintPx, kHintWeight, kit::Role::Muted, kHintLineHeight));
    body->setObjectName(QStringLiteral("chatEmptyHint"));
    body->setAlignment(Qt::AlignHCenter);
    v->addWidget(body);
    v->addSpacing(kStartersGap);

    auto* starters = new QWidget;
    starters->setObjectName(QStringLiteral("chatStarters"));
    starters->setMaximumWidth(kStartersMaxWidth);
    auto* column = new QVBoxLayout(starters);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kStarterGap);
    for (const QString& q : suggestions()) {
        auto* b = new kit::Button(q, kit::Button::Kind::Outlined);
        b->setHeight(kStarterHeight);
        b->setLabelFont(kStarterPx, kStarterWeight);
        // q is captured by value, so each button sends its own question.
        connect(b, &QAbstractButton::clicked, this, [this, q] { send(q); });
        column->addWidget(b);
    }
    // As wide as the column allows, up to their own widest, and centred.
    auto* centre = new QHBoxLayout;
    centre->addStretch(1);
    centre->addWidget(starters, kStartersMaxWidth);
    centre->addStretch(1);
    v->addLayout(centre);
    v->addStretch(1);
    emptyScroll_ = pageScroll({}, empty_);
    body_->addWidget(emptyScroll_);
}

void ChatScreen::buildList() {
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("chatMessages"));
    rows_ = new QVBoxLayout(content);
    rows_->setContentsMargins(kListMargins);
    rows_->setSpacing(kListSpacing);
    typing_ = new ChatTyping;
    typing_->hide();
    rows_->addWidget(typing_);
    // The stretch after the bubbles keeps a short conversation at the top of the list.
    rows_->addStretch(1);
    list_ = pageScroll(QStringLiteral("chatList"), content);
    body_->addWidget(list_);
}

void ChatScreen::addBubble(const ChatMessage& message) {
    auto* bubble = new ChatBubble(message);
    // Before the first layout the screen has no width to take a share of; its resize sets it.
    if (width() > 0) bubble->setMaxBubbleWidth(int(width() * kBubbleMaxShare));
    // Oldest at the top; the typing row and the closing stretch stay last.
    rows_->insertWidget(rows_->indexOf(typing_), bubble);
}

void ChatScreen::showMessages() {
    // The empty state shows only for an empty list with no answer awaited.
    body_->setCurrentWidget(msgs_->messages().isEmpty() && !busy_ ? static_cast<QWidget*>(emptyScroll_) : list_);
}

QList<ChatBubble*> ChatScreen::bubbles() const {
    QList<ChatBubble*> out;
    // The stretch item has no widget and qobject_cast of a null pointer gives null, so only
    // bubbles are collected.
    for (int i = 0; i < rows_->count(); ++i)
        if (auto* b = qobject_cast<ChatBubble*>(rows_->itemAt(i)->widget())) out << b;
    return out;
}

bool ChatScreen::typingShown() const { return !typing_->isHidden(); }

void ChatScreen::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    fitBubbles();
}

void ChatScreen::fitBubbles() {
    // The product is truncated to int: a 601-px screen with a share of 0.75 gives 450 px.
    const int most = int(width() * kBubbleMaxShare);
    for (ChatBubble* b : bubbles()) b->setMaxBubbleWidth(most);
}

void ChatScreen::setBusy(bool busy) {
    busy_ = busy;
    typing_->setVisible(busy);
    composer_->setBusy(busy);
    showMessages();
}

// ---- sending ----

void ChatScreen::send(std::optional<QString> text) {
    // Given text wins over the field's; trimming turns "  hi " into "hi", and an all-blank
    // question becomes empty and is dropped below.
    const QString question = (text ? *text : composer_->text()).trimmed();
    if (question.isEmpty() || busy_) return;
    composer_->setText({});
    // The history sent is the conversation before this question.
    const QJsonArray history = chatHistoryJson(msgs_->messages());
    // Busy is set before the question is appended, so the first question switches straight to the
    // list with the typing row already visible.
    setBusy(true);
    msgs_->append(chatMessage(kUser, question));
    std::optional<QString> recordingId, folderId;
    if (recording_) recordingId = recording_->id;
    if (folder_) folderId = folder_->id;
    // The ids, question and history go by value and the list by shared pointer, so the request
    // needs nothing from the screen.
    core::launch(ask(this, msgs_, recordingId, folderId, question, history));
}

QCoro::Task<> ChatScreen::ask(QPointer<ChatScreen> self, std::shared_ptr<ChatConversation> msgs,
                              std::optional<QString> recordingId, std::optional<QString> folderId, QString question,
                              QJsonArray history) {
    // Taken before the request so that holds() after it can tell whether the account that asked is
    // still signed in.
    const AccountScope account;
    ChatMessage reply;
    try {
        const QString answer = co_await Api::chat(recordingId, folderId, question, history);
        reply = chatMessage(kAssistant, answer);
    } catch (...) {
        // A failure becomes an assistant entry flagged as a failed answer, so it shows in the
        // conversation and goes out with its error flag in later histories.
        reply = chatMessage(kAssistant, QStringLiteral("Не получилось ответить: ") + core::errorText(std::current_exception()),
                            ChatEntry::FailedAnswer);
    }
    // An answer to an account that has signed out is nobody's: neither kept nor shown.
    if (!account.holds()) {
        // Busy is still cleared, so the screen does not keep waiting for an answer it will never
        // get.
        if (self) self->setBusy(false);
        co_return;
    }
    // The conversation takes the answer even when its screen has gone, so it is there when the scope opens again.
    msgs->append(reply);
    // The answer is already in the list; only the busy state and the scroll need the screen.
    if (!self) co_return;
    self->setBusy(false);
    self->toEnd();
}

void ChatScreen::toEnd() { scroller_->toEnd(); }

// ---- voice ----

bool ChatScreen::voice() {
    const std::optional<Profile>& me = Repo::me().value();
    // A profile not yet loaded counts as no admin right.
    return me && me->isAdmin;
}

void ChatScreen::syncVoice() {
    const bool offered = voice();
    talk_->setVisible(offered);
    composer_->setMicOffered(offered);
}

void ChatScreen::syncDictation() { composer_->setDictation(listening_, transcribing_); }

QString ChatScreen::dictationLang() const {
    // Only a tutor shelf changes the language: a recording or the library gives "ru", a tutor
    // shelf with target "de" gives "de", and one without a target gives "en".
    if (!folder_ || !folder_->isTutor()) return QStringLiteral("ru");
    const QString target = folder_->targetLang.value_or(QString());
    if (target.isEmpty()) return QStringLiteral("en");
    // Mathematics is a subject, not a language one speaks: its questions are asked in Russian.
    if (target == QLatin1String("math")) return QStringLiteral("ru");
    return target;
}

void ChatScreen::mic() {
    // Ignored without the admin right, during recognition, or while a start is still in flight, so
    // a double tap cannot start twice.
    if (!voice() || transcribing_ || starting_) return;
    if (listening_) {
        // A tap while recording stops it.
        micDone();
        return;
    }
    // Not a child: it is released after the screen has gone, once it has finished.
    if (!voiceInput_) voiceInput_ = new VoiceInput;
    starting_ = true;
    core::launch(startDictation(this, voiceInput_));
}

QCoro::Task<> ChatScreen::startDictation(QPointer<ChatScreen> self, QPointer<VoiceInput> input) {
    bool started = false;
    try {
        // The end of the utterance arrives from inside the recorder: finish after it has returned.
        std::function<void()> onEnd = [self] {
            QTimer::singleShot(0, self, [self] {
                if (self) self->micDone();
            });
        };
        // A deleted input leaves started false, which gives the microphone notice below.
        if (input) started = co_await input->start(std::move(onEnd));
    } catch (...) {
        qCWarning(lcVoice) << "dictation did not start:" << core::errorText(std::current_exception());
        started = false;
    }
    if (!self) co_return;
    // Cleared on every path that reaches the screen, so the mic can be tapped again after a failed
    // start.
    self->starting_ = false;
    if (!started) {
        notice(self, QStringLiteral("Нет доступа к микрофону"));
        co_return;
    }
    self->listening_ = true;
    self->syncDictation();
}

void ChatScreen::micDone() {
    if (!listening_ || !voiceInput_) return;
    // Cleared before the stop is awaited: the end of the utterance and a tap may both arrive meanwhile. The mic
    // waits through the stop and the recognition.
    listening_ = false;
    transcribing_ = true;
    syncDictation();
    // The language is read when recording stops and passed by value to the coroutine.
    core::launch(finishDictation(this, voiceInput_, dictationLang()));
}

QCoro::Task<> ChatScreen::finishDictation(QPointer<ChatScreen> self, QPointer<VoiceInput> input, QString lang) {
    QString failure;
    try {
        std::optional<QString> audio;
        if (input) audio = co_await input->stop();
        // The screen is rechecked after each await, since it may be gone by then.
        if (self && audio) {
            const QString heard = co_await Api::voiceStt(*audio, lang);
            if (self && !heard.isEmpty()) {
                const QString typed = self->composer_->text().trimmed();
                // Recognised text is added after what is already typed: "send the" and "notes"
                // give "send the notes".
                self->composer_->setText(typed.isEmpty() ? heard : typed + QLatin1Char(' ') + heard);
                self->composer_->focusAtEnd();
            }
        }
    } catch (...) {
        failure = core::errorText(std::current_exception());
    }
    if (!self) co_return;
    // failure is set only when an exception was caught.
    if (!failure.isNull()) notice(self, QStringLiteral("Не распознала: ") + failure);
    // Cleared on failure too, so the mic is usable again.
    self->transcribing_ = false;
    self->syncDictation();
}

void ChatScreen::talk() {
    if (!voice()) return;
    // The spoken conversation gets the same shared list, so its turns appear here through the
    // appended signal.
    auto* page = new VoiceScreen(recording_, folder_, msgs_);
    // The spoken turns joined the list while the page covered the chat: show where it ended.
    connect(page, &QObject::destroyed, this, [this] { toEnd(); });
    routes::showOverWindow(this, page);
}

// ---- scope ----

QStringList ChatScreen::suggestions() const {
    // Study modes come first; any other recording gets the meeting set, and a shelf and the
    // library share the general set.
    if (recording_ && studyMode(recording_->mode))
        return {QStringLiteral("Объясни главное простыми словами"), QStringLiteral("Сделай 5 вопросов для самопроверки"),
                QStringLiteral("Что будет на контрольной?"), QStringLiteral("Какое домашнее задание?")};
    if (recording_)
        return {QStringLiteral("Какие задачи на мне?"), QStringLiteral("Какие решения приняли?"),
                QStringLiteral("Составь письмо участникам по итогам"), QStringLiteral("О чём договорились по срокам?")};
    return {QStringLiteral("Что мне нужно сделать на этой неделе?"), QStringLiteral("Какие контрольные и встречи впереди?"),
            QStringLiteral("Сделай тест по последним урокам"), QStringLiteral("Что обещали клиентам?")};
}

void ChatScreen::setRecording(const Recording& recording) {
    // Another recording, or a screen without one, is ignored: the scope key, and with it the
    // conversation, never changes here.
    if (!recording_ || recording_->id != recording.id) return;
    recording_ = recording;
    subtitle_->setText(scopeTitle());
}

QString ChatScreen::scopeTitle() const {
    if (recording_) return recording_->title;
    if (folder_) return QStringLiteral("Полка «") + folder_->name + QStringLiteral("»");
    return QStringLiteral("Все записи");
}

}  // namespace app
