#include "host/recorder_library.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace kelvora {
namespace {

QLibrary* library(const QString& path, QString* error) {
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
    return std::unique_ptr<RecorderModule>(create());
}

int runAudioSelfTestBeside(const std::string& programPath, const std::string& file, const std::string& seconds) {
    // Where the program really is, even when it was started through a link or by name from the search path.
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    const QString program = self.exists() ? self.canonicalFilePath() : QString::fromStdString(programPath);
    const QString dir = QFileInfo(program).absolutePath();
    QLibrary* lib = library(recorderLibraryBeside(QDir(dir).filePath(QStringLiteral("data/app.so"))), nullptr);
    const auto run = lib ? reinterpret_cast<AudioSelfTest>(lib->resolve(kAudioSelfTestEntry)) : nullptr;
    return run ? run(file.c_str(), seconds.c_str()) : 1;
}

}  // namespace kelvora
