/*
 * Writes the loading text during a join and puts up the map's backdrop image.
 * ensure_loading_backdrop keeps two linked values: loading_screen_image_path is the key of the map
 * it last settled, and loading_screen_image is the handle of the widget on show.
 * update_loading_text reads that handle to decide whether the menu's plain background stays
 * visible. A set path with no handle means that the map was tried and has no backdrop.
 */
#include "client/net/game/join_screen.hpp"

#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "client/net/loading_screen.hpp"
#include "client/ui/ui_container.hpp"
#include "client/ui/ui_widgets.hpp"
#include "game/log.hpp"
#include "torvu-core/utf8.hpp"
#include "torvu-impl/engine/graphics_context.hpp"
#include "torvu-impl/engine/plugin_context.hpp"
#include "torvu-resource/manager.hpp"
#include "torvu-texture/texture.hpp"

namespace varlen::client {

namespace join_screen_cpp {

namespace fs = std::filesystem;

constexpr std::string_view kTarget = "client::game_init";

std::string loading_text(GameState state, const ClientConfig& config, const MapJoinState& join,
                         const MapScene& map) {
  // The argument order sets the preference: with a pending a.map and a current b.map, LoadingMap
  // shows a.map and the default case b.map. With neither set, the map line is blank.
  const auto first_of = [](const std::optional<std::string>& a, const std::optional<std::string>& b) {
    return a ? *a : b ? *b : std::string();
  };
  switch (state) {
    case GameState::Handshaking:
      if (config.host_map) {
        const fs::path& host = *config.host_map;
        // A host path that ends in a separator has no filename and is shown whole, so "maps/"
        // stays "maps/", while "maps/a.map" is cut to "a.map".
        return fmt::format("\n\n LOADING\n\n {}\n\n",
                           host.has_filename() ? host.filename().string() : host.string());
      }
      return fmt::format("\n\n CONNECTING...\n\n Server: {}\n Player: {}\n\n", config.server_addr,
                         config.player_name);
    case GameState::LoadingMap:
      return fmt::format("\n\n LOADING\n\n {}\n\n", first_of(join.pending_map_path, map.current_map_path));
    default:
      return fmt::format("\n\n LOADING\n\n {}\n\n WAITING FOR SERVER\n\n",
                         first_of(map.current_map_path, join.pending_map_path));
  }
}

}  // namespace join_screen_cpp

void update_loading_text(const MenuState& menu, const LoadingBackdrop& backdrop, GameState state,
                         const ClientConfig& config, const MapJoinState& join, const MapScene& map,
                         torvu::UiContainer& uis) {
  if (menu.menu_text.is_none()) return;
  torvu::UserInterface& ui = ui_container::first_mut(uis).user_interface();
  set_widget_text(ui, menu.menu_text, join_screen_cpp::loading_text(state, config, join, map));
  set_widget_visible(ui, menu.menu_text, true);
  // A backdrop replaces the menu's plain background.
  if (!menu.menu_background.is_none())
    set_widget_visible(ui, menu.menu_background, backdrop.loading_screen_image.is_none());
}

void ensure_loading_backdrop(LoadingBackdrop& backdrop, const std::optional<std::filesystem::path>& map,
                             torvu::PluginContext& context) {
  using namespace join_screen_cpp;
  if (!map) return;
  // The key is text: a path that is not UTF-8 keys by its lossy form.
  const std::string key = torvu::utf8::to_lossy(map->native());
  // Settled for this map, shown or known to be missing: no file is probed again.
  if (backdrop.loading_screen_image_path == key) return;
  // The old widget is removed before any of the exits below, so the previous map's image does not
  // stay up when the new map has none.
  if (!backdrop.loading_screen_image.is_none()) {
    remove_widget(ui_container::first_mut(context.user_interfaces).user_interface(),
                  backdrop.loading_screen_image);
    backdrop.loading_screen_image = {};
  }
  // Stored before the search, so that a missing or unreadable image is not tried again on each
  // call. The exit for a missing graphics context clears it again.
  backdrop.loading_screen_image_path = key;

  std::optional<fs::path> image;
  for (const fs::path& candidate : loading_image_candidates(*map)) {
    std::error_code ec;
    // The error_code overload reports a failed check as false instead of throwing, so the loop
    // goes on to the next candidate; the first one that exists wins.
    if (fs::exists(candidate, ec)) {
      image = candidate;
      break;
    }
  }
  if (!image) {
    VLOG_INFO(kTarget, "Loading screen: no image found for '{}' (tried .jpg/.png siblings)",
              game::log::escape(key));
    return;
  }
  torvu::InitializedGraphicsContext* graphics = context.graphics_context.as_initialized();
  if (graphics == nullptr) {
    // Without an initialized context there is no window size to fit the image to. Dropping the key
    // lets a later call for the same map start over.
    backdrop.loading_screen_image_path.reset();
    return;
  }
  const glm::uvec2 window = graphics->window->inner_size();
  const f32 sw = static_cast<f32>(window.x);
  const f32 sh = static_cast<f32>(window.y);
  const std::string shown = game::log::escape(image->string());
  auto size = read_image_size(*image);
  // This exit leaves the key set, as does an empty cover fit below, so the same map is not tried
  // again until another map's key has replaced it.
  if (!size) {
    VLOG_WARN(kTarget, "Loading screen: could not read dimensions of '{}'; skipping backdrop", shown);
    return;
  }
  const auto [iw, ih] = *size;
  const std::optional<CoverFit> fit = cover_fit(iw, ih, sw, sh);
  if (!fit) {
    VLOG_WARN(kTarget, "Loading screen: '{}' is {}x{} on a {}x{} window; skipping backdrop", shown, iw, ih,
              window.x, window.y);
    return;
  }
  auto texture = context.resource_manager.request<torvu::Texture>(*image);
  backdrop.loading_screen_image =
      build_backdrop_image(ui_container::first_mut(context.user_interfaces).user_interface(),
                           std::move(texture), fit->width, fit->height, fit->x, fit->y);
  // The fit values are floats and become integers for this log line alone; the widget received
  // them unconverted.
  VLOG_INFO(kTarget, "Loading screen backdrop: {} (src {}x{}, screen {}x{}, cover-fit {}x{} at {:+},{:+})",
            shown, iw, ih, saturate_u32(sw), saturate_u32(sh), saturate_u32(fit->width),
            saturate_u32(fit->height), saturate_i32(fit->x), saturate_i32(fit->y));
}

}  // namespace varlen::client
