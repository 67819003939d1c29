#pragma once

// A widget that shows a piece of text, plain or in BBCode markup, coloured by its foreground,
// with an optional drop shadow. Captions of buttons, tooltips and windows are built with it.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "torvu-ui/control.hpp"
#include "torvu-ui/formatted_text.hpp"

namespace torvu {

// The requests that change a text or a text box.
struct TextMessage {
  struct BBCode { std::string text; friend bool operator==(const BBCode&, const BBCode&) = default; };
  struct Text { std::string text; friend bool operator==(const Text&, const Text&) = default; };
  struct Wrap { WrapMode value{}; friend bool operator==(const Wrap&, const Wrap&) = default; };
  struct Font { FontResource font; friend bool operator==(const Font&, const Font&) = default; };
  struct VerticalAlignment { ::torvu::VerticalAlignment value{}; friend bool operator==(const VerticalAlignment&, const VerticalAlignment&) = default; };
  struct HorizontalAlignment { ::torvu::HorizontalAlignment value{}; friend bool operator==(const HorizontalAlignment&, const HorizontalAlignment&) = default; };
  struct Shadow { bool value = false; friend bool operator==(const Shadow&, const Shadow&) = default; };
  struct ShadowDilation { f32 value = 0.0f; friend bool operator==(const ShadowDilation&, const ShadowDilation&) = default; };
  struct ShadowBrush { Brush brush; friend bool operator==(const ShadowBrush&, const ShadowBrush&) = default; };
  struct ShadowOffset { glm::vec2 value{0.0f}; friend bool operator==(const ShadowOffset&, const ShadowOffset&) = default; };
  struct FontSize { StyledProperty<f32> size; friend bool operator==(const FontSize&, const FontSize&) = default; };
  struct Runs {
    RunSet runs;
    friend bool operator==(const Runs& a, const Runs& b);
  };

  using Cases = std::variant<BBCode, Text, Wrap, Font, VerticalAlignment, HorizontalAlignment, Shadow, ShadowDilation,
                             ShadowBrush, ShadowOffset, FontSize, Runs>;
  Cases value;

  template <class C>
    requires(!std::is_same_v<std::remove_cvref_t<C>, TextMessage>)
  TextMessage(C c) : value(std::move(c)) {}  // NOLINT: each case is a message

  template <class C>
  const C* as() const {
    return std::get_if<C>(&value);
  }
  // Defaulted in text.cpp, so that a unit reading or sending the message does not build it.
  friend bool operator==(const TextMessage&, const TextMessage&);
  // The variant name and its payload in parentheses: "Text(\"hi\")".
  std::string debug() const;
};

// A Text request of `text` to `destination`, made in text.cpp: building the payload costs a unit
// the copies of all twelve cases.
UiMessage text_request(Handle<UiNode> destination, std::string text);

class Text final : public ControlOf<Text> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::text::Text");

  Widget widget;
  std::string bbcode;  // the markup last applied; empty for plain text
  // Laid out during measure and arrange, which see the widget as const.
  mutable FormattedText formatted_text;

  Text() = default;
  Text(Widget base, FormattedText text, std::string markup)
      : widget(std::move(base)), bbcode(std::move(markup)), formatted_text(std::move(text)) {}

  glm::vec2 measure_override(const UserInterface& ui, glm::vec2 available) const override;
  glm::vec2 arrange_override(const UserInterface& ui, glm::vec2 final_size) const override;
  void draw(DrawingContext& ctx) const override;
  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  void on_visual_transform_changed(const glm::mat3& old_transform, const glm::mat3& new_transform) override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  static WidgetConstructor constructor();

  TORVU_REFLECT(Text, "torvu_ui::text::Text", "torvu-ui",
                TORVU_FIELD(widget).display_name("Widget").doc(" Base widget of the Text widget."),
                TORVU_FIELD(formatted_text).display_name("Formatted Text").doc(" [`FormattedText`] instance that is used to layout text and generate drawing commands."))
};

// The larger component of the transform applied to (1, 1), divided by the sum of the bottom
// row's first two entries unless that is 0.
f32 rendering_scale(const glm::mat3& transform);

class TextBuilder {
 public:
  explicit TextBuilder(WidgetBuilder widget_builder) : widget_builder_(std::move(widget_builder)) {}

  TextBuilder&& with_text(std::string_view text) && { text_ = std::string(text); return std::move(*this); }
  TextBuilder&& with_font(FontResource font) && { font_ = std::move(font); return std::move(*this); }
  TextBuilder&& with_vertical_text_alignment(VerticalAlignment a) && { vertical_ = a; return std::move(*this); }
  TextBuilder&& with_horizontal_text_alignment(HorizontalAlignment a) && { horizontal_ = a; return std::move(*this); }
  TextBuilder&& with_wrap(WrapMode wrap) && { wrap_ = wrap; return std::move(*this); }
  TextBuilder&& with_shadow(bool shadow) && { shadow_ = shadow; return std::move(*this); }
  TextBuilder&& with_shadow_brush(Brush brush) && { shadow_brush_ = std::move(brush); return std::move(*this); }
  TextBuilder&& with_shadow_dilation(f32 d) && { shadow_dilation_ = d; return std::move(*this); }
  TextBuilder&& with_shadow_offset(glm::vec2 o) && { shadow_offset_ = o; return std::move(*this); }
  TextBuilder&& with_font_size(StyledProperty<f32> size) && { font_size_ = std::move(size); return std::move(*this); }
  TextBuilder&& with_run(Run run) && { runs_.push_back(std::move(run)); return std::move(*this); }
  TextBuilder&& with_bbcode(std::string_view markup) && { bbcode_ = std::string(markup); return std::move(*this); }

  Handle<UiNode> build(const BuildContext& ctx) &&;

 private:
  WidgetBuilder widget_builder_;
  std::optional<std::string> text_;
  std::optional<FontResource> font_;
  VerticalAlignment vertical_ = VerticalAlignment::Top;
  HorizontalAlignment horizontal_ = HorizontalAlignment::Left;
  WrapMode wrap_ = WrapMode::NoWrap;
  bool shadow_ = false;
  Brush shadow_brush_ = Brush::solid(Color(0, 0, 0, 255));
  f32 shadow_dilation_ = 1.0f;
  glm::vec2 shadow_offset_{1.0f, 1.0f};
  std::optional<StyledProperty<f32>> font_size_;
  std::vector<Run> runs_;
  std::optional<std::string> bbcode_;
};

TORVU_EXTERN_WIDGET(Text)

}  // namespace torvu
