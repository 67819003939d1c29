#pragma once

// The front end: the page selections and the text being typed, the server browser's probes, the
// menu widgets and the 3D home scene behind them, the crosshair editor's page, and why the last
// connection ended. The menu code writes it; the join flow hides its widgets when a match starts
// and leaves the notice of its end.
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>

#include "client/config/crosshair_config.hpp"
#include "client/config/monitor_info.hpp"
#include "client/menu/main_menu.hpp"
#include "client/menu/menu_page.hpp"
#include "client/menu/official_servers.hpp"
#include "client/menu/server_browser.hpp"
#include "client/menu/settings_menu.hpp"
#include "client/state/field_list.hpp"
#include "client/state/game_state.hpp"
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

#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/run/menu_state_fields.inc"
#undef VARLEN_FIELD
};

}  // namespace varlen::client
