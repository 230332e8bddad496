// English practice: the settings wizard and the English home over the real repository, against the fake backend
// on loopback.
#include "app/assistant/voice_screen.h"
#include "app/learning/english_home.h"
#include "app/learning/english_setup.h"
#include "core/clock.h"
#include "engine/plugin_registry.h"
#include "plugins/fake_audio_capture.h"
#include "plugins/fake_audio_player.h"
#include "support/page_window.h"
#include "kit/button.h"
#include "kit/chip.h"
#include "kit/overlay.h"
#include "kit/snack.h"
#include "kit/text.h"
#include "support/shown_rig.h"

#include <QJsonArray>
#include <QVBoxLayout>
#include <QtTest>
#include <ctime>

using app::EnglishProfile;
using app::EnglishSetup;
using testing::waitUntil;

namespace {

// Profile table path on the fake backend. Requests are matched by method plus this path, as in
// "POST " + kProfile.
const QString kProfile = QStringLiteral("/rest/v1/english_profile");

// The shown window, backend, uid, snacks and lastBody used below come from ShownRig.
class Rig : public testing::ShownRig {
public:
    // Builds a wizard inside the shown window. Its save callback copies the saved profile into
    // done, which tests poll. An empty onCancel is the default, as on a first setup.
    EnglishSetup* setup(std::optional<EnglishProfile> p, std::function<void()> onCancel = {}) {
        auto* s = new EnglishSetup(std::move(p), [this](const EnglishProfile& saved) { done = saved; },
                                   std::move(onCancel), &window);
        window.layout()->addWidget(s);
        s->show();
        return s;
    }
    // Clicks the widget's centre, so the widget must already be shown and laid out for the press
    // to land on it.
    static void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    static kit::Button* next(EnglishSetup* s) { return s->findChild<kit::Button*>(QStringLiteral("englishNext")); }
    static kit::Button* back(EnglishSetup* s) { return s->findChild<kit::Button*>(QStringLiteral("englishBack")); }
    // Each click must move the step forward for this loop to reach the last step.
    static void toLast(EnglishSetup* s) {
        while (s->step() < EnglishSetup::kSteps - 1) click(next(s));
    }
    // Returns the first chip whose text matches exactly, or nullptr.
    static kit::Chip* chip(EnglishSetup* s, const QString& label) {
        for (auto* c : s->findChildren<kit::Chip*>())
            if (c->text() == label) return c;
        return nullptr;
    }
    // Taps the tile of this title on the current step and waits for the step to show it chosen.
    static void tapTile(EnglishSetup* s, const QString& title) {
        // A tile is found by its text label named "title". The click goes to the label's parent,
        // the tile itself. Processing events before lets pending layout settle; processing after
        // lets the choice be applied.
        for (auto* t : s->findChildren<kit::TextLabel*>(QStringLiteral("title")))
            if (t->text() == title) {
                QCoreApplication::processEvents();
                click(t->parentWidget());
                QCoreApplication::processEvents();
                return;
            }
        // QFAIL records the failure and returns from this helper.
        QFAIL(qPrintable(QStringLiteral("no tile ") + title));
    }

    // Stays empty until the wizard's save callback runs.
    std::optional<EnglishProfile> done;
};

// The home on a navigator over the real repository, with the fake microphone, permission and player for the talk.
class HomeRig : public testing::RepoRig, public testing::PageWindow {
public:
    // The manual clock fixes "now", and talk rows are built relative to it. The shared fakes go
    // into the plugin registry so the home and the voice screen record, ask permission and play
    // through them.
    HomeRig() {
        core::setClock(&clock);
        auto& plugins = engine::PluginRegistry::instance();
        plugins.set<plugins::AudioRecording>(recording);
        plugins.set<plugins::Permissions>(permissions);
        plugins.set<plugins::AudioPlayback>(playback);
    }
    // Pages are closed and deferred deletions run before the registry is cleared and the clock
    // removed. No widget still alive then meets an empty registry or a null clock.
    ~HomeRig() override {
        closePages();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        engine::PluginRegistry::instance().clear();
        core::setClock(nullptr);
    }
    // The default profile practises on days 1, 3 and 5. If the first load does not finish, this
    // only warns, and the calling test fails on its own checks.
    app::EnglishHome* open(EnglishProfile p = EnglishProfile(QList<int>{1, 3, 5})) {
        home = new app::EnglishHome(std::move(p), [] {});
        auto* page = new kit::Page;
        auto* box = new QVBoxLayout(page);
        box->addWidget(home);
        nav->open(page);
        if (!waitUntil([&] { return !home->loading(); })) qWarning("the English home did not load");
        return home;
    }
    // Inserts an item row owned by the rig's user, with a fixed updated_at.
    void item(const QString& type, const QString& text, const QString& fix, bool learned = false) {
        backend->insertRow(QStringLiteral("english_items"), QJsonObject{{"user_id", uid},
                                                                        {"type", type},
                                                                        {"text", text},
                                                                        {"fix", fix},
                                                                        {"learned", learned},
                                                                        {"updated_at", "2025-01-10T10:00:00Z"}});
    }
    // Counts widgets with this object name anywhere under the home.
    int count(const QString& name) const { return int(home->findChildren<QWidget*>(name).size()); }

    core::ManualClock clock{QDateTime(QDate(2025, 1, 15), QTime(10, 0))};
    std::shared_ptr<plugins::FakeAudioRecording> recording = std::make_shared<plugins::FakeAudioRecording>();
    std::shared_ptr<plugins::FakePermissions> permissions = std::make_shared<plugins::FakePermissions>();
    std::shared_ptr<plugins::FakeAudioPlayback> playback = std::make_shared<plugins::FakeAudioPlayback>();
    // QPointer becomes null once the page deletes the home.
    QPointer<app::EnglishHome> home;
};

// created_at is written as UTC ISO text; seconds is the talk's length.
QJsonObject talk(const QDateTime& at, int seconds = 60) {
    return QJsonObject{{"created_at", at.toUTC().toString(Qt::ISODate)}, {"seconds", seconds}};
}

}  // namespace

class TestEnglish : public QObject {
    Q_OBJECT
private slots:
    void firstSetupSavesTheDefaults();
    void editKeepsUnknownDaysAndTopicsAndOrder();
    void cancelOnlyWhenEditingAndOnlyOnFirstStep();
    void failedSaveKeepsTheLastStep();
    void streakCountsCalendarDays_data();
    void streakCountsCalendarDays();
    void weekMinutesAndTalks();
    void scheduleText();
    void homeListsAndActions();
    void freeTalkOpensTheSpokenConversationAndReloads();
    void screenMovesBetweenLoadWizardAndHome();
};

void TestEnglish::firstSetupSavesTheDefaults() {
    Rig rig;
    // No stored profile means a first setup, so there is nothing to go back to on step 0.
    EnglishSetup* s = rig.setup(std::nullopt);
    QVERIFY(!Rig::back(s)->isVisible());
    QCOMPARE(s->pickerStart(), QStringLiteral("19:00"));
    Rig::toLast(s);
    // The forward button's label changes on the last step.
    QCOMPARE(Rig::next(s)->text(), QStringLiteral("Готово"));
    Rig::click(Rig::next(s));
    QTRY_VERIFY(rig.done.has_value());
    const QJsonObject body = rig.lastBody("POST", kProfile).toObject();
    QCOMPARE(body.value("user_id").toString(), rig.uid);
    // No tile was tapped, so every field in the body is the wizard's default: B1, speak, no
    // interests, days 1/3/5, 19:00, 15 minutes, end, ru.
    QCOMPARE(body.value("level").toString(), QStringLiteral("B1"));
    QCOMPARE(body.value("goal").toString(), QStringLiteral("speak"));
    QCOMPARE(body.value("interests").toArray(), QJsonArray());
    QCOMPARE(body.value("days").toArray(), (QJsonArray{1, 3, 5}));
    QCOMPARE(body.value("time").toString(), QStringLiteral("19:00"));
    QCOMPARE(body.value("minutes").toInt(), 15);
    QCOMPARE(body.value("correction").toString(), QStringLiteral("end"));
    QCOMPARE(body.value("explain_lang").toString(), QStringLiteral("ru"));
    // Only presence is checked, since the value follows the clock.
    QVERIFY(body.contains("updated_at"));
    // The save also reaches the repository, not only the callback.
    QVERIFY(app::Repo::english().value().has_value());
}

// Stored days and topics the chips do not offer stay; new selections go to the end in the order made, a day
// cleared and chosen again moves to the end, and a time never set stays unset until picked.
void TestEnglish::editKeepsUnknownDaysAndTopicsAndOrder() {
    Rig rig;
    EnglishProfile stored;
    stored.level = QStringLiteral("A2");
    stored.interests = {QStringLiteral("Астрономия"), QStringLiteral("Музыка")};
    stored.days = {9, 2, 4};
    stored.minutes = 20;
    stored.correction = QStringLiteral("now");
    EnglishSetup* s = rig.setup(stored, [] {});
    // The stored profile has no time, so the working copy leaves it unset while the picker opens
    // at the default.
    QVERIFY(!s->working().time.has_value());
    QCOMPARE(s->pickerStart(), QStringLiteral("19:00"));
    Rig::tapTile(s, QStringLiteral("C1 · Продвинутый"));
    Rig::click(Rig::next(s));
    Rig::tapTile(s, QStringLiteral("IELTS / TOEFL"));
    Rig::click(Rig::next(s));
    // Interests trace: the list starts as [Астрономия, Музыка]; Мода is appended, Музыка cleared,
    // Книги appended, giving [Астрономия, Мода, Книги]. Астрономия has no chip and stays.
    Rig::click(Rig::chip(s, QStringLiteral("Мода")));
    Rig::click(Rig::chip(s, QStringLiteral("Музыка")));
    Rig::click(Rig::chip(s, QStringLiteral("Книги")));
    Rig::click(Rig::next(s));
    // An unset time shows "Выбрать" rather than a clock value.
    QCOMPARE(s->findChild<kit::Button*>(QStringLiteral("englishTime"))->text(), QStringLiteral("Выбрать"));
    // Days trace: the list starts as [9, 2, 4]; Вт (2) is cleared to [9, 4], Вс (7) appended to
    // [9, 4, 7], and Вт appended again to [9, 4, 7, 2]. Day 9 has no chip and stays first.
    Rig::click(Rig::chip(s, QStringLiteral("Вт")));
    Rig::click(Rig::chip(s, QStringLiteral("Вс")));
    Rig::click(Rig::chip(s, QStringLiteral("Вт")));
    // Sets the time directly instead of going through the picker; the button shows it zero-padded.
    s->setPickedTime(9, 5);
    QCOMPARE(s->findChild<kit::Button*>(QStringLiteral("englishTime"))->text(), QStringLiteral("09:05"));
    Rig::click(Rig::next(s));
    Rig::tapTile(s, QStringLiteral("По-английски"));
    Rig::click(Rig::next(s));
    QTRY_VERIFY(rig.done.has_value());
    const QJsonObject body = rig.lastBody("POST", kProfile).toObject();
    QCOMPARE(body.value("level").toString(), QStringLiteral("C1"));
    QCOMPARE(body.value("goal").toString(), QStringLiteral("intl_exam"));
    QCOMPARE(body.value("interests").toArray(),
             (QJsonArray{QStringLiteral("Астрономия"), QStringLiteral("Мода"), QStringLiteral("Книги")}));
    QCOMPARE(body.value("days").toArray(), (QJsonArray{9, 4, 7, 2}));
    QCOMPARE(body.value("time").toString(), QStringLiteral("09:05"));
    // Minutes and correction were not touched, so the stored 20 and "now" are kept.
    QCOMPARE(body.value("minutes").toInt(), 20);
    QCOMPARE(body.value("correction").toString(), QStringLiteral("now"));
    QCOMPARE(body.value("explain_lang").toString(), QStringLiteral("en"));
    QCOMPARE(rig.done->days, (QList<int>{9, 4, 7, 2}));
    // The profile handed in is untouched by the edit.
    QCOMPARE(stored.level, QStringLiteral("A2"));
}

void TestEnglish::cancelOnlyWhenEditingAndOnlyOnFirstStep() {
    Rig rig;
    int cancels = 0;
    // A stored profile and a cancel callback make this an edit, so step 0 offers "Отмена".
    EnglishSetup* s = rig.setup(EnglishProfile(QList<int>{1}), [&] { ++cancels; });
    QVERIFY(Rig::back(s)->isVisible());
    QCOMPARE(Rig::back(s)->text(), QStringLiteral("Отмена"));
    // Past step 0 the same button reads "Назад" and steps back without cancelling. Only on step 0
    // does it call onCancel.
    Rig::click(Rig::next(s));
    QCOMPARE(Rig::back(s)->text(), QStringLiteral("Назад"));
    Rig::click(Rig::back(s));
    QCOMPARE(s->step(), 0);
    QCOMPARE(cancels, 0);
    Rig::click(Rig::back(s));
    QCOMPARE(cancels, 1);
    // Passes when no profile POST was made, whichever of the three shapes the rig reports for
    // "none".
    QVERIFY(rig.backend->requests().isEmpty() || rig.lastBody("POST", kProfile).isUndefined() ||
            rig.lastBody("POST", kProfile).toObject().isEmpty());
}

void TestEnglish::failedSaveKeepsTheLastStep() {
    Rig rig;
    EnglishSetup* s = rig.setup(std::nullopt);
    Rig::toLast(s);
    // This tile sets correction to "important", which the later successful body carries.
    Rig::tapTile(s, QStringLiteral("Только важное"));
    // The 300 ms delay keeps the POST open long enough to see the busy state. failNext fails
    // exactly one POST.
    rig.backend->setDelay(kProfile, 300);
    rig.backend->failNext(QStringLiteral("POST ") + kProfile, 1);
    Rig::click(Rig::next(s));
    // While saving, the button shows progress and is disabled, so a second click cannot start
    // another save.
    QCOMPARE(Rig::next(s)->text(), QStringLiteral("Сохраняю…"));
    QVERIFY(!Rig::next(s)->isEnabled());
    // After the failure the button comes back with its label, and the wizard stays on the last
    // step.
    QTRY_VERIFY(Rig::next(s)->isEnabled());
    QCOMPARE(Rig::next(s)->text(), QStringLiteral("Готово"));
    QCOMPARE(s->step(), EnglishSetup::kSteps - 1);
    QVERIFY(!rig.done.has_value());
    QCOMPARE(rig.snacks->seen.size(), 1);
    QVERIFY(rig.snacks->seen.first().startsWith(QStringLiteral("Не удалось сохранить: ")));
    // The snack carries an error text after the prefix, not the prefix alone.
    QVERIFY(rig.snacks->seen.first().size() > QStringLiteral("Не удалось сохранить: ").size());
    // The choices are still held: the second try saves them.
    rig.backend->setDelay(kProfile, 0);
    Rig::click(Rig::next(s));
    QTRY_VERIFY(rig.done.has_value());
    QCOMPARE(rig.lastBody("POST", kProfile).toObject().value("correction").toString(), QStringLiteral("important"));
}

// Days back from now (0 = today) with a talk at the given local hour, across the spring change of clocks in Berlin
// (30 March 2025: 23 hours long) and the autumn one (26 October: 25 hours).
void TestEnglish::streakCountsCalendarDays_data() {
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QList<int>>("daysBack");
    QTest::addColumn<int>("hour");
    QTest::addColumn<int>("streak");
    const QDateTime spring(QDate(2025, 3, 31), QTime(0, 30));
    const QDateTime autumn(QDate(2025, 10, 27), QTime(23, 30));
    const QDateTime plain(QDate(2025, 1, 15), QTime(10, 0));
    QTest::newRow("none") << plain << QList<int>{} << 9 << 0;
    // Without a talk today the streak is 0, even with the two days before.
    QTest::newRow("not today") << plain << QList<int>{1, 2} << 9 << 0;
    // Today, yesterday and three days back: the missing day two ends the count at 2.
    QTest::newRow("gap") << plain << QList<int>{0, 1, 3} << 9 << 2;
    // Nine days in a row including today, late in each day, count 9.
    QTest::newRow("a week and more") << plain << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8} << 23 << 9;
    // Several talks on one date count that date once.
    QTest::newRow("duplicates") << plain << QList<int>{0, 0, 1, 1} << 8 << 2;
    // Shortly after midnight following the short day: going back 24 hours would land two dates back.
    QTest::newRow("spring") << spring << QList<int>{0, 1, 2} << 0 << 3;
    QTest::newRow("spring late") << spring << QList<int>{0, 1, 2} << 23 << 3;
    // Late on the day after the long day: going back 24 hours would land on the same date.
    QTest::newRow("autumn") << autumn << QList<int>{0, 1, 2, 3} << 23 << 4;
    QTest::newRow("autumn early") << autumn << QList<int>{0, 1, 2, 3} << 0 << 4;
}

void TestEnglish::streakCountsCalendarDays() {
    QFETCH(QDateTime, now);
    QFETCH(QList<int>, daysBack);
    QFETCH(int, hour);
    QFETCH(int, streak);
    const QByteArray oldTz = qgetenv("TZ");
    // TZ is switched and tzset called so local-time conversions follow Berlin's clock changes. TZ
    // is restored before QCOMPARE because a failed comparison returns from the test at once.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    // now was built in the data function under the old zone. Rebuilding it from date and time here
    // makes it a Berlin local time.
    const QDateTime local(now.date(), now.time());
    QList<QJsonObject> rows;
    // One row per listed day at quarter past the given hour local time; talk turns it into UTC
    // text.
    for (int back : daysBack) rows << talk(QDateTime(local.date().addDays(-back), QTime(hour, 15)));
    const int got = app::english::weekStats(rows, local).streak;
    if (oldTz.isNull()) qunsetenv("TZ"); else qputenv("TZ", oldTz);
    tzset();
    QCOMPARE(got, streak);
}

void TestEnglish::weekMinutesAndTalks() {
    const QDateTime now(QDate(2025, 1, 15), QTime(10, 0));
    using app::english::weekStats;
    QCOMPARE(weekStats({}, now).minutes, 0);
    // 89 seconds give 1 minute, and 60 + 30 = 90 seconds give 2. This fits the total seconds
    // rounded to the nearest minute, not each talk floored.
    QCOMPARE(weekStats({talk(now.addSecs(-60), 89)}, now).minutes, 1);
    QCOMPARE(weekStats({talk(now.addSecs(-60), 60), talk(now.addSecs(-120), 30)}, now).minutes, 2);
    // A week and a minute ago counts neither in minutes nor in talks, but its day completes the streak.
    QList<QJsonObject> rows;
    // Seven 60-second talks, today and each of the six days before, at the same time of day.
    for (int d = 0; d < 7; ++d) rows << talk(now.addDays(-d), 60);
    // 604800 seconds is one week; 60 more places this talk just outside the week, on the date
    // seven days back.
    rows << talk(now.addSecs(-604800 - 60), 600);
    const auto s = weekStats(rows, now);
    QCOMPARE(s.minutes, 7);
    QCOMPARE(s.talks, 7);
    // Dates 0 through 7 all have a talk, so the streak is 8, while minutes and talks cover only
    // the seven inside the week.
    QCOMPARE(s.streak, 8);
    // A row without seconds counts as a talk of none; one without a readable time counts nowhere.
    const auto odd = weekStats({QJsonObject{{"created_at", now.addSecs(-5).toUTC().toString(Qt::ISODate)}},
                                QJsonObject{{"created_at", "вчера"}, {"seconds", 600}}},
                               now);
    QCOMPARE(odd.talks, 1);
    QCOMPARE(odd.minutes, 0);
}

void TestEnglish::scheduleText() {
    // Days given as 5, 1, 3 print in weekday order, followed by the default time and 15 minutes.
    EnglishProfile p(QList<int>{5, 1, 3});
    QCOMPARE(app::english::scheduleText(p), QStringLiteral("Пн, Ср, Пт в 19:00 · 15 мин"));
    // Without a time, the "в HH:MM" part is dropped. Without days, the placeholder is shown
    // whatever the time and minutes.
    p.time.reset();
    p.minutes = 30;
    QCOMPARE(app::english::scheduleText(p), QStringLiteral("Пн, Ср, Пт · 30 мин"));
    p.days.clear();
    QCOMPARE(app::english::scheduleText(p), QStringLiteral("Расписание не задано"));
}

void TestEnglish::homeListsAndActions() {
    HomeRig rig;
    // Six open mistakes and thirteen words. A learned mistake and a phrase are added too; neither
    // shows in these lists.
    for (int i = 0; i < 6; ++i) rig.item("mistake", QStringLiteral("I goed %1").arg(i), QStringLiteral("I went %1").arg(i));
    for (int i = 0; i < 13; ++i) rig.item("word", QStringLiteral("word %1").arg(i), QString());
    rig.item("mistake", QStringLiteral("he go"), QStringLiteral("he goes"), true);
    rig.item("phrase", QStringLiteral("other"), QString());
    app::EnglishHome* home = rig.open();
    // The lists show at most 5 mistakes and 12 words.
    QCOMPARE(rig.count(QStringLiteral("englishMistake")), 5);
    QCOMPARE(rig.count(QStringLiteral("englishWord")), 12);
    QCOMPARE(home->stats().talks, 0);
    QCOMPARE(home->stats().streak, 0);
    // A failed mark shows nothing and reloads nothing; a good one reloads and the item is gone.
    const int loads = home->loads();
    // Exactly one PATCH to the items table fails.
    rig.backend->failNext(QStringLiteral("PATCH /rest/v1/english_items"), 1);
    auto* learned = home->findChild<QWidget*>(QStringLiteral("englishMistake"))->findChild<kit::IconButton*>(
        QStringLiteral("englishLearned"));
    Rig::click(learned);
    // Waits until the last recorded request is the failing PATCH, then lets its reply be handled.
    QVERIFY2(waitUntil([&] { return !rig.backend->requests().isEmpty() &&
                                    rig.backend->requests().last().method == "PATCH"; }),
             "the failing PATCH");
    QCoreApplication::processEvents();
    QCOMPARE(home->loads(), loads);
    learned = home->findChild<QWidget*>(QStringLiteral("englishMistake"))->findChild<kit::IconButton*>(
        QStringLiteral("englishLearned"));
    Rig::click(learned);
    QTRY_VERIFY(home->loads() == loads + 1 && !home->loading());
    // One of the six open mistakes is now learned, so the remaining five fill the list.
    QCOMPARE(rig.count(QStringLiteral("englishMistake")), 5);  // the sixth moves up
    auto* remove = home->findChild<QWidget*>(QStringLiteral("englishWord"))->findChild<kit::IconButton*>(
        QStringLiteral("englishRemove"));
    Rig::click(remove);
    QTRY_VERIFY(home->loads() == loads + 2 && !home->loading());
    // 13 − 1 = 12 words remain, all shown.
    QCOMPARE(rig.count(QStringLiteral("englishWord")), 12);
    // 21 rows were inserted. Marking learned only patches; the removal deletes one row, leaving
    // 20.
    QCOMPARE(rig.backend->rows(QStringLiteral("english_items")).size(), 6 + 13 + 2 - 1);
    // The coming-soon cards do nothing.
    const int depth = rig.nav->depth();
    for (auto* soon : home->findChildren<QWidget*>(QStringLiteral("englishSoon"))) Rig::click(soon);
    QCoreApplication::processEvents();
    QCOMPARE(rig.nav->depth(), depth);
}

void TestEnglish::freeTalkOpensTheSpokenConversationAndReloads() {
    HomeRig rig;
    // One 90-second session an hour before the fixed clock: 2 minutes, 1 talk, and a streak of 1
    // because it is today.
    rig.backend->insertRow(QStringLiteral("english_sessions"),
                           QJsonObject{{"user_id", rig.uid},
                                       {"created_at", rig.clock.now().addSecs(-3600).toUTC().toString(Qt::ISODate)},
                                       {"seconds", 90}});
    app::EnglishHome* home = rig.open();
    QCOMPARE(home->stats().minutes, 2);
    QCOMPARE(home->stats().talks, 1);
    QCOMPARE(home->stats().streak, 1);
    const int loads = home->loads();
    Rig::click(home->findChild<QWidget*>(QStringLiteral("englishTalk")));
    app::VoiceScreen* voice = nullptr;
    // Assigns inside QTRY and waits until the navigator's top page is the voice screen.
    QTRY_VERIFY((voice = qobject_cast<app::VoiceScreen*>(rig.nav->top())) != nullptr);
    QCOMPARE(voice->title(), QStringLiteral("Просто поговорить"));
    QCOMPARE(voice->lang(), QStringLiteral("en"));
    // Closing the voice screen makes the home reload exactly once.
    rig.nav->pop();
    QTRY_VERIFY(home->loads() == loads + 1 && !home->loading());
}

void TestEnglish::screenMovesBetweenLoadWizardAndHome() {
    HomeRig rig;
    // A failed load says so in place of the whole mode.
    rig.backend->failNext(QStringLiteral("GET ") + kProfile, 1);
    auto* failed = new app::EnglishScreen;
    rig.nav->open(failed);
    QTRY_VERIFY(failed->findChild<kit::TextLabel*>(QStringLiteral("englishError")) != nullptr);
    QVERIFY(failed->findChild<kit::TextLabel*>(QStringLiteral("englishError"))
                ->text()
                .startsWith(QStringLiteral("Не удалось загрузить: ")));
    QVERIFY(!failed->findChild<EnglishSetup*>());

    // A first visit shows the wizard without "Отмена"; its save shows the home without a new load.
    auto* screen = new app::EnglishScreen;
    rig.nav->open(screen);
    EnglishSetup* setup = nullptr;
    // With no stored profile the screen's current widget is the wizard.
    QTRY_VERIFY((setup = qobject_cast<EnglishSetup*>(screen->current())) != nullptr);
    QVERIFY(!Rig::back(setup)->isVisible());
    Rig::toLast(setup);
    // GETs of the profile are counted before the save and again after. An equal count shows the
    // home is built from the saved profile without another load.
    const int gets = int(std::count_if(rig.backend->requests().begin(), rig.backend->requests().end(), [](const auto& r) {
        return r.method == "GET" && r.path.startsWith(kProfile);
    }));
    Rig::click(Rig::next(setup));
    app::EnglishHome* home = nullptr;
    QTRY_VERIFY((home = qobject_cast<app::EnglishHome*>(screen->current())) != nullptr);
    QCOMPARE(int(std::count_if(rig.backend->requests().begin(), rig.backend->requests().end(), [](const auto& r) {
                 return r.method == "GET" && r.path.startsWith(kProfile);
             })),
             gets);
    // The defaults (days 1/3/5, 19:00, 15 minutes) as the home's schedule line.
    QCOMPARE(home->findChild<kit::TextLabel*>(QStringLiteral("englishSchedule"))->text(),
             QStringLiteral("Пн, Ср, Пт в 19:00 · 15 мин"));

    // The settings button opens the wizard with "Отмена", which goes back to the home unchanged.
    Rig::click(home->findChild<kit::IconButton*>(QStringLiteral("englishSettings")));
    QTRY_VERIFY((setup = qobject_cast<EnglishSetup*>(screen->current())) != nullptr);
    QCOMPARE(Rig::back(setup)->text(), QStringLiteral("Отмена"));
    // A1 is tapped, then the edit is cancelled, so the home still shows B1.
    Rig::tapTile(setup, QStringLiteral("A1 · Начинаю"));
    Rig::click(Rig::back(setup));
    QTRY_VERIFY((home = qobject_cast<app::EnglishHome*>(screen->current())) != nullptr);
    QVERIFY(home->findChild<kit::TextLabel*>(QStringLiteral("englishLevelGoal"))
                ->text()
                .startsWith(QStringLiteral("B1 · Средний")));
}

// QTEST_MAIN is used here because the tests build widgets.
QTEST_MAIN(TestEnglish)
#include "test_english.moc"
