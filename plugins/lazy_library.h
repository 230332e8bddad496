#pragma once
// Libraries beside the application library that hold implementations over heavy parts of Qt (Qt Multimedia for
// playback and microphone capture, print support for printing): a plugin resolves its entry at its first use, so
// the program's start and every run that never plays or prints pay nothing for them.
#include <QLibrary>
#include <QObject>
#include <QString>

namespace engine { class PluginRegistrar; }

namespace plugins {

// The path of the named library (without its platform suffix) beside the engine's application library.
QString libraryBesideApp(engine::PluginRegistrar* registrar, const char* name);
// The Qt Multimedia library's path.
QString mediaLibraryPath(engine::PluginRegistrar* registrar);

// One entry of a library, resolved at the first call and kept. The library is never unloaded, since the
// framework's threads and statics outlive any safe point for that; a library or entry that fails is not tried
// again.
class LibraryEntry {
public:
    LibraryEntry(QString path, const char* entry);
    // The entry, or null when the library or the entry is missing.
    QFunctionPointer get();
    // What an entry of the form T* (QObject* parent) makes, or null when it is missing.
    template <typename T>
    T* make(QObject* parent) {
        const auto create = reinterpret_cast<T* (*)(QObject*)>(get());
        return create ? create(parent) : nullptr;
    }
    [[nodiscard]] QString errorString() const { return library_.errorString(); }

private:
    QLibrary library_;
    const char* entry_;
    QFunctionPointer fn_ = nullptr;
    bool tried_ = false;
};

}  // namespace plugins
