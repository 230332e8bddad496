/*
 * Loads the recorder library once per process and makes recorders from its create entry.
 */
#include "host/recorder_library.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace kelvora {
namespace {

QLibrary* library(const QString& path, QString* error) {
    // The first library that loads is kept and returned for every later path; a failed load is
    // deleted and tried again at the next call.
    static QLibrary* loaded = nullptr;
    if (loaded) return loaded;
    auto* lib = new QLibrary(path);
    if (!lib->load()) {
        if (error) *error = lib->errorString();
        delete lib;
        return nullptr;
    }
    loaded = lib;
    return loaded;
}

}  // namespace

QString recorderLibraryBeside(const QString& appLibraryPath) {
    return QFileInfo(appLibraryPath).dir().filePath(QStringLiteral("recorder.so"));
}

std::unique_ptr<RecorderModule> loadRecorder(const QString& path, QString* error) {
    QLibrary* lib = library(path, error);
    if (!lib) return nullptr;
    const auto create = reinterpret_cast<RecorderCreate>(lib->resolve(kRecorderCreateEntry));
    if (!create) {
        if (error) *error = lib->errorString();
        return nullptr;
    }
    // The caller owns the module; the library behind it is never unloaded.
    return std::unique_ptr<RecorderModule>(create());
}

}  // namespace kelvora
