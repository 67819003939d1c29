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
                                               torvu::UserInterface& ui, torvu::u32 width,
                                               torvu::u32 height) {
  for (int step = 0; step < 3; ++step) {
    ui.update(ui.screen_size, 0.0f);
    while (ui.poll_message()) {
    }
  }
  torvu::UiDrawList list;
  fill_ui_draw_list(ui.render_data(), list);
  if (list.commands.empty()) return {};
  return render_ui_frame(std::move(server), list, width, height);
}

}  // namespace varlen::client::test
