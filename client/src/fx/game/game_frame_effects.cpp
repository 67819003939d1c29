/*
 * Runs the timed world effects of a frame: breaking glass, smoke, blasts, fire, and what shots
 * leave behind. The records sit in vectors on Game and refer to scene graph nodes by handle, so a
 * record and its nodes have to go together. The update functions step the records and drop the
 * finished ones, while reset_round_visuals empties its vectors at once and restores the panes.
 * Shell and fire sounds are collected during the ageing pass and started after it.
 */
#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "client/app/game_struct.hpp"
#include "client/audio/audio_gains.hpp"
#include "client/scenario/test_input.hpp"
#include "client/audio/sound_playback.hpp"
#include "client/fx/game/game_shot_launch.hpp"
#include "client/fx/glass_shards.hpp"
#include "client/fx/zone_ageing.hpp"
#include "client/map/custom_shaders.hpp"
#include "client/tick/game/tick_stages.hpp"
#include "game/glass.hpp"
#include "game/log.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-resource/manager.hpp"
#include "torvu-impl/scene/scene.hpp"

namespace varlen::client {

namespace game_frame_effects_cpp {

constexpr std::string_view kGlassTarget = "client::glass";
constexpr std::string_view kFireTick = "data/sounds/grenades/molotov_tick.ogg";
// Goes only into the event recorded for a test player; nothing here takes health from anyone.
constexpr f32 kFireTickDamage = 21.0f;
constexpr f32 kShellGain = 0.251f;

// Steps every record, keeping the live ones in their order.
template <class T, class Step>
void age_all(std::vector<T>& records, Step&& step) {
  // The predicate runs once per record, so a step advances its effect exactly once. The step must
  // not add to or remove from the vector being aged, as that would upset the erase in progress. A
  // false result discards the record with its handles, so nodes still in the graph can't be
  // reached through it afterwards.
  std::erase_if(records, [&](T& record) { return !step(record); });
}

// An empty result is not an error: the shards are then spawned without this shader.
std::optional<Res<torvu::Shader>> glass_shader(Game& game) {
  if (!game.custom_shaders) return std::nullopt;
  auto shader = game.custom_shaders->get_or_load_shader("glass_window");
  if (!shader) return std::nullopt;
  return *shader;
}

// Hides the whole pane and takes its collider and static body out of the world.
void remove_pane(torvu::Graph& graph, game::GlassPane& pane) {
  // The mesh is only hidden, because reset_round_visuals shows the same node again, while the
  // collider is removed and rebuilt there.
  pane.alive = false;
  if (effect_node_lives(graph, pane.mesh_handle)) graph[pane.mesh_handle].base_mut().set_visibility(false);
  if (!effect_node_lives(graph, pane.collider_handle)) return;
  // The body is known only as the collider's parent, so its handle has to be read before the
  // collider is removed.
  const NodeHandle body = graph[pane.collider_handle].base().parent();
  graph.remove_node(pane.collider_handle);
  if (effect_node_lives(graph, body)) graph.remove_node(body);
}

void shatter(Game& game, torvu::Scene& scene, const torvu::ResourceManager& resources,
             const PendingGlassBreak& received) {
  const PendingGlassBreak pending = glass::sanitized(received);
  // The id is noted before the lookup, so a second break of the same pane does nothing until
  // reset_round_visuals clears the set. An id that matches no pane is noted too.
  if (!game.scene_shattered_pane_ids.insert(pending.pane_id).second) return;
  const auto pane = std::ranges::find(game.glass_registry.panes, pending.pane_id, &game::GlassPane::id);
  if (pane == game.glass_registry.panes.end()) return;
  torvu::Graph& graph = scene.graph;
  remove_pane(graph, *pane);
  const std::vector<glass::ShardCell> cells = glass::fracture(*pane, pending);
  const auto shader = glass_shader(game);
  // Shards of earlier panes may still be in the vector, so the log counts from here: 12 before and
  // 20 after gives 8 shards.
  const usize first = game.glass_shards.size();
  for (const glass::ShardCell& cell : cells) game.glass_shards.push_back(glass::spawn_shard(graph, *pane, cell, shader));
  VLOG_INFO(kGlassTarget, "GLASS: pane_id={} shattered → {} shards (impact_local_xy=[{:.2f},{:.2f}], seed={})",
            pending.pane_id, game.glass_shards.size() - first, pending.impact_local_xy.x, pending.impact_local_xy.y,
            pending.seed);
  play_3d(graph, game.sound_tracker, resources, SoundClass::SurfaceImpact, glass::shatter_sound_path(pending.seed),
          glass::pane_point(*pane, pending.impact_local_xy));
}

// Returns the bag to draw from and sets the family used in the file name, so the two always match.
// Families are string literals, so the view stays valid after the call. A new weapon that ejects
// shells needs a case here, or its first shell contact panics.
ShuffleBag& shell_bank(Game& game, WeaponType weapon, std::string_view& family) {
  switch (weapon) {
    case WeaponType::Pistol:
    case WeaponType::SMG:
      family = "small";
      return game.sound_cues.shell_hit_rr_small;
    case WeaponType::BigPistol:
    case WeaponType::Rifle:
      family = "rifle";
      return game.sound_cues.shell_hit_rr_rifle;
    case WeaponType::Shotgun:
      family = "shotgun";
      return game.sound_cues.shell_hit_rr_shotgun;
    case WeaponType::Sniper:
      family = "sniper";
      return game.sound_cues.shell_hit_rr_sniper;
    default:
      torvu::panic(fmt::format("internal error: entered unreachable code: shell_eject::spawn returns None for "
                               "non-firing weapons, so no Shell with weapon_type {} should exist",
                               static_cast<int>(weapon)));
  }
}

void play_shell_drops(Game& game, torvu::Scene& scene, const torvu::ResourceManager& resources,
                      const std::vector<ShellContact>& contacts) {
  for (const ShellContact& contact : contacts) {
    std::string_view family;
    ShuffleBag& bag = shell_bank(game, contact.weapon_type, family);
    // The file numbers start at 1 and the picks at 0: a Rifle shell with pick 2 plays
    // shell_rifle_3.ogg.
    const std::string path = fmt::format("data/sounds/weapons/shell_{}_{}.ogg", family, bag.pick(5) + 1);
    // The local player's shells play at half gain: with a file gain of 1.0 that is 0.251 * 0.5 =
    // 0.1255, against 0.251 for the others.
    const f32 gain = audio_gain(sound_stem_of_path(path)) * kShellGain * (contact.is_local ? 0.5f : 1.0f);
    spawn_3d(scene.graph, game.sound_tracker, SoundClass::SurfaceImpact,
             resources.request<torvu::sound::SoundBuffer>(path), contact.point, gain, 1.0);
  }
}

}  // namespace game_frame_effects_cpp

// Nodes are removed before their vector is cleared, since the records hold the only handles used
// here to find them.
void reset_round_visuals(Game& game, torvu::Scene& scene) {
  torvu::Graph& graph = scene.graph;
  for (Grenade& g : game.grenades) {
    remove_effect_node(graph, g.handle);
    remove_effect_node(graph, g.shadow_handle);
  }
  game.grenades.clear();
  for (SmokeCloud& cloud : game.smoke_clouds) remove_smoke_cloud_nodes(graph, cloud);
  game.smoke_clouds.clear();
  for (FireZone& zone : game.fire_zones) remove_fire_zone_nodes(graph, zone);
  game.fire_zones.clear();
  for (MuzzleFlash& flash : game.muzzle_flashes) {
    remove_effect_node(graph, flash.mesh_handle);
    remove_effect_node(graph, flash.light_handle);
  }
  game.muzzle_flashes.clear();
  for (BulletTracer& tracer : game.bullet_tracers) remove_effect_node(graph, tracer.node);
  game.bullet_tracers.clear();
  for (ImpactCluster& cluster : game.impact_clusters)
    for (Chip& chip : cluster.chips) remove_effect_node(graph, chip.handle);
  game.impact_clusters.clear();
  for (BulletHole& hole : game.bullet_holes) remove_effect_node(graph, hole.handle);
  game.bullet_holes.clear();
  for (CharPatch& patch : game.char_patches) remove_effect_node(graph, patch.handle);
  game.char_patches.clear();
  for (Shell& shell : game.shells) remove_effect_node(graph, shell.handle);
  game.shells.clear();
  for (GroundGun& gun : game.ground_guns) remove_effect_node(graph, gun.handle);
  game.ground_guns.clear();
  game.latest_dropped_weapons.clear();
  game.pickup_target.reset();
  for (GlassShard& shard : game.glass_shards) remove_effect_node(graph, shard.body);
  game.glass_shards.clear();
  for (game::GlassPane& pane : game.glass_registry.panes) {
    if (effect_node_lives(graph, pane.mesh_handle)) graph[pane.mesh_handle].base_mut().set_visibility(true);
    // A pane that was never broken still has its collider, and rebuilding that one would leave two
    // in the same place.
    if (!effect_node_lives(graph, pane.collider_handle)) (void)game::rebuild_pane_collider(graph, pane);
  }
  for (game::GlassPane& pane : game.glass_registry.panes) pane.alive = true;
  // A break still queued would shatter a pane just restored, and an id left in the set would keep
  // its pane from breaking again.
  game.pending_glass_breaks.clear();
  game.scene_shattered_pane_ids.clear();
  game.pending_clear_round_visuals = false;
}

void update_glass(Game& game, torvu::Scene& scene, const torvu::ResourceManager& resources, f32 dt) {
  using namespace game_frame_effects_cpp;
  if (!game.pending_glass_breaks.empty()) {
    std::vector<PendingGlassBreak> breaks;
    // The queue is emptied into a local list before any pane is shattered. The swap back
    // afterwards returns the cleared buffer, so its capacity serves later breaks.
    breaks.swap(game.pending_glass_breaks);
    for (const PendingGlassBreak& pending : breaks) shatter(game, scene, resources, pending);
    breaks.clear();
    game.pending_glass_breaks.swap(breaks);
    // Trimming is needed only when new shards may have been added. They are then aged below in the
    // same call, with the full dt.
    glass::trim_shards(scene.graph, game.glass_shards);
  }
  glass::age_shards(scene.graph, game.glass_shards, dt);
}

void update_smoke_blast_and_fire(Game& game, torvu::Scene& scene, const torvu::ResourceManager& resources, f32 dt) {
  using namespace game_frame_effects_cpp;
  torvu::Graph& graph = scene.graph;
  age_all(game.smoke_clouds, [&](SmokeCloud& cloud) { return step_smoke_cloud(graph, cloud, dt); });
  age_all(game.blast_indicators, [&](BlastIndicator& b) { return step_blast_indicator(graph, b, dt); });
  const game::PlayerState& player = game.player.state;
  // A dead player has no standing position, so the fire zones are stepped without one.
  const std::optional<glm::vec3> standing =
      player.is_alive ? std::optional<glm::vec3>(player.position.vec()) : std::nullopt;
  std::vector<glm::vec3> ticks;
  age_all(game.fire_zones, [&](FireZone& zone) {
    const FireZoneStep step = step_fire_zone(graph, zone, dt, standing);
    if (step.feedback) {
      // The position is copied because the zone itself may be erased at the end of this pass. Two
      // zones giving feedback in one frame lead to two sounds.
      ticks.push_back(zone.position);
      if (game.harness.test_player) game.harness.test_player->record_event(FireDamageTick{kFireTickDamage});
    }
    return step.alive;
  });
  for (const glm::vec3 p : ticks) play_3d(graph, game.sound_tracker, resources, SoundClass::Grenade, kFireTick, p);
}

// Existing effects age first and the queued ones are launched last, so a new shell, flash or
// tracer gets its first step on the next call instead of losing dt at birth.
void update_shot_effects(Game& game, torvu::Scene& scene, const torvu::ResourceManager& resources, f32 dt) {
  using namespace game_frame_effects_cpp;
  torvu::Graph& graph = scene.graph;
  age_all(game.muzzle_flashes, [&](MuzzleFlash& f) { return step_muzzle_flash(graph, f, dt); });
  age_all(game.bullet_tracers, [&](BulletTracer& t) { return step_tracer(graph, t, dt); });
  age_all(game.impact_clusters, [&](ImpactCluster& c) { return impact_vfx::step(graph, c, dt); });
  std::vector<ShellContact> contacts;
  age_all(game.shells, [&](Shell& shell) {
    std::optional<ShellContact> contact;
    const bool live = shell_eject::step(graph, shell, dt, contact);
    // Taken whether or not the shell lives on, so a contact in its last step is still heard.
    if (contact) contacts.push_back(*contact);
    return live;
  });
  play_shell_drops(game, scene, resources, contacts);
  age_all(game.bullet_holes, [&](BulletHole& h) { return step_bullet_hole(graph, h, dt); });
  age_all(game.char_patches, [&](CharPatch& p) { return step_char_patch(graph, p, dt); });

  launch_queued_shells(game, scene);
  launch_queued_muzzle_flash(game, scene);
  game.update_sfx(scene, resources, dt);
  launch_queued_tracers(game, scene);
}

}  // namespace varlen::client
