// The value family's matrices and rotations (value_family.cpp says why a unit of their own).
#include <glm/ext/quaternion_double.hpp>
#include <glm/ext/quaternion_float.hpp>
#include <glm/mat2x2.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>

#include "torvu-core/reflect/glm.hpp"
#include "value_family_members.hpp"

namespace torvu::inspector {

#define TORVU_VALUE_MATRICES(T) \
  TORVU_VALUE_MEMBER(Matrix2<T>) TORVU_VALUE_MEMBER(Matrix3<T>) TORVU_VALUE_MEMBER(Matrix4<T>)
TORVU_VALUE_NUMBERS(TORVU_VALUE_MATRICES)
TORVU_VALUE_MEMBER(UnitQuaternion<f32>)
TORVU_VALUE_MEMBER(UnitQuaternion<f64>)

}  // namespace torvu::inspector
