#pragma once

// The HUD's other widgets and requests: boxes, plain texts and canvases at absolute positions on
// the root canvas, brushes, sizes and coloured runs, the root's children and the HUD font.
#include <array>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "client/hud/hud_text.hpp"

namespace varlen::client {

// A border filled with `background`; without `foreground` or `stroke` the style's defaults.
struct HudBoxSpec {
  glm::vec2 position{0.0f};
  glm::vec2 size{0.0f};  // a component above 0 fixes that dimension
  torvu::Color background;
  std::optional<torvu::Color> foreground;
  std::optional<f32> stroke;
  bool visible = false;
  std::optional<HudWidget> child;
};
HudWidget build_hud_box(torvu::UserInterface& ui, const HudBoxSpec& spec);

// A text without outline copies (inside panels, buy items); `position` is ignored when the text
// is laid out by its parent.
HudWidget build_hud_plain_text(torvu::UserInterface& ui, const std::optional<torvu::Resource<torvu::Font>>& font,
                               const HudTextSpec& spec);
// The same text at `position` in `color` (an outline copy of a line).
HudWidget build_hud_plain_text(torvu::UserInterface& ui, const std::optional<torvu::Resource<torvu::Font>>& font,
                               const HudTextSpec& spec, glm::vec2 position, torvu::Color color);

// A canvas of `size` at `position` holding `children` at their desired positions.
HudWidget build_hud_canvas(torvu::UserInterface& ui, glm::vec2 position, glm::vec2 size, bool visible,
                           std::span<const HudWidget> children);

// A coloured character range start..end (end exclusive) of a text.
struct HudRun {
  game::u32 start = 0;
  game::u32 end = 0;
  torvu::Color color;
  friend bool operator==(const HudRun&, const HudRun&) = default;
};

// Each queues one message: a solid brush without style binding, a size in pixels, a visibility,
// a text or the runs of a text.
void hud_send_foreground(torvu::UserInterface& ui, HudWidget widget, torvu::Color color);
void hud_send_background(torvu::UserInterface& ui, HudWidget widget, torvu::Color color);
void hud_send_width(torvu::UserInterface& ui, HudWidget widget, f32 width);
void hud_send_height(torvu::UserInterface& ui, HudWidget widget, f32 height);
void hud_send_visibility(torvu::UserInterface& ui, HudWidget widget, bool visible);
void hud_send_text(torvu::UserInterface& ui, HudWidget widget, std::string text);
void hud_send_runs(torvu::UserInterface& ui, HudWidget widget, std::span<const HudRun> runs);

// A vector image of filled triangles in `color`, `size` at the origin (its local coordinates are
// screen pixels when it covers the screen), never hit by the mouse; a child of the root canvas.
HudWidget build_hud_triangles(torvu::UserInterface& ui, glm::vec2 size, torvu::Color color,
                              std::span<const std::array<glm::vec2, 3>> triangles);

// The height the last layout gave the widget (one frame behind a text change). Stops the
// program for a handle that names no live widget.
f32 hud_measured_height(const torvu::UserInterface& ui, HudWidget widget);
// The same for the width.
f32 hud_measured_width(const torvu::UserInterface& ui, HudWidget widget);
// The interface's screen size.
glm::vec2 hud_screen_size(const torvu::UserInterface& ui);

// The root canvas's children in drawing order.
std::vector<HudWidget> hud_root_children(const torvu::UserInterface& ui);

// The first face of the font file as an embedded, loaded resource, or the warning to log:
// "Failed to read HUD font {path}: {error}" or "Failed to parse HUD font: {error}".
std::expected<torvu::Resource<torvu::Font>, std::string> load_hud_font(const std::filesystem::path& path);

// The face for the characters that the HUD font and the UI's built-in fonts lack (arrows, shapes,
// block elements), relative to the working directory.
inline constexpr std::string_view kFallbackFontPath = "data/fonts/DejaVuSans.ttf";
// The same as `load_hud_font` for that face: "Failed to read fallback font {path}: {error}" or
// "Failed to parse fallback font: {error}".
std::expected<torvu::Resource<torvu::Font>, std::string> load_fallback_font(
    const std::filesystem::path& path);
// Puts `fallback` last among the font's fallbacks unless it is there already. Glyphs the font
// drew as missing before are not looked up again: fallbacks come before the first text.
void add_font_fallback(const torvu::Resource<torvu::Font>& font,
                       const torvu::Resource<torvu::Font>& fallback);
// The UI's built-in fonts (every interface's default font and its styles) are one per process, and
// so is their fallback: the first one given stays.
std::optional<torvu::Resource<torvu::Font>> built_in_fallback();
void set_built_in_fallback(const torvu::Resource<torvu::Font>& fallback);

}  // namespace varlen::client
