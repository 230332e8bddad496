#pragma once
// The sheet before a recording (or before importing a call recording): what kind of recording it is and on
// which shelf it goes, with a new shelf made on the spot. It decides nothing itself: its start button closes it
// and hands the choice to the caller.
#include "app/data/records/folder.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

namespace kit {
class BottomSheet;
}

namespace app {

// What the start button hands over: the picked mode and shelf (none: no shelf).
struct StartChoice {
    QString mode;
    std::optional<QString> folderId;
};

// What the sheet comes before: a recording, or the import of a call recorded elsewhere.
enum class StartPurpose { Record, ImportCall };

// Shows the sheet over the context's view and completes once it has closed: with the choice when its start button
// closed it, with none when it was dismissed in any other way (or the context went away first).
QCoro::Task<std::optional<StartChoice>> showStartSheet(QWidget* context, QString mode,
                                                       StartPurpose purpose = StartPurpose::Record);

// The heading for a mode.
QString startSheetQuestion(const QString& mode);

// The sheet's content: its state lives as long as the sheet.
class StartSheetView : public QWidget {
    Q_OBJECT
public:
    StartSheetView(kit::BottomSheet* sheet, QString mode, StartPurpose purpose);

    [[nodiscard]] const QString& pickedMode() const { return mode_; }
    [[nodiscard]] const std::optional<QString>& pickedFolder() const { return folderId_; }
    [[nodiscard]] bool allShelves() const { return allShelves_; }
    [[nodiscard]] bool allModes() const { return allModes_; }
    // The ids of the mode chips shown, in order ("Ещё" not included).
    [[nodiscard]] QStringList shownModes() const;
    // The shelves shown, in order.
    [[nodiscard]] QList<Folder> shownShelves() const;

    void pickMode(const QString& id);
    void pickFolder(const std::optional<QString>& id);
    void showAllModes();
    void showAllShelves();
    // Prompts for a name and makes the shelf (what "Новая полка" does).
    static QCoro::Task<> addShelf(QPointer<StartSheetView> self);
    // What the start button does: hands over the choice, then closes the sheet.
    void confirm();

    [[nodiscard]] QStringList roleIds() const;

signals:
    // The start button was pressed; the sheet closes right after.
    void started(const app::StartChoice& choice);

private:
    void rebuild();

    QPointer<kit::BottomSheet> sheet_;
    QString mode_;
    std::optional<QString> folderId_;
    bool importCall_;
    bool allShelves_ = false;
    bool allModes_ = false;
    QWidget* body_ = nullptr;
    QWidget* footer_ = nullptr;
};

}  // namespace app
