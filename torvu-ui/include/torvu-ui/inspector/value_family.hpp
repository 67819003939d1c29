/*
 * Builds one flat compile-time list of types out of smaller group lists and pins its length. The
 * numeric groups come from mapping class templates over a shared list of twelve number types, so
 * an edit to that list reaches the scalars, rectangles, ranges, vectors and matrices together,
 * while text, rotation and UI types are written out by hand. The header only names types and
 * defines no boxing code: a type listed here without its `ValueOf` members defined still compiles,
 * and fails at link time once something boxes it.
 */
#pragma once

// The members of the inspector's value family: every value type that an editor carries in a
// change record. value_family.cpp (engine values) and value_family_ui.cpp (UI values) make
// `Value::of<T>` for each of them; the conformance test walks this list. Heavy (every member's
// header): include it only there.
#include <filesystem>
#include <optional>
#include <string>

#include "torvu-animation/machine/parameter.hpp"
#include "torvu-core/color.hpp"
#include "torvu-core/color_gradient.hpp"
#include "torvu-core/immutable_string.hpp"
#include "torvu-core/reflect/glm.hpp"
#include "torvu-core/reflect/optional.hpp"
#include "torvu-core/reflect/range.hpp"
#include "torvu-core/reflect/text.hpp"
#include "torvu-core/reflect/uuid.hpp"
#include "torvu-core/type_list.hpp"
#include "torvu-math/curve.hpp"
#include "torvu-math/rect.hpp"
#include "torvu-ui/absm/event_provider.hpp"
#include "torvu-ui/alignment.hpp"
#include "torvu-ui/brush.hpp"
#include "torvu-ui/font.hpp"
#include "torvu-ui/formatted_text.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/input.hpp"
#include "torvu-ui/inspector/value.hpp"
#include "torvu-ui/key_binding.hpp"
#include "torvu-ui/nine_patch.hpp"
#include "torvu-ui/rc_handle.hpp"
#include "torvu-ui/style.hpp"
#include "torvu-ui/text_box.hpp"
#include "torvu-ui/vector_image.hpp"

namespace torvu::inspector {

namespace value_family {

using Numbers = TypeList<i8, u8, i16, u16, i32, u32, i64, u64, isize, usize, f32, f64>;

using Scalars = type_list_concat<TypeList<bool, char32_t>, Numbers>;
using OptionalScalars = type_list_map<std::optional, Scalars>;
using Texts = TypeList<std::string, ImmutableString, std::u32string, std::filesystem::path, Uuid>;
// The mapping takes a template of one type parameter, so the nested `std::optional<Rect<T>>` needs
// this alias to be passed as one. For f32 the two maps give `Rect<f32>` and
// `std::optional<Rect<f32>>`, and over the twelve numbers they give 24 entries.
template <class T>
using OptionalRect = std::optional<Rect<T>>;
using Rects = type_list_concat<type_list_map<Rect, Numbers>, type_list_map<OptionalRect, Numbers>>;
using Ranges = type_list_map<Range, Numbers>;
using Vectors = type_list_concat<type_list_map<Vector2, Numbers>, type_list_map<Vector3, Numbers>,
                                 type_list_map<Vector4, Numbers>, TypeList<std::optional<Vector2<f32>>>>;
using Matrices =
    type_list_concat<type_list_map<Matrix2, Numbers>, type_list_map<Matrix3, Numbers>, type_list_map<Matrix4, Numbers>>;
using Rotations = TypeList<UnitQuaternion<f32>, UnitQuaternion<f64>>;
using UiValues =
    TypeList<Brush, std::optional<Brush>, Color, ColorGradient, GradientPoint, Curve, KeyBinding, CursorIcon,
             std::optional<CursorIcon>, HorizontalAlignment, VerticalAlignment, Orientation, WrapMode, TextCommitMode,
             std::optional<SelectionRange>, Run, std::optional<FontResource>, GridDimension, SizeMode, Primitive,
             TextureSlice, StretchMode, std::optional<RcUiNodeHandle>, StyleProperty, StylePropertyContainer,
             ui::EventAction, ui::EventKind, machine::Parameter>;

}  // namespace value_family

// 172 members, in the groups above.
using ValueFamily = type_list_concat<value_family::Scalars, value_family::OptionalScalars, value_family::Texts,
                                     value_family::Rects, value_family::Ranges, value_family::Vectors,
                                     value_family::Matrices, value_family::Rotations, value_family::UiValues>;
// The groups add up as 14 + 14 + 5 + 24 + 12 + 37 + 36 + 2 + 28. One more type in `Numbers` would
// add 11 members (a scalar and its optional, two rectangles, a range, three vectors, three
// matrices), making 183. Only the length is checked, so replacing one member by another passes
// unnoticed.
static_assert(ValueFamily::size == 172);

}  // namespace torvu::inspector
