// The value family's vectors (value_family.cpp says why a unit of their own).
#include <optional>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "torvu-core/reflect/glm.hpp"
#include "torvu-core/reflect/optional.hpp"
#include "value_family_members.hpp"

namespace torvu::inspector {

#define TORVU_VALUE_VECTORS(T) \
  TORVU_VALUE_MEMBER(Vector2<T>) TORVU_VALUE_MEMBER(Vector3<T>) TORVU_VALUE_MEMBER(Vector4<T>)
TORVU_VALUE_NUMBERS(TORVU_VALUE_VECTORS)
TORVU_VALUE_MEMBER(std::optional<Vector2<f32>>)

}  // namespace torvu::inspector
