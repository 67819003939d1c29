#pragma once

// The front end: the page selections and the text being typed, the server browser's probes, the
// menu widgets and the 3D home scene behind them, the loading screen's picture and the crosshair
// editor's page. The menu code writes it; the join flow hides its widgets when a match starts.
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>

#include "client/config/crosshair_config.hpp"
#include "client/menu/main_menu.hpp"
#include "client/menu/menu_page.hpp"
#include "client/menu/official_servers.hpp"
#include "client/menu/server_browser.hpp"
#include "client/menu/settings_menu.hpp"
#include "client/state/game_state.hpp"
#include "client/state/monitor_info.hpp"
#include "client/state/optional_box.hpp"
#include "game/scalars.hpp"
#include "torvu-core/pool/handle.hpp"

namespace torvu {
class Node;
class UiNode;
}  // namespace torvu

namespace varlen::game {
struct CharacterInstance;
namespace protocol {
class NetworkSocket;
}  // namespace protocol
}  // namespace varlen::game

namespace varlen::client {

struct MenuState {
  using WidgetHandle = torvu::Handle<torvu::UiNode>;
  using NodeHandle = torvu::Handle<torvu::Node>;

  // Out of line, where the menu character is a whole type.
  MenuState();
  MenuState(const MenuState&);
  MenuState(MenuState&&) noexcept;
  MenuState& operator=(const MenuState&);
  MenuState& operator=(MenuState&&) noexcept;
  ~MenuState();

  std::vector<WidgetHandle> menu_handles;
  bool stats_page_open = false;
  MainMenuOption main_menu_selection{};
  std::optional<MainMenuOption> main_menu_confirm;
  SettingsOption settings_selection{};
  ServerBrowserOption server_browser_selection{};
  std::string direct_connect_address;
  // The server browser's probes: the answers by address, when each was first asked (saved with
  // the game) and the socket they go out on.
  std::unordered_map<std::string, ServerStatus> server_status;
  server_browser::ProbeTimes probe_sent_at;
  std::shared_ptr<game::protocol::NetworkSocket> probe_socket;
  game::f32 last_probe_time = -10.0f;
  WidgetHandle menu_text;
  std::vector<std::optional<MenuAction>> menu_line_actions;
  std::string menu_display_text;
  WidgetHandle menu_background;
  OfficialServers official_servers;
  bool menu_scene_built = false;
  OptionalBox<game::CharacterInstance> menu_character;
  std::vector<NodeHandle> menu_scene_nodes;
  WidgetHandle loading_screen_image;
  std::optional<std::string> loading_screen_image_path;
  WidgetHandle menu_title;
  WidgetHandle menu_rank_toggle;
  WidgetHandle menu_version;
  WidgetHandle menu_stats_text;
  WidgetHandle menu_chart_label;
  std::vector<WidgetHandle> menu_chart_bars;
  std::vector<WidgetHandle> menu_dashboard;
  // Where the settings page goes back to.
  GameState settings_return_state{};
  CrosshairEditorOption crosshair_editor_selection{};
  CrosshairSlot crosshair_editor_slot{};
  std::string crosshair_editor_message;
  bool menu_created = false;
  glm::vec2 menu_built_size{0.0f};
  std::vector<MonitorInfo> monitors_cache;
  bool text_input_active = false;
  std::string text_input_buffer;
  bool editing_player_name = false;
  bool force_name_entry = false;
  bool waiting_for_keybind = false;
  // The display settings in flight: a settings change to apply once the page's frame is drawn,
  // the frame cap the window loop reads, the mode change waiting for its confirmation and a
  // windowed size waiting for the window.
  bool pending_settings_apply = false;
  std::shared_ptr<game::u32> fps_cap_handle;
  std::optional<PendingDisplayChange> pending_display_change;
  std::optional<PendingWindowedResize> pending_windowed_resize;
};

}  // namespace varlen::client
