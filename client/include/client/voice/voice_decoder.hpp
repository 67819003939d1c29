#pragma once

// The incoming voice streams, one per speaker, with the packet counters. A copy is a new, empty
// registry stamped with the moment of the copy: the decoders are not shared.
#include <chrono>

#include "game/scalars.hpp"

namespace varlen::client {

class VoiceStreamRegistry {
 public:
  using Instant = std::chrono::steady_clock::time_point;

  explicit VoiceStreamRegistry(Instant now = std::chrono::steady_clock::now()) : last_log(now) {}
  VoiceStreamRegistry(const VoiceStreamRegistry&) : VoiceStreamRegistry() {}
  VoiceStreamRegistry& operator=(const VoiceStreamRegistry&) {
    *this = VoiceStreamRegistry();
    return *this;
  }
  VoiceStreamRegistry(VoiceStreamRegistry&&) noexcept = default;
  VoiceStreamRegistry& operator=(VoiceStreamRegistry&&) noexcept = default;

  Instant last_log;
  game::u64 packets_received = 0;
  game::u64 packets_received_team = 0;
  game::u64 packets_received_spatial = 0;
};

}  // namespace varlen::client
