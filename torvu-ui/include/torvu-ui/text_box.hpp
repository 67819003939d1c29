#pragma once

// The editable text field: a formatted text with a caret, an optional selection, a commit mode
// and a scroll offset, and the editing operations keys and the mouse map onto.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-ui/control.hpp"
#include "torvu-ui/formatted_text.hpp"
#include "torvu-ui/key_code.hpp"
#include "torvu-ui/selection_range.hpp"
#include "torvu-ui/text.hpp"
#include "torvu-ui/text_commit_mode.hpp"
#include "torvu-ui/widget_message.hpp"

namespace torvu {

enum class EraseDirection : u8 { Backward, Forward };

// The requests that change a text box's own properties; a request with the current value does
// nothing, one with a new value is applied and answered.
struct TextBoxMessage {
  struct SelectionBrush { Brush brush; friend bool operator==(const SelectionBrush&, const SelectionBrush&) = default; };
  struct CaretBrush { Brush brush; friend bool operator==(const CaretBrush&, const CaretBrush&) = default; };
  struct TextCommitMode { ::torvu::TextCommitMode value{}; friend bool operator==(const TextCommitMode&, const TextCommitMode&) = default; };
  struct Multiline { bool value = false; friend bool operator==(const Multiline&, const Multiline&) = default; };
  struct Editable { bool value = false; friend bool operator==(const Editable&, const Editable&) = default; };
  struct Padding { Thickness value; friend bool operator==(const Padding&, const Padding&) = default; };
  struct CornerRadius { f32 value = 0.0f; friend bool operator==(const CornerRadius&, const CornerRadius&) = default; };

  using Cases = std::variant<SelectionBrush, CaretBrush, TextCommitMode, Multiline, Editable, Padding, CornerRadius>;
  Cases value;

  template <class C>
    requires(!std::is_same_v<std::remove_cvref_t<C>, TextBoxMessage>)
  TextBoxMessage(C c) : value(std::move(c)) {}  // NOLINT: each case is a message

  template <class C>
  const C* as() const {
    return std::get_if<C>(&value);
  }
  // Defaulted in text_box.cpp, so that a unit reading or sending the message does not build it.
  friend bool operator==(const TextBoxMessage&, const TextBoxMessage&);
  // The variant name and its payload in parentheses: "Multiline(true)".
  std::string debug() const;
};

// Shared with whoever built it; called under its mutex.
struct CharFilter {
  std::mutex mutex;
  std::function<bool(char32_t)> accepts;
};

class TextBox final : public ControlOf<TextBox> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::text_box::TextBox");

  Widget widget;
  InheritableVariable<Position> caret_position;
  InheritableVariable<bool> caret_visible{false};
  InheritableVariable<f32> blink_timer{0.0f};
  InheritableVariable<f32> blink_interval{0.5f};
  mutable FormattedText formatted_text;  // laid out during measure and arrange
  InheritableVariable<std::optional<SelectionRange>> selection_range;
  bool selecting = false;
  Position before_click_position;
  bool has_focus = false;
  InheritableVariable<Brush> caret_brush{Brush::solid(Color(255, 255, 255, 255))};
  InheritableVariable<Brush> selection_brush{Brush::solid(Color(80, 118, 178, 255))};
  InheritableVariable<TextCommitMode> commit_mode{TextCommitMode::LostFocusPlusEnter};
  InheritableVariable<bool> multiline{false};
  InheritableVariable<bool> editable{true};
  InheritableVariable<glm::vec2> view_position{glm::vec2(0.0f)};
  InheritableVariable<std::vector<char32_t>> skip_chars;
  Handle<UiNode> placeholder;
  InheritableVariable<f32> corner_radius{3.0f};
  std::shared_ptr<CharFilter> filter;
  std::u32string committed_text;

  TextBox() = default;
  TextBox(Widget base, FormattedText text) : widget(std::move(base)), formatted_text(std::move(text)) {}

  std::string text() const { return formatted_text.text_string(); }
  Position end_position() const;
  // The character index of `p`, or none when its line does not exist.
  std::optional<usize> char_index(Position p) const;
  // The position of a character index; an index at the end of a line belongs to that line.
  Position position_of(usize index) const;

  void set_caret_position(Position p);
  void move_caret(Position p, bool select);
  void move_caret_x(isize step, bool select);
  void move_caret_y(isize step, bool select);
  Position find_prev_word(Position p) const;
  Position find_next_word(Position p) const;
  void select_word(Position p);
  void remove_before_insert();
  void insert_char(char32_t c, UserInterface& ui);
  void insert_str(std::string_view s, UserInterface& ui);
  void remove_char(EraseDirection direction, UserInterface& ui);
  void on_text_changed(UserInterface& ui);
  void commit_if_changed(UserInterface& ui);
  void ensure_caret_visible();
  std::optional<Position> screen_pos_to_text_pos(glm::vec2 point) const;

  // Mouse, typing, keys, clipboard shortcuts and focus changes addressed to the box, and the
  // text and text box requests.
  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  // The caret blink while focused.
  void update(f32 dt, UserInterface& ui) override;
  glm::vec2 measure_override(const UserInterface& ui, glm::vec2 available) const override;
  glm::vec2 arrange_override(const UserInterface& ui, glm::vec2 final_size) const override;
  void on_visual_transform_changed(const glm::mat3& old_transform, const glm::mat3& new_transform) override;
  // Background, selection, text and caret, all shifted by the scroll.
  void draw(DrawingContext& ctx) const override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  static WidgetConstructor constructor();

  TORVU_REFLECT(TextBox, "torvu_ui::text_box::TextBox", "torvu-ui", reflect_derived<UiNode>(),
                TORVU_FIELD(widget).display_name("Widget").doc(" Base widget of the text box."),
                TORVU_FIELD(caret_position).display_name("Caret Position").doc(" Current position of the caret in the text box."),
                TORVU_FIELD(caret_visible).display_name("Caret Visible").doc(" Whether the caret is visible or not."),
                TORVU_FIELD(blink_timer).display_name("Blink Timer").doc(" Internal blinking timer."),
                TORVU_FIELD(blink_interval).display_name("Blink Interval").doc(" Blinking interval in seconds."),
                TORVU_FIELD(formatted_text).display_name("Formatted Text").doc(" Formatted text that stores actual text and performs its layout. See [`FormattedText`] docs for more info."),
                TORVU_FIELD(selection_range).display_name("Selection Range").doc(" Current selection range."),
                TORVU_FIELD(selecting).display_name("Selecting").doc(" `true` if the text box is in selection mode."),
                TORVU_FIELD(before_click_position).display_name("Before Click Position").doc(" Stores the location of the caret before it was moved by mouse click."),
                TORVU_FIELD(has_focus).display_name("Has Focus").doc(" `true` if the text box is focused."),
                TORVU_FIELD(caret_brush).display_name("Caret Brush").doc(" Current caret brush of the text box."),
                TORVU_FIELD(selection_brush).display_name("Selection Brush").doc(" Current selection brush of the text box."),
                TORVU_FIELD(commit_mode).display_name("Commit Mode").doc(" Current text commit mode of the text box."),
                TORVU_FIELD(multiline).display_name("Multiline").doc(" `true` if the multiline mode is active."),
                TORVU_FIELD(editable).display_name("Editable").doc(" `true` if the text box is editable."),
                TORVU_FIELD(view_position).display_name("View Position").doc(" Position of the local \"camera\" (viewing rectangle) of the text box."),
                TORVU_FIELD(skip_chars).display_name("Skip Chars").doc(" A list of custom characters that will be treated as whitespace."),
                TORVU_FIELD(placeholder).display_name("Placeholder").doc(" Placeholder widget when the text box is empty."),
                TORVU_FIELD(corner_radius).display_name("Corner Radius").doc(" Corner radius of the text box."))

 private:
  bool is_separator(char32_t c) const;
  void report(UserInterface& ui);
  void handle_widget_message(UserInterface& ui, const UiMessage& message, const WidgetMessage& payload);
  void handle_key(UserInterface& ui, const UiMessage& message, KeyCode key);
  void handle_text_message(UserInterface& ui, const UiMessage& message, const TextMessage& payload);
  void handle_text_box_message(UserInterface& ui, const UiMessage& message, const TextBoxMessage& payload);
  // The selected characters; none without a selection or for an empty one.
  std::optional<std::pair<usize, usize>> selected_chars() const;
  bool copy_selection(UserInterface& ui) const;
  bool accepts_typed(char32_t c) const;
};

bool text_equals(const std::u32string& characters, std::string_view text);

class TextBoxBuilder {
 public:
  // Made, moved and released in text_box.cpp: inline, every unit that built a text box built its
  // three brushes' and placeholder's variant operations too.
  explicit TextBoxBuilder(WidgetBuilder widget_builder);
  TextBoxBuilder(TextBoxBuilder&& other) noexcept;
  TextBoxBuilder& operator=(TextBoxBuilder&& other) noexcept;
  ~TextBoxBuilder();
  TextBoxBuilder&& with_text(std::string_view text) && { text_ = std::string(text); return std::move(*this); }
  TextBoxBuilder&& with_font(FontResource font) && { font_ = std::move(font); return std::move(*this); }
  TextBoxBuilder&& with_font_size(StyledProperty<f32> size) && { font_size_ = std::move(size); return std::move(*this); }
  TextBoxBuilder&& with_text_commit_mode(TextCommitMode mode) && { commit_mode_ = mode; return std::move(*this); }
  TextBoxBuilder&& with_multiline(bool multiline) && { multiline_ = multiline; return std::move(*this); }
  TextBoxBuilder&& with_editable(bool editable) && { editable_ = editable; return std::move(*this); }
  TextBoxBuilder&& with_wrap(WrapMode wrap) && { wrap_ = wrap; return std::move(*this); }
  TextBoxBuilder&& with_mask_char(std::optional<char32_t> mask) && { mask_char_ = mask; return std::move(*this); }
  TextBoxBuilder&& with_filter(std::shared_ptr<CharFilter> filter) && { filter_ = std::move(filter); return std::move(*this); }
  TextBoxBuilder&& with_skip_chars(std::vector<char32_t> chars) && { skip_chars_ = std::move(chars); return std::move(*this); }
  TextBoxBuilder&& with_padding(Thickness padding) && { padding_ = padding; return std::move(*this); }
  TextBoxBuilder&& with_caret_brush(Brush brush) && { caret_brush_ = std::move(brush); return std::move(*this); }
  TextBoxBuilder&& with_selection_brush(Brush brush) && { selection_brush_ = std::move(brush); return std::move(*this); }
  TextBoxBuilder&& with_vertical_text_alignment(VerticalAlignment a) && { vertical_ = a; return std::move(*this); }
  TextBoxBuilder&& with_horizontal_text_alignment(HorizontalAlignment a) && { horizontal_ = a; return std::move(*this); }
  TextBoxBuilder&& with_shadow(bool shadow) && { shadow_ = shadow; return std::move(*this); }
  TextBoxBuilder&& with_shadow_brush(Brush brush) && { shadow_brush_ = std::move(brush); return std::move(*this); }
  TextBoxBuilder&& with_shadow_dilation(f32 d) && { shadow_dilation_ = d; return std::move(*this); }
  TextBoxBuilder&& with_shadow_offset(glm::vec2 o) && { shadow_offset_ = o; return std::move(*this); }
  TextBoxBuilder&& with_trim_text(bool trim) && { trim_text_ = trim; return std::move(*this); }
  TextBoxBuilder&& with_corner_radius(f32 radius) && { corner_radius_ = radius; return std::move(*this); }
  // A text shown, centred vertically, while the box is empty.
  TextBoxBuilder&& with_placeholder_text(std::string_view text) && { placeholder_ = std::string(text); return std::move(*this); }
  // An existing widget shown while the box is empty; it becomes the box's child.
  TextBoxBuilder&& with_placeholder(Handle<UiNode> widget) && { placeholder_ = widget; return std::move(*this); }
  Handle<UiNode> build(const BuildContext& ctx) &&;

 private:
  WidgetBuilder widget_builder_;
  std::string text_;
  std::optional<FontResource> font_;
  std::optional<StyledProperty<f32>> font_size_;
  TextCommitMode commit_mode_ = TextCommitMode::LostFocusPlusEnter;
  bool multiline_ = false;
  bool editable_ = true;
  WrapMode wrap_ = WrapMode::NoWrap;
  std::optional<char32_t> mask_char_;
  std::shared_ptr<CharFilter> filter_;
  std::vector<char32_t> skip_chars_;
  Thickness padding_ = Thickness::left_top_right_bottom(5.0f, 2.0f, 5.0f, 2.0f);
  Brush caret_brush_ = Brush::solid(Color(255, 255, 255, 255));
  Brush selection_brush_ = Brush::solid(Color(80, 118, 178, 255));
  VerticalAlignment vertical_ = VerticalAlignment::Top;
  HorizontalAlignment horizontal_ = HorizontalAlignment::Left;
  bool shadow_ = false;
  Brush shadow_brush_ = Brush::solid(Color(0, 0, 0, 255));
  f32 shadow_dilation_ = 1.0f;
  glm::vec2 shadow_offset_{1.0f, 1.0f};
  bool trim_text_ = false;
  f32 corner_radius_ = 3.0f;
  std::variant<std::monostate, std::string, Handle<UiNode>> placeholder_;
};

TORVU_EXTERN_WIDGET(TextBox)
// The field editors hold their text box in a variable: both tables are built once, in text_box.cpp.
TORVU_REFLECT_TABLE_ELSEWHERE(Handle<TextBox>)
TORVU_REFLECT_TABLE_ELSEWHERE(InheritableVariable<Handle<TextBox>>)

}  // namespace torvu
