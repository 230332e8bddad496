// The notification settings page over the real notification service and preferences in a private folder, with a
// notification facility that keeps what is scheduled: the defaults of fresh preferences, a switch or an hour that
// re-plans the pending reminders at once, the values read back by a new run, a published change shown without
// being written back, and a store that fails leaving the page showing what is in force.
#include "app/data/notify/notifications.h"
#include "app/organiser/notifications_screen.h"
#include "core/clock.h"
#include "core/preferences.h"
#include "kit/choice.h"
#include "kit/kit.h"
#include "support/coro_test.h"

#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using app::NotificationsScreen;
using Kind = NotificationsScreen::Kind;

namespace {

const QTimeZone kMoscow("Europe/Moscow");

// Keeps the scheduled notices as the platform would until they are shown.
class KeptNotices : public app::NotificationBackend {
public:
    QList<app::PendingNotice> queue;
    QCoro::Task<> initialize(TapHandler) override { co_return; }
    QCoro::Task<std::optional<QString>> launchPayload() override { co_return std::nullopt; }
    QCoro::Task<> show(app::Notice) override { co_return; }
    QCoro::Task<> schedule(app::Notice n, QDateTime utc) override {
        queue.removeIf([&](const app::PendingNotice& p) { return p.notice.id == n.id; });
        queue.append({n, utc});
        co_return;
    }
    QCoro::Task<QList<app::PendingNotice>> pending() override {
        QList<app::PendingNotice> copy = queue;
        co_return copy;
    }
    QCoro::Task<> cancel(int id) override {
        queue.removeIf([&](const app::PendingNotice& p) { return p.notice.id == id; });
        co_return;
    }
    // "title @ local time" of every pending notice, sorted.
    QStringList described() const {
        QStringList out;
        for (const auto& p : queue)
            out << p.notice.title + QStringLiteral(" @ ") + p.at.toTimeZone(kMoscow).toString(QStringLiteral("dd HH:mm"));
        out.sort();
        return out;
    }
};

app::EventItem dated(const QString& kind, const QDate& day, const QString& title, std::optional<QString> time = {}) {
    app::EventItem e;
    e.recordingId = QStringLiteral("rec-1");
    e.title = title;
    e.kind = kind;
    e.date = day.startOfDay();
    e.time = std::move(time);
    return e;
}

}  // namespace

class NotificationsScreenTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> prefs_;
    KeptNotices facility_;
    // Monday, 10 March 2025, early morning in Moscow.
    core::ManualClock clock_{QDateTime(QDate(2025, 3, 10), QTime(5, 0), kMoscow)};
    std::unique_ptr<QWidget> root_;
    NotificationsScreen* screen_ = nullptr;

    // A start of the application: the service set up afresh, reading the preferences.
    void start() {
        app::Notifications::setBackend(&facility_);
        testing::run(app::Notifications::init());
    }
    void open() {
        root_ = std::make_unique<QWidget>();
        kit::markOverlayRoot(root_.get());
        root_->resize(390, 844);
        screen_ = new NotificationsScreen(root_.get());
        screen_->resize(root_->size());
        root_->show();
    }
    void close() {
        screen_ = nullptr;
        root_.reset();
    }
    kit::Switch* sw(Kind k) const { return screen_->toggle(k); }
    static QStringList items(QComboBox* box) {
        QStringList out;
        for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
        return out;
    }
    static void pick(QComboBox* box, const QString& text) { box->setCurrentIndex(box->findText(text)); }
    // A week's plan: a test on Wednesday, a meeting without a time on Tuesday, a deadline on Thursday, and a task
    // of the user's own due on Friday.
    void plan() {
        const QDate mon(2025, 3, 10);
        app::TaskItem t;
        t.id = QStringLiteral("t1");
        t.text = QStringLiteral("Сдать отчёт");
        t.forMe = true;
        t.dueDate = mon.addDays(4).startOfDay();
        testing::run(app::Notifications::reschedule(
            {dated("test", mon.addDays(2), "Контрольная по физике"), dated("meeting", mon.addDays(1), "Планёрка"),
             dated("deadline", mon.addDays(3), "Заявка на грант")},
            {t}));
    }

private slots:
    void initTestCase() {
        QVERIFY(kMoscow.isValid());
        kit::motion().scale = 0;
        core::setClock(&clock_);
        app::Notifications::setTimeZone(kMoscow);
    }
    void init() {
        prefs_ = std::make_unique<QTemporaryDir>();
        core::Preferences::instance().useFolder(prefs_->path());
        facility_.queue.clear();
        start();
    }
    void cleanup() {
        close();
        app::Notifications::setBackend(nullptr);
    }
    void cleanupTestCase() { core::setClock(nullptr); }

    void freshPreferencesShowTheDefaults() {
        open();
        for (Kind k : {Kind::Ready, Kind::Tests, Kind::Meetings, Kind::Deadlines}) QVERIFY(sw(k)->isChecked());
        QVERIFY(!sw(Kind::Digest)->isChecked());
        QCOMPARE(items(screen_->morningHours()), (QStringList{"06:00", "07:00", "08:00", "09:00", "10:00"}));
        QCOMPARE(items(screen_->eveningHours()), (QStringList{"17:00", "18:00", "19:00", "20:00", "21:00", "22:00"}));
        QCOMPARE(screen_->morningHours()->currentText(), QStringLiteral("08:00"));
        QCOMPARE(screen_->eveningHours()->currentText(), QStringLiteral("19:00"));
        QCOMPARE(screen_->eveningHours()->currentData().toInt(), 19);
    }

    // Switching deadlines off takes away, at once, the task's reminders and those of events of other kinds; tests
    // and meetings keep theirs. A new morning hour moves every morning notice.
    void changesReplanAtOnce() {
        plan();
        const QStringList all{"Завтра: Заявка на грант @ 12 19:00", "Завтра: Контрольная по физике @ 11 19:00",
                              "Сегодня: Контрольная по физике @ 12 08:00", "Сегодня: Планёрка @ 11 08:00",
                              "Срок завтра @ 13 19:00", "Срок сегодня @ 14 08:00"};
        QCOMPARE(facility_.described(), all);
        open();
        sw(Kind::Deadlines)->click();
        QVERIFY(!app::Notifications::settings.value().deadlines);
        QTRY_COMPARE(facility_.described(), (QStringList{"Завтра: Контрольная по физике @ 11 19:00",
                                                         "Сегодня: Контрольная по физике @ 12 08:00",
                                                         "Сегодня: Планёрка @ 11 08:00"}));
        QVERIFY(!sw(Kind::Deadlines)->isChecked());

        pick(screen_->morningHours(), QStringLiteral("07:00"));
        QCOMPARE(app::Notifications::settings.value().morningHour, 7);
        QTRY_COMPARE(facility_.described(), (QStringList{"Завтра: Контрольная по физике @ 11 19:00",
                                                         "Сегодня: Контрольная по физике @ 12 07:00",
                                                         "Сегодня: Планёрка @ 11 07:00"}));
        // The other fields were left as they were.
        QVERIFY(app::Notifications::settings.value().tests && !app::Notifications::settings.value().digest);
        QCOMPARE(app::Notifications::settings.value().eveningHour, 19);
    }

    void valuesSurviveARestart() {
        open();
        sw(Kind::Ready)->click();
        sw(Kind::Digest)->click();
        pick(screen_->morningHours(), QStringLiteral("10:00"));
        pick(screen_->eveningHours(), QStringLiteral("22:00"));
        close();

        start();
        // The new run starts from the defaults and reads the stored values.
        QVERIFY(app::Notifications::isReady());
        open();
        QVERIFY(!sw(Kind::Ready)->isChecked());
        QVERIFY(sw(Kind::Digest)->isChecked());
        QVERIFY(sw(Kind::Tests)->isChecked() && sw(Kind::Meetings)->isChecked() && sw(Kind::Deadlines)->isChecked());
        QCOMPARE(screen_->morningHours()->currentText(), QStringLiteral("10:00"));
        QCOMPARE(screen_->eveningHours()->currentText(), QStringLiteral("22:00"));
    }

    // The page shows what is published and does not write it back as a change of its own.
    void publishedSettingsAreShownNotSaved() {
        open();
        app::NotifSettings s;
        s.meetings = false;
        s.eveningHour = 21;
        app::Notifications::settings.set(s);
        QVERIFY(!sw(Kind::Meetings)->isChecked());
        QCOMPARE(screen_->eveningHours()->currentText(), QStringLiteral("21:00"));
        QVERIFY(core::Preferences::instance().keys().isEmpty());

        // An hour this page does not offer is still shown as the one in force, in its place.
        s.morningHour = 5;
        app::Notifications::settings.set(s);
        QCOMPARE(screen_->morningHours()->currentText(), QStringLiteral("05:00"));
        QCOMPARE(screen_->morningHours()->itemText(0), QStringLiteral("05:00"));
        QVERIFY(core::Preferences::instance().keys().isEmpty());
    }

    // When the preferences cannot be written nothing is published: the switch goes back and the page says why.
    void aFailedStoreLeavesWhatIsInForce() {
        open();
        QFile blocker(prefs_->filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        core::Preferences::instance().useFolder(blocker.fileName() + QStringLiteral("/prefs"));
        sw(Kind::Tests)->click();
        QTRY_VERIFY(sw(Kind::Tests)->isChecked());
        QVERIFY(app::Notifications::settings.value().tests);
        auto* host = kit::SnackHost::of(screen_);
        QTRY_COMPARE(host->texts().size(), 1);
        QVERIFY2(host->texts()[0].startsWith(QStringLiteral("Не удалось сохранить")), qPrintable(host->texts()[0]));

        pick(screen_->eveningHours(), QStringLiteral("17:00"));
        QTRY_COMPARE(screen_->eveningHours()->currentText(), QStringLiteral("19:00"));
        QCOMPARE(app::Notifications::settings.value().eveningHour, 19);
    }
};

QTEST_MAIN(NotificationsScreenTest)
#include "test_notifications_screen.moc"
