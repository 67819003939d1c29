/*
 * Holds sounds that are to start later and starts them once their time has come. schedule logs a
 * sound and hands it to take, which stores it in a queue of limited size; fire_due, called with
 * the current time, removes the due entries and spawns them in the scene. A sound starts no
 * earlier than the first fire_due call at or after its time.
 */
#include "client/audio/scheduled_audio.hpp"

#include "client/audio/sound_playback.hpp"
#include "game/log.hpp"

namespace varlen::client {

namespace scheduled_audio_cpp {
constexpr std::string_view kTarget = "client::scheduled_audio";
}

void log_scheduled(const ScheduledSound& sound, AudioInstant now) {
  using namespace scheduled_audio_cpp;
  if (!game::log::enabled(game::log::Level::Debug, kTarget)) return;
  // A time already past is logged as a delay of 0 rather than a negative one.
  const double delay = sound.play_at > now ? std::chrono::duration<double>(sound.play_at - now).count() : 0.0;
  VLOG_DEBUG(kTarget, "[FLYBY-SCHEDULE] tag={} delay={:.3f}s gain={:.2f} pitch={:.2f} pos=({:.1f},{:.1f},{:.1f})",
             sound.tag, delay, sound.gain, sound.pitch, sound.position.x, sound.position.y, sound.position.z);
}

void ScheduledAudio::schedule(ScheduledSound sound, AudioInstant now) {
  log_scheduled(sound, now);
  take(std::move(sound));
}

void ScheduledAudio::take(ScheduledSound sound) {
  // A full queue gives up its front entry to make room, so the new sound is always accepted.
  if (queue.size() >= kScheduledAudioCap) queue.erase(queue.begin());
  queue.push_back(std::move(sound));
}

void ScheduledAudio::fire_due(torvu::Graph& graph, SoundTracker& tracker, AudioInstant now) {
  using namespace scheduled_audio_cpp;
  for (game::usize i = 0; i < queue.size();) {
    if (queue[i].play_at > now) {
      ++i;
      continue;
    }
    ScheduledSound due = std::move(queue[i]);
    // Fills the gap with the last entry, so queue order is not kept. `i` stays put because the
    // entry moved in has not been checked yet: with A and C due in A, B, C, C takes A's place and
    // fires next. The size test avoids moving the last entry onto itself.
    if (i + 1 != queue.size()) queue[i] = std::move(queue.back());
    queue.pop_back();
    VLOG_DEBUG(kTarget, "[FLYBY-FIRE] tag={} pos=({:.1f},{:.1f},{:.1f}) gain={:.2f}", due.tag, due.position.x,
               due.position.y, due.position.z, due.gain);
    if (due.spatial)
      spawn_3d(graph, tracker, due.sound_class, std::move(due.buffer), due.position, due.gain, due.pitch);
    else
      spawn_2d(graph, tracker, due.sound_class, std::move(due.buffer), due.gain);
  }
}

}  // namespace varlen::client
