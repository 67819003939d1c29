#pragma once

// The registry of property-editor definitions, keyed by the edited value type; shared by every
// inspector, nested inspector and element editor that was handed it.
//
// Reading takes no lock. Entries sit in an insert-only open-addressing table of atomic slots: a
// key, once in a slot, stays there, and a replacement swaps only the slot's node. A node holds its
// definition strongly and is immutable once published (release store, acquire load), so a reader
// sees the old node or the new one, never half of either. A lookup copies the definition's owner
// out of the node; nothing is held while the caller then calls the definition, so a definition may
// build nested contexts (which look up again on the same thread) and even `insert` while it runs.
//
// A replaced node's hold leaves with the returned entry, so the definition dies with its last
// holder; but a reader that loaded the node just before the swap may be about to copy that hold.
// Each reading thread therefore keeps one plain word: the node it is copying from, written before
// it checks the node is still current. The writer swaps, then runs a process-wide barrier (the
// kernel fences every running thread of the process, so readers need no fence of their own) and
// waits until no reader names the old node. Either the reader's check sees the swap and it probes
// again, or the writer sees the reader and waits for its copy. Readers never wait, and the count
// the copy takes is their only shared write; the writer's wait is a few instructions long unless
// the reader is descheduled.
//
// Writers (`insert`, `insert_shared_all`, the move, `set_registering_type`) are serialised as
// before: the write lock, then the registering-type mutex; a replaced entry goes back to the
// caller, who drops it after both are released. Retired tables and replaced nodes stay until the
// registry is destroyed, because a reader may still probe an old table. Inserts are rare (the
// default set and a few custom editors), so that memory stays small.
#include <atomic>
#include <concepts>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <type_traits>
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
  [[gnu::always_inline]] std::shared_ptr<const PropertyEditorDefinition> definition_of(TypeId value_type) const {
    return copy_out(value_type, [](const Node& node) { return node.definition; });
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
    // The registry's hold; moved out when the node is replaced, once no reader is copying it.
    std::shared_ptr<const PropertyEditorDefinition> definition;
    TypeId context_type;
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

  // The slot holding the key, or the free slot that ends its probe sequence.
  struct Probe {
    Slot* slot;
    bool found;
  };
  static Probe probe(const Table& table, TypeId key) noexcept {
    for (usize at = std::hash<TypeId>{}(key) & table.mask;; at = (at + 1) & table.mask) {
      const TypeId held = table.slots[at].key.load(std::memory_order_acquire);
      if (held == key || held == kNoKey) return {&table.slots[at], held == key};
    }
  }

  // One per thread that has looked up: the node it is copying from, or null. Records are shared by
  // every registry, reused after their thread ends and never freed.
  struct alignas(64) Reader {
    std::atomic<const Node*> copying{nullptr};
    // Without the process-wide barrier (an old kernel) the reader fences itself.
    bool fences = false;
    std::atomic<bool> taken{true};
    Reader* next = nullptr;
  };
  static constinit thread_local Reader* this_thread_reader_;
  static constinit std::atomic<Reader*> readers_;  // every record, newest first
  static Reader& join_readers();

  // `copy(node)` of the node published under the key in the newest table, or `{}` for none.
  // Inlined, like `definition_of`: a call costs as much as the probe.
  template <class Copy>
  [[gnu::always_inline]] std::invoke_result_t<Copy, const Node&> copy_out(TypeId key, Copy copy) const {
    Reader* reader = this_thread_reader_;
    if (reader == nullptr) [[unlikely]] reader = &join_readers();
    for (;;) {
      const Table* table = table_.load(std::memory_order_acquire);
      const Probe at = probe(*table, key);
      if (!at.found) return {};
      const Node* node = at.slot->node.load(std::memory_order_acquire);
      reader->copying.store(node, std::memory_order_relaxed);
      if (reader->fences) {
        std::atomic_thread_fence(std::memory_order_seq_cst);
      } else {
        std::atomic_signal_fence(std::memory_order_seq_cst);  // the writer's barrier fences for us
      }
      // Still current after the announcement: a writer replacing it now waits for the copy.
      if (table_.load(std::memory_order_relaxed) == table &&
          at.slot->node.load(std::memory_order_relaxed) == node) {
        auto copied = copy(*node);
        reader->copying.store(nullptr, std::memory_order_release);
        return copied;
      }
    }
  }

  // The caller holds both locks and has reserved room for one more key. Returns the node it
  // replaced, still holding its definition, or null.
  Node* put(std::shared_ptr<const PropertyEditorDefinition> definition);
  // Returns once no reader can still be copying from the nodes, which are no longer published.
  static void wait_for_readers(std::span<Node* const> replaced);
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
