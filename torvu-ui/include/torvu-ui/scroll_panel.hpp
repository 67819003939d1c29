#pragma once

// The panel that does the scrolling: children may be as large as they want along the allowed
// axes and are shifted up and left by the scroll value. It has no bars; the scroll viewer pairs
// one with two scroll bars.
#include <variant>

#include <glm/vec2.hpp>

#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-core/reflect/glm.hpp"
#include "torvu-ui/control.hpp"

namespace torvu {

struct ScrollPanelMessage {
  struct VerticalScroll { f32 value = 0.0f; friend bool operator==(const VerticalScroll&, const VerticalScroll&) = default; };
  struct HorizontalScroll { f32 value = 0.0f; friend bool operator==(const HorizontalScroll&, const HorizontalScroll&) = default; };
  struct BringIntoView { Handle<UiNode> handle; friend bool operator==(const BringIntoView&, const BringIntoView&) = default; };
  struct ScrollToEnd { friend bool operator==(const ScrollToEnd&, const ScrollToEnd&) = default; };

  using Cases = std::variant<VerticalScroll, HorizontalScroll, BringIntoView, ScrollToEnd>;
  Cases value;

  template <class C>
    requires(!std::is_same_v<std::remove_cvref_t<C>, ScrollPanelMessage>)
  ScrollPanelMessage(C c) : value(std::move(c)) {}  // NOLINT: each case is a message
  template <class C>
  const C* as() const {
    return std::get_if<C>(&value);
  }
  // Both need the sizes of the last layout.
  bool need_perform_layout() const {
    return std::holds_alternative<BringIntoView>(value) || std::holds_alternative<ScrollToEnd>(value);
  }
  friend bool operator==(const ScrollPanelMessage&, const ScrollPanelMessage&) = default;
  std::string debug() const;
};

class ScrollPanel final : public ControlOf<ScrollPanel> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::scroll_panel::ScrollPanel");

  Widget widget;
  glm::vec2 scroll{0.0f};  // how far the content is shifted left (x) and up (y)
  bool vertical_scroll_allowed = true;
  bool horizontal_scroll_allowed = false;

  ScrollPanel() = default;
  explicit ScrollPanel(Widget base) : widget(std::move(base)) {}

  // The largest desired size of the children, a NaN component of a child ignored.
  glm::vec2 content_size(const UserInterface& ui) const;

  glm::vec2 measure_override(const UserInterface& ui, glm::vec2 available) const override;
  glm::vec2 arrange_override(const UserInterface& ui, glm::vec2 final_size) const override;
  void draw(DrawingContext& ctx) const override;
  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  static WidgetConstructor constructor();

  TORVU_REFLECT(ScrollPanel, "torvu_ui::scroll_panel::ScrollPanel", "torvu-ui",
                reflect_doc(" Scroll panel lets its children be as large as they want along the allowed axes and "
                            "shifts them up and left by its scroll value. Set the value with "
                            "`ScrollPanelMessage::VerticalScroll` and `HorizontalScroll`; "
                            "`ScrollPanelMessage::BringIntoView` scrolls so that a descendant's top left corner "
                            "comes into view, and `ScrollToEnd` shows the end of the content."),
                TORVU_FIELD(widget).display_name("Widget").doc(" Base widget of the scroll panel."),
                TORVU_FIELD(scroll).display_name("Scroll").doc(" Current scroll value of the scroll panel."),
                TORVU_FIELD(vertical_scroll_allowed)
                    .display_name("Vertical Scroll Allowed")
                    .doc(" A flag, that defines whether the vertical scrolling is allowed or not."),
                TORVU_FIELD(horizontal_scroll_allowed)
                    .display_name("Horizontal Scroll Allowed")
                    .doc(" A flag, that defines whether the horizontal scrolling is allowed or not."))
};

class ScrollPanelBuilder {
 public:
  // The content is given as the widget builder's children.
  explicit ScrollPanelBuilder(WidgetBuilder widget_builder) : widget_builder_(std::move(widget_builder)) {}

  ScrollPanelBuilder&& with_scroll_value(glm::vec2 value) && { scroll_ = value; return std::move(*this); }
  ScrollPanelBuilder&& with_vertical_scroll_allowed(bool value) && { vertical_ = value; return std::move(*this); }
  ScrollPanelBuilder&& with_horizontal_scroll_allowed(bool value) && { horizontal_ = value; return std::move(*this); }

  Handle<UiNode> build(const BuildContext& ctx) &&;

 private:
  WidgetBuilder widget_builder_;
  glm::vec2 scroll_{0.0f};
  bool vertical_ = true;
  bool horizontal_ = false;
};

TORVU_EXTERN_WIDGET(ScrollPanel)

}  // namespace torvu
