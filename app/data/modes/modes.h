#pragma once
// Recording modes: what kind of talk a recording is, so the server knows how to summarise it.
#include <QColor>
#include <QString>
#include <QStringList>
#include <optional>
#include <span>

namespace app {

struct RecMode {
    QString id;
    QString title;
    // A Material icon name, rounded style ("menu_book"), drawn from the kit's icon font.
    QString icon;
    QColor color;
};

// The modes in display order. "auto" is not among them.
std::span<const RecMode> recModes();
// The mode in which the server chooses the kind of talk.
const RecMode& autoMode();

// "auto" gives the auto mode; a known id its entry; an unknown id, or none, the entry of "meeting".
const RecMode& modeById(const std::optional<QString>& id);

// The kind of a shelf made while recording in a mode: lessons go to subjects, interviews to "hr", and so on;
// meetings and calls take the user's first role that is not school or student, else "other".
QString folderKindForMode(const QString& modeId, const QStringList& roleIds);
// Whether a shelf of the kind suits a recording in the mode; a shelf without a kind suits everything.
bool folderFitsMode(const std::optional<QString>& kind, const QString& modeId);
// Up to four modes offered first: the roles' modes in role order without repeats, or a default four.
QStringList quickModes(const QStringList& roleIds);

}  // namespace app
