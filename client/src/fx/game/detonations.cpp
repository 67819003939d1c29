// The server's grenade detonations shown: the flying grenade retired, the explosion sound queued,
// and each kind's aftermath built (flash, smoke cloud, fireball and scorch, fire zone).
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <utility>

#include "client/fx/game/detonations.hpp"

#include "client/audio/occlusion.hpp"
#include "client/audio/sound_playback.hpp"
#include "client/fx/char_patch.hpp"
#include "client/fx/detonation_particles.hpp"
#include "client/fx/game_grenade_fire.hpp"
#include "client/fx/game_grenade_smoke.hpp"
#include "client/fx/zone_ageing.hpp"
#include "client/state/run/scenario_link.hpp"
#include "game/log.hpp"
#include "game/log_gate.hpp"
#include "game/scene_util.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-impl/scene/sound/context.hpp"
#include "torvu-impl/scene/sound/sound.hpp"
#include "torvu-impl/scene/transform.hpp"
#include "torvu-resource/manager.hpp"
#include "torvu-sound/context.hpp"

namespace varlen::client {

using game::f32;
using game::u32;
using game::usize;
using game::WeaponType;
using NodeHandle = torvu::Handle<torvu::Node>;

namespace detonations_cpp {

constexpr std::string_view kFireTarget = "client::game_grenade_fire";
constexpr std::string_view kFireLoop = "data/sounds/grenades/fire_loop.ogg";
constexpr glm::vec3 kWhite(1.0f);
// Fires burning at once; a further one puts out the oldest, so detonations a server repeats
// cannot stack fires without end.
constexpr usize kMaxFireZones = 32;

// The short flash or fireball of a flashbang or HE grenade: its particle nodes, gone after
// `lifetime`.
SmokeCloud burst_cloud(glm::vec3 point, std::vector<NodeHandle> nodes, f32 lifetime) {
  SmokeCloud cloud;
  cloud.position = point;
  cloud.lifetime = lifetime;
  cloud.nodes = std::move(nodes);
  return cloud;
}

// A blast's flash shell and its fragment streaks, which age with the bullet tracers.
struct Blast {
  std::string_view indicator;
  f32 radius;
  glm::vec3 shell_colour;
  f32 rise;
  u32 fragments;
  torvu::Color streak_colour;
  f32 reach, streak_life;
  glm::vec2 streak_shape;
  f32 streak_width_z;
};

void blast(EffectsState& effects, torvu::Graph& graph, glm::vec3 point, const Blast& b) {
  effects.blast_indicators.push_back(spawn_blast_indicator(graph, effects.blast_indicator_shader, effects.blast_indicator_surface,
                                                        point, b.indicator, BlastCurve::Linear, b.radius, 0.05f,
                                                        b.shell_colour));
  for (BulletTracer& s : spawn_fragment_streaks(graph, point + glm::vec3(0.0f, b.rise, 0.0f), b.fragments,
                                                b.streak_colour, b.reach, b.streak_life, b.streak_shape,
                                                b.streak_width_z))
    effects.bullet_tracers.push_back(s);
}

void flashbang(EffectsState& effects, torvu::Graph& graph, glm::vec3 point) {
  blast(effects, graph, point,
        {"FlashBlastIndicator", 19.0f, kWhite, 0.3f, 40, torvu::Color::from_rgba(255, 255, 250, 255), 2.5f, 0.18f,
         {0.5f, 0.05f}, 0.05f});
  const NodeHandle pop = build_detonation_burst(graph, DetonationBurst::FlashbangPop, point);
  const NodeHandle sparks = build_detonation_burst(graph, DetonationBurst::FlashbangSparks, point);
  effects.smoke_clouds.push_back(burst_cloud(point, {pop, sparks}, 0.9f));
}

void smoke(EffectsState& effects, ScenarioLink observer, torvu::Graph& graph, glm::vec3 point) {
  if (observer) observer.record(SmokeDeployed{point});
  SmokeVolume volume = build_smoke_volume(graph, point, 0x00CDC8C8u, 0x009B9696u, 720, 6.0f);
  SmokeCloud cloud;
  cloud.position = point;
  cloud.lifetime = 60.0f;
  cloud.nodes = std::move(volume.nodes);
  cloud.rotors = std::move(volume.rotors);
  cloud.bloom_duration = 0.8f;
  cloud.bloom_start_scale = 0.0f;
  cloud.is_smoke_wall = true;
  cloud.overlay_tint = torvu::Color::from_rgba(115, 115, 120, 255);
  cloud.overlay_radius = 6.0f;
  effects.smoke_clouds.push_back(std::move(cloud));
}

void high_explosive(EffectsState& effects, torvu::Graph& graph, glm::vec3 point) {
  if (auto patch = spawn_char_patch_below(graph, point, 0.85f, torvu::Color::from_rgba(18, 14, 12, 230)))
    effects.char_patches.push_back(std::move(*patch));
  blast(effects, graph, point,
        {"HEBlastIndicator", 15.0f, {1.0f, 0.45f, 0.08f}, 0.5f, 60, torvu::Color::from_rgba(255, 245, 180, 255), 15.0f,
         0.28f, {0.8f, 0.08f}, 0.08f});
  const NodeHandle fireball = build_detonation_burst(graph, DetonationBurst::HEFireball, point);
  const NodeHandle sparks = build_detonation_burst(graph, DetonationBurst::HESparks, point);
  effects.smoke_clouds.push_back(burst_cloud(point, {fireball, sparks}, 1.4f));
}

NodeHandle spawn_3d_loop(SoundTracker& tracker, torvu::Graph& graph, const torvu::ResourceManager& resources, glm::vec3 point) {
  std::error_code error;
  if (!std::filesystem::exists(kFireLoop, error)) return NodeHandle();
  const glm::vec3 at = point + glm::vec3(0.0f, 0.3f, 0.0f);
  const glm::vec3 listener = graph.sound_context.native().state()->listener.position;
  const OcclusionParams occlusion =
      compute_occlusion_params(graph, listener, at, audio_mix_globals().occlusion_bypass);
  const f32 gain = 0.35f * audio_mix_globals().vol_ambience * occlusion.gain;
  check_audio_f32("fire_loop.gain", gain);
  torvu::TransformBuilder transform;
  transform.with_local_position(at);
  const NodeHandle node = torvu::SoundBuilder(torvu::BaseBuilder().with_local_transform(transform.build()))
                              .with_buffer(resources.request<torvu::sound::SoundBuffer>(std::string(kFireLoop)))
                              .with_status(torvu::sound::Status::Playing)
                              .with_looping(true)
                              .with_play_once(false)
                              .with_gain(gain)
                              .with_lowpass_cutoff_hz(occlusion.cutoff_hz)
                              .with_reverb_send(0.0f)
                              .with_panning(0.0f)
                              .with_pitch(1.0)
                              .with_radius(8.0f)
                              .with_max_distance(25.0f)
                              .with_rolloff_factor(1.0f)
                              .with_spatial_blend(1.0f)
                              .with_audio_bus("Gameplay")
                              .build(graph);
  tracker.register_sound(graph, SoundClass::Ambience, node);
  return node;
}

void molotov(EffectsState& effects, SoundTracker& tracker, ScenarioLink observer, torvu::Graph& graph,
             const torvu::ResourceManager& resources, glm::vec3 point, game::log::LogGate& lines,
             game::log::GateClock::time_point now) {
  VLOG_INFO_GATED(lines, "MOLOTOV fire", now, kFireTarget, "MOLOTOV fire at ({}, {}, {})", point.x, point.y, point.z);
  if (observer) observer.record(FireZoneCreated{point});
  const std::vector<glm::vec3> tiles = game::compute_molotov_fire_tiles(graph, point);
  if (observer) {
    f32 low = tiles.empty() ? point.y : std::numeric_limits<f32>::max();
    f32 high = tiles.empty() ? point.y : std::numeric_limits<f32>::lowest();
    for (const glm::vec3& tile : tiles) low = std::min(low, tile.y), high = std::max(high, tile.y);
    observer.record(FireTilesPlaced{static_cast<u32>(tiles.size()), low, high});
  }
  if (effects.fire_zones.size() >= kMaxFireZones) {
    remove_fire_zone_nodes(graph, effects.fire_zones.front());
    effects.fire_zones.erase(effects.fire_zones.begin());
  }
  FireZone zone = build_fire_zone(graph, point, tiles);
  zone.ambient_sound = spawn_3d_loop(tracker, graph, resources, point);
  effects.fire_zones.push_back(std::move(zone));
}

}  // namespace detonations_cpp

void show_detonation(EffectsState& effects, SoundCues& cues, SoundTracker& tracker, ScenarioLink observer,
                     torvu::Graph& graph, const torvu::ResourceManager& resources, WeaponType type, glm::vec3 point,
                     game::log::LogGate& lines, game::log::GateClock::time_point now) {
  using namespace detonations_cpp;
  cues.pending_grenade_sounds.emplace_back(point, type);
  switch (type) {
    case WeaponType::Flashbang: flashbang(effects, graph, point); break;
    case WeaponType::Smoke: smoke(effects, observer, graph, point); break;
    case WeaponType::HE: high_explosive(effects, graph, point); break;
    default: molotov(effects, tracker, observer, graph, resources, point, lines, now); break;
  }
}

void spawn_bomb_explosion_effects(EffectsState& effects, torvu::Graph& graph, glm::vec3 position) {
  if (auto patch = spawn_char_patch_below(graph, position, 2.4f, torvu::Color::from_rgba(22, 16, 12, 235)))
    effects.char_patches.push_back(std::move(*patch));
  effects.blast_indicators.push_back(spawn_blast_indicator(graph, effects.blast_indicator_shader,
                                                        effects.blast_indicator_surface, position, "BombBlastShell",
                                                        BlastCurve::BombShockWave, 25.0f, 0.5f, {1.0f, 0.35f, 0.05f}));
  const EffectMaterial material = detonation_particle_material();
  const NodeHandle fireball = build_detonation_burst(graph, DetonationBurst::BombFireball, position, &material);
  const NodeHandle shockwave = build_detonation_burst(graph, DetonationBurst::BombShockwave, position, &material);
  SmokeVolume volume =
      build_smoke_volume(graph, position + glm::vec3(0.0f, 1.2f, 0.0f), 0x2D3237u, 0x1A1C1Eu, 1500, 12.5f);
  SmokeCloud cloud;
  cloud.position = position;
  cloud.lifetime = 8.0f;
  cloud.nodes = {fireball, shockwave};
  cloud.nodes.insert(cloud.nodes.end(), volume.nodes.begin(), volume.nodes.end());
  cloud.rotors = std::move(volume.rotors);
  cloud.fade_materials = std::move(volume.materials);
  cloud.bloom_duration = 8.0f;
  cloud.bloom_start_scale = 0.0f;
  cloud.overlay_radius = 12.5f;
  cloud.final_scale = 2.5f;
  cloud.fade_alpha_start_age = 3.0f;
  cloud.overlay_tint = torvu::Color::from_rgba(18, 18, 18, 255);
  effects.smoke_clouds.push_back(std::move(cloud));
}

}  // namespace varlen::client
