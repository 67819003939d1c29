#pragma once

// The server's grenade and glass messages: the own throw acknowledged, a primed grenade dropped
// on a death, a detonation for the next frame, a flash on the local player, a pane broken.
#include <optional>

#include "client/net/game/join_flow.hpp"
#include "game/player_id.hpp"
#include "game/protocol/server_message.hpp"

namespace varlen::client {

struct EffectsState;
struct GrenadeState;
struct MapScene;
struct ScenarioHarness;

namespace grenade_messages {

namespace server_msg = game::protocol::server_messages;

// The oldest predicted throw of that type takes the id the server gave it; another player's
// throw is only logged.
void handle_grenade_thrown(GrenadeState& grenade, std::optional<game::PlayerId> me,
                           const join::ServerWarningGate& warn, const server_msg::GrenadeThrown& m);
// A new grenade lying where its dying holder was, unless known already or past the limit.
void handle_cook_grenade_dropped(GrenadeState& grenade, ScenarioHarness& harness,
                                 const join::ServerWarningGate& warn, const server_msg::CookGrenadeDropped& m);
void handle_grenade_detonated(GrenadeState& grenade, const join::ServerWarningGate& warn,
                              const server_msg::GrenadeDetonated& m);
void handle_player_flashed(std::optional<game::PlayerId> me, ScenarioHarness& harness,
                           const join::ServerWarningGate& warn, const server_msg::PlayerFlashed& m);
// A break of a pane of the loaded map, for the next frame; an unknown pane is refused.
void handle_glass_break(const MapScene& map_scene, EffectsState& effects, const join::ServerWarningGate& warn,
                        const server_msg::GlassBreak& m);

}  // namespace grenade_messages
}  // namespace varlen::client
