/*
 * Advances the temporary effects held in EffectsState on each update and clears them between
 * rounds. The update functions pass each kind's list through one helper, which drops a record once
 * its step reports that it has ended. Glass breaks wait in a queue until update_glass turns each
 * into a hidden pane, a set of shards and a sound. Records hold the handles of their scene nodes,
 * so a round reset removes the nodes before it discards the records.
 */
#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "client/fx/game/frame_effects.hpp"

#include "client/fx/effect_mesh.hpp"
#include "client/fx/game/shot_launch.hpp"
#include "client/fx/glass_shards.hpp"
#include "client/fx/zone_ageing.hpp"
#include "client/state/run/scenario_link.hpp"
#include "client/state/shown/sound_link.hpp"
#include "game/glass.hpp"
#include "game/log.hpp"
#include "game/log_gate.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-resource/manager.hpp"

namespace varlen::client {

using game::f32;
using game::usize;
using game::WeaponType;
using NodeHandle = torvu::Handle<torvu::Node>;

namespace frame_effects_cpp {

constexpr std::string_view kGlassTarget = "client::glass";
constexpr std::string_view kFireTick = "data/sounds/grenades/molotov_tick.ogg";
// Reported to the observer with each fire tick; no health is changed here.
constexpr f32 kFireTickDamage = 21.0f;
// Base loudness of a dropped shell. The local player's own shells play at half of it, 0.1255.
constexpr f32 kShellGain = 0.251f;

// Steps every record, keeping the live ones in their order.
template <class T, class Step>
void age_all(std::vector<T>& records, Step&& step) {
  // A step returns true to keep its record. It must not add to or remove from the vector being
  // stepped, as that would upset the erase in progress.
  std::erase_if(records, [&](T& record) { return !step(record); });
}

// Hides the whole pane and takes its collider and static body out of the world.
void remove_pane(torvu::Graph& graph, game::GlassPane& pane) {
  // Set before the node checks, so the pane counts as broken even if its nodes are already gone.
  pane.alive = false;
  // The mesh is hidden, not removed, so that reset_round_visuals can simply show it again.
  if (effect_node_lives(graph, pane.mesh_handle)) graph[pane.mesh_handle].base_mut().set_visibility(false);
  if (!effect_node_lives(graph, pane.collider_handle)) return;
  // The parent has to be read while the collider still exists; afterwards there is no way from the
  // pane to its body.
  const NodeHandle body = graph[pane.collider_handle].base().parent();
  graph.remove_node(pane.collider_handle);
  if (effect_node_lives(graph, body)) graph.remove_node(body);
}

void shatter(EffectsState& effects, SoundLink sounds, game::GlassRegistry& registry, const GlassShader& glass_shader,
             torvu::Scene& scene, const PendingGlassBreak& received,
             game::log::LogGate& lines, game::log::GateClock::time_point now) {
  // Everything below uses this sanitized copy, not the received values.
  const PendingGlassBreak pending = glass::sanitized(received);
  // The first break of a pane wins, and repeats do nothing until clear_round_effects empties the
  // set. An id is recorded even if the registry turns out not to hold it.
  if (!effects.scene_shattered_pane_ids.insert(pending.pane_id).second) return;
  const auto pane = std::ranges::find(registry.panes, pending.pane_id, &game::GlassPane::id);
  if (pane == registry.panes.end()) return;
  torvu::Graph& graph = scene.graph;
  remove_pane(graph, *pane);
  const std::vector<glass::ShardCell> cells = glass::fracture(*pane, pending);
  const auto shader = glass_shader();
  // Remembers the old count so the log can tell how many shards this break added: 12 before and 30
  // after gives 18.
  const usize first = effects.glass_shards.size();
  for (const glass::ShardCell& cell : cells) effects.glass_shards.push_back(glass::spawn_shard(graph, *pane, cell, shader));
  VLOG_INFO_GATED(lines, "GLASS", now, kGlassTarget, "GLASS: pane_id={} shattered → {} shards (impact_local_xy=[{:.2f},{:.2f}], seed={})",
            pending.pane_id, effects.glass_shards.size() - first, pending.impact_local_xy.x, pending.impact_local_xy.y,
            pending.seed);
  sounds.play_3d(SoundClass::SurfaceImpact, glass::shatter_sound_path(pending.seed),
                 glass::pane_point(*pane, pending.impact_local_xy));
}

void play_shell_drops(FxSoundCues& cues, const std::vector<ShellContact>& contacts) {
  for (const ShellContact& contact : contacts)
    cues.picked.push_back(PickedSound{ShellDropPick{contact.weapon_type}, SoundClass::SurfaceImpact, contact.point,
                                      kShellGain * (contact.is_local ? 0.5f : 1.0f)});
}

}  // namespace frame_effects_cpp

// Removes the nodes of every effect list, then replaces the whole state. A new kind of effect with
// nodes needs its own loop here, or its nodes would stay in the scene with no record.
void clear_round_effects(EffectsState& effects, torvu::Graph& graph) {
  for (SmokeCloud& cloud : effects.smoke_clouds) remove_smoke_cloud_nodes(graph, cloud);
  for (FireZone& zone : effects.fire_zones) remove_fire_zone_nodes(graph, zone);
  for (MuzzleFlash& flash : effects.muzzle_flashes) {
    remove_effect_node(graph, flash.mesh_handle);
    remove_effect_node(graph, flash.light_handle);
  }
  for (BulletTracer& tracer : effects.bullet_tracers) remove_effect_node(graph, tracer.node);
  for (ImpactCluster& cluster : effects.impact_clusters)
    for (Chip& chip : cluster.chips) remove_effect_node(graph, chip.handle);
  for (BulletHole& hole : effects.bullet_holes) remove_effect_node(graph, hole.handle);
  for (CharPatch& patch : effects.char_patches) remove_effect_node(graph, patch.handle);
  for (BlastIndicator& indicator : effects.blast_indicators) remove_effect_node(graph, indicator.node);
  for (Shell& shell : effects.shells) remove_effect_node(graph, shell.handle);
  for (GlassShard& shard : effects.glass_shards) remove_effect_node(graph, shard.body);
  // Only the resources made once are carried over; the rest, including queued glass breaks and the
  // shattered pane ids, starts at its defaults. A further resource of that kind must be moved here
  // too, or it is lost at the first reset.
  EffectsState fresh;
  fresh.vfx_emission_tex = std::move(effects.vfx_emission_tex);
  fresh.blast_indicator_shader = std::move(effects.blast_indicator_shader);
  fresh.blast_indicator_surface = std::move(effects.blast_indicator_surface);
  effects = std::move(fresh);
}

// Breaks are handled before ageing, so new shards already take their first step of dt in this
// call.
void update_glass(EffectsState& effects, SoundLink sounds, game::GlassRegistry& panes,
                  const GlassShader& glass_shader, torvu::Scene& scene, f32 dt,
                  game::log::LogGate& lines, game::log::GateClock::time_point now) {
  using namespace frame_effects_cpp;
  if (!effects.pending_glass_breaks.empty()) {
    std::vector<PendingGlassBreak> breaks;
    // Takes the queue out, so the loop walks a vector that shatter cannot reach through effects.
    breaks.swap(effects.pending_glass_breaks);
    for (const PendingGlassBreak& pending : breaks) shatter(effects, sounds, panes, glass_shader, scene, pending, lines, now);
    breaks.clear();
    // Gives the emptied vector back so its capacity is reused. This relies on shatter queueing no
    // breaks of its own, since the swap would discard them.
    effects.pending_glass_breaks.swap(breaks);
    // Trimmed once after all the breaks, and only on calls that had some, as shards are added
    // nowhere else here.
    glass::trim_shards(scene.graph, effects.glass_shards);
  }
  glass::age_shards(scene.graph, effects.glass_shards, dt);
}

void update_smoke_blast_and_fire(EffectsState& effects, SoundLink sounds, const game::PlayerState& local_player,
                                 ScenarioLink observer, torvu::Scene& scene, f32 dt) {
  using namespace frame_effects_cpp;
  torvu::Graph& graph = scene.graph;
  age_all(effects.smoke_clouds, [&](SmokeCloud& cloud) { return step_smoke_cloud(graph, cloud, dt); });
  age_all(effects.blast_indicators, [&](BlastIndicator& b) { return step_blast_indicator(graph, b, dt); });
  const game::PlayerState& player = local_player;
  // A dead player has no standing position, so the fire zones are stepped without one.
  const std::optional<glm::vec3> standing =
      player.is_alive ? std::optional<glm::vec3>(player.position.vec()) : std::nullopt;
  std::vector<glm::vec3> ticks;
  age_all(effects.fire_zones, [&](FireZone& zone) {
    const FireZoneStep step = step_fire_zone(graph, zone, dt, standing);
    if (step.feedback) {
      // The tick is noted before the zone's fate is returned, so a zone ending in this very step
      // is still heard.
      ticks.push_back(zone.position);
      if (observer) observer.record(FireDamageTick{kFireTickDamage});
    }
    return step.alive;
  });
  // Each zone that gave feedback plays its own sound, so two overlapping fires can tick together.
  for (const glm::vec3 p : ticks) sounds.play_3d(SoundClass::Grenade, kFireTick, p);
}

void age_shot_effects(EffectsState& effects, FxSoundCues& cues, torvu::Scene& scene, f32 dt) {
  using namespace frame_effects_cpp;
  torvu::Graph& graph = scene.graph;
  age_all(effects.muzzle_flashes, [&](MuzzleFlash& f) { return step_muzzle_flash(graph, f, dt); });
  age_all(effects.bullet_tracers, [&](BulletTracer& t) { return step_tracer(graph, t, dt); });
  age_all(effects.impact_clusters, [&](ImpactCluster& c) { return impact_vfx::step(graph, c, dt); });
  // Gathers the contacts of all shells first; play_shell_drops then queues them as cues in one go.
  std::vector<ShellContact> contacts;
  age_all(effects.shells, [&](Shell& shell) {
    std::optional<ShellContact> contact;
    const bool live = shell_eject::step(graph, shell, dt, contact);
    // Taken even when the shell ends in the same step, so its drop is still heard.
    if (contact) contacts.push_back(*contact);
    return live;
  });
  play_shell_drops(cues, contacts);
  age_all(effects.bullet_holes, [&](BulletHole& h) { return step_bullet_hole(graph, h, dt); });
  age_all(effects.char_patches, [&](CharPatch& p) { return step_char_patch(graph, p, dt); });
}

// Clearing comes first and also forgets the shattered ids, without which a restored pane could not
// break again in the new round.
void reset_round_visuals(EffectsState& effects, game::GlassRegistry& glass, torvu::Graph& graph) {
  clear_round_effects(effects, graph);
  for (game::GlassPane& pane : glass.panes) {
    if (effect_node_lives(graph, pane.mesh_handle)) graph[pane.mesh_handle].base_mut().set_visibility(true);
    // A pane that kept its collider is left alone; only a missing one is rebuilt, so unbroken
    // glass does not get a second.
    if (!effect_node_lives(graph, pane.collider_handle)) (void)game::rebuild_pane_collider(graph, pane);
  }
  for (game::GlassPane& pane : glass.panes) pane.alive = true;
}

}  // namespace varlen::client
