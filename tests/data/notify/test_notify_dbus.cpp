// Notices over D-Bus: a fake notification service on a private session bus started by this test sees what the
// application sends, and its "default" action (a click on the notice) names what to open.
#include "app/data/notify/notifications.h"
#include "app/data/notify/notify_dbus.h"
#include "core/clock.h"
#include "core/preferences.h"
#include "support/coro_test.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace app;

namespace {

struct Shown {
    QString app;
    uint replaces = 0;
    QString icon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int timeout = 0;
    uint id = 0;
};

class FakeNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QList<Shown> shown;
    QList<uint> closed;
    QStringList caps{QStringLiteral("actions"), QStringLiteral("body")};
    uint next = 100;

public slots:
    uint Notify(const QString& app, uint replaces, const QString& icon, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap& hints, int timeout) {
        const uint id = replaces ? replaces : next++;
        shown.append({app, replaces, icon, summary, body, actions, hints, timeout, id});
        return id;
    }
    QStringList GetCapabilities() { return caps; }
    void CloseNotification(uint id) {
        closed.append(id);
        emit NotificationClosed(id, 3);
    }

signals:
    void ActionInvoked(uint id, const QString& action);
    void NotificationClosed(uint id, uint reason);
};

}  // namespace

class NotifyDbusTest : public QObject {
    Q_OBJECT
    QProcess daemon_;
    QString address_;
    QTemporaryDir prefs_;
    FakeNotificationService service_;
    std::optional<QDBusConnection> serverBus_;

    void tap(uint id, const QString& action = QStringLiteral("default")) { emit service_.ActionInvoked(id, action); }

private slots:
    void initTestCase() {
        core::Preferences::instance().useFolder(prefs_.path());
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--print-address"), QStringLiteral("--nofork")});
        QVERIFY2(daemon_.waitForStarted(), "dbus-daemon is needed");
        QVERIFY(daemon_.waitForReadyRead(5000));
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        QVERIFY(!address_.isEmpty());
        // The application's own connection is the session bus, which is now this private one.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());
        serverBus_ = QDBusConnection::connectToBus(address_, QStringLiteral("fake-notification-service"));
        QVERIFY(serverBus_->isConnected());
        QVERIFY(serverBus_->registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service_,
                                           QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        QVERIFY(serverBus_->registerService(QStringLiteral("org.freedesktop.Notifications")));
    }

    void cleanupTestCase() {
        Notifications::setBackend(nullptr);
        daemon_.terminate();
        daemon_.waitForFinished(3000);
    }

    // Through the service as the application sets it up: the platform's facility on the session bus.
    void noticesAndTaps() {
        testing::run(Notifications::init());
        QVERIFY(Notifications::isReady());

        Recording r;
        r.id = QStringLiteral("rec-42");
        r.title = QStringLiteral("Созвон с командой <важно> & срочно");
        testing::run(Notifications::recordingReady(r));
        QTRY_COMPARE(service_.shown.size(), 1);
        const Shown ready = service_.shown.last();
        QCOMPARE(ready.app, QStringLiteral("Келвора"));
        QCOMPARE(ready.summary, QStringLiteral("Итог готов"));
        QCOMPARE(ready.body, r.title);  // the service reads no markup: the text goes as it is
        QVERIFY(ready.actions.contains(QStringLiteral("default")));
        QCOMPARE(ready.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("net.kelvora.app"));

        QVERIFY(!Notifications::openRecording.value());
        tap(ready.id, QStringLiteral("other-action"));
        QTest::qWait(100);
        QVERIFY(!Notifications::openRecording.value());
        tap(ready.id);
        QTRY_COMPARE(Notifications::openRecording.value().value_or(QString()), QStringLiteral("rec-42"));
        Notifications::openRecording.set(std::nullopt);

        // Support replies share one notice, each replacing the one before.
        testing::run(Notifications::supportReply(QStringLiteral("Здравствуйте! Проверили запись.")));
        testing::run(Notifications::supportReply(QStringLiteral("Всё исправлено.")));
        QTRY_COMPARE(service_.shown.size(), 3);
        QCOMPARE(service_.shown[1].summary, QStringLiteral("Ответ поддержки"));
        QCOMPARE(service_.shown[1].body, QStringLiteral("Здравствуйте! Проверили запись."));
        QCOMPARE(service_.shown[2].replaces, service_.shown[1].id);
        QCOMPARE(service_.shown[2].body, QStringLiteral("Всё исправлено."));
        tap(service_.shown[2].id);
        QTRY_COMPARE(Notifications::openRecording.value().value_or(QString()), QStringLiteral("support"));
        Notifications::openRecording.set(std::nullopt);

        // A signal from any other program on the bus is not the notification service's, and opens nothing.
        auto other = QDBusConnection::connectToBus(address_, QStringLiteral("impostor"));
        QDBusMessage forged = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                         QStringLiteral("org.freedesktop.Notifications"),
                                                         QStringLiteral("ActionInvoked"));
        forged << ready.id << QStringLiteral("default");
        QVERIFY(other.send(forged));
        QTest::qWait(200);
        QVERIFY(!Notifications::openRecording.value());
        QDBusConnection::disconnectFromBus(QStringLiteral("impostor"));

        // A closed notice is forgotten: a late tap on its id opens nothing.
        emit service_.NotificationClosed(ready.id, 2);
        QTest::qWait(100);
        tap(ready.id);
        QTest::qWait(100);
        QVERIFY(!Notifications::openRecording.value());
    }

    // Scheduled notices wait in the program and are shown when their moment comes; the digest opens nothing.
    void scheduledNoticesFire() {
        core::ManualClock clock(QDateTime(QDate(2025, 3, 27), QTime(6, 0), QTimeZone("Europe/Berlin")));
        core::setClock(&clock);
        DbusNotifications facility(QDBusConnection::sessionBus());
        std::optional<QString> opened;
        testing::run(facility.initialize([&](const std::optional<QString>& p) { opened = p.value_or("<none>"); }));

        const auto soon = clock.now().addSecs(3600).toUTC();
        testing::run(facility.schedule({11, "Доброе утро! План на сегодня", "Ничего срочного — хорошего дня", {}}, soon.addSecs(60)));
        testing::run(facility.schedule({12, "Через час: Встреча", "Посмотрите, о чём договорились в прошлый раз", "rec-1"}, soon));
        testing::run(facility.schedule({13, "Срок завтра", "Отчёт", {}}, soon.addDays(1)));
        testing::run(facility.cancel(13));
        auto pending = testing::run(facility.pending());
        QCOMPARE(pending.size(), 2);
        QCOMPARE(pending[0].notice.id, 12);  // soonest first

        const int before = service_.shown.size();
        facility.fireDue();
        QTest::qWait(100);
        QCOMPARE(service_.shown.size(), before);  // not yet
        clock.advance(std::chrono::minutes(61));
        facility.fireDue();
        QTRY_COMPARE(service_.shown.size(), before + 2);
        QCOMPARE(service_.shown[before].summary, QStringLiteral("Через час: Встреча"));
        QCOMPARE(service_.shown[before + 1].summary, QStringLiteral("Доброе утро! План на сегодня"));
        QVERIFY(testing::run(facility.pending()).isEmpty());
        QTest::qWait(100);  // the service's replies reach the program before the user could click

        tap(service_.shown[before + 1].id);
        QTRY_VERIFY(opened.has_value());
        QCOMPARE(*opened, QStringLiteral("<none>"));  // the service maps it; Notifications opens nothing for it
        core::setClock(nullptr);
    }

    // Where the service reads markup in the body, the text is escaped so it shows as written. When the program
    // goes, what it has shown stays on the desktop until the user dismisses it: an unread reminder is not withdrawn.
    void markupIsEscapedAndShownNoticesOutliveTheProgram() {
        service_.caps << QStringLiteral("body-markup");
        auto facility = std::make_unique<DbusNotifications>(QDBusConnection::sessionBus());
        testing::run(facility->initialize({}));
        testing::run(facility->show({5, "Итог готов", "<b>Бюджет</b> & план", "rec-3"}));
        QCOMPARE(service_.shown.last().body, QStringLiteral("&lt;b&gt;Бюджет&lt;/b&gt; &amp; план"));
        service_.caps.removeAll(QStringLiteral("body-markup"));
        testing::run(facility->show({6, "Завтра: Экзамен", "Повторим? Откройте конспект и пройдите тест", {}}));
        const uint a = service_.shown[service_.shown.size() - 2].id;
        const uint b = service_.shown.last().id;
        facility.reset();
        // A round trip on the bus: whatever the facility sent on its way out has reached the service by now.
        QDBusMessage ping = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                                           QStringLiteral("/org/freedesktop/Notifications"),
                                                           QStringLiteral("org.freedesktop.Notifications"),
                                                           QStringLiteral("GetCapabilities"));
        QCOMPARE(QDBusConnection::sessionBus().call(ping, QDBus::BlockWithGui, 5000).type(), QDBusMessage::ReplyMessage);
        QTest::qWait(100);
        QVERIFY(!service_.closed.contains(a));
        QVERIFY(!service_.closed.contains(b));
    }

    void noBusLeavesTheServiceInert() {
        DbusNotifications facility(QDBusConnection(QStringLiteral("no-such-connection")));
        QVERIFY_THROWS_EXCEPTION(std::exception, testing::run(facility.initialize({})));
    }
};

QTEST_GUILESS_MAIN(NotifyDbusTest)
#include "test_notify_dbus.moc"
