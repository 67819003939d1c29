/*
 * Puts a background brush on a border according to pointer and selection state. Pointer messages
 * and requests addressed to the decorator update the stored brushes or the selected flag, then
 * choose a brush and hand it to show, which posts it to the border's widget as a Background
 * message. Hover and press are not stored: they are read from the message at hand or from the node
 * the UI has picked. The builder takes missing brushes from the style and gives the border its
 * starting background directly.
 */
#include "torvu-ui/decorator.hpp"

#include <memory>
#include <string_view>

#include "control_helpers.hpp"
#include "torvu-core/variable/inheritable_visit.hpp"

namespace torvu {

bool operator==(const DecoratorMessage&, const DecoratorMessage&) = default;

// The tests are resolved at compile time for the alternative at hand; the closing empty string is
// the answer for one that no test names.
std::string DecoratorMessage::debug() const {
  return std::visit(
      [](const auto& c) -> std::string {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, Select>) return fmt::format("Select({})", c.value);
        if constexpr (std::is_same_v<C, HoverBrush>) return "HoverBrush(" + c.brush.get().debug() + ")";
        if constexpr (std::is_same_v<C, NormalBrush>) return "NormalBrush(" + c.brush.get().debug() + ")";
        if constexpr (std::is_same_v<C, PressedBrush>) return "PressedBrush(" + c.brush.get().debug() + ")";
        if constexpr (std::is_same_v<C, SelectedBrush>) return "SelectedBrush(" + c.brush.get().debug() + ")";
        return "";
      },
      value);
}

// A search for a Border finds the one held inside the decorator; types other than these two give
// nullopt.
std::optional<AnyRef> Decorator::query_component_ref(TypeId type) const {
  if (type == TypeId::of<Decorator>()) return AnyRef{this, type};
  if (type == TypeId::of<Border>()) return AnyRef{&border, type};
  return std::nullopt;
}

std::optional<AnyMut> Decorator::query_component_mut(TypeId type) {
  if (type == TypeId::of<Decorator>()) return AnyMut{this, type};
  if (type == TypeId::of<Border>()) return AnyMut{&border, type};
  return std::nullopt;
}

void Decorator::show(UserInterface& ui, const StyledProperty<Brush>& brush) const {
  ui.send(border.widget.handle, WidgetMessage(WidgetMessage::Background{brush}));
}

// Selection outranks the normal look once the pointer is released or gone.
const StyledProperty<Brush>& Decorator::resting_brush() const {
  return is_selected.get() ? selected_brush.get() : normal_brush.get();
}

void Decorator::handle_routed_message(UserInterface& ui, UiMessage& message) {
  border.handle_routed_message(ui, message);
  const Handle<UiNode> self = border.widget.handle;
  if (const DecoratorMessage* msg = message.data<DecoratorMessage>()) {
    // A request for an inner decorator bubbles through this one; it is not ours to apply.
    if (!message.is_for(self)) return;
    // True for a descendant under the pointer and false for the decorator's own node, so the brush
    // requests below treat a pointer directly on the border as not hovering.
    const auto picked_inside = [&] {
      return ui.picked_node != self && border.widget.has_descendant(ui.picked_node, ui);
    };
    if (const auto* m = msg->as<DecoratorMessage::Select>()) {
      // Asking for the value already held posts nothing, so a hover or pressed brush on show is
      // left in place.
      if (m->value == is_selected.get()) return;
      is_selected.replace_and_mark(m->value);
      show(ui, m->value ? selected_brush.get() : normal_brush.get());
    } else if (const auto* m = msg->as<DecoratorMessage::HoverBrush>()) {
      hover_brush.replace_and_mark(m->brush);
      if (picked_inside()) show(ui, hover_brush.get());
    } else if (const auto* m = msg->as<DecoratorMessage::NormalBrush>()) {
      normal_brush.replace_and_mark(m->brush);
      // While the decorator is selected or hovered another brush is on show, so the new one is
      // stored and waits for the next change of state.
      if (!is_selected.get() && !picked_inside()) show(ui, normal_brush.get());
    } else if (const auto* m = msg->as<DecoratorMessage::PressedBrush>()) {
      // Stored without a redraw, because a press is not remembered; the next MouseDown picks it
      // up.
      pressed_brush.replace_and_mark(m->brush);
    } else if (const auto* m = msg->as<DecoratorMessage::SelectedBrush>()) {
      selected_brush.replace_and_mark(m->brush);
      if (is_selected.get()) show(ui, selected_brush.get());
    }
    return;
  }
  const WidgetMessage* msg = message.data<WidgetMessage>();
  if (msg == nullptr) return;
  const Handle<UiNode> destination = message.destination();
  // Messages for nodes outside this subtree are ignored. Those for descendants count, since a
  // pointer over the content inside is over the decorator too.
  if (destination != self && !border.widget.has_descendant(destination, ui)) return;
  if (msg->is<WidgetMessage::MouseDown>()) {
    // A press covers the selected look too, until MouseUp or MouseLeave restores the resting
    // brush.
    if (is_pressable.get()) show(ui, pressed_brush.get());
  } else if (msg->is<WidgetMessage::MouseUp>() || msg->is<WidgetMessage::MouseLeave>()) {
    show(ui, resting_brush());
  } else if (msg->is<WidgetMessage::MouseEnter>()) {
    // A selected decorator keeps its selected brush under the pointer, so hovering does not hide
    // the selection.
    show(ui, is_selected.get() ? selected_brush.get() : hover_brush.get());
  } else if (msg->is<WidgetMessage::ResetVisual>()) {
    // The flag has to go along with the brush, or the next MouseLeave would bring the selected
    // look back.
    is_selected.replace_and_mark(false);
    show(ui, normal_brush.get());
  } else if (const auto* m = msg->as<WidgetMessage::Style>(); m != nullptr && destination == self) {
    // Limited to a style meant for this node, so one sent to a child does not restyle the brushes
    // here.
    for (auto* brush : {&normal_brush, &hover_brush, &pressed_brush, &selected_brush}) brush->get_mut().update(m->style);
  }
}

VisitResult Decorator::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(border.visit("Border", visitor));
  TORVU_VISIT_TRY(normal_brush.visit("NormalBrush", visitor));
  TORVU_VISIT_TRY(hover_brush.visit("HoverBrush", visitor));
  TORVU_VISIT_TRY(pressed_brush.visit("PressedBrush", visitor));
  TORVU_VISIT_TRY(selected_brush.visit("SelectedBrush", visitor));
  TORVU_VISIT_TRY(is_selected.visit("IsSelected", visitor));
  return is_pressable.visit("IsPressable", visitor);
}

WidgetConstructor Decorator::constructor() {
  return WidgetConstructor::of<Decorator>()
      .with_variant("Decorator",
                    [](UserInterface& ui) {
                      return VariantResult<UiNode>::handle(
                          DecoratorBuilder(BorderBuilder(WidgetBuilder().with_name("Decorator"))).build(BuildContext(ui)));
                    })
      .with_group("Visual");
}

Handle<UiNode> DecoratorBuilder::build(const BuildContext& ctx) && {
  // A brush the caller gave is taken as it is; the style is asked only for the others.
  const auto given_or = [&ctx](std::optional<StyledProperty<Brush>>& given, std::string_view key) {
    // Moving out leaves the optional engaged with a moved-from brush, so each of them may be asked
    // for once.
    return given ? std::move(*given) : style_brush(ctx.style, key);
  };
  // The brush for the starting state is copied into the background before these locals are moved
  // into the decorator, so the moves must stay last.
  StyledProperty<Brush> normal = given_or(normal_brush, "Global.Brush.Light");
  StyledProperty<Brush> hover = given_or(hover_brush, "Global.Brush.Lighter");
  StyledProperty<Brush> pressed = given_or(pressed_brush, "Global.Brush.Lightest");
  StyledProperty<Brush> selected_look = given_or(selected_brush, "Global.Brush.Bright");
  WidgetBuilder& base = border_builder.widget_builder;
  // A foreground chosen by the caller is kept, unlike the background, which is overwritten.
  if (!base.foreground) base.foreground = style_brush(ctx.style, "Global.Brush.Darker");
  // The background always starts as the brush the state shows, marked as set by this builder.
  base.background = selected ? selected_look : normal;
  // Made where the node keeps it.
  auto made = std::make_unique<Decorator>(std::move(border_builder).build_border(ctx));
  Decorator& decorator = *made;
  decorator.border.widget.background.mark_modified();
  decorator.normal_brush = InheritableVariable<StyledProperty<Brush>>(std::move(normal));
  decorator.hover_brush = InheritableVariable<StyledProperty<Brush>>(std::move(hover));
  decorator.pressed_brush = InheritableVariable<StyledProperty<Brush>>(std::move(pressed));
  decorator.selected_brush = InheritableVariable<StyledProperty<Brush>>(std::move(selected_look));
  decorator.is_selected = InheritableVariable<bool>(selected);
  decorator.is_pressable = InheritableVariable<bool>(pressable);
  return ctx.add_node(UiNode(std::move(made)));
}

TORVU_INSTANTIATE_WIDGET(Decorator)

}  // namespace torvu
