#pragma once

#include <string>

#include "torvu-core/pool/handle.hpp"
#include "torvu-core/types.hpp"

namespace torvu {

// Why a checked pool access failed. Display and debug text are the same.
class PoolError {
 public:
  enum class Kind : u8 {
    InvalidIndex,
    InvalidGeneration,
    WrongType,
    NoObject,
    NoSuchComponent,
    AlreadyBorrowedMutably,
    AlreadyBorrowedImmutably,
    InvalidDependentHandle,
  };

  // The first two carry one number of the failed handle, the others the whole handle.
  static PoolError invalid_index(u32 index) { return PoolError(Kind::InvalidIndex, ErasedHandle(index, 0)); }
  static PoolError invalid_generation(u32 generation) {
    return PoolError(Kind::InvalidGeneration, ErasedHandle(0, generation));
  }
  static PoolError wrong_type(ErasedHandle h) { return PoolError(Kind::WrongType, h); }
  static PoolError no_object(ErasedHandle h) { return PoolError(Kind::NoObject, h); }
  static PoolError no_such_component(ErasedHandle h) { return PoolError(Kind::NoSuchComponent, h); }
  static PoolError already_borrowed_mutably(ErasedHandle h) {
    return PoolError(Kind::AlreadyBorrowedMutably, h);
  }
  static PoolError already_borrowed_immutably(ErasedHandle h) {
    return PoolError(Kind::AlreadyBorrowedImmutably, h);
  }
  static PoolError invalid_dependent_handle(ErasedHandle h) {
    return PoolError(Kind::InvalidDependentHandle, h);
  }

  Kind kind() const { return kind_; }
  // Meaningful for InvalidIndex.
  u32 index() const { return handle_.index(); }
  // Meaningful for InvalidGeneration.
  u32 generation() const { return handle_.generation(); }
  // Meaningful for the kinds that carry a handle.
  ErasedHandle handle() const { return handle_; }

  std::string to_string() const;
  std::string debug(bool = false) const { return to_string(); }

  friend bool operator==(const PoolError&, const PoolError&) = default;

 private:
  PoolError(Kind kind, ErasedHandle handle) : kind_(kind), handle_(handle) {}

  Kind kind_;
  ErasedHandle handle_;
};

}  // namespace torvu
