#pragma once

#include <chrono>
#include <optional>

#include "game/scalars.hpp"

// The voice send pump's own part of `Game`: the statistics of the frames it sent since its last
// statistics line. Only the pump writes them; the copy and the diagnostic text read them.
namespace varlen::client {

struct VoiceSendStats {
  game::u32 voice_send_frames = 0;
  game::usize voice_send_bytes = 0;
  game::u32 voice_send_pumps = 0;
  game::usize voice_send_biggest_batch = 0;
  // The last statistics line, or the first pump run.
  std::optional<std::chrono::steady_clock::time_point> voice_send_last_log;
};

}  // namespace varlen::client
