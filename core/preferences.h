#pragma once
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace core {

// The per-user key/value store. Values are JSON values kept in one file that is rewritten whole and atomically
// on every change, so a crash leaves either the old or the new file. Reads come from memory.
class Preferences {
public:
    static Preferences& instance();

    [[nodiscard]] bool contains(const QString& key) const;
    [[nodiscard]] QJsonValue value(const QString& key) const;
    [[nodiscard]] std::optional<QString> string(const QString& key) const;
    [[nodiscard]] std::optional<bool> boolean(const QString& key) const;
    // Whole numbers only; a stored fraction is truncated, any other type counts as missing.
    [[nodiscard]] std::optional<qint64> integer(const QString& key) const;
    [[nodiscard]] std::optional<QStringList> stringList(const QString& key) const;
    [[nodiscard]] QStringList keys() const;

    // Each write throws core::Error when the file cannot be written; memory then keeps the old value.
    void set(const QString& key, const QJsonValue& value);
    void remove(const QString& key);

    // The file behind the store. Tests point it at a folder of their own; KELVORA_PREFS_DIR does the same for a
    // whole process.
    [[nodiscard]] QString filePath() const;
    void useFolder(const QString& folder);

private:
    Preferences();
    void load();
    void save(const QVariantMap& next);
    QString path_;
    QVariantMap values_;
};

}  // namespace core
