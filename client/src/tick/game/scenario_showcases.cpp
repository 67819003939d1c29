/*
 * Runs the scripted showcases that a test scenario's name selects: spawned axis cubes and foliage,
 * a left-right sound test, and a probe that plays beacons around the listener under changing audio
 * layers. Progress lives in ShowcaseState between calls, so the functions can be called repeatedly
 * and act when a flag, slot or timer says so. The probe overrides the global reverb, the occlusion
 * bypass and the \"Gameplay\" bus gain, and remembers the earlier reverb and gain for
 * restore_probe_layers to write back.
 */
#include "client/tick/game/scenario_showcases.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "client/showcase/showcase.hpp"
#include "client/state/connection/map_scene.hpp"
#include "client/state/run/showcase_state.hpp"
#include "client/state/shown/sound_link.hpp"
#include "game/log.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-resource/manager.hpp"
#include "torvu-sound/bus.hpp"
#include "torvu-sound/context.hpp"

namespace varlen::client {

namespace scenario_showcases_cpp {

using game::f32;
using game::f64;
using game::i32;
using game::u32;
using game::u8;

constexpr std::string_view kCameraTarget = "client::game_camera";
constexpr std::string_view kProbeTarget = "client::spatial_audio_probe";
constexpr std::string_view kShotPath = "data/sounds/weapons/ak47-2.ogg";
constexpr std::string_view kGameplayBus = "Gameplay";

// The HRTF test: a sync sound at 0.1 s, five shots 4 m to the right from 0.9 s and five to the
// left from 2.6 s, 0.2 s apart.
constexpr f64 kSyncAt = 0.1;
// Each window includes its start and excludes its end, so 1.0 s at 0.2 s spacing yields slots 0 to
// 4.
constexpr f64 kRightFrom = 0.9, kRightTo = 1.9;
constexpr f64 kLeftFrom = 2.6, kLeftTo = 3.6;
constexpr f64 kShotSpacing = 0.2;
constexpr f32 kSideDistance = 4.0f;

constexpr f32 kBeaconPeriod = 1.3f;
// Distances from the listener; the far one is used in the second phase of the occlusion mode.
constexpr f32 kNearBeacon = 5.0f;
constexpr f32 kFarBeacon = 25.0f;
// The order must match the `directions` array in fire_beacon, as one index reads both.
constexpr std::string_view kDirectionLabels[] = {"RIGHT", "LEFT", "FRONT", "BACK", "UP", "DOWN"};

// The mix settings of one probe mode: the reverb level, the gain of the \"Gameplay\" bus, which
// carries the direct sound, and whether occlusion is switched off.
struct ProbeLayers {
  std::string_view label;
  f32 reverb;
  f32 gameplay_gain;
  bool occlusion_bypass;
};

// Each mode isolates a part of the mix: zero reverb leaves the direct sound, a gain of 0.03 beside
// a reverb of 2.5 leaves mostly the reverb, and occlusion works just where the bypass is false.
ProbeLayers layers_of(ProbeMode mode) {
  const std::string_view label = probe_mode_label(mode);
  switch (mode) {
    case ProbeMode::DirectOnly:
      return {label, 0.0f, 1.0f, true};
    case ProbeMode::DirectReverb:
      return {label, 1.0f, 1.0f, true};
    case ProbeMode::ReverbOnly:
      return {label, 2.5f, 0.03f, true};
    case ProbeMode::Occlusion:
      return {label, 0.0f, 1.0f, false};
    case ProbeMode::AllLayers:
      return {label, 1.0f, 1.0f, false};
  }
  // Reached by a value outside the enumerators, which gets the same mix as AllLayers.
  return {label, 1.0f, 1.0f, false};
}

// Steps to the next enumerator by number and wraps after AllLayers, so the modes must stay
// numbered without gaps and with AllLayers last.
ProbeMode next_mode(ProbeMode mode) {
  return mode == ProbeMode::AllLayers ? ProbeMode::DirectOnly : static_cast<ProbeMode>(static_cast<u8>(mode) + 1);
}

// The gain of the first "Gameplay" bus, none without one.
std::optional<f32> gameplay_gain(torvu::Graph& graph) {
  auto state = graph.sound_context.native().state();
  for (const torvu::sound::AudioBus& bus : state->bus_graph.buses)
    if (bus.name == kGameplayBus) return bus.gain;
  return std::nullopt;
}

// Writes to every bus of that name, and does nothing when there is none.
void set_gameplay_gain(torvu::Graph& graph, f32 gain) {
  auto state = graph.sound_context.native().state();
  for (torvu::sound::AudioBus& bus : state->bus_graph.buses)
    if (bus.name == kGameplayBus) bus.gain = gain;
}

// One side's shot when the clock has reached a slot later than the last one played there.
void play_side_shot(SoundLink sounds, f64 t, f64 from, f64 to, i32& last_slot, glm::vec3 position, std::string_view side) {
  if (t < from || t >= to) return;
  // At t = 1.35 on the right side, 0.45 / 0.2 gives slot 2. After a long frame the skipped slots
  // are not made up: one shot plays for the newest slot.
  const i32 slot = static_cast<i32>(std::floor((t - from) / kShotSpacing));
  if (slot <= last_slot) return;
  last_slot = slot;
  sounds.play_3d_at(SoundClass::Gunshot, kShotPath, position, 1.0f, 1.0);
  VLOG_INFO(kCameraTarget, "HRTF_LR {} slot={} pos=({:.2f},{:.2f},{:.2f})", side, slot, position.x, position.y,
            position.z);
}

// The first call sets the start of the clock, and later calls measure from it. Position and right
// vector are read anew on each call, so the shots stay beside a player who moves or turns.
void run_hrtf_test(ShowcaseState& showcases, SoundLink sounds, const game::PlayerState& state,
                   std::chrono::steady_clock::time_point now) {
  if (!showcases.hrtf_lr_start) showcases.hrtf_lr_start = now;
  const f64 t = std::chrono::duration<f64>(now - *showcases.hrtf_lr_start).count();
  const glm::vec3 p = state.position.vec();
  const glm::vec3 r = state.right_vector();
  if (!showcases.hrtf_lr_sync_fired && t >= kSyncAt) {
    showcases.hrtf_lr_sync_fired = true;
    sounds.play_2d_at(SoundClass::Ui, kShotPath, 1.0f);
    VLOG_INFO(kCameraTarget, "HRTF_LR sync-beep player=({:.2f},{:.2f},{:.2f}) right=({:.2f},{:.2f},{:.2f})", p.x,
              p.y, p.z, r.x, r.y, r.z);
  }
  play_side_shot(sounds, t, kRightFrom, kRightTo, showcases.hrtf_lr_right_slot,
                 p + kSideDistance * r, "right");
  play_side_shot(sounds, t, kLeftFrom, kLeftTo, showcases.hrtf_lr_left_slot,
                 p - kSideDistance * r, "left");
}

// Called on each update after the warmup, so that a changed mode takes effect at once.
void apply_layers(SpatialAudioProbe& probe, torvu::Graph& graph, const ProbeLayers& layers) {
  // Must come before the writes below and happen once, or the probe's own values would be saved as
  // the ones to restore.
  if (!probe.saved) probe.saved = ProbeLayerRestore{audio_mix_globals().vol_reverb, gameplay_gain(graph)};
  audio_mix_globals().vol_reverb = std::max(layers.reverb, 0.0f);
  set_gameplay_gain(graph, layers.gameplay_gain);
  audio_mix_globals().occlusion_bypass = layers.occlusion_bypass;
}

// Plays one beacon, reports it to the log and the status text, then advances the direction, the
// near or far phase and, after a full round, the mode.
void fire_beacon(SoundLink sounds, torvu::Handle<torvu::Node> camera, SpatialAudioProbe& probe,
                 torvu::Graph& graph, const ProbeLayers& layers) {
  // The columns of the camera's world transform are its axes: the third serves as front and the
  // second as up. Normalizing removes any scale, which would otherwise change the beacon distance.
  const glm::mat4& m = graph.node(camera).base().global_transform();
  const glm::vec3 f = glm::normalize(glm::vec3(m[2]));
  const glm::vec3 u = glm::normalize(glm::vec3(m[1]));
  const glm::vec3 cross = glm::cross(u, f);
  // Parallel axes have a zero cross product, and normalizing that would give a position that is
  // not a number, so the world x axis stands in.
  const glm::vec3 r = glm::length(cross) > 1e-6f ? glm::normalize(cross) : glm::vec3(1.0f, 0.0f, 0.0f);
  const glm::vec3 directions[] = {r, -r, f, -f, u, -u};
  if (probe.dir_index > 5)
    torvu::panic(fmt::format("internal error: entered unreachable code: dir index {} out of range", probe.dir_index));
  const bool occlusion = probe.mode == ProbeMode::Occlusion;
  const bool far = occlusion && probe.far_phase;
  const f32 distance = far ? kFarBeacon : kNearBeacon;
  const glm::vec3 listener = graph.sound_context.native().state()->listener.position;
  // The camera supplies the directions, but the distance counts from the sound listener's own
  // position.
  const glm::vec3 at = listener + directions[probe.dir_index] * distance;
  sounds.play_3d(SoundClass::RemoteGunshot, kShotPath, at);
  const std::string_view dir = kDirectionLabels[probe.dir_index];
  const std::string_view suffix = occlusion ? (far ? " FAR" : " NEAR") : "";
  VLOG_INFO(kProbeTarget,
            "SPATIAL_AUDIO mode=\"{}\" dir={}{} dist={:.1f} pos=({:.2f},{:.2f},{:.2f}) reverb_mul={:.2f} "
            "dry_gain={:.2f} occ_bypass={}",
            layers.label, dir, suffix, distance, at.x, at.y, at.z, layers.reverb, layers.gameplay_gain,
            layers.occlusion_bypass);
  probe.status = fmt::format("SPATIAL AUDIO  |  {}  |  dir: {}{}{}", layers.label, dir, suffix,
                             probe.manual ? "   [MANUAL — press 0 to auto-cycle]" : "   [1-5 pick layer]");
  ++probe.beacons_fired;
  // Occlusion plays each of the six directions near and then far, hence 12 beacons; the other
  // modes need 6. In manual mode the count is ignored and the directions go round in the same
  // mode.
  const u32 per_mode = occlusion ? 12 : 6;
  if (probe.manual || probe.beacons_fired < per_mode) {
    // The direction stays for the far beacon and moves on after it: RIGHT near, RIGHT far, LEFT
    // near, and so on.
    if (occlusion && !probe.far_phase) {
      probe.far_phase = true;
    } else {
      probe.far_phase = false;
      probe.dir_index = (probe.dir_index + 1) % 6;
    }
    probe.beacon_timer = 0.0f;
  } else {
    probe.mode = next_mode(probe.mode);
    probe.dir_index = 0;
    probe.beacons_fired = 0;
    probe.far_phase = false;
    // Starting with a full timer makes the new mode's first beacon play on the next update instead
    // of a period later.
    probe.beacon_timer = kBeaconPeriod;
  }
}

}  // namespace scenario_showcases_cpp

// The two spawning showcases run once per ShowcaseState, guarded by their flags, while the sound
// test needs a call per frame to reach its time slots. Without a scenario nothing happens.
void run_scenario_showcases(ShowcaseState& showcases, const MapScene& map_scene, SoundLink sounds,
                            const game::PlayerState& s, const std::optional<std::string>& scenario,
                            const std::function<std::chrono::steady_clock::time_point()>& clock,
                            torvu::Scene& scene) {
  if (!scenario) return;
  const std::string_view name = *scenario;
  const glm::vec3 p = s.position.vec();
  if (name == "axis_test" && !showcases.axis_test_spawned) {
    showcases.axis_test_spawned = true;
    const glm::vec3 f = s.forward_vector();
    spawn_axis_test_cubes(scene.graph, p, f.x, f.z);
    VLOG_INFO(scenario_showcases_cpp::kCameraTarget, "AXIS_TEST player=({:.1f},{:.1f},{:.1f}) yaw={:.2f} forward_vector=({:.2f},{:.2f},{:.2f})",
              p.x, p.y, p.z, s.yaw, f.x, f.y, f.z);
  }
  if (name == "foliage_sway" && !showcases.foliage_showcase_spawned) {
    showcases.foliage_showcase_spawned = true;
    const glm::vec3 f = s.forward_vector();
    // The materials are moved into the showcase state, which keeps them apart from the map's own;
    // the log line below counts both.
    for (auto& material : spawn_foliage_showcase(scene.graph, p, f, s.right_vector()))
      showcases.spawned_foliage_materials.push_back(std::move(material));
    VLOG_INFO(scenario_showcases_cpp::kCameraTarget,
              "FOLIAGE_SWAY player=({:.1f},{:.1f},{:.1f}) fwd=({:.2f},{:.2f},{:.2f}) total_foliage_mats={}",
              p.x, p.y, p.z, f.x, f.y, f.z,
              map_scene.foliage_materials.size() + showcases.spawned_foliage_materials.size());
  }
  // The clock is read for this scenario alone.
  if (name == "hrtf_lr_test") scenario_showcases_cpp::run_hrtf_test(showcases, sounds, s, clock());
}

void update_spatial_audio_probe(ShowcaseState& showcases, SoundLink sounds,
                                const std::optional<std::string>& scenario, torvu::Handle<torvu::Node> camera,
                                torvu::Scene& scene, game::f32 dt) {
  // The separate started flag keeps the probe from being armed again once it has been removed. An
  // empty scenario compares unequal to the name.
  if (!showcases.spatial_probe_started && scenario == "spatial_audio_test") {
    showcases.spatial_probe_started = true;
    SpatialAudioProbe probe;
    probe.warmup = 6.0f;
    showcases.spatial_audio_probe = std::move(probe);
    VLOG_INFO(scenario_showcases_cpp::kCameraTarget, "SPATIAL_AUDIO probe armed for spatial_audio_test scenario");
  }
  if (!showcases.spatial_audio_probe) return;
  // Works on a moved-out copy, which the last line must store back, or the timers and the status
  // would be lost.
  SpatialAudioProbe probe = std::move(*showcases.spatial_audio_probe);
  probe.elapsed += dt;
  // During the first 6 seconds no layers are applied and no beacon plays, so the normal mix is
  // still in force.
  if (probe.warmup > probe.elapsed) {
    probe.status = "SPATIAL AUDIO PROBE  |  moving into room…";
  } else {
    const scenario_showcases_cpp::ProbeLayers layers = scenario_showcases_cpp::layers_of(probe.mode);
    scenario_showcases_cpp::apply_layers(probe, scene.graph, layers);
    probe.beacon_timer += dt;
    if (probe.beacon_timer >= scenario_showcases_cpp::kBeaconPeriod)
      scenario_showcases_cpp::fire_beacon(sounds, camera, probe, scene.graph, layers);
  }
  showcases.spatial_audio_probe = std::move(probe);
}

// Taking the stored values out makes the restore happen once. The gain is absent when no
// \"Gameplay\" bus existed at saving time, and is then left alone.
void restore_probe_layers(ShowcaseState& showcases, torvu::Scene& scene) {
  const std::optional<ProbeLayerRestore> saved = std::exchange(showcases.spatial_probe_restore, std::nullopt);
  if (!saved || showcases.spatial_audio_probe) return;
  audio_mix_globals().vol_reverb = saved->reverb;
  if (saved->gameplay_gain) scenario_showcases_cpp::set_gameplay_gain(scene.graph, *saved->gameplay_gain);
}

}  // namespace varlen::client
