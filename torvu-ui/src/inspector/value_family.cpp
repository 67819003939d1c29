// The value family's members that are engine values (numbers, texts, rectangles, ranges,
// vectors, matrices, colours, curves), made once: each boxes its value with its reflection table.
// A unit of its own that reads no UI header; the UI values are in value_family_ui.cpp.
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

#define TORVU_VALUE_PLAIN(T) template struct ValueOf<T>;
#define TORVU_VALUE_OPTIONAL(T) template struct ValueOf<std::optional<T>>;
#define TORVU_VALUE_RECT(T) template struct ValueOf<Rect<T>>; template struct ValueOf<std::optional<Rect<T>>>;
#define TORVU_VALUE_RANGE(T) template struct ValueOf<Range<T>>;
#define TORVU_VALUE_VECTORS(T) \
  template struct ValueOf<Vector2<T>>; template struct ValueOf<Vector3<T>>; template struct ValueOf<Vector4<T>>;
#define TORVU_VALUE_MATRICES(T) \
  template struct ValueOf<Matrix2<T>>; template struct ValueOf<Matrix3<T>>; template struct ValueOf<Matrix4<T>>;
#define TORVU_VALUE_NUMBERS(M) M(i8) M(u8) M(i16) M(u16) M(i32) M(u32) M(i64) M(u64) M(isize) M(usize) M(f32) M(f64)

TORVU_VALUE_PLAIN(bool)
TORVU_VALUE_PLAIN(char32_t)
TORVU_VALUE_NUMBERS(TORVU_VALUE_PLAIN)
TORVU_VALUE_OPTIONAL(bool)
TORVU_VALUE_OPTIONAL(char32_t)
TORVU_VALUE_NUMBERS(TORVU_VALUE_OPTIONAL)
TORVU_VALUE_PLAIN(std::string)
TORVU_VALUE_PLAIN(ImmutableString)
TORVU_VALUE_PLAIN(std::u32string)
TORVU_VALUE_PLAIN(std::filesystem::path)
TORVU_VALUE_PLAIN(Uuid)
TORVU_VALUE_NUMBERS(TORVU_VALUE_RECT)
TORVU_VALUE_NUMBERS(TORVU_VALUE_RANGE)
TORVU_VALUE_NUMBERS(TORVU_VALUE_VECTORS)
TORVU_VALUE_OPTIONAL(Vector2<f32>)
TORVU_VALUE_NUMBERS(TORVU_VALUE_MATRICES)
TORVU_VALUE_PLAIN(UnitQuaternion<f32>)
TORVU_VALUE_PLAIN(UnitQuaternion<f64>)
TORVU_VALUE_PLAIN(Color)
TORVU_VALUE_PLAIN(ColorGradient)
TORVU_VALUE_PLAIN(Curve)

// The tables of the list editors' element types.
template const ReflectVTable* value_table<std::string>();
template const ReflectVTable* value_table<ImmutableString>();
template const ReflectVTable* value_table<std::filesystem::path>();
#define TORVU_VALUE_TABLES(T)                                   \
  template const ReflectVTable* value_table<Matrix2<T>>();     \
  template const ReflectVTable* value_table<Matrix3<T>>();     \
  template const ReflectVTable* value_table<Matrix4<T>>();
TORVU_VALUE_TABLES(f32)
TORVU_VALUE_TABLES(f64)
#undef TORVU_VALUE_TABLES

}  // namespace torvu::inspector
