#pragma once
// The shelves onboarding proposes per role, and the batch it creates from the user's choices.
#include "app/data/repo/repo.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

namespace app {

// The ten university subjects offered to students, in order.
const QStringList& universitySubjects();
// What a role offers as shelves: school subjects of the grade, the university subjects, or the role's own names.
QStringList roleOptions(const QString& roleId, int grade);
// The kind of a shelf created for a role: "subject" for school and student, otherwise the role id itself.
QString shelfKindForRole(const QString& roleId);

// The new shelves for the chosen roles, in pick order: per role the switched-on options (in option order, those
// of the grade for school) and then the own entries. A name already taken, in any letter case, by an existing
// shelf or by an earlier candidate is skipped; colours continue the palette after the existing shelves, counted
// as distinct lower-cased names.
QList<Repo::NewFolder> buildShelfBatch(const QStringList& existingNames, const QStringList& picked,
                                       const QHash<QString, QSet<QString>>& picks,
                                       const QHash<QString, QStringList>& own, int grade);

// The aliases typed as one comma-separated text: each trimmed, blanks dropped, in order.
QStringList splitAliases(const QString& text);

}  // namespace app
