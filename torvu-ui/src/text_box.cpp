#include "torvu-ui/text_box.hpp"

#include <algorithm>
#include <cmath>

#include <glm/mat3x3.hpp>

#include "layout_math.hpp"
#include "torvu-core/utf8.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-ui/text.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu {

namespace text_box_cpp {

bool is_white_space(char32_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0x85: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// The ascender of the text's font at its size; none when the font is not loaded.
std::optional<f32> text_ascender(const FormattedText& text) {
  const FontResource font = text.get_font();
  auto guard = font.untyped.lock();
  ResourceState::Ok* ok = guard->state.as_ok();
  if (ok == nullptr || ok->data.get().reflect().type_id() != TypeId::of<Font>()) return std::nullopt;
  return static_cast<const Font&>(ok->data.get()).ascender(text.font_size.get());
}

}  // namespace text_box_cpp

using namespace text_box_cpp;

bool text_equals(const std::u32string& characters, std::string_view text) {
  usize i = 0;
  for (usize at = 0; at < text.size(); ++i) {
    char32_t c = 0;
    const usize length = utf8::decode(text, at, c);
    if (length == 0) return false;
    if (i >= characters.size() || characters[i] != c) return false;
    at += length;
  }
  return i == characters.size();
}

Position TextBox::end_position() const {
  const auto& lines = formatted_text.lines;
  if (lines.empty()) return Position{0, 0};
  return Position{lines.size() - 1, lines.back().len()};
}

std::optional<usize> TextBox::char_index(Position p) const {
  const auto& lines = formatted_text.lines;
  if (p.line >= lines.size()) return std::nullopt;
  return lines[p.line].begin + std::min(p.offset, lines[p.line].len());
}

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

void TextBox::set_caret_position(Position p) {
  const auto& lines = formatted_text.lines;
  if (lines.empty()) {
    caret_position = Position{0, 0};
  } else {
    const usize line = std::min(p.line, lines.size() - 1);
    caret_position = Position{line, std::min(p.offset, lines[line].len())};
  }
  ensure_caret_visible();
  caret_visible = true;
  blink_timer = 0.0f;
  widget.invalidate_visual();
}

void TextBox::move_caret(Position p, bool select) {
  if (!select || formatted_text.lines.empty()) {
    selection_range.reset();
    widget.invalidate_visual();
    if (formatted_text.lines.empty()) {
      set_caret_position(Position{0, 0});
      return;
    }
  } else {
    if (!selection_range) {
      selection_range = SelectionRange{caret_position, caret_position};
      widget.invalidate_visual();
    }
    SelectionRange& s = *selection_range;
    if (s.end == caret_position) {
      s.end = p;
    } else {
      const auto [lo, hi] = s.normalized();
      if (p < lo || p > hi) s = SelectionRange{p < lo ? hi : lo, p};
    }
  }
  set_caret_position(p);
  ensure_caret_visible();
}

void TextBox::move_caret_x(isize step, bool select) {
  const auto& lines = formatted_text.lines;
  Position target{0, 0};
  if (!lines.empty()) {
    const usize l = std::min(caret_position.line, lines.size() - 1);
    const usize o = std::min(caret_position.offset, lines[l].len());
    const usize n = lines[l].len();
    if (step < 0) {
      if (o > 0) {
        target = Position{l, o - 1};
      } else if (l > 0) {
        const usize prev = lines[l - 1].len();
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

void TextBox::move_caret_y(isize step, bool select) {
  const auto& lines = formatted_text.lines;
  Position target{0, 0};
  if (!lines.empty()) {
    const usize l = std::min(caret_position.line, lines.size() - 1);
    const isize moved = static_cast<isize>(l) + step;
    const usize line = std::min(static_cast<usize>(std::max<isize>(moved, 0)), lines.size() - 1);
    target = Position{line, std::min({caret_position.offset, lines[l].len(), lines[line].len()})};
  }
  move_caret(target, select);
}

bool TextBox::is_separator(char32_t c) const {
  return is_white_space(c) || std::find(skip_chars.begin(), skip_chars.end(), c) != skip_chars.end();
}

Position TextBox::find_next_word(Position p) const {
  const std::optional<usize> start = char_index(p);
  const std::u32string& text = formatted_text.text;
  if (!start || *start > text.size()) return end_position();
  usize i = *start;
  while (i < text.size() && !is_separator(text[i])) ++i;
  while (i < text.size() && is_separator(text[i])) ++i;
  if (i >= text.size()) return end_position();
  return position_of(i);
}

Position TextBox::find_prev_word(Position p) const {
  const std::optional<usize> start = char_index(p);
  const std::u32string& text = formatted_text.text;
  if (!start) return Position{0, 0};
  usize i = std::min(*start, text.size());
  if (i == 0) return Position{0, 0};
  // The nearest separator before i, then the nearest word character before that.
  isize k = static_cast<isize>(i) - 1;
  while (k >= 0 && !is_separator(text[static_cast<usize>(k)])) --k;
  if (k < 0) return Position{0, 0};
  while (k >= 0 && is_separator(text[static_cast<usize>(k)])) --k;
  if (k < 0) return Position{0, 0};
  return position_of(static_cast<usize>(k) + 1);
}

void TextBox::select_word(Position p) {
  const auto& lines = formatted_text.lines;
  const std::u32string& text = formatted_text.text;
  if (p.line >= lines.size()) return;
  const TextLine& line = lines[p.line];
  const usize n = line.len();
  const usize c = n == 0 ? line.begin : line.begin + std::min(p.offset, n - 1);
  if (c >= text.size()) return;
  const bool space = is_white_space(text[c]);
  usize s = c;
  while (s > 0 && is_white_space(text[s - 1]) == space) --s;
  usize e = c + 1;
  while (e < text.size() && is_white_space(text[e]) == space) ++e;
  selection_range = SelectionRange{position_of(s), position_of(e)};
  widget.invalidate_visual();
}

void TextBox::remove_before_insert() {
  if (!selection_range) return;
  const auto [lo, hi] = selection_range->normalized();
  const auto [a, b] = formatted_text.position_range_to_char_index_range(lo, hi);
  if (a >= b) return;
  formatted_text.text.erase(a, b - a);
  selection_range.reset();
  set_caret_position(lo);
  widget.invalidate_layout();
}

void TextBox::insert_char(char32_t c, UserInterface& ui) {
  remove_before_insert();
  const usize i = std::min(char_index(caret_position).value_or(0), formatted_text.text.size());
  formatted_text.text.insert(formatted_text.text.begin() + static_cast<isize>(i), c);
  formatted_text.measure();
  formatted_text.arrange(formatted_text.constraint);
  set_caret_position(position_of(i + 1));
  widget.invalidate_layout();
  on_text_changed(ui);
}

void TextBox::insert_str(std::string_view s, UserInterface& ui) {
  if (s.empty()) return;
  FormattedText decoder;
  decoder.set_text(s);
  std::u32string kept;
  const std::u32string& in = decoder.text;
  for (usize i = 0; i < in.size(); ++i) {
    char32_t c = in[i];
    if (multiline) {
      if (c == U'\r' && i + 1 < in.size() && in[i + 1] == U'\n') continue;
      if (is_control(c) && c != U'\n') continue;
    } else {
      if (c == U'\n') c = U' ';
      if (is_control(c)) continue;
    }
    kept.push_back(c);
  }
  if (filter) {
    const std::lock_guard lock(filter->mutex);
    std::erase_if(kept, [&](char32_t c) { return !filter->accepts || !filter->accepts(c); });
  }
  remove_before_insert();
  const usize start = std::min(char_index(caret_position).value_or(0), formatted_text.text.size());
  formatted_text.text.insert(start, kept);
  formatted_text.measure();
  set_caret_position(position_of(start + kept.size()));
  widget.invalidate_layout();
  on_text_changed(ui);
}

void TextBox::remove_char(EraseDirection direction, UserInterface& ui) {
  std::u32string& text = formatted_text.text;
  if (selection_range && selection_range->begin != selection_range->end) {
    const auto [lo, hi] = selection_range->normalized();
    const auto [a, b] = formatted_text.position_range_to_char_index_range(lo, hi);
    if (a >= b) return;
    text.erase(a, b - a);
    formatted_text.measure();
    formatted_text.arrange(formatted_text.constraint);
    set_caret_position(lo);
    selection_range.reset();
    widget.invalidate_layout();
    on_text_changed(ui);
    return;
  }
  const std::optional<usize> i = char_index(caret_position);
  if (!i || text.empty()) return;
  usize removed = 0;
  if (direction == EraseDirection::Forward) {
    if (*i >= text.size()) return;
    removed = *i;
  } else {
    if (*i == 0) return;
    removed = *i - 1;
  }
  text.erase(removed, 1);
  formatted_text.measure();
  formatted_text.arrange(formatted_text.constraint);
  widget.invalidate_layout();
  on_text_changed(ui);
  set_caret_position(position_of(removed));
}

void TextBox::report(UserInterface& ui) { ui.post(widget.handle, TextMessage(TextMessage::Text{text()})); }

void TextBox::on_text_changed(UserInterface& ui) {
  if (!placeholder.is_none()) ui.send(placeholder, WidgetMessage(WidgetMessage::Visibility{formatted_text.text.empty()}));
  if (commit_mode == TextCommitMode::Immediate) report(ui);
}

void TextBox::commit_if_changed(UserInterface& ui) {
  if (formatted_text.text == committed_text) return;
  committed_text = formatted_text.text;
  report(ui);
}

void TextBox::ensure_caret_visible() {
  const glm::vec2 size = widget.actual_local_size;
  const glm::vec2 caret = formatted_text.position_to_local(caret_position) - view_position;
  // One line of the font: the widget's own height is NaN for auto-sized boxes.
  const f32 margin = text_ascender(formatted_text).value_or(0.0f);
  for (int axis = 0; axis < 2; ++axis) {
    const f32 p = caret[axis];
    if (p > size[axis]) view_position[axis] += p - size[axis] + margin;
    if (p < 0.0f) view_position[axis] -= -p + margin;
    if (std::isnan(view_position[axis])) view_position[axis] = 0.0f;
    view_position[axis] = std::max(view_position[axis], 0.0f);
  }
}

std::optional<Position> TextBox::screen_pos_to_text_pos(glm::vec2 point) const {
  const glm::mat3& m = widget.visual_transform;
  if (glm::determinant(m) == 0.0f) return std::nullopt;
  const glm::vec2 local = layout_math::transform_point(glm::inverse(m), point) + view_position;
  const auto& lines = formatted_text.lines;
  if (!text_ascender(formatted_text) || lines.empty()) return Position{0, 0};
  usize line = 0;
  if (lines.size() > 1) {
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

glm::vec2 TextBox::measure_override(const UserInterface& ui, glm::vec2 available) const {
  for (const Handle<UiNode> child : widget.children) ui.measure_node(child, available);
  formatted_text.constraint = available;
  return formatted_text.measure();
}

glm::vec2 TextBox::arrange_override(const UserInterface& ui, glm::vec2 final_size) const {
  for (const Handle<UiNode> child : widget.children) ui.arrange_node(child, Rect<f32>(glm::vec2(0.0f), final_size));
  formatted_text.arrange(final_size);
  return final_size;
}

VisitResult TextBox::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(widget.visit("Widget", visitor));
  {
    auto caret = visitor.enter_region("CaretPosition");
    if (!caret) return std::unexpected(std::move(caret).error());
    u64 line = caret_position.line;
    u64 offset = caret_position.offset;
    TORVU_VISIT_TRY(torvu::visit("Line", line, visitor));
    TORVU_VISIT_TRY(torvu::visit("Offset", offset, visitor));
    caret_position = Position{static_cast<usize>(line), static_cast<usize>(offset)};
  }
  {
    auto text_region = visitor.enter_region("FormattedText");
    if (!text_region) return std::unexpected(std::move(text_region).error());
    std::vector<u32> characters(formatted_text.text.begin(), formatted_text.text.end());
    TORVU_VISIT_TRY(torvu::visit("Text", characters, visitor));
    if (visitor.is_reading()) formatted_text.text.assign(characters.begin(), characters.end());
  }
  u32 mode = static_cast<u32>(commit_mode);
  {
    auto mode_region = visitor.enter_region("CommitMode");
    if (!mode_region) return std::unexpected(std::move(mode_region).error());
    TORVU_VISIT_TRY(torvu::visit("Id", mode, visitor));
  }
  if (visitor.is_reading()) {
    if (mode > 3) return std::unexpected(VisitError::user(fmt::format("Unknown ID for type `TextCommitMode`: `{}`", mode)));
    commit_mode = static_cast<TextCommitMode>(mode);
  }
  TORVU_VISIT_TRY(torvu::visit("Multiline", multiline, visitor));
  return torvu::visit("Editable", editable, visitor);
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

Handle<UiNode> TextBoxBuilder::build(const BuildContext& ctx) && {
  if (!widget_builder_.foreground) widget_builder_.foreground = style_brush(ctx.style, "Global.Brush.Text");
  if (!widget_builder_.background) widget_builder_.background = style_brush(ctx.style, "Global.Brush.Darker");
  if (!widget_builder_.cursor) widget_builder_.cursor = CursorIcon::Text;
  widget_builder_.need_update = true;
  widget_builder_.accepts_input = true;
  FormattedText text(font_ ? *font_ : ctx.default_font());
  text.set_text(text_);
  text.wrap = wrap_;
  text.mask_char = mask_char_;
  text.padding = padding_;
  text.trim_text = false;
  text.font_size = font_size_ ? *font_size_ : style_number(ctx.style, "Global.Font.Size");
  TextBox box(std::move(widget_builder_).build(ctx), std::move(text));
  box.commit_mode = commit_mode_;
  box.multiline = multiline_;
  box.editable = editable_;
  box.filter = std::move(filter_);
  box.skip_chars = std::move(skip_chars_);
  return ctx.add(std::move(box));
}

}  // namespace torvu
