// The value family's members that are UI values, made once, in a unit of their own (see
// torvu-ui/CMakeLists.txt for why).
#include <array>
#include <optional>
#include <span>

#include "torvu-animation/machine/parameter.hpp"
#include "torvu-core/reflect/optional.hpp"
#include "torvu-ui/absm/event_provider.hpp"
#include "torvu-ui/alignment.hpp"
#include "torvu-ui/brush.hpp"
#include "torvu-ui/font.hpp"
#include "torvu-ui/font_loader.hpp"
#include "torvu-ui/formatted_text.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/input.hpp"
#include "torvu-ui/inspector/editors/inherit/members.hpp"
#include "torvu-ui/key_binding.hpp"
#include "torvu-ui/key_code.hpp"
#include "torvu-ui/menu.hpp"
#include "torvu-ui/nine_patch.hpp"
#include "torvu-ui/rc_handle.hpp"
#include "torvu-ui/style.hpp"
#include "torvu-ui/text_box.hpp"
#include "torvu-ui/thickness.hpp"
#include "torvu-ui/user_interface.hpp"
#include "torvu-ui/vector_image.hpp"
#include "value_of_impl.hpp"

namespace torvu::inspector {

// Tables taken from the units that build them anyway with their types' behaviour (text.cpp,
// text_box.cpp, style.cpp, nine_patch.cpp, vector_image.cpp, key_binding.cpp, grid.cpp, menu.cpp,
// absm/event_provider.cpp, font.cpp): this unit builds none of their field graphs.
extern template const ReflectVTable* value_table<FormattedText>();
extern template const ReflectVTable* value_table<RunSet>();
extern template const ReflectVTable* value_table<Run>();
extern template const ReflectVTable* value_table<WrapMode>();
extern template const ReflectVTable* value_table<HorizontalAlignment>();
extern template const ReflectVTable* value_table<VerticalAlignment>();
extern template const ReflectVTable* value_table<StyledProperty<f32>>();
extern template const ReflectVTable* value_table<std::optional<Brush>>();
extern template const ReflectVTable* value_table<Position>();
extern template const ReflectVTable* value_table<SelectionRange>();
extern template const ReflectVTable* value_table<std::optional<SelectionRange>>();
extern template const ReflectVTable* value_table<TextCommitMode>();
extern template const ReflectVTable* value_table<Style>();
extern template const ReflectVTable* value_table<StyleProperty>();
extern template const ReflectVTable* value_table<StylePropertyContainer>();
extern template const ReflectVTable* value_table<TextureSlice>();
extern template const ReflectVTable* value_table<StretchMode>();
extern template const ReflectVTable* value_table<Primitive>();
extern template const ReflectVTable* value_table<KeyBinding>();
extern template const ReflectVTable* value_table<KeyboardModifiers>();
extern template const ReflectVTable* value_table<GridDimension>();
extern template const ReflectVTable* value_table<SizeMode>();
extern template const ReflectVTable* value_table<ItemsContainer>();
extern template const ReflectVTable* value_table<ui::EventAction>();
extern template const ReflectVTable* value_table<ui::EventKind>();
extern template const ReflectVTable* value_table<MouseButton>();
extern template const ReflectVTable* value_table<Font>();
extern template const ReflectVTable* value_table<std::optional<FontResource>>();

template struct ValueOf<Brush>;
template struct ValueOf<GradientPoint>;  // a brush gradient's stop
template struct ValueOf<std::optional<Brush>>;
template struct ValueOf<KeyBinding>;
template struct ValueOf<CursorIcon>;
template struct ValueOf<std::optional<CursorIcon>>;
template struct ValueOf<HorizontalAlignment>;
template struct ValueOf<VerticalAlignment>;
template struct ValueOf<Orientation>;
template struct ValueOf<WrapMode>;
template struct ValueOf<TextCommitMode>;
template struct ValueOf<std::optional<SelectionRange>>;
template struct ValueOf<Run>;
template struct ValueOf<std::optional<FontResource>>;
template struct ValueOf<GridDimension>;
template struct ValueOf<SizeMode>;
template struct ValueOf<Primitive>;
template struct ValueOf<TextureSlice>;
template struct ValueOf<StretchMode>;
template struct ValueOf<std::optional<RcUiNodeHandle>>;
template struct ValueOf<StyleProperty>;
template struct ValueOf<StylePropertyContainer>;
template struct ValueOf<ui::EventAction>;
template struct ValueOf<ui::EventKind>;
template struct ValueOf<machine::Parameter>;

// The table of the gradient list editor's element type (the other list editors' are above).
template const ReflectVTable* value_table<GradientPoint>();

// The tables of the members above that the enumeration editors edit, for the same reason.
template const ReflectVTable* value_table<CursorIcon>();
template const ReflectVTable* value_table<std::optional<CursorIcon>>();
template const ReflectVTable* value_table<Orientation>();
template const ReflectVTable* value_table<std::optional<RcUiNodeHandle>>();

// The tables of the records the inspector shows nested, and of the UI core's own records (the
// widget's and its material's are made in widget.cpp): built here once, so that code boxing such
// a record (the field rows among it) builds none of their field graphs again.
template const ReflectVTable* value_table<RcUiNodeHandle>();
template const ReflectVTable* value_table<RcUiNodeHandleInner>();
template const ReflectVTable* value_table<RestrictionEntry>();
template const ReflectVTable* value_table<DragContext>();
template const ReflectVTable* value_table<MouseState>();
template const ReflectVTable* value_table<StyledProperty<Color>>();
template const ReflectVTable* value_table<StyledProperty<Brush>>();
template const ReflectVTable* value_table<StyledProperty<Thickness>>();
template const ReflectVTable* value_table<StyledProperty<TextureResource>>();
template const ReflectVTable* value_table<Brush>();
template const ReflectVTable* value_table<Thickness>();
template const ReflectVTable* value_table<FontImportOptions>();

}  // namespace torvu::inspector

namespace torvu {

namespace value_family_ui_cpp {

template <class... Ts>
constexpr std::array<InheritableTypes, sizeof...(Ts)> inheritable_types_of_list(TypeList<Ts...>) {
  return {inheritable_types_of<Ts>()...};
}

constexpr auto kInheritableMembers = inheritable_types_of_list(inherit_members::All{});
static_assert(kInheritableMembers.size() == 133);

}  // namespace value_family_ui_cpp

// The inheritable members' type pairs: this unit reads every header they name anyway.
std::span<const InheritableTypes> default_inheritable_types() { return value_family_ui_cpp::kInheritableMembers; }

}  // namespace torvu
