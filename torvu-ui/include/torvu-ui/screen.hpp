#pragma once

// A panel that always takes the size of the user interface's screen in its own coordinates and
// offers it to its children: under the root canvas it lets a layout fill and follow the window.
#include "torvu-ui/control.hpp"

namespace torvu {

class Screen final : public ControlOf<Screen> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::screen::Screen");

  Widget widget;
  mutable glm::vec2 last_screen_size{0.0f};
  glm::mat3 last_visual_transform{0.0f};

  Screen() = default;
  explicit Screen(Widget base) : widget(std::move(base)) {}

  glm::vec2 measure_override(const UserInterface& ui, glm::vec2 available) const override;
  glm::vec2 arrange_override(const UserInterface& ui, glm::vec2 final_size) const override;
  void update(f32 dt, UserInterface& ui) override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  static WidgetConstructor constructor();

  TORVU_REFLECT(Screen, "torvu_ui::screen::Screen", "torvu-ui",
                reflect_doc(" Screen is a widget that always has the size of the screen of the UI in which it is "
                            "used. Its main use is to provide automatic layout of its children to fit the screen."),
                TORVU_FIELD(widget))
};

// The screen size as a vector in the local space of a widget with this visual transform.
glm::vec2 screen_size_in_local_space(glm::vec2 screen_size, const glm::mat3& visual_transform);

class ScreenBuilder {
 public:
  explicit ScreenBuilder(WidgetBuilder widget_builder) : widget_builder_(std::move(widget_builder)) {}
  Handle<UiNode> build(const BuildContext& ctx) &&;

 private:
  WidgetBuilder widget_builder_;
};

TORVU_EXTERN_WIDGET(Screen)

}  // namespace torvu
