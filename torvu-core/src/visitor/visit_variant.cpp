/*
 * Builds the user error for a variant id that the type lacks.
 */
#include "torvu-core/visitor/visit_variant.hpp"

#include <fmt/format.h>

namespace torvu {

VisitError unknown_variant_id(std::string_view type_name, u32 id) {
  return VisitError::user(fmt::format("Unknown ID for type `{}`: `{}`", type_name, id));
}

}  // namespace torvu
