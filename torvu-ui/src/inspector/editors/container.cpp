#include "torvu-ui/inspector/editors/container.hpp"

#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <variant>

#include "torvu-core/sync.hpp"
#include "torvu-ui/inspector/editors/default_editors.hpp"

namespace torvu {

namespace {

// The kernel's expedited barrier: every running thread of the process executes a full fence
// before it returns, so readers pair a compiler-only fence with it.
bool has_process_barrier() {
  static const bool registered = syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
  return registered;
}

void process_barrier() {
  if (!has_process_barrier()) {
    std::atomic_thread_fence(std::memory_order_seq_cst);  // readers fence themselves
    return;
  }
  if (syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) != 0) {
    // Cannot fail once registered; carrying on would let a reader copy a dead definition.
    std::fputs("property editor registry: the process-wide barrier failed after registering\n", stderr);
    std::abort();
  }
}

}  // namespace

constinit thread_local PropertyEditorDefinitionContainer::Reader* PropertyEditorDefinitionContainer::this_thread_reader_ =
    nullptr;

constinit std::atomic<PropertyEditorDefinitionContainer::Reader*> PropertyEditorDefinitionContainer::readers_{nullptr};

PropertyEditorDefinitionContainer::Reader& PropertyEditorDefinitionContainer::join_readers() {
  // Gives the thread's record back when the thread ends. A lookup from a later thread-exit
  // destructor joins again rather than share a record another thread may have taken.
  struct Lease {
    Reader* reader = nullptr;
    ~Lease() {
      this_thread_reader_ = nullptr;
      if (reader != nullptr) reader->taken.store(false, std::memory_order_release);
    }
  };
  thread_local Lease lease;
  Reader* reader = nullptr;
  for (Reader* free = readers_.load(std::memory_order_acquire); free != nullptr; free = free->next) {
    bool taken = false;
    if (free->taken.compare_exchange_strong(taken, true, std::memory_order_acquire)) {
      reader = free;
      break;
    }
  }
  if (reader == nullptr) {
    reader = new Reader;  // never freed: a writer may be walking the list
    reader->next = readers_.load(std::memory_order_relaxed);
    // Sequentially consistent, so that a writer's barrier orders its walk against this reader's
    // first announcement.
    while (!readers_.compare_exchange_weak(reader->next, reader, std::memory_order_seq_cst)) {
    }
  }
  reader->fences = !has_process_barrier();
  lease.reader = reader;
  this_thread_reader_ = reader;
  return *reader;
}

void PropertyEditorDefinitionContainer::wait_for_readers(std::span<Node* const> replaced) {
  if (replaced.empty()) return;
  process_barrier();
  for (Reader* reader = readers_.load(std::memory_order_acquire); reader != nullptr; reader = reader->next) {
    while (std::ranges::find(replaced, reader->copying.load(std::memory_order_acquire)) != replaced.end()) {
      std::this_thread::yield();
    }
  }
}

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
    Slot* const free = probe(*table, key).slot;
    free->node.store(current->slots[i].node.load(std::memory_order_relaxed), std::memory_order_relaxed);
    free->key.store(key, std::memory_order_relaxed);
  }
  tables_.reserve(tables_.size() + 1);
  // The old table stays for readers still probing it; they find the same nodes there.
  table_.store(table.get(), std::memory_order_release);
  tables_.push_back(std::move(table));
}

PropertyEditorDefinitionContainer::Node* PropertyEditorDefinitionContainer::put(
    std::shared_ptr<const PropertyEditorDefinition> definition) {
  const TypeId key = definition->value_type_id();
  nodes_.reserve(nodes_.size() + 1);
  nodes_.push_back(std::make_unique<Node>(Node{.definition = std::move(definition), .context_type = registering_type_}));
  Node* const published = nodes_.back().get();
  const Probe at = probe(*table_.load(std::memory_order_relaxed), key);
  if (!at.found) {
    // The node before the key: a reader that sees the key finds its node.
    at.slot->node.store(published, std::memory_order_relaxed);
    at.slot->key.store(key, std::memory_order_release);
    count_.store(count_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    return nullptr;
  }
  Node* const old = at.slot->node.load(std::memory_order_relaxed);
  at.slot->node.store(published, std::memory_order_release);
  return old;
}

std::optional<PropertyEditorDefinitionContainerEntry> PropertyEditorDefinitionContainer::insert_shared(
    std::shared_ptr<const PropertyEditorDefinition> definition) {
  std::unique_lock entries_lock(entries_mutex_);
  const auto context_lock = safe_lock(registering_type_mutex_);
  reserve(1);
  Node* const old = put(std::move(definition));
  if (old == nullptr) return std::nullopt;
  wait_for_readers({&old, 1});
  // The context lock goes first, then the table's, then the caller drops the replaced entry.
  return PropertyEditorDefinitionContainerEntry{std::move(old->definition), old->context_type};
}

std::vector<PropertyEditorDefinitionContainerEntry> PropertyEditorDefinitionContainer::insert_shared_all(
    std::span<std::shared_ptr<const PropertyEditorDefinition>> definitions) {
  std::vector<PropertyEditorDefinitionContainerEntry> replaced;
  std::vector<Node*> old_nodes;
  std::unique_lock entries_lock(entries_mutex_);
  const auto context_lock = safe_lock(registering_type_mutex_);
  reserve(definitions.size());
  for (auto& definition : definitions) {
    if (Node* const old = put(std::move(definition))) old_nodes.push_back(old);
  }
  // One barrier for the whole batch.
  wait_for_readers(old_nodes);
  replaced.reserve(old_nodes.size());
  for (Node* const old : old_nodes) replaced.push_back({std::move(old->definition), old->context_type});
  // The locks go before the replaced entries, which the caller drops.
  return replaced;
}

std::optional<PropertyEditorDefinitionContainerEntry> PropertyEditorDefinitionContainer::entry_of(
    TypeId value_type) const {
  return copy_out(value_type, [](const Node& node) {
    return std::optional(PropertyEditorDefinitionContainerEntry{node.definition, node.context_type});
  });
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
