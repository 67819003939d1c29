#pragma once

// What the join's screens show: the loading text over the menu's background, and the backdrop
// picture beside the map being joined.
#include <filesystem>
#include <optional>

#include "client/config/client_config.hpp"
#include "client/state/connection/map_join_state.hpp"
#include "client/state/connection/map_scene.hpp"
#include "client/state/game_state.hpp"
#include "client/state/run/loading_backdrop.hpp"
#include "client/state/run/menu_state.hpp"
#include "torvu-impl/engine/ui_host.hpp"

namespace torvu {
struct PluginContext;
}  // namespace torvu

namespace varlen::client {

// The join screen's text of `state` (connecting, loading the map, waiting for the server) shown
// in the menu's text widget, whose plain background shows only without a backdrop. Nothing
// without the menu's widgets.
void update_loading_text(const MenuState& menu, const LoadingBackdrop& backdrop, GameState state,
                         const ClientConfig& config, const MapJoinState& join, const MapScene& map,
                         torvu::UiContainer& uis);

// The backdrop image beside `map` (its .jpg or .png sibling), cover-fitted to the window, found
// once per map: a map shown or known to have none is not probed again; none without a map. The
// last map's backdrop is taken down first.
void ensure_loading_backdrop(LoadingBackdrop& backdrop, const std::optional<std::filesystem::path>& map,
                             torvu::PluginContext& context);

}  // namespace varlen::client
