#pragma once

// The inheritable value types the default editor set edits: `InheritableVariable<T>` for each T
// below, whose own definition the member looks up by T. Heavy (every member's header): include
// it only where the members are registered or walked.
#include <optional>
#include <string>
#include <vector>

#include "torvu-core/color.hpp"
#include "torvu-core/color_gradient.hpp"
#include "torvu-core/immutable_string.hpp"
#include "torvu-core/reflect/glm.hpp"
#include "torvu-core/reflect/optional.hpp"
#include "torvu-core/reflect/range.hpp"
#include "torvu-core/type_list.hpp"
#include "torvu-core/uuid.hpp"
#include "torvu-core/visitor/cell.hpp"
#include "torvu-math/curve.hpp"
#include "torvu-math/rect.hpp"
#include "torvu-math/smooth_angle.hpp"
#include "torvu-ui/absm/event_provider.hpp"
#include "torvu-ui/alignment.hpp"
#include "torvu-ui/brush.hpp"
#include "torvu-ui/formatted_text.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/input.hpp"
#include "torvu-ui/inspector/editors/inherit/definition.hpp"
#include "torvu-ui/key_binding.hpp"
#include "torvu-ui/nine_patch.hpp"
#include "torvu-ui/style.hpp"
#include "torvu-ui/text_box.hpp"
#include "torvu-ui/thickness.hpp"
#include "torvu-ui/vector_image.hpp"

namespace torvu::inherit_members {

using Numbers = TypeList<isize, usize, u8, i8, u16, i16, u32, i32, u64, i64, f32, f64>;
// Pointer-sized components have no two-component member here; they are among the UI values.
using SizedNumbers = TypeList<u8, i8, u16, i16, u32, i32, u64, i64, f32, f64>;
template <class T>
using OptionalRect = std::optional<Rect<T>>;

// Numbers in six shapes: 70 members.
using NumericShapes = type_list_concat<Numbers, type_list_map<std::optional, Numbers>, type_list_map<Rect, Numbers>,
                                       type_list_map<OptionalRect, Numbers>, type_list_map<Range, Numbers>,
                                       type_list_map<Vector2, SizedNumbers>>;
static_assert(NumericShapes::size == 70);

// The toolkit's own values, wider vectors and rotations: 63 members.
using StyledValues = TypeList<StyledProperty<f32>, StyledProperty<Thickness>, StyledProperty<Color>,
                              StyledProperty<Brush>, StyledProperty<TextureResource>>;
using Enumerations = TypeList<TextCommitMode, StretchMode, ui::EventKind, SizeMode, Primitive, WrapMode,
                              HorizontalAlignment, VerticalAlignment, Orientation, Brush>;
using OptionalValues =
    TypeList<std::optional<char32_t>, std::optional<SelectionRange>, std::optional<CursorIcon>, std::optional<bool>>;
// A list of characters is the UTF-32 string its definition edits. A grid keeps its rows and
// columns as mutable inheritable lists, with no cell around the list.
using Lists = TypeList<std::vector<ui::EventAction>, std::vector<Primitive>, std::vector<GradientPoint>,
                       std::u32string, std::vector<GridDimension>>;
using WideVectors = type_list_concat<TypeList<Vector2<isize>, Vector2<usize>>, type_list_map<Vector3, Numbers>,
                                     type_list_map<Vector4, Numbers>>;
using Rotations = TypeList<UnitQuaternion<f32>, UnitQuaternion<f64>>;
using Others = TypeList<Thickness, Position, SmoothAngle, Color, Curve, ColorGradient, KeyBinding, Uuid,
                        ImmutableString, std::string, bool>;
using UiValues = type_list_concat<StyledValues, Enumerations, OptionalValues, Lists, WideVectors, Rotations, Others>;
static_assert(UiValues::size == 63);

using All = type_list_concat<NumericShapes, UiValues>;

}  // namespace torvu::inherit_members
