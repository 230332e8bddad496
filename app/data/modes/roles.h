#pragma once
// User roles: which modes are offered first and which shelves are proposed at onboarding.
#include <QString>
#include <QStringList>
#include <optional>
#include <span>

namespace app {

struct Role {
    QString id;
    QString title;
    QString subtitle;
    // A Material icon name, rounded style.
    QString icon;
    QString defaultMode;
    // Shelves proposed at onboarding, in order (school and student take subjects instead).
    QStringList folderNames;
    // Mode ids offered first, in order.
    QStringList modes;
};

// The roles in display order; the last one is "other".
std::span<const Role> roles();
// The entry with the id; an unknown id (or none) gives the last entry, "other".
const Role& roleById(const std::optional<QString>& id);

// The school subjects taught in a grade, in order.
QStringList schoolSubjects(int grade);

}  // namespace app
