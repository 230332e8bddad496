#pragma once
// The pieces the settings page and the storage sheet are built from: rows, group cards and their captions, the
// avatar, the theme switch and the storage figures, with the texts they show.
#include "app/data/records/profile.h"
#include "kit/choice.h"

#include <QWidget>
#include <functional>
#include <optional>

namespace kit {
class Card;
}

namespace app::settings {

// One row of a group: icon, title, an optional one-line subtitle and a chevron; a danger row is red and has no
// chevron. The whole row is the tap target.
struct Item {
    QString icon;
    QString title;
    QString subtitle;
    std::function<void()> onTap;
    bool danger = false;
    QString name;  // the row's object name
};
QWidget* itemRow(const Item& item);
// A group caption in the display face, muted, with space above it.
QWidget* caption(const QString& text);
// The rows as one card, split by dividers indented to the titles.
kit::Card* group(const QList<QWidget*>& rows);

// A circle with the first letter of a name on the header's diagonal gradient.
class Avatar : public QWidget {
    Q_OBJECT
public:
    explicit Avatar(const QString& letter, QWidget* parent = nullptr);
    [[nodiscard]] QString letter() const { return letter_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString letter_;
};

// The theme modes in the order of the theme switch's segments.
QString themeModeAt(int index);
int themeIndexOf(const QString& mode);

// "Авто", then a sun and a moon drawn as icons in the segments of the kit's segmented control.
class ThemeSwitch : public kit::SegmentedControl {
    Q_OBJECT
public:
    explicit ThemeSwitch(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* e) override;
};

// A labelled figure of the storage sheet.
QWidget* stat(const QString& label, const QString& value, const QString& name);

// ---- texts ----

// The trimmed display name unless it is blank, else the e-mail up to its first "@".
QString shownName(const Profile& p, const QString& email);
// The shown name's first character in upper case, "?" for an empty name.
QString avatarLetter(const QString& shown);
// The storage row's subtitle for a retention in days (negative: for ever).
QString keepText(int days);
// The role titles joined with ", ", or none when there are no roles.
QString rolesText(const QStringList& roles, const QString& none);
// The free space with the hours of recording it holds, or "—" when it is not known.
QString freeText(std::optional<qint64> bytes);

}  // namespace app::settings
