#pragma once

// An optional value kept on the heap, so that a record can name a large value's type without its
// header; copying copies the value (and so follows the value's own copy rule). Only the copy,
// the value's construction and the destructor need the type complete, so a record that defines
// its own special members out of line includes the header only there.
#include <optional>
#include <utility>

namespace varlen::client {

template <class T>
class OptionalBox {
 public:
  OptionalBox() noexcept = default;
  OptionalBox(std::nullopt_t) noexcept {}
  OptionalBox(T value) : value_(new T(std::move(value))) {}
  OptionalBox(const OptionalBox& other) : value_(other.value_ ? new T(*other.value_) : nullptr) {}
  OptionalBox(OptionalBox&& other) noexcept : value_(std::exchange(other.value_, nullptr)) {}
  OptionalBox& operator=(OptionalBox other) noexcept {
    std::swap(value_, other.value_);
    return *this;
  }
  ~OptionalBox() { delete value_; }

  bool has_value() const { return value_ != nullptr; }
  explicit operator bool() const { return has_value(); }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return value_; }
  const T* operator->() const { return value_; }
  T* get() { return value_; }
  const T* get() const { return value_; }

  template <class... Args>
  T& emplace(Args&&... args) {
    T* fresh = new T(std::forward<Args>(args)...);
    delete std::exchange(value_, fresh);
    return *fresh;
  }
  void reset() { delete std::exchange(value_, nullptr); }
  // Swapping trades the pointers, so it needs no complete type (std::swap would destroy a
  // temporary, deleting an incomplete type where the header is absent).
  friend void swap(OptionalBox& a, OptionalBox& b) noexcept { std::swap(a.value_, b.value_); }

 private:
  T* value_ = nullptr;
};

}  // namespace varlen::client
