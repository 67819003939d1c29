#pragma once

// The tick's key edges and grenades: weapon switching, the buy menu, buying, off-hand loading
// and zoom, then cooking and throwing grenades and the bomb, over the local records.
#include <functional>
#include <optional>
#include <string_view>
#include <tuple>
#include <vector>

#include <glm/vec3.hpp>

#include "client/state/connection/server_link.hpp"
#include "client/state/local/grenade_state.hpp"
#include "client/state/local/local_controls.hpp"
#include "client/state/local/local_view.hpp"
#include "client/state/local/spectating.hpp"
#include "client/state/run/scenario_link.hpp"
#include "client/tick/game/weapon_key_actions.hpp"
#include "game/player.hpp"

namespace varlen::client {

struct GroundWeapons;
struct HeldGrenades;
struct MatchStatus;
struct PlayerController;
struct TickSoundCues;

// Key edges of the tick's `input`, acted on once each when they change: weapon slots (none while a
// grenade cooks in the main hand), the buy menu (a `scripted` scenario buys without it), buys and
// refunds, the off-hand load, the sniper zoom, and a scenario runner's drop, use and reload keys.
void tick_key_edges(LocalControls& controls, PlayerController& player, LocalView& local_view,
                    TickSoundCues& sound_cues, GroundWeapons& ground, const HeldGrenades& hands,
                    const MatchStatus& match, const Spectating& spectating, ServerLink network,
                    ScenarioLink test_player, bool scripted, const std::function<void(game::u8 slot)>& buy,
                    const std::function<void(game::u8 slot)>& refund, game::PlayerInput& input);

// A grenade leaving the hand: `left_hand` throws from the off hand's side, `fuse` is its time left.
using GrenadeThrow = std::function<void(game::WeaponType type, game::f32 strength, glm::vec3 origin,
                                        glm::vec3 direction, bool left_hand, game::f32 fuse)>;

// The cooks of both hands one tick on: a pin pulled, a release thrown, a full fuse gone off in hand;
// the pin pull and throw sounds are queued in `sound_cues`. A held drop or use key or reload chord
// keeps the off hand's pin in.
void tick_grenades(HeldGrenades& hands, PlayerController& player, TickSoundCues& sound_cues,
                   const LocalControls& controls, ServerLink network, const GrenadeThrow& throw_grenade,
                   const std::function<void()>& throw_bomb, const game::PlayerInput& input);

// The scope drops a moment after a sniper shot: the unscope timer runs down by `dt`, and at its end
// a zoomed view zooms out with its sound, told to the other players over `network`.
void run_unscope_timer(LocalView& local_view, TickSoundCues& cues, ServerLink network, game::f32 dt);

}  // namespace varlen::client
