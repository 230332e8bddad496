#include "app/library/space.h"

namespace app {

const QList<SpaceKind>& spaceKinds() {
    static const QList<SpaceKind> kinds;
    return kinds;
}
const QList<TargetLanguage>& targetLanguages() {
    static const QList<TargetLanguage> languages;
    return languages;
}
QString spaceIcon(const Folder&) { return QStringLiteral("folder_outline"); }
QCoro::Task<> showSpaceSheet(QWidget*, Folder, std::function<void()>) { co_return; }

struct SpaceMemoryList::Impl {};
SpaceMemoryList::SpaceMemoryList(Folder, QString, QList<Recording>, QWidget* parent) : QWidget(parent), d(new Impl) {}
SpaceMemoryList::~SpaceMemoryList() { delete d; }
void SpaceMemoryList::setFolder(const Folder&) {}
void SpaceMemoryList::setType(const QString&) {}
void SpaceMemoryList::setRecordings(const QList<Recording>&) {}

}  // namespace app
