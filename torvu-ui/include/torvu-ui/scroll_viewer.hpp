/*
 * Declares a composite widget, the messages that steer it and the builder that assembles it. The
 * builder gathers options through chained calls, then build uses it up and returns a plain node
 * handle. After that, requests reach the viewer as messages in handle_routed_message, while
 * arrange_override takes part in layout. The viewer keeps handles to its parts and two wheel
 * speeds but no scroll value; the offset is the scroll member of ScrollPanel.
 */
#pragma once

// A scrollable region: content inside a scroll panel, a vertical scroll bar on the right and a
// horizontal one at the bottom, kept in step: the bars' ranges follow the content, dragging a bar
// or turning the wheel scrolls the panel, and scrolling the panel moves the bars. A bar hides
// while its axis has nothing to scroll.
#include <variant>

#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-ui/control.hpp"
#include "torvu-ui/scroll_bar.hpp"
#include "torvu-ui/scroll_panel.hpp"

namespace torvu {

// Four cases carry an f32 and two carry a node handle; a struct for each keeps them apart by type,
// which as() relies on. Four of the names also exist in ScrollPanelMessage, but as different
// types: as<ScrollPanelMessage::VerticalScroll>() does not compile here.
struct ScrollViewerMessage {
  struct Content { Handle<UiNode> handle; friend bool operator==(const Content&, const Content&) = default; };
  struct BringIntoView { Handle<UiNode> handle; friend bool operator==(const BringIntoView&, const BringIntoView&) = default; };
  struct VScrollSpeed { f32 value = 0.0f; friend bool operator==(const VScrollSpeed&, const VScrollSpeed&) = default; };
  struct HScrollSpeed { f32 value = 0.0f; friend bool operator==(const HScrollSpeed&, const HScrollSpeed&) = default; };
  struct ScrollToEnd { friend bool operator==(const ScrollToEnd&, const ScrollToEnd&) = default; };
  struct VerticalScroll { f32 value = 0.0f; friend bool operator==(const VerticalScroll&, const VerticalScroll&) = default; };
  struct HorizontalScroll { f32 value = 0.0f; friend bool operator==(const HorizontalScroll&, const HorizontalScroll&) = default; };

  using Cases = std::variant<Content, BringIntoView, VScrollSpeed, HScrollSpeed, ScrollToEnd, VerticalScroll, HorizontalScroll>;
  Cases value;

  // The constraint keeps this template out of copies and moves of the message itself. A type that
  // is no case still passes it and fails only when the variant is initialised.
  template <class C>
    requires(!std::is_same_v<std::remove_cvref_t<C>, ScrollViewerMessage>)
  ScrollViewerMessage(C c) : value(std::move(c)) {}  // NOLINT: each case is a message
  // Null when another case is held. The pointer leads into this message, so it must not outlive
  // it.
  template <class C>
  const C* as() const {
    return std::get_if<C>(&value);
  }
  // Tests positions in Cases, so reordering or inserting a case changes the answer. BringIntoView
  // is index 1 and gives true; Content (0) and VerticalScroll (5) give false.
  bool need_perform_layout() const { return value.index() >= 1 && value.index() <= 4; }
  friend bool operator==(const ScrollViewerMessage&, const ScrollViewerMessage&) = default;
  std::string debug() const;
};

class ScrollViewer final : public ControlOf<ScrollViewer> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::scroll_viewer::ScrollViewer");

  Widget widget;
  // Names a node that the panel also lists as a child, so replacing the content has to change both
  // places.
  Handle<UiNode> content;       // a child of the scroll panel, or none
  Handle<ScrollPanel> scroll_panel;
  Handle<ScrollBar> v_scroll_bar;
  Handle<ScrollBar> h_scroll_bar;
  f32 v_scroll_speed = 30.0f;  // value change per unit of wheel amount
  f32 h_scroll_speed = 30.0f;

  ScrollViewer() = default;
  explicit ScrollViewer(Widget base) : widget(std::move(base)) {}

  // Const, with a const ui, so arranging cannot assign the handles or speeds above. No
  // measure_override is declared here, unlike in ScrollPanel, so measuring is left to the base.
  glm::vec2 arrange_override(const UserInterface& ui, glm::vec2 final_size) const override;
  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  static WidgetConstructor constructor();

  TORVU_REFLECT(ScrollViewer, "torvu_ui::scroll_viewer::ScrollViewer", "torvu-ui",
                reflect_doc(" Scroll viewer shows content of any size inside a scroll panel with a vertical and a "
                            "horizontal scroll bar. The mouse wheel scrolls it by `v_scroll_speed` per notch, or "
                            "horizontally by `h_scroll_speed` with Shift held; "
                            "`ScrollViewerMessage::BringIntoView` scrolls a descendant into view and "
                            "`ScrollViewerMessage::Content` replaces the content."),
                TORVU_FIELD(widget).display_name("Widget").doc(" Base widget of the scroll viewer."),
                TORVU_FIELD(content).display_name("Content").doc(" A handle of a content."),
                TORVU_FIELD(scroll_panel)
                    .display_name("Scroll Panel")
                    .doc(" A handle of [`ScrollPanel`] widget instance that does the actual lay outing."),
                TORVU_FIELD(v_scroll_bar).display_name("V Scroll Bar").doc(" A handle of scroll bar widget for vertical axis."),
                TORVU_FIELD(h_scroll_bar).display_name("H Scroll Bar").doc(" A handle of scroll bar widget for horizontal axis."),
                TORVU_FIELD(v_scroll_speed).display_name("V Scroll Speed").doc(" Current vertical scrolling speed."),
                TORVU_FIELD(h_scroll_speed).display_name("H Scroll Speed").doc(" Current horizontal scrolling speed."))
};

// The setters are &&-qualified and return this same object: they chain on a temporary, while a
// named builder needs std::move before each call.
class ScrollViewerBuilder {
 public:
  explicit ScrollViewerBuilder(WidgetBuilder widget_builder) : widget_builder_(std::move(widget_builder)) {}

  ScrollViewerBuilder&& with_content(Handle<UiNode> h) && { content_ = h; return std::move(*this); }
  // Given bars must be scroll bars.
  ScrollViewerBuilder&& with_vertical_scroll_bar(Handle<UiNode> h) && { v_bar_ = h; return std::move(*this); }
  ScrollViewerBuilder&& with_horizontal_scroll_bar(Handle<UiNode> h) && { h_bar_ = h; return std::move(*this); }
  ScrollViewerBuilder&& with_v_scroll_speed(f32 s) && { v_speed_ = s; return std::move(*this); }
  ScrollViewerBuilder&& with_h_scroll_speed(f32 s) && { h_speed_ = s; return std::move(*this); }
  ScrollViewerBuilder&& with_horizontal_scroll_allowed(bool v) && { horizontal_ = v; return std::move(*this); }
  ScrollViewerBuilder&& with_vertical_scroll_allowed(bool v) && { vertical_ = v; return std::move(*this); }

  Handle<UiNode> build(const BuildContext& ctx) &&;

 private:
  WidgetBuilder widget_builder_;
  Handle<UiNode> content_;
  // Both bars are plain node handles here but Handle<ScrollBar> in the viewer, so the compiler
  // does not catch a widget of another kind.
  Handle<UiNode> v_bar_;
  Handle<UiNode> h_bar_;
  f32 v_speed_ = 30.0f;
  f32 h_speed_ = 30.0f;
  // The viewer has no member for these two flags; ScrollPanel has them, with the same defaults.
  bool horizontal_ = false;
  bool vertical_ = true;
};

TORVU_EXTERN_WIDGET(ScrollViewer)

}  // namespace torvu
