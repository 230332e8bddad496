/*
 * Holds the per-user settings in memory as a map loaded from one JSON file, whose folder comes
 * from an environment variable, the platform's config location or a folder under home, in that
 * order. Each write builds a changed copy of the map and writes the whole copy through save; the
 * copy is adopted only after the file commits. The typed readers convert a stored value and report
 * a type mismatch as none.
 */
#include "core/preferences.h"

#include "core/error.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

namespace core {

Preferences& Preferences::instance() {
    static Preferences prefs;
    return prefs;
}

Preferences::Preferences() {
    QString folder = qEnvironmentVariable("KELVORA_PREFS_DIR");
    if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    // The home fallback applies only when the platform reports no writable config location.
    if (folder.isEmpty()) folder = QDir::homePath() + QStringLiteral("/.config/Kelvora");
    useFolder(folder);
}

void Preferences::useFolder(const QString& folder) {
    path_ = QDir(folder).filePath(QStringLiteral("preferences.json"));
    load();
}

QString Preferences::filePath() const { return path_; }

void Preferences::load() {
    // Cleared first, so a missing or unreadable file, or a switch of folder through useFolder,
    // leaves no keys from an earlier file.
    values_.clear();
    QFile f(path_);
    if (!f.open(QIODevice::ReadOnly)) return;
    // A damaged file reads as empty preferences: every reader has a default.
    const auto doc = QJsonDocument::fromJson(f.readAll());
    // A valid document whose top level is a list is ignored in the same way.
    if (doc.isObject()) values_ = doc.object().toVariantMap();
}

void Preferences::save(const QVariantMap& next) {
    QDir().mkpath(QFileInfo(path_).absolutePath());
    QSaveFile f(path_);
    if (!f.open(QIODevice::WriteOnly)) throw Error(QStringLiteral("Не удалось сохранить настройки: ") + f.errorString());
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write(QJsonDocument(QJsonObject::fromVariantMap(next)).toJson(QJsonDocument::Compact));
    if (!f.commit()) throw Error(QStringLiteral("Не удалось сохранить настройки: ") + f.errorString());
    // Memory changes only after the commit succeeded, so a thrown error leaves the old map in
    // place.
    values_ = next;
}

bool Preferences::contains(const QString& key) const { return values_.contains(key); }

QJsonValue Preferences::value(const QString& key) const {
    auto it = values_.constFind(key);
    // Undefined marks a missing key, which stays distinct from a stored null that comes back as a
    // null value.
    return it == values_.constEnd() ? QJsonValue(QJsonValue::Undefined) : QJsonValue::fromVariant(*it);
}

std::optional<QString> Preferences::string(const QString& key) const {
    const auto v = value(key);
    if (!v.isString()) return std::nullopt;
    return v.toString();
}

std::optional<bool> Preferences::boolean(const QString& key) const {
    const auto v = value(key);
    if (!v.isBool()) return std::nullopt;
    return v.toBool();
}

std::optional<qint64> Preferences::integer(const QString& key) const {
    const auto v = value(key);
    if (!v.isDouble()) return std::nullopt;
    // Truncation is toward zero: a stored 2.7 reads as 2 and -2.7 as -2.
    return static_cast<qint64>(v.toDouble());
}

std::optional<QStringList> Preferences::stringList(const QString& key) const {
    const auto v = value(key);
    if (!v.isArray()) return std::nullopt;
    QStringList out;
    for (const auto& e : v.toArray()) {
        // One non-text element makes the whole list count as missing, e.g. ["a", 1] gives none.
        if (!e.isString()) return std::nullopt;
        out << e.toString();
    }
    return out;
}

QStringList Preferences::keys() const { return values_.keys(); }

void Preferences::set(const QString& key, const QJsonValue& value) {
    QVariantMap next = values_;
    next.insert(key, value.toVariant());
    save(next);
}

void Preferences::remove(const QString& key) {
    // Removing an absent key writes no file and so cannot throw.
    if (!values_.contains(key)) return;
    QVariantMap next = values_;
    next.remove(key);
    save(next);
}

}  // namespace core
