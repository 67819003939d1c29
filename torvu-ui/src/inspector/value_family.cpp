// The value family's members that are engine values (numbers, texts, rectangles, ranges,
// colours, curves, vectors, matrices, rotations), made once: each boxes its value with its
// reflection table. A unit of its own that reads no UI header; the vectors', matrices' and
// rotations' tables are made in the reflection core (reflect/glm.hpp), the ranges' and
// rectangles' beside their types, so this unit builds none of them. The UI values are in
// value_family_ui.cpp.
#include <filesystem>
#include <optional>
#include <string>

#include <glm/ext/quaternion_double.hpp>
#include <glm/ext/quaternion_float.hpp>
#include <glm/mat2x2.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "torvu-core/color.hpp"
#include "torvu-core/color_gradient.hpp"
#include "torvu-core/immutable_string.hpp"
#include "torvu-core/reflect/glm.hpp"
#include "torvu-core/reflect/optional.hpp"
#include "torvu-core/reflect/range.hpp"
#include "torvu-core/reflect/text.hpp"
#include "torvu-core/reflect/uuid.hpp"
#include "torvu-math/curve.hpp"
#include "torvu-math/rect.hpp"
#include "value_of_impl.hpp"

namespace torvu::inspector {

// A member made with its table reachable through value_table.hpp.
#define TORVU_VALUE_MEMBER(...)         \
  template struct ValueOf<__VA_ARGS__>; \
  template const ReflectVTable* value_table<__VA_ARGS__>();
#define TORVU_VALUE_NUMBERS(M) \
  M(i8) M(u8) M(i16) M(u16) M(i32) M(u32) M(i64) M(u64) M(isize) M(usize) M(f32) M(f64)
#define TORVU_VALUE_OPTIONAL(T) TORVU_VALUE_MEMBER(std::optional<T>)
#define TORVU_VALUE_RECT(T) TORVU_VALUE_MEMBER(Rect<T>) TORVU_VALUE_MEMBER(std::optional<Rect<T>>)
#define TORVU_VALUE_RANGE(T) TORVU_VALUE_MEMBER(Range<T>)
#define TORVU_VALUE_VECTORS(T) \
  TORVU_VALUE_MEMBER(Vector2<T>) TORVU_VALUE_MEMBER(Vector3<T>) TORVU_VALUE_MEMBER(Vector4<T>)
#define TORVU_VALUE_MATRICES(T) \
  TORVU_VALUE_MEMBER(Matrix2<T>) TORVU_VALUE_MEMBER(Matrix3<T>) TORVU_VALUE_MEMBER(Matrix4<T>)

TORVU_VALUE_MEMBER(bool)
TORVU_VALUE_MEMBER(char32_t)
TORVU_VALUE_NUMBERS(TORVU_VALUE_MEMBER)
TORVU_VALUE_OPTIONAL(bool)
TORVU_VALUE_OPTIONAL(char32_t)
TORVU_VALUE_NUMBERS(TORVU_VALUE_OPTIONAL)
TORVU_VALUE_MEMBER(std::string)
TORVU_VALUE_MEMBER(ImmutableString)
TORVU_VALUE_MEMBER(std::u32string)
TORVU_VALUE_MEMBER(std::filesystem::path)
TORVU_VALUE_MEMBER(Uuid)
TORVU_VALUE_NUMBERS(TORVU_VALUE_RECT)
TORVU_VALUE_NUMBERS(TORVU_VALUE_RANGE)
TORVU_VALUE_MEMBER(Color)
TORVU_VALUE_MEMBER(ColorGradient)
TORVU_VALUE_MEMBER(Curve)
TORVU_VALUE_NUMBERS(TORVU_VALUE_VECTORS)
TORVU_VALUE_MEMBER(std::optional<Vector2<f32>>)
TORVU_VALUE_NUMBERS(TORVU_VALUE_MATRICES)
TORVU_VALUE_MEMBER(UnitQuaternion<f32>)
TORVU_VALUE_MEMBER(UnitQuaternion<f64>)

}  // namespace torvu::inspector
