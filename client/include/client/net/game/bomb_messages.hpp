#pragma once

// The server's bomb messages: its record and tick, the plant, the defuse, the explosion, the
// carrier, the throw and the pick-up, with the sounds and scenario events they queue.
#include "client/net/game/join_flow.hpp"
#include "client/net/game/player_lookup.hpp"
#include "game/player_id.hpp"
#include "game/protocol/records.hpp"
#include "game/protocol/server_message.hpp"
#include "game/team.hpp"
#include "game/time_units.hpp"
#include "game/weapon/inventory.hpp"

namespace varlen::client {

struct BombTracking;
struct ConnectionState;
struct RemoteInterpState;
struct ScenarioHarness;
struct NetSoundCues;

namespace bomb_messages {

namespace server_msg = game::protocol::server_messages;

// The bomb's messages write the bomb, its sounds and the beep's clock and the scenario's events;
// the fire a plant or defuse held is let go by the caller, the controls' owner. A message whose tick lies out of reach of the snapshots (`interp`) says
// nothing of the bomb's order, with a warning through `warn`.

// A newer record of the bomb: the plant and defuse start sounds (the planter found through
// `players`); the HUD raises its bars to the record's progress.
void handle_bomb_state_update(BombTracking& bomb, NetSoundCues& sound_cues,
                              const match_events::PlayerLookup& players, const RemoteInterpState& interp,
                              const join::ServerWarningGate& warn, game::Tick tick,
                              const game::protocol::BombState& next);
void handle_bomb_planted(BombTracking& bomb, NetSoundCues& sound_cues,
                         ScenarioHarness& harness, const RemoteInterpState& interp,
                         const join::ServerWarningGate& warn, const server_msg::BombPlanted& m);
void handle_bomb_defused(BombTracking& bomb, NetSoundCues& sound_cues,
                         ScenarioHarness& harness, const RemoteInterpState& interp,
                         const join::ServerWarningGate& warn, const server_msg::BombDefused& m);
void handle_bomb_exploded(BombTracking& bomb, NetSoundCues& sound_cues, const RemoteInterpState& interp,
                          const join::ServerWarningGate& warn, const server_msg::BombExploded& m);
// The carrier and its team as the sign-on tells them, before this client holds anything.
void take_signon_carrier(BombTracking& bomb, const ConnectionState& connection, game::Team local_team,
                         const join::ServerWarningGate& warn, const server_msg::BombCarrierUpdate& m);
// The carrier and its team. True when the bomb went from the local player's drawn hand
// (`weapons`), whose fire is then to be let go and latched.
[[nodiscard]] bool handle_bomb_carrier_update(BombTracking& bomb, const ConnectionState& connection,
                                              game::Team local_team, const game::WeaponInventory& weapons, const join::ServerWarningGate& warn,
                                const server_msg::BombCarrierUpdate& m);
// The planted bomb's timer run down by `dt` between the server's updates, to 0 at the least.
void run_planted_timer(BombTracking& bomb, game::f32 dt);
void handle_bomb_thrown(BombTracking& bomb, const join::ServerWarningGate& warn, const server_msg::BombThrown& m);
// The loose bomb gone from the ground; the caller plays the pick-up.
void handle_bomb_picked_up(BombTracking& bomb, const join::ServerWarningGate& warn,
                           const server_msg::BombPickedUp& m);

}  // namespace bomb_messages
}  // namespace varlen::client
