#pragma once
// A shelf's space (what kind of shelf it is, the tutor's language, Орви's persona), edited in a sheet, and the
// tutor shelf's two memory lists: the mistakes and the new words Орви collected from its lessons.
#include "app/data/records/models.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace app {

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

private:
    struct Impl;
    Impl* d;
};

}  // namespace app
