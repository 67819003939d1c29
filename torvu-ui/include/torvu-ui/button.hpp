#pragma once

// The clickable widget: a decorator body holding text or any widget, turning presses, releases,
// touches and Enter or Space into one `Click` report, repeated while held when asked.
#include <optional>
#include <string>
#include <variant>

#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-ui/decorator.hpp"
#include "torvu-ui/font.hpp"

namespace torvu {

// What a button shows: a text (font and size optional) or an existing widget.
struct ButtonContent {
  struct Text {
    std::string text;
    std::optional<FontResource> font;
    std::optional<StyledProperty<f32>> size;
    friend bool operator==(const Text&, const Text&) = default;
  };
  struct Node {
    Handle<UiNode> handle;
    friend bool operator==(const Node&, const Node&) = default;
  };
  std::variant<Text, Node> value;

  static ButtonContent text(std::string_view s) { return ButtonContent{Text{std::string(s), std::nullopt, std::nullopt}}; }
  static ButtonContent node(Handle<UiNode> h) { return ButtonContent{Node{h}}; }

  // The content widget: a centred Text in the style's font size, or the node itself.
  Handle<UiNode> build(const BuildContext& ctx) const;

  friend bool operator==(const ButtonContent&, const ButtonContent&) = default;
  std::string debug() const;
};

struct ButtonMessage {
  struct Click { friend bool operator==(const Click&, const Click&) = default; };
  struct Content { ButtonContent content; friend bool operator==(const Content&, const Content&) = default; };
  struct RepeatInterval { f32 value = 0.0f; friend bool operator==(const RepeatInterval&, const RepeatInterval&) = default; };
  struct RepeatClicksOnHold { bool value = false; friend bool operator==(const RepeatClicksOnHold&, const RepeatClicksOnHold&) = default; };

  using Cases = std::variant<Click, Content, RepeatInterval, RepeatClicksOnHold>;
  Cases value;

  template <class C>
    requires(!std::is_same_v<std::remove_cvref_t<C>, ButtonMessage>)
  ButtonMessage(C c) : value(std::move(c)) {}  // NOLINT: each case is a message
  template <class C>
  const C* as() const {
    return std::get_if<C>(&value);
  }
  // Defaulted in button.cpp, so that a unit reading or sending the message does not build it.
  friend bool operator==(const ButtonMessage&, const ButtonMessage&);
  std::string debug() const;
};

class Button final : public ControlOf<Button> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::button::Button");
  static constexpr std::string_view CORNER_RADIUS = "Button.CornerRadius";
  static constexpr std::string_view BORDER_THICKNESS = "Button.BorderThickness";

  Widget widget;
  InheritableVariable<Handle<UiNode>> decorator;
  InheritableVariable<Handle<UiNode>> content;
  InheritableVariable<f32> repeat_interval{0.1f};
  mutable std::optional<f32> repeat_timer;
  InheritableVariable<bool> repeat_clicks_on_hold{false};

  Button() = default;
  explicit Button(Widget base) : widget(std::move(base)) {}

  void update(f32 dt, UserInterface& ui) override;
  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  static WidgetConstructor constructor();

  TORVU_REFLECT(Button, "torvu_ui::button::Button", "torvu-ui", reflect_derived<UiNode>(),
                reflect_doc(" Defines a clickable widget with arbitrary content: it posts a `Click` message when "
                            "it is pressed and released over it, or activated by Enter or Space."),
                TORVU_FIELD(widget).display_name("Widget").doc(" Base widget of the button."),
                TORVU_FIELD(decorator).display_name("Decorator").doc(" Current content holder of the button."),
                TORVU_FIELD(content).display_name("Content").doc(" Current content of the button. It is attached to the content holder."),
                TORVU_FIELD(repeat_interval).display_name("Repeat Interval").doc(" Click repetition interval (in seconds) of the button.").min(0.0),
                TORVU_FIELD(repeat_clicks_on_hold)
                    .display_name("Repeat Clicks On Hold")
                    .doc(" A flag, that defines whether the button should repeat click message when being hold or "
                         "not. Default is `false` (disabled)."))
};

// The Click a button reports when pressed (FromWidget), made in button.cpp for every sender.
UiMessage click_report(Handle<UiNode> button);

// The body of a standard button: rounded by "Button.CornerRadius", stroked by
// "Button.BorderThickness", no corner pad, pressable.
DecoratorBuilder make_decorator_builder(const StyleResource& style);

class ButtonBuilder {
 public:
  // The builder's making, moves and release and the three content setters are in button.cpp: inline,
  // every unit that built a button built the content's variant operations too.
  explicit ButtonBuilder(WidgetBuilder widget_builder);
  ButtonBuilder(ButtonBuilder&& other) noexcept;
  ButtonBuilder& operator=(ButtonBuilder&& other) noexcept;
  ~ButtonBuilder();

  ButtonBuilder&& with_text(std::string_view text) &&;
  ButtonBuilder&& with_content(Handle<UiNode> node) &&;
  ButtonBuilder&& with_button_content(ButtonContent content) &&;
  ButtonBuilder&& with_back(Handle<UiNode> back) && { back_ = back; return std::move(*this); }
  ButtonBuilder&& with_repeat_interval(f32 seconds) && { repeat_interval_ = seconds; return std::move(*this); }
  ButtonBuilder&& with_repeat_clicks_on_hold(bool repeat) && { repeat_ = repeat; return std::move(*this); }

  Handle<UiNode> build(const BuildContext& ctx) &&;

 private:
  WidgetBuilder widget_builder_;
  std::optional<ButtonContent> content_;
  std::optional<Handle<UiNode>> back_;
  f32 repeat_interval_ = 0.1f;
  bool repeat_ = false;
};

TORVU_EXTERN_WIDGET(Button)
// As for the text box: the editors' arrow buttons, built once in button.cpp.
TORVU_REFLECT_TABLE_ELSEWHERE(Handle<Button>)
TORVU_REFLECT_TABLE_ELSEWHERE(InheritableVariable<Handle<Button>>)

}  // namespace torvu
