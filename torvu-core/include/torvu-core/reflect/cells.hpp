#pragma once

// Reflection of values whose content is guarded at run time:
//  - Cell<T> (a copy cell): opaque, no fields, every name absent, `set` takes a whole cell;
//  - RefCell<T>: forwards to its content under a shared or an exclusive borrow; a borrow that
//    conflicts with one already held is a caller error and stops the program;
//  - Locked<T> (a mutex) and RwLocked<T> (a reader-writer lock, always taken for writing here);
//  - std::shared_ptr<Locked<T>> / std::shared_ptr<RwLocked<T>>: shared values.
// The guarded ones forward every operation to the content while holding the borrow or the lock
// for the call and its callback (see forwarding.hpp). A lock held by another thread is awaited
// 10 s at most ("lock timeout"); one held by the calling thread itself is not waited for: the
// value is skipped with a warning, as if empty.
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <variant>

#include "torvu-core/panic.hpp"
#include "torvu-core/reflect/debug_text.hpp"
#include "torvu-core/reflect/forwarding.hpp"
#include "torvu-core/reflect/scalars.hpp"
#include "torvu-core/sync.hpp"
#include "torvu-core/visitor/cell.hpp"
#include "torvu-core/visitor/visit_shared.hpp"

namespace torvu {

// A value behind a reader-writer lock, usually shared through a std::shared_ptr. The writer's
// thread is recorded like a Locked's.
template <class T>
class RwLocked {
 public:
  RwLocked() = default;
  explicit RwLocked(T value) : value_(std::move(value)) {}
  RwLocked(const RwLocked& other) : value_(*other.read()) {}

  template <class Lock, class V>
  class Guard {
   public:
    Guard(Lock lock, V& value) : lock_(std::move(lock)), value_(&value) {}
    V& operator*() const { return *value_; }
    V* operator->() const { return value_; }

   private:
    Lock lock_;
    V* value_;
  };

  Guard<std::shared_lock<std::shared_timed_mutex>, const T> read() const {
    return {safe_lock_shared(mutex_), value_};
  }
  // None at once while a writer holds the lock.
  std::optional<Guard<std::shared_lock<std::shared_timed_mutex>, const T>> try_read() const {
    std::shared_lock lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock()) return std::nullopt;
    return Guard<std::shared_lock<std::shared_timed_mutex>, const T>(std::move(lock), value_);
  }
  Guard<OwnedLock<std::unique_lock<std::shared_timed_mutex>>, T> write() const {
    return {OwnedLock(safe_lock(mutex_), lock_owner_), value_};
  }
  // As Locked::with_lock, under the writer lock.
  template <class F>
  bool with_lock(F&& f) const {
    return with_lock_owned(mutex_, lock_owner_, value_, f);
  }
  T into_inner() && { return std::move(value_); }

 private:
  mutable std::shared_timed_mutex mutex_;
  mutable LockOwner lock_owner_;
  mutable T value_{};
};

namespace reflect_detail {
inline constexpr std::string_view kRefCellOpen = "torvu_core::cell::RefCell<";
inline constexpr std::string_view kLockedOpen = "torvu_core::sync::Locked<";
inline constexpr std::string_view kRwLockedOpen = "torvu_core::sync::RwLocked<";
inline constexpr std::string_view kSharedOpen = "std::shared_ptr<";

inline constexpr std::string_view kCellOpen = "torvu_core::cell::Cell<";

template <class T>
struct RefCellAccess {
  using Inner = T;
  static bool read(const RefCell<T>& cell, FunctionRef<void(ReflectRef)> f) {
    const auto borrow = cell.try_borrow();
    if (!borrow) panic("already mutably borrowed");
    f(ReflectRef::of(**borrow));
    return true;
  }
  static bool write(RefCell<T>& cell, FunctionRef<void(ReflectMut)> f) {
    const auto borrow = cell.try_borrow_mut();
    if (!borrow) panic("already borrowed");
    f(ReflectMut::of(**borrow));
    return true;
  }
};

// Locked and RwLocked: read-only operations take the exclusive lock too; the lock is not part
// of the value, so taking it through a shared reference is allowed.
template <class L, class T>
struct LockAccess {
  using Inner = T;
  static bool read(const L& locked, FunctionRef<void(ReflectRef)> f) {
    return const_cast<L&>(locked).with_lock([&](const T& value) { f(ReflectRef::of(value)); });
  }
  static bool write(L& locked, FunctionRef<void(ReflectMut)> f) {
    return locked.with_lock([&](T& value) { f(ReflectMut::of(value)); });
  }
};

// An empty shared pointer presents the unit value: nothing to walk, nothing to set.
template <class L, class T>
struct SharedAccess {
  using Inner = T;
  static bool read(const std::shared_ptr<L>& shared, FunctionRef<void(ReflectRef)> f) {
    if (!shared) {
      f(ReflectRef::of(kUnreached));
      return true;
    }
    return LockAccess<L, T>::read(*shared, f);
  }
  static bool write(std::shared_ptr<L>& shared, FunctionRef<void(ReflectMut)> f) {
    if (!shared) {
      std::monostate nothing;
      f(ReflectMut::of(nothing));
      return true;
    }
    return LockAccess<L, T>::write(*shared, f);
  }
};
}  // namespace reflect_detail

template <class T>
struct Reflector<Cell<T>> : OpaqueReflector {
  static constexpr std::string_view type_name_text =
      joined_text_v<reflect_detail::kCellOpen, type_name_v<T>, reflect_detail::kCloseAngle>;
  static void fmt(const Cell<T>& cell, std::string& out, bool alternate) {
    const T value = cell.get();
    const std::array<debug_text::Field, 1> fields{{{"value", ReflectRef::of(value).debug(alternate)}}};
    out += debug_text::struct_text("Cell", fields, alternate);
  }
};

// The borrow cell's content moves out without a borrow check: an owned cell has no borrowers.
template <class T>
struct Reflector<RefCell<T>> : ForwardingReflector<RefCell<T>, reflect_detail::RefCellAccess<T>> {
  static constexpr std::string_view type_name_text =
      joined_text_v<reflect_detail::kRefCellOpen, type_name_v<T>, reflect_detail::kCloseAngle>;
  static AnyBox into_any(std::unique_ptr<RefCell<T>> owned) {
    return AnyBox(std::make_unique<T>(std::move(*owned).into_inner()));
  }
};

template <class T>
struct Reflector<Locked<T>> : ForwardingReflector<Locked<T>, reflect_detail::LockAccess<Locked<T>, T>> {
  static constexpr std::string_view type_name_text =
      joined_text_v<reflect_detail::kLockedOpen, type_name_v<T>, reflect_detail::kCloseAngle>;
  static AnyBox into_any(std::unique_ptr<Locked<T>> owned) {
    return AnyBox(std::make_unique<T>(std::move(*owned).into_inner()));
  }
};

template <class T>
struct Reflector<RwLocked<T>> : ForwardingReflector<RwLocked<T>, reflect_detail::LockAccess<RwLocked<T>, T>> {
  static constexpr std::string_view type_name_text =
      joined_text_v<reflect_detail::kRwLockedOpen, type_name_v<T>, reflect_detail::kCloseAngle>;
  static AnyBox into_any(std::unique_ptr<RwLocked<T>> owned) {
    return AnyBox(std::make_unique<T>(std::move(*owned).into_inner()));
  }
};

// Shared values: a copy is of the content, never a second owner (see shared_holder_into_any).
template <class T>
struct Reflector<std::shared_ptr<Locked<T>>>
    : ForwardingReflector<std::shared_ptr<Locked<T>>, reflect_detail::SharedAccess<Locked<T>, T>> {
  static constexpr std::string_view type_name_text =
      joined_text_v<reflect_detail::kSharedOpen, type_name_v<Locked<T>>, reflect_detail::kCloseAngle>;
  static AnyBox into_any(std::unique_ptr<std::shared_ptr<Locked<T>>> owned) {
    return shared_holder_into_any<T>(std::move(owned));
  }
};

template <class T>
struct Reflector<std::shared_ptr<RwLocked<T>>>
    : ForwardingReflector<std::shared_ptr<RwLocked<T>>, reflect_detail::SharedAccess<RwLocked<T>, T>> {
  static constexpr std::string_view type_name_text =
      joined_text_v<reflect_detail::kSharedOpen, type_name_v<RwLocked<T>>, reflect_detail::kCloseAngle>;
  static AnyBox into_any(std::unique_ptr<std::shared_ptr<RwLocked<T>>> owned) {
    return shared_holder_into_any<T>(std::move(owned));
  }
};

template <class T>
struct ReflectCopyable<Cell<T>> : ReflectCopyable<T> {};
template <class T>
struct ReflectCopyable<RwLocked<T>> : ReflectCopyable<T> {};

}  // namespace torvu
