#pragma once

// Pairwise collision filtering, shared by the 3D and the 2D colliders and by the casts.
#include <string>

#include "torvu-impl/scene/bit_mask.hpp"

namespace torvu {

struct InteractionGroups {
  // The groups the collider belongs to.
  BitMask memberships = BitMask::all();
  // The groups the collider may interact with.
  BitMask filter = BitMask::all();

  static constexpr InteractionGroups all() { return InteractionGroups{BitMask::all(), BitMask::all()}; }
  static constexpr InteractionGroups none() { return InteractionGroups{BitMask::none(), BitMask::none()}; }

  // Each side's memberships meet the other's filter.
  constexpr bool test(InteractionGroups other) const {
    return memberships.intersects(other.filter) && other.memberships.intersects(filter);
  }

  friend constexpr bool operator==(InteractionGroups, InteractionGroups) = default;

  // A region with "Memberships" and "Filter", the masks as plain u32 numbers.
  VisitResult visit(std::string_view name, Visitor& visitor) {
    auto region = visitor.enter_region(name);
    if (!region) return std::unexpected(std::move(region).error());
    TORVU_VISIT_TRY(memberships.visit("Memberships", visitor));
    return filter.visit("Filter", visitor);
  }

  TORVU_REFLECT(InteractionGroups, "torvu_impl::scene::collider::InteractionGroups", "torvu-impl",
                reflect_doc(" Pairwise filtering using bit masks.\n\n This filtering method is based on two "
                            "32-bit values:\n - The interaction groups memberships.\n - The interaction groups "
                            "filter.\n\n An interaction is allowed between two filters `a` and `b` when two "
                            "conditions\n are met simultaneously:\n - The groups membership of `a` has at least "
                            "one bit set to `1` in common with the groups filter of `b`.\n - The groups membership "
                            "of `b` has at least one bit set to `1` in common with the groups filter of `a`.\n\n In "
                            "other words, interactions are allowed between two filter iff. the following condition "
                            "is met:\n ```ignore\n (self.memberships & rhs.filter) != 0 && (rhs.memberships & "
                            "self.filter) != 0\n ```"),
                TORVU_FIELD(memberships).doc(" Groups memberships."), TORVU_FIELD(filter).doc(" Groups filter."))
};

}  // namespace torvu
