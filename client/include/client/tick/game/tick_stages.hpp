#pragma once

// The tick's key edges and grenades: weapon switching, the buy menu, buying, off-hand loading
// and zoom, then cooking and throwing grenades and the bomb, over the local records.
#include <functional>
#include <optional>
#include <string_view>
#include <tuple>
#include <vector>

#include <glm/vec3.hpp>

#include "client/audio/sound_class.hpp"
#include "client/state/connection/server_link.hpp"
#include "client/state/local/grenade_state.hpp"
#include "client/state/local/local_controls.hpp"
#include "client/state/local/local_view.hpp"
#include "client/state/local/spectating.hpp"
#include "client/tick/game/weapon_key_actions.hpp"
#include "game/player.hpp"

namespace varlen::client {

// What the key edges read and write besides the local controls.
struct KeyEdgeView {
  // The drop, use and reload keys' reach: the player, the ground's weapons, the network and a
  // scenario's runner.
  const WeaponKeyView& keys;
  LocalView& local_view;  // the sniper zoom
  bool scripted;          // a scenario buys without the menu
  GamePhase phase;
  SpectatorMode spectator_mode;
  bool cooking_grenade;  // a cook in the main hand holds the weapon slot
  bool& buy_menu_open;
  bool& pending_zoom_sound;
  // The ground weapon the use key's release picks up.
  const std::optional<game::u32>& pickup_target;
  std::function<void(game::u8 slot)> buy;
  std::function<void(game::u8 slot)> refund;
};

// Key edges of the tick's `input`, acted on once each when they change.
void tick_key_edges(LocalControls& controls, const KeyEdgeView& view, game::PlayerInput& input);

// A grenade leaving the hand: `left_hand` throws from the off hand's side, `fuse` is its time left.
using GrenadeThrow = std::function<void(game::WeaponType type, game::f32 strength, glm::vec3 origin,
                                        glm::vec3 direction, bool left_hand, game::f32 fuse)>;

// What the grenade cooks read and write.
struct GrenadeView {
  std::optional<CookingGrenade>& cooking_grenade;
  std::optional<CookingGrenade>& offhand_cook;
  const game::PlayerState& state;
  game::WeaponInventory& weapons;
  const LocalControls& controls;  // a held drop or use key or reload chord keeps the off hand's pin in
  // The 2D sounds due after a delay: the pin pull and the throw.
  std::vector<std::tuple<game::f32, std::string_view, SoundClass>>& delayed_2d_sounds;
  ServerLink network;  // none when not connected
  GrenadeThrow throw_grenade;
  // The bomb's wind-up let go.
  std::function<void()> throw_bomb;
};

// The cooks of both hands one tick on: a pin pulled, a release thrown, a full fuse gone off in hand.
void tick_grenades(const GrenadeView& view, const game::PlayerInput& input);

}  // namespace varlen::client
