/*
 * Keeps one registry per process, created on first use, that maps plugin names to type-erased
 * instances and remembers the order in which names first appeared.
 */
#include "engine/plugin_registry.h"

namespace engine {

PluginRegistrar::PluginRegistrar(QString name, Engine* engine) : name_(std::move(name)), engine_(engine) {}

void PluginRegistrar::publish(std::shared_ptr<void> instance) { PluginRegistry::instance().set(name_, std::move(instance)); }

PluginRegistry& PluginRegistry::instance() {
    static PluginRegistry r;
    return r;
}

void PluginRegistry::set(const QString& name, std::shared_ptr<void> instance) {
    // Setting a name again replaces its instance but keeps its first place in names().
    if (!items_.contains(name)) order_ << name;
    items_.insert(name, std::move(instance));
}

void PluginRegistry::remove(const QString& name) {
    items_.remove(name);
    order_.removeAll(name);
}

// An unknown name yields an empty pointer.
std::shared_ptr<void> PluginRegistry::get(const QString& name) const { return items_.value(name); }

QStringList PluginRegistry::names() const { return order_; }

void PluginRegistry::clear() {
    items_.clear();
    order_.clear();
}

}  // namespace engine
