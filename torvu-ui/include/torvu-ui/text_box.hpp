#pragma once

// The editable text field: a formatted text with a caret, an optional selection, a commit mode
// and a scroll offset, and the editing operations keys and the mouse map onto.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "torvu-ui/control.hpp"
#include "torvu-ui/formatted_text.hpp"

namespace torvu {

// `begin` is the anchor and `end` the moving end, which may lie before it.
struct SelectionRange {
  Position begin;
  Position end;
  // The two positions in text order.
  std::pair<Position, Position> normalized() const { return begin <= end ? std::pair{begin, end} : std::pair{end, begin}; }
  friend bool operator==(const SelectionRange&, const SelectionRange&) = default;
};

enum class TextCommitMode : u32 { Immediate = 0, LostFocus = 1, LostFocusPlusEnter = 2, Changed = 3 };
enum class EraseDirection : u8 { Backward, Forward };

// Shared with whoever built it; called under its mutex.
struct CharFilter {
  std::mutex mutex;
  std::function<bool(char32_t)> accepts;
};

class TextBox final : public ControlOf<TextBox> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("536276f2-a175-4c05-a376-5a7d8bf0d10b");

  Widget widget;
  Position caret_position;
  bool caret_visible = false;
  f32 blink_timer = 0.0f;
  f32 blink_interval = 0.5f;
  mutable FormattedText formatted_text;  // laid out during measure and arrange
  std::optional<SelectionRange> selection_range;
  bool selecting = false;
  Position before_click_position;
  bool has_focus = false;
  Brush caret_brush = Brush::solid(Color(255, 255, 255, 255));
  Brush selection_brush = Brush::solid(Color(80, 118, 178, 255));
  TextCommitMode commit_mode = TextCommitMode::LostFocusPlusEnter;
  bool multiline = false;
  bool editable = true;
  glm::vec2 view_position{0.0f};
  std::vector<char32_t> skip_chars;
  Handle<UiNode> placeholder;
  f32 corner_radius = 3.0f;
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

  glm::vec2 measure_override(const UserInterface& ui, glm::vec2 available) const override;
  glm::vec2 arrange_override(const UserInterface& ui, glm::vec2 final_size) const override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  static WidgetConstructor constructor();

  TORVU_REFLECT(TextBox, "torvu_ui::text_box::TextBox", "torvu-ui", TORVU_FIELD(widget).doc(" Base widget of the text box."))

 private:
  bool is_separator(char32_t c) const;
  void report(UserInterface& ui);
};

bool text_equals(const std::u32string& characters, std::string_view text);

class TextBoxBuilder {
 public:
  explicit TextBoxBuilder(WidgetBuilder widget_builder) : widget_builder_(std::move(widget_builder)) {}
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
};

}  // namespace torvu
