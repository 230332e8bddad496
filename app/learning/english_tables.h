#pragma once
// The fixed choices of English practice, shared by the settings wizard and the English home.
#include <QList>
#include <QString>
#include <QStringList>

namespace app::english {

struct Level {
    QString code;
    QString title;
    QString description;
};
struct Goal {
    QString key;
    QString title;
    QString icon;
};

const QList<Level>& levels();
const QList<Goal>& goals();
const QStringList& topics();
// The short day names for the weekdays 1 (Monday) to 7.
const QStringList& weekdays();

// A level's title, or the code itself when the table does not know it.
QString levelTitle(const QString& code);
// A goal's title, or empty when the table does not know it.
QString goalTitle(const QString& key);

}  // namespace app::english
