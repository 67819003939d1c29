#pragma once

#include <fmt/core.h>

#include <concepts>
#include <cstddef>
#include <expected>
#include <iterator>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "torvu-core/pool/handle.hpp"
#include "torvu-core/pool/payload.hpp"
#include "torvu-core/pool/pool_error.hpp"
#include "torvu-core/types.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-core/visitor/visitor.hpp"

namespace torvu {

template <class T, class P>
class Pool;
template <class T, class P>
class MultiBorrowContext;

// The non-template half of the pool: fatal paths, checked counters and free-stack search.
namespace pool_detail {

[[noreturn]] void panic_with(const PoolError& error);
[[noreturn]] void panic_free_stack_invalid_index(u32 index);
[[noreturn]] void panic_spawn_on_occupied(u32 index);
[[noreturn]] void panic_spawn_at_reserved();
[[noreturn]] void panic_spawn_changed_pool();
[[noreturn]] void panic_armed_ticket(u32 index);
[[noreturn]] void panic_invalid_ticket(u32 index);
[[noreturn]] void panic_ticket_record_occupied(u32 index);
[[noreturn]] void panic_same_index(u32 a, u32 b);
[[noreturn]] void panic_borrow_count_overflow();

[[noreturn]] void panic_record_count_overflow();
// Panics "records.len() overflowed u32" past the 32-bit range. Inline: graph loops ask for the
// count on every step.
inline u32 record_count_u32(usize count) {
  if (count > std::numeric_limits<u32>::max()) [[unlikely]]
    panic_record_count_overflow();
  return static_cast<u32>(count);
}
// Panics "alive_count overflowed u32" past the 32-bit range.
u32 alive_count_u32(usize count);
// generation + 1; a generation never wraps back to 0.
u32 next_generation(u32 generation);
// Removes one occurrence of `index`, searching from the top; the entries above keep their order.
bool remove_free_index(std::vector<u32>& free_stack, u32 index);
bool contains_free_index(std::span<const u32> free_stack, u32 index);

struct DebugEntry {
  std::string label;
  std::string text;
};
// "Pool { 0:1: a, 3:2: b }", just "Pool" without entries; alternate: one entry per line.
std::string debug_text(std::span<const DebugEntry> entries, bool alternate);

// "Item" followed by the record's index.
std::string record_region_name(u32 index);

struct LoadedRecord {
  u32 generation;
  bool occupied;
};
// A loaded pool must keep the invariants spawning relies on: every occupied record has a
// generation of 1 or more, no vacant record has the largest generation (a `PoolError`), and each
// free-stack entry names an existing vacant record once.
std::optional<VisitError> check_loaded(std::span<const LoadedRecord> records,
                                       std::span<const u32> free_stack);

template <class T>
concept DebugPrintable = requires(const T& object, bool alternate) {
  { object.debug(alternate) } -> std::convertible_to<std::string>;
}
|| fmt::is_formattable<T>::value;

template <class T>
std::string element_debug(const T& object, bool alternate) {
  if constexpr (requires {
                  { object.debug(alternate) } -> std::convertible_to<std::string>;
                }) {
    return object.debug(alternate);
  } else {
    return fmt::format("{}", object);
  }
}

}  // namespace pool_detail

// Proof that an object was taken out of its record, which stays reserved until the object is put
// back. A ticket must end in `Pool::put_back` or `Pool::forget_ticket`: dropping an armed one is
// a broken contract and stops the program.
template <class T>
class Ticket {
 public:
  Ticket(Ticket&& other) noexcept : index_(other.index_), armed_(std::exchange(other.armed_, false)) {}
  Ticket& operator=(Ticket&&) = delete;
  ~Ticket() {
    if (armed_) pool_detail::panic_armed_ticket(index_);
  }

  u32 index() const { return index_; }

 private:
  template <class, class>
  friend class Pool;

  explicit Ticket(u32 index) : index_(index) {}

  u32 index_;
  bool armed_ = true;
};

// One slot of a pool. Occupied: the payload holds an object. Free: empty and on the free stack.
// Reserved: empty and not on the free stack (its object is out on a ticket).
template <class T, class P = OptionPayload<T>>
struct PoolRecord {
  // Generation of the current (or last) occupant; a handle resolves only when it matches.
  u32 generation = 0;
  P payload{};
  // Multi-borrow context only: 0 not borrowed, n > 0 shared n times, -1 exclusive. Never saved.
  i64 borrow_count = 0;

  PoolRecord() = default;
  PoolRecord(u32 generation_, P payload_) : generation(generation_), payload(std::move(payload_)) {}
  PoolRecord(PoolRecord&&) = default;
  PoolRecord& operator=(PoolRecord&&) = default;
  // A copy is never borrowed.
  PoolRecord(const PoolRecord& other) requires std::copy_constructible<P> : generation(other.generation),
                                                                            payload(other.payload) {}
  PoolRecord& operator=(const PoolRecord& other) requires std::copy_constructible<P> {
    generation = other.generation;
    payload = other.payload;
    borrow_count = 0;
    return *this;
  }

  // A region holding the u32 "Generation" and the container's own "Payload".
  VisitResult visit(std::string_view name, Visitor& visitor) {
    auto region = visitor.enter_region(name);
    if (!region) return std::unexpected(std::move(region).error());
    TORVU_VISIT_TRY(torvu::visit("Generation", generation, visitor));
    return torvu::visit("Payload", payload, visitor);
  }
};

// Walks the occupied records in index order; yields the object, or the object with its handle.
template <class T, class Record, bool kWithHandles>
class PoolIterator {
 public:
  using Object = std::conditional_t<std::is_const_v<Record>, const T, T>;
  struct WithHandle {
    Handle<T> handle;
    Object& object;
  };
  using value_type = std::conditional_t<kWithHandles, WithHandle, Object>;
  using difference_type = std::ptrdiff_t;

  PoolIterator() = default;
  PoolIterator(Record* first, Record* at, Record* end) : first_(first), at_(at), end_(end) { skip_vacant(); }

  decltype(auto) operator*() const {
    Object& object = *object_of(*at_);
    if constexpr (kWithHandles) {
      return WithHandle{Handle<T>(static_cast<u32>(at_ - first_), at_->generation), object};
    } else {
      return object;
    }
  }
  PoolIterator& operator++() {
    ++at_;
    skip_vacant();
    return *this;
  }
  PoolIterator operator++(int) {
    PoolIterator old = *this;
    ++*this;
    return old;
  }
  friend bool operator==(const PoolIterator& a, const PoolIterator& b) { return a.at_ == b.at_; }

 private:
  static Object* object_of(Record& record) {
    if constexpr (std::is_const_v<Record>) {
      return record.payload.as_ref();
    } else {
      return record.payload.as_mut();
    }
  }
  void skip_vacant() {
    while (at_ != end_ && !at_->payload.is_some()) ++at_;
  }

  Record* first_ = nullptr;
  Record* at_ = nullptr;
  Record* end_ = nullptr;
};

template <class It>
struct PoolRange {
  It first;
  It last;
  It begin() const { return first; }
  It end() const { return last; }
};

// The engine's generational arena. Objects live in records named by `Handle<T>`; freed records
// are reused last-freed first and get a new generation, so stale handles stop resolving.
// Try-forms return a `PoolError` and change nothing; the unchecked forms stop the program with
// the same text. A pool has no lock: an owner sharing it between threads guards it.
template <class T, class P = OptionPayload<T>>
class Pool {
  static_assert(RecordPayload<P>, "P must be a record payload container");
  static_assert(std::is_same_v<typename P::Element, T>, "the payload container must hold a T");

 public:
  using Record = PoolRecord<T, P>;
  using iterator = PoolIterator<T, Record, false>;
  using const_iterator = PoolIterator<T, const Record, false>;

  Pool() = default;

  // ---- Adding objects ------------------------------------------------------------------------

  Handle<T> spawn(T object) {
    if (free_stack_.empty()) {
      const u32 index = pool_detail::record_count_u32(records_.size());
      records_.emplace_back(1, P(std::move(object)));
      return Handle<T>(index, 1);
    }
    const u32 index = free_stack_.back();
    if (index >= records_.size()) pool_detail::panic_free_stack_invalid_index(index);
    Record& record = records_[index];
    if (record.payload.is_some()) pool_detail::panic_spawn_on_occupied(index);
    const u32 generation = pool_detail::next_generation(record.generation);
    free_stack_.pop_back();
    record.generation = generation;
    record.payload.replace(std::move(object));
    return Handle<T>(index, record.generation);
  }

  // `make` is called once, with the handle the object is about to get (or with nothing).
  template <class F>
  Handle<T> spawn_with(F&& make) {
    const Handle<T> expected = next_handle();
    Handle<T> handle;
    if constexpr (std::is_invocable_v<F, Handle<T>>) {
      handle = spawn(std::forward<F>(make)(expected));
    } else {
      handle = spawn(std::forward<F>(make)());
    }
    if (handle != expected) pool_detail::panic_spawn_changed_pool();
    return handle;
  }

  // The handle the next `spawn` returns; the pool does not change.
  Handle<T> next_handle() const {
    if (free_stack_.empty()) return Handle<T>(pool_detail::record_count_u32(records_.size()), 1);
    const u32 index = free_stack_.back();
    if (index >= records_.size()) pool_detail::panic_free_stack_invalid_index(index);
    return Handle<T>(index, pool_detail::next_generation(records_[index].generation));
  }

  // Places the object at `index`; generation 0 lets the pool choose. An occupied record hands
  // the object back untouched. Builders take `next_handle()` and place their object with it.
  std::expected<Handle<T>, T> spawn_at_internal(u32 index, u32 generation, T object) {
    if (index < records_.size()) {
      Record& record = records_[index];
      if (record.payload.is_some()) return std::unexpected(std::move(object));
      const u32 placed_generation =
          generation != 0 ? generation : pool_detail::next_generation(record.generation);
      if (!pool_detail::remove_free_index(free_stack_, index)) pool_detail::panic_spawn_at_reserved();
      record.generation = placed_generation;
      record.payload.replace(std::move(object));
      return Handle<T>(index, record.generation);
    }
    // Fillers for the gap become free records; the highest ends on top of the free stack.
    for (usize i = records_.size(); i < index; ++i) {
      records_.emplace_back(1, P());
      free_stack_.push_back(static_cast<u32>(i));
    }
    const u32 placed_generation = generation != 0 ? generation : 1;
    records_.emplace_back(placed_generation, P(std::move(object)));
    return Handle<T>(index, placed_generation);
  }

  // ---- Reaching objects ----------------------------------------------------------------------

  std::expected<const T*, PoolError> try_borrow(Handle<T> handle) const {
    if (auto checked = check(handle); !checked) return std::unexpected(checked.error());
    return records_[handle.index()].payload.as_ref();
  }
  std::expected<T*, PoolError> try_borrow_mut(Handle<T> handle) {
    if (auto checked = check(handle); !checked) return std::unexpected(checked.error());
    return records_[handle.index()].payload.as_mut();
  }
  const T& borrow(Handle<T> handle) const { return *unwrap(try_borrow(handle)); }
  T& borrow_mut(Handle<T> handle) { return *unwrap(try_borrow_mut(handle)); }

  // The object's part U, found through its `ComponentProvider`; WrongType when it has none.
  template <class U>
  std::expected<const U*, PoolError> try_get(Handle<T> handle) const {
    auto object = try_borrow(handle);
    if (!object) return std::unexpected(object.error());
    const U* component = ComponentProvider<T>::template query_component_ref<U>(**object);
    if (component == nullptr) return std::unexpected(PoolError::wrong_type(handle));
    return component;
  }

  // Both objects at once; the handles must name different records.
  std::pair<T&, T&> borrow_two_mut(Handle<T> a, Handle<T> b) {
    if (a.index() == b.index()) pool_detail::panic_same_index(a.index(), b.index());
    T& first = borrow_mut(a);
    T& second = borrow_mut(b);
    return {first, second};
  }

  bool is_valid_handle(Handle<T> handle) const { return check(handle).has_value(); }

  // The live object `handle` names, or null: `try_borrow` without its error, kept inline for the
  // lookups hot loops make.
  [[gnu::always_inline]] const T* live(Handle<T> handle) const {
    return handle_from_index(handle.index()) == handle ? object_at(handle.index()) : nullptr;
  }
  [[gnu::always_inline]] T* live_mut(Handle<T> handle) {
    return handle_from_index(handle.index()) == handle ? object_at_mut(handle.index()) : nullptr;
  }

  // The object at a record position whatever its generation; null for vacant or missing records.
  const T* object_at(u32 index) const {
    return index < records_.size() ? records_[index].payload.as_ref() : nullptr;
  }
  T* object_at_mut(u32 index) { return index < records_.size() ? records_[index].payload.as_mut() : nullptr; }
  // The handle of the object at `index`, NONE when the record is vacant or missing.
  Handle<T> handle_from_index(u32 index) const {
    if (index < records_.size() && records_[index].payload.is_some()) {
      return Handle<T>(index, records_[index].generation);
    }
    return Handle<T>::NONE;
  }

  // ---- Removing objects ----------------------------------------------------------------------

  // Takes the object out; the record goes on top of the free stack with its generation kept, so
  // the handle is stale once the record is reused.
  std::expected<T, PoolError> try_free(Handle<T> handle) {
    if (auto checked = check(handle); !checked) return std::unexpected(checked.error());
    T object = std::move(*records_[handle.index()].payload.take());
    free_stack_.push_back(handle.index());
    return object;
  }
  T free(Handle<T> handle) { return unwrap(try_free(handle)); }

  // Destroys every object for which `keep` answers false, pushing their indices in index order.
  template <class F>
  void retain(F&& keep) {
    for (usize i = 0; i < records_.size(); ++i) {
      Record& record = records_[i];
      if (record.generation == 0 || !record.payload.is_some()) continue;
      if (!keep(static_cast<const T&>(*record.payload.as_ref()))) {
        free_stack_.push_back(static_cast<u32>(i));
        record.payload.take();
      }
    }
  }

  // ---- Tickets -------------------------------------------------------------------------------

  // Takes the object out and reserves its record: nothing is spawned there until `put_back`.
  std::pair<Ticket<T>, T> take_out(Handle<T> handle) {
    if (auto checked = check(handle); !checked) pool_detail::panic_with(checked.error());
    T object = std::move(*records_[handle.index()].payload.take());
    return {Ticket<T>(handle.index()), std::move(object)};
  }

  // Returns the object under the generation it had: its old handle resolves again.
  Handle<T> put_back(Ticket<T>&& ticket, T object) {
    const u32 index = ticket.index_;
    if (index >= records_.size()) pool_detail::panic_invalid_ticket(index);
    Record& record = records_[index];
    if (record.payload.is_some()) pool_detail::panic_ticket_record_occupied(index);
    record.payload.replace(std::move(object));
    ticket.armed_ = false;
    return Handle<T>(index, record.generation);
  }

  // The object is not coming back: the reserved record becomes free, so it is reused under a new
  // generation instead of staying empty for good.
  void forget_ticket(Ticket<T>&& ticket) {
    const u32 index = ticket.index_;
    ticket.armed_ = false;
    if (index < records_.size() && !records_[index].payload.is_some() &&
        !pool_detail::contains_free_index(free_stack_, index)) {
      free_stack_.push_back(index);
    }
  }

  // ---- Counting and walking ------------------------------------------------------------------

  // Occupied records; walks every record.
  u32 alive_count() const {
    usize count = 0;
    for (const Record& record : records_) count += record.payload.is_some() ? 1 : 0;
    return pool_detail::alive_count_u32(count);
  }
  // Records of every state.
  u32 record_count() const { return pool_detail::record_count_u32(records_.size()); }
  // Bottom first; the last entry is reused first.
  std::span<const u32> free_stack() const { return free_stack_; }

  iterator begin() { return iterator(records_.data(), records_.data(), records_.data() + records_.size()); }
  iterator end() {
    return iterator(records_.data(), records_.data() + records_.size(), records_.data() + records_.size());
  }
  const_iterator begin() const {
    return const_iterator(records_.data(), records_.data(), records_.data() + records_.size());
  }
  const_iterator end() const {
    return const_iterator(records_.data(), records_.data() + records_.size(),
                          records_.data() + records_.size());
  }

  // Each object with its handle: `for (auto [handle, object] : pool.iter_with_handles())`.
  auto iter_with_handles() {
    using It = PoolIterator<T, Record, true>;
    Record* first = records_.data();
    return PoolRange<It>{It(first, first, first + records_.size()),
                         It(first, first + records_.size(), first + records_.size())};
  }
  auto iter_with_handles() const {
    using It = PoolIterator<T, const Record, true>;
    const Record* first = records_.data();
    return PoolRange<It>{It(first, first, first + records_.size()),
                         It(first, first + records_.size(), first + records_.size())};
  }

  // ---- Saving ------------------------------------------------------------------------------

  // "Records" (u32 "Length", then record i as "Item"i, vacant ones included so that indices
  // and generations survive) and "FreeStack" (a list of u32, bottom first). Loading reads
  // everything aside and checks it before replacing the pool: a failed load changes nothing.
  VisitResult visit(std::string_view name, Visitor& visitor) {
    auto region = visitor.enter_region(name);
    if (!region) return std::unexpected(std::move(region).error());
    return visitor.is_reading() ? load_records(visitor) : save_records(visitor);
  }

  // ---- Debug text ----------------------------------------------------------------------------

  // Pool { 0:1: <object>, 3:2: <object> }: occupied records only, labelled by their handles.
  std::string debug(bool alternate = false) const requires pool_detail::DebugPrintable<T> {
    std::vector<pool_detail::DebugEntry> entries;
    for (auto [handle, object] : iter_with_handles()) {
      entries.push_back({fmt::format("{}", handle), pool_detail::element_debug(object, alternate)});
    }
    return pool_detail::debug_text(entries, alternate);
  }

 private:
  template <class, class>
  friend class MultiBorrowContext;

  std::expected<void, PoolError> check(Handle<T> handle) const {
    if (handle.index() >= records_.size()) return std::unexpected(PoolError::invalid_index(handle.index()));
    const Record& record = records_[handle.index()];
    if (record.generation != handle.generation()) {
      return std::unexpected(PoolError::invalid_generation(handle.generation()));
    }
    if (!record.payload.is_some()) return std::unexpected(PoolError::no_object(handle));
    return {};
  }

  VisitResult save_records(Visitor& visitor) {
    {
      auto region = visitor.enter_region("Records");
      if (!region) return std::unexpected(std::move(region).error());
      u32 length = record_count();
      TORVU_VISIT_TRY(torvu::visit("Length", length, visitor));
      for (u32 i = 0; i < length; ++i)
        TORVU_VISIT_TRY(records_[i].visit(pool_detail::record_region_name(i), visitor));
    }
    return torvu::visit("FreeStack", free_stack_, visitor);
  }

  VisitResult load_records(Visitor& visitor) {
    std::vector<Record> records;
    {
      auto region = visitor.enter_region("Records");
      if (!region) return std::unexpected(std::move(region).error());
      u32 length = 0;
      TORVU_VISIT_TRY(torvu::visit("Length", length, visitor));
      // No reserve from the announced length: each record must really be there.
      for (u32 i = 0; i < length; ++i) {
        Record record;
        TORVU_VISIT_TRY(record.visit(pool_detail::record_region_name(i), visitor));
        records.push_back(std::move(record));
      }
    }
    std::vector<u32> free_stack;
    TORVU_VISIT_TRY(torvu::visit("FreeStack", free_stack, visitor));
    std::vector<pool_detail::LoadedRecord> states;
    states.reserve(records.size());
    for (const Record& record : records) states.push_back({record.generation, record.payload.is_some()});
    if (auto error = pool_detail::check_loaded(states, free_stack)) return std::unexpected(std::move(*error));
    records_ = std::move(records);
    free_stack_ = std::move(free_stack);
    return {};
  }

  template <class V>
  static V unwrap(std::expected<V, PoolError>&& result) {
    if (!result) pool_detail::panic_with(result.error());
    return std::move(*result);
  }

  std::vector<Record> records_;
  std::vector<u32> free_stack_;
};

}  // namespace torvu
