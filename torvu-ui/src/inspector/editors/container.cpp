#include "torvu-ui/inspector/editors/container.hpp"

#include <algorithm>
#include <bit>
#include <variant>

#include "torvu-core/sync.hpp"
#include "torvu-ui/inspector/editors/default_editors.hpp"

namespace torvu {

const PropertyEditorDefinitionContainer::Table* PropertyEditorDefinitionContainer::empty_table() noexcept {
  static Slot slot;
  static const Table table{.mask = 0, .slots = &slot, .storage = nullptr};
  return &table;
}

PropertyEditorDefinitionContainer::PropertyEditorDefinitionContainer()
    : table_(empty_table()), registering_type_(TypeId::of<std::monostate>()) {}

PropertyEditorDefinitionContainer::PropertyEditorDefinitionContainer(
    PropertyEditorDefinitionContainer&& other) noexcept
    : table_(empty_table()), registering_type_(other.registering_type()) {
  std::unique_lock lock(other.entries_mutex_);
  tables_ = std::move(other.tables_);
  nodes_ = std::move(other.nodes_);
  table_.store(other.table_.exchange(empty_table(), std::memory_order_acq_rel), std::memory_order_release);
  count_.store(other.count_.exchange(0, std::memory_order_acq_rel), std::memory_order_release);
}

PropertyEditorDefinitionContainer::~PropertyEditorDefinitionContainer() = default;

void PropertyEditorDefinitionContainer::reserve(usize count) {
  const Table* current = table_.load(std::memory_order_relaxed);
  const usize wanted = count_.load(std::memory_order_relaxed) + count;
  if (wanted * 2 <= current->mask + 1) return;
  const usize slots = std::bit_ceil(std::max<usize>(wanted * 2, 16));
  auto table = std::make_unique<Table>();
  table->storage = std::make_unique<Slot[]>(slots);
  table->slots = table->storage.get();
  table->mask = slots - 1;
  for (usize i = 0; i <= current->mask; ++i) {
    const TypeId key = current->slots[i].key.load(std::memory_order_relaxed);
    if (key == kNoKey) continue;
    usize at = std::hash<TypeId>{}(key) & table->mask;
    while (table->slots[at].key.load(std::memory_order_relaxed) != kNoKey) at = (at + 1) & table->mask;
    table->slots[at].node.store(current->slots[i].node.load(std::memory_order_relaxed), std::memory_order_relaxed);
    table->slots[at].key.store(key, std::memory_order_relaxed);
  }
  tables_.reserve(tables_.size() + 1);
  // The old table stays for readers still probing it; they find the same nodes there.
  table_.store(table.get(), std::memory_order_release);
  tables_.push_back(std::move(table));
}

// The caller holds both locks, has reserved room for one more key, and drops what comes back only
// after releasing them.
std::optional<PropertyEditorDefinitionContainerEntry> PropertyEditorDefinitionContainer::put(
    std::shared_ptr<const PropertyEditorDefinition> definition) {
  const TypeId key = definition->value_type_id();
  nodes_.reserve(nodes_.size() + 1);
  auto node = std::make_unique<Node>(Node{.definition = definition, .context_type = registering_type_,
                                          .owner = std::move(definition)});
  const Table* table = table_.load(std::memory_order_relaxed);
  usize at = std::hash<TypeId>{}(key) & table->mask;
  for (;; at = (at + 1) & table->mask) {
    const TypeId held = table->slots[at].key.load(std::memory_order_relaxed);
    if (held == key || held == kNoKey) break;
  }
  Slot& slot = table->slots[at];
  Node* const published = node.get();
  nodes_.push_back(std::move(node));
  if (slot.key.load(std::memory_order_relaxed) == kNoKey) {
    // The node before the key: a reader that sees the key finds its node.
    slot.node.store(published, std::memory_order_relaxed);
    slot.key.store(key, std::memory_order_release);
    count_.store(count_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    return std::nullopt;
  }
  Node* const old = slot.node.load(std::memory_order_relaxed);
  slot.node.store(published, std::memory_order_release);
  // Readers only touch the old node's weak pointer, which stays; the registry's hold leaves with
  // the returned entry, so the definition goes with its last caller.
  return PropertyEditorDefinitionContainerEntry{std::move(old->owner), old->context_type};
}

std::optional<PropertyEditorDefinitionContainerEntry> PropertyEditorDefinitionContainer::insert_shared(
    std::shared_ptr<const PropertyEditorDefinition> definition) {
  std::unique_lock entries_lock(entries_mutex_);
  const auto context_lock = safe_lock(registering_type_mutex_);
  reserve(1);
  // The context lock goes first, then the table's, then the caller drops the replaced entry.
  return put(std::move(definition));
}

std::vector<PropertyEditorDefinitionContainerEntry> PropertyEditorDefinitionContainer::insert_shared_all(
    std::span<std::shared_ptr<const PropertyEditorDefinition>> definitions) {
  std::vector<PropertyEditorDefinitionContainerEntry> replaced;
  std::unique_lock entries_lock(entries_mutex_);
  const auto context_lock = safe_lock(registering_type_mutex_);
  reserve(definitions.size());
  for (auto& definition : definitions) {
    if (auto old = put(std::move(definition))) replaced.push_back(std::move(*old));
  }
  // The locks go before the replaced entries, which the caller drops.
  return replaced;
}

std::optional<PropertyEditorDefinitionContainerEntry> PropertyEditorDefinitionContainer::entry_of(
    TypeId value_type) const {
  for (;;) {
    const Node* node = find(value_type);
    if (node == nullptr) return std::nullopt;
    if (auto definition = node->definition.lock()) {
      return PropertyEditorDefinitionContainerEntry{std::move(definition), node->context_type};
    }
  }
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
