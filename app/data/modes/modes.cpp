/*
 * Holds the fixed table of eight recording modes and the separate "auto" mode, and maps a mode id
 * to its entry, to the kind of shelf it fills, to whether a shelf kind suits it, and to the short
 * list of modes offered first. The table and the auto entry are function-local statics built on
 * first use, so the returned references and span stay valid for the whole run. folderKindForMode
 * and folderFitsMode both use isStudyMode, so lesson, lecture and seminar always pair with
 * "subject" shelves. quickModes reads each role's modes through roleById.
 */
#include "app/data/modes/modes.h"

#include "app/data/modes/roles.h"

#include <array>

namespace app {

namespace {

const std::array<RecMode, 8>& table() {
    static const std::array<RecMode, 8> t{{
        {QStringLiteral("lesson"), QStringLiteral("Урок"), QStringLiteral("menu_book"), QColor::fromRgba(0xFF4F8BFF)},
        {QStringLiteral("lecture"), QStringLiteral("Лекция"), QStringLiteral("school"), QColor::fromRgba(0xFF8B7CFF)},
        {QStringLiteral("seminar"), QStringLiteral("Семинар"), QStringLiteral("forum"), QColor::fromRgba(0xFF3FB8AF)},
        {QStringLiteral("meeting"), QStringLiteral("Встреча"), QStringLiteral("groups"), QColor::fromRgba(0xFF2FA36B)},
        {QStringLiteral("call"), QStringLiteral("Звонок"), QStringLiteral("call"), QColor::fromRgba(0xFFE07B2E)},
        {QStringLiteral("interview"), QStringLiteral("Собеседование"), QStringLiteral("badge"),
         QColor::fromRgba(0xFFD6487A)},
        {QStringLiteral("sales"), QStringLiteral("Продажи"), QStringLiteral("handshake"), QColor::fromRgba(0xFFC79A1E)},
        {QStringLiteral("tutor"), QStringLiteral("Репетитор"), QStringLiteral("person"), QColor::fromRgba(0xFF6A7BFF)},
    }};
    return t;
}

bool isStudyMode(const QString& m) {
    return m == QLatin1String("lesson") || m == QLatin1String("lecture") || m == QLatin1String("seminar");
}

}  // namespace

std::span<const RecMode> recModes() { return table(); }

const RecMode& autoMode() {
    static const RecMode a{QStringLiteral("auto"), QStringLiteral("Запись"), QStringLiteral("graphic_eq"),
                           QColor::fromRgba(0xFF7A8CA3)};
    return a;
}

// Example: "auto" gives the auto entry, which is not in the table; "xyz" or no id finds nothing in
// the scan and falls through to the search for "meeting".
const RecMode& modeById(const std::optional<QString>& id) {
    if (id && *id == QLatin1String("auto")) return autoMode();
    const auto& t = table();
    if (id)
        for (const auto& m : t)
            if (m.id == *id) return m;
    for (const auto& m : t)
        if (m.id == QLatin1String("meeting")) return m;
    // Index 3 is the "meeting" entry; this return is reached only if that id were taken out of the
    // table.
    return t[3];
}

QString folderKindForMode(const QString& modeId, const QStringList& roleIds) {
    if (isStudyMode(modeId)) return QStringLiteral("subject");
    if (modeId == QLatin1String("tutor")) return QStringLiteral("tutor");
    if (modeId == QLatin1String("interview")) return QStringLiteral("hr");
    if (modeId == QLatin1String("sales")) return QStringLiteral("sales");
    // Meetings, calls and other modes take the first role that is not school or student: roles
    // {"school","hr"} give "hr", while {"student"} alone gives "other".
    for (const auto& r : roleIds)
        if (r != QLatin1String("school") && r != QLatin1String("student")) return r;
    return QStringLiteral("other");
}

bool folderFitsMode(const std::optional<QString>& kind, const QString& modeId) {
    if (!kind || kind->isEmpty()) return true;
    const QString& k = *kind;
    // Example: kind "hr" with mode "call" falls to the last line and fits; kind "subject" with
    // "meeting" does not fit.
    if (isStudyMode(modeId)) return k == QLatin1String("subject");
    if (modeId == QLatin1String("tutor")) return k == QLatin1String("tutor") || k == QLatin1String("subject");
    if (modeId == QLatin1String("interview")) return k == QLatin1String("hr");
    if (modeId == QLatin1String("sales")) return k == QLatin1String("sales");
    return k != QLatin1String("subject");
}

// Example: roles {"hr","sales"} give interview, meeting, call from hr, then only sales from sales
// (call and meeting are already present), so four in all. An unknown role id counts as "other"
// through roleById and adds its modes.
QStringList quickModes(const QStringList& roleIds) {
    QStringList out;
    for (const auto& r : roleIds)
        for (const auto& m : roleById(r).modes)
            if (!out.contains(m)) out << m;
    // Every role in the table has modes, so the list is empty only when roleIds is.
    if (out.isEmpty())
        return {QStringLiteral("meeting"), QStringLiteral("lecture"), QStringLiteral("lesson"), QStringLiteral("call")};
    return out.mid(0, 4);
}

}  // namespace app
