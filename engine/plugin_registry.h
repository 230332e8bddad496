#pragma once
#include <QHash>
#include <QString>
#include <memory>

namespace engine {

class Engine;
class Messenger;

// What a plugin's registration function is given: its name, the engine and its messenger.
class PluginRegistrar {
public:
    PluginRegistrar(QString name, Engine* engine);
    [[nodiscard]] const QString& name() const { return name_; }
    [[nodiscard]] Engine* engine() const { return engine_; }
    [[nodiscard]] Messenger* messenger() const;
    // Publishes the plugin's implementation in the process-wide registry under the registrar's name.
    void publish(std::shared_ptr<void> instance);

private:
    QString name_;
    Engine* engine_;
};

// Process-wide: the host registers the platform plugins here and the application asks for them by name; tests
// put fakes in their place. Lives in the shared engine library, so host and app see one registry.
class PluginRegistry {
public:
    static PluginRegistry& instance();
    void set(const QString& name, std::shared_ptr<void> instance);
    void remove(const QString& name);
    [[nodiscard]] std::shared_ptr<void> get(const QString& name) const;
    [[nodiscard]] QStringList names() const;  // in order of first registration
    void clear();

    // Typed access for interfaces that declare `static constexpr const char* kName`.
    template <typename T>
    [[nodiscard]] std::shared_ptr<T> get() const {
        return std::static_pointer_cast<T>(get(QString::fromLatin1(T::kName)));
    }
    template <typename T>
    void set(std::shared_ptr<T> impl) {
        set(QString::fromLatin1(T::kName), std::static_pointer_cast<void>(std::move(impl)));
    }

private:
    QHash<QString, std::shared_ptr<void>> items_;
    QStringList order_;
};

}  // namespace engine
