/*
 * Saves and loads a combine rule as an unsigned id inside a named region, and refuses ids that
 * match no rule.
 */
#include "torvu-impl/physics/coefficient_combine_rule.hpp"

#include <fmt/format.h>

namespace torvu {

VisitResult VisitTraits<CoefficientCombineRule>::visit(std::string_view name, CoefficientCombineRule& value,
                                                        Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  u32 id = static_cast<u32>(value);
  TORVU_VISIT_TRY(torvu::visit("Id", id, visitor));
  if (visitor.is_reading()) {
    // Valid ids run from 0 to the count minus one; on refusal value keeps its old content.
    if (id >= kCoefficientCombineRuleCount)
      return std::unexpected(VisitError::user(fmt::format("Unknown ID for type `CoefficientCombineRule`: `{}`", id)));
    value = static_cast<CoefficientCombineRule>(id);
  }
  return {};
}

}  // namespace torvu
