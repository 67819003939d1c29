/*
 * Copies the state of live widgets into plain structs and drives the interface's message queue for
 * the tests. Changes to widgets wait in that queue until it is polled, so look() shows a change
 * only after settle() or drain() has run, and only settle() also lays the interface out. The rest
 * walks the widget tree for its texts and searches a font with its fallbacks for characters it
 * cannot draw.
 */
#include "hud/hud_ui_probe.hpp"

#include <algorithm>
#include <cmath>

#include "torvu-ui/border.hpp"
#include "torvu-ui/brush.hpp"
#include "torvu-ui/font.hpp"
#include "torvu-ui/font_face.hpp"
#include "torvu-ui/text.hpp"
#include "torvu-ui/user_interface.hpp"
#include "torvu-ui/widget.hpp"

namespace varlen::client::hud_test {

namespace {

// Any other kind of brush gives no colour, which a test can tell apart from solid black.
std::optional<torvu::Color> solid(const torvu::Brush& brush) {
  if (const auto* s = brush.as_solid()) return s->color;
  return std::nullopt;
}

}  // namespace

std::unique_ptr<torvu::UserInterface> make_ui(glm::vec2 screen) {
  return std::make_unique<torvu::UserInterface>(screen);
}

// A handle whose widget is gone gives the default look with `alive` false, so a test can check for
// removal without a crash.
WidgetLook look(const torvu::UserInterface& ui, HudWidget widget) {
  WidgetLook out;
  const torvu::UiNode* node = ui.try_get(widget);
  if (node == nullptr) return out;
  const torvu::Widget& w = node->widget();
  out.alive = true;
  out.visible = w.visibility.get();
  out.position = w.desired_local_position.get();
  out.width = w.width.get();
  out.height = w.height.get();
  out.actual_size = w.actual_local_size;
  out.layout_valid = w.measure_valid && w.arrange_valid;
  out.foreground = solid(w.foreground_brush());
  out.background = solid(w.background_brush());
  out.children = w.children.size();
  if (const auto* text = ui.try_get_of<torvu::Text>(widget)) {
    const torvu::FormattedText& f = text->formatted_text;
    out.is_text = true;
    out.text = f.text_string();
    out.font_size = f.base_size();
    out.align = f.horizontal_alignment.get();
    out.word_wrap = f.wrap.get() == torvu::WrapMode::Word;
    // Compared with the toolkit's built-in font, not with the font this interface holds as its
    // default.
    out.own_font = !(f.get_font() == torvu::built_in_font().resource);
    // A run without a brush, or with one that is not solid, is reported with a default-constructed
    // colour.
    for (const torvu::Run& run : f.runs) {
      out.runs.push_back({static_cast<game::u32>(run.range.start), static_cast<game::u32>(run.range.end),
                          run.brush ? solid(*run.brush).value_or(torvu::Color{}) : torvu::Color{}});
      if (run.font) out.font_runs.emplace_back(run.range.start, run.range.end);
    }
    for (const torvu::TextLine& line : f.lines) out.line_heights.push_back(line.height);
  }
  if (const auto* border = ui.try_get_of<torvu::Border>(widget)) out.stroke = border->stroke_thickness.get().property.left;
  return out;
}

// Returns a copy, so the list stays usable while the interface changes; a widget that is gone has
// no children.
std::vector<HudWidget> children_of(const torvu::UserInterface& ui, HudWidget widget) {
  const torvu::UiNode* node = ui.try_get(widget);
  return node != nullptr ? node->widget().children : std::vector<HudWidget>{};
}

// Polling is also what applies a message, so the queue is empty and the widgets are changed
// afterwards. Messages in the other direction are polled too but left out of the result.
std::vector<HudWidget> drain(torvu::UserInterface& ui) {
  std::vector<HudWidget> out;
  while (std::optional<torvu::UiMessage> message = ui.poll_message())
    if (message->direction() == torvu::MessageDirection::ToWidget) out.push_back(message->destination());
  return out;
}

void settle(torvu::UserInterface& ui) {
  // Each round empties the queue before it lays out, so whatever one layout queues is routed
  // before the next; the rounds are fixed at three, so this ends even if every layout queues more.
  for (int i = 0; i < 3; ++i) {
    while (ui.poll_message()) {
    }
    ui.update(ui.screen_size, 0.0f);
  }
}

usize widget_count(const torvu::UserInterface& ui) { return ui.nodes().alive_count(); }

namespace {

// Code points of UTF-8 text; a broken sequence gives U+FFFD and moves on by one byte.
std::u32string probe_code_points(std::string_view text) {
  std::u32string out;
  for (usize i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    // The high bits of the lead byte give the length of the sequence; 0 marks a byte that cannot
    // start one, such as a stray continuation byte.
    const usize n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > text.size()) {
      out.push_back(U'\uFFFD');
      ++i;
      continue;
    }
    // The mask strips the length bits from the lead byte, then each further byte adds six bits.
    // For C3 A9, n is 2: C3 & 1F = 3, and 3 shifted by six with 29 added gives E9, which is é.
    char32_t c = n == 1 ? b : b & (0x7F >> n);
    for (usize k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    out.push_back(c);
    i += n;
  }
  return out;
}

bool probe_maps(const torvu::Resource<torvu::Font>& font, char32_t c, usize depth) {
  const auto data = font.data_ref();
  if (data->inner && data->inner->glyph_index(c) != 0) return true;
  if (depth == 0) return false;
  for (const std::optional<torvu::Resource<torvu::Font>>& fallback : data->fallbacks)
    if (fallback && probe_maps(*fallback, c, depth - 1)) return true;
  return false;
}

// Visits a widget before its children, so texts come out in tree order. The font is the one of the
// whole text; fonts set on single runs are not listed.
void probe_collect(const torvu::UserInterface& ui, HudWidget widget, std::vector<DrawnText>& out) {
  if (const auto* text = ui.try_get_of<torvu::Text>(widget))
    out.push_back({text->formatted_text.text_string(), text->formatted_text.get_font()});
  for (const HudWidget child : children_of(ui, widget)) probe_collect(ui, child, out);
}

}  // namespace

// Searches as deep as the toolkit's own fallback constant; an empty result means each printable
// character has a glyph.
std::u32string missing_glyphs(const torvu::Resource<torvu::Font>& font, std::string_view text) {
  std::u32string missing;
  for (const char32_t c : probe_code_points(text)) {
    // Line breaks and other controls are laid out, not drawn.
    if (c < 0x20 || missing.find(c) != std::u32string::npos) continue;
    if (!probe_maps(font, c, torvu::Font::kFallbackDepth)) missing.push_back(c);
  }
  return missing;
}

torvu::Resource<torvu::Font> default_font(const torvu::UserInterface& ui) { return ui.default_font; }

std::vector<DrawnText> drawn_texts(const torvu::UserInterface& ui) {
  std::vector<DrawnText> out;
  probe_collect(ui, ui.root(), out);
  return out;
}

}  // namespace varlen::client::hud_test
