#pragma once

// Outlined HUD text: a text widget drawn over 17 black copies of itself (16 on a small circle
// around it and a translucent drop shadow), readable over any part of the scene without a panel.
// Copies follow the line's text, position and visibility through the three setters; colours and
// runs go to the main widget alone, so the copies stay black and plain.
#include <array>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include <glm/vec2.hpp>

#include "game/scalars.hpp"
#include "torvu-core/color.hpp"
#include "torvu-core/pool/handle.hpp"
#include "torvu-resource/resource.hpp"
#include "torvu-ui/alignment.hpp"
#include "torvu-ui/thickness.hpp"

namespace torvu {
class UserInterface;
class UiNode;
class Font;
}  // namespace torvu

namespace varlen::client {

using game::f32;
using game::usize;
using HudWidget = torvu::Handle<torvu::UiNode>;

inline constexpr usize kHudTextCopies = 17;
// The main widget → its copies by offset-table index, and the outline scale it was built with.
using HudTextShadows = std::unordered_map<HudWidget, std::pair<std::array<HudWidget, kHudTextCopies>, f32>>;

struct HudTextSpec {
  std::string text;
  glm::vec2 position{0.0f};  // top-left corner, screen pixels
  torvu::Thickness margin;
  torvu::Color color;
  f32 font_size = 16.0f;
  glm::vec2 size{0.0f};  // a component above 0 fixes that dimension
  bool visible = true;
  bool wrap = false;  // word wrapping; otherwise none
  std::optional<torvu::HorizontalAlignment> align;
  // Extra room between the lines of a text of several, pixels.
  f32 line_space = 0.0f;
};

// font_size / 22 within 0.75..3.
f32 hud_outline_scale(f32 font_size);
// The line space that keeps the lines of an outlined text of `font_size` apart: a line's pitch
// is its face's ascent, so the descent, the outline above and below and the drop shadow are
// added.
f32 hud_outlined_line_space(f32 font_size);
// Offset of copy `index` (0..16) at outline scale 1: 0..15 on a circle of radius 2, clockwise on
// screen from the right; 16 the drop shadow.
glm::vec2 hud_copy_offset(usize index);

// Builds the copies (drop shadow first) and then the main widget as children of the root canvas,
// records them in `shadows` and returns the main widget. Without `font` the UI's default font.
HudWidget build_hud_text(torvu::UserInterface& ui, HudTextShadows& shadows,
                         const std::optional<torvu::Resource<torvu::Font>>& font, HudTextSpec spec);

// Each queues one message to `text` and one to each of its copies (none for a widget without).
void hud_set_text(torvu::UserInterface& ui, const HudTextShadows& shadows, HudWidget text, std::string value);
void hud_set_position(torvu::UserInterface& ui, const HudTextShadows& shadows, HudWidget text, glm::vec2 position);
void hud_set_visibility(torvu::UserInterface& ui, const HudTextShadows& shadows, HudWidget text, bool visible);

}  // namespace varlen::client
