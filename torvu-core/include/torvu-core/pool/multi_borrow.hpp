#pragma once

#include <expected>
#include <limits>
#include <utility>
#include <vector>

#include "torvu-core/pool/pool.hpp"

namespace torvu {

// Shared access to one object of a multi-borrow context; releases its borrow when dropped.
template <class V>
class PoolRef {
 public:
  PoolRef(PoolRef&& other) noexcept
      : object_(std::exchange(other.object_, nullptr)), count_(std::exchange(other.count_, nullptr)) {}
  PoolRef& operator=(PoolRef&&) = delete;
  ~PoolRef() {
    if (count_ != nullptr) --*count_;
  }

  const V& operator*() const { return *object_; }
  const V* operator->() const { return object_; }
  const V& get() const { return *object_; }

 private:
  template <class, class>
  friend class MultiBorrowContext;
  PoolRef(const V* object, i64* count) : object_(object), count_(count) {}

  const V* object_;
  i64* count_;
};

// Exclusive access to one object (or one part of it); releases its borrow when dropped.
template <class V>
class PoolRefMut {
 public:
  PoolRefMut(PoolRefMut&& other) noexcept
      : object_(std::exchange(other.object_, nullptr)), count_(std::exchange(other.count_, nullptr)) {}
  PoolRefMut& operator=(PoolRefMut&&) = delete;
  ~PoolRefMut() {
    if (count_ != nullptr) ++*count_;
  }

  V& operator*() const { return *object_; }
  V* operator->() const { return object_; }
  V& get() const { return *object_; }

 private:
  template <class, class>
  friend class MultiBorrowContext;
  PoolRefMut(V* object, i64* count) : object_(object), count_(count) {}

  V* object_;
  i64* count_;
};

// Holds several objects of one pool at once, shared or exclusive, with conflicts found per
// record. The context has the pool to itself for its whole life (nothing else may touch it), and
// its guards must be dropped before it ends. Objects freed through it are kept off the free stack
// until it ends, so no guard can see its record reused. One thread only.
template <class T, class P = OptionPayload<T>>
class MultiBorrowContext {
 public:
  explicit MultiBorrowContext(Pool<T, P>& pool) : pool_(pool) {}
  MultiBorrowContext(const MultiBorrowContext&) = delete;
  MultiBorrowContext& operator=(const MultiBorrowContext&) = delete;
  ~MultiBorrowContext() { pool_.free_stack_.insert(pool_.free_stack_.end(), freed_.begin(), freed_.end()); }

  std::expected<PoolRef<T>, PoolError> try_get(Handle<T> handle) {
    auto record = find(handle, false);
    if (!record) return std::unexpected(record.error());
    i64& count = (*record)->borrow_count;
    if (count == std::numeric_limits<i64>::max()) pool_detail::panic_borrow_count_overflow();
    ++count;
    return PoolRef<T>((*record)->payload.as_ref(), &count);
  }

  std::expected<PoolRefMut<T>, PoolError> try_get_mut(Handle<T> handle) {
    auto record = find(handle, true);
    if (!record) return std::unexpected(record.error());
    (*record)->borrow_count = -1;
    return PoolRefMut<T>((*record)->payload.as_mut(), &(*record)->borrow_count);
  }

  // Exclusive access to the object's part U; a failed query leaves the record unborrowed.
  template <class U>
  std::expected<PoolRefMut<U>, PoolError> try_get_component_mut(Handle<T> handle) {
    auto record = find(handle, true);
    if (!record) return std::unexpected(record.error());
    U* component = ComponentProvider<T>::template query_component_mut<U>(*(*record)->payload.as_mut());
    if (component == nullptr) return std::unexpected(PoolError::wrong_type(handle));
    (*record)->borrow_count = -1;
    return PoolRefMut<U>(component, &(*record)->borrow_count);
  }

  // Refused while the object is borrowed, so no guard is left looking at a freed object.
  std::expected<T, PoolError> free(Handle<T> handle) {
    auto record = find(handle, true);
    if (!record) return std::unexpected(record.error());
    T object = std::move(*(*record)->payload.take());
    freed_.push_back(handle.index());
    return object;
  }

 private:
  using Record = PoolRecord<T, P>;

  std::expected<Record*, PoolError> find(Handle<T> handle, bool exclusive) {
    if (handle.index() >= pool_.records_.size())
      return std::unexpected(PoolError::invalid_index(handle.index()));
    Record& record = pool_.records_[handle.index()];
    if (record.generation != handle.generation()) {
      return std::unexpected(PoolError::invalid_generation(handle.generation()));
    }
    if (record.borrow_count < 0) return std::unexpected(PoolError::already_borrowed_mutably(handle));
    if (exclusive && record.borrow_count > 0)
      return std::unexpected(PoolError::already_borrowed_immutably(handle));
    if (!record.payload.is_some()) return std::unexpected(PoolError::no_object(handle));
    return &record;
  }

  Pool<T, P>& pool_;
  std::vector<u32> freed_;
};

}  // namespace torvu
