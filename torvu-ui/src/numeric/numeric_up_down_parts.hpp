#pragma once

// What the numeric field does alike for every scalar type, compiled once in
// numeric_up_down_common.cpp: the instantiating units pass it the few typed parts as text or
// handles.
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
                                    std::function<VariantResult<UiNode>(UserInterface&)> make);
WidgetBuilder default_widget();

std::string pre_drag_debug(f32 start_mouse_pos, bool alternate);
std::string dragging_debug(ReflectRef start_value, f32 start_mouse_pos, bool alternate);
// A request's text, "Value(1.5)", from its case index and payload.
std::string message_debug(usize case_index, ReflectRef payload);

}  // namespace torvu::numeric_detail
