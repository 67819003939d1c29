#pragma once

// The server's bomb messages: its record and tick, the plant, the defuse, the explosion, the
// carrier, the throw and the pick-up, with the sounds and scenario events they queue.
#include <functional>
#include <optional>

#include <glm/vec3.hpp>

#include "client/net/game/join_flow.hpp"
#include "game/player_id.hpp"
#include "game/protocol/records.hpp"
#include "game/protocol/server_message.hpp"
#include "game/team.hpp"
#include "game/time_units.hpp"
#include "game/weapon/inventory.hpp"

namespace varlen::client {

struct AudioState;
struct BombTracking;
struct ConnectionState;
struct LocalControls;
struct ScenarioHarness;
struct SoundCues;

namespace bomb_messages {

namespace server_msg = game::protocol::server_messages;

// What the bomb messages write (the bomb, its sounds and the beep's clock, the fire guard, the
// scenario's events) and read beside it, built by the caller.
struct BombMessageView {
  BombTracking& bomb;
  SoundCues& sound_cues;
  AudioState& audio;
  LocalControls& controls;
  ScenarioHarness& harness;
  const ConnectionState& connection;
  game::Team local_team = game::Team::Spectator;
  const game::WeaponInventory& weapons;
  // The newest snapshot's tick, for the warning about a tick out of its reach.
  game::u64 latest_server_tick = 0;
  // Whether a server tick is within reach of the newest snapshot's.
  std::function<bool(game::u64)> tick_in_reach;
  // Where a player is: the local player's own position or a known remote one's.
  std::function<std::optional<glm::vec3>(game::PlayerId)> player_position;
  join::ServerWarningGate warn;
};

// A newer record of the bomb: the plant and defuse start sounds, and the local progress raised
// to the server's.
void handle_bomb_state_update(const BombMessageView& view, game::Tick tick, const game::protocol::BombState& next);
void handle_bomb_planted(const BombMessageView& view, const server_msg::BombPlanted& m);
void handle_bomb_defused(const BombMessageView& view, const server_msg::BombDefused& m);
void handle_bomb_exploded(const BombMessageView& view, const server_msg::BombExploded& m);
// The carrier and its team; the local player who held the bomb drawn lets go of fire.
void handle_bomb_carrier_update(const BombMessageView& view, const server_msg::BombCarrierUpdate& m);
void handle_bomb_thrown(BombTracking& bomb, const join::ServerWarningGate& warn, const server_msg::BombThrown& m);
// The loose bomb gone from the ground; the caller plays the pick-up.
void handle_bomb_picked_up(BombTracking& bomb, const join::ServerWarningGate& warn,
                           const server_msg::BombPickedUp& m);

}  // namespace bomb_messages
}  // namespace varlen::client
