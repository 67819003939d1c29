#pragma once

// A user interface laid out and routed until its first frames settle, then drawn through the
// renderer's UI pass: what the UI picture tests share.
#include <memory>
#include <vector>

#include "client/ui/ui_draw_list.hpp"
#include "torvu-impl/renderer/ui_renderer.hpp"
#include "torvu-ui/user_interface.hpp"
#include "ui/ui_render_support.hpp"

namespace varlen::client::test {

// RGBA, top row first; empty when there was nothing to draw or drawing failed.
inline std::vector<torvu::u8> settled_ui_frame(std::shared_ptr<torvu::GraphicsServer> server,
                                               torvu::UserInterface& ui, torvu::u32 width, torvu::u32 height,
                                               int steps = 3) {
  for (int step = 0; step < steps; ++step) {
    ui.update(ui.screen_size, 0.0f);
    while (ui.poll_message()) {
    }
  }
  torvu::UiDrawList list;
  fill_ui_draw_list(ui.render_data(), list);
  if (list.commands.empty()) return {};
  return render_ui_frame(std::move(server), list, width, height);
}

// The pixels inside `r`, less `inset` on every side and read every `stride`-th row and column,
// whose colour is not `backdrop`: what a widget drew of its own.
inline torvu::usize pixels_unlike(const std::vector<torvu::u8>& rgba, torvu::u32 width, torvu::u32 height,
                                  torvu::Rect<torvu::f32> r, torvu::Color backdrop, torvu::u32 inset,
                                  torvu::u32 stride) {
  using torvu::u32;
  torvu::usize own = 0;
  const u32 x0 = static_cast<u32>(r.x()) + inset;
  const u32 y0 = static_cast<u32>(r.y()) + inset;
  const u32 x1 = static_cast<u32>(r.x() + r.w());
  const u32 y1 = static_cast<u32>(r.y() + r.h());
  for (u32 y = y0; y + inset < y1 && y < height; y += stride) {
    for (u32 x = x0; x + inset < x1 && x < width; x += stride) {
      const torvu::u8* p = &rgba[(static_cast<torvu::usize>(y) * width + x) * 4];
      own += (p[0] == backdrop.r && p[1] == backdrop.g && p[2] == backdrop.b) ? 0 : 1;
    }
  }
  return own;
}

}  // namespace varlen::client::test
