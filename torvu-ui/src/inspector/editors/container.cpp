#include "torvu-ui/inspector/editors/container.hpp"

#include <variant>

#include "torvu-core/sync.hpp"
#include "torvu-ui/inspector/editors/default_editors.hpp"

namespace torvu {

PropertyEditorDefinitionContainer::PropertyEditorDefinitionContainer() : registering_type_(TypeId::of<std::monostate>()) {}

PropertyEditorDefinitionContainer::PropertyEditorDefinitionContainer(
    PropertyEditorDefinitionContainer&& other) noexcept
    : registering_type_(other.registering_type()) {
  std::unique_lock lock(other.entries_mutex_);
  entries_ = std::move(other.entries_);
}

std::optional<PropertyEditorDefinitionContainerEntry> PropertyEditorDefinitionContainer::insert_shared(
    std::shared_ptr<const PropertyEditorDefinition> definition) {
  const TypeId key = definition->value_type_id();
  std::optional<PropertyEditorDefinitionContainerEntry> replaced;
  {
    std::unique_lock entries_lock(entries_mutex_);
    const auto context_lock = safe_lock(registering_type_mutex_);
    PropertyEditorDefinitionContainerEntry entry{std::move(definition), registering_type_};
    auto [at, inserted] = entries_.try_emplace(key, std::move(entry));
    if (!inserted) replaced = std::exchange(at->second, std::move(entry));
    // The context lock goes first, then the map's.
  }
  return replaced;
}

std::vector<PropertyEditorDefinitionContainerEntry> PropertyEditorDefinitionContainer::insert_shared_all(
    std::span<std::shared_ptr<const PropertyEditorDefinition>> definitions) {
  std::vector<PropertyEditorDefinitionContainerEntry> replaced;
  std::unique_lock entries_lock(entries_mutex_);
  const auto context_lock = safe_lock(registering_type_mutex_);
  entries_.reserve(entries_.size() + definitions.size());
  for (auto& definition : definitions) {
    const TypeId key = definition->value_type_id();
    PropertyEditorDefinitionContainerEntry entry{std::move(definition), registering_type_};
    auto [at, inserted] = entries_.try_emplace(key, std::move(entry));
    if (!inserted) replaced.push_back(std::exchange(at->second, std::move(entry)));
  }
  // The locks go before the replaced entries, which the caller drops.
  return replaced;
}

std::optional<PropertyEditorDefinitionContainerEntry> PropertyEditorDefinitionContainer::entry_of(
    TypeId value_type) const {
  std::shared_lock lock(entries_mutex_);
  const auto found = entries_.find(value_type);
  if (found == entries_.end()) return std::nullopt;
  return found->second;
}

usize PropertyEditorDefinitionContainer::len() const {
  std::shared_lock lock(entries_mutex_);
  return entries_.size();
}

TypeId PropertyEditorDefinitionContainer::registering_type() const {
  const auto lock = safe_lock(registering_type_mutex_);
  return registering_type_;
}

void PropertyEditorDefinitionContainer::set_registering_type(TypeId type) {
  const auto lock = safe_lock(registering_type_mutex_);
  registering_type_ = type;
}

PropertyEditorDefinitionContainer PropertyEditorDefinitionContainer::with_default_editors() {
  PropertyEditorDefinitionContainer container;
  register_default_editors(container);
  return container;
}

std::shared_ptr<PropertyEditorDefinitionContainer> PropertyEditorDefinitionContainer::shared_default_editors() {
  return std::make_shared<PropertyEditorDefinitionContainer>(with_default_editors());
}

}  // namespace torvu
