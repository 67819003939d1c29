#pragma once

// The UI toolkit's side of the HUD tests, in its own unit (the toolkit's headers and the
// engine's name some types alike): what a widget shows after the UI processed its queue, and
// where the queued messages went.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client/hud/hud_widgets.hpp"

namespace varlen::client::hud_test {

struct WidgetLook {
  bool alive = false;
  bool visible = false;  // its own flag
  glm::vec2 position{0.0f};  // desired
  f32 width = 0.0f;          // set width; NaN for automatic
  f32 height = 0.0f;
  glm::vec2 actual_size{0.0f};
  bool layout_valid = false;  // measured and arranged since its last change
  std::optional<torvu::Color> foreground, background;  // solid brushes only
  // Texts only.
  bool is_text = false;
  std::string text;
  f32 font_size = 0.0f;
  torvu::HorizontalAlignment align = torvu::HorizontalAlignment::Left;
  bool word_wrap = false;
  bool own_font = false;  // not the UI's default font
  std::vector<HudRun> runs;
  // The character ranges of the runs that name a face of their own.
  std::vector<std::pair<game::u32, game::u32>> font_runs;
  // The height of each laid-out line, top to bottom.
  std::vector<f32> line_heights;
  // Borders only.
  std::optional<f32> stroke;  // left side
  usize children = 0;
};

std::unique_ptr<torvu::UserInterface> make_ui(glm::vec2 screen);
WidgetLook look(const torvu::UserInterface& ui, HudWidget widget);
std::vector<HudWidget> children_of(const torvu::UserInterface& ui, HudWidget widget);
// Routes every queued message and returns their destinations in order.
std::vector<HudWidget> drain(torvu::UserInterface& ui);
// Routes what is queued and lays the interface out.
void settle(torvu::UserInterface& ui);
// The interface's widget count, root included.
usize widget_count(const torvu::UserInterface& ui);

// The characters of `text` (UTF-8, each once, in order) that neither `font` nor a font of its
// fallback chain maps to a glyph of its own.
std::u32string missing_glyphs(const torvu::Resource<torvu::Font>& font, std::string_view text);
// The text of every text widget under the root with the font it is drawn in.
struct DrawnText {
  std::string text;
  torvu::Resource<torvu::Font> font;
};
std::vector<DrawnText> drawn_texts(const torvu::UserInterface& ui);
// The font of the interface's texts that name none.
torvu::Resource<torvu::Font> default_font(const torvu::UserInterface& ui);

}  // namespace varlen::client::hud_test
