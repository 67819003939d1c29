#pragma once

// The renderer's form of a torvu-ui frame: vertices and triangles as they are, one draw command
// per UI command. Glyph commands name the texture of their atlas page, which is made on first use
// and refreshed whenever the page changed.
namespace torvu {
struct RenderData;
struct UiDrawList;
}  // namespace torvu

namespace varlen::client {

// Replaces what `list` held. Pages of the fonts the commands name get their textures here.
void fill_ui_draw_list(const torvu::RenderData& data, torvu::UiDrawList& list);

}  // namespace varlen::client
