/*
 * Plays the planted bomb's beep as one positional track and pulses its beacon light beside it.
 * update_bomb_beep spawns the track through spawn_3d_track, starting where the bomb's timer says,
 * and on later calls keeps its gain and cutoff current through refresh_3d_track. The beacon is not
 * driven by the audio: a separate phase in AudioState advances by beep_interval and triggers each
 * flash. Without a planted bomb the source is removed and that state starts over.
 */
#include "client/audio/game/bomb_countdown.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "client/audio/audio_gains.hpp"
#include "client/audio/occlusion.hpp"
#include "client/audio/sound_playback.hpp"
#include "game/log.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/light/point_light.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-impl/scene/sound/context.hpp"
#include "torvu-impl/scene/sound/sound.hpp"
#include "torvu-impl/scene/transform.hpp"
#include "torvu-resource/manager.hpp"
#include "torvu-sound/context.hpp"

namespace varlen::client {

using game::f32;
using game::f64;
using NodeHandle = torvu::Handle<torvu::Node>;

namespace bomb_countdown_cpp {

constexpr std::string_view kTarget = "client::audio::bomb_beep";
constexpr f32 kBeaconDecay = 0.15f;
constexpr f32 kOcclusionSmoothing = 0.02f;

f32 beep_interval(f32 elapsed) {
  return 0.15f + 0.85f * std::clamp(kBombBeepTrackSeconds - elapsed, 0.0f, kBombBeepTrackSeconds) /
                     kBombBeepTrackSeconds;
}

glm::vec3 listener_position(const torvu::Graph& graph) {
  return graph.sound_context.native().state()->listener.position;
}

}  // namespace bomb_countdown_cpp

NodeHandle spawn_3d_track(torvu::Graph& graph, SoundClass value, torvu::SoundBufferResource buffer,
                          glm::vec3 position, f32 gain, f32 start_time) {
  using namespace bomb_countdown_cpp;
  check_audio_f32("spawn_3d_track.gain", gain);
  if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z))
    torvu::panic(fmt::format("audio: spawn_3d_track position non-finite: ({}, {}, {})", position.x, position.y,
                             position.z));
  if (!std::isfinite(start_time) || start_time < 0.0f)
    torvu::panic(fmt::format("audio: spawn_3d_track start_time invalid: {}", start_time));
  const SoundClassSpec& spec = sound_class_spec(value);
  // The class ceiling, given in decibels, caps the gain before the volume setting is applied: a
  // ceiling of -6 dB allows about 0.5, so a gain of 0.8 is cut to 0.5 and then scaled.
  const f32 g0 = std::min(gain, std::pow(10.0f, spec.ceiling_db / 20.0f)) * audio_mix_globals().volume(spec.volume);
  const OcclusionParams occlusion = compute_occlusion_params(graph, listener_position(graph), position, false);
  torvu::TransformBuilder at;
  at.with_local_position(position);
  return torvu::SoundBuilder(torvu::BaseBuilder().with_local_transform(at.build()))
      .with_buffer(std::move(buffer))
      .with_status(torvu::sound::Status::Playing)
      .with_play_once(false)
      .with_looping(false)
      .with_gain(g0 * occlusion.gain)
      .with_pitch(1.0)
      .with_panning(0.0f)
      .with_spatial_blend(1.0f)
      .with_radius(spec.radius)
      .with_max_distance(spec.max_distance)
      .with_rolloff_factor(spec.rolloff)
      .with_lowpass_cutoff_hz(occlusion.cutoff_hz)
      .with_reverb_send(kReverbSends[spec.reverb_tier])
      .with_playback_time(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<f64>(start_time)))
      .with_audio_bus("Gameplay")
      .build(graph);
}

void refresh_3d_track(torvu::Graph& graph, NodeHandle handle, f32 gain, f32 cutoff) {
  auto* sound = graph.try_get_as_mut<torvu::Sound>(handle);
  if (sound == nullptr) torvu::panic("refresh_3d_track: handle is not a Sound node");
  sound->set_gain(gain);
  sound->set_lowpass_cutoff_hz(std::max(cutoff, 0.0f));
}

void update_bomb_beep(AudioState& audio, const BombCountdown& countdown, torvu::Scene& scene,
                      const torvu::ResourceManager& resources, f32 dt) {
  using namespace bomb_countdown_cpp;
  torvu::Graph& graph = scene.graph;
  const auto lives = [&](NodeHandle h) { return h.is_some() && graph.try_get_node(h).has_value(); };
  if (!countdown.bomb.planted) {
    if (lives(audio.bomb_beep_source)) graph.remove_node(audio.bomb_beep_source);
    audio.bomb_beep_source = NodeHandle();
    audio.bomb_beep_phase = 1.0f;
    audio.bomb_beep_elapsed = 0.0f;
    return;
  }
  BombScene& shown = countdown.shown;
  // The flash fades linearly in 0.15 s and is triggered at the end of this function, so the light
  // first shows it one call later, already decayed once: with dt 0.015 the phase is 0.9 and the
  // intensity 4.1, above a resting 0.5.
  shown.bomb_beacon_phase = std::max(shown.bomb_beacon_phase - dt / kBeaconDecay, 0.0f);
  // A world reset may have taken the beacon's node: it is then simply gone.
  if (shown.bomb_beacon_light.is_some()) {
    if (!lives(shown.bomb_beacon_light)) {
      shown.bomb_beacon_light = NodeHandle();
    } else if (auto* light = graph.try_get_as_mut<torvu::PointLight>(shown.bomb_beacon_light)) {
      light->base_light.intensity.replace_and_mark(shown.bomb_beacon_phase * 4.0f + 0.5f);
    }
  }
  const SoundClassSpec& spec = sound_class_spec(SoundClass::Bomb);
  const f32 g = audio_gain("c4_beep1");
  const f32 g0 = std::min(g, 1.0f) * audio_mix_globals().volume(spec.volume);
  if (lives(audio.bomb_beep_source)) {
    const glm::vec3 source = graph[audio.bomb_beep_source].base().global_position();
    const OcclusionParams occlusion = compute_occlusion_params(graph, listener_position(graph), source, false);
    // The exponential keeps the smoothing independent of the frame rate: 0.02 s closes about 63%
    // of the gap to the target. An empty value takes the target at once, so a new track does not
    // glide in from a stale one.
    const f32 a = 1.0f - std::exp(-dt / kOcclusionSmoothing);
    const auto smooth = [a](std::optional<f32>& held, f32 target) {
      held = held ? *held + (target - *held) * a : target;
      return *held;
    };
    const f32 gain = smooth(audio.bomb_beep_occ_gain, g0 * occlusion.gain);
    const f32 cutoff = smooth(audio.bomb_beep_occ_cutoff, occlusion.cutoff_hz);
    refresh_3d_track(graph, audio.bomb_beep_source, gain, cutoff);
  } else {
    if (!audio.bomb_beep_track) {
      static bool reported = false;
      auto track = build_bomb_beep_track(resources);
      if (!track) {
        // Broken game data: the countdown goes on without its beep.
        if (!std::exchange(reported, true)) VLOG_ERROR(kTarget, "{}", track.error());
        return;
      }
      audio.bomb_beep_track = *track;
    }
    // The track joins the countdown where it stands: with 10 s left it starts 10 s before its end,
    // and a timer longer than the track starts it at 0. The lower clamp matters because
    // spawn_3d_track panics on a negative start.
    audio.bomb_beep_elapsed = std::clamp(kBombBeepTrackSeconds - countdown.bomb.timer, 0.0f, kBombBeepTrackSeconds);
    // A phase of 1 makes the first flash come in the same call as the track: the step below pushes
    // it past 1, and the wrap keeps the excess so that the rhythm does not drift.
    audio.bomb_beep_phase = 1.0f;
    audio.bomb_beep_source =
        spawn_3d_track(graph, SoundClass::Bomb, *audio.bomb_beep_track, countdown.bomb.position, g,
                       audio.bomb_beep_elapsed);
    audio.bomb_beep_occ_gain.reset();
    audio.bomb_beep_occ_cutoff.reset();
  }
  audio.bomb_beep_elapsed += dt;
  audio.bomb_beep_phase += dt / beep_interval(audio.bomb_beep_elapsed);
  if (audio.bomb_beep_phase >= 1.0f) {
    audio.bomb_beep_phase -= 1.0f;
    shown.bomb_beacon_phase = 1.0f;
  }
}

}  // namespace varlen::client
