// Reminder planning over fixed time zones: the kinds and hours of every rule, calendar days across a change to
// and from summer time, the cap, and the service's re-planning over a fake notification facility.
#include "app/data/notify/notifications.h"
#include "app/data/notify/notify_plan.h"
#include "app/data/repo/repo.h"
#include "backend/client.h"
#include "core/clock.h"
#include "core/preferences.h"
#include "support/coro_test.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace app;

namespace {

// The expected lines show this zone at a fixed offset of 3 hours all year.
const QTimeZone kMoscow("Europe/Moscow");  // no summer time
const QTimeZone kBerlin("Europe/Berlin");  // summer time from 30 March 2025 02:00, back on 26 October 03:00

// Parses wall-clock text with no zone and then places that date and time in tz, so the same text
// means the same local hour in any zone. For example, "2025-03-30 08:00" in Berlin comes out at
// offset +2.
QDateTime at(const QString& text, const QTimeZone& tz) {
    const auto t = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm"));
    return QDateTime(t.date(), t.time(), tz);
}

// The date is kept as the start of that day, and the optional time is a plain string such as
// "14:00". The recording id becomes the payload of every notice made from this event.
EventItem ev(const QString& kind, const QString& day, const QString& title, std::optional<QString> time = {},
             const QString& rec = QStringLiteral("rec-1")) {
    EventItem e;
    e.recordingId = rec;
    e.title = title;
    e.kind = kind;
    e.date = QDate::fromString(day, Qt::ISODate).startOfDay();
    e.time = std::move(time);
    return e;
}

// The id is set to the text. dueDate is set only when a date is given, so a task built with no
// date stays undated. A nullopt recording makes a task whose notices have no payload, which
// describe shows as "-".
TaskItem task(const QString& text, std::optional<QString> due, bool mine = true, bool done = false,
              std::optional<QString> rec = QStringLiteral("rec-9")) {
    TaskItem t;
    t.id = text;
    t.text = text;
    t.forMe = mine;
    t.done = done;
    t.recordingId = std::move(rec);
    if (due) t.dueDate = QDate::fromString(*due, Qt::ISODate).startOfDay();
    return t;
}

// Starts from the default settings and applies one change, so each case states only what differs
// from the defaults.
NotifSettings with(std::function<void(NotifSettings&)> f) {
    NotifSettings s;
    f(s);
    return s;
}

// One line per notice: local wall-clock time, UTC offset, title, text, payload.
QStringList describe(const QList<PlannedNotice>& plan) {
    QStringList out;
    // The offset is divided into whole hours, so a Berlin notice shows 1 before the change to
    // summer time and 2 after it.
    for (const auto& p : plan)
        out << QStringLiteral("%1 %2|%3|%4|%5")
                   .arg(p.at.toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                        QString::number(p.at.offsetFromUtc() / 3600), p.notice.title, p.notice.text,
                        p.notice.payload.value_or(QStringLiteral("-")));
    return out;
}

// One row of the planning table. now is wall-clock text read in tz, and expected lists describe
// lines in the order the plan returns them.
struct Case {
    const char* name;
    QTimeZone tz;
    QString now;
    QList<EventItem> events;
    QList<TaskItem> tasks;
    NotifSettings settings;
    QStringList expected;
};

// Body texts shared by the test and homework notices: kRepeat goes with the evening before, and
// kLuck with the morning of.
const QString kRepeat = QStringLiteral("Повторим? Откройте конспект и пройдите тест");
const QString kLuck = QStringLiteral("Удачи! Конспект — в Келвора");

QList<Case> cases() {
    // Worked cases. When now is exactly 08:00 on the test day, the morning notice is not planned,
    // and the evening before has passed, so nothing remains. In the digest case now is 07:59, so
    // today's 08:00 is included and seven mornings run from 27 March to 2 April. The offset moves
    // from 1 to 2 on 30 March. Each body lists that day's event titles and the count of own open
    // tasks: on 31 March this is "Тест · задач на сегодня: 2", because the foreign task is left
    // out. The digest lists events even with tests, meetings and deadlines switched off.
    return {
        {"test: evening before at 19:00, morning of at 08:00", kMoscow, "2025-03-01 10:00",
         {ev("test", "2025-03-05", "Физика")}, {}, {},
         {"2025-03-04 19:00 3|Завтра: Физика|" + kRepeat + "|rec-1", "2025-03-05 08:00 3|Сегодня: Физика|" + kLuck + "|rec-1"}},
        {"homework today before 08:00: only the morning notice", kMoscow, "2025-03-05 07:00",
         {ev("homework", "2025-03-05", "Эссе")}, {}, {},
         {"2025-03-05 08:00 3|Сегодня: Эссе|" + kLuck + "|rec-1"}},
        {"test today after 08:00: nothing", kMoscow, "2025-03-05 08:00", {ev("test", "2025-03-05", "Эссе")}, {}, {}, {}},
        {"test with a time: the time in the morning title", kMoscow, "2025-03-01 10:00",
         {ev("test", "2025-03-05", "Химия", QStringLiteral("14:00"))}, {}, {},
         {"2025-03-04 19:00 3|Завтра: Химия|" + kRepeat + "|rec-1", "2025-03-05 08:00 3|Сегодня в 14:00: Химия|" + kLuck + "|rec-1"}},
        {"timed meeting: one hour before", kMoscow, "2025-03-01 10:00",
         {ev("meeting", "2025-03-05", "Планёрка", QStringLiteral("10:30"))}, {}, {},
         {"2025-03-05 09:30 3|Через час: Планёрка|Посмотрите, о чём договорились в прошлый раз|rec-1"}},
        {"meeting without a time: the morning of", kMoscow, "2025-03-01 10:00",
         {ev("meeting", "2025-03-05", "Планёрка")}, {}, {},
         {"2025-03-05 08:00 3|Сегодня: Планёрка|Из записи в Келвора|rec-1"}},
        {"deadline and other kinds: the evening before only", kMoscow, "2025-03-01 10:00",
         {ev("deadline", "2025-03-05", "Отчёт"), ev("other", "2025-03-06", "Звонок", QStringLiteral("9:00"))}, {}, {},
         {"2025-03-04 19:00 3|Завтра: Отчёт|Напоминание из записи|rec-1",
          "2025-03-05 19:00 3|Завтра: Звонок|Напоминание из записи|rec-1"}},
        {"each kind only under its own setting", kMoscow, "2025-03-01 10:00",
         {ev("test", "2025-03-05", "Т"), ev("meeting", "2025-03-05", "В"), ev("deadline", "2025-03-05", "Д")}, {},
         with([](NotifSettings& s) { s.tests = false; s.meetings = false; }),
         {"2025-03-04 19:00 3|Завтра: Д|Напоминание из записи|rec-1"}},
        {"deadlines off: no deadline, no task; tests still reminded", kMoscow, "2025-03-01 10:00",
         {ev("deadline", "2025-03-05", "Д"), ev("test", "2025-03-03", "Т")}, {task("Сдать", "2025-03-05")},
         with([](NotifSettings& s) { s.deadlines = false; }),
         {"2025-03-02 19:00 3|Завтра: Т|" + kRepeat + "|rec-1", "2025-03-03 08:00 3|Сегодня: Т|" + kLuck + "|rec-1"}},
        {"custom hours", kMoscow, "2025-03-01 10:00", {ev("test", "2025-03-05", "Т")}, {},
         with([](NotifSettings& s) { s.morningHour = 6; s.eveningHour = 21; }),
         {"2025-03-04 21:00 3|Завтра: Т|" + kRepeat + "|rec-1", "2025-03-05 06:00 3|Сегодня: Т|" + kLuck + "|rec-1"}},
        {"tasks: only own, open and dated ones; a hand-made task has no payload", kMoscow, "2025-03-01 10:00", {},
         {task("Чужая", "2025-03-05", false), task("Сделана", "2025-03-05", true, true), task("Без срока", {}),
          task("Своя", "2025-03-05"), task("Вручную", "2025-03-06", true, false, std::nullopt)},
         {},
         {"2025-03-04 19:00 3|Срок завтра|Своя|rec-9", "2025-03-05 08:00 3|Срок сегодня|Своя|rec-9",
          "2025-03-05 19:00 3|Срок завтра|Вручную|-", "2025-03-06 08:00 3|Срок сегодня|Вручную|-"}},
        // Summer time starts in Berlin on 30 March: the clock hours stay, the offset changes.
        {"test across the change to summer time", kBerlin, "2025-03-28 12:00",
         {ev("test", "2025-03-30", "А"), ev("test", "2025-03-31", "Б")}, {}, {},
         {"2025-03-29 19:00 1|Завтра: А|" + kRepeat + "|rec-1", "2025-03-30 08:00 2|Сегодня: А|" + kLuck + "|rec-1",
          "2025-03-30 19:00 2|Завтра: Б|" + kRepeat + "|rec-1", "2025-03-31 08:00 2|Сегодня: Б|" + kLuck + "|rec-1"}},
        {"timed meeting on the day summer time ends", kBerlin, "2025-10-20 12:00",
         {ev("meeting", "2025-10-26", "Встреча", QStringLiteral("10:00"))}, {}, {},
         {"2025-10-26 09:00 1|Через час: Встреча|Посмотрите, о чём договорились в прошлый раз|rec-1"}},
        {"digest: seven mornings, one per calendar day across the change, today's included", kBerlin,
         "2025-03-27 07:59",
         {ev("meeting", "2025-03-29", "Созвон", QStringLiteral("23:00")), ev("other", "2025-03-29", "Отчёт"),
          ev("test", "2025-03-31", "Тест")},
         {task("Раз", "2025-03-31"), task("Два", "2025-03-31"), task("Не моя", "2025-03-31", false)},
         with([](NotifSettings& s) { s.digest = true; s.tests = false; s.meetings = false; s.deadlines = false; }),
         {"2025-03-27 08:00 1|Доброе утро! План на сегодня|Ничего срочного — хорошего дня|-",
          "2025-03-28 08:00 1|Доброе утро! План на сегодня|Ничего срочного — хорошего дня|-",
          "2025-03-29 08:00 1|Доброе утро! План на сегодня|Созвон, Отчёт|-",
          "2025-03-30 08:00 2|Доброе утро! План на сегодня|Ничего срочного — хорошего дня|-",
          "2025-03-31 08:00 2|Доброе утро! План на сегодня|Тест · задач на сегодня: 2|-",
          "2025-04-01 08:00 2|Доброе утро! План на сегодня|Ничего срочного — хорошего дня|-",
          "2025-04-02 08:00 2|Доброе утро! План на сегодня|Ничего срочного — хорошего дня|-"}},
        {"digest: today's is skipped once its hour has passed", kMoscow, "2025-03-01 08:00", {},
         {task("Раз", "2025-03-02")}, with([](NotifSettings& s) { s.digest = true; s.deadlines = false; }),
         {"2025-03-02 08:00 3|Доброе утро! План на сегодня|задач на сегодня: 1|-",
          "2025-03-03 08:00 3|Доброе утро! План на сегодня|Ничего срочного — хорошего дня|-",
          "2025-03-04 08:00 3|Доброе утро! План на сегодня|Ничего срочного — хорошего дня|-",
          "2025-03-05 08:00 3|Доброе утро! План на сегодня|Ничего срочного — хорошего дня|-",
          "2025-03-06 08:00 3|Доброе утро! План на сегодня|Ничего срочного — хорошего дня|-",
          "2025-03-07 08:00 3|Доброе утро! План на сегодня|Ничего срочного — хорошего дня|-"}},
    };
}

// A facility that keeps what it is given, and lets each step wait a turn of the event loop, so that two
// plannings can interleave as they would over a real service.
class FakeFacility : public NotificationBackend {
public:
    // Notices passed to show, kept in call order.
    QList<Notice> shown;
    // Pending notices, kept sorted by time, so titles(queue) gives the order in which they would
    // fire.
    QList<PendingNotice> queue;
    // Counts the calls to cancel.
    int cancels = 0;
    // The tap handler is ignored, because nothing here is ever tapped.
    QCoro::Task<> initialize(TapHandler) override { co_return; }
    // Hands out launch as if the program had been started from a notice; init reads it into
    // openRecording.
    QCoro::Task<std::optional<QString>> launchPayload() override {
        std::optional<QString> copy = launch;  // co_return of a member would move from it
        co_return copy;
    }
    QCoro::Task<> show(Notice n) override {
        shown.append(n);
        co_return;
    }
    // The zero delay makes each scheduling give the event loop a turn, so another planning can run
    // in between. A notice with an existing id replaces the old one instead of adding a second.
    QCoro::Task<> schedule(Notice n, QDateTime utc) override {
        co_await core::delay(std::chrono::milliseconds(0));
        co_await maybeHold("schedule");
        queue.removeIf([&](const PendingNotice& p) { return p.notice.id == n.id; });
        queue.append({n, utc});
        std::sort(queue.begin(), queue.end(), [](const auto& a, const auto& b) { return a.at < b.at; });
    }
    // Can be held mid-call, so a test can act while a planning waits for this list.
    QCoro::Task<QList<PendingNotice>> pending() override {
        co_await maybeHold("pending");
        QList<PendingNotice> copy = queue;
        co_return copy;
    }
    // Also yields a turn first. Cancelling an id that is not queued only raises the count.
    QCoro::Task<> cancel(int id) override {
        co_await core::delay(std::chrono::milliseconds(0));
        ++cancels;
        queue.removeIf([&](const PendingNotice& p) { return p.notice.id == id; });
    }
    // Payload returned by launchPayload; it is empty unless a test sets it.
    std::optional<QString> launch;

    // The next call of the named step ("pending", "schedule") waits in the middle until holding is cleared.
    QString holdNext;
    // True while a held step waits in maybeHold; the test sets it to false to let the step go on.
    bool holding = false;
    // Only the step named in holdNext waits. holdNext is cleared before the wait, so only the next
    // such call is held and later calls pass straight through.
    QCoro::Task<> maybeHold(const char* step) {
        if (holdNext != QLatin1String(step)) co_return;
        holdNext.clear();
        holding = true;
        while (holding) co_await core::delay(std::chrono::milliseconds(0));
    }
};

// The titles of pending notices in queue order, for comparing a whole plan at once.
QStringList titles(const QList<PendingNotice>& list) {
    QStringList out;
    for (const auto& p : list) out << p.notice.title;
    return out;
}

}  // namespace

// Checks the pure planner against fixed zones and clocks, then drives the Notifications service
// over FakeFacility, where steps interleave as over a real bus.
class NotifyPlanTest : public QObject {
    Q_OBJECT
    QTemporaryDir prefs_;
    // Fixed at 10:00 on 1 March in Moscow and never advanced, so "now" stays the same in every
    // service test that sets it.
    core::ManualClock clock_{QDateTime(QDate(2025, 3, 1), QTime(10, 0), QTimeZone("Europe/Moscow"))};

private slots:
    // Both zones must be known, or every expected offset would differ. Preferences go to a
    // temporary folder, so the user's own settings are never read or changed.
    void initTestCase() {
        QVERIFY(kMoscow.isValid() && kBerlin.isValid());
        core::Preferences::instance().useFolder(prefs_.path());
    }

    // Every case starts from the default settings.
    void init() {
        // Removes every stored key, so settings saved by one test cannot change the plans of the
        // next.
        for (const auto& k : core::Preferences::instance().keys()) core::Preferences::instance().remove(k);
    }

    // Each row carries only an index into cases(); rules() builds the list again and picks its
    // case.
    void rules_data() {
        QTest::addColumn<int>("index");
        const auto all = cases();
        for (int i = 0; i < all.size(); ++i) QTest::newRow(all[i].name) << i;
    }
    void rules() {
        QFETCH(int, index);
        const Case c = cases().at(index);
        // now is built in the case's zone, so "today" and the morning and evening hours are all
        // reckoned in that zone.
        const auto plan = planReminders(c.events, c.tasks, c.settings, at(c.now, c.tz), c.tz);
        QCOMPARE(describe(plan), c.expected);
    }

    // 40 tests, each giving an evening and a morning notice, plus a task due on 10 March and the
    // digests, add up to more than the cap. The plan is cut to exactly kMaxPendingNotices and
    // holds only test notices, even though the task and the digests come earlier. The last notice
    // kept is the morning of 30 April.
    void capKeepsEventsFirst() {
        QList<EventItem> events;
        for (int i = 0; i < 40; ++i) events << ev("test", QDate(2025, 4, 1).addDays(i).toString(Qt::ISODate), "Т");
        NotifSettings s;
        s.digest = true;
        const auto plan = planReminders(events, {task("Задача", "2025-03-10")}, s, at("2025-03-01 10:00", kMoscow), kMoscow);
        QCOMPARE(plan.size(), kMaxPendingNotices);
        for (const auto& p : plan) QVERIFY(p.notice.title.endsWith(QStringLiteral(": Т")));
        QCOMPARE(plan.last().at, at("2025-04-30 08:00", kMoscow));
    }

    // An id depends on the notice and not on the moment of planning, so planning again from
    // another day gives the same ids, and two notices of one event get different ids. Ids stay
    // non-negative even for a 500-character input.
    void idsAreStableAndWithin31Bits() {
        const auto a = planReminders({ev("test", "2025-03-05", "Т")}, {}, {}, at("2025-03-01 10:00", kMoscow), kMoscow);
        const auto b = planReminders({ev("test", "2025-03-05", "Т")}, {}, {}, at("2025-03-02 10:00", kMoscow), kMoscow);
        QCOMPARE(a.size(), 2);
        QCOMPARE(a[0].notice.id, b[0].notice.id);
        QVERIFY(a[0].notice.id != a[1].notice.id);
        // The input is the title, then the text, then the local time in ISO form, all joined with
        // no separator.
        QCOMPARE(a[0].notice.id, noticeId(QStringLiteral("Завтра: ТПовторим? Откройте конспект и пройдите тест2025-03-04T19:00:00.000")));
        for (const QString& t : {QStringLiteral("a"), QStringLiteral("Итог готов"), QString(500, QLatin1Char('x'))})
            QVERIFY(noticeId(t) >= 0);
    }

    // The service: plans only once set up, replaces every pending notice on each planning, and a setting that is
    // switched off takes its notices away at once.
    void serviceReplansAndSettingsRemove() {
        // The fake, clock and zone are installed before init and removed at the end, so the
        // service plans against fixed values.
        FakeFacility f;
        core::setClock(&clock_);
        Notifications::setTimeZone(kMoscow);
        Notifications::setBackend(&f);
        const QList<EventItem> events{ev("meeting", "2025-03-05", "Планёрка"), ev("test", "2025-03-06", "Тест")};
        const QList<TaskItem> tasks{task("Сдать", "2025-03-07")};

        // Before init the lists are only kept, and nothing reaches the facility.
        testing::run(Notifications::reschedule(events, tasks));
        QVERIFY(f.queue.isEmpty());  // not set up yet: the lists are only kept
        testing::run(Notifications::init());
        QVERIFY(Notifications::isReady());
        testing::run(Notifications::reschedule(events, tasks));
        // Sorted by time: the untimed meeting fires at 08:00 on 5 March, the test at 19:00 on 5
        // March and 08:00 on 6 March, and the task at 19:00 on 6 March and 08:00 on 7 March.
        QCOMPARE(titles(f.queue), (QStringList{"Сегодня: Планёрка", "Завтра: Тест", "Сегодня: Тест", "Срок завтра", "Срок сегодня"}));
        // 08:00 in Moscow is 05:00 UTC, and the facility is given times in UTC.
        QCOMPARE(f.queue.first().at, QDateTime(QDate(2025, 3, 5), QTime(5, 0), Qt::UTC));
        QCOMPARE(f.queue.first().at.timeSpec(), Qt::UTC);

        NotifSettings s = Notifications::settings.value();
        s.tests = false;
        // Saving stores the setting under "n_tests" and plans again at once, so both test notices
        // leave the queue.
        testing::run(Notifications::save(s));
        QCOMPARE(titles(f.queue), (QStringList{"Сегодня: Планёрка", "Срок завтра", "Срок сегодня"}));
        QCOMPARE(core::Preferences::instance().boolean("n_tests"), std::optional<bool>(false));

        s.deadlines = false;
        s.digest = true;
        s.morningHour = 7;
        // The morning hour 7 is also the digest hour. At 10:00 today's has passed, so 6 of the
        // seven days remain, and switching deadlines off takes the task notices away.
        testing::run(Notifications::save(s));
        // Ten o'clock: today's seven o'clock digest has passed.
        QCOMPARE(titles(f.queue).count("Доброе утро! План на сегодня"), 6);
        QVERIFY(!titles(f.queue).contains("Срок завтра"));

        // Stored settings come back with the next start; missing keys give the defaults.
        Notifications::settings.set(NotifSettings{});
        Notifications::load();
        QCOMPARE(Notifications::settings.value().morningHour, 7);
        QVERIFY(Notifications::settings.value().digest && !Notifications::settings.value().tests);
        // Once the "n_morning" key is gone, load gives the default of 8 again.
        core::Preferences::instance().remove("n_morning");
        Notifications::load();
        QCOMPARE(Notifications::settings.value().morningHour, 8);

        // Sign-out: nothing of the previous account stays pending, and its lists are forgotten.
        backend::ClientOptions options;
        // The client points at an address where nothing listens. No request is made, because the
        // auth signals below are emitted by the test itself.
        options.store = std::make_unique<backend::MemorySessionStore>();
        backend::Client client(QStringLiteral("http://127.0.0.1:9"), QStringLiteral("anon"), std::move(options));
        Repo::setClient(&client);
        testing::run(Notifications::reschedule(events, tasks));
        QVERIFY(!f.queue.isEmpty());
        // A token refresh is not a sign-out, so the plan stays.
        emit client.auth().stateChanged(backend::AuthEvent::TokenRefreshed);
        QTest::qWait(50);
        QVERIFY(!f.queue.isEmpty());
        emit client.auth().stateChanged(backend::AuthEvent::SignedOut);
        QTRY_COMPARE(titles(f.queue), QStringList());
        Repo::setClient(nullptr);
        // After the sign-out the kept lists are gone. With digest off and deadlines back on,
        // saving therefore has nothing to plan.
        s.digest = false;
        s.deadlines = true;
        testing::run(Notifications::save(s));
        QVERIFY(f.queue.isEmpty());

        // Detaching the fake and the clock keeps them from outliving this test's stack frame.
        Notifications::setBackend(nullptr);
        core::setClock(nullptr);
    }

    // Two plannings asked for close together end with the newer lists only.
    void overlappingPlanningsEndWithTheNewest() {
        // Each test makes its own fake, so the queue starts empty.
        FakeFacility f;
        core::setClock(&clock_);
        Notifications::setTimeZone(kMoscow);
        Notifications::setBackend(&f);
        testing::run(Notifications::init());
        // This planning finishes first, and its notice must be gone at the end.
        testing::run(Notifications::reschedule({ev("deadline", "2025-03-10", "Старое")}, {}));
        // Started but not awaited. Because schedule yields each turn, this planning is still under
        // way when the second one is asked for.
        auto first = Notifications::reschedule({ev("deadline", "2025-03-11", "Первое"), ev("deadline", "2025-03-12", "Первое 2"),
                                                ev("deadline", "2025-03-14", "Первое 3")}, {});
        // The second is asked for while the first is scheduling its notices.
        QVERIFY2(testing::waitUntil([&] { return titles(f.queue).contains("Завтра: Первое"); }),
                 "the first planning under way");
        auto second = Notifications::reschedule({ev("deadline", "2025-03-13", "Второе")}, {});
        testing::run(std::move(second));
        testing::run(std::move(first));
        // The newer planning's single evening notice is all that remains; every notice of the
        // first and of the older planning is removed.
        QTRY_COMPARE(titles(f.queue), QStringList{"Завтра: Второе"});
        Notifications::setBackend(nullptr);
        core::setClock(nullptr);
    }

    // A sign-out while a planning is on its way (waiting for the facility's list, or scheduling a notice): the
    // planning neither goes on nor starts over, and nothing stays pending for the user who left, not even the
    // digests that empty lists would still give.
    void signOutWinsOverAPlanningInFlight_data() {
        // The two points at which a planning can be caught: reading the facility's list, or
        // scheduling one notice.
        QTest::addColumn<QString>("step");
        QTest::newRow("waiting for the pending notices") << "pending";
        QTest::newRow("scheduling a notice") << "schedule";
    }
    void signOutWinsOverAPlanningInFlight() {
        QFETCH(QString, step);
        FakeFacility f;
        core::setClock(&clock_);
        Notifications::setTimeZone(kMoscow);
        Notifications::setBackend(&f);
        testing::run(Notifications::init());
        NotifSettings s;
        s.digest = true;
        s.morningHour = 11;
        testing::run(Notifications::save(s));
        // With the morning hour at 11, today's digest is still ahead at 10:00, so seven are
        // queued.
        QCOMPARE(titles(f.queue).count("Доброе утро! План на сегодня"), 7);

        // The next call of this step will wait until holding is cleared, keeping the planning
        // under way.
        f.holdNext = step;
        auto planning = Notifications::reschedule({ev("meeting", "2025-03-05", "Планёрка")}, {task("Сдать", "2025-03-07")});
        QTRY_VERIFY(f.holding);
        // Cancels everything, as a sign-out would, while the planning is held.
        testing::run(Notifications::cancelAll());
        // Releases the held step. The planning must then neither finish nor start over.
        f.holding = false;
        testing::run(std::move(planning));
        QVERIFY2(f.queue.isEmpty(), qPrintable(titles(f.queue).join(", ")));

        // The next account plans as usual.
        testing::run(Notifications::reschedule({ev("meeting", "2025-03-05", "Планёрка")}, {}));
        QVERIFY(titles(f.queue).contains("Сегодня: Планёрка"));
        Notifications::setBackend(nullptr);
        core::setClock(nullptr);
    }

    // init reads the launch payload into openRecording. Before init no notice is shown. A ready
    // notice takes its id from the recording id and uses that id as its payload. A support reply
    // uses a fixed id and the payload "support".
    void launchPayloadAndNotices() {
        FakeFacility f;
        f.launch = QStringLiteral("rec-7");
        Notifications::setBackend(&f);
        Recording r;
        r.id = QStringLiteral("rec-5");
        r.title = QStringLiteral("Лекция");
        // The fake is set, but init has not run yet.
        testing::run(Notifications::recordingReady(r));  // not set up: nothing
        QVERIFY(f.shown.isEmpty());
        testing::run(Notifications::init());
        QCOMPARE(Notifications::openRecording.value(), std::optional<QString>(QStringLiteral("rec-7")));
        testing::run(Notifications::recordingReady(r));
        testing::run(Notifications::supportReply(QStringLiteral("Мы рядом")));
        QCOMPARE(f.shown.size(), 2);
        QCOMPARE(f.shown[0], (Notice{noticeId("rec-5"), "Итог готов", "Лекция", QStringLiteral("rec-5")}));
        // Support replies always use this id, so each new reply replaces the one before.
        QCOMPARE(f.shown[1], (Notice{7001, "Ответ поддержки", "Мы рядом", QStringLiteral("support")}));
        NotifSettings s;
        s.ready = false;
        // With ready switched off, recording notices stop but support replies are still shown, so
        // only one more notice arrives.
        testing::run(Notifications::save(s));
        testing::run(Notifications::recordingReady(r));
        testing::run(Notifications::supportReply(QStringLiteral("Ещё")));
        QCOMPARE(f.shown.size(), 3);
        QCOMPARE(f.shown.last().title, QStringLiteral("Ответ поддержки"));
        Notifications::setBackend(nullptr);
    }
};

// A core application is still made, because the service's delays and coroutines need an event
// loop.
QTEST_GUILESS_MAIN(NotifyPlanTest)
#include "test_notify_plan.moc"
