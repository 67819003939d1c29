#pragma once

// A value on a range [min, max]: a bar with a draggable indicator whose place along the bar shows
// the value, and arrow buttons at both ends that step it. Horizontal unless asked otherwise; it
// can show its value as text on the indicator. Values change only through `Value` requests, and
// every accepted change is reported FromWidget. Also the toolkit's small triangular arrows.
#include <optional>
#include <variant>

#include <glm/vec2.hpp>

#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-core/reflect/glm.hpp"
#include "torvu-ui/alignment.hpp"
#include "torvu-ui/button.hpp"
#include "torvu-ui/canvas.hpp"
#include "torvu-ui/control.hpp"
#include "torvu-ui/font.hpp"
#include "torvu-ui/text.hpp"

namespace torvu {

struct WidgetMessage;

struct ScrollBarMessage {
  struct Value { f32 value = 0.0f; friend bool operator==(const Value&, const Value&) = default; };
  struct MinValue { f32 value = 0.0f; friend bool operator==(const MinValue&, const MinValue&) = default; };
  struct MaxValue { f32 value = 0.0f; friend bool operator==(const MaxValue&, const MaxValue&) = default; };
  struct SizeRatio { f32 value = 0.0f; friend bool operator==(const SizeRatio&, const SizeRatio&) = default; };

  using Cases = std::variant<Value, MinValue, MaxValue, SizeRatio>;
  Cases value;

  template <class C>
    requires(!std::is_same_v<std::remove_cvref_t<C>, ScrollBarMessage>)
  ScrollBarMessage(C c) : value(std::move(c)) {}  // NOLINT: each case is a message
  template <class C>
  const C* as() const {
    return std::get_if<C>(&value);
  }
  friend bool operator==(const ScrollBarMessage&, const ScrollBarMessage&) = default;
  // "Value(12.5)"
  std::string debug() const;
};

class ScrollBar final : public ControlOf<ScrollBar> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::scroll_bar::ScrollBar");
  // The value text never asks for more decimal places than this (the builder and the saved
  // form may hold any count).
  static constexpr usize kMaxValuePrecision = 16;
  // The indicator is never shorter than this along the bar.
  static constexpr f32 kMinIndicatorLength = 15.0f;

  Widget widget;
  InheritableVariable<f32> min{0.0f};
  InheritableVariable<f32> max{100.0f};
  InheritableVariable<f32> value{0.0f};  // always within [min, max]
  InheritableVariable<f32> step{1.0f};
  InheritableVariable<Orientation> orientation{Orientation::Horizontal};
  bool is_dragging = false;
  glm::vec2 offset{0.0f};  // at the press: indicator's screen position minus the pointer's
  InheritableVariable<Handle<Button>> increase;
  InheritableVariable<Handle<Button>> decrease;
  InheritableVariable<Handle<UiNode>> indicator;
  InheritableVariable<Handle<Canvas>> indicator_canvas;
  InheritableVariable<Handle<Text>> value_text;  // none without the value display
  InheritableVariable<usize> value_precision{3};

  ScrollBar() = default;
  explicit ScrollBar(Widget base) : widget(std::move(base)) {}

  // Where the value lies on the range, 0 at min; 0 for an empty range.
  f32 ratio() const;

  glm::vec2 arrange_override(const UserInterface& ui, glm::vec2 final_size) const override;
  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  static WidgetConstructor constructor();

  TORVU_REFLECT(ScrollBar, "torvu_ui::scroll_bar::ScrollBar", "torvu-ui",
                reflect_doc(" Scroll bar is used to represent a value on a finite range. It has a thumb that shows "
                            "the current value and can be dragged, and two buttons that step the value down and up "
                            "by `step`. It is horizontal by default (`with_orientation` makes it vertical), can show "
                            "its value as text on the thumb (`show_value`, `with_value_precision`), and is set by "
                            "sending `ScrollBarMessage::Value`; read the new value from the `Value` it posts back."),
                TORVU_FIELD(widget).display_name("Widget").doc(" Base widget of the scroll bar."),
                TORVU_FIELD(min).display_name("Min").doc(" Min value of the scroll bar."),
                TORVU_FIELD(max).display_name("Max").doc(" Max value of the scroll bar."),
                TORVU_FIELD(value).display_name("Value").doc(" Current value of the scroll bar."),
                TORVU_FIELD(step).display_name("Step").doc(" Step of the scroll bar."),
                TORVU_FIELD(orientation).display_name("Orientation").doc(" Current orientation of the scroll bar."),
                TORVU_FIELD(is_dragging)
                    .display_name("Is Dragging")
                    .doc(" Internal flag, that could be used to check whether the scroll bar's thumb is being dragged or not."),
                TORVU_FIELD(offset).display_name("Offset").doc(" Internal mouse offset that is used for dragging purposes."),
                TORVU_FIELD(increase).display_name("Increase").doc(" A handle of the increase button."),
                TORVU_FIELD(decrease).display_name("Decrease").doc(" A handle of the decrease button."),
                TORVU_FIELD(indicator).display_name("Indicator").doc(" A handle of the indicator (thumb)."),
                TORVU_FIELD(indicator_canvas).display_name("Indicator Canvas").doc(" A handle of the canvas that is used for the thumb."),
                TORVU_FIELD(value_text)
                    .display_name("Value Text")
                    .doc(" A handle of the [`Text`] widget that is used to show the current value of the scroll bar."),
                TORVU_FIELD(value_precision).display_name("Value Precision").doc(" Current value precision in decimal places."))

 private:
  void apply_value(UserInterface& ui, const UiMessage& request, f32 requested);
  void apply_end(UserInterface& ui, const UiMessage& request, f32 requested, bool is_min);
  void size_indicator(UserInterface& ui, f32 ratio) const;
  void drag(UserInterface& ui, UiMessage& message, const WidgetMessage& input);
};

// The value as the value text shows it: fixed-point, `precision` decimal places (at most
// `ScrollBar::kMaxValuePrecision`), no point for 0.
std::string format_scroll_bar_value(f32 value, usize precision);

class ScrollBarBuilder {
 public:
  explicit ScrollBarBuilder(WidgetBuilder widget_builder) : widget_builder_(std::move(widget_builder)) {}

  ScrollBarBuilder&& with_min(f32 v) && { min_ = v; return std::move(*this); }
  ScrollBarBuilder&& with_max(f32 v) && { max_ = v; return std::move(*this); }
  ScrollBarBuilder&& with_value(f32 v) && { value_ = v; return std::move(*this); }
  ScrollBarBuilder&& with_step(f32 v) && { step_ = v; return std::move(*this); }
  ScrollBarBuilder&& with_orientation(Orientation o) && { orientation_ = o; return std::move(*this); }
  ScrollBarBuilder&& show_value(bool show) && { show_value_ = show; return std::move(*this); }
  ScrollBarBuilder&& with_value_precision(usize places) && { value_precision_ = places; return std::move(*this); }
  ScrollBarBuilder&& with_font(FontResource font) && { font_ = std::move(font); return std::move(*this); }
  ScrollBarBuilder&& with_font_size(StyledProperty<f32> size) && { font_size_ = std::move(size); return std::move(*this); }
  ScrollBarBuilder&& with_increase(Handle<UiNode> h) && { increase_ = h; return std::move(*this); }
  ScrollBarBuilder&& with_decrease(Handle<UiNode> h) && { decrease_ = h; return std::move(*this); }
  ScrollBarBuilder&& with_indicator(Handle<UiNode> h) && { indicator_ = h; return std::move(*this); }
  ScrollBarBuilder&& with_back(Handle<UiNode> h) && { back_ = h; return std::move(*this); }

  // A NaN end or value counts as unset; ends given out of order are swapped.
  Handle<UiNode> build(const BuildContext& ctx) &&;

 private:
  WidgetBuilder widget_builder_;
  std::optional<f32> min_;
  std::optional<f32> max_;
  std::optional<f32> value_;
  std::optional<f32> step_;
  std::optional<Orientation> orientation_;
  bool show_value_ = false;
  usize value_precision_ = 3;
  std::optional<FontResource> font_;
  std::optional<StyledProperty<f32>> font_size_;
  Handle<UiNode> increase_;
  Handle<UiNode> decrease_;
  Handle<UiNode> indicator_;
  Handle<UiNode> back_;
};

enum class ArrowHeading : u8 { Up = 0, Down = 1, Left = 2, Right = 3 };

// A small filled triangle pointing `heading`, `width` by `height`, centred, in the style's
// "Global.Brush.Bright".
Handle<UiNode> make_arrow_non_uniform_size(const BuildContext& ctx, ArrowHeading heading, f32 width, f32 height);

TORVU_EXTERN_WIDGET(ScrollBar)

}  // namespace torvu
