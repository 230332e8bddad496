// The spoken conversation over the real voice input, reply playback and API client, against the fake API server
// on loopback, with the microphone, the sound device and the clock as the seams: utterances are fed to the fake
// capture as tones, the fake player is told when a reply has been played.
#include "app/assistant/chat_history.h"
#include "app/assistant/voice_controls.h"
#include "app/assistant/voice_feedback.h"
#include "app/assistant/voice_input.h"
#include "app/assistant/voice_orb.h"
#include "app/assistant/voice_reply.h"
#include "app/assistant/voice_screen.h"
#include "app/data/api/api.h"
#include "core/clock.h"
#include "core/config.h"
#include "engine/plugin_registry.h"
#include "fakes/fake_api.h"
#include "kit/button.h"
#include "kit/chip.h"
#include "kit/choice.h"
#include "kit/icon.h"
#include "kit/navigator.h"
#include "kit/overlay.h"
#include "kit/snack.h"
#include "kit/style.h"
#include "kit/text.h"
#include "plugins/fake_audio_capture.h"
#include "plugins/fake_audio_player.h"
#include "support/backend_rig.h"
#include "support/coro_test.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QVBoxLayout>
#include "tests/support/page_window.h"

#include <QtTest>

using app::Folder;
using app::Recording;
using app::VoiceScreen;
using Phase = app::VoiceScreen::Phase;
using namespace std::chrono_literals;

namespace {

// The one error text shown when listening cannot start, whether permission is refused or the
// device fails; both rows of theMicrophoneThatCannotStart expect it.
const QString kBusy = QStringLiteral("Нет доступа к микрофону");

Folder tutorShelf(std::optional<QString> target = std::nullopt) {
    Folder f;
    f.id = QStringLiteral("f-tutor");
    f.name = QStringLiteral("Английский с Мэри по вторникам и четвергам");
    f.space = QStringLiteral("tutor");
    f.targetLang = std::move(target);
    return f;
}

// A window with a navigator to open the page on, the fake API server, the fake microphone, permission and player
// in the plugin registry, and a clock that moves only when told.
class Rig : public testing::PageWindow {
public:
    // The manual clock and the fake server's address are set before any screen exists, so the
    // screen's input and API client use them from the start.
    Rig() {
        core::setClock(&clock);
        if (!api.listen()) qFatal("fake API does not listen");
        core::mutableConfig().apiUrl = api.url();
        auto& plugins = engine::PluginRegistry::instance();
        plugins.set<plugins::AudioRecording>(recording);
        plugins.set<plugins::Permissions>(permissions);
        plugins.set<plugins::AudioPlayback>(playback);
    }
    // Pages are closed and their deferred deletions flushed while the fakes and the manual clock
    // are still installed. Only then is the whole registry cleared and the real clock restored.
    ~Rig() override {
        closePages();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        kit::SnackHost::of(&window)->clear();
        engine::PluginRegistry::instance().clear();
        core::setClock(nullptr);
    }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    // Each call creates a new screen, and `screen` follows only the latest one. The conversation
    // `history` is shared by every screen opened on this rig.
    VoiceScreen* open(std::optional<Folder> folder = std::nullopt, std::optional<QString> english = std::nullopt,
                      std::optional<Recording> recording = std::nullopt) {
        screen = new VoiceScreen(std::move(recording), std::move(folder), history, std::move(english));
        nav->open(screen);
        return screen;
    }
    // Null until the screen's voice input or player has asked the fake to create a device.
    plugins::FakeAudioCapture* mic() const { return recording->last; }
    plugins::FakeAudioPlayer* speaker() const { return playback->last; }
    bool onPage() const { return screen && nav->top() == screen; }
    // The phase names in the warning come from QMetaEnum, so a timed-out wait reports which phase
    // was reached instead.
    bool waitPhase(Phase p) const {
        if (testing::waitUntil([&] { return screen && screen->phase() == p; })) return true;
        const QMetaEnum phases = QMetaEnum::fromType<Phase>();
        qWarning("awaited the phase %s, saw %s", phases.valueToKey(int(p)),
                 screen ? phases.valueToKey(int(screen->phase())) : "no screen");
        return false;
    }

    // The user speaks for a while, then is quiet until the input hears the end (1.2 s of quiet after speech).
    void say() {
        // This is 5 × 100 ms at -18 dBFS, then 13 × 100 ms of silence, which makes 1.3 s of quiet
        // after 0.5 s of speech.
        for (int i = 0; i < 5; ++i) feed(-18);
        for (int i = 0; i < 13; ++i) feed(-160);
    }
    // 8.1 s of quiet: the input gives up without speech.
    void keepQuiet() {
        // This is 81 × 100 ms = 8.1 s of silence, just past the 8 s the input waits for speech.
        for (int i = 0; i < 81; ++i) feed(-160);
    }
    void feed(double dbfs) {
        // The clock moves before the audio arrives, so the input measures its silences in audio
        // time and not in wall time.
        clock.advance(100ms);
        mic()->feed(plugins::FakeAudioCapture::tone(dbfs, 100));
    }
    // One whole turn: spoken, answered and being played.
    bool speakTurn() {
        // On success the reply is still playing. Calling `speaker()->reportFinished()` is left to
        // the caller, which decides whether the turn ends or gets interrupted.
        if (!waitPhase(Phase::Listening)) return false;
        say();
        return waitPhase(Phase::Speaking);
    }
    // The English talk's opener played, then turns spoken and played to their end.
    bool talkAfterTheOpener(int turns) {
        // The first Speaking phase here is the opener, played before any user turn.
        if (!waitPhase(Phase::Speaking)) return false;
        speaker()->reportFinished();
        for (int i = 0; i < turns; ++i) {
            if (!speakTurn()) return false;
            speaker()->reportFinished();
        }
        return true;
    }
    void tapOrb() const {
        app::VoiceOrb* orb = screen->orb();
        // Clicking the orb's centre goes through the real mouse handling rather than calling a
        // slot.
        QTest::mouseClick(orb, Qt::LeftButton, {}, orb->rect().center());
    }
    // Request bodies in the order the fake server received them, so `last()` is the latest turn.
    QList<QJsonObject> turns() const { return api.bodies(QStringLiteral("/voice/turn")); }
    QStringList snacks() { return kit::SnackHost::of(&window)->texts(); }

    core::ManualClock clock;
    fakes::FakeApi api;
    std::shared_ptr<plugins::FakeAudioRecording> recording = std::make_shared<plugins::FakeAudioRecording>();
    std::shared_ptr<plugins::FakePermissions> permissions = std::make_shared<plugins::FakePermissions>();
    std::shared_ptr<plugins::FakeAudioPlayback> playback = std::make_shared<plugins::FakeAudioPlayback>();
    std::shared_ptr<app::ChatConversation> history = std::make_shared<app::ChatConversation>();
    // Becomes null once the screen is deleted, which closingWhileOrviThinksDropsTheLateReply waits
    // for.
    QPointer<VoiceScreen> screen;
};

QJsonArray json(const QList<app::ChatMessage>& messages) { return app::chatHistoryJson(messages); }

}  // namespace

class TestVoiceScreen : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Zero motion scale makes transitions instant, so phase and page checks need no animation
        // time.
        kit::motion().scale = 0;
        for (const char* name : {"close_rounded", "mic_rounded", "graphic_eq_rounded", "volume_up_rounded", "check_circle"})
            QVERIFY2(kit::iconCodepoint(QString::fromLatin1(name)), name);
    }

    void theReplyIsReadLeniently() {
        const auto r = app::VoiceTurnReply::fromJson(
            QJsonDocument::fromJson(R"({"heard":"Привет","reply":"Здравствуйте","ms":{"stt":1234,"llm":812,"tts":456}})").object());
        QCOMPARE(r.timingLine(), QStringLiteral("распознавание 1.2 с · ответ 0.8 с · голос 0.5 с"));
        // Missing stages show as 0.0, and 50 ms shows as 0.1. An empty object gives no line at
        // all.
        QCOMPARE(app::VoiceTurnReply::fromJson(QJsonDocument::fromJson(R"({"ms":{"llm":50}})").object()).timingLine(),
                 QStringLiteral("распознавание 0.0 с · ответ 0.1 с · голос 0.0 с"));
        QCOMPARE(app::VoiceTurnReply::fromJson({}).timingLine(), QString());
        // Fields of the wrong type are read as empty instead of failing: a string `good` and a
        // null `words` give nothing, while the `mistakes` array still counts.
        const auto f = app::TalkFeedback::fromJson(QJsonDocument::fromJson(R"({"good":"x","mistakes":[{"said":"a"}],"words":null})").object());
        QVERIFY(f.good.isEmpty() && f.words.isEmpty());
        QCOMPARE(f.mistakes.size(), 1);
        // Only one leading prefix is removed.
        QCOMPARE(app::withoutExceptionPrefix(QStringLiteral("Exception: Exception: boom")), QStringLiteral("Exception: boom"));
        // Minutes round up: 61 s → 2, while exactly 60 s → 1.
        QCOMPARE(app::talkMinutes(61), 2);
        QCOMPARE(app::talkMinutes(60), 1);
    }

    void aConversationRunsThreeTurnsHandsFree() {
        Rig rig;
        // Two earlier messages are in the shared history. The screen's session starts empty, so
        // the counts at the end differ by these two.
        rig.history->append(app::chatMessage("user", "Что решили по бюджету?"));
        rig.history->append(app::chatMessage("assistant", "Бюджет утвердили без изменений."));
        rig.api.heard = QStringList{"Кто отвечает за запуск в Казани?", "А сроки?", "Спасибо, это всё"};
        Recording r;
        r.id = QStringLiteral("rec-1");
        VoiceScreen* screen = rig.open(std::nullopt, std::nullopt, r);
        QCOMPARE(screen->title(), QStringLiteral("Разговор с Орви"));
        QVERIFY(rig.waitPhase(Phase::Listening));
        QCOMPARE(screen->statusText(), QStringLiteral("Слушаю…"));
        QCOMPARE(rig.mic()->starts, 1);

        for (int turn = 0; turn < 3; ++turn) {
            const QList<app::ChatMessage> before = rig.history->messages();
            QVERIFY(rig.speakTurn());
            QCOMPARE(screen->statusText(), QStringLiteral("Орви говорит — нажмите, чтобы перебить"));
            // The request carries the conversation as it stood before this turn, and the scope.
            const QJsonObject body = rig.turns().last();
            // `before` includes the two earlier messages, so a request carries the whole shared
            // history, not just this screen's session.
            QCOMPARE(body.value("history").toArray(), json(before));
            QCOMPARE(body.value("recording_id").toString(), QStringLiteral("rec-1"));
            QCOMPARE(body.value("lang").toString(), QStringLiteral("ru"));
            QVERIFY(!body.contains("folder_id") && !body.contains("english") && !body.contains("text"));
            QVERIFY(!body.value("audio").toString().isEmpty());
            // The reply's speech is what plays.
            QFile played(rig.speaker()->source);
            QVERIFY(played.open(QIODevice::ReadOnly));
            QCOMPARE(played.readAll(), fakes::FakeApi::replyMp3());
            rig.speaker()->reportFinished();
            QVERIFY(rig.waitPhase(Phase::Listening));
            // Each turn restarts the microphone once after its reply ends: turn 0 brings the count
            // to 2, turn 2 to 4.
            QCOMPARE(rig.mic()->starts, turn + 2);
        }
        // Calculation: 2 earlier messages + 3 turns × (user + assistant) = 8 in history, and 6 in
        // the session.
        QCOMPARE(rig.history->size(), 8);
        QCOMPARE(screen->session().size(), 6);
        QCOMPARE(screen->session().at(4), app::chatMessage("user", "Спасибо, это всё"));
        QCOMPARE(rig.history->messages().mid(2), screen->session());
        QCOMPARE(screen->historyLines(),
                 (QStringList{"Вы: Спасибо, это всё", "Орви: Вы сказали: «Спасибо, это всё». Давайте разберём это подробнее."}));
        QCOMPARE(screen->timingText(), QStringLiteral("распознавание 1.2 с · ответ 0.8 с · голос 0.5 с"));
        QVERIFY(rig.screen->errorText().isEmpty());
    }

    void aTapWhileTheReplyPlaysCutsItOffAndListensOnce() {
        Rig rig;
        VoiceScreen* screen = rig.open();
        QVERIFY(rig.speakTurn());
        const int starts = rig.mic()->starts;
        rig.tapOrb();
        QVERIFY(rig.waitPhase(Phase::Listening));
        // Let the cut-off reply's end come through: the turn it ends must not start the microphone again.
        QTest::qWait(50);
        // The tap's own restart is the only extra start; the cut-off reply's completion adds none.
        QCOMPARE(rig.mic()->starts, starts + 1);
        QVERIFY(!rig.speaker()->playing());
        QCOMPARE(screen->phase(), Phase::Listening);
        // The interrupted turn stays in both lists.
        QCOMPARE(rig.history->size(), 2);
        QCOMPARE(screen->session().size(), 2);

        // A tap while Орви thinks does nothing; one while listening ends the utterance now.
        rig.api.setDelay("/voice/turn", 300);
        // Only 0.5 s of speech and no closing quiet: the tap alone ends this utterance.
        for (int i = 0; i < 5; ++i) rig.feed(-18);
        rig.tapOrb();
        QVERIFY(rig.waitPhase(Phase::Thinking));
        rig.tapOrb();
        QTest::qWait(20);
        QCOMPARE(screen->phase(), Phase::Thinking);
        QCOMPARE(rig.mic()->starts, starts + 1);
        QVERIFY(rig.waitPhase(Phase::Speaking));
        // Just the interrupted turn and this one; the ignored tap sent nothing.
        QCOMPARE(rig.turns().size(), 2);
    }

    void thePhases_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("speech");
        QTest::addColumn<bool>("handsFree");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("added");
        // Status 0 keeps the fake server's default answer. Staying quiet makes no request at all,
        // so reply and status are unused in that row.
        QTest::newRow("no speech: back to idle, no request") << 0 << QByteArray() << false << true << QString() << 0;
        QTest::newRow("nothing recognised") << 200 << QByteArray(R"({"heard":"","reply":"Что?"})") << true << true
                                            << QStringLiteral("Не расслышала — скажите ещё раз") << 0;
        // The server's `detail` is shown as it stands, without a prefix.
        QTest::newRow("server failure without its prefix") << 500 << QByteArray(R"({"detail":"boom"})") << true << true
                                                          << QStringLiteral("boom") << 0;
        // Hands-free off still plays the reply and keeps the turn, but the screen then waits for a
        // tap instead of listening again.
        QTest::newRow("hands-free off: idle after the reply") << 0 << QByteArray() << true << false << QString() << 2;
    }
    void thePhases() {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(bool, speech);
        QFETCH(bool, handsFree);
        QFETCH(QString, error);
        QFETCH(int, added);
        Rig rig;
        if (status) rig.api.setReply("/voice/turn", status, reply);
        VoiceScreen* screen = rig.open();
        QVERIFY(rig.waitPhase(Phase::Listening));
        // The chip turns hands-free off while the first utterance is being heard, before it ends.
        if (!handsFree) screen->controls()->handsFreeChip()->click();
        QCOMPARE(screen->handsFree(), handsFree);
        speech ? rig.say() : rig.keepQuiet();
        if (added) {
            QVERIFY(rig.waitPhase(Phase::Speaking));
            rig.speaker()->reportFinished();
        }
        QVERIFY(rig.waitPhase(Phase::Idle));
        QCOMPARE(screen->errorText(), error);
        QCOMPARE(screen->statusText(), QStringLiteral("Нажмите и говорите"));
        QCOMPARE(rig.history->size(), added);
        QCOMPARE(screen->session().size(), added);
        // A request goes out only when speech was heard; silence ends the utterance without
        // contacting the server.
        QCOMPARE(rig.turns().size(), speech ? 1 : 0);
        // The short wait gives any automatic restart a chance to show, so the single start is
        // real.
        QTest::qWait(20);
        QCOMPARE(rig.mic()->starts, 1);
        // The next tap starts a new turn.
        rig.tapOrb();
        QVERIFY(rig.waitPhase(Phase::Listening));
        QVERIFY(screen->errorText().isEmpty());
    }

    void theMicrophoneThatCannotStart_data() {
        QTest::addColumn<bool>("deviceFails");
        QTest::newRow("no permission") << false;
        QTest::newRow("the device does not start") << true;
    }
    void theMicrophoneThatCannotStart() {
        QFETCH(bool, deviceFails);
        Rig rig;
        // In one row permission is refused and the device would work; in the other permission is
        // granted and the device fails. Both leave the screen idle with the same text.
        rig.permissions->microphone = deviceFails;
        rig.recording->failStart = deviceFails;
        VoiceScreen* screen = rig.open();
        QTRY_COMPARE(screen->errorText(), kBusy);
        QCOMPARE(screen->phase(), Phase::Idle);
        // Given back, a tap listens.
        rig.permissions->microphone = true;
        // The fake capture already made keeps its failing state, so it is cleared there as well as
        // on the permission.
        rig.mic()->failStart = false;
        rig.tapOrb();
        QVERIFY(rig.waitPhase(Phase::Listening));
    }

    void closingWhileOrviThinksDropsTheLateReply() {
        Rig rig;
        rig.api.setDelay("/voice/turn", 300);
        VoiceScreen* screen = rig.open();
        QVERIFY(rig.waitPhase(Phase::Listening));
        rig.say();
        QVERIFY(rig.waitPhase(Phase::Thinking));
        // Held through a QPointer because the player may be deleted with the screen.
        const QPointer<plugins::FakeAudioPlayer> speaker = rig.speaker();
        screen->closeButton()->click();
        QTRY_VERIFY(!rig.onPage());
        QTRY_VERIFY(rig.screen.isNull());
        QTest::qWait(500);
        QCOMPARE(rig.turns().size(), 1);
        // The late reply adds nothing to history, gives the player no source, and leaves the
        // microphone stopped. No /voice/end is sent, since this is no practice.
        QCOMPARE(rig.history->size(), 0);
        QVERIFY(!speaker || speaker->source.isEmpty());
        QVERIFY(!rig.mic() || !rig.mic()->active());
        QVERIFY(rig.api.bodies("/voice/end").isEmpty());
    }

    // A turn still on its way at a sign-out is neither added nor played for the next account.
    void aTurnAnsweredAfterASignOutIsDropped() {
        testing::BackendRig account;
        Rig rig;
        rig.api.setDelay("/voice/turn", 300);
        rig.open();
        QVERIFY(rig.waitPhase(Phase::Listening));
        rig.say();
        QVERIFY(rig.waitPhase(Phase::Thinking));
        // The sign-out and the new sign-in both fall inside the 300 ms delay, so the answer
        // arrives for the next account.
        testing::run(account.client->auth().signOut());
        account.signIn(QStringLiteral("bob@example.com"));
        QTest::qWait(500);
        QCOMPARE(rig.turns().size(), 1);
        QCOMPARE(rig.history->size(), 0);
        QVERIFY(!rig.speaker() || rig.speaker()->source.isEmpty());
    }

    void practiceInATutorShelf() {
        Rig rig;
        VoiceScreen* screen = rig.open(tutorShelf());
        QCOMPARE(screen->title(), QStringLiteral("Практика английского"));
        // A tutor shelf with no target language starts in practice. Its turns go in English and
        // carry the shelf's id.
        QVERIFY(screen->practice());
        QVERIFY(rig.waitPhase(Phase::Listening));
        QCOMPARE(screen->statusText(), QStringLiteral("Слушаю… (говорите по-английски)"));
        auto* controls = screen->controls();
        QVERIFY(controls->practiceChip()->isChecked());
        QVERIFY(!controls->langSwitch()->isVisible());
        QVERIFY(rig.speakTurn());
        QCOMPARE(rig.turns().last().value("lang").toString(), QStringLiteral("en"));
        QCOMPARE(rig.turns().last().value("practice").toBool(), true);
        QCOMPARE(rig.turns().last().value("folder_id").toString(), QStringLiteral("f-tutor"));

        // Practice off: the language switch is back with "ru", and turns go in Russian without practice.
        controls->practiceChip()->click();
        QVERIFY(!screen->practice());
        QCOMPARE(screen->title(), QStringLiteral("Разговор с Орви"));
        QVERIFY(controls->langSwitch()->isVisible());
        // Index 0 of the switch is Russian, as the `ru` in the next turn's request shows.
        QCOMPARE(controls->langSwitch()->current(), 0);
        // The practice turn's reply is still playing; ending it lets the screen listen for the
        // next turn.
        rig.speaker()->reportFinished();
        QVERIFY(rig.speakTurn());
        QCOMPARE(rig.turns().last().value("lang").toString(), QStringLiteral("ru"));
        QCOMPARE(rig.turns().last().value("practice").toBool(true), false);
        // Choosing EN talks English without practice.
        kit::SegmentedControl* lang = controls->langSwitch();
        // A click three quarters across the switch lands on its second segment, English.
        QTest::mouseClick(lang, Qt::LeftButton, {}, QPoint(lang->width() * 3 / 4, lang->height() / 2));
        QCOMPARE(screen->lang(), QStringLiteral("en"));
        QVERIFY(!screen->practice());
        // Turning practice back on keeps the chosen English.
        controls->practiceChip()->click();
        QCOMPARE(screen->lang(), QStringLiteral("en"));
        QVERIFY(screen->practice());
    }

    void aShelfWithoutEnglishHasNoPractice() {
        Rig rig;
        VoiceScreen* screen = rig.open(tutorShelf(QStringLiteral("de")));
        QVERIFY(!screen->practice());
        QCOMPARE(screen->lang(), QStringLiteral("ru"));
        // A shelf whose target is another language still shows the practice chip, only unchecked.
        // A folder outside the tutor space shows no chip and keeps the language switch.
        QVERIFY(screen->controls()->practiceChip());
        QVERIFY(!screen->controls()->practiceChip()->isChecked());
        Folder plain;
        plain.id = QStringLiteral("f-plain");
        VoiceScreen* other = rig.open(plain);
        QVERIFY(!other->practice());
        QVERIFY(!other->controls()->practiceChip());
        QVERIFY(other->controls()->langSwitch()->isVisible());
    }

    void closingAPractice_data() {
        QTest::addColumn<int>("turns");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("snacks");
        QTest::newRow("no user message: no request") << 0 << QByteArray() << QStringList();
        QTest::newRow("nothing remembered: no snack") << 1 << QByteArray(R"({"mistakes":0,"words":0})") << QStringList();
        QTest::newRow("remembered") << 1 << QByteArray(R"({"mistakes":2,"words":3})")
                                    << QStringList{"Орви добавила в память полки: ошибок — 2, слов — 3"};
        // The `!` marks the row where /voice/end fails with 500; an empty reply leaves the fake
        // server's default.
        QTest::newRow("a failure says nothing") << 1 << QByteArray("!") << QStringList();
    }
    void closingAPractice() {
        QFETCH(int, turns);
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, snacks);
        Rig rig;
        if (reply == "!")
            rig.api.setReply("/voice/end", 500, R"({"detail":"boom"})");
        else if (!reply.isEmpty())
            rig.api.setReply("/voice/end", 200, reply);
        VoiceScreen* screen = rig.open(tutorShelf(QStringLiteral("en")));
        // Each turn's reply is left playing; closing must work from the Speaking phase too.
        for (int i = 0; i < turns; ++i) QVERIFY(rig.speakTurn());
        const QList<app::ChatMessage> session = screen->session();
        // Real time from here, so that the snack bar stays its 4 seconds.
        core::setClock(nullptr);
        kit::motion().snackScale = 1;
        QTest::keyClick(screen, Qt::Key_Escape);
        // The page is left first, the shelf's memory asked for after.
        QTRY_VERIFY(!rig.onPage());
        // A practice without a user message sends no /voice/end.
        const int requests = turns > 0 ? 1 : 0;
        QTRY_COMPARE(rig.api.bodies("/voice/end").size(), requests);
        // The count is checked again after a pause, so exactly one request is sent and never a
        // repeat.
        QTest::qWait(50);
        QCOMPARE(rig.api.bodies("/voice/end").size(), requests);
        if (requests) {
            const QJsonObject body = rig.api.bodies("/voice/end").first();
            QCOMPARE(body.value("folder_id").toString(), QStringLiteral("f-tutor"));
            // The request carries the session as it stood at closing, not the shared history.
            QCOMPARE(body.value("history").toArray(), json(session));
        }
        QCOMPARE(rig.snacks(), snacks);
    }

    void theEnglishTalkOpensWithOrvi() {
        Rig rig;
        VoiceScreen* screen = rig.open(std::nullopt, QStringLiteral("talk"));
        QCOMPARE(screen->title(), QStringLiteral("Просто поговорить"));
        QVERIFY(!screen->controls()->practiceChip() && !screen->controls()->langSwitch());
        QVERIFY(rig.waitPhase(Phase::Speaking));
        const QJsonObject opener = rig.turns().first();
        QCOMPARE(opener.value("text").toString(), QStringLiteral("<start>"));
        QCOMPARE(opener.value("english").toString(), QStringLiteral("talk"));
        QCOMPARE(opener.value("audio").toString(), QString());
        QCOMPARE(opener.value("lang").toString(), QStringLiteral("ru"));
        QCOMPARE(opener.value("practice").toBool(true), false);
        QCOMPARE(opener.value("history").toArray(), QJsonArray());
        QCOMPARE(rig.history->size(), 1);
        QCOMPARE(rig.history->messages().first().value("role"), QStringLiteral("assistant"));
        // One message shows no history lines; the opener's turn sets no timing.
        QVERIFY(screen->historyLines().isEmpty());
        QVERIFY(screen->timingText().isEmpty());
        rig.speaker()->reportFinished();
        QVERIFY(rig.waitPhase(Phase::Listening));
        QCOMPARE(screen->statusText(), QStringLiteral("Слушаю… (говорите по-английски)"));
        QVERIFY(rig.speakTurn());
        QCOMPARE(rig.turns().last().value("english").toString(), QStringLiteral("talk"));
        QCOMPARE(rig.turns().last().value("lang").toString(), QStringLiteral("en"));
        // One spoken turn after the opener gives two lines.
        QCOMPARE(screen->historyLines().size(), 2);
    }

    void closingAShortEnglishTalkLeavesAtOnce() {
        Rig rig;
        rig.open(std::nullopt, QStringLiteral("talk"));
        // After the opener and one turn, closing leaves the page without asking for
        // /english/finish.
        QVERIFY(rig.talkAfterTheOpener(1));
        rig.screen->requestClose();
        QTRY_VERIFY(!rig.onPage());
        QTest::qWait(50);
        QVERIFY(rig.api.bodies("/english/finish").isEmpty());
    }

    void theEnglishFeedback_data() {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("title");
        QTest::newRow("61 s count as 2 minutes") << 61 << QStringLiteral("Отличная практика! 2 мин разговора");
        QTest::newRow("60 s count as 1 minute") << 60 << QStringLiteral("Отличная практика! 1 мин разговора");
    }
    void theEnglishFeedback() {
        QFETCH(int, seconds);
        QFETCH(QString, title);
        Rig rig;
        // The 200 ms delay keeps the screen in its finishing state long enough to check it and to
        // try leaving.
        rig.api.setDelay("/english/finish", 200);
        VoiceScreen* screen = rig.open(std::nullopt, QStringLiteral("talk"));
        QVERIFY(rig.talkAfterTheOpener(2));
        // The talk's length is the clock's, whatever the turns took.
        rig.clock.setNow(QDateTime(QDate(2025, 1, 15), QTime(10, 0)).addSecs(seconds));
        screen->requestClose();
        QTRY_VERIFY(screen->finishing());
        QCOMPARE(screen->finishingText(), QStringLiteral("Орви подводит итог…"));
        // Going back while it sums up does nothing.
        QTest::keyClick(screen, Qt::Key_Escape);
        screen->closeButton()->click();
        // Neither Escape nor the close button leaves while the summary is being made.
        QVERIFY(rig.onPage());
        QTRY_VERIFY(screen->feedbackView() != nullptr);
        QCOMPARE(rig.api.bodies("/english/finish").size(), 1);
        const QJsonObject body = rig.api.bodies("/english/finish").first();
        QCOMPARE(body.value("seconds").toInt(), seconds);
        QCOMPARE(body.value("mode").toString(), QStringLiteral("talk"));
        QCOMPARE(body.value("history").toArray(), json(screen->session()));
        // Calculation: the opener + 2 turns × (user + assistant) = 5 messages.
        QCOMPARE(screen->session().size(), 5);

        app::VoiceFeedbackView* view = screen->feedbackView();
        QCOMPARE(view->title()->text(), title);
        // Drawn again later, the minutes stay those of the first showing.
        rig.clock.advance(10min);
        rig.history->append(app::chatMessage("user", "Ещё одно"));
        QCOMPARE(view->title()->text(), title);
        const QStringList texts = view->texts();
        for (const char* t : {"Что получилось", "Над чем поработать", "I goed to the office", "I went to the office",
                              "Новые слова", "deadline — крайний срок", "В следующий раз поговорим о планах на выходные"})
            QVERIFY2(texts.contains(QString::fromUtf8(t)), t);
        const auto said = view->findChildren<kit::TextLabel*>();
        // The mistaken sentence is found among the view's labels and must be drawn struck through.
        const auto struck = std::find_if(said.begin(), said.end(), [](auto* l) { return l->text() == "I goed to the office"; });
        QVERIFY(struck != said.end() && (*struck)->textStyle().font.strikeOut());
        view->doneButton()->click();
        QTRY_VERIFY(!rig.onPage());
    }

    void aFailedFeedbackSaysOnlyThat() {
        Rig rig;
        rig.api.setReply("/english/finish", 500, R"({"detail":"boom"})");
        VoiceScreen* screen = rig.open(std::nullopt, QStringLiteral("talk"));
        QVERIFY(rig.talkAfterTheOpener(2));
        screen->requestClose();
        QTRY_VERIFY(screen->feedbackView() != nullptr);
        QStringList texts = screen->feedbackView()->texts();
        // With the title removed, only the failure line is left: no sections of a summary.
        texts.removeAll(screen->feedbackView()->title()->text());
        QCOMPARE(texts, QStringList{"Не получилось подвести итог: Exception: boom"});
        QCOMPARE(screen->feedbackView()->doneButton()->text(), QStringLiteral("Готово"));
        // Back from the feedback leaves.
        QTest::keyClick(screen, Qt::Key_Escape);
        QTRY_VERIFY(!rig.onPage());
    }
};

QTEST_MAIN(TestVoiceScreen)
#include "test_voice_screen.moc"
