// The desktop's colour scheme, read from a settings portal on a private session bus and followed when it
// changes.
#include "kit/system_scheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The well-known name, object path and interface of the settings portal. The fake is registered
// under the first two, and the test's change signals carry all three.
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");

// Answers Read as the desktop portal does: the value wrapped in a variant.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // Value the fake returns for the colour-scheme key. The test reads 1 as a dark preference, 2
    // as a light one and 0 as no preference.
    uint scheme = 1;
    // Counts every Read call, whatever the key, so the test can check that the scheme asks only
    // once.
    int reads = 0;
public slots:
    // Reached over D-Bus because the object is registered with ExportAllSlots. The reply is a
    // variant holding another variant that holds the uint. Any other namespace or key gets an
    // empty string instead.
    QDBusVariant Read(const QString& ns, const QString& key) {
        ++reads;
        if (ns == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme"))
            return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(scheme))));
        return QDBusVariant(QVariant(QString()));
    }
};

}  // namespace

class SystemSchemeTest : public QObject {
    Q_OBJECT

    QProcess bus_;
    FakePortal portal_;
    // Held in an optional because QDBusConnection has no default constructor. It is the portal's
    // own named connection, kept apart from the session connection the scheme opens.
    std::optional<QDBusConnection> portalBus_;

private slots:
    void initTestCase() {
        // With --nofork the daemon stays the QProcess child, so kill() stops it. With
        // --print-address it writes its address as one line on stdout, which is read just below.
        bus_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                   QStringLiteral("--print-address")});
        // waitForStarted fails when the program cannot be launched, so the test is skipped rather
        // than failed.
        if (!bus_.waitForStarted(5000)) QSKIP("dbus-daemon is not installed");
        QVERIFY(bus_.waitForReadyRead(5000));
        const QByteArray address = bus_.readLine().trimmed();
        QVERIFY(!address.isEmpty());
        // The scheme reader uses the session bus, opened on first use: point it at the private one.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        // Registering the portal object and the well-known service on this connection sends the
        // scheme's Read to portal_. Signals from this connection then come from the name's owner.
        portalBus_ = QDBusConnection::connectToBus(QString::fromLatin1(address), QStringLiteral("portal"));
        QVERIFY(portalBus_->isConnected());
        QVERIFY(portalBus_->registerObject(kPath, &portal_, QDBusConnection::ExportAllSlots));
        QVERIFY(portalBus_->registerService(kService));
    }

    void cleanupTestCase() {
        // The named connection is dropped before the daemon is killed. The daemon is then waited
        // for, so no child process outlives the test.
        if (portalBus_) QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
        bus_.kill();
        bus_.waitForFinished(5000);
    }

    void readsThePreferenceThenFollowsIt() {
        auto& scheme = kit::SystemScheme::instance();
        // QTRY because the first read may finish later. It waits until some value is known.
        QTRY_VERIFY(scheme.prefersDark().has_value());
        QCOMPARE(portal_.reads, 1);
        // The fake's initial value 1 maps to dark.
        QCOMPARE(scheme.prefersDark(), std::optional<bool>(true));

        QSignalSpy changed(&scheme, &kit::SystemScheme::changed);
        auto signal = [&](const QString& ns, const QString& key, uint value) {
            QDBusMessage m = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("SettingChanged"));
            m << ns << key << QVariant::fromValue(QDBusVariant(QVariant(value)));
            QVERIFY(portalBus_->send(m));
        };
        // Another client of the bus cannot change the scheme.
        {
            // A separate named connection gets its own unique bus name. Its well-formed signal
            // with value 0 is therefore sent by something other than the portal's owner.
            auto other = QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("other"));
            QDBusMessage m = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("SettingChanged"));
            m << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
              << QVariant::fromValue(QDBusVariant(QVariant(0u)));
            QVERIFY(other.send(m));
            QDBusConnection::disconnectFromBus(QStringLiteral("other"));
        }
        // Another setting changing leaves the scheme alone.
        signal(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("accent-color"), 2);
        signal(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 2);
        // Value 2 maps to light. QTRY because the signal reaches the scheme through the event
        // loop.
        QTRY_COMPARE(scheme.prefersDark(), std::optional<bool>(false));
        QCOMPARE(changed.count(), 1);  // the other client's "no preference" never counted
        signal(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 0);
        // Value 0 clears the preference to an empty optional. This is the second change, after the
        // switch to light.
        QTRY_VERIFY(!scheme.prefersDark().has_value());
        QCOMPARE(changed.count(), 2);
    }
};

// A GUI-less main is enough here: the test needs only D-Bus and signals, not widgets.
QTEST_GUILESS_MAIN(SystemSchemeTest)
#include "test_system_scheme.moc"
