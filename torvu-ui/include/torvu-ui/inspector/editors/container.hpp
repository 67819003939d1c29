#pragma once

// The registry of property-editor definitions, keyed by the edited value type; shared by every
// inspector, nested inspector and element editor that was handed it.
//
// Locks: a lookup copies the definition's shared pointer under a short shared lock and releases
// the lock before anyone calls the definition, so a definition may build nested contexts (which
// look up again on the same thread) and even `insert` while it runs; a definition replaced
// meanwhile lives on until its last caller lets go.
#include <concepts>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <span>
#include <unordered_map>
#include <vector>

#include "torvu-core/reflect/type_id.hpp"
#include "torvu-ui/inspector/editors/definition.hpp"

namespace torvu {

struct PropertyEditorDefinitionContainerEntry {
  std::shared_ptr<const PropertyEditorDefinition> definition;
  // The container's registering type when the entry was made; nothing reads it back.
  TypeId context_type = TypeId::of<void>();
};

class PropertyEditorDefinitionContainer {
 public:
  // Empty; the registering type is the unit type's.
  PropertyEditorDefinitionContainer();
  // Takes the other's entries under its write lock (for building a registry before sharing it).
  PropertyEditorDefinitionContainer(PropertyEditorDefinitionContainer&& other) noexcept;
  PropertyEditorDefinitionContainer(const PropertyEditorDefinitionContainer&) = delete;
  PropertyEditorDefinitionContainer& operator=(const PropertyEditorDefinitionContainer&) = delete;

  // A new registry holding the default definitions.
  static PropertyEditorDefinitionContainer with_default_editors();
  static std::shared_ptr<PropertyEditorDefinitionContainer> shared_default_editors();

  // Registers the definition under its `value_type_id` and returns the entry it replaced; the
  // caller drops it after both locks are released.
  template <class D>
  requires std::derived_from<D, PropertyEditorDefinition>
  std::optional<PropertyEditorDefinitionContainerEntry> insert(D definition) {
    return insert_shared(std::make_shared<const D>(std::move(definition)));
  }
  std::optional<PropertyEditorDefinitionContainerEntry> insert_shared(
      std::shared_ptr<const PropertyEditorDefinition> definition);
  // Registers many at once, both locks taken once (a whole family of the default set); returns the
  // entries they replaced, for the caller to drop after the locks are released.
  std::vector<PropertyEditorDefinitionContainerEntry> insert_shared_all(
      std::span<std::shared_ptr<const PropertyEditorDefinition>> definitions);

  // The definition registered for the value type, or null.
  std::shared_ptr<const PropertyEditorDefinition> definition_of(TypeId value_type) const {
    std::shared_lock lock(entries_mutex_);
    const auto found = entries_.find(value_type);
    return found != entries_.end() ? found->second.definition : nullptr;
  }
  // The entry registered for the value type (a copy), or none.
  std::optional<PropertyEditorDefinitionContainerEntry> entry_of(TypeId value_type) const;
  usize len() const;
  TypeId registering_type() const;
  void set_registering_type(TypeId type);

 private:
  mutable std::shared_mutex entries_mutex_;
  std::unordered_map<TypeId, PropertyEditorDefinitionContainerEntry> entries_;
  mutable std::timed_mutex registering_type_mutex_;
  TypeId registering_type_;
};

}  // namespace torvu
