#pragma once

// Sounds to start at a later instant (early reflections, other players' reload steps, delayed
// sounds of the frame pass), at most 256, started by the frame's firing step.
#include <chrono>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "client/audio/sound_class.hpp"
#include "torvu-resource/resource.hpp"

namespace torvu::sound {
class SoundBuffer;
}

namespace varlen::client {

using AudioInstant = std::chrono::steady_clock::time_point;

struct ScheduledSound {
  AudioInstant play_at;
  glm::vec3 position{0.0f};
  SoundClass sound_class = SoundClass::Ui;
  torvu::Resource<torvu::sound::SoundBuffer> buffer;
  game::f32 gain = 1.0f;
  game::f64 pitch = 1.0;
  bool spatial = false;
  std::string_view tag;
};

inline constexpr game::usize kScheduledAudioCap = 256;

// The debug line of `sound` scheduled at `now` (when debug logging is on for the queue's target).
void log_scheduled(const ScheduledSound& sound, AudioInstant now);

struct ScheduledAudio {
  std::vector<ScheduledSound> queue;

  // Appends `sound`; a full queue drops its oldest entry first. `now` only dates the debug line.
  void schedule(ScheduledSound sound, AudioInstant now = std::chrono::steady_clock::now());
  // As `schedule`, for a sound whose debug line was written when it was asked for.
  void take(ScheduledSound sound);
  // Starts every entry due at `now` or earlier (positional or 2D), removing it by moving the last
  // entry into its place.
  void fire_due(torvu::Graph& graph, SoundTracker& tracker, AudioInstant now);
};

}  // namespace varlen::client
