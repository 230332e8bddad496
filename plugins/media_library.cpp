/*
 * Locates the media library beside the engine's application library and resolves one of its
 * entries on demand. MediaLibraryEntry::get tries the load and resolve once, keeps the resulting
 * pointer and returns it on every later call.
 */
#include "plugins/media_library.h"

#include "engine/engine.h"
#include "plugins/audio_playback.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

namespace plugins {
namespace {

// Silent unless switched on with QT_LOGGING_RULES.
Q_LOGGING_CATEGORY(lcMedia, "kelvora.plugins.audio", QtCriticalMsg)

}  // namespace

QString mediaLibraryPath(engine::PluginRegistrar* registrar) {
    const QString appLibrary = registrar->engine()->project().appLibraryPath;
    return QFileInfo(appLibrary).dir().filePath(QString::fromLatin1(kAudioPlayerLibrary));
}

MediaLibraryEntry::MediaLibraryEntry(QString path, const char* entry) : library_(std::move(path)), entry_(entry) {}

QFunctionPointer MediaLibraryEntry::get() {
    if (!tried_) {
        tried_ = true;
        // A failed load leaves fn_ null, and tried_ keeps get() from loading again or repeating
        // the warning.
        if (library_.load()) fn_ = library_.resolve(entry_);
        if (!fn_) qCWarning(lcMedia) << "the audio library did not load" << entry_ << library_.errorString();
    }
    return fn_;
}

}  // namespace plugins
