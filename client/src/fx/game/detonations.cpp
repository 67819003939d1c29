// The server's grenade detonations shown: the flying grenade retired, the explosion sound queued,
// and each kind's aftermath built (flash, smoke cloud, fireball and scorch, fire zone).
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "client/fx/game/detonations.hpp"

#include "client/fx/char_patch.hpp"
#include "client/fx/detonation_particles.hpp"
#include "client/fx/game_grenade_fire.hpp"
#include "client/fx/game_grenade_smoke.hpp"
#include "client/fx/zone_ageing.hpp"
#include "client/state/run/scenario_link.hpp"
#include "client/state/shown/sound_link.hpp"
#include "game/log.hpp"
#include "game/log_gate.hpp"
#include "game/scene_util.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-impl/scene/transform.hpp"

namespace varlen::client {

using game::f32;
using game::u32;
using game::usize;
using game::WeaponType;
using NodeHandle = torvu::Handle<torvu::Node>;

namespace detonations_cpp {

// Log target under which the molotov line is written.
constexpr std::string_view kFireTarget = "client::game_grenade_fire";
constexpr std::string_view kFireLoop = "data/sounds/grenades/fire_loop.ogg";
constexpr glm::vec3 kWhite(1.0f);
// Fires burning at once; a further one puts out the oldest, so detonations a server repeats
// cannot stack fires without end.
constexpr usize kMaxFireZones = 32;

// The short flash or fireball of a flashbang or HE grenade: its particle nodes, gone after
// `lifetime`.
SmokeCloud burst_cloud(glm::vec3 point, std::vector<NodeHandle> nodes, f32 lifetime) {
  // Stored as a smoke cloud so that the step which ages smoke also ends the burst. Fields not set
  // here keep their defaults, so it is not marked as a smoke wall.
  SmokeCloud cloud;
  cloud.position = point;
  cloud.lifetime = lifetime;
  cloud.nodes = std::move(nodes);
  return cloud;
}

// A blast's flash shell and its fragment streaks, which age with the bullet tracers.
struct Blast {
  // A view, not a copy: the text must outlive the Blast. Both callers pass literals.
  std::string_view indicator;
  f32 radius;
  glm::vec3 shell_colour;
  // Lifts the start of the streaks above the blast point; the shell itself stays at the point.
  f32 rise;
  u32 fragments;
  torvu::Color streak_colour;
  f32 reach, streak_life;
  glm::vec2 streak_shape;
  f32 streak_width_z;
};

// Needs the shader and surface that load_blast_indicator puts into the effects. The streaks go
// into bullet_tracers, so age_shot_effects steps them without a list of their own.
void blast(EffectsState& effects, torvu::Graph& graph, glm::vec3 point, const Blast& b) {
  effects.blast_indicators.push_back(spawn_blast_indicator(graph, effects.blast_indicator_shader, effects.blast_indicator_surface,
                                                        point, b.indicator, BlastCurve::Linear, b.radius, 0.05f,
                                                        b.shell_colour));
  for (BulletTracer& s : spawn_fragment_streaks(graph, point + glm::vec3(0.0f, b.rise, 0.0f), b.fragments,
                                                b.streak_colour, b.reach, b.streak_life, b.streak_shape,
                                                b.streak_width_z))
    effects.bullet_tracers.push_back(s);
}

// The braces fill Blast by position, here and in high_explosive, so moving a field in the struct
// means moving the values in both calls.
void flashbang(EffectsState& effects, torvu::Graph& graph, glm::vec3 point) {
  blast(effects, graph, point,
        {"FlashBlastIndicator", 19.0f, kWhite, 0.3f, 40, torvu::Color::from_rgba(255, 255, 250, 255), 2.5f, 0.18f,
         {0.5f, 0.05f}, 0.05f});
  const NodeHandle pop = build_detonation_burst(graph, DetonationBurst::FlashbangPop, point);
  const NodeHandle sparks = build_detonation_burst(graph, DetonationBurst::FlashbangSparks, point);
  // Both particle nodes share one record and one lifetime of 0.9, well beyond the 0.18 of the
  // streaks.
  effects.smoke_clouds.push_back(burst_cloud(point, {pop, sparks}, 0.9f));
}

// The observer is optional and is told of the smoke before anything is built.
void smoke(EffectsState& effects, ScenarioLink observer, torvu::Graph& graph, glm::vec3 point) {
  if (observer) observer.record(SmokeDeployed{point});
  // The 6.0 passed last is repeated as overlay_radius below; a change to one calls for the same
  // change to the other.
  SmokeVolume volume = build_smoke_volume(graph, point, 0x00CDC8C8u, 0x009B9696u, 720, 6.0f);
  SmokeCloud cloud;
  cloud.position = point;
  cloud.lifetime = 60.0f;
  cloud.nodes = std::move(volume.nodes);
  cloud.rotors = std::move(volume.rotors);
  cloud.bloom_duration = 0.8f;
  cloud.bloom_start_scale = 0.0f;
  // The bursts and the bomb's smoke built in this file leave this flag at its default; only the
  // smoke grenade sets it.
  cloud.is_smoke_wall = true;
  cloud.overlay_tint = torvu::Color::from_rgba(115, 115, 120, 255);
  cloud.overlay_radius = 6.0f;
  effects.smoke_clouds.push_back(std::move(cloud));
}

void high_explosive(EffectsState& effects, torvu::Graph& graph, glm::vec3 point) {
  // The patch is optional: when none comes back, the blast and fireball still appear without a
  // scorch mark.
  if (auto patch = spawn_char_patch_below(graph, point, 0.85f, torvu::Color::from_rgba(18, 14, 12, 230)))
    effects.char_patches.push_back(std::move(*patch));
  blast(effects, graph, point,
        {"HEBlastIndicator", 15.0f, {1.0f, 0.45f, 0.08f}, 0.5f, 60, torvu::Color::from_rgba(255, 245, 180, 255), 15.0f,
         0.28f, {0.8f, 0.08f}, 0.08f});
  const NodeHandle fireball = build_detonation_burst(graph, DetonationBurst::HEFireball, point);
  const NodeHandle sparks = build_detonation_burst(graph, DetonationBurst::HESparks, point);
  effects.smoke_clouds.push_back(burst_cloud(point, {fireball, sparks}, 1.4f));
}

// The tiles are computed once and serve both the observer's report and the fire zone, so the two
// agree. The observer receives FireZoneCreated before FireTilesPlaced.
void molotov(EffectsState& effects, SoundLink sounds, ScenarioLink observer, torvu::Graph& graph, glm::vec3 point,
             game::log::LogGate& lines,
             game::log::GateClock::time_point now) {
  VLOG_INFO_GATED(lines, "MOLOTOV fire", now, kFireTarget, "MOLOTOV fire at ({}, {}, {})", point.x, point.y, point.z);
  if (observer) observer.record(FireZoneCreated{point});
  const std::vector<glm::vec3> tiles = game::compute_molotov_fire_tiles(graph, point);
  if (observer) {
    // With no tiles both heights fall back to the detonation's own. Otherwise they start at the
    // opposite extremes so that the first tile replaces both: tiles at 0.0, 0.4 and -0.2 report 3,
    // -0.2 and 0.4.
    f32 low = tiles.empty() ? point.y : std::numeric_limits<f32>::max();
    f32 high = tiles.empty() ? point.y : std::numeric_limits<f32>::lowest();
    for (const glm::vec3& tile : tiles) low = std::min(low, tile.y), high = std::max(high, tile.y);
    observer.record(FireTilesPlaced{static_cast<u32>(tiles.size()), low, high});
  }
  // Tested before the new zone is added, so 32 zones become 31 and then 32 again. The front is the
  // oldest because zones are added at the back and ageing keeps their order.
  if (effects.fire_zones.size() >= kMaxFireZones) {
    // The nodes go first, since erasing the record loses their handles.
    remove_fire_zone_nodes(graph, effects.fire_zones.front());
    effects.fire_zones.erase(effects.fire_zones.begin());
  }
  FireZone zone = build_fire_zone(graph, point, tiles);
  // The result is kept in the zone, tying the loop to the fire it belongs to.
  zone.ambient_sound = sounds.play_fire_loop(kFireLoop, point);
  effects.fire_zones.push_back(std::move(zone));
}

}  // namespace detonations_cpp

// Queues the sound for whatever type arrives, then builds that type's aftermath. Types other than
// the three named burn as a molotov, so a new kind of grenade needs its own case.
void show_detonation(EffectsState& effects, FxSoundCues& cues, SoundLink sounds, ScenarioLink observer,
                     torvu::Graph& graph, WeaponType type, glm::vec3 point,
                     game::log::LogGate& lines, game::log::GateClock::time_point now) {
  using namespace detonations_cpp;
  cues.pending_grenade_sounds.emplace_back(point, type);
  switch (type) {
    case WeaponType::Flashbang: flashbang(effects, graph, point); break;
    case WeaponType::Smoke: smoke(effects, observer, graph, point); break;
    case WeaponType::HE: high_explosive(effects, graph, point); break;
    default: molotov(effects, sounds, observer, graph, point, lines, now); break;
  }
}

// Unlike show_detonation, it queues no sound, and it adds no fragment streaks. It spawns its shell
// directly because blast fixes the linear curve and the 0.05 that differ here.
void spawn_bomb_explosion_effects(EffectsState& effects, torvu::Graph& graph, glm::vec3 position) {
  if (auto patch = spawn_char_patch_below(graph, position, 2.4f, torvu::Color::from_rgba(22, 16, 12, 235)))
    effects.char_patches.push_back(std::move(*patch));
  effects.blast_indicators.push_back(spawn_blast_indicator(graph, effects.blast_indicator_shader,
                                                        effects.blast_indicator_surface, position, "BombBlastShell",
                                                        BlastCurve::BombShockWave, 25.0f, 0.5f, {1.0f, 0.35f, 0.05f}));
  // One material is made for both bursts; the grenade bursts pass none.
  const EffectMaterial material = detonation_particle_material();
  const NodeHandle fireball = build_detonation_burst(graph, DetonationBurst::BombFireball, position, &material);
  const NodeHandle shockwave = build_detonation_burst(graph, DetonationBurst::BombShockwave, position, &material);
  // The smoke is built 1.2 above the blast, while the cloud's recorded position stays at the blast
  // itself.
  SmokeVolume volume =
      build_smoke_volume(graph, position + glm::vec3(0.0f, 1.2f, 0.0f), 0x2D3237u, 0x1A1C1Eu, 1500, 12.5f);
  SmokeCloud cloud;
  cloud.position = position;
  cloud.lifetime = 8.0f;
  // The bursts and the smoke share one record, so a single lifetime of 8.0 governs them all.
  cloud.nodes = {fireball, shockwave};
  cloud.nodes.insert(cloud.nodes.end(), volume.nodes.begin(), volume.nodes.end());
  cloud.rotors = std::move(volume.rotors);
  // Kept so that the smoke's materials can be faded; the fade's start age of 3.0 lies 5.0 before
  // the end of the lifetime.
  cloud.fade_materials = std::move(volume.materials);
  // Equal to the lifetime, whereas the smoke grenade blooms for 0.8 of its 60.
  cloud.bloom_duration = 8.0f;
  cloud.bloom_start_scale = 0.0f;
  cloud.overlay_radius = 12.5f;
  cloud.final_scale = 2.5f;
  cloud.fade_alpha_start_age = 3.0f;
  cloud.overlay_tint = torvu::Color::from_rgba(18, 18, 18, 255);
  effects.smoke_clouds.push_back(std::move(cloud));
}

}  // namespace varlen::client
