#pragma once

// The tick's and the frame update's stages as the whole `Game` runs them: each builds the records
// and views its stage takes (client/tick/game, client/bot/game, client/fx/game) from `game`.
#include <string>

#include "client/app/game_struct.hpp"
#include "client/scenario/test_input.hpp"
#include "client/tick/game/camera.hpp"
#include "client/tick/game/frame_update.hpp"
#include "client/tick/game/spectator_director.hpp"
#include "client/tick/game/tick_stages.hpp"

namespace torvu {
class Graph;
class ResourceManager;
class Scene;
}  // namespace torvu

namespace varlen::client {

// ---- The tick's own steps (tick/game/local_tick.hpp) ----
// The tick's input of an interactive client, from the held input, the latch and the wheel.
game::PlayerInput sample_held_input(Game& game);
// One tick off every carried weapon's cooldowns and reload, completing reload cycles.
void tick_weapon_timers(Game& game);
// The step's own damage, the plant and defuse requests of the tick's `input`, and the landing and
// jump bookkeeping, after the simulation step that dealt `fall_damage` (already taken off the
// health by the shared step).
void apply_step_damage(Game& game, const torvu::Graph& scene, const game::PlayerInput& input,
                       f32 fall_damage);

// ---- The debug overlay (tick/game/frame_update.hpp) ----
void update_debug_overlay(Game& game, torvu::PluginContext& context);
std::string debug_overlay_text(Game& game, DebugOverlay view, Instant now);

// ---- Input and actions (tick/game/tick_stages.hpp, hud/game/dynamic_crosshair.hpp) ----
// Key edges, weapon switching, the buy menu, buying, off-hand loading and zoom.
void tick_key_edges(Game& game, game::PlayerInput& input);
// Grenade cooking and throwing, and the bomb throw.
void tick_grenades(Game& game, game::PlayerInput& input);
// The dynamic crosshair's pulses, ring and redraw flags, once per frame update.
void update_dynamic_crosshair(Game& game, torvu::PluginContext& context);

// ---- Cameras (tick/game/game_camera.hpp, tick/game/spectator_director.hpp) ----
// What the director and the spectator controls read of the other players, the side and the mode.
SpectatorReads spectator_reads(const Game& game);
// The living player's eye at `alpha` of the current tick interval.
CameraPose alive_camera_pose(const Game& game, f32 alpha);
// What the spectator's director reads of the match.
SpectatorReads spectator_reads(const Game& game);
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

// ---- Scenario showcases and the audio probe (tick/game/scenario_showcases.hpp) ----
// The scenario showcases and the HRTF left/right test, in the living player's frame.
void run_scenario_showcases(Game& game, torvu::Scene& scene, const torvu::ResourceManager& resources);
// The spatial audio probe's step of the frame, while it is on.
void update_spatial_audio_probe(Game& game, torvu::Scene& scene, const torvu::ResourceManager& resources,
                                f32 dt);
// The mix values a switched-off probe had changed, put back.
void restore_probe_layers(Game& game, torvu::Scene& scene);

// ---- Effects of the per-frame pass (app/game_effects_frame.cpp, on fx/game/frame_effects.hpp) ----
// Queued pane breaks shattered, then the shards aged.
void update_glass(Game& game, torvu::Scene& scene, const torvu::ResourceManager& resources, f32 dt);
// The transient shot effects aged, then the local shots' casings and flash, the game sounds of
// the frame and the local tracers.
void update_shot_effects(Game& game, torvu::Scene& scene, const torvu::ResourceManager& resources, f32 dt);
// Other players' shots with their sounds, then impact and blood effects.
void update_remote_shots_and_impacts(Game& game, torvu::Scene& scene, const torvu::ResourceManager& resources,
                                     f32 dt);

// The scenario runner's view of the record: the connection, the sends, the match phase and the
// flags and requests the script's one-time actions set.
class GameScenarioHost final : public ScenarioHost {
 public:
  explicit GameScenarioHost(Game& game) : game_(game) {}
  bool connected() const override;
  void send(const proto::ClientMessage& message) override;
  void send_reliable(const proto::ClientMessage& message) override;
  ScriptPhase phase() const override;
  void set_local_team(game::Team team) override;
  bool is_ready() const override;
  void set_ready(bool ready) override;
  bool is_short_consent() const override;
  void set_short_consent(bool consent) override;
  void set_pending_report(PlayerId target, proto::ReportReason reason) override;
  void set_pending_kick_vote(PlayerId target) override;
  std::optional<PlayerId> lowest_remote_player() const override;
  bool remote_player_alive() const override;

 private:
  Game& game_;
};

}  // namespace varlen::client
