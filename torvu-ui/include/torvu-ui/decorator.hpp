/*
 * Wraps a Border held by value and passes measuring, arranging and drawing straight to it, so the
 * decorator adds only state brushes and message handling of its own. A DecoratorMessage carries
 * one change at a time, either the selected flag or the brush of one state. DecoratorBuilder
 * collects a border builder, optional brushes and two flags through chained calls, and build then
 * consumes it and yields the node's handle.
 */
#pragma once

// A border whose background follows the interaction state: normal, hovered, pressed or
// selected. Buttons, toggle buttons and list options are drawn by one.
#include <variant>

#include "torvu-ui/border.hpp"

namespace torvu {

struct DecoratorMessage {
  struct Select { bool value = false; friend bool operator==(const Select&, const Select&) = default; };
  // The four brush cases carry the same payload but stay separate types, because the type alone
  // tells which state's brush is meant and `as` looks a case up by type.
  struct HoverBrush { StyledProperty<Brush> brush; friend bool operator==(const HoverBrush&, const HoverBrush&) = default; };
  struct NormalBrush { StyledProperty<Brush> brush; friend bool operator==(const NormalBrush&, const NormalBrush&) = default; };
  struct PressedBrush { StyledProperty<Brush> brush; friend bool operator==(const PressedBrush&, const PressedBrush&) = default; };
  struct SelectedBrush { StyledProperty<Brush> brush; friend bool operator==(const SelectedBrush&, const SelectedBrush&) = default; };

  using Cases = std::variant<Select, HoverBrush, NormalBrush, PressedBrush, SelectedBrush>;
  // Holds exactly one case, and there is no default constructor, so changing a brush and the
  // selection takes two messages.
  Cases value;

  // Implicit, so a bare case can be passed where a message is expected. The constraint leaves
  // copying and moving a whole message to the ordinary constructors.
  template <class C>
    requires(!std::is_same_v<std::remove_cvref_t<C>, DecoratorMessage>)
  DecoratorMessage(C c) : value(std::move(c)) {}  // NOLINT: each case is a message
  template <class C>
  const C* as() const {
    // Null when another case is held: on a message built from `Select{true}`, `as<HoverBrush>()`
    // gives null. The pointer aims into this message and must not outlive it.
    return std::get_if<C>(&value);
  }
  // Defaulted in decorator.cpp, so that a unit reading or sending the message does not build it.
  friend bool operator==(const DecoratorMessage&, const DecoratorMessage&);
  std::string debug() const;
};

// Its widget base is the border's.
class Decorator final : public ControlOf<Decorator> {
 public:
  // The same path string is passed to TORVU_REFLECT below, so a rename has to change both.
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::decorator::Decorator");

  Border border;
  InheritableVariable<StyledProperty<Brush>> normal_brush;
  InheritableVariable<StyledProperty<Brush>> hover_brush;
  InheritableVariable<StyledProperty<Brush>> pressed_brush;
  InheritableVariable<StyledProperty<Brush>> selected_brush;
  InheritableVariable<bool> is_selected{false};
  InheritableVariable<bool> is_pressable{true};

  Decorator() = default;
  explicit Decorator(Border base) : border(std::move(base)) {}

  // Both overloads return the border's own widget, so decorator and border share one widget state
  // and need no syncing.
  const Widget& base_widget() const { return border.widget; }
  Widget& base_widget() { return border.widget; }
  std::optional<AnyRef> query_component_ref(TypeId type) const override;
  std::optional<AnyMut> query_component_mut(TypeId type) override;

  glm::vec2 measure_override(const UserInterface& ui, glm::vec2 available) const override {
    return border.measure_override(ui, available);
  }
  glm::vec2 arrange_override(const UserInterface& ui, glm::vec2 final_size) const override {
    return border.arrange_override(ui, final_size);
  }
  void draw(DrawingContext& ctx) const override { border.draw(ctx); }
  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  static WidgetConstructor constructor();

  TORVU_REFLECT(Decorator, "torvu_ui::decorator::Decorator", "torvu-ui",
                reflect_doc(" A visual element that changes its appearance by listening to the messages of its "
                            "subtree: normal, hovered, pressed and selected, each with a brush of its own."),
                TORVU_FIELD(border).display_name("Border").doc(" Base widget of the decorator."),
                TORVU_FIELD(normal_brush).display_name("Normal Brush").doc(" Current brush used for `Normal` state."),
                TORVU_FIELD(hover_brush).display_name("Hover Brush").doc(" Current brush used for `Hovered` state."),
                TORVU_FIELD(pressed_brush).display_name("Pressed Brush").doc(" Current brush used for `Pressed` state."),
                TORVU_FIELD(selected_brush).display_name("Selected Brush").doc(" Current brush used for `Selected` state."),
                TORVU_FIELD(is_selected).display_name("Is Selected").doc(" Whether the decorator is in `Selected` state or not."),
                TORVU_FIELD(is_pressable)
                    .display_name("Is Pressable")
                    .doc(" Whether the decorator should react to mouse clicks and switch its state to `Pressed` or not."))

 private:
  void show(UserInterface& ui, const StyledProperty<Brush>& brush) const;
  const StyledProperty<Brush>& resting_brush() const;
};

class DecoratorBuilder {
 public:
  // Inside the parentheses the name means the parameter, which hides the member, so the argument
  // is what gets moved.
  explicit DecoratorBuilder(BorderBuilder border_builder) : border_builder(std::move(border_builder)) {}

  // The setters work only on an rvalue and return a reference to the same builder, not a new one.
  // Chain them in one expression, or apply std::move to a named builder; a repeated call replaces
  // the earlier value.
  DecoratorBuilder&& with_normal_brush(StyledProperty<Brush> b) && { normal_brush = std::move(b); return std::move(*this); }
  DecoratorBuilder&& with_hover_brush(StyledProperty<Brush> b) && { hover_brush = std::move(b); return std::move(*this); }
  DecoratorBuilder&& with_pressed_brush(StyledProperty<Brush> b) && { pressed_brush = std::move(b); return std::move(*this); }
  DecoratorBuilder&& with_selected_brush(StyledProperty<Brush> b) && { selected_brush = std::move(b); return std::move(*this); }
  DecoratorBuilder&& with_selected(bool value) && { selected = value; return std::move(*this); }
  DecoratorBuilder&& with_pressable(bool value) && { pressable = value; return std::move(*this); }

  Handle<UiNode> build(const BuildContext& ctx) &&;

  BorderBuilder border_builder;
  // Empty until its setter runs, which keeps "not given" distinct from every real brush.
  std::optional<StyledProperty<Brush>> normal_brush;
  std::optional<StyledProperty<Brush>> hover_brush;
  std::optional<StyledProperty<Brush>> pressed_brush;
  std::optional<StyledProperty<Brush>> selected_brush;
  // These two defaults match `is_selected` and `is_pressable` in Decorator; being plain bools,
  // they cannot show whether a setter was called.
  bool selected = false;
  bool pressable = true;
};

TORVU_EXTERN_WIDGET(Decorator)

}  // namespace torvu
