#pragma once

// Reflection of values whose content is guarded at run time:
//  - Cell<T> (no borrow checking): no fields, every name absent, `set` replaces the whole cell;
//  - RefCell<T>: forwards to its content under a shared or an exclusive borrow; a borrow that
//    conflicts with one already held is a caller error and stops the program;
//  - Locked<T> (a mutex) and RwLocked<T> (a reader-writer lock: shared readers, one writer);
//  - std::shared_ptr<Locked<T>> / std::shared_ptr<RwLocked<T>>: shared values.
// The guarded ones forward every operation to the content while holding the borrow or the lock
// for the call and its callback; a lock is awaited 10 s at most ("lock timeout"). A callback
// must not reach the same content again.
#include <memory>
#include <mutex>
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

// A value behind a reader-writer lock, usually shared through a std::shared_ptr.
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
  Guard<std::unique_lock<std::shared_timed_mutex>, T> write() const { return {safe_lock(mutex_), value_}; }
  T into_inner() && { return std::move(value_); }

 private:
  mutable std::shared_timed_mutex mutex_;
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
  static void read(const RefCell<T>& cell, FunctionRef<void(ReflectRef)> f) {
    const auto borrow = cell.try_borrow();
    if (!borrow) panic("already mutably borrowed");
    f(ReflectRef::of(**borrow));
  }
  static void write(RefCell<T>& cell, FunctionRef<void(ReflectMut)> f) {
    const auto borrow = cell.try_borrow_mut();
    if (!borrow) panic("already borrowed");
    f(ReflectMut::of(**borrow));
  }
};

template <class T>
struct LockedAccess {
  // The mutex is not part of the value: taking it is allowed through a shared reference.
  static void read(const Locked<T>& locked, FunctionRef<void(ReflectRef)> f) {
    const auto guard = const_cast<Locked<T>&>(locked).lock();
    f(ReflectRef::of(*guard));
  }
  static void write(Locked<T>& locked, FunctionRef<void(ReflectMut)> f) {
    const auto guard = locked.lock();
    f(ReflectMut::of(*guard));
  }
};

template <class T>
struct RwLockedAccess {
  static void read(const RwLocked<T>& locked, FunctionRef<void(ReflectRef)> f) {
    const auto guard = locked.read();
    f(ReflectRef::of(*guard));
  }
  static void write(RwLocked<T>& locked, FunctionRef<void(ReflectMut)> f) {
    const auto guard = locked.write();
    f(ReflectMut::of(*guard));
  }
};

// An empty shared pointer presents the unit value: nothing to walk, nothing to set.
template <class L>
struct SharedAccess {
  static void read(const std::shared_ptr<L>& shared, FunctionRef<void(ReflectRef)> f) {
    if (!shared) return f(ReflectRef::of(kNothing));
    f(ReflectRef::of(*shared));
  }
  static void write(std::shared_ptr<L>& shared, FunctionRef<void(ReflectMut)> f) {
    if (!shared) {
      std::monostate nothing;
      return f(ReflectMut::of(nothing));
    }
    f(ReflectMut::of(*shared));
  }
  static constexpr std::monostate kNothing{};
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

template <class T>
struct Reflector<RefCell<T>> : ForwardingReflector<RefCell<T>, reflect_detail::RefCellAccess<T>> {
  static constexpr std::string_view type_name_text =
      joined_text_v<reflect_detail::kRefCellOpen, type_name_v<T>, reflect_detail::kCloseAngle>;
  static AnyBox into_any(std::unique_ptr<RefCell<T>> owned) {
    auto borrow = owned->try_borrow_mut();
    if (!borrow) panic("already borrowed");
    return AnyBox(std::make_unique<T>(std::move(**borrow)));
  }
};

// Not copyable: the mutex stays with its value.
template <class T>
struct Reflector<Locked<T>> : ForwardingReflector<Locked<T>, reflect_detail::LockedAccess<T>> {
  static constexpr std::string_view type_name_text =
      joined_text_v<reflect_detail::kLockedOpen, type_name_v<T>, reflect_detail::kCloseAngle>;
  static AnyBox into_any(std::unique_ptr<Locked<T>> owned) {
    auto guard = owned->lock();
    return AnyBox(std::make_unique<T>(std::move(*guard)));
  }
};

template <class T>
struct Reflector<RwLocked<T>> : ForwardingReflector<RwLocked<T>, reflect_detail::RwLockedAccess<T>> {
  static constexpr std::string_view type_name_text =
      joined_text_v<reflect_detail::kRwLockedOpen, type_name_v<T>, reflect_detail::kCloseAngle>;
  static AnyBox into_any(std::unique_ptr<RwLocked<T>> owned) {
    return AnyBox(std::make_unique<T>(std::move(*owned).into_inner()));
  }
};

// A shared value: copies share the content; `into_any` gives the shared pointer itself.
template <class T>
struct Reflector<std::shared_ptr<Locked<T>>>
    : ForwardingReflector<std::shared_ptr<Locked<T>>, reflect_detail::SharedAccess<Locked<T>>> {
  static constexpr std::string_view type_name_text =
      joined_text_v<reflect_detail::kSharedOpen, type_name_v<Locked<T>>, reflect_detail::kCloseAngle>;
};

template <class T>
struct Reflector<std::shared_ptr<RwLocked<T>>>
    : ForwardingReflector<std::shared_ptr<RwLocked<T>>, reflect_detail::SharedAccess<RwLocked<T>>> {
  static constexpr std::string_view type_name_text =
      joined_text_v<reflect_detail::kSharedOpen, type_name_v<RwLocked<T>>, reflect_detail::kCloseAngle>;
};

template <class T>
struct ReflectCopyable<Cell<T>> : ReflectCopyable<T> {};
template <class T>
struct ReflectCopyable<RwLocked<T>> : ReflectCopyable<T> {};

}  // namespace torvu
