#pragma once

// The registry of property-editor definitions, keyed by the edited value type; shared by every
// inspector, nested inspector and element editor that was handed it.
//
// Reading takes no lock. Entries sit in an insert-only open-addressing table of atomic slots: a
// key, once in a slot, stays there, and a replacement swaps only the slot's node. Nodes are
// immutable once published (release store, acquire load), so a reader sees the old node or the
// new one, never half of either. A lookup copies the definition's owner out of a node's weak
// pointer; nothing is held while the caller then calls the definition, so a definition may build
// nested contexts (which look up again on the same thread) and even `insert` while it runs.
//
// Writers (`insert`, `insert_shared_all`, the move, `set_registering_type`) are serialised as
// before: the write lock, then the registering-type mutex; a replaced entry goes back to the
// caller, who drops it after both are released. A replaced definition lives on until its last
// holder lets go. What a reader may still be reading is never freed while the registry lives:
// retired tables and replaced nodes (with their control blocks) stay until it is destroyed. Inserts
// are rare (the default set and a few custom editors), so that memory stays small.
#include <atomic>
#include <concepts>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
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
  ~PropertyEditorDefinitionContainer();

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

  // The definition registered for the value type, or null. Never blocks.
  std::shared_ptr<const PropertyEditorDefinition> definition_of(TypeId value_type) const {
    for (;;) {
      const Node* node = find(value_type);
      if (node == nullptr) return nullptr;
      if (auto definition = node->definition.lock()) return definition;
      // Replaced, and its last holder let go: the newer node is already published.
    }
  }
  // The entry registered for the value type (a copy), or none.
  std::optional<PropertyEditorDefinitionContainerEntry> entry_of(TypeId value_type) const;
  usize len() const { return count_.load(std::memory_order_acquire); }
  TypeId registering_type() const;
  void set_registering_type(TypeId type);

 private:
  // Never a value type: marks a slot that holds no key yet.
  struct NoKey {};
  static constexpr TypeId kNoKey = TypeId::of<NoKey>();

  struct Node {
    // What readers copy; its control block stays while the node does.
    std::weak_ptr<const PropertyEditorDefinition> definition;
    TypeId context_type;
    // The registry's own hold; writers only, moved out when the node is replaced.
    std::shared_ptr<const PropertyEditorDefinition> owner;
  };
  struct Slot {
    std::atomic<TypeId> key{kNoKey};
    std::atomic<Node*> node{nullptr};
  };
  static_assert(std::atomic<TypeId>::is_always_lock_free);
  struct Table {
    usize mask = 0;  // slot count - 1; the count is a power of two
    Slot* slots = nullptr;
    std::unique_ptr<Slot[]> storage;  // null for the shared empty table
  };
  // One slot without a key: where every registry starts and what a moved-from one keeps.
  static const Table* empty_table() noexcept;

  // The node published under the key in the newest table this thread sees, or null.
  const Node* find(TypeId key) const noexcept {
    const Table* table = table_.load(std::memory_order_acquire);
    for (usize at = std::hash<TypeId>{}(key) & table->mask;; at = (at + 1) & table->mask) {
      const TypeId held = table->slots[at].key.load(std::memory_order_acquire);
      if (held == key) return table->slots[at].node.load(std::memory_order_acquire);
      if (held == kNoKey) return nullptr;
    }
  }
  std::optional<PropertyEditorDefinitionContainerEntry> put(
      std::shared_ptr<const PropertyEditorDefinition> definition);
  // Makes room for `count` more keys, publishing a larger table if the load would pass a half.
  void reserve(usize count);

  std::atomic<const Table*> table_;
  std::atomic<usize> count_{0};
  // Writers only, under `entries_mutex_`: every table and node ever published, newest table last.
  std::vector<std::unique_ptr<Table>> tables_;
  std::vector<std::unique_ptr<Node>> nodes_;
  mutable std::mutex entries_mutex_;
  mutable std::timed_mutex registering_type_mutex_;
  TypeId registering_type_;
};

}  // namespace torvu
