#include "client/hud/game/game_hud.hpp"

#include <algorithm>
#include <cmath>

#include "client/ui/ui_container.hpp"
#include "client/ui/ui_widgets.hpp"
#include "torvu-impl/engine/plugin.hpp"

namespace varlen::client {

void hud_set_text(torvu::UserInterface& ui, const HudTextShadows& shadows, WidgetHandle text,
                  std::string value) {
  if (const auto found = shadows.find(text); found != shadows.end())
    for (const WidgetHandle shadow : found->second.first)
      if (!shadow.is_none()) set_widget_text(ui, shadow, value);
  set_widget_text(ui, text, std::move(value));
}

void hud_set_visibility(torvu::UserInterface& ui, const HudTextShadows& shadows, WidgetHandle text,
                        bool visible) {
  if (const auto found = shadows.find(text); found != shadows.end())
    for (const WidgetHandle shadow : found->second.first)
      if (!shadow.is_none()) set_widget_visible(ui, shadow, visible);
  set_widget_visible(ui, text, visible);
}

// Until the HUD itself lands: only the debug overlay's background and text, top left, hidden
// while no overlay is chosen.
void Game::create_hud(torvu::PluginContext& context) {
  torvu::UserInterface& ui = ui_container::first_mut(context.user_interfaces).user_interface();
  const bool visible = active_overlay != DebugOverlay::None;
  overlay_bg = build_shade_widget(ui, 8.0f, 8.0f, 360.0f, 170.0f, visible);
  overlay_text = build_text_widget(ui, 14.0f, 12.0f, visible);
  hud_handles.push_back(overlay_bg);
  hud_handles.push_back(overlay_text);
}

// Until the HUD itself lands, nothing of it is refreshed.
void Game::update_hud_content(torvu::PluginContext&) {}

std::string Game::sparkline(const std::vector<f32>& values, usize width) {
  static constexpr std::string_view kBars[] = {"▁", "▂", "▃", "▄", "▅", "▆", "▇", "█"};
  const usize n = std::min(values.size(), width);
  if (n == 0) return {};
  const auto first = values.end() - static_cast<std::ptrdiff_t>(n);
  const auto [lo, hi] = std::minmax_element(first, values.end());
  const f32 span = *hi - *lo;
  std::string out;
  for (auto it = first; it != values.end(); ++it) {
    const f32 t = span > 0.0f && std::isfinite(span) ? (*it - *lo) / span : 0.0f;
    const usize level = std::isfinite(t) ? std::min<usize>(static_cast<usize>(t * 7.0f + 0.5f), 7) : 0;
    out += kBars[level];
  }
  return out;
}

}  // namespace varlen::client
