#pragma once

// Keyboard navigation with Tab: Tab moves the focus to the next widget in tab order below the
// layer, Shift+Tab to the previous one, both wrapping around.
#include "torvu-ui/control.hpp"

namespace torvu {

class NavigationLayer final : public ControlOf<NavigationLayer> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::navigation::NavigationLayer");

  Widget widget;
  InheritableVariable<bool> bring_into_view{true};

  NavigationLayer() = default;
  explicit NavigationLayer(Widget base) : widget(std::move(base)) {}

  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  TORVU_REFLECT(NavigationLayer, "torvu_ui::navigation::NavigationLayer", "torvu-ui",
                reflect_doc(" A widget that handles keyboard navigation with the Tab key for its descendants. It "
                            "is meant to be the root of a hierarchy that should support Tab navigation, such as a "
                            "confirmation dialog whose two buttons have tab indices 0 and 1."),
                TORVU_FIELD(widget).doc(" Base widget of the navigation layer."),
                TORVU_FIELD(bring_into_view)
                    .doc(" A flag that defines whether the navigation layer should search for a scroll viewer "
                         "parent of a newly focused widget and send it the bring-into-view request."))
};

class NavigationLayerBuilder {
 public:
  explicit NavigationLayerBuilder(WidgetBuilder widget_builder) : widget_builder_(std::move(widget_builder)) {}
  Handle<UiNode> build(const BuildContext& ctx) &&;

 private:
  WidgetBuilder widget_builder_;
};

// How a newly focused widget is brought into view: the scroll viewers install the answer (the
// handle of the nearest one above `widget` that takes the request, and the request itself).
using BringIntoViewHook = bool (*)(UserInterface& ui, Handle<UiNode> widget);
void set_bring_into_view_hook(BringIntoViewHook hook);

TORVU_EXTERN_WIDGET(NavigationLayer)

}  // namespace torvu
