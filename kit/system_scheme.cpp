/*
 * Tracks the desktop colour-scheme preference through the settings portal on the session bus. The
 * constructor subscribes to the portal's SettingChanged signal, watches the portal's bus name and
 * starts an asynchronous Read. Replies and signals both pass through fromPortalValue, which
 * unwraps variant layers into true, false or none, and then through setValue, which emits changed
 * only when the value differs. With no session bus nothing is subscribed and the preference stays
 * none.
 */
#include "kit/system_scheme.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

namespace kit {
namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");
}  // namespace

SystemScheme& SystemScheme::instance() {
    static auto* s = new SystemScheme;  // lives as long as the process; the bus may still call it at exit
    return *s;
}

SystemScheme::SystemScheme() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    // QtDBus matches the slot by its parameter types' names, known only once registered; it finds only public
    // slots, by their signature written without spaces.
    qRegisterMetaType<QDBusVariant>();
    bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                SLOT(onSettingChanged(QString,QString,QDBusVariant)));
    // A portal that starts (or restarts) later is read again.
    auto* watcher = new QDBusServiceWatcher(kService, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    // When the portal's owner goes away the preference is cleared; a new owner is asked again.
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                if (newOwner.isEmpty()) setValue(std::nullopt);
                else read();
            });
    read();
}

std::optional<bool> SystemScheme::fromPortalValue(const QVariant& value) {
    QVariant v = value;
    // Read() wraps the value in one variant, older portals in two.
    for (int i = 0; i < 3; ++i) {
        if (v.metaType() == QMetaType::fromType<QDBusVariant>()) {
            v = v.value<QDBusVariant>().variant();
        } else if (v.metaType() == QMetaType::fromType<QDBusArgument>()) {
            const auto arg = v.value<QDBusArgument>();
            if (arg.currentType() != QDBusArgument::VariantType) break;
            QDBusVariant inner;
            arg >> inner;
            v = inner.variant();
        } else {
            break;
        }
    }
    bool ok = false;
    const uint n = v.toUInt(&ok);
    // Only a value typed uint or int counts; a string such as "1" converts but is still rejected.
    if (!ok || (v.metaType() != QMetaType::fromType<uint>() && v.metaType() != QMetaType::fromType<int>()))
        return std::nullopt;
    if (n == 1) return true;
    if (n == 2) return false;
    return std::nullopt;
}

void SystemScheme::read() {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    call << kNamespace << kKey;
    // The reply is awaited for up to 2000 ms without blocking; the watcher stays parented to this
    // object until its finished handler deletes it.
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        // An error, a timeout or an empty reply leaves the current preference as it was.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
        setValue(fromPortalValue(reply.arguments().first()));
    });
}

void SystemScheme::onSettingChanged(const QString& ns, const QString& key, const QDBusVariant& value) {
    if (ns != kNamespace || key != kKey) return;
    setValue(fromPortalValue(value.variant()));
}

void SystemScheme::setValue(std::optional<bool> v) {
    // Repeated reads of the same value emit nothing.
    if (v == dark_) return;
    dark_ = v;
    emit changed();
}

}  // namespace kit
