#pragma once

#include <array>
#include <string>

#include "torvu-core/reflect/array.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-core/reflect/scalars.hpp"
#include "torvu-core/types.hpp"
#include "torvu-core/visitor/visitor.hpp"

namespace torvu {

// Three vertex indices of a saved triangle list (navigation meshes, tile colliders).
struct TriangleDefinition {
  std::array<u32, 3> indices{};

  u32& operator[](usize i) { return indices[i]; }
  const u32& operator[](usize i) const { return indices[i]; }

  // TriangleDefinition([0, 1, 2]).
  std::string debug(bool alternate = false) const;

  // A region holding the indices as "A", "B" and "C".
  VisitResult visit(std::string_view name, Visitor& visitor);

  friend bool operator==(const TriangleDefinition&, const TriangleDefinition&) = default;

  TORVU_REFLECT(TriangleDefinition, "torvu_math::TriangleDefinition", "torvu-core",
                TORVU_FIELD_NAMED("0", indices))
};

}  // namespace torvu
