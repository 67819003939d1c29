/*
 * Implements an editable text box: it takes mouse, keyboard and text messages, edits a buffer of
 * UTF-32 characters and draws the result. Messages enter through handle_routed_message, which
 * passes them to a handler per message family; those call the caret, selection and edit methods.
 * The caret and selection are line and offset positions, while edits work on character indices,
 * and char_index and position_of convert between the two through the lines of the formatted text.
 * Those lines come from layout, so an edit has to measure the text again before it turns a new
 * index into a position. Owners hear of changes at once, on Enter or on loss of focus, depending
 * on the commit mode.
 */
#include "torvu-ui/text_box.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

#include <glm/mat3x3.hpp>

#include "control_helpers.hpp"
#include "inspector/value_of_impl.hpp"
#include "layout_math.hpp"
#include "saved_form.hpp"
#include "torvu-core/reflect/table_home.hpp"
#include "torvu-core/variable/inheritable_variable.hpp"
#include "torvu-core/utf8.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "text_draw.hpp"
#include "torvu-ui/draw.hpp"
#include "torvu-ui/text.hpp"
#include "torvu-ui/user_interface.hpp"
#include "ui_text.hpp"

namespace torvu {

namespace text_box_cpp {

// Line feed and carriage return count as white space, so a word ends at a line break both for word
// motion and for word selection. The run 0x2000 to 0x200A is tested as a range.
bool is_white_space(char32_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0x85: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// Covers the range below the space, 0x7F, and 0x80 to 0x9F. Tab and line feed fall in it, so
// callers that want to keep a line feed must exempt it themselves.
bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// The ascender of the text's font at its size; none when the font is not loaded.
std::optional<f32> text_ascender(const FormattedText& text) {
  const FontResource font = text.get_font();
  // The guard lives until the function returns, so the font data stays locked while the ascender
  // is read.
  auto guard = font.untyped.lock();
  ResourceState::Ok* ok = guard->state.as_ok();
  // The resource holds its data behind a general type, so the type id is checked first; the
  // static_cast below is valid only for a Font.
  if (ok == nullptr || ok->data.get().reflect().type_id() != TypeId::of<Font>()) return std::nullopt;
  return static_cast<const Font&>(ok->data.get()).ascender(text.base_size());
}

}  // namespace text_box_cpp

using namespace text_box_cpp;

// Decodes the UTF-8 text one character at a time and compares as it goes, so no second buffer is
// built. Text that fails to decode counts as different.
bool text_equals(const std::u32string& characters, std::string_view text) {
  usize i = 0;
  for (usize at = 0; at < text.size(); ++i) {
    char32_t c = 0;
    const usize length = utf8::decode(text, at, c);
    if (length == 0) return false;
    if (i >= characters.size() || characters[i] != c) return false;
    at += length;
  }
  // Catches a buffer that is longer than the text: for "ab" against the characters of "abc" the
  // loop ends with i at 2, and 2 is not 3.
  return i == characters.size();
}

// The offset is the length of the last line, one past its last character. Without text the result
// is {0, 0}, which callers compare against to learn that there is nothing to select.
Position TextBox::end_position() const {
  const auto& lines = formatted_text.lines;
  if (lines.empty()) return Position{0, 0};
  return Position{lines.size() - 1, lines.back().len()};
}

// An offset past the end of its line is pulled back to the line's end, so only a line that does
// not exist gives none. Before the first layout there are no lines, and callers then fall back to
// index 0.
std::optional<usize> TextBox::char_index(Position p) const {
  const auto& lines = formatted_text.lines;
  if (p.line >= lines.size()) return std::nullopt;
  return lines[p.line].begin + std::min(p.offset, lines[p.line].len());
}

// The way back from char_index. With lines [0, 3) and [4, 6) and a line break at 3, index 4 gives
// {1, 0} and index 3 gives {0, 3}. With a wrapped text of [0, 3) and [3, 6), index 3 gives {1, 0},
// because the search for a containing line runs first.
Position TextBox::position_of(usize index) const {
  const auto& lines = formatted_text.lines;
  for (usize l = 0; l < lines.size(); ++l) {
    if (lines[l].begin <= index && index < lines[l].end) return Position{l, index - lines[l].begin};
  }
  // Not inside any line: the end of the line it closes (before a line break that belongs to
  // no line), so editing at the end of a line keeps the caret there.
  for (usize l = 0; l < lines.size(); ++l) {
    if (lines[l].end == index) return Position{l, lines[l].len()};
  }
  return end_position();
}

// Clamps the position to the current lines, so text that changed must be measured before this
// call. It also shows the caret and restarts the blink, which keeps the caret visible while it is
// being moved.
void TextBox::set_caret_position(Position p) {
  const auto& lines = formatted_text.lines;
  if (lines.empty()) {
    caret_position.replace_and_mark(Position{0, 0});
  } else {
    const usize line = std::min(p.line, lines.size() - 1);
    caret_position.replace_and_mark(Position{line, std::min(p.offset, lines[line].len())});
  }
  // Reads the stored caret position, so it has to follow the assignment above.
  ensure_caret_visible();
  caret_visible.replace_and_mark(true);
  blink_timer.replace_and_mark(0.0f);
  widget.invalidate_visual();
}

// Moves the caret and, with select set, stretches the selection along with it; without select the
// selection is dropped. The end of a selection is the side that moves, its begin is the anchor, so
// end may lie before begin.
void TextBox::move_caret(Position p, bool select) {
  if (!select || formatted_text.lines.empty()) {
    selection_range.replace_and_mark(std::nullopt);
    widget.invalidate_visual();
    if (formatted_text.lines.empty()) {
      set_caret_position(Position{0, 0});
      return;
    }
  } else {
    if (!selection_range.get()) {
      // Starts an empty selection at the old caret, which makes that spot the anchor. This must
      // happen before the caret itself moves.
      selection_range.replace_and_mark(SelectionRange{caret_position.get(), caret_position.get()});
      widget.invalidate_visual();
    }
    SelectionRange& s = *selection_range.get_mut();
    // The usual case: the caret sits on the moving end, so that end follows it, also back across
    // the anchor.
    if (s.end == caret_position.get()) {
      s.end = p;
    } else {
      // The caret is away from the moving end, as after selecting a word or the whole text. The
      // selection then only grows, anchored at its far side: with offsets 2 to 5 selected, a move
      // to 8 gives 2 to 8, a move to 1 gives 5 to 1, and a move to 4 changes nothing.
      const auto [lo, hi] = s.normalized();
      if (p < lo || p > hi) s = SelectionRange{p < lo ? hi : lo, p};
    }
  }
  set_caret_position(p);
  ensure_caret_visible();
}

// Only the sign of step counts: one call moves by one character, whatever the size of step. The
// stored caret is clamped to the current lines first, since the text may have become shorter.
void TextBox::move_caret_x(isize step, bool select) {
  const auto& lines = formatted_text.lines;
  Position target{0, 0};
  if (!lines.empty()) {
    const usize l = std::min(caret_position.get().line, lines.size() - 1);
    const usize o = std::min(caret_position.get().offset, lines[l].len());
    const usize n = lines[l].len();
    if (step < 0) {
      if (o > 0) {
        target = Position{l, o - 1};
      } else if (l > 0) {
        const usize prev = lines[l - 1].len();
        // Lengths are unsigned, so an empty previous line needs its own case; 0 - 1 would wrap to
        // a huge offset.
        target = Position{l - 1, prev > 0 ? prev - 1 : 0};
      }
    } else if (step > 0) {
      if (o + 1 < n) {
        target = Position{l, o + 1};
      } else if (l + 1 < lines.size()) {
        target = Position{l + 1, 0};
      } else {
        target = Position{l, n};
      }
    } else {
      target = Position{l, o};
    }
  }
  move_caret(target, select);
}

// Moves by step lines and stops at the first or last one. The column is not remembered across
// short lines: from {0, 9} down to a line of 3 characters gives {1, 3}, and the next line down is
// entered at offset 3 at most.
void TextBox::move_caret_y(isize step, bool select) {
  const auto& lines = formatted_text.lines;
  Position target{0, 0};
  if (!lines.empty()) {
    const usize l = std::min(caret_position.get().line, lines.size() - 1);
    const isize moved = static_cast<isize>(l) + step;
    const usize line = std::min(static_cast<usize>(std::max<isize>(moved, 0)), lines.size() - 1);
    target = Position{line, std::min({caret_position.get().offset, lines[l].len(), lines[line].len()})};
  }
  move_caret(target, select);
}

// Adds the box's own skip characters to white space. Only the motion by words uses this;
// select_word looks at white space alone, so a double click can take in a skip character that word
// motion stops at.
bool TextBox::is_separator(char32_t c) const {
  return is_white_space(c) || std::find(skip_chars.get().begin(), skip_chars.get().end(), c) != skip_chars.get().end();
}

// Passes the rest of the current word, then the separators after it, and lands on the first
// character of the next word. In "foo  bar" from index 0 the first loop stops at 3 and the second
// at 5. Line breaks are separators too, so the search runs on into later lines.
Position TextBox::find_next_word(Position p) const {
  const std::optional<usize> start = char_index(p);
  const std::u32string& text = formatted_text.text.get();
  if (!start || *start > text.size()) return end_position();
  usize i = *start;
  while (i < text.size() && !is_separator(text[i])) ++i;
  while (i < text.size() && is_separator(text[i])) ++i;
  if (i >= text.size()) return end_position();
  return position_of(i);
}

// Lands just after the last character of the word before, not at the start of the current one: in
// "foo bar" from index 6 the first loop stops on the space at 3, the second on the "o" at 2, and
// the result is index 3. Without an earlier word the result is the start of the text.
Position TextBox::find_prev_word(Position p) const {
  const std::optional<usize> start = char_index(p);
  const std::u32string& text = formatted_text.text.get();
  if (!start) return Position{0, 0};
  usize i = std::min(*start, text.size());
  if (i == 0) return Position{0, 0};
  // The nearest separator before i, then the nearest word character before that.
  isize k = static_cast<isize>(i) - 1;
  while (k >= 0 && !is_separator(text[static_cast<usize>(k)])) --k;
  // The scan index is signed because it drops to -1 when the start of the text is passed.
  if (k < 0) return Position{0, 0};
  while (k >= 0 && is_separator(text[static_cast<usize>(k)])) --k;
  if (k < 0) return Position{0, 0};
  return position_of(static_cast<usize>(k) + 1);
}

// Selects the run around p whose characters are all white space or all not, so a click between
// words selects the gap. The caret stays where it is.
void TextBox::select_word(Position p) {
  const auto& lines = formatted_text.lines;
  const std::u32string& text = formatted_text.text.get();
  if (p.line >= lines.size()) return;
  const TextLine& line = lines[p.line];
  const usize n = line.len();
  // A click after the last character counts as a click on it: in "foo bar" offset 7 becomes
  // character 6, and the run found is 4 to 7. An empty line has no last character, so its begin is
  // used.
  const usize c = n == 0 ? line.begin : line.begin + std::min(p.offset, n - 1);
  if (c >= text.size()) return;
  const bool space = is_white_space(text[c]);
  usize s = c;
  while (s > 0 && is_white_space(text[s - 1]) == space) --s;
  usize e = c + 1;
  while (e < text.size() && is_white_space(text[e]) == space) ++e;
  selection_range.replace_and_mark(SelectionRange{position_of(s), position_of(e)});
  widget.invalidate_visual();
}

// Deletes the selected characters so that an insertion replaces them. It does not lay the text out
// again; the inserting caller does that once its own characters are in.
void TextBox::remove_before_insert() {
  if (!selection_range.get()) return;
  const auto [lo, hi] = selection_range.get()->normalized();
  const auto [a, b] = formatted_text.position_range_to_char_index_range(lo, hi);
  if (a >= b) return;
  formatted_text.text.get_mut().erase(a, b - a);
  selection_range.replace_and_mark(std::nullopt);
  // The lines still describe the text before the erase, but nothing in front of lo has changed. So
  // lo leads to the same character index as before, and the caller can insert there.
  set_caret_position(lo);
  widget.invalidate_layout();
}

// Inserts one character without asking the filter, which is the task of accepts_typed. Any
// selection goes first, since its removal moves the caret to the place of insertion.
void TextBox::insert_char(char32_t c, UserInterface& ui) {
  remove_before_insert();
  // Index 0 serves a box with no lines yet, and the clamp keeps the index inside the buffer.
  const usize i = std::min(char_index(caret_position.get()).value_or(0), formatted_text.text.get().size());
  std::u32string& text = formatted_text.text.get_mut();
  text.insert(text.begin() + static_cast<isize>(i), c);
  // position_of below searches the lines, so they are rebuilt first to include the new character.
  // The constraint is the one kept from the last measuring pass of the box.
  formatted_text.measure();
  formatted_text.arrange(formatted_text.constraint);
  set_caret_position(position_of(i + 1));
  widget.invalidate_layout();
  on_text_changed(ui);
}

// Inserts a whole string, as on paste, after dropping characters the box does not take. The change
// is announced once for the string, whereas typed characters are announced one by one.
void TextBox::insert_str(std::string_view s, UserInterface& ui) {
  if (s.empty()) return;
  // A temporary formatted text serves only to turn the UTF-8 input into UTF-32 characters.
  FormattedText decoder;
  decoder.set_text(s);
  std::u32string kept;
  const std::u32string& in = decoder.text.get();
  for (usize i = 0; i < in.size(); ++i) {
    char32_t c = in[i];
    if (multiline.get()) {
      if (c == U'\r' && i + 1 < in.size() && in[i + 1] == U'\n') continue;
      if (is_control(c) && c != U'\n') continue;
    } else {
      // The line feed is turned into a space before the control test, which would otherwise drop
      // it. The carriage return is dropped, so "a", CR, LF, "b" becomes "a b".
      if (c == U'\n') c = U' ';
      if (is_control(c)) continue;
    }
    kept.push_back(c);
  }
  if (filter) {
    // The lock is held for the whole pass over the characters, so the filter's function must not
    // lock the same mutex. A filter without a function rejects everything.
    const std::lock_guard lock(filter->mutex);
    std::erase_if(kept, [&](char32_t c) { return !filter->accepts || !filter->accepts(c); });
  }
  remove_before_insert();
  const usize start = std::min(char_index(caret_position.get()).value_or(0), formatted_text.text.get().size());
  formatted_text.text.get_mut().insert(start, kept);
  formatted_text.measure();
  // Puts the caret after the last inserted character: 3 characters inserted at index 2 put it at
  // index 5.
  set_caret_position(position_of(start + kept.size()));
  widget.invalidate_layout();
  on_text_changed(ui);
}

// A selection that is not empty is removed whole and the direction is then ignored. Otherwise one
// character goes, the one after the caret for Forward and the one before it for Backward.
void TextBox::remove_char(EraseDirection direction, UserInterface& ui) {
  const std::u32string& text = formatted_text.text.get();
  if (selection_range.get() && selection_range.get()->begin != selection_range.get()->end) {
    const auto [lo, hi] = selection_range.get()->normalized();
    const auto [a, b] = formatted_text.position_range_to_char_index_range(lo, hi);
    if (a >= b) return;
    formatted_text.text.get_mut().erase(a, b - a);
    formatted_text.measure();
    formatted_text.arrange(formatted_text.constraint);
    // The start of the selection is where the remaining text closes up. It is set after measuring,
    // so it is clamped against the new lines.
    set_caret_position(lo);
    selection_range.replace_and_mark(std::nullopt);
    widget.invalidate_layout();
    on_text_changed(ui);
    return;
  }
  const std::optional<usize> i = char_index(caret_position.get());
  if (!i || text.empty()) return;
  usize removed = 0;
  if (direction == EraseDirection::Forward) {
    // Nothing follows a caret at the end of the text, so there is nothing to remove.
    if (*i >= text.size()) return;
    removed = *i;
  } else {
    if (*i == 0) return;
    // With the caret at index 3, Backward removes character 2 and Forward removes character 3; the
    // caret then goes to the index of the removed character, 2 or 3.
    removed = *i - 1;
  }
  formatted_text.text.get_mut().erase(removed, 1);
  formatted_text.measure();
  formatted_text.arrange(formatted_text.constraint);
  widget.invalidate_layout();
  on_text_changed(ui);
  set_caret_position(position_of(removed));
}

void TextBox::report(UserInterface& ui) { ui.post(widget.handle, TextMessage(TextMessage::Text{text()})); }

// To be called after the text has changed. It keeps the placeholder visible exactly while the text
// is empty, and in Immediate mode reports each edit; the other modes wait for Enter or the loss of
// focus.
void TextBox::on_text_changed(UserInterface& ui) {
  if (!placeholder.is_none()) ui.send(placeholder, WidgetMessage(WidgetMessage::Visibility{formatted_text.text.get().empty()}));
  if (commit_mode.get() == TextCommitMode::Immediate) report(ui);
}

// Compares with the text remembered when the box got focus. A reported text becomes the new
// reference, so Enter followed by losing focus does not report the same text twice.
void TextBox::commit_if_changed(UserInterface& ui) {
  if (formatted_text.text.get() == committed_text) return;
  committed_text = formatted_text.text.get();
  report(ui);
}

// Scrolls the view by as little as brings the caret back inside, plus one margin. With width 100,
// view 0, margin 12 and the caret at 130, the view becomes 42 and the caret shows at 88. If it
// then moves to 30, it is 12 left of the edge, and the view becomes 18.
void TextBox::ensure_caret_visible() {
  const glm::vec2 size = widget.actual_local_size;
  const glm::vec2 caret = formatted_text.position_to_local(caret_position.get()) - view_position.get();
  // One line of the font: the widget's own height is NaN for auto-sized boxes.
  const f32 margin = text_ascender(formatted_text).value_or(0.0f);
  glm::vec2 view = view_position.get();
  for (int axis = 0; axis < 2; ++axis) {
    const f32 p = caret[axis];
    if (p > size[axis]) view[axis] += p - size[axis] + margin;
    if (p < 0.0f) view[axis] -= -p + margin;
    // NaN must be replaced before the clamp: std::max with NaN as its first argument returns NaN,
    // because the comparison is false.
    if (std::isnan(view[axis])) view[axis] = 0.0f;
    view[axis] = std::max(view[axis], 0.0f);
  }
  // Stored only when it differs, so a caret move inside the visible part does not mark the view
  // position as changed.
  if (view != view_position.get()) view_position.replace_and_mark(view);
}

// Maps a screen point to the nearest gap between characters. None means that the transform cannot
// be inverted, for instance when the box is scaled to zero; callers then leave the caret alone.
std::optional<Position> TextBox::screen_pos_to_text_pos(glm::vec2 point) const {
  const glm::mat3& m = widget.visual_transform;
  if (glm::determinant(m) == 0.0f) return std::nullopt;
  // Undoes the box's transform, then adds the scroll offset, which gives a point in the space of
  // the text lines.
  const glm::vec2 local = layout_math::transform_point(glm::inverse(m), point) + view_position.get();
  const auto& lines = formatted_text.lines;
  if (!text_ascender(formatted_text) || lines.empty()) return Position{0, 0};
  usize line = 0;
  if (lines.size() > 1) {
    // Picks the line whose vertical middle is nearest, so a point above or below the text still
    // finds the first or last line. On a tie the upper line stays.
    f32 best = std::abs(lines[0].y_offset + 0.5f * lines[0].height - local.y);
    for (usize l = 1; l < lines.size(); ++l) {
      const f32 d = std::abs(lines[l].y_offset + 0.5f * lines[l].height - local.y);
      if (d < best) {
        best = d;
        line = l;
      }
    }
  }
  const TextLine& tl = lines[line];
  if (tl.len() == 0) return Position{line, 0};
  const f32 x = local.x - tl.x_offset;
  usize offset = 0;
  // Each gap between characters competes by its distance to x, starting with the one before the
  // first character. With three characters 10 wide, x = 14 is 4 from the gap at 10 and 6 from the
  // one at 20, giving offset 1; x = 16 gives offset 2.
  f32 best = std::abs(x);
  f32 sum = 0.0f;
  for (usize k = 0; k < tl.len(); ++k) {
    sum += formatted_text.get_char_width(tl.begin + k).value_or(0.0f);
    if (const f32 d = std::abs(x - sum); d < best) {
      best = d;
      offset = k + 1;
    }
  }
  return Position{line, offset};
}

// The wanted size is the larger of the text and each child per axis, not their sum, because
// children lie on top of the text. The constraint is stored because edits between layout passes
// arrange the text with it.
glm::vec2 TextBox::measure_override(const UserInterface& ui, glm::vec2 available) const {
  formatted_text.super_sampling_scale = rendering_scale(widget.visual_transform);
  formatted_text.constraint = available;
  glm::vec2 size = formatted_text.measure();
  for (const Handle<UiNode> child : widget.children) {
    ui.measure_node(child, available);
    const glm::vec2 desired = ui.node(child).widget().desired_size;
    // A child size that is not a number is not larger.
    size = glm::vec2(std::max(size.x, desired.x), std::max(size.y, desired.y));
  }
  return size;
}

// Each child gets the full area of the box, so a placeholder can align itself over the place where
// the text would be.
glm::vec2 TextBox::arrange_override(const UserInterface& ui, glm::vec2 final_size) const {
  formatted_text.arrange(final_size);
  for (const Handle<UiNode> child : widget.children) ui.arrange_node(child, Rect<f32>(glm::vec2(0.0f), final_size));
  return final_size;
}

void TextBox::on_visual_transform_changed(const glm::mat3&, const glm::mat3&) {
  const f32 scale = rendering_scale(widget.visual_transform);
  // Moving the box changes its transform but not its scale, and then the costly measuring is
  // skipped.
  if (scale == formatted_text.super_sampling_scale) return;
  formatted_text.super_sampling_scale = scale;
  formatted_text.measure();
  formatted_text.arrange(formatted_text.constraint);
}

// Runs the caret's blink. Without focus the caret is hidden, and a redraw is asked for only if it
// was showing, so an idle box causes none.
void TextBox::update(f32 dt, UserInterface&) {
  if (!has_focus) {
    if (caret_visible.get()) widget.invalidate_visual();
    caret_visible.replace_and_mark(false);
    return;
  }
  blink_timer.get_mut() += dt;
  // The timer restarts from zero and drops any excess, so one call toggles at most once: an
  // interval of 0.5 and a step of 1.2 give a single toggle.
  if (blink_timer.get() >= blink_interval.get()) {
    blink_timer.replace_and_mark(0.0f);
    caret_visible.replace_and_mark(!caret_visible.get());
    // Drawings are cached: the caret shows or hides only when the box is drawn again.
    widget.invalidate_visual();
  }
}

// Draws from back to front: background, selection, glyphs, caret. Shapes are pushed first and a
// commit then gives them their brush, so the selection rectangles of several lines share one
// commit.
void TextBox::draw(DrawingContext& ctx) const {
  const MaterialResource& material = widget.material_resource();
  ctx.push_rounded_rect_filled(Rect<f32>(glm::vec2(0.0f), widget.actual_local_size), corner_radius.get(), 4);
  ctx.commit(widget.clip_bounds, widget.background_brush(), CommandTexture::none(), material, std::nullopt);

  // The text keeps its own brush, so the widget's foreground is copied in at each draw; a new
  // foreground thus reaches the glyphs.
  formatted_text.brush.get_value_mut_silent() = widget.foreground_brush();
  const glm::vec2 view = view_position.get();
  const auto& lines = formatted_text.lines;
  if (selection_range.get()) {
    const auto [s, e] = selection_range.get()->normalized();
    // W(a, b): the widths of offsets a to b - 1 of a line.
    const auto width = [this](const TextLine& line, usize a, usize b) {
      f32 sum = 0.0f;
      for (usize k = a; k < b; ++k) sum += formatted_text.get_char_width(line.begin + k).value_or(0.0f);
      return sum;
    };
    for (usize l = s.line; l <= e.line && l < lines.size(); ++l) {
      const TextLine& line = lines[l];
      Rect<f32> rect;
      if (s.line == e.line) {
        rect = Rect<f32>(line.x_offset + width(line, 0, s.offset) - view.x, line.y_offset - view.y,
                         width(line, s.offset, e.offset), line.height);
      } else if (l == s.line) {
        rect = Rect<f32>(line.x_offset + width(line, 0, s.offset) - view.x, line.y_offset - view.y,
                         width(line, s.offset, line.len()), line.height);
      } else if (l == e.line) {
        rect = Rect<f32>(line.x_offset - view.x, line.y_offset - view.y, width(line, 0, e.offset), line.height);
      } else {
        rect = Rect<f32>(line.x_offset - view.x, line.y_offset - view.y, line.width, line.height);
      }
      ctx.push_rect_filled(rect);
    }
    ctx.commit(widget.clip_bounds, selection_brush.get(), CommandTexture::none(), material, std::nullopt);
  }

  // The glyphs are shifted by the same view offset that is taken off the selection and the caret,
  // which keeps the three aligned while scrolling.
  draw_text_glyphs(ctx, widget, formatted_text, -view);

  if (caret_visible.get()) {
    const glm::vec2 caret = formatted_text.position_to_local(caret_position.get()) - view;
    ctx.push_rect_filled(Rect<f32>(caret.x, caret.y, 2.0f, formatted_text.base_size()));
    ctx.commit(widget.clip_bounds, caret_brush.get(), CommandTexture::none(), material, std::nullopt);
  }
}

// Gives the selection as a half-open range of character indices, whichever way it was dragged. An
// empty selection is reported as none.
std::optional<std::pair<usize, usize>> TextBox::selected_chars() const {
  if (!selection_range.get()) return std::nullopt;
  const auto [lo, hi] = selection_range.get()->normalized();
  const auto range = formatted_text.position_range_to_char_index_range(lo, hi);
  if (range.first >= range.second) return std::nullopt;
  return range;
}

// Returns whether there was something to copy and a clipboard to take it. Cutting deletes only
// after true, so a masked box cannot be cut from either.
bool TextBox::copy_selection(UserInterface& ui) const {
  // A masked box hides what it holds, also from the clipboard.
  if (formatted_text.mask_char.get() || !ui.clipboard) return false;
  const auto range = selected_chars();
  if (!range) return false;
  (void)ui.clipboard->set_text(formatted_text.text_range(range->first, range->second));
  return true;
}

// The check for typed characters. Control characters are refused here, so a line break does not
// come in as text but through the Enter key in handle_key. A filter without a function refuses
// everything.
bool TextBox::accepts_typed(char32_t c) const {
  if (is_control(c)) return false;
  if (!filter) return true;
  // Held while the filter's function runs, so that function must not lock the same mutex.
  const std::lock_guard lock(filter->mutex);
  return filter->accepts && filter->accepts(c);
}

// The embedded widget sees each message first, also those that come from children. Text and text
// box messages count only on their way to the widget, so announcements that the box sends out are
// not applied again; the handler for widget messages checks the direction itself where it matters.
void TextBox::handle_routed_message(UserInterface& ui, UiMessage& message) {
  widget.handle_routed_message(ui, message);
  // Messages bubbling up from children (the placeholder) are not the box's own.
  if (message.destination() != widget.handle) return;
  if (const WidgetMessage* m = message.data<WidgetMessage>()) {
    handle_widget_message(ui, message, *m);
  } else if (const TextMessage* t = message.data<TextMessage>()) {
    if (message.direction() == MessageDirection::ToWidget) handle_text_message(ui, message, *t);
  } else if (const TextBoxMessage* b = message.data<TextBoxMessage>()) {
    if (message.direction() == MessageDirection::ToWidget) handle_text_box_message(ui, message, *b);
  }
}

void TextBox::handle_widget_message(UserInterface& ui, const UiMessage& message, const WidgetMessage& payload) {
  const KeyboardModifiers mods = ui.keyboard_modifiers;
  if (const auto* m = payload.as<WidgetMessage::MouseDown>()) {
    if (m->button != MouseButton::left()) return;
    // With shift held the selection is kept, and the press extends it from the caret.
    if (!mods.shift) {
      selection_range.replace_and_mark(std::nullopt);
      widget.invalidate_visual();
    }
    selecting = true;
    has_focus = true;
    // Must be saved before the press moves the caret, because the double click compares against
    // it.
    before_click_position = caret_position.get();
    if (const auto p = screen_pos_to_text_pos(m->pos)) move_caret(*p, mods.shift);
    // Captures the mouse so that a drag goes on outside the box, but leaves a capture held by
    // another node in place.
    if (ui.captured_node.is_none()) ui.captured_node = widget.handle;
  } else if (const auto* m = payload.as<WidgetMessage::MouseMove>()) {
    if (!selecting) return;
    if (const auto p = screen_pos_to_text_pos(m->pos)) move_caret(*p, true);
  } else if (payload.is<WidgetMessage::MouseUp>()) {
    selecting = false;
    ui.captured_node = Handle<UiNode>();
  } else if (const auto* m = payload.as<WidgetMessage::DoubleClick>()) {
    if (m->button != MouseButton::left()) return;
    // A word is selected only if the pointer is where the caret already stood before the last
    // press, that is, when both clicks hit the same gap between characters.
    if (const auto p = screen_pos_to_text_pos(ui.cursor_position); p && *p == before_click_position) select_word(*p);
  } else if (const auto* m = payload.as<WidgetMessage::Text>()) {
    // Text that arrives while control or alt is held belongs to a shortcut and is not typed.
    if (mods.control || mods.alt || !editable.get()) return;
    for (usize at = 0; at < m->text.size();) {
      char32_t c = 0;
      const usize length = utf8::decode(m->text, at, c);
      // Without a length the loop could not advance, so the rest of a text that fails to decode is
      // dropped.
      if (length == 0) break;
      at += length;
      if (accepts_typed(c)) insert_char(c, ui);
    }
  } else if (const auto* m = payload.as<WidgetMessage::KeyDown>()) {
    handle_key(ui, message, m->key);
  } else if (payload.is<WidgetMessage::Focus>()) {
    if (message.direction() != MessageDirection::FromWidget) return;
    caret_visible.replace_and_mark(true);
    blink_timer.replace_and_mark(0.0f);
    has_focus = true;
    // Focus selects the whole text, so typing replaces it. The caret goes to the end first, which
    // is also the moving end of the selection, so shift with an arrow key then shrinks it from
    // there.
    if (const Position end = end_position(); end != Position{0, 0}) {
      set_caret_position(end);
      selection_range.replace_and_mark(SelectionRange{Position{0, 0}, end});
      widget.invalidate_visual();
    }
    // Remembers the text at this moment, to tell on Enter or loss of focus whether it was changed.
    if (commit_mode.get() == TextCommitMode::Changed) committed_text = formatted_text.text.get();
  } else if (payload.is<WidgetMessage::Unfocus>()) {
    if (message.direction() != MessageDirection::FromWidget) return;
    selection_range.replace_and_mark(std::nullopt);
    widget.invalidate_visual();
    has_focus = false;
    // The two LostFocus modes report even if the text is the same, Changed compares first, and
    // Immediate has already reported each edit.
    switch (commit_mode.get()) {
      case TextCommitMode::LostFocus:
      case TextCommitMode::LostFocusPlusEnter: report(ui); break;
      case TextCommitMode::Changed: commit_if_changed(ui); break;
      case TextCommitMode::Immediate: break;
    }
    // Swapping with a temporary frees the memory, which clear() need not do. It comes after the
    // commit above, which still reads the remembered text.
    std::u32string().swap(committed_text);
  }
}

// Maps keys to caret moves, edits and clipboard actions. Edits need an editable box, while moving,
// selecting and copying also work in one that is read-only.
void TextBox::handle_key(UserInterface& ui, const UiMessage& message, KeyCode key) {
  const KeyboardModifiers mods = ui.keyboard_modifiers;
  const bool arrived_handled = message.handled();
  // While the mouse is dragging a selection, keys that move the caret or delete are ignored, so
  // they do not compete with the drag for its end.
  const bool moving = !selecting;
  switch (key) {
    case KeyCode::Enter:
    case KeyCode::NumpadEnter:
      if (!editable.get()) break;
      // In a multiline box plain Enter adds a line, and shift with Enter commits in the modes that
      // commit on Enter. A box with a single line commits with either.
      if (multiline.get() && !mods.shift) {
        insert_char(U'\n', ui);
      } else if (commit_mode.get() == TextCommitMode::LostFocusPlusEnter) {
        report(ui);
      } else if (commit_mode.get() == TextCommitMode::Changed) {
        commit_if_changed(ui);
      }
      break;
    case KeyCode::ArrowLeft:
      if (!moving) break;
      if (mods.control) {
        move_caret(find_prev_word(caret_position.get()), mods.shift);
      } else {
        move_caret_x(-1, mods.shift);
      }
      break;
    case KeyCode::ArrowRight:
      if (!moving) break;
      if (mods.control) {
        move_caret(find_next_word(caret_position.get()), mods.shift);
      } else {
        move_caret_x(1, mods.shift);
      }
      break;
    case KeyCode::ArrowUp:
      if (moving) move_caret_y(-1, mods.shift);
      break;
    case KeyCode::ArrowDown:
      if (moving) move_caret_y(1, mods.shift);
      break;
    case KeyCode::Home:
      // Home goes to the start of the laid-out line, which in wrapped text may be in the middle of
      // a paragraph; with control it goes to the start of the text.
      if (moving) move_caret(mods.control ? Position{0, 0} : Position{caret_position.get().line, 0}, mods.shift);
      break;
    case KeyCode::End:
      if (!moving) break;
      if (mods.control) {
        move_caret(end_position(), mods.shift);
      } else {
        const auto& lines = formatted_text.lines;
        const usize line = caret_position.get().line;
        move_caret(Position{line, line < lines.size() ? lines[line].len() : 0}, mods.shift);
      }
      break;
    case KeyCode::Backspace:
      if (editable.get() && moving) remove_char(EraseDirection::Backward, ui);
      break;
    case KeyCode::Delete:
      // Delete is the one key here that is skipped if the message had already been handled on
      // arrival.
      if (editable.get() && moving && !arrived_handled) remove_char(EraseDirection::Forward, ui);
      break;
    case KeyCode::KeyA:
      if (!mods.control) break;
      // The caret keeps its place; only the selection changes. An empty text has its end at {0, 0}
      // and gets no selection.
      if (const Position end = end_position(); end != Position{0, 0}) {
        selection_range.replace_and_mark(SelectionRange{Position{0, 0}, end});
        widget.invalidate_visual();
      }
      break;
    case KeyCode::KeyC:
      if (mods.control) (void)copy_selection(ui);
      break;
    // The copy is made before the removal, and the removal depends on its result. With a selection
    // present, remove_char ignores the direction passed to it.
    case KeyCode::KeyX:
      // Cutting edits the text: only editable.get() boxes give their selection up.
      if (mods.control && editable.get() && copy_selection(ui)) remove_char(EraseDirection::Backward, ui);
      break;
    case KeyCode::KeyV:
      if (mods.control && editable.get() && ui.clipboard) {
        if (auto pasted = ui.clipboard->get_text()) insert_str(*pasted, ui);
      }
      break;
    default:
      break;
  }
  // Set for each key press that gets here, also for keys without a case above.
  message.set_handled(true);
}

// Applies changes to the text and its look. Most branches compare first and set changed, and the
// shared end then asks for layout and answers the message; Text and Runs finish on their own.
void TextBox::handle_text_message(UserInterface& ui, const UiMessage& message, const TextMessage& payload) {
  FormattedText& text = formatted_text;
  bool changed = false;
  if (payload.as<TextMessage::BBCode>() != nullptr) return;
  if (const auto* m = payload.as<TextMessage::Text>()) {
    selection_range.replace_and_mark(std::nullopt);
    widget.invalidate_visual();
    // Setting the text that is already there announces nothing, so an owner that sends a reported
    // text straight back does not start a loop. The selection is dropped even then.
    if (text_equals(text.text.get(), m->text)) return;
    text.set_text(m->text);
    widget.invalidate_layout();
    // Laid out at once rather than at the next layout pass, so messages that follow find lines
    // that match the new text.
    text.measure_and_arrange();
    on_text_changed(ui);
    return;
  }
  if (const auto* m = payload.as<TextMessage::Runs>()) {
    // Runs are taken over without a comparison, so layout is asked for each time and no answer is
    // sent.
    text.runs = m->runs;
    widget.invalidate_layout();
    return;
  }
  if (const auto* m = payload.as<TextMessage::Wrap>()) {
    changed = m->value != text.wrap.get();
    if (changed) text.wrap.replace_and_mark(m->value);
  } else if (const auto* m = payload.as<TextMessage::VerticalAlignment>()) {
    changed = m->value != text.vertical_alignment.get();
    if (changed) text.vertical_alignment.replace_and_mark(m->value);
  } else if (const auto* m = payload.as<TextMessage::HorizontalAlignment>()) {
    changed = m->value != text.horizontal_alignment.get();
    if (changed) text.horizontal_alignment.replace_and_mark(m->value);
  } else if (const auto* m = payload.as<TextMessage::Shadow>()) {
    changed = m->value != text.shadow.get();
    if (changed) text.shadow.replace_and_mark(m->value);
  } else if (const auto* m = payload.as<TextMessage::ShadowDilation>()) {
    changed = m->value != text.shadow_dilation.get();
    if (changed) text.shadow_dilation.replace_and_mark(m->value);
  } else if (const auto* m = payload.as<TextMessage::ShadowOffset>()) {
    changed = m->value != text.shadow_offset.get();
    if (changed) text.shadow_offset.replace_and_mark(m->value);
  } else if (const auto* m = payload.as<TextMessage::Font>()) {
    // A text with no font set counts as changed, which also avoids reading through an empty
    // optional.
    changed = !text.font.get() || m->font != *text.font.get();
    if (changed) text.set_font(m->font);
  } else if (const auto* m = payload.as<TextMessage::FontSize>()) {
    changed = m->size.get() != text.base_size();
    if (changed) text.font_size.replace_and_mark(m->size);
  } else if (const auto* m = payload.as<TextMessage::ShadowBrush>()) {
    changed = m->brush != text.shadow_brush.get();
    if (changed) text.set_shadow_brush(m->brush);
  }
  // No answer goes out for a value that was already set, so two sides that echo each other's
  // changes come to rest.
  if (!changed) return;
  widget.invalidate_layout();
  ui.try_send_response(message);
}

void TextBox::handle_text_box_message(UserInterface& ui, const UiMessage& message, const TextBoxMessage& payload) {
  // Shared path for plain properties: the helper gets the field, the new value and the message to
  // answer. It is generic because the fields differ in type.
  const auto apply = [&](auto& field, const auto& value) {
    return control_helpers::apply_and_respond(ui, message, field, value);
  };
  if (const auto* m = payload.as<TextBoxMessage::SelectionBrush>()) {
    apply(selection_brush, m->brush);
  } else if (const auto* m = payload.as<TextBoxMessage::CaretBrush>()) {
    apply(caret_brush, m->brush);
  } else if (const auto* m = payload.as<TextBoxMessage::TextCommitMode>()) {
    apply(commit_mode, m->value);
  } else if (const auto* m = payload.as<TextBoxMessage::Multiline>()) {
    apply(multiline, m->value);
  } else if (const auto* m = payload.as<TextBoxMessage::Editable>()) {
    apply(editable, m->value);
  } else if (const auto* m = payload.as<TextBoxMessage::Padding>()) {
    apply(formatted_text.padding, m->value);
  } else if (const auto* m = payload.as<TextBoxMessage::CornerRadius>()) {
    // The radius is used only in drawing, so a new value needs a redraw but no layout.
    if (apply(corner_radius, m->value)) widget.invalidate_visual();
  }
}

bool operator==(const TextBoxMessage&, const TextBoxMessage&) = default;

std::string TextBoxMessage::debug() const {
  using ui_text::float_text;
  return std::visit(
      [](const auto& c) -> std::string {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, SelectionBrush>) return "SelectionBrush(" + c.brush.debug() + ")";
        if constexpr (std::is_same_v<C, CaretBrush>) return "CaretBrush(" + c.brush.debug() + ")";
        if constexpr (std::is_same_v<C, TextCommitMode>) {
          // The names are looked up by the numeric value of the mode, so their order must follow
          // the enum. Index 3 prints "TextCommitMode(Changed)", and a value above 3 prints "?".
          constexpr const char* kNames[] = {"Immediate", "LostFocus", "LostFocusPlusEnter", "Changed"};
          const u32 i = static_cast<u32>(c.value);
          return fmt::format("TextCommitMode({})", i < 4 ? kNames[i] : "?");
        }
        if constexpr (std::is_same_v<C, Multiline>) return fmt::format("Multiline({})", c.value);
        if constexpr (std::is_same_v<C, Editable>) return fmt::format("Editable({})", c.value);
        if constexpr (std::is_same_v<C, Padding>) {
          return fmt::format("Padding({}, {}, {}, {})", float_text(c.value.left), float_text(c.value.top),
                             float_text(c.value.right), float_text(c.value.bottom));
        }
        if constexpr (std::is_same_v<C, CornerRadius>) return "CornerRadius(" + float_text(c.value) + ")";
        return "";
      },
      value);
}

// Both ends are stored as they are, without sorting, so the direction of the selection survives
// saving and loading.
VisitResult SelectionRange::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(begin.visit("Begin", visitor));
  return end.visit("End", visitor);
}

// Saves or loads the box; the strings are keys in the stored data, so renaming one cuts off data
// already saved. The filter, the remembered text and the position before the last click are not
// part of it.
VisitResult TextBox::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(widget.visit_keys(visitor));
  TORVU_VISIT_TRY(caret_position.visit("CaretPosition", visitor));
  TORVU_VISIT_TRY(caret_visible.visit("CaretVisible", visitor));
  TORVU_VISIT_TRY(blink_timer.visit("BlinkTimer", visitor));
  TORVU_VISIT_TRY(blink_interval.visit("BlinkInterval", visitor));
  TORVU_VISIT_TRY(formatted_text.visit("FormattedText", visitor));
  TORVU_VISIT_TRY(selection_range.visit("SelectionRange", visitor));
  TORVU_VISIT_TRY(torvu::visit("Selecting", selecting, visitor));
  TORVU_VISIT_TRY(torvu::visit("HasFocus", has_focus, visitor));
  TORVU_VISIT_TRY(caret_brush.visit("CaretBrush", visitor));
  TORVU_VISIT_TRY(selection_brush.visit("SelectionBrush", visitor));
  TORVU_VISIT_TRY(saved_form::visit_inheritable_as<saved_form::EnumId>(
      "CommitMode", commit_mode, visitor, [](TextCommitMode m) { return saved_form::EnumId{static_cast<u32>(m)}; },
      [](saved_form::EnumId id) -> std::expected<TextCommitMode, VisitError> {
        // Modes are numbered 0 to 3. A larger number in the data ends the load with an error
        // instead of being cast to a mode that does not exist.
        if (id.id > 3) return std::unexpected(saved_form::unknown_id("TextCommitMode", id.id));
        return static_cast<TextCommitMode>(id.id);
      }));
  TORVU_VISIT_TRY(multiline.visit("Multiline", visitor));
  TORVU_VISIT_TRY(editable.visit("Editable", visitor));
  TORVU_VISIT_TRY(view_position.visit("ViewPosition", visitor));
  // The characters are stored as plain 32-bit numbers and turned back on loading, without a change
  // in value.
  TORVU_VISIT_TRY(saved_form::visit_inheritable_as<std::vector<u32>>(
      "SkipChars", skip_chars, visitor,
      [](const std::vector<char32_t>& chars) { return std::vector<u32>(chars.begin(), chars.end()); },
      [](std::vector<u32> codes) -> std::expected<std::vector<char32_t>, VisitError> {
        return std::vector<char32_t>(codes.begin(), codes.end());
      }));
  // Data written before these existed loads.
  (void)torvu::visit("Placeholder", placeholder, visitor);
  (void)corner_radius.visit("CornerRadius", visitor);
  return {};
}

WidgetConstructor TextBox::constructor() {
  return WidgetConstructor::of<TextBox>()
      .with_variant("Text Box",
                    [](UserInterface& ui) {
                      return VariantResult<UiNode>::handle(
                          TextBoxBuilder(WidgetBuilder().with_name("Text Box")).with_text("Text").build(BuildContext(ui)));
                    })
      .with_group("Input");
}

TextBoxBuilder::TextBoxBuilder(WidgetBuilder widget_builder) : widget_builder_(std::move(widget_builder)) {}
TextBoxBuilder::TextBoxBuilder(TextBoxBuilder&&) noexcept = default;
TextBoxBuilder& TextBoxBuilder::operator=(TextBoxBuilder&&) noexcept = default;
TextBoxBuilder::~TextBoxBuilder() = default;

// Uses the builder up: its fields are moved into the box, so it can be called only on an rvalue.
// Brushes and cursor get defaults only where the caller set none.
Handle<UiNode> TextBoxBuilder::build(const BuildContext& ctx) && {
  if (!widget_builder_.foreground) widget_builder_.foreground = style_brush(ctx.style, "Global.Brush.Text");
  if (!widget_builder_.background) widget_builder_.background = style_brush(ctx.style, "Global.Brush.Darker");
  if (!widget_builder_.cursor) widget_builder_.cursor = CursorIcon::Text;
  Handle<UiNode> placeholder;
  if (const auto* text = std::get_if<std::string>(&placeholder_)) {
    // The first visibility has to be set here, because on_text_changed corrects it only once the
    // text changes.
    placeholder = TextBuilder(WidgetBuilder()
                                  .with_visibility(text_.empty())
                                  .with_foreground(style_brush(ctx.style, "Global.Brush.Lighter")))
                      .with_text(*text)
                      .with_vertical_text_alignment(VerticalAlignment::Center)
                      .build(ctx);
  } else if (const auto* given = std::get_if<Handle<UiNode>>(&placeholder_)) {
    placeholder = *given;
  }
  // Applies to a built placeholder and to a given one. It ignores the pointer so that clicks reach
  // the box, and its margin equals the text's padding so that both start at the same place.
  if (UiNode* node = ctx.ui().try_get_mut(placeholder)) {
    node->widget_mut().hit_test_visibility.replace_and_mark(false);
    node->widget_mut().margin.replace_and_mark(padding_);
  }
  // Must come before the widget is built further down, since that moves the builder and its list
  // of children away.
  if (placeholder.is_some()) widget_builder_.children.push_back(placeholder);
  // The blink of the caret depends on update being called.
  widget_builder_.need_update = true;
  widget_builder_.accepts_input = true;
  FormattedText text(font_ ? *font_ : ctx.default_font());
  text.set_text(text_);
  text.vertical_alignment.replace_and_mark(vertical_);
  text.horizontal_alignment.replace_and_mark(horizontal_);
  text.wrap.replace_and_mark(wrap_);
  text.mask_char.replace_and_mark(mask_char_);
  text.shadow.replace_and_mark(shadow_);
  text.trim_text.replace_and_mark(trim_text_);
  text.shadow_brush.replace_and_mark(shadow_brush_);
  text.shadow_dilation.replace_and_mark(shadow_dilation_);
  text.shadow_offset.replace_and_mark(shadow_offset_);
  text.padding.replace_and_mark(padding_);
  // An explicit size wins; otherwise the size comes from the style.
  text.font_size.replace_and_mark(font_size_ ? *font_size_ : style_number(ctx.style, "Global.Font.Size"));
  // Made where the node keeps it: the widget and its text are moved once.
  std::unique_ptr<TextBox> made(new TextBox(std::move(widget_builder_).build(ctx), std::move(text)));
  TextBox& box = *made;
  box.caret_brush.replace_and_mark(std::move(caret_brush_));
  box.selection_brush.replace_and_mark(std::move(selection_brush_));
  box.commit_mode.replace_and_mark(commit_mode_);
  box.multiline.replace_and_mark(multiline_);
  box.editable.replace_and_mark(editable_);
  box.filter = std::move(filter_);
  box.skip_chars.replace_and_mark(std::move(skip_chars_));
  box.corner_radius.replace_and_mark(corner_radius_);
  // Kept besides the entry in the children, so that on_text_changed knows which child to show or
  // hide.
  box.placeholder = placeholder;
  return ctx.add_node(UiNode(std::move(made)));
}

TORVU_INSTANTIATE_WIDGET(TextBox)
TORVU_REFLECT_TABLE_HOME(Handle<TextBox>)
TORVU_REFLECT_TABLE_HOME(InheritableVariable<Handle<TextBox>>)

// The inspector's value family takes these tables from here (inspector/value_table.hpp): this
// unit builds them anyway, and the family's unit then builds none of their field graphs.
template const ReflectVTable* inspector::value_table<Position>();
template const ReflectVTable* inspector::value_table<SelectionRange>();
template const ReflectVTable* inspector::value_table<std::optional<SelectionRange>>();
template const ReflectVTable* inspector::value_table<TextCommitMode>();

}  // namespace torvu
