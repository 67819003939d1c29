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

namespace {

using Entries = std::unordered_map<TypeId, PropertyEditorDefinitionContainerEntry>;

// Puts one definition under its value type; the caller holds both locks and drops what comes back
// only after releasing them.
std::optional<PropertyEditorDefinitionContainerEntry> put(Entries& entries, TypeId registering_type,
                                                          std::shared_ptr<const PropertyEditorDefinition> definition) {
  const TypeId key = definition->value_type_id();
  PropertyEditorDefinitionContainerEntry entry{std::move(definition), registering_type};
  auto [at, inserted] = entries.try_emplace(key, std::move(entry));
  if (inserted) return std::nullopt;
  return std::exchange(at->second, std::move(entry));
}

}  // namespace

std::optional<PropertyEditorDefinitionContainerEntry> PropertyEditorDefinitionContainer::insert_shared(
    std::shared_ptr<const PropertyEditorDefinition> definition) {
  std::unique_lock entries_lock(entries_mutex_);
  const auto context_lock = safe_lock(registering_type_mutex_);
  // The context lock goes first, then the map's, then the caller drops the replaced entry.
  return put(entries_, registering_type_, std::move(definition));
}

std::vector<PropertyEditorDefinitionContainerEntry> PropertyEditorDefinitionContainer::insert_shared_all(
    std::span<std::shared_ptr<const PropertyEditorDefinition>> definitions) {
  std::vector<PropertyEditorDefinitionContainerEntry> replaced;
  std::unique_lock entries_lock(entries_mutex_);
  const auto context_lock = safe_lock(registering_type_mutex_);
  entries_.reserve(entries_.size() + definitions.size());
  for (auto& definition : definitions) {
    if (auto old = put(entries_, registering_type_, std::move(definition))) replaced.push_back(std::move(*old));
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
