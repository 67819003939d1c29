#pragma once

// Interior mutability for single-threaded owners: `Cell` holds a copyable value that is read out
// and set whole; `RefCell` hands out checked shared or exclusive borrows. Both save exactly as
// their content would, with no region of their own.
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>

#include "torvu-core/visitor/visitor.hpp"

namespace torvu {

template <class T>
class Cell {
 public:
  Cell() = default;
  explicit Cell(T value) : value_(std::move(value)) {}

  T get() const { return value_; }
  void set(T value) { value_ = std::move(value); }

  // The copy is visited; the cell changes only after a successful read.
  VisitResult visit(std::string_view name, Visitor& visitor) {
    T copy = value_;
    TORVU_VISIT_TRY(torvu::visit(name, copy, visitor));
    if (visitor.is_reading()) value_ = std::move(copy);
    return {};
  }

 private:
  T value_{};
};

template <class T>
class RefCell {
 public:
  // Shared access; the borrow ends with the guard.
  class Ref {
   public:
    Ref(Ref&& other) noexcept : cell_(std::exchange(other.cell_, nullptr)) {}
    Ref& operator=(Ref&&) = delete;
    ~Ref() {
      if (cell_ != nullptr) --cell_->borrows_;
    }
    const T& operator*() const { return cell_->value_; }
    const T* operator->() const { return &cell_->value_; }

   private:
    friend class RefCell;
    explicit Ref(const RefCell* cell) : cell_(cell) {}
    const RefCell* cell_;
  };

  // Exclusive access; the borrow ends with the guard.
  class RefMut {
   public:
    RefMut(RefMut&& other) noexcept : cell_(std::exchange(other.cell_, nullptr)) {}
    RefMut& operator=(RefMut&&) = delete;
    ~RefMut() {
      if (cell_ != nullptr) cell_->borrows_ = 0;
    }
    T& operator*() const { return cell_->value_; }
    T* operator->() const { return &cell_->value_; }

   private:
    friend class RefCell;
    explicit RefMut(RefCell* cell) : cell_(cell) {}
    RefCell* cell_;
  };

  RefCell() = default;
  explicit RefCell(T value) : value_(std::move(value)) {}
  // A copy or move takes the content only: the new cell starts unborrowed, and the source's
  // outstanding guards keep pointing at the source.
  RefCell(const RefCell& other) : value_(other.value_) {}
  RefCell(RefCell&& other) noexcept(std::is_nothrow_move_constructible_v<T>)
      : value_(std::move(other.value_)) {}
  RefCell& operator=(const RefCell& other) {
    value_ = other.value_;
    return *this;
  }
  RefCell& operator=(RefCell&& other) noexcept(std::is_nothrow_move_assignable_v<T>) {
    value_ = std::move(other.value_);
    return *this;
  }

  // None while an exclusive borrow is held.
  std::optional<Ref> try_borrow() const {
    if (borrows_ < 0) return std::nullopt;
    ++borrows_;
    return Ref(this);
  }
  // None while any borrow is held.
  std::optional<RefMut> try_borrow_mut() {
    if (borrows_ != 0) return std::nullopt;
    borrows_ = kExclusive;
    return RefMut(this);
  }
  bool is_borrowed() const { return borrows_ != 0; }
  // The content of a cell that no one else can reach: no borrow is checked.
  T into_inner() && { return std::move(value_); }

  // Refused with RefCellAlreadyMutableBorrowed while any borrow is held; otherwise the content
  // is visited under the exclusive borrow, which is given back on every path.
  VisitResult visit(std::string_view name, Visitor& visitor) {
    auto borrow = try_borrow_mut();
    if (!borrow) return std::unexpected(VisitError::ref_cell_already_mutable_borrowed());
    return torvu::visit(name, **borrow, visitor);
  }

 private:
  static constexpr long kExclusive = -1;
  mutable long borrows_ = 0;  // shared borrows, or kExclusive
  T value_{};
};

}  // namespace torvu
