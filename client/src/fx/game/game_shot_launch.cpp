#include "client/fx/game/game_shot_launch.hpp"

#include "client/fx/impact_vfx.hpp"
#include "client/fx/muzzle_flash.hpp"
#include "client/fx/shell_eject.hpp"
#include "client/map/map_materials.hpp"
#include "torvu-impl/scene/scene.hpp"

namespace varlen::client {

namespace game_shot_launch_cpp {
constexpr f32 kRemoteTracerSpeed = 500.0f;
}  // namespace game_shot_launch_cpp

EffectTexture effect_emission_texture(const Game& game) {
  return game.vfx_emission_tex ? *game.vfx_emission_tex : map_materials::build_white_emission_texture();
}

void launch_queued_tracers(Game& game, torvu::Scene& scene) {
  for (const auto& [start, end, speed, weapon] : game.pending_tracers)
    game.bullet_tracers.push_back(launch_tracer(scene.graph, start, end, speed, weapon, effect_emission_texture(game)));
  game.pending_tracers.clear();
}

void launch_remote_tracer(Game& game, torvu::Scene& scene, glm::vec3 start, glm::vec3 end, WeaponType weapon) {
  game.bullet_tracers.push_back(launch_tracer(scene.graph, start, end, game_shot_launch_cpp::kRemoteTracerSpeed,
                                              weapon, effect_emission_texture(game)));
}

void launch_queued_muzzle_flash(Game& game, torvu::Scene& scene) {
  if (!game.pending_muzzle_flash) return;
  const auto [position, direction, params] = *game.pending_muzzle_flash;
  game.pending_muzzle_flash.reset();
  game.muzzle_flashes.push_back(
      launch_muzzle_flash(scene.graph, position, direction, params, game.game_tick, effect_emission_texture(game)));
}

void launch_queued_shells(Game& game, torvu::Scene& scene) {
  for (const auto& [muzzle, direction, right, weapon, seed] : game.pending_shells)
    if (auto shell = shell_eject::spawn(scene.graph, muzzle, direction, right, weapon, seed, true))
      game.shells.push_back(std::move(*shell));
  game.pending_shells.clear();
}

void launch_queued_impacts(Game& game, torvu::Scene& scene) {
  for (const auto& [point, unused, material, normal] : game.pending_impact_particles) {
    (void)unused;
    game.impact_clusters.push_back(impact_vfx::spawn(scene.graph, point, impact_profile(material),
                                                     effect_seed(point, game.game_tick),
                                                     effect_emission_texture(game), normal, game.sun_dir));
  }
  game.pending_impact_particles.clear();
}

}  // namespace varlen::client
