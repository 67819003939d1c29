#pragma once

// A value held in its own allocation, copied deeply: how a message holds the message its reliable
// envelope carries.
#include <memory>
#include <type_traits>
#include <utility>
#include <variant>

namespace varlen::game::protocol {

template <class T>
class Box {
 public:
  Box() : value_(std::make_unique<T>()) {}
  Box(T value) : value_(std::make_unique<T>(std::move(value))) {}  // NOLINT(google-explicit-constructor)
  Box(const Box& other) : value_(std::make_unique<T>(*other.value_)) {}
  Box(Box&& other) noexcept = default;
  Box& operator=(const Box& other) {
    if (this != &other) value_ = std::make_unique<T>(*other.value_);
    return *this;
  }
  Box& operator=(Box&& other) noexcept = default;
  ~Box() = default;

  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return value_.get(); }
  const T* operator->() const { return value_.get(); }

  friend bool operator==(const Box& a, const Box& b) { return *a.value_ == *b.value_; }

 private:
  // Null only in a moved-from box, which may be assigned to or destroyed and nothing else.
  std::unique_ptr<T> value_;
};

// Whether T is one of the alternatives of the variant V.
template <class T, class V>
inline constexpr bool is_alternative_v = false;
template <class T, class... Alt>
inline constexpr bool is_alternative_v<T, std::variant<Alt...>> = (std::is_same_v<T, Alt> || ...);

// A message type of a message set's variant, however it is passed.
template <class T, class Variant>
concept MessageOf = is_alternative_v<std::remove_cvref_t<T>, Variant>;

}  // namespace varlen::game::protocol
