#pragma once

// The settings screen's display changes taken to the running window: the window mode, the swap
// interval and FXAA on the next update, and the follow-up that asks the window manager for the
// windowed size until it arrives or 60 requests have gone unanswered.
#include <optional>

#include "client/menu/menu_page.hpp"

namespace torvu {
class GraphicsContext;
}  // namespace torvu

namespace varlen::client {

struct ClientConfig;
struct GameSettings;
struct MenuState;

// Clears the pending apply and takes the settings to an initialised context's window and renderer.
void apply_display_settings(MenuState& menu, const GameSettings& settings, const ClientConfig& config,
                            torvu::GraphicsContext& graphics);
// One step of a pending windowed resize; a refused one keeps the window's size as the resolution.
void follow_windowed_resize(GameSettings& settings, std::optional<PendingWindowedResize>& pending_windowed_resize,
                            torvu::GraphicsContext& graphics);

}  // namespace varlen::client
