/*
 * Finds libraries beside the engine's application library and resolves one entry of such a library
 * on demand. libraryBesideApp joins the directory of the project's appLibraryPath with a bare
 * name, and LibraryEntry::get loads and resolves once, keeping the pointer for every later call.
 */
#include "plugins/lazy_library.h"

#include "engine/engine.h"
#include "plugins/audio_playback.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

namespace plugins {
namespace {

// Silent unless switched on with QT_LOGGING_RULES.
Q_LOGGING_CATEGORY(lcLibrary, "kelvora.plugins.library", QtCriticalMsg)

}  // namespace

QString libraryBesideApp(engine::PluginRegistrar* registrar, const char* name) {
    const QString appLibrary = registrar->engine()->project().appLibraryPath;
    return QFileInfo(appLibrary).dir().filePath(QString::fromLatin1(name));
}

QString mediaLibraryPath(engine::PluginRegistrar* registrar) { return libraryBesideApp(registrar, kAudioPlayerLibrary); }

LibraryEntry::LibraryEntry(QString path, const char* entry) : library_(std::move(path)), entry_(entry) {}

QFunctionPointer LibraryEntry::get() {
    if (!tried_) {
        tried_ = true;
        // resolve runs only after a successful load; on any failure fn_ stays null, the warning is
        // logged this once, and tried_ stops later calls from retrying.
        if (library_.load()) fn_ = library_.resolve(entry_);
        if (!fn_) qCWarning(lcLibrary) << "a library beside the application did not load" << entry_ << library_.errorString();
    }
    return fn_;
}

}  // namespace plugins
