// The world effects' steps of the per-frame pass (tick_stages.hpp) as `Game` runs them: each
// step gets the effects state and the sound state it writes, and what it reads of the rest.
#include "client/app/game_effects_frame.hpp"

#include "client/app/game_join.hpp"
#include "client/app/game_tick_stages.hpp"
#include "client/fx/game/detonations.hpp"
#include "client/fx/game/frame_effects.hpp"
#include "client/fx/zone_ageing.hpp"
#include "client/map/custom_shaders.hpp"
#include "client/state/received/ground_weapons.hpp"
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

void retire_grenade(Game& game, torvu::Graph& graph, u32 id, WeaponType type) {
  const auto found = std::ranges::find_if(game.grenade.grenades, [&](const Grenade& g) { return g.id == id && g.grenade_type == type; });
  if (found == game.grenade.grenades.end()) {
    VARLEN_SERVER_WARN(game, ServerWarning::UnknownGrenade, kTarget,
                       "GrenadeDetonated for unknown id {} type {} — likely lost GrenadeThrown", id,
                       game::weapon_type_name(type));
    return;
  }
  remove_effect_node(graph, found->handle);
  remove_effect_node(graph, found->shadow_handle);
  game.grenade.grenades.erase(found);
}

}  // namespace game_effects_frame_cpp

ImpactLaunch impact_launch(Game& game) {
  return ImpactLaunch{game.prediction.game_tick, game.map_scene.sun_dir, game.run_services.monotonic_clock,
                      game.harness.test_player.get()};
}

void reset_round_visuals(Game& game, torvu::Scene& scene) {
  torvu::Graph& graph = scene.graph;
  for (Grenade& g : game.grenade.grenades) {
    remove_effect_node(graph, g.handle);
    remove_effect_node(graph, g.shadow_handle);
  }
  game.grenade.grenades.clear();
  clear_round_effects(game.effects, graph);
  clear_ground_guns(game.ground, graph);
  for (game::GlassPane& pane : game.map_scene.glass_registry.panes) {
    if (effect_node_lives(graph, pane.mesh_handle)) graph[pane.mesh_handle].base_mut().set_visibility(true);
    if (!effect_node_lives(graph, pane.collider_handle)) (void)game::rebuild_pane_collider(graph, pane);
  }
  for (game::GlassPane& pane : game.map_scene.glass_registry.panes) pane.alive = true;
}

void update_glass(Game& game, torvu::Scene& scene, const torvu::ResourceManager& resources, f32 dt) {
  CustomShaderSystem* const shaders = game.map_scene.custom_shaders.get();
  update_glass(game.effects, SoundLink(scene.graph, game.audio.sound_tracker, resources),
               game.map_scene.glass_registry, [shaders] { return glass_window_shader(shaders); }, scene, dt,
               join::server_lines(game), join::server_now(game));
}

void update_smoke_blast_and_fire(Game& game, torvu::Scene& scene, const torvu::ResourceManager& resources, f32 dt) {
  update_smoke_blast_and_fire(game.effects, SoundLink(scene.graph, game.audio.sound_tracker, resources),
                              game.player.state, game.harness.test_player.get(), scene, dt);
}

void update_shot_effects(Game& game, torvu::Scene& scene, const torvu::ResourceManager& resources, f32 dt) {
  age_shot_effects(game.effects, game.sound_cues, SoundLink(scene.graph, game.audio.sound_tracker, resources), scene,
                   dt);
  launch_queued_shells(game.effects, scene);
  launch_queued_muzzle_flash(game.effects, scene, game.prediction.game_tick);
  game.update_sfx(scene, resources, dt);
  launch_queued_tracers(game.effects, scene);
}

void Game::handle_server_grenade_detonations(torvu::Scene& scene, const torvu::ResourceManager& resources) {
  if (grenade.pending_server_detonations.empty()) return;
  // A copy, so that the lists can change while it is walked; the queue keeps its storage.
  thread_local std::vector<std::tuple<u32, u8, Point3>> taken;
  taken.assign(grenade.pending_server_detonations.begin(), grenade.pending_server_detonations.end());
  grenade.pending_server_detonations.clear();
  torvu::Graph& graph = scene.graph;
  for (const auto& [id, code, where] : taken) {
    if (code >= game::kWeaponTypeCount || !game::is_grenade(static_cast<WeaponType>(code))) continue;
    if (!grenade.shown_detonations.first_showing(id, code)) continue;
    const auto type = static_cast<WeaponType>(code);
    game_effects_frame_cpp::retire_grenade(*this, graph, id, type);
    show_detonation(effects, sound_cues, SoundLink(graph, audio.sound_tracker, resources), harness.test_player.get(),
                    graph, type, glm::vec3(where[0], where[1], where[2]), join::server_lines(*this),
                    join::server_now(*this));
  }
}

}  // namespace varlen::client
