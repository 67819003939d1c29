#pragma once

// What the numeric field does alike for every scalar type, compiled once in numeric_up_down.cpp
// (the debug texts and the registry entry in numeric_up_down_shells.cpp): the typed parts hand it
// their members' addresses, texts and handles.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "torvu-ui/numeric/numeric_up_down.hpp"

namespace torvu::numeric_detail {

// A vertical move of at least this many units turns a press on an arrow into a drag.
inline constexpr f32 kDragThreshold = 5.0f;

// The field's own widget (holding the frame) and the three inner handles, all added to the UI.
struct BuiltTree {
  Widget widget;
  Handle<TextBox> field;
  Handle<Button> increase;
  Handle<Button> decrease;
};
// The frame, the text box showing `text`, the two arrows and their grids, then the field's widget.
BuiltTree build_tree(const BuildContext& ctx, WidgetBuilder widget_builder, std::string text, bool editable);

// What a routed message asks of the typed part; Unrouted leaves requests and clicks to it.
enum class RouteKind : u8 { Done, Commit, Press, Move, Unrouted };
struct Routed {
  RouteKind kind = RouteKind::Done;
  f32 y = 0.0f;
};
// The base widget's handling, text commits, arrow presses, pointer moves and arrow keys.
Routed route_input(UserInterface& ui, UiMessage& message, Widget& widget, Handle<TextBox> field,
                   Handle<Button> increase, Handle<Button> decrease);
// The arrow a Click message is addressed to, when it is one of the two.
std::optional<Handle<UiNode>> clicked_arrow(const UiMessage& message, Handle<Button> increase,
                                            Handle<Button> decrease);

// The text box's text; none when the handle names no text box.
std::optional<std::string> field_text(const UserInterface& ui, Handle<TextBox> field);
// A Text request to the text box; a handled one is taken without being reported back as typed.
void send_field_text(UserInterface& ui, Handle<TextBox> field, std::string text, bool handled);
void warn_unusable_step(Handle<UiNode> self, const std::string& summary, const std::string& step_text);


// The typed fields as reflected views, in the field's order; written out by the untyped code.
struct TypedDebug {
  ReflectRef value;
  ReflectRef formatted_value;
  ReflectRef step;
  ReflectRef min_value;
  ReflectRef max_value;
  const std::string* drag_context;  // the drag state's text; null when there is none
};
std::string widget_debug(const Widget& widget, const InheritableVariable<Handle<TextBox>>& field,
                         const InheritableVariable<Handle<Button>>& increase,
                         const InheritableVariable<Handle<Button>>& decrease, const TypedDebug& typed,
                         const InheritableVariable<usize>& precision,
                         const InheritableVariable<f32>& drag_value_scaling, bool alternate);
// The registry entry around the typed default instance's maker; the builder it starts from.
WidgetConstructor constructor_entry(WidgetConstructor entry, std::string_view scalar_name,
                                    VariantResult<UiNode> (*make)(UserInterface&));
WidgetBuilder default_widget();

// ---- The behaviour, written once over the values' addresses ------------------------------------

// Room for a value of any of the twelve types.
struct alignas(8) ScalarSlot {
  std::byte bytes[8];
  void* get() { return bytes; }
  const void* get() const { return bytes; }
};

// The drag state as the untyped behaviour reads it; start_value is set only while dragging.
struct DragView {
  enum class Kind : u8 { None, PreDrag, Dragging };
  Kind kind = Kind::None;
  f32 start_mouse_pos = 0.0f;
  const void* start_value = nullptr;
};

// What only a press, a drag or an arrow click needs done in T, once per user edit: built with the
// shells (EditOpsOf<T>::value), not at full optimisation.
struct EditOps {
  bool (*usable_step)(const void* step);
  void (*step_once)(void* x, const void* step, bool up);
  void (*by_offset)(void* out, const void* start, i32 offset, const void* step, const void* min,
                    const void* max);
  ReflectRef (*reflect)(const void* value);
  // Over a std::optional<DragContext<T>>.
  DragView (*drag)(const void* context);
  void (*press)(void* context, f32 y);
  void (*start_drag)(void* context, const void* start_value, f32 start_mouse_pos);
  void (*end_drag)(void* context);
};
template <NumericScalar T>
struct EditOpsOf {
  static const EditOps value;
};

// What the behaviour needs done in the field's own type T on every message and commit, one table a
// type (scalar_ops<T>): `variable` arguments point at an InheritableVariable<T>, the others at a T.
struct ScalarOps {
  void (*replace_and_mark)(void* variable, const void* value);
  void (*copy)(void* to, const void* from);
  bool (*equal)(const void* a, const void* b);  // ==, so a NaN differs from itself
  bool (*same)(const void* a, const void* b);   // same_value
  void (*limit)(void* out, const void* x, const void* min, const void* max);
  void (*append_text)(const void* value, usize precision, std::string& out);
  bool (*parse)(std::string_view text, void* out);
  // The request's case index and its payload's address when `message` carries the field's own
  // message type; null otherwise.
  const void* (*request)(const UiMessage& message, usize& case_index);
  // The field's own Value request, and the Value report answering `request`.
  void (*send_value)(UserInterface& ui, Handle<UiNode> self, const void* value);
  void (*report_value)(UserInterface& ui, const UiMessage& request, Handle<UiNode> self, const void* value);
  const EditOps* edit;
};
template <NumericScalar T>
const ScalarOps& scalar_ops();

// One field's members, as its typed wrappers hand them over.
struct FieldView {
  const ScalarOps& ops;
  const Control& control;
  Widget& widget;
  const InheritableVariable<Handle<TextBox>>& field;
  const InheritableVariable<Handle<Button>>& increase;
  const InheritableVariable<Handle<Button>>& decrease;
  // An InheritableVariable<T> and the T it holds (replacing the value keeps its address).
  struct Variable {
    void* variable;
    const void* value;
  };
  Variable value;
  void* formatted_value;
  Variable step;
  Variable min_value;
  Variable max_value;
  InheritableVariable<usize>& precision;
  void* drag_context;
  const InheritableVariable<f32>& drag_value_scaling;
};
// What a routed message asks once route_input has routed it.
void handle_routed(UserInterface& ui, UiMessage& message, Routed routed, const FieldView& field);
void sync_text_field(UserInterface& ui, const FieldView& field);
void sync_value_to_bounds(UserInterface& ui, const FieldView& field);

std::string pre_drag_debug(f32 start_mouse_pos, bool alternate);
std::string dragging_debug(ReflectRef start_value, f32 start_mouse_pos, bool alternate);
// A request's text, "Value(1.5)", from its case index and payload.
std::string message_debug(usize case_index, ReflectRef payload);

}  // namespace torvu::numeric_detail
