/*
 * Declares two layout widgets of the same shape, each with a message type and a builder. Both take
 * part in layout through measure_override, which is given the available size, and
 * arrange_override, which is given the final one. The orientation is their one setting and can be
 * requested later by message. The wrap panel also records the lines it formed, which the stack
 * panel has no need of.
 */
#pragma once

// Panels that line their children up: the stack panel in one row or column, the wrap panel in
// rows or columns that start anew when the next child would overflow.
#include <vector>

#include "torvu-ui/control.hpp"

namespace torvu {

struct StackPanelMessage {
  // This struct hides the enum of the same name inside the message, hence the ::torvu::
  // qualification. The enum is therefore reached as value.value, first the case and then its
  // payload.
  struct Orientation { ::torvu::Orientation value{}; friend bool operator==(const Orientation&, const Orientation&) = default; };
  Orientation value;
  StackPanelMessage(Orientation c) : value(c) {}  // NOLINT: the one case
  friend bool operator==(const StackPanelMessage&, const StackPanelMessage&) = default;
  std::string debug() const;
};

class StackPanel final : public ControlOf<StackPanel> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::stack_panel::StackPanel");

  Widget widget;
  InheritableVariable<Orientation> orientation{Orientation::Vertical};

  StackPanel() = default;
  explicit StackPanel(Widget base) : widget(std::move(base)) {}

  glm::vec2 measure_override(const UserInterface& ui, glm::vec2 available) const override;
  glm::vec2 arrange_override(const UserInterface& ui, glm::vec2 final_size) const override;
  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  static WidgetConstructor constructor();

  TORVU_REFLECT(StackPanel, "torvu_ui::stack_panel::StackPanel", "torvu-ui",
                reflect_doc(" Stack Panels are one of several methods to position UI elements. It is used to "
                            "stack children one after another, vertically (the default) or horizontally."),
                TORVU_FIELD(widget),
                TORVU_FIELD(orientation).display_name("Orientation").doc(" Current orientation of the stack panel."))
};

class StackPanelBuilder {
 public:
  explicit StackPanelBuilder(WidgetBuilder widget_builder) : widget_builder_(std::move(widget_builder)) {}
  StackPanelBuilder&& with_orientation(Orientation value) && { orientation_ = value; return std::move(*this); }
  Handle<UiNode> build(const BuildContext& ctx) &&;

 private:
  WidgetBuilder widget_builder_;
  // Empty until with_orientation is called, which keeps "not set" distinct from an explicit
  // Vertical.
  std::optional<Orientation> orientation_;
};

// One line of a wrap panel: children [start, end) of its child list.
struct WrapLine {
  // The end is exclusive, so the line has end - start children: start 0 and end 3 cover children
  // 0, 1 and 2. A default line, with both at 0, is empty.
  usize start = 0;
  usize end = 0;
  Rect<f32> bounds;
  friend bool operator==(const WrapLine&, const WrapLine&) = default;
};

// Alike in form to StackPanelMessage but a separate type, with no conversion between the two; a
// sender must pick the one that matches the panel.
struct WrapPanelMessage {
  struct Orientation { ::torvu::Orientation value{}; friend bool operator==(const Orientation&, const Orientation&) = default; };
  Orientation value;
  WrapPanelMessage(Orientation c) : value(c) {}  // NOLINT: the one case
  friend bool operator==(const WrapPanelMessage&, const WrapPanelMessage&) = default;
  std::string debug() const;
};

class WrapPanel final : public ControlOf<WrapPanel> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::wrap_panel::WrapPanel");

  Widget widget;
  // Mutable because arrange_override is const and still has to store its result here. The entries
  // are indices into the child list, so after children are added or removed they may no longer fit
  // until the next arrange pass.
  mutable std::vector<WrapLine> lines;  // rebuilt by each arrange pass
  InheritableVariable<Orientation> orientation{Orientation::Vertical};

  WrapPanel() = default;
  explicit WrapPanel(Widget base) : widget(std::move(base)) {}

  glm::vec2 measure_override(const UserInterface& ui, glm::vec2 available) const override;
  glm::vec2 arrange_override(const UserInterface& ui, glm::vec2 final_size) const override;
  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  static WidgetConstructor constructor();

  TORVU_REFLECT(WrapPanel, "torvu_ui::wrap_panel::WrapPanel", "torvu-ui",
                reflect_doc(" Wrap panel is used to stack children widgets either in vertical or horizontal "
                            "direction with overflow: a child that does not fit starts a new line."),
                TORVU_FIELD(widget),
                TORVU_FIELD(orientation).display_name("Orientation").doc(" Current orientation of the wrap panel."))
};

class WrapPanelBuilder {
 public:
  explicit WrapPanelBuilder(WidgetBuilder widget_builder) : widget_builder_(std::move(widget_builder)) {}
  WrapPanelBuilder&& with_orientation(Orientation value) && { orientation_ = value; return std::move(*this); }
  // Callable only on an rvalue, as the setters are, so a builder is meant for one panel.
  Handle<UiNode> build(const BuildContext& ctx) &&;

 private:
  WidgetBuilder widget_builder_;
  std::optional<Orientation> orientation_;
};

TORVU_EXTERN_WIDGET(StackPanel)
TORVU_EXTERN_WIDGET(WrapPanel)

}  // namespace torvu
