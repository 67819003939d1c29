#pragma once

#include <string>

#include "torvu-core/types.hpp"

namespace torvu {

// The flag byte of an inheritable variable. Bits other than the two named ones carry no meaning
// but are kept as given.
struct VariableFlags {
  u8 bits = 0;

  static const VariableFlags NONE;
  // The value belongs to this object: inheritance leaves it alone and saving writes it.
  static const VariableFlags MODIFIED;
  // The value changed since it was last handed to its native counterpart.
  static const VariableFlags NEED_SYNC;

  constexpr bool contains(VariableFlags other) const { return (bits & other.bits) == other.bits; }
  constexpr void insert(VariableFlags other) { bits = static_cast<u8>(bits | other.bits); }
  constexpr void remove(VariableFlags other) { bits = static_cast<u8>(bits & ~other.bits); }

  friend constexpr VariableFlags operator|(VariableFlags a, VariableFlags b) {
    return VariableFlags{static_cast<u8>(a.bits | b.bits)};
  }
  friend constexpr VariableFlags operator&(VariableFlags a, VariableFlags b) {
    return VariableFlags{static_cast<u8>(a.bits & b.bits)};
  }
  friend constexpr bool operator==(VariableFlags a, VariableFlags b) = default;

  // "NONE", or "MOD", "SYNC" joined by "|", plus an empty last item when an unnamed bit is set:
  // 3 -> "MOD|SYNC", 5 -> "MOD|", 4 -> "".
  std::string debug() const;
};

inline constexpr VariableFlags VariableFlags::NONE{0};
inline constexpr VariableFlags VariableFlags::MODIFIED{1};
inline constexpr VariableFlags VariableFlags::NEED_SYNC{2};

}  // namespace torvu
