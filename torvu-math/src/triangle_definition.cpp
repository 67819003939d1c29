#include "torvu-math/triangle_definition.hpp"

#include "math_debug_text.hpp"

namespace torvu {

std::string TriangleDefinition::debug(bool alternate) const {
  using namespace math_debug_text;
  const std::string items[] = {std::to_string(indices[0]), std::to_string(indices[1]),
                               std::to_string(indices[2])};
  return tuple_text("TriangleDefinition", {list_text(items, alternate)}, alternate);
}

}  // namespace torvu
