#pragma once

// How the friction or restitution coefficients of the two colliders of a contact combine.
// Shared by the 3D and the 2D colliders.
#include <algorithm>

#include "torvu-core/reflect/record.hpp"
#include "torvu-core/types.hpp"
#include "torvu-core/visitor/visitor.hpp"

namespace torvu {

// The order is the saved number; of two colliders' rules the later one in this order wins.
enum class CoefficientCombineRule : u32 { Average = 0, Min = 1, Multiply = 2, Max = 3, ClampedSum = 4 };

TORVU_REFLECT_ENUM(CoefficientCombineRule, "torvu_impl::scene::graph::physics::CoefficientCombineRule", "torvu-impl",
                   "Average", "Min", "Multiply", "Max", "ClampedSum")

inline constexpr u32 kCoefficientCombineRuleCount = 5;

// The description of the type, for the inspector.
inline constexpr std::string_view kCoefficientCombineRuleDoc =
    " Rules used to combine two coefficients.\n\n This is used to determine the effective restitution and friction "
    "coefficients for a contact\n between two colliders. Each collider has its combination rule of type\n "
    "`CoefficientCombineRule`, the rule actually used is given by `max(first_combine_rule as usize, "
    "second_combine_rule as usize)`.";

// The coefficient of a contact between a collider with (a, rule_a) and one with (b, rule_b).
constexpr f32 combine_coefficients(f32 a, CoefficientCombineRule rule_a, f32 b, CoefficientCombineRule rule_b) {
  switch (std::max(rule_a, rule_b)) {
    case CoefficientCombineRule::Average:
      return (a + b) * 0.5f;
    case CoefficientCombineRule::Min:
      return std::min(a, b);
    case CoefficientCombineRule::Multiply:
      return a * b;
    case CoefficientCombineRule::Max:
      return std::max(a, b);
    case CoefficientCombineRule::ClampedSum:
      return std::clamp(a + b, 0.0f, 1.0f);
  }
  return (a + b) * 0.5f;
}

// A region with u32 "Id"; an id of 5 or more fails with
// "Unknown ID for type `CoefficientCombineRule`: `{}`".
template <>
struct VisitTraits<CoefficientCombineRule> {
  static VisitResult visit(std::string_view name, CoefficientCombineRule& value, Visitor& visitor);
};

}  // namespace torvu
