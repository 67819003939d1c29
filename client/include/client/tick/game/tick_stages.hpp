#pragma once

// Stages of the tick and of the frame update that their own modules carry out: the bomb, key
// edges, grenades and the crosshair (input and actions), the spectator controls (cameras), the
// bots' navigation, objective and input (bots in the client), the scenario showcases and the audio probe, and the
// effect stages of the per-frame pass (effects).
#include "client/app/game_struct.hpp"
#include "client/tick/game/game_camera.hpp"

namespace torvu {
class Scene;
class ResourceManager;
}  // namespace torvu

namespace varlen::client {

// ---- Input and actions (tick/game: game_tick_actions.cpp, game_tick_bomb.cpp over
// tick/game/bomb_site_actions.hpp with its view built in app/game_tick_views.cpp) ----
// While the player could plant or defuse and holds fire, they stand still and crouch, before the
// server has answered. `scene` is null without a map.
void tick_bomb_handling_lock(Game& game, const torvu::Graph* scene, game::PlayerInput& input);
// Key edges, weapon switching, the buy menu, buying, off-hand loading and zoom.
void tick_key_edges(Game& game, game::PlayerInput& input);
// Grenade cooking and throwing, and the bomb throw.
void tick_grenades(Game& game, game::PlayerInput& input);
// The plant and defuse requests of the tick (between the collision and the landing checks): one
// start request every tick of the action, one cancel when it stops.
void tick_bomb_site_requests(Game& game, const torvu::Graph& scene, const game::PlayerInput& input);
// The dynamic crosshair's pulses, ring and redraw flags, once per frame update
// (tick/game/dynamic_crosshair.hpp, over the local view; built in app/game_tick_views.cpp).
void update_dynamic_crosshair(Game& game, torvu::PluginContext& context);

// ---- Cameras (tick/game/game_camera.hpp, tick/game/spectator_director.hpp, over the local
// records; their views built in app/game_tick_views.cpp) ----
// The living player's eye at `alpha` of the current tick interval.
CameraPose alive_camera_pose(const Game& game, f32 alpha);
// The spectator's free camera and the director on the tick, with the tick's look scale.
void tick_spectator_controls(Game& game, const game::PlayerInput& input, f32 sensitivity);

// ---- Bots in the client (app/game_bot_stages.cpp over bot/game/game_bot_tick.cpp) ----
// The navigation grid and flow fields, built on the first tick after the map loaded; a refused
// build is kept until the next map load. `scene` is null without a map.
void tick_bot_navigation(Game& game, torvu::Scene* scene);
// The bot's objective and flow directions; without a bot brain only the goal is cleared.
void tick_bot_objective(Game& game);
// What the bot knows this tick, for its brain (the scene's rays only with a scene).
bot::BotContext gather_bot_context(Game& game, const torvu::Scene* scene);
// The bot brain's input of the tick.
game::PlayerInput tick_bot_input(Game& game, const torvu::Scene* scene);

// ---- Scenario showcases and the audio probe (tick/game/scenario_showcases.hpp, over the
// showcase record; their view built in app/game_tick_views.cpp) ----
// The scenario showcases and the HRTF left/right test, in the living player's frame.
void run_scenario_showcases(Game& game, torvu::Scene& scene, const torvu::ResourceManager& resources);
// The spatial audio probe's step of the frame, while it is on.
void update_spatial_audio_probe(Game& game, torvu::Scene& scene, const torvu::ResourceManager& resources, f32 dt);
// The mix values a switched-off probe had changed, put back.
void restore_probe_layers(Game& game, torvu::Scene& scene);

// ---- Effects of the per-frame pass (app/game_effects_frame.cpp, on fx/game/frame_effects.hpp) ----
// A new round's reset of every transient visual, when `pending_clear_round_visuals` is set.
void reset_round_visuals(Game& game, torvu::Scene& scene);
// Queued pane breaks shattered, then the shards aged.
void update_glass(Game& game, torvu::Scene& scene, const torvu::ResourceManager& resources, f32 dt);
// Smoke clouds, blast-radius indicators, then fire zones.
void update_smoke_blast_and_fire(Game& game, torvu::Scene& scene, const torvu::ResourceManager& resources,
                                 f32 dt);
// The transient shot effects aged, then the local shots' casings and flash, the game sounds of
// the frame and the local tracers.
void update_shot_effects(Game& game, torvu::Scene& scene, const torvu::ResourceManager& resources, f32 dt);
// Other players' shots with their sounds, then impact and blood effects.
void update_remote_shots_and_impacts(Game& game, torvu::Scene& scene, const torvu::ResourceManager& resources,
                                     f32 dt);

}  // namespace varlen::client
