// The world effects' steps of the per-frame pass (tick_stages.hpp) as `Game` runs them: each
// step gets the effects state and the sound state it writes, and what it reads of the rest.
#include "client/app/game_effects_frame.hpp"

#include "client/app/game_join.hpp"
#include "client/app/game_tick_stages.hpp"
#include "client/fx/game/detonations.hpp"
#include "client/fx/game/frame_effects.hpp"
#include "client/fx/zone_ageing.hpp"
#include "client/map/custom_shaders.hpp"
#include "client/state/received/ground_gun.hpp"
#include "client/state/shown/sound_link.hpp"
#include "client/tick/game/frame_pass.hpp"

#include "game/glass.hpp"
#include "game/log.hpp"
#include "game/log_gate.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/scene.hpp"

namespace varlen::client {

namespace game_effects_frame_cpp {

constexpr std::string_view kTarget = "client::game_grenade";

}  // namespace game_effects_frame_cpp

// The test player goes along as a plain pointer that the harness still owns; it is null when the
// harness holds none.
ImpactLaunch impact_launch(Game& game) {
  return ImpactLaunch{game.prediction.game_tick, game.map_scene.sun_dir, game.run_services.monotonic_clock,
                      game.harness.test_player.get()};
}

// The shader is passed as a callable, so glass_window_shader runs only if the glass update asks
// for it. The lambda holds a plain pointer, which is null while the map scene has no shader
// system.
void update_glass(Game& game, torvu::Scene& scene, const torvu::ResourceManager& resources, f32 dt) {
  CustomShaderSystem* const shaders = game.map_scene.custom_shaders.get();
  update_glass(game.effects, SoundLink(scene.graph, game.audio.sound_tracker, resources),
               game.map_scene.glass_registry, [shaders] { return glass_window_shader(shaders); }, scene, dt,
               join::server_lines(game), join::server_now(game));
}

// Ageing comes before the launches, so a shell, flash or tracer launched further down is not aged
// by this step's dt in that call.
void update_shot_effects(Game& game, torvu::Scene& scene, const torvu::ResourceManager& resources, f32 dt) {
  age_shot_effects(game.effects, game.fx_sounds, scene, dt);
  launch_queued_shells(game.effects, scene);
  launch_queued_muzzle_flash(game.effects, scene, game.prediction.game_tick);
  game.update_sfx(scene, resources, dt);
  launch_queued_tracers(game.effects, scene);
}

void Game::handle_server_grenade_detonations(torvu::Scene& scene, const torvu::ResourceManager& resources) {
  if (grenade.pending_server_detonations.empty()) return;
  // Kept between frames for its storage.
  thread_local std::vector<ServerDetonation> taken;
  torvu::Graph& graph = scene.graph;
  // The list keeps its elements as well as its storage from one call to the next, so after this
  // call it must hold this call's detonations alone: the loop shows whatever is in it.
  take_server_detonations(grenade, graph, taken);
  for (const ServerDetonation& d : taken) {
    // An unknown id costs a warning and nothing more. The record carries its own type and point,
    // so the detonation is shown all the same.
    if (!d.known)
      VARLEN_SERVER_WARN(*this, ServerWarning::UnknownGrenade, game_effects_frame_cpp::kTarget,
                         "GrenadeDetonated for unknown id {} type {} — likely lost GrenadeThrown", d.id,
                         game::weapon_type_name(d.type));
    show_detonation(effects, fx_sounds, SoundLink(graph, audio.sound_tracker, resources), harness.test_player.get(),
                    graph, d.type, d.point, join::server_lines(*this), join::server_now(*this));
  }
}

}  // namespace varlen::client
