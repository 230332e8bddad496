#pragma once
// The library beside the application library that holds the implementations over Qt Multimedia (playback and
// microphone capture). Each plugin resolves its own entry of it at its first use.
#include <QLibrary>
#include <QObject>
#include <QString>

namespace engine { class PluginRegistrar; }

namespace plugins {

// That library's path beside the engine's application library, without its platform suffix.
QString mediaLibraryPath(engine::PluginRegistrar* registrar);

// One entry of the library, resolved at the first call and kept. The library is never unloaded, since the media
// framework's threads and statics outlive any safe point for that; a library or entry that fails is not tried
// again.
class MediaLibraryEntry {
public:
    MediaLibraryEntry(QString path, const char* entry);
    // The entry, or null when the library or the entry is missing.
    QFunctionPointer get();
    // What an entry of the form T* (QObject* parent) makes, or null when it is missing.
    template <typename T>
    T* make(QObject* parent) {
        const auto create = reinterpret_cast<T* (*)(QObject*)>(get());
        return create ? create(parent) : nullptr;
    }

private:
    QLibrary library_;
    const char* entry_;
    QFunctionPointer fn_ = nullptr;
    bool tried_ = false;
};

}  // namespace plugins
