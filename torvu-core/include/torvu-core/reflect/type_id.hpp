#pragma once

#include <cstdint>
#include <string>  // also declares std::hash
#include <type_traits>

#include "torvu-core/types.hpp"

namespace torvu {

namespace type_id_detail {
// One byte per concrete type; its address is the type's identity. Not const, so that no linker
// folds two of them together.
template <class T>
inline char tag = 0;
}  // namespace type_id_detail

// The run-time identity of one concrete type: `TypeId::of<std::vector<f32>>()` and
// `TypeId::of<std::vector<f64>>()` differ. Compared for equality only; stable for a run.
class TypeId {
 public:
  template <class T>
  static constexpr TypeId of() {
    return TypeId(&type_id_detail::tag<std::remove_cv_t<T>>);
  }

  friend constexpr bool operator==(TypeId a, TypeId b) = default;

  // The 128-bit value shown in debug texts, derived from the identity (unique per type).
  struct Bits {
    u64 high;
    u64 low;
  };
  Bits bits() const;
  // TypeId(0x + 32 lower-case hexadecimal digits + )
  std::string debug() const;

 private:
  friend struct std::hash<TypeId>;
  explicit constexpr TypeId(const void* tag) : tag_(tag) {}
  const void* tag_;
};

}  // namespace torvu

// Tags are single bytes side by side, so their addresses differ only in the low bits; the
// multiply spreads those over the word before a map takes its bucket.
template <>
struct std::hash<torvu::TypeId> {
  std::size_t operator()(torvu::TypeId id) const noexcept {
    const auto address = static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(id.tag_));
    return (address * 0x9e3779b97f4a7c15ull) ^ (address >> 7);
  }
};
