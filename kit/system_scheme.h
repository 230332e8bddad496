#pragma once
#include <QObject>
#include <QDBusVariant>
#include <QVariant>
#include <optional>

namespace kit {

// The desktop's colour-scheme preference, read from the freedesktop settings portal
// (org.freedesktop.appearance / color-scheme) and followed through its SettingChanged signal. Without a session
// bus or a portal there is no preference, and the caller falls back to light. Only the portal's own changes count:
// a signal from another client of the bus is ignored.
class SystemScheme : public QObject {
    Q_OBJECT
public:
    static SystemScheme& instance();
    // True for "prefer dark", false for "prefer light", none for no preference (or no portal, or not yet known).
    [[nodiscard]] std::optional<bool> prefersDark() const { return dark_; }
    // The portal's value as it arrives (a uint, possibly wrapped in D-Bus variants): 1 dark, 2 light, else none.
    static std::optional<bool> fromPortalValue(const QVariant& v);

signals:
    void changed();

public slots:
    // Called by the bus (QtDBus delivers only to public slots).
    void onSettingChanged(const QString& ns, const QString& key, const QDBusVariant& value);

private:
    SystemScheme();
    void read();
    void setValue(std::optional<bool> v);
    std::optional<bool> dark_;
};

}  // namespace kit
