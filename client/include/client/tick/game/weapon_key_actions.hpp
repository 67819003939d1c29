#pragma once

// The drop, use and reload keys and their chords with a mouse button, the dual toss-reload and
// the off-hand load: the input's actions on the local player's weapons.
#include "client/state/connection/server_link.hpp"
#include "client/state/local/local_controls.hpp"
#include "client/state/run/scenario_link.hpp"
#include "game/weapon/inventory.hpp"

namespace varlen::client {

struct GroundWeapons;
struct PlayerController;
struct TickSoundCues;

// The drop key's edge: a release drops the main-hand weapon unless a chord click used the key.
void on_drop_key_edge(LocalControls& controls, PlayerController& player, GroundWeapons& ground,
                      ServerLink network, bool pressed);
// A mouse button while the drop, use or reload key is held picks a hand; true when it did. The
// reload's sound steps go to `cues`, and a scenario's runner (none outside one) hears of reloads.
bool handle_chord_click(LocalControls& controls, PlayerController& player, GroundWeapons& ground,
                        TickSoundCues& cues, ServerLink network, ScenarioLink test_player, bool left);
// The reload key's edge: a press reloads one weapon, a release with two drawn tosses one.
void on_reload_key_edge(LocalControls& controls, game::WeaponInventory& weapons, TickSoundCues& cues,
                        ServerLink network, ScenarioLink test_player, bool pressed);
// Two drawn weapons: one thrown away (the off hand's unless `keep_offhand`), the other reloaded.
void dual_toss_and_reload(game::WeaponInventory& weapons, TickSoundCues& cues, ServerLink network,
                          ScenarioLink test_player, bool keep_offhand);
// The weapon of `slot` asked of the server for the off hand.
void request_load_offhand(const game::WeaponInventory& weapons, ServerLink network, game::WeaponSlot slot);

}  // namespace varlen::client
