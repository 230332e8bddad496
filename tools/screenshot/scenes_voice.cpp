// The spoken conversation, driven as the user drives it: the fake API server answers the turns, the fake
// microphone hears tones and the fake player plays nothing. Waiting for a tap, listening at a high level, Орви
// speaking a long answer with the timing line, the tutor shelf's switches, summing up an English talk and its
// feedback with long lists.
#include "app/assistant/chat_history.h"
#include "app/assistant/voice_controls.h"
#include "app/assistant/voice_feedback.h"
#include "app/assistant/voice_orb.h"
#include "app/assistant/voice_screen.h"
#include "core/clock.h"
#include "core/config.h"
#include "engine/plugin_registry.h"
#include "fakes/fake_api.h"
#include "kit/chip.h"
#include "kit/navigator.h"
#include "plugins/fake_audio_capture.h"
#include "plugins/fake_audio_player.h"
#include "tools/screenshot/scene_registry.h"
#include "tools/screenshot/signed_in.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScrollArea>
#include <QScrollBar>

namespace {

using app::TalkFeedback;
using app::Folder;
using app::Recording;
using app::VoiceScreen;
using Phase = app::VoiceScreen::Phase;

// The fakes of one scene; the next scene's build replaces them.
struct Stage {
    // Answers the screen's HTTP calls. Each scene's prepare sets replies and delays per path
    // before the screen starts.
    fakes::FakeApi api;
    // Held by the stage as well as by the plugin registry, so scenes can reach the last capture
    // and playback through last.
    std::shared_ptr<plugins::FakeAudioRecording> recording = std::make_shared<plugins::FakeAudioRecording>();
    std::shared_ptr<plugins::FakeAudioPlayback> playback = std::make_shared<plugins::FakeAudioPlayback>();
    std::shared_ptr<app::ChatConversation> history = std::make_shared<app::ChatConversation>();
    // Becomes null if the screen is deleted, which lets every wait and tap below end early instead
    // of touching a freed widget.
    QPointer<VoiceScreen> screen;

    // The server listens before its url is copied into the config, and the fakes replace the
    // registry's recording, permissions and playback plugins, so a screen built afterwards talks
    // only to this stage.
    Stage() {
        api.listen();
        core::mutableConfig().apiUrl = api.url();
        auto& plugins = engine::PluginRegistry::instance();
        plugins.set<plugins::AudioRecording>(recording);
        plugins.set<plugins::Permissions>(std::make_shared<plugins::FakePermissions>());
        plugins.set<plugins::AudioPlayback>(playback);
    }
    // Returns when the screen reaches p or is gone; otherwise it gives up after spinUntil's
    // default 10 seconds.
    void waitPhase(Phase p) const {
        shot::spinUntil([&] { return !screen || screen->phase() == p; });
    }
    // Feeds five tones at the given level into the capture opened last. The listening scene passes
    // -16 instead of the default -12.
    void speak(double dbfs = -12) const {
        for (int i = 0; i < 5; ++i) recording->last->feed(plugins::FakeAudioCapture::tone(dbfs, 100));
    }
    // Emits the orb's tapped signal directly, as a user's tap would.
    void tap() const {
        if (screen) emit screen->orb()->tapped();
    }
    // One turn, spoken and answered, left playing.
    void turn() const {
        // Speech is fed only once listening has begun, and the tap follows it. Waiting for
        // Speaking lets the reply arrive and start playing.
        waitPhase(Phase::Listening);
        speak();
        tap();
        waitPhase(Phase::Speaking);
    }
    void playedToTheEnd() const {
        // Only the newest playback is finished; with none started, nothing happens.
        if (playback->last) playback->last->reportFinished();
    }
};

// Owns the current scene's stage. Assigning a new one destroys the previous stage and its fakes.
std::unique_ptr<Stage>& stage() {
    static std::unique_ptr<Stage> s;
    return s;
}

const QString kQuestion = QStringLiteral(
    "Напомни, пожалуйста, что мы решили на стратегической сессии про запуск продаж в Казани и Нижнем Новгороде и кто "
    "отвечает за договор с подрядчиком");
const QString kAnswer = QStringLiteral(
    "На сессии решили перенести запуск в Казани на март, а Нижний Новгород открыть в апреле, когда будет готов склад. "
    "Договор с подрядчиком ведёт Ирина Соколова: она обещала прислать проект до пятницы и согласовать сроки поставки "
    "оборудования с юристами. Бюджет на рекламу в регионах оставили прежним — два миллиона рублей на квартал.");

// The body a voice turn returns: what was heard, the answer, per-stage times (1234, 2870 and 940)
// for the timing line, and base64 audio from the fake server.
QJsonObject longReply() {
    return {{"heard", kQuestion},
            {"reply", kAnswer},
            {"ms", QJsonObject{{"stt", 1234}, {"llm", 2870}, {"tts", 940}}},
            {"audio", QString::fromLatin1(fakes::FakeApi::replyMp3().toBase64())}};
}

// The page on a navigator of its own, as the openers push it, with a fresh stage.
QWidget* page(std::optional<Folder> folder = std::nullopt, std::optional<QString> english = std::nullopt,
              const std::function<void(Stage&)>& prepare = {}) {
    // A fresh stage comes first, and prepare runs before the screen exists, so canned replies and
    // earlier history are in place when the screen first uses them.
    stage() = std::make_unique<Stage>();
    Stage& s = *stage();
    if (prepare) prepare(s);
    // A blank root page lies under the voice screen, which open pushes on top.
    auto* nav = new kit::Navigator(new kit::Page);
    s.screen = new VoiceScreen(std::nullopt, std::move(folder), s.history, std::move(english));
    nav->open(s.screen);
    return nav;
}

// One earlier exchange, a user question and an assistant answer, appended to the shared history
// the screen is given.
void earlierTalk(Stage& s) {
    s.history->append(app::chatMessage("user", "Какие задачи остались после планёрки у отдела продаж?"));
    s.history->append(app::chatMessage("assistant",
                                       "Три задачи: обновить прайс для оптовиков, подготовить отчёт по возвратам и "
                                       "созвониться с логистами о сроках поставки в регионы."));
}

// A folder in the tutor space; opening the page with it brings up the tutor shelf's switches.
Folder tutorShelf() {
    Folder f;
    f.id = QStringLiteral("f-tutor");
    f.name = QStringLiteral("Английский с Мэри по вторникам и четвергам");
    f.color = QStringLiteral("#3DBE8B");
    f.space = QStringLiteral("tutor");
    return f;
}

// Three strengths, three mistakes of which the last has an empty note, four words and a next step:
// enough to make the feedback list scroll.
TalkFeedback longFeedback() {
    TalkFeedback f;
    f.good = {QStringLiteral("Вы уверенно рассказывали о работе и почти не делали пауз"),
              QStringLiteral("Правильно использовали Present Perfect: «I have already sent the report»"),
              QStringLiteral("Хорошее произношение сложных слов: schedule, colleague, negotiation")};
    f.mistakes = {{QStringLiteral("I goed to the office yesterday and meet my colleague"),
                   QStringLiteral("I went to the office yesterday and met my colleague"),
                   QStringLiteral("Неправильные глаголы в прошедшем времени: go — went, meet — met")},
                  {QStringLiteral("She don't like working on weekends"), QStringLiteral("She doesn't like working on weekends"),
                   QStringLiteral("В третьем лице единственного числа — doesn't")},
                  {QStringLiteral("I am agree with you"), QStringLiteral("I agree with you"), QString()}};
    f.words = {{QStringLiteral("deadline"), QStringLiteral("крайний срок")},
               {QStringLiteral("to postpone"), QStringLiteral("откладывать, переносить на более поздний срок")},
               {QStringLiteral("supplier"), QStringLiteral("поставщик")},
               {QStringLiteral("negotiation"), QStringLiteral("переговоры")}};
    f.next = QStringLiteral("В следующий раз попробуем рассказать о планах на отпуск, используя будущее время и "
                            "конструкцию going to.");
    return f;
}

// Serializes the feedback under the keys good, mistakes, words and next as compact JSON, the body
// the fake finish endpoint returns.
QByteArray feedbackJson(const TalkFeedback& f) {
    QJsonArray mistakes, words;
    for (const auto& m : f.mistakes) mistakes.append(QJsonObject{{"said", m.said}, {"correct", m.correct}, {"note", m.note}});
    for (const auto& w : f.words) words.append(QJsonObject{{"word", w.word}, {"translation", w.translation}});
    return QJsonDocument(QJsonObject{{"good", QJsonArray::fromStringList(f.good)},
                                     {"mistakes", mistakes},
                                     {"words", words},
                                     {"next", f.next}})
        .toJson(QJsonDocument::Compact);
}

// The clock of the English talks: it moves only when told, so the feedback tells minutes of a real talk.
core::ManualClock& talkClock() {
    // One manual clock for all English scenes; each englishTalk resets its time.
    static core::ManualClock c;
    return c;
}

// The English talk: the opener and two turns, seven minutes long, then the close; the real clock is back after.
void englishTalkClosed() {
    // The opener is awaited and played out first, then two full turns. Only after the last
    // playback ends does the screen listen again; then the clock jumps seven minutes before the
    // close is requested.
    Stage& s = *stage();
    s.waitPhase(Phase::Speaking);
    s.playedToTheEnd();
    for (int i = 0; i < 2; ++i) {
        s.turn();
        s.playedToTheEnd();
    }
    s.waitPhase(Phase::Listening);
    talkClock().advance(std::chrono::minutes(7));
    if (s.screen) s.screen->requestClose();
}

QWidget* englishTalk(const std::function<void(Stage&)>& prepare) {
    // A fixed start plus the seven-minute advance makes the talk's length the same on every run.
    // The clock stays installed until feedbackShown or the summing-up scene restores the real one.
    talkClock().setNow(QDateTime(QDate(2025, 3, 7), QTime(18, 30)));
    core::setClock(&talkClock());
    return page(std::nullopt, QStringLiteral("talk"), prepare);
}

void feedbackShown() {
    englishTalkClosed();
    // Waits until the feedback view exists or the screen is gone, then puts the real clock back.
    shot::spinUntil([] { return !stage()->screen || stage()->screen->feedbackView(); });
    core::setClock(nullptr);
}

SHOT_SCENE(voice_idle, {.build = [] { return page(std::nullopt, std::nullopt, earlierTalk); },
                        .after = [](QWidget*) {
                            // Listening, then a tap with nothing said: back to waiting.
                            stage()->waitPhase(Phase::Listening);
                            stage()->tap();
                            stage()->waitPhase(Phase::Idle);
                        },
                .wide = true});

SHOT_SCENE(voice_listening, {.build = [] { return page(std::nullopt, std::nullopt, earlierTalk); },
                             .after = [](QWidget*) {
                                 stage()->waitPhase(Phase::Listening);
                                 // A tone at -16 while listening and no tap afterwards, so the
                                 // screen stays in Listening with the level showing.
                                 stage()->speak(-16);
                             },
                .wide = true});

SHOT_SCENE(voice_speaking, {.build = [] {
                                return page(std::nullopt, std::nullopt, [](Stage& s) {
                                    earlierTalk(s);
                                    // The long reply answers the voice turn with status 200, so
                                    // the speaking shot shows the long answer and its timings.
                                    s.api.setReply("/voice/turn", 200, QJsonDocument(longReply()).toJson());
                                });
                            },
                            .after = [](QWidget*) { stage()->turn(); },
                .wide = true});

SHOT_SCENE(voice_tutor, {.build = [] { return page(tutorShelf()); },
                         .after = [](QWidget*) {
                             // Practice off shows every switch: practice, the language and hands-free.
                             Stage& s = *stage();
                             s.waitPhase(Phase::Listening);
                             // The chip is clicked only after listening has begun.
                             if (s.screen) s.screen->controls()->practiceChip()->click();
                         },
                .wide = true});

SHOT_SCENE(voice_practice_error, {.build = [] {
                                      return page(tutorShelf(), std::nullopt, [](Stage& s) {
                                          // A 500 with a detail message on the voice turn; the
                                          // scene then speaks, taps and waits for the screen to
                                          // fall back to Idle.
                                          s.api.setReply("/voice/turn", 500,
                                                         R"({"detail":"Сервис распознавания речи временно недоступен, попробуйте через минуту"})");
                                      });
                                  },
                                  .after = [](QWidget*) {
                                      Stage& s = *stage();
                                      s.waitPhase(Phase::Listening);
                                      s.speak();
                                      s.tap();
                                      s.waitPhase(Phase::Idle);
                                  },
                .wide = true});

// The finish endpoint is delayed by 60000, so after the close the screen is still summing up when
// finishing() turns true and the shot is taken.
SHOT_SCENE(voice_summing_up, {.build = [] { return englishTalk([](Stage& s) { s.api.setDelay("/english/finish", 60000); }); },
                              .after = [](QWidget*) {
                                  englishTalkClosed();
                                  shot::spinUntil([] { return !stage()->screen || stage()->screen->finishing(); });
                                  // Restores the real clock that englishTalk installed.
                                  core::setClock(nullptr);
                              },
                              .wide = true});

void longFeedbackReply(Stage& s) { s.api.setReply("/english/finish", 200, feedbackJson(longFeedback())); }

SHOT_SCENE(voice_feedback, {.build = [] { return englishTalk(longFeedbackReply); },
                            .after = [](QWidget*) { feedbackShown(); },
                            .wide = true});

// The end of the same list: the new words, what to try next and "Готово".
SHOT_SCENE(voice_feedback_end, {.build = [] { return englishTalk(longFeedbackReply); },
                                .after = [](QWidget*) {
                                    feedbackShown();
                                    // Both the screen and its feedback view are checked, since
                                    // either may be missing if a wait timed out.
                                    if (auto* view = stage()->screen ? stage()->screen->feedbackView() : nullptr) {
                                        QScrollBar* bar = view->scrollArea()->verticalScrollBar();
                                        bar->setValue(bar->maximum());
                                    }
                                },
                                .wide = true});

SHOT_SCENE(voice_feedback_failed, {.build = [] {
                                       return englishTalk([](Stage& s) {
                                           // A 500 from the finish call; feedbackShown still waits
                                           // for the feedback view, up to its timeout.
                                           s.api.setReply("/english/finish", 500,
                                                          R"({"detail":"Не удалось связаться с сервером"})");
                                       });
                                   },
                                   .after = [](QWidget*) { feedbackShown(); },
                                   .wide = true});

}  // namespace
