#pragma once

#include <string>

#include "torvu-core/reflect/record.hpp"
#include "torvu-core/reflect/scalars.hpp"
#include "torvu-core/types.hpp"
#include "torvu-core/visitor/visitor.hpp"

namespace torvu {

// 32 group bits: collision groups of colliders and casts, and the render mask (a node is drawn
// by a pass only when their masks share a bit).
struct BitMask {
  u32 bits = 0;

  static constexpr BitMask all() { return BitMask{0xFFFF'FFFFu}; }
  static constexpr BitMask none() { return BitMask{0}; }

  constexpr bool intersects(BitMask other) const { return (bits & other.bits) != 0; }
  friend constexpr BitMask operator&(BitMask a, BitMask b) { return BitMask{a.bits & b.bits}; }
  friend constexpr bool operator==(BitMask, BitMask) = default;

  // A plain u32 field.
  VisitResult visit(std::string_view name, Visitor& visitor) { return torvu::visit(name, bits, visitor); }
  std::string debug(bool = false) const { return "BitMask(" + std::to_string(bits) + ")"; }

  TORVU_REFLECT(BitMask, "torvu_impl::scene::collider::BitMask", "torvu-impl",
                reflect_doc(" A set of bits used for pairwise collision filtering."),
                TORVU_FIELD_NAMED("0", bits))
};

}  // namespace torvu
