// The value family's members, made once: each boxes its value with its reflection table, which
// is why this unit stands apart from the others.
#include "torvu-ui/inspector/value_family.hpp"

#include <glm/ext/quaternion_double.hpp>
#include <glm/ext/quaternion_float.hpp>
#include <glm/mat2x2.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace torvu::inspector {

template <class T>
Value ValueOf<T>::make(T value) {
  return Value(ReflectBox::make<T>(std::move(value)), &ValueOf<T>::clone);
}

template <class T>
ReflectBox ValueOf<T>::clone(const void* value) {
  return ReflectBox::make<T>(*static_cast<const T*>(value));
}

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
TORVU_VALUE_PLAIN(Brush)
TORVU_VALUE_OPTIONAL(Brush)
TORVU_VALUE_PLAIN(Color)
TORVU_VALUE_PLAIN(ColorGradient)
TORVU_VALUE_PLAIN(GradientPoint)
TORVU_VALUE_PLAIN(Curve)
TORVU_VALUE_PLAIN(KeyBinding)
TORVU_VALUE_PLAIN(CursorIcon)
TORVU_VALUE_OPTIONAL(CursorIcon)
TORVU_VALUE_PLAIN(HorizontalAlignment)
TORVU_VALUE_PLAIN(VerticalAlignment)
TORVU_VALUE_PLAIN(Orientation)
TORVU_VALUE_PLAIN(WrapMode)
TORVU_VALUE_PLAIN(TextCommitMode)
TORVU_VALUE_OPTIONAL(SelectionRange)
TORVU_VALUE_PLAIN(Run)
TORVU_VALUE_OPTIONAL(FontResource)
TORVU_VALUE_PLAIN(GridDimension)
TORVU_VALUE_PLAIN(SizeMode)
TORVU_VALUE_PLAIN(Primitive)
TORVU_VALUE_PLAIN(TextureSlice)
TORVU_VALUE_PLAIN(StretchMode)
TORVU_VALUE_OPTIONAL(RcUiNodeHandle)
TORVU_VALUE_PLAIN(StyleProperty)
TORVU_VALUE_PLAIN(StylePropertyContainer)
TORVU_VALUE_PLAIN(ui::EventAction)
TORVU_VALUE_PLAIN(ui::EventKind)
TORVU_VALUE_PLAIN(machine::Parameter)

}  // namespace torvu::inspector
