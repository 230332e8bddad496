// The chat with Орви over the real Repo and Api against the fake backend and the fake API server: what a question
// sends and what comes back in each scope, failure notices that travel on in the history, a late answer after its
// screen has gone, the sign-out, the starters and subtitles by scope, the voice controls of admins, the desktop
// panel and the routes that open the chat.
#include "app/assistant/chat_bubble.h"
#include "app/assistant/chat_composer.h"
#include "app/assistant/chat_page.h"
#include "app/assistant/chat_screen.h"
#include "app/assistant/orvi_panel.h"
#include "app/assistant/voice_screen.h"
#include "app/routes/routes.h"
#include "app/ui/desk.h"
#include "data/repo/repo_rig.h"
#include "core/clock.h"
#include "engine/plugin_registry.h"
#include "kit/button.h"
#include "kit/field.h"
#include "kit/navigator.h"
#include "kit/overlay.h"
#include "kit/snack.h"
#include "kit/text.h"
#include "plugins/fake_audio_capture.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonDocument>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

// Registering both optional types lets QTest::addColumn and QFETCH carry "no recording" and "no
// folder" as ordinary data rows, which the scope tables rely on.
Q_DECLARE_METATYPE(std::optional<app::Recording>)
Q_DECLARE_METATYPE(std::optional<app::Folder>)

using app::ChatBubble;
using app::ChatHistory;
using app::ChatScreen;
using app::Folder;
using app::Recording;
using app::Repo;

namespace {

// Builds a Folder with an optional space and target language; the dictation rows use space "tutor"
// with or without a target to choose the language sent for recognition.
Folder shelf(const QString& id, const QString& name, std::optional<QString> space = std::nullopt,
             std::optional<QString> target = std::nullopt) {
    Folder f;
    f.id = id;
    f.name = name;
    f.space = std::move(space);
    f.targetLang = std::move(target);
    return f;
}

// Every recording made here is "ready"; the default title is the subtitle expected for the study
// modes in the starter table.
Recording rec(const QString& id, const QString& mode, const QString& title = QStringLiteral("Урок алгебры")) {
    Recording r;
    r.id = id;
    r.mode = mode;
    r.title = title;
    r.status = QStringLiteral("ready");
    return r;
}

// Collects bubble contents in display order, so whole conversations compare as one list.
QStringList texts(const QList<ChatBubble*>& bubbles) {
    QStringList out;
    for (const ChatBubble* b : bubbles) out << b->content();
    return out;
}

// Builds one history entry as the chat request is expected to carry it: the "error" key is added
// only for failure notices and holds the string "1", so an ordinary entry has exactly role and
// content and a QJsonArray comparison fails on any extra key.
QJsonObject msg(const QString& role, const QString& content, bool error = false) {
    QJsonObject o{{"role", role}, {"content", content}};
    if (error) o.insert("error", "1");
    return o;
}

}  // namespace

// Each test gets a fresh RepoRig (fake backend and fake API server) from init() and usually a
// fresh window from showWindow(); cleanup() tears them down in a fixed order so late replies and
// deferred deletions never reach the next test.
class ChatScreenTest : public QObject {
    Q_OBJECT
    std::unique_ptr<testing::RepoRig> rig_;
    // The test window; every chat page is pushed onto it, and tests check its depth to see pages
    // open and close.
    std::unique_ptr<kit::Navigator> nav_;

    // Replaces any earlier window with a navigator rooted on an empty page; snacks() later looks
    // up its host from this same widget, which is marked as the overlay root here. A failed
    // QVERIFY here only leaves this helper, not the calling test.
    void showWindow(int width = 800) {
        nav_ = std::make_unique<kit::Navigator>(new kit::Page);
        nav_->resize(width, 800);
        kit::markOverlayRoot(nav_.get());
        nav_->show();
        QVERIFY(QTest::qWaitForWindowExposed(nav_.get()));
    }
    // The chat on a page of the window, as its route places it.
    ChatScreen* open(std::optional<Recording> r = std::nullopt, std::optional<Folder> f = std::nullopt) {
        // The zero-margin layout makes the chat fill its page; the page owns the chat through the
        // layout, so popping the page destroys the screen, which the late-answer and closing tests
        // depend on.
        auto* page = new kit::Page;
        auto* box = new QVBoxLayout(page);
        box->setContentsMargins(0, 0, 0, 0);
        auto* chat = new ChatScreen(std::move(r), std::move(f));
        box->addWidget(chat);
        nav_->open(page);
        return chat;
    }
    // The chat of an admin, who dictates, on a window of the usual width.
    ChatScreen* openAsAdmin(std::optional<Recording> r = std::nullopt, std::optional<Folder> f = std::nullopt) {
        // The admin profile is set before the window and screen exist, so the screen is built
        // already showing the voice controls.
        admin(true);
        showWindow();
        return open(std::move(r), std::move(f));
    }
    // Replaces the whole profile: onboarded is always true, and only isAdmin varies;
    // onlyAdminsGetTheVoiceControls shows an open screen follows a later change.
    void admin(bool on) {
        app::Profile p;
        p.onboarded = true;
        p.isAdmin = on;
        Repo::me().set(p);
    }
    // Parses the body of each /chat request in the order the fake server recorded them; requests
    // to other paths, such as /voice/stt, are skipped.
    QList<QJsonObject> chatBodies() const {
        QList<QJsonObject> out;
        for (const auto& r : rig_->api->requests())
            if (r.path == QLatin1String("/chat")) out << QJsonDocument::fromJson(r.body).object();
        return out;
    }
    // Each matching request adds 1 through the bool-to-int conversion, so the result counts
    // requests made to exactly this path.
    int requests(const QString& path) const {
        int n = 0;
        for (const auto& r : rig_->api->requests()) n += r.path == path;
        return n;
    }
    QStringList snacks() const { return kit::SnackHost::of(nav_.get())->texts(); }
    // Both fakes are shared: the plugin registry holds them for the screen while the test keeps
    // them to steer permission, start failures and audio.
    struct Microphone {
        std::shared_ptr<plugins::FakeAudioRecording> recording = std::make_shared<plugins::FakeAudioRecording>();
        std::shared_ptr<plugins::FakePermissions> permissions = std::make_shared<plugins::FakePermissions>();
    };
    // The fake microphone in the platform's place (cleanup removes it).
    static std::shared_ptr<Microphone> microphone() {
        auto mic = std::make_shared<Microphone>();
        engine::PluginRegistry::instance().set<plugins::AudioRecording>(mic->recording);
        engine::PluginRegistry::instance().set<plugins::Permissions>(mic->permissions);
        return mic;
    }
    // Half a second of speech (or of what dbfs gives), delivered as the device would.
    static void speak(Microphone& mic, double dbfs = -20) {
        for (int i = 0; i < 5; ++i) {
            mic.recording->last->feed(plugins::FakeAudioCapture::tone(dbfs, 100));
            QCoreApplication::processEvents();
        }
    }
    // One dictation from the tap that starts it to the end of its recognition.
    static void dictate(ChatScreen* chat, Microphone& mic, double dbfs = -20) {
        chat->mic();
        QTRY_VERIFY(chat->listening());
        speak(mic, dbfs);
        chat->mic();
        QTRY_VERIFY(!chat->listening() && !chat->transcribing());
    }
    // busy() alone is not enough, since it is false before send as well; together with the bubble
    // count it means the answer has landed.
    static bool answered(ChatScreen* chat, int bubbles) { return !chat->busy() && chat->bubbles().size() == bubbles; }

private slots:
    // Zeroes the kit's motion scale once for the whole run.
    void initTestCase() { kit::motion().scale = 0; }
    // The conversations, folders and desk selection are static and outlive a test, so each one is
    // emptied here, and the profile becomes a plain non-admin user.
    void init() {
        rig_ = std::make_unique<testing::RepoRig>();
        ChatHistory::clear();
        Repo::folders().set({});
        app::Desk::reset();
        admin(false);
    }
    // The window goes first and its deferred deletions are flushed so every ChatScreen is
    // destroyed while the fake API still exists; then the fake plugins and any manual clock are
    // dropped, the rig is destroyed, and the histories are cleared again because a reply that
    // arrived late may have appended to them.
    void cleanup() {
        nav_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        engine::PluginRegistry::instance().remove(QString::fromLatin1(plugins::AudioRecording::kName));
        engine::PluginRegistry::instance().remove(QString::fromLatin1(plugins::Permissions::kName));
        core::setClock(nullptr);
        rig_.reset();
        ChatHistory::clear();
        app::Desk::reset();
    }

    // Three scopes and the key each one files its conversation under: a recording by its id, a
    // shelf as "f:" plus its id, and everything else as "library".
    void questionsSendTheScopeAndTheHistoryBeforeThem_data() {
        QTest::addColumn<std::optional<Recording>>("recording");
        QTest::addColumn<std::optional<Folder>>("folder");
        QTest::addColumn<QString>("key");
        QTest::newRow("a recording") << std::optional<Recording>(rec("r1", "lesson")) << std::optional<Folder>()
                                     << "r1";
        QTest::newRow("a shelf") << std::optional<Recording>() << std::optional<Folder>(shelf("s1", "Работа"))
                                 << "f:s1";
        QTest::newRow("the library") << std::optional<Recording>() << std::optional<Folder>() << "library";
    }
    // One flow for every scope: a question is trimmed before sending, the composer empties, and
    // while waiting the screen is busy, shows typing and disables send. The fake server answers
    // "Ответ на вопрос: " plus the question.
    void questionsSendTheScopeAndTheHistoryBeforeThem() {
        QFETCH(std::optional<Recording>, recording);
        QFETCH(std::optional<Folder>, folder);
        QFETCH(QString, key);
        showWindow();
        ChatScreen* chat = open(recording, folder);
        QCOMPARE(chat->scopeKey(), key);
        QVERIFY(chat->emptyState()->isVisible());

        // The leading and trailing spaces are dropped; the first bubble reads "Что задали на
        // дом?".
        chat->composer()->setText("  Что задали на дом?  ");
        chat->send();
        QCOMPARE(chat->composer()->text(), QString());
        QVERIFY(chat->busy());
        QVERIFY(chat->typingShown());
        QVERIFY(!chat->composer()->sendButton()->isEnabled());
        QTRY_VERIFY(answered(chat, 2));
        QVERIFY(!chat->typingShown());
        QVERIFY(chat->composer()->sendButton()->isEnabled());
        QVERIFY(chat->messageList()->isVisible());
        QCOMPARE(texts(chat->bubbles()), (QStringList{"Что задали на дом?", "Ответ на вопрос: Что задали на дом?"}));
        // Only answers carry a copy button; the user's own bubble has none.
        QVERIFY(chat->bubbles()[0]->isUser() && !chat->bubbles()[0]->copyButton());
        QVERIFY(!chat->bubbles()[1]->isUser() && chat->bubbles()[1]->copyButton());

        // send() with an argument sends that text directly, without going through the composer.
        chat->send("А к какому числу?");
        QTRY_VERIFY(answered(chat, 4));
        // A recording's question carries only recording_id and a shelf's only folder_id; the
        // library sends neither key.
        const QList<QJsonObject> bodies = chatBodies();
        QCOMPARE(bodies.size(), 2);
        for (const QJsonObject& b : bodies) {
            QCOMPARE(b.contains("recording_id"), recording.has_value());
            QCOMPARE(b.contains("folder_id"), folder.has_value());
            if (recording) QCOMPARE(b.value("recording_id").toString(), recording->id);
            if (folder) QCOMPARE(b.value("folder_id").toString(), folder->id);
        }
        QCOMPARE(bodies[0].value("question").toString(), QStringLiteral("Что задали на дом?"));
        // The history holds only the messages before the question: empty for the first, the first
        // question and its answer for the second, so the conversation ends with four entries.
        QCOMPARE(bodies[0].value("history").toArray(), QJsonArray());
        QCOMPARE(bodies[1].value("question").toString(), QStringLiteral("А к какому числу?"));
        QCOMPARE(bodies[1].value("history").toArray(),
                 (QJsonArray{msg("user", "Что задали на дом?"), msg("assistant", "Ответ на вопрос: Что задали на дом?")}));
        QCOMPARE(ChatHistory::of(key)->size(), 4);
    }

    // Conversations are kept per scope key: a shelf screen starts empty after a library exchange,
    // while a second library screen shows the same bubbles as the first.
    void scopesKeepConversationsApart() {
        showWindow();
        ChatScreen* library = open();
        library->send("Вопрос обо всём");
        QTRY_VERIFY(answered(library, 2));
        ChatScreen* onShelf = open(std::nullopt, shelf("s1", "Работа"));
        QVERIFY(onShelf->bubbles().isEmpty());
        QVERIFY(onShelf->emptyState()->isVisible());
        // A second screen of the library shows the same conversation.
        ChatScreen* again = open();
        QCOMPARE(texts(again->bubbles()), texts(library->bubbles()));
    }

    // A 500 reply with detail "x" becomes an answer bubble marked as an error, without a copy
    // button, and the next question still sends it back in its history with the error mark.
    void aFailedAnswerIsANoticeSentBackWithItsMark() {
        showWindow();
        ChatScreen* chat = open();
        // Every /chat request from here on gets status 500 with this body.
        rig_->api->setReply("/chat", 500, R"({"detail":"x"})");
        chat->send("Первый вопрос");
        QTRY_VERIFY(answered(chat, 2));
        ChatBubble* notice = chat->bubbles()[1];
        QCOMPARE(notice->content(), QStringLiteral("Не получилось ответить: Exception: x"));
        QVERIFY(notice->isError());
        QVERIFY(!notice->copyButton());

        chat->send("Второй вопрос");
        QTRY_VERIFY(answered(chat, 4));
        QVERIFY(!chat->bubbles()[3]->isError());
        QCOMPARE(chatBodies()[1].value("history").toArray(),
                 (QJsonArray{msg("user", "Первый вопрос"), msg("assistant", "Не получилось ответить: Exception: x", true)}));
    }

    // The answer is held for 300 ms; waiting until the request is recorded guarantees it is in
    // flight before the page is popped and the screen destroyed.
    void anAnswerAfterTheScreenHasGoneJoinsTheConversation() {
        showWindow();
        QPointer<ChatScreen> chat = open(rec("r1", "meeting"));
        rig_->api->setDelay("/chat", 300);
        chat->send("Кто отвечает за бюджет?");
        QTRY_COMPARE(requests("/chat"), 1);
        nav_->pop();
        // The QPointer turns null once the screen is deleted; the reply must still reach the "r1"
        // conversation, adding the answer to the question.
        QTRY_VERIFY(!chat);
        const auto conversation = ChatHistory::of("r1");
        QTRY_COMPARE(conversation->size(), 2);

        // A new screen of the same recording shows both messages and is neither busy nor typing,
        // because the request belonged to the screen that has gone.
        ChatScreen* reopened = open(rec("r1", "meeting"));
        QCOMPARE(texts(reopened->bubbles()),
                 (QStringList{"Кто отвечает за бюджет?", "Ответ на вопрос: Кто отвечает за бюджет?"}));
        QVERIFY(!reopened->busy());
        QVERIFY(!reopened->typingShown());
    }

    // Conversations filled both through a screen and directly through ChatHistory must all
    // disappear with the sign-out, and a screen still open must empty itself too.
    void signOutEmptiesEveryConversation() {
        showWindow();
        ChatScreen* chat = open();
        chat->send("Вопрос");
        QTRY_VERIFY(answered(chat, 2));
        // Entries appended here have no screen at all, which shows the sign-out clears every
        // stored conversation and not only those on display.
        ChatHistory::of("f:s1")->append(app::chatMessage("user", "На полке"));
        ChatHistory::of("r1")->append(app::chatMessage("user", "О записи"));

        // Runs the sign-out call to completion before the checks.
        testing::run(rig_->client->auth().signOut());
        QTRY_VERIFY(!ChatHistory::has("library"));
        QVERIFY(!ChatHistory::has("f:s1") && !ChatHistory::has("r1"));
        // The screen still open shows nothing of the previous user.
        QVERIFY(chat->bubbles().isEmpty());
        QVERIFY(chat->emptyState()->isVisible());
        QCOMPARE(ChatHistory::of("library")->size(), 0);
    }

    // An answer still on its way at a sign-out belongs to nobody: the next account neither sees nor keeps it.
    void anAnswerThatArrivesAfterASignOutIsDropped() {
        showWindow();
        ChatScreen* chat = open();
        rig_->api->setDelay("/chat", 300);
        chat->send("Вопрос первого пользователя");
        QTRY_COMPARE(requests("/chat"), 1);
        testing::run(rig_->client->auth().signOut());
        rig_->signIn(QStringLiteral("bob@example.com"));
        QTRY_VERIFY(!chat->busy());
        QTest::qWait(400);
        QVERIFY(chat->bubbles().isEmpty());
        QCOMPARE(ChatHistory::of("library")->size(), 0);
    }

    // A blank question, from the composer or passed directly, sends nothing and leaves the
    // composer text as typed; while an answer is awaited, a direct send, Return and the send
    // button all do nothing, so exactly one request goes out.
    void blankAndRepeatedSendsSendNothing() {
        showWindow();
        ChatScreen* chat = open();
        chat->composer()->setText("   \n  ");
        chat->send();
        chat->send(QStringLiteral("  "));
        QCOMPARE(chat->composer()->text(), QStringLiteral("   \n  "));
        QCOMPARE(requests("/chat"), 0);
        QVERIFY(chat->bubbles().isEmpty());

        rig_->api->setDelay("/chat", 300);
        chat->send("Первый");
        QVERIFY(chat->busy());
        // A starter, the keyboard and the button while the answer is awaited.
        chat->send("Второй");
        chat->composer()->setText("Третий");
        QTest::keyClick(chat->composer()->edit(), Qt::Key_Return);
        chat->composer()->sendButton()->click();
        // The blocked Return and button press leave "Третий" in the composer rather than clearing
        // it.
        QCOMPARE(chat->composer()->text(), QStringLiteral("Третий"));
        QTRY_VERIFY(answered(chat, 2));
        QCOMPARE(requests("/chat"), 1);
    }

    // Shift+Return inserts a line break and grows the field; a plain Return sends both lines as
    // one question, and the field shrinks back to its one-line height once cleared.
    void enterSendsAndShiftEnterBreaksTheLine() {
        showWindow();
        ChatScreen* chat = open();
        QPlainTextEdit* edit = chat->composer()->edit();
        // The single-line height is taken before any text is typed, as the reference for growth
        // and shrinking.
        const int oneLine = edit->height();
        edit->setFocus();
        edit->insertPlainText("Строка");
        QTest::keyClick(edit, Qt::Key_Return, Qt::ShiftModifier);
        edit->insertPlainText("вторая");
        QCOMPARE(chat->composer()->text(), QStringLiteral("Строка\nвторая"));
        QTRY_VERIFY(edit->height() > oneLine);
        QCOMPARE(requests("/chat"), 0);
        QTest::keyClick(edit, Qt::Key_Return);
        QTRY_VERIFY(answered(chat, 2));
        QCOMPARE(chatBodies()[0].value("question").toString(), QStringLiteral("Строка\nвторая"));
        QTRY_COMPARE(edit->height(), oneLine);
    }

    // Starters depend on the mode: lesson, lecture, seminar and tutor recordings lead with the
    // study starter, meeting, call and auto with the tasks starter, and shelves and the library
    // with the week starter. Subtitles are the recording title, "Полка «name»" or "Все записи".
    void startersHintAndSubtitleByScope_data() {
        QTest::addColumn<std::optional<Recording>>("recording");
        QTest::addColumn<std::optional<Folder>>("folder");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("first");
        const QString study = "Объясни главное простыми словами";
        const QString tasks = "Какие задачи на мне?";
        const QString library = "Что мне нужно сделать на этой неделе?";
        const QString aboutRecording = "Я отвечу по этой записи и покажу, где это прозвучало.";
        for (const char* mode : {"lesson", "lecture", "seminar", "tutor"})
            QTest::newRow(qPrintable(QStringLiteral("a %1 recording").arg(mode)))
                << std::optional<Recording>(rec("r1", mode)) << std::optional<Folder>() << "Урок алгебры"
                << aboutRecording << study;
        for (const char* mode : {"meeting", "call", "auto"})
            QTest::newRow(qPrintable(QStringLiteral("a %1 recording").arg(mode)))
                << std::optional<Recording>(rec("r1", mode, "Планёрка")) << std::optional<Folder>() << "Планёрка"
                << aboutRecording << tasks;
        QTest::newRow("a shelf") << std::optional<Recording>() << std::optional<Folder>(shelf("s1", "Работа"))
                                 << "Полка «Работа»"
                                 << "Я найду ответ во всех ваших записях на этой полке и скажу, откуда он." << library;
        QTest::newRow("the library") << std::optional<Recording>() << std::optional<Folder>() << "Все записи"
                                     << "Я найду ответ во всех ваших записях и скажу, откуда он." << library;
    }
    // The hint is found by its object name, and the starters are every kit::Button under the empty
    // state, in the order of suggestions(); there are four, and the third one's click must send
    // its own text as the first bubble.
    void startersHintAndSubtitleByScope() {
        QFETCH(std::optional<Recording>, recording);
        QFETCH(std::optional<Folder>, folder);
        QFETCH(QString, subtitle);
        QFETCH(QString, hint);
        QFETCH(QString, first);
        showWindow();
        ChatScreen* chat = open(recording, folder);
        QCOMPARE(chat->subtitleLabel()->text(), subtitle);
        QCOMPARE(chat->emptyState()->findChild<kit::TextLabel*>("chatEmptyHint")->text(), hint);
        QStringList shown;
        for (auto* b : chat->emptyState()->findChildren<kit::Button*>()) shown << b->text();
        QCOMPARE(shown, chat->suggestions());
        QCOMPARE(shown.size(), 4);
        QCOMPARE(shown.first(), first);

        // A starter sends its own text.
        chat->emptyState()->findChildren<kit::Button*>().at(2)->click();
        QTRY_VERIFY(answered(chat, 2));
        QCOMPARE(chat->bubbles()[0]->content(), shown.at(2));
    }

    // At a 400-wide window this title does not fit one line, so the subtitle label reports it is
    // elided.
    void aLongSubtitleIsCutOnOneLine() {
        showWindow(400);
        ChatScreen* chat = open(rec("r1", "meeting",
                                    "Стратегическая сессия: бюджет на следующий год, найм в отдел продаж и запуск в регионах"));
        QTRY_VERIFY(chat->subtitleLabel()->elided());
    }

    // For a non-admin both voice buttons are hidden and mic() starts no voice input; turning the
    // profile to admin shows them on the screen already open.
    void onlyAdminsGetTheVoiceControls() {
        showWindow();
        ChatScreen* chat = open();
        QVERIFY(!chat->talkButton()->isVisible());
        QVERIFY(!chat->composer()->micButton()->isVisible());
        chat->mic();
        QVERIFY(!chat->voiceInput());
        admin(true);
        QVERIFY(chat->talkButton()->isVisible());
        QVERIFY(chat->composer()->micButton()->isVisible());
        QCOMPARE(chat->talkButton()->toolTip(), QStringLiteral("Разговор с Орви голосом"));
    }

    // The headset button pushes exactly one page, a VoiceScreen, over the chat, and popping it
    // returns to the depth the chat had.
    void theHeadsetOpensTheSpokenConversationOverTheWindow() {
        ChatScreen* chat = openAsAdmin();
        const int depth = nav_->depth();
        chat->talkButton()->click();
        QCOMPARE(nav_->depth(), depth + 1);
        QVERIFY(qobject_cast<app::VoiceScreen*>(nav_->top()));
        nav_->pop();
        QCOMPARE(nav_->depth(), depth);
    }

    // ---- dictation over the fake microphone ----

    void dictationAddsTheRecognisedTextInTheScopesLanguage_data() {
        // Dictation is in Russian for recordings, the library and plain shelves; a tutor shelf
        // sends its target language, English when it has none, but a "math" target falls back to
        // Russian.
        QTest::addColumn<std::optional<Recording>>("recording");
        QTest::addColumn<std::optional<Folder>>("folder");
        QTest::addColumn<QString>("lang");
        QTest::newRow("a recording") << std::optional<Recording>(rec("r1", "tutor")) << std::optional<Folder>() << "ru";
        QTest::newRow("the library") << std::optional<Recording>() << std::optional<Folder>() << "ru";
        QTest::newRow("a plain shelf") << std::optional<Recording>() << std::optional<Folder>(shelf("s1", "Работа"))
                                       << "ru";
        QTest::newRow("a tutor shelf without a target")
            << std::optional<Recording>() << std::optional<Folder>(shelf("s2", "Английский", "tutor")) << "en";
        QTest::newRow("a tutor shelf for German")
            << std::optional<Recording>() << std::optional<Folder>(shelf("s3", "Немецкий", "tutor", "de")) << "de";
        QTest::newRow("a tutor shelf for mathematics")
            << std::optional<Recording>() << std::optional<Folder>(shelf("s4", "Алгебра", "tutor", "math")) << "ru";
    }
    // Recognised text joins the trimmed composer text with one space, so "  привет  " and "мир"
    // give "привет мир"; the placeholder and tooltip change while listening and return after.
    void dictationAddsTheRecognisedTextInTheScopesLanguage() {
        QFETCH(std::optional<Recording>, recording);
        QFETCH(std::optional<Folder>, folder);
        QFETCH(QString, lang);
        auto mic = microphone();
        ChatScreen* chat = openAsAdmin(recording, folder);
        rig_->api->setReply("/voice/stt", 200, R"({"text":"мир"})");
        chat->composer()->setText("  привет  ");

        chat->mic();
        QTRY_VERIFY(chat->listening());
        QCOMPARE(chat->composer()->field()->plainEdit()->placeholderText(), QStringLiteral("Слушаю…"));
        QCOMPARE(chat->composer()->micButton()->toolTip(), QStringLiteral("Закончить"));
        speak(*mic);
        // The second tap ends listening at once, before recognition finishes, so only transcribing
        // is awaited.
        chat->mic();
        QVERIFY(!chat->listening());
        QTRY_VERIFY(!chat->transcribing());
        QCOMPARE(chat->composer()->text(), QStringLiteral("привет мир"));
        QCOMPARE(chat->composer()->micButton()->toolTip(), QStringLiteral("Сказать голосом"));
        QCOMPARE(chat->composer()->field()->plainEdit()->placeholderText(), QStringLiteral("Спросить Орви…"));
        // The last request is the recognition itself: its lang comes from the scope and its audio
        // is base64 of a WAV stream, whose bytes begin with "RIFF".
        const QJsonObject body = QJsonDocument::fromJson(rig_->api->last()->body).object();
        QCOMPARE(rig_->api->last()->path, QStringLiteral("/voice/stt"));
        QCOMPARE(body.value("lang").toString(), lang);
        QVERIFY(QByteArray::fromBase64(body.value("audio").toString().toLatin1()).startsWith("RIFF"));
        // Nothing is sent: the user reviews the text first.
        QCOMPARE(requests("/chat"), 0);
    }

    // An empty composer receives just the recognised text; two micDone() calls and a tap end the
    // dictation once, with one request. A dictation at -160 dBFS sends no request, and a null text
    // leaves the field as it was.
    void dictationIntoAnEmptyFieldAndTheEndsThatAddNothing() {
        auto mic = microphone();
        ChatScreen* chat = openAsAdmin();
        rig_->api->setReply("/voice/stt", 200, R"({"text":"мир"})");
        chat->mic();
        QTRY_VERIFY(chat->listening());
        speak(*mic);
        // The tap and the end of the utterance together finish it once.
        chat->micDone();
        chat->micDone();
        chat->mic();
        QTRY_VERIFY(!chat->transcribing());
        QCOMPARE(chat->composer()->text(), QStringLiteral("мир"));
        QCOMPARE(requests("/voice/stt"), 1);

        // No speech heard: nothing is recognised.
        dictate(chat, *mic, -160);
        QCOMPARE(requests("/voice/stt"), 1);

        // Nothing recognised: the field stays.
        rig_->api->setReply("/voice/stt", 200, R"({"text":null})");
        dictate(chat, *mic);
        QCOMPARE(requests("/voice/stt"), 2);
        QCOMPARE(chat->composer()->text(), QStringLiteral("мир"));
    }

    // With a manual clock, each 100 ms chunk also moves time by 100 ms: 500 ms of speech at -20
    // dBFS, then silence at -160, at most 2500 ms in all. The silence alone must stop listening
    // and send one recognition.
    void theEndOfTheUtteranceFinishesDictationByItself() {
        auto mic = microphone();
        ChatScreen* chat = openAsAdmin();
        rig_->api->setReply("/voice/stt", 200, R"({"text":"мир"})");
        core::ManualClock clock(QDateTime::currentDateTimeUtc());
        core::setClock(&clock);
        chat->mic();
        QTRY_VERIFY(chat->listening());
        // Speech, then silence long enough to end it, the clock moving with the audio.
        for (int ms = 0; ms < 2500 && chat->listening(); ms += 100) {
            clock.advance(std::chrono::milliseconds(100));
            mic->recording->last->feed(plugins::FakeAudioCapture::tone(ms < 500 ? -20 : -160, 100));
            QCoreApplication::processEvents();
        }
        QTRY_VERIFY(!chat->listening() && !chat->transcribing());
        // The real clock is restored before the checks; cleanup() also restores it if a check
        // above fails first.
        core::setClock(nullptr);
        QCOMPARE(chat->composer()->text(), QStringLiteral("мир"));
        QCOMPARE(requests("/voice/stt"), 1);
    }

    // A 500 reply with detail "y" keeps the typed question, shows one snack with the detail, and
    // leaves the mic button usable for another try.
    void aFailedRecognitionLeavesTheField() {
        auto mic = microphone();
        ChatScreen* chat = openAsAdmin();
        chat->composer()->setText("Мой вопрос");
        rig_->api->setReply("/voice/stt", 500, R"({"detail":"y"})");
        dictate(chat, *mic);
        QCOMPARE(chat->composer()->text(), QStringLiteral("Мой вопрос"));
        QCOMPARE(snacks(), QStringList{"Не распознала: Exception: y"});
        QVERIFY(chat->composer()->micButton()->isEnabled());
    }

    // Two ways the microphone is unavailable: access is refused, or access is given but the device
    // fails to start.
    void noMicrophoneIsToldAndDictationStaysOff_data() {
        QTest::addColumn<bool>("permitted");
        QTest::addColumn<bool>("deviceStarts");
        QTest::newRow("access refused") << false << true;
        QTest::newRow("the device does not start") << true << false;
    }
    // Both failures show the same snack and leave dictation off; once both fakes are set to
    // succeed, the next tap asks again and listens.
    void noMicrophoneIsToldAndDictationStaysOff() {
        QFETCH(bool, permitted);
        QFETCH(bool, deviceStarts);
        auto mic = microphone();
        mic->permissions->microphone = permitted;
        mic->recording->failStart = !deviceStarts;
        ChatScreen* chat = openAsAdmin();
        chat->mic();
        QTRY_COMPARE(snacks(), QStringList{"Нет доступа к микрофону"});
        QVERIFY(!chat->listening());
        QCOMPARE(chat->composer()->micButton()->toolTip(), QStringLiteral("Сказать голосом"));
        // A second try asks again.
        mic->permissions->microphone = true;
        mic->recording->failStart = false;
        // The latest capture is checked first, since it may not exist, and its own start failure
        // is cleared as well as the recording's.
        if (mic->recording->last) mic->recording->last->failStart = false;
        chat->mic();
        QTRY_VERIFY(chat->listening());
    }

    // Popping the page while listening must destroy the screen and leave the capture stopped or
    // deleted, without sending the audio for recognition.
    void closingWhileDictatingReleasesTheMicrophone() {
        auto mic = microphone();
        QPointer<ChatScreen> chat = openAsAdmin();
        chat->mic();
        QTRY_VERIFY(chat->listening());
        QPointer<plugins::FakeAudioCapture> capture = mic->recording->last;
        QVERIFY(capture && capture->active());
        nav_->pop();
        QTRY_VERIFY(!chat);
        QTRY_VERIFY(!capture || !capture->active());
        QCOMPARE(requests("/voice/stt"), 0);
    }

    // Copy puts the answer text on the system clipboard and confirms with one "Скопировано" snack;
    // the answer label stays selectable.
    void copyPutsTheAnswerOnTheClipboard() {
        showWindow();
        ChatScreen* chat = open();
        chat->send("Скопируй меня");
        QTRY_VERIFY(answered(chat, 2));
        chat->bubbles()[1]->copyButton()->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Ответ на вопрос: Скопируй меня"));
        QCOMPARE(snacks(), QStringList{"Скопировано"});
        QVERIFY(chat->bubbles()[1]->label()->selectable());
    }

    // The question is repeated six times so both bubbles reach their width cap: the bubble body,
    // the label's parent, must be within 2 px below 82% of the chat width, so a 600-wide chat
    // allows 490 to 492.
    void bubblesTakeAtMostMostOfTheChatsWidth() {
        showWindow(600);
        ChatScreen* chat = open();
        chat->send(QString("Очень длинный вопрос о том, что было сказано на встрече ").repeated(6));
        QTRY_VERIFY(answered(chat, 2));
        for (ChatBubble* b : chat->bubbles()) {
            auto* body = b->label()->parentWidget();
            QTRY_VERIFY(body->width() > 0);
            QVERIFY2(body->width() <= int(chat->width() * 0.82), qPrintable(QString::number(body->width())));
            QVERIFY(body->width() >= int(chat->width() * 0.82) - 2);
        }
        // The user's bubble stands on the right, the answer on the left.
        ChatBubble* question = chat->bubbles()[0];
        auto* qBody = question->label()->parentWidget();
        // The question's right edge lies within 40 px of the chat's right side and the answer's
        // left edge within 40 px of its left side; after the answer the list is scrolled to its
        // end.
        QVERIFY(qBody->mapTo(chat, QPoint(qBody->width(), 0)).x() > chat->width() - 40);
        auto* aBody = chat->bubbles()[1]->label()->parentWidget();
        QVERIFY(aBody->mapTo(chat, QPoint()).x() < 40);
        // The list ended at the answer.
        QScrollBar* bar = chat->messageList()->verticalScrollBar();
        QTRY_COMPARE(bar->value(), bar->maximum());
    }

    // Twelve stored messages with long answers at a 390-wide window overflow the list; a screen
    // opened on them must start scrolled to the bottom, with the last bubble's lower edge inside
    // the viewport.
    void aConversationOpensAtItsEnd() {
        showWindow(390);
        const auto c = ChatHistory::of("library");
        for (int i = 0; i < 6; ++i) {
            c->append(app::chatMessage("user", QString("Вопрос номер %1 о том, что обсуждали на встрече").arg(i)));
            c->append(app::chatMessage("assistant", QString("Длинный ответ с подробностями. ").repeated(12)));
        }
        ChatScreen* chat = open();
        QScrollBar* bar = chat->messageList()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        QTRY_COMPARE(bar->value(), bar->maximum());
        ChatBubble* last = chat->bubbles().last();
        auto* body = last->label()->parentWidget();
        QVERIFY(body->width() > chat->width() / 2);
        const QPoint bottom = body->mapTo(chat->messageList()->viewport(), QPoint(0, body->height()));
        QVERIFY2(bottom.y() <= chat->messageList()->viewport()->height() && bottom.y() > 0, qPrintable(QString::number(bottom.y())));
    }

    // The panel follows the desk: a shelf selection gives its "f:" scope and subtitle, a selected
    // recording takes over with the lecture starters, and the library returns once the recording
    // is cleared and "fav" is the shelf.
    void thePanelFollowsTheScopeAndSharesItsConversation() {
        showWindow(1280);
        Repo::folders().set({shelf("s1", "Работа")});
        auto* panel = new app::OrviPanel;
        nav_->top()->setLayout(new QVBoxLayout);
        nav_->top()->layout()->addWidget(panel);
        QCOMPARE(panel->chat()->scopeKey(), QStringLiteral("library"));
        panel->chat()->send("Что на неделе?");
        QTRY_VERIFY(answered(panel->chat(), 2));

        // Only "s1" is in the folder list, so the shelf scope can show its name in the subtitle.
        app::Desk::shelf().set("s1");
        QCOMPARE(panel->chat()->scopeKey(), QStringLiteral("f:s1"));
        QCOMPARE(panel->chat()->subtitleLabel()->text(), QStringLiteral("Полка «Работа»"));
        QVERIFY(panel->chat()->bubbles().isEmpty());
        // The shelf stays set to "s1" here, yet the scope becomes the recording.
        app::Desk::recording().set(std::make_shared<const Recording>(rec("r7", "lecture")));
        QCOMPARE(panel->chat()->scopeKey(), QStringLiteral("r7"));
        QCOMPARE(panel->chat()->suggestions().first(), QStringLiteral("Объясни главное простыми словами"));

        // Back on the library: the conversation is there, as it is on a page of the library's chat.
        app::Desk::recording().set(nullptr);
        app::Desk::shelf().set("fav");
        QCOMPARE(panel->chat()->scopeKey(), QStringLiteral("library"));
        QCOMPARE(panel->chat()->bubbles().size(), 2);
        // The library exchange made in the panel is also on a separate library page.
        QCOMPARE(open()->bubbles().size(), 2);
    }

    // Each route pushes a ChatPage: a recording id is read from the rig's row before the screen
    // appears, a folder id uses the folder list, and no ids give the library scope.
    void theRoutesOpenTheChatOfTheirScope() {
        showWindow();
        // The rig's row has mode "seminar"; the expected subtitle is "Урок" and the study starter
        // comes first.
        const Recording row = Recording::fromMap(rig_->recording({{"mode", "seminar"}, {"status", "ready"}}));
        app::routes::openChat(nav_->top(), {.recordingId = row.id, .folderId = std::nullopt});
        auto* page = qobject_cast<app::ChatPage*>(nav_->top());
        QVERIFY(page);
        // The recording is read from its row.
        QTRY_VERIFY(page->screen());
        QCOMPARE(page->screen()->scopeKey(), row.id);
        QCOMPARE(page->screen()->subtitleLabel()->text(), QStringLiteral("Урок"));
        QCOMPARE(page->screen()->suggestions().first(), QStringLiteral("Объясни главное простыми словами"));

        Repo::folders().set({shelf("s1", "Работа")});
        app::routes::openChat(nav_->top(), {.recordingId = std::nullopt, .folderId = QStringLiteral("s1")});
        page = qobject_cast<app::ChatPage*>(nav_->top());
        QVERIFY(page && page->screen());
        QCOMPARE(page->screen()->subtitleLabel()->text(), QStringLiteral("Полка «Работа»"));

        // The home screen's ask opens the library's chat.
        app::routes::openChat(nav_->top(), {});
        page = qobject_cast<app::ChatPage*>(nav_->top());
        QVERIFY(page && page->screen());
        QCOMPARE(page->screen()->scopeKey(), QStringLiteral("library"));

        // The back button leaves the page.
        const int depth = nav_->depth();
        // The first IconButton found under the screen is its back button; clicking it leaves the
        // page, one level shallower.
        page->screen()->findChild<kit::IconButton*>()->click();
        QCOMPARE(nav_->depth(), depth - 1);
    }
};

// A full QApplication is needed because the tests show widgets and use the clipboard.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ChatScreenTest t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_chat_screen.moc"
