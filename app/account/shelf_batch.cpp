/*
 * Turns onboarding's role choices into new shelves. roleOptions picks what each role offers and
 * shelfKindForRole the kind the shelves get; buildShelfBatch walks the picked roles, merging each
 * role's switched-on options with its own entries. One lower-cased set, seeded from the existing
 * shelves and grown with each accepted name, keeps names unique across roles. splitAliases is a
 * separate text helper.
 */
#include "app/account/shelf_batch.h"

#include "app/data/modes/roles.h"
#include "app/theme/theme.h"

namespace app {

const QStringList& universitySubjects() {
    static const QStringList list{
        QStringLiteral("Математический анализ"), QStringLiteral("Линейная алгебра"), QStringLiteral("Программирование"),
        QStringLiteral("История России"), QStringLiteral("Философия"), QStringLiteral("Экономика"),
        QStringLiteral("Английский язык"), QStringLiteral("Физика"), QStringLiteral("Право"), QStringLiteral("Психология")};
    return list;
}

QStringList roleOptions(const QString& roleId, int grade) {
    if (roleId == QLatin1String("school")) return schoolSubjects(grade);
    if (roleId == QLatin1String("student")) return universitySubjects();
    return roleById(roleId).folderNames;
}

QString shelfKindForRole(const QString& roleId) {
    if (roleId == QLatin1String("school") || roleId == QLatin1String("student")) return QStringLiteral("subject");
    return roleId;
}

QList<Repo::NewFolder> buildShelfBatch(const QStringList& existingNames, const QStringList& picked,
                                       const QHash<QString, QSet<QString>>& picks,
                                       const QHash<QString, QStringList>& own, int grade) {
    // Existing names are compared as stored (not trimmed), only their letter case is ignored.
    QSet<QString> taken;
    for (const QString& n : existingNames) taken.insert(n.toLower());
    // k starts at the number of distinct lower-cased existing names, so existing "Physics" and
    // "physics" count once; with three distinct existing shelves the first new shelf takes palette
    // colour 3, the next colour 4.
    int k = int(taken.size());

    QList<Repo::NewFolder> batch;
    for (const QString& role : picked) {
        QStringList candidates;
        const QSet<QString> on = picks.value(role);
        // Walking the role's options rather than the set keeps option order; a switched-on entry
        // that the options don't list is dropped, while own entries are appended unfiltered.
        for (const QString& option : roleOptions(role, grade))
            if (on.contains(option)) candidates << option;
        candidates << own.value(role);
        const QString kind = shelfKindForRole(role);
        for (const QString& name : candidates) {
            const QString key = name.toLower();
            // Own entries go through the same check, so an own "Физика" next to a switched-on
            // "физика" adds only the first.
            if (taken.contains(key)) continue;
            taken.insert(key);
            batch.append({name, shelfPaletteColor(k), kind});
            ++k;
        }
    }
    return batch;
}

QStringList splitAliases(const QString& text) {
    QStringList out;
    // Empty pieces are dropped after trimming: "a, ,b," gives ["a", "b"].
    for (const QString& piece : text.split(QLatin1Char(','))) {
        const QString t = piece.trimmed();
        if (!t.isEmpty()) out << t;
    }
    return out;
}

}  // namespace app
