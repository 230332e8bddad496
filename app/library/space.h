#pragma once
// A shelf's space (what kind of shelf it is, the tutor's language, Орви's persona), edited in a sheet, and the
// tutor shelf's two memory lists: the mistakes and the new words Орви collected from its lessons.
#include "app/data/records/folder.h"
#include "app/data/records/recording.h"
#include "app/data/records/space_item.h"

#include <QJsonValue>
#include <QList>
#include <QLoggingCategory>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace app {

// The space sheet's and the memory lists' failures that nothing shows (kelvora.space).
Q_DECLARE_LOGGING_CATEGORY(lcSpace)

struct SpaceKind {
    std::optional<QString> value;  // Folder::space; none: the plain shelf
    QString title;
    QString subtitle;
    QString icon;  // an icon-font name
};
const QList<SpaceKind>& spaceKinds();

struct TargetLanguage {
    QString value;  // Folder::targetLang
    QString title;
};
const QList<TargetLanguage>& targetLanguages();

// The icon of the shelf's space kind; a kind the table does not hold gets the plain shelf's.
QString spaceIcon(const Folder& folder);

// Shows the space sheet over the context's view; completes when the sheet closes. onDelete is the caller's
// delete action for the shelf.
QCoro::Task<> showSpaceSheet(QWidget* context, Folder folder, std::function<void()> onDelete);

// The counts of a learn reply: a whole number, or 0 for anything that is not a finite number.
qint64 learnCount(const QJsonValue& v);

// One memory list of a tutor shelf ("mistake" or "word"). One list is kept across shelf and type changes, so
// whether it shows the learned items stays as the user left it.
class SpaceMemoryList : public QWidget {
    Q_OBJECT
public:
    SpaceMemoryList(Folder folder, QString type, QList<Recording> recordings, QWidget* parent = nullptr);
    ~SpaceMemoryList() override;
    void setFolder(const Folder& folder);
    void setType(const QString& type);
    void setRecordings(const QList<Recording>& recordings);

    [[nodiscard]] const Folder& folder() const;
    [[nodiscard]] const QString& type() const;
    [[nodiscard]] const QList<Recording>& recordings() const;
    // The loaded items of this type (none before the first load), the failed load's text, and what is shown.
    [[nodiscard]] const std::optional<QList<SpaceItem>>& items() const;
    [[nodiscard]] const std::optional<QString>& error() const;
    [[nodiscard]] QList<SpaceItem> shownItems() const;
    [[nodiscard]] bool showLearned() const;
    void setShowLearned(bool on);
    [[nodiscard]] bool collecting() const;

    // Reads the shelf's items again; a load that a later one overtook changes nothing.
    static QCoro::Task<> load(QPointer<SpaceMemoryList> self);
    // Asks the server to learn from every ready recording of the shelf, one at a time, then reloads and reports.
    static QCoro::Task<> collect(QPointer<SpaceMemoryList> self);
    // The item's recording title and moment, or empty when its recording is not among the list's.
    [[nodiscard]] QString source(const SpaceItem& item) const;
    // Seconds as minutes (at least two digits) and seconds: 75 → "01:15", 3725 → "62:05".
    static QString minutesSeconds(qint64 seconds);

private:
    void render();
    QWidget* tile(const SpaceItem& item);
    struct Impl;
    Impl* d;
};

}  // namespace app
