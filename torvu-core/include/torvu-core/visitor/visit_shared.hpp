#pragma once

// Shared objects: a std::shared_ptr<T> (usually to a Locked<T>) is saved once per visitor. The
// first occurrence writes region { Id: u64, ArcData: content }, every later one only { Id };
// reading makes every occurrence of an id share one object.
#include <atomic>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>

#include "torvu-core/sync.hpp"
#include "torvu-core/visitor/visitor.hpp"

namespace torvu {

// A value guarded by its own lock, shared by several owners through a std::shared_ptr. A
// thread that fails while holding the lock can mark it poisoned; visits then refuse it. The
// holding thread is recorded, so that reflection reaching the value again from that thread
// skips it instead of waiting for itself.
template <class T>
class Locked {
 public:
  Locked() = default;
  explicit Locked(T value) : value_(std::move(value)) {}

  // Exclusive access for as long as the guard lives (waits at most the safe-lock deadline).
  class Guard {
   public:
    T& operator*() const { return owner_->value_; }
    T* operator->() const { return &owner_->value_; }

   private:
    friend class Locked;
    Guard(Locked& owner, std::unique_lock<std::timed_mutex> lock)
        : owner_(&owner), lock_(std::move(lock), owner.lock_owner_) {}
    Locked* owner_;
    OwnedLock<std::unique_lock<std::timed_mutex>> lock_;
  };

  Guard lock() { return Guard(*this, safe_lock(mutex_)); }
  // Runs `f` with the value under the lock, waiting for other threads at most the holders'
  // deadline; false, without running it, when this thread holds the lock already.
  template <class F>
  bool with_lock(F&& f) {
    return with_lock_owned(mutex_, lock_owner_, value_, f);
  }
  // The value of a Locked that no one else can reach.
  T into_inner() && { return std::move(value_); }
  bool is_poisoned() const { return poisoned_.load(std::memory_order_acquire); }
  void mark_poisoned() { poisoned_.store(true, std::memory_order_release); }

 private:
  std::timed_mutex mutex_;
  LockOwner lock_owner_;
  std::atomic<bool> poisoned_{false};
  T value_{};
};

namespace visitor_detail {

template <class T>
struct IsLocked : std::false_type {};
template <class T>
struct IsLocked<Locked<T>> : std::true_type {};

// The full type name from the compiler's signature of this function; a type may name itself
// with `static std::string_view visit_type_name()`.
template <class T>
constexpr std::string_view type_name() {
  if constexpr (requires {
                  { T::visit_type_name() } -> std::convertible_to<std::string_view>;
                }) {
    return T::visit_type_name();
  } else {
    std::string_view signature = __PRETTY_FUNCTION__;
    const auto start = signature.find("T = ") + 4;
    const auto end = signature.find_first_of(";]", start);
    return signature.substr(start, end - start);
  }
}

VisitError empty_shared_value(std::string_view name);

template <class T>
VisitResult visit_shared_content(T& object, Visitor& visitor) {
  if constexpr (IsLocked<T>::value) {
    if (object.is_poisoned()) return std::unexpected(VisitError::poisoned_mutex());
    auto guard = object.lock();
    return torvu::visit("ArcData", *guard, visitor);
  } else {
    return torvu::visit("ArcData", object, visitor);
  }
}

}  // namespace visitor_detail

template <class T>
struct VisitTraits<std::shared_ptr<T>> {
  static VisitResult visit(std::string_view name, std::shared_ptr<T>& value, Visitor& visitor) {
    constexpr const void* kType = visitor_detail::type_key<T>();
    auto region = visitor.enter_region(name);
    if (!region) return std::unexpected(std::move(region).error());

    if (!visitor.is_reading()) {
      if (!value) return std::unexpected(visitor_detail::empty_shared_value(name));
      // Identity, not equality: the same object gets the same id.
      u64 id = visitor.find_shared_id(value.get());
      const bool is_new = id == 0;
      if (is_new) {
        id = visitor.issue_shared_id();
        visitor.record_shared(id, value, kType, std::string(visitor_detail::type_name<T>()));
      }
      TORVU_VISIT_TRY(torvu::visit("Id", id, visitor));
      if (is_new) return visitor_detail::visit_shared_content(*value, visitor);
      return {};
    }

    u64 id = 0;
    TORVU_VISIT_TRY(torvu::visit("Id", id, visitor));
    if (id == 0) return std::unexpected(VisitError::unexpected_rc_null_index());
    if (const auto* record = visitor.find_shared(id)) {
      if (record->type_key != kType) {
        const std::string* actual = visitor.shared_type_name(id);
        return std::unexpected(VisitError::type_mismatch(visitor_detail::type_name<T>(),
                                                         actual ? *actual : std::string("MISSING")));
      }
      value = std::static_pointer_cast<T>(record->object);
      return {};
    }
    // First occurrence: recorded before its content is read, so the object's own content can
    // refer back to it by id.
    if (!value) value = std::make_shared<T>();
    visitor.record_shared(id, value, kType, std::string(visitor_detail::type_name<T>()));
    auto result = visitor_detail::visit_shared_content(*value, visitor);
    if (!result) visitor.forget_shared(id);
    return result;
  }
};

}  // namespace torvu
