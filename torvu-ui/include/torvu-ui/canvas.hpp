#pragma once

// A panel that gives its children unlimited room and places each at its desired local position
// with its desired size. The root of every user interface is one.
#include "torvu-ui/control.hpp"

namespace torvu {

class Canvas final : public ControlOf<Canvas> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::canvas::Canvas");

  Widget widget;

  Canvas() = default;
  explicit Canvas(Widget base) : widget(std::move(base)) {}

  glm::vec2 measure_override(const UserInterface& ui, glm::vec2 available) const override;
  glm::vec2 arrange_override(const UserInterface& ui, glm::vec2 final_size) const override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  static WidgetConstructor constructor();

  TORVU_REFLECT(Canvas, "torvu_ui::canvas::Canvas", "torvu-ui",
                reflect_doc(" Canvas is a panel that allows you to explicitly set coordinates for children widgets. "
                            "It is useful to place widgets at specific positions; the root of every user interface "
                            "is one."),
                TORVU_FIELD(widget))
};

class CanvasBuilder {
 public:
  explicit CanvasBuilder(WidgetBuilder widget_builder) : widget_builder_(std::move(widget_builder)) {}
  Handle<UiNode> build(const BuildContext& ctx) &&;

 private:
  WidgetBuilder widget_builder_;
};

TORVU_EXTERN_WIDGET(Canvas)

}  // namespace torvu
