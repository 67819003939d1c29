/*
 * Builds sound nodes in the scene graph and registers them with the SoundTracker, so that the live
 * limits hold. play_2d and play_3d request the buffer by path, look up a gain for the file's stem
 * and hand both to spawn_2d and spawn_3d, while play_fire_loop builds its looping node itself.
 * Gains are checked before a node is built, and a bad one ends in torvu::panic. The class supplies
 * gain ceiling, reverb send and falloff for one-shots, and placed sounds also take a gain and a
 * low-pass cutoff from occlusion.
 */
#include "client/audio/sound_playback.hpp"

#include <fmt/format.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <limits>

#include "client/audio/audio_gains.hpp"
#include "client/audio/occlusion.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-core/reflect/debug_text.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/sound/context.hpp"
#include "torvu-impl/scene/transform.hpp"
#include "torvu-resource/manager.hpp"
#include "torvu-sound/context.hpp"

namespace varlen::client {

using game::f32;
using game::f64;

namespace sound_playback_cpp {

constexpr std::string_view kGameplayBus = "Gameplay";

// A value as the log and fatal messages print it: 4, 4.0001, NaN, inf.
template <class F>
std::string display(F value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  return fmt::format("{}", value);
}

void check_gain(std::string_view label, f32 gain) {
  // Must come before the range test: NaN compares false against both bounds and would pass it.
  check_audio_f32(label, gain);
  if (gain < 0.0f || gain > 4.0f)
    torvu::panic(
        fmt::format("audio: {} = {} out of range [0, 4] (negative inverts phase, runaway risks clipping)",
                    label, display(gain)));
}

glm::vec3 listener_position(const torvu::Graph& graph) {
  return graph.sound_context.native().state()->listener.position;
}

// The settings that 2D and 3D one-shots share. The caller passes the final mixed gain and still
// has to set pitch, blend, falloff and cutoff before building.
torvu::SoundBuilder one_shot(torvu::BaseBuilder base, SoundClass value, torvu::SoundBufferResource buffer,
                             f32 gain) {
  return std::move(torvu::SoundBuilder(std::move(base))
                       .with_buffer(std::move(buffer))
                       .with_status(torvu::sound::Status::Playing)
                       .with_play_once(true)
                       .with_looping(false)
                       .with_gain(gain)
                       .with_panning(0.0f)
                       .with_reverb_send(kReverbSends[sound_class_spec(value).reverb_tier])
                       .with_playback_time(std::chrono::nanoseconds{0})
                       .with_audio_bus(std::string(kGameplayBus)));
}

}  // namespace sound_playback_cpp

void check_audio_f32(std::string_view label, f32 value) {
  // Stops infinities as well as NaN. The infinite low-pass cutoff in spawn_2d is intended and goes
  // to the builder without passing through here.
  if (!std::isfinite(value))
    torvu::panic(
        fmt::format("audio: {} = {} (non-finite f32 reaching audio engine — would poison filter / envelope "
                    "state and pin the "
                    "bus to silence)",
                    label, sound_playback_cpp::display(value)));
}

torvu::Handle<torvu::Node> spawn_2d(torvu::Graph& graph, SoundTracker& tracker, SoundClass value,
                                    torvu::SoundBufferResource buffer, f32 gain) {
  using namespace sound_playback_cpp;
  check_gain("spawn_2d.gain", gain);
  // Blend 0, the largest finite max distance and an infinite cutoff ask for a sound without
  // placement or filtering.
  const torvu::Handle<torvu::Node> handle =
      one_shot(torvu::BaseBuilder(), value, std::move(buffer), class_mixed_gain(value, gain))
          .with_pitch(1.0)
          .with_spatial_blend(0.0f)
          .with_radius(10.0f)
          .with_max_distance(std::numeric_limits<f32>::max())
          .with_rolloff_factor(1.0f)
          .with_lowpass_cutoff_hz(std::numeric_limits<f32>::infinity())
          .build(graph);
  // Registration needs the built handle. It may remove older sounds to make room, but not the one
  // just added.
  tracker.register_sound(graph, value, handle);
  return handle;
}

void spawn_3d(torvu::Graph& graph, SoundTracker& tracker, SoundClass value, torvu::SoundBufferResource buffer,
              glm::vec3 position, f32 gain, f64 pitch) {
  using namespace sound_playback_cpp;
  check_gain("spawn_3d.gain", gain);
  if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z))
    torvu::panic(fmt::format("audio: spawn_3d position non-finite: [{}, {}, {}]",
                             torvu::debug_text::f32_text(position.x), torvu::debug_text::f32_text(position.y),
                             torvu::debug_text::f32_text(position.z)));
  if (!std::isfinite(pitch) || pitch <= 0.0)
    torvu::panic(fmt::format("audio: spawn_3d pitch non-finite or non-positive: {}", display(pitch)));
  const SoundClassSpec& spec = sound_class_spec(value);
  // Without this stop a class with radius 0 would get an estimate of 0 further down and be dropped
  // without a word.
  if (is_2d_only(value))
    torvu::panic(
        fmt::format("audio: spawn_3d with 2D-only class {} (radius={}, max_distance={}) — use spawn_2d or "
                    "give the class a "
                    "spatial config",
                    sound_class_name(value), display(spec.radius), display(spec.max_distance)));
  const f32 g = class_mixed_gain(value, gain);
  // Inaudible at the listener by the class's inverse-distance law: not started at all.
  const glm::vec3 listener = listener_position(graph);
  // Inside the radius the estimate stays at the full gain, and beyond max_distance it falls no
  // further.
  const f32 c = std::clamp(glm::length(position - listener), spec.radius, spec.max_distance);
  // Footstep at a mixed gain of 0.398 and 40 units or more away gives 3 * 0.398 / (3 + 37), about
  // 0.030, so it starts; its gain would have to be below about 0.0133 to be skipped there. The
  // small floor keeps the divisor above zero.
  const f32 estimate = spec.radius * g / std::max(spec.radius + spec.rolloff * (c - spec.radius), 0.000001f);
  // The caller is not told that nothing was started. Occlusion is worked out only for sounds that
  // get past this point and is not part of the estimate.
  if (estimate < 0.001f) return;
  // The two flyby classes ask for occlusion to be bypassed.
  const bool bypass = value == SoundClass::FlybyCrack || value == SoundClass::FlybyWhiz;
  const OcclusionParams occlusion = tracker.occlusion.get(graph, listener, position, bypass);
  // Occlusion acts twice on the node: its gain scales the mixed gain, and its cutoff sets the
  // low-pass filter.
  const torvu::Handle<torvu::Node> handle =
      one_shot(torvu::BaseBuilder().with_local_transform(
                   torvu::TransformBuilder().with_local_position(position).build()),
               value, std::move(buffer), g * occlusion.gain)
          .with_pitch(pitch)
          .with_spatial_blend(1.0f)
          .with_radius(spec.radius)
          .with_max_distance(spec.max_distance)
          .with_rolloff_factor(spec.rolloff)
          .with_lowpass_cutoff_hz(occlusion.cutoff_hz)
          .build(graph);
  tracker.register_sound(graph, value, handle);
}

torvu::Handle<torvu::Node> play_2d(torvu::Graph& graph, SoundTracker& tracker,
                                   const torvu::ResourceManager& resources, SoundClass value,
                                   std::string_view path) {
  auto buffer = resources.request<torvu::sound::SoundBuffer>(std::string(path));
  // The looked-up gain is only a request: spawn_2d checks its range and applies the class ceiling
  // and volume.
  return spawn_2d(graph, tracker, value, std::move(buffer), audio_gain(sound_stem_of_path(path)));
}

void play_3d(torvu::Graph& graph, SoundTracker& tracker, const torvu::ResourceManager& resources,
             SoundClass value, std::string_view path, glm::vec3 position) {
  auto buffer = resources.request<torvu::sound::SoundBuffer>(std::string(path));
  spawn_3d(graph, tracker, value, std::move(buffer), position, audio_gain(sound_stem_of_path(path)), 1.0);
}

torvu::Handle<torvu::Node> play_fire_loop(torvu::Graph& graph, SoundTracker& tracker,
                                          const torvu::ResourceManager& resources, std::string_view path,
                                          glm::vec3 position) {
  std::error_code error;
  // A missing file, or an error while looking for it, gives a default handle and no sound instead
  // of a panic.
  if (!std::filesystem::exists(path, error)) return {};
  // The source sits 0.3 above the given position, and the same raised point is used for occlusion
  // and for the node.
  const glm::vec3 at = position + glm::vec3(0.0f, 0.3f, 0.0f);
  const glm::vec3 listener = graph.sound_context.native().state()->listener.position;
  // Taken once, at the start; nothing in this function updates it as the listener moves.
  const OcclusionParams occlusion =
      compute_occlusion_params(graph, listener, at, audio_mix_globals().occlusion_bypass);
  // Built by hand, without class_mixed_gain, so only the Ambience volume applies and not the class
  // ceiling. At volume 1 and no occlusion it is 0.35, below the ceiling of -6 dB, about 0.501.
  const f32 gain = 0.35f * audio_mix_globals().vol_ambience * occlusion.gain;
  check_audio_f32("fire_loop.gain", gain);
  torvu::TransformBuilder transform;
  transform.with_local_position(at);
  // Radius 8, max distance 25 and rolloff 1 equal the Ambience row of the spec table but are
  // written out here, so a change to the table must be repeated.
  const torvu::Handle<torvu::Node> node =
      torvu::SoundBuilder(torvu::BaseBuilder().with_local_transform(transform.build()))
          .with_buffer(resources.request<torvu::sound::SoundBuffer>(std::string(path)))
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
  // Ambience has the lowest priority in the table and at most 16 live sounds, so a fire loop can
  // be evicted early. A caller that keeps the handle must expect it to go dead.
  tracker.register_sound(graph, SoundClass::Ambience, node);
  return node;
}

}  // namespace varlen::client
