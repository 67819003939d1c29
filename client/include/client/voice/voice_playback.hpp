#pragma once

// Playback of decoded voice, one streaming sound per speaker. A copy is a new playback with no
// speakers, stamped with the moment of the copy.
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>

#include "game/player_id.hpp"
#include "game/scalars.hpp"

namespace torvu {
class Scene;
}

namespace varlen::client {

class VoiceStreamRegistry;
struct PlayerVoiceOverride;

class VoicePlayback {
 public:
  using Instant = std::chrono::steady_clock::time_point;

  explicit VoicePlayback(Instant now = std::chrono::steady_clock::now()) : last_log(now) {}
  VoicePlayback(const VoicePlayback&) : VoicePlayback() {}
  VoicePlayback& operator=(const VoicePlayback&) {
    *this = VoicePlayback();
    return *this;
  }
  VoicePlayback(VoicePlayback&&) noexcept = default;
  VoicePlayback& operator=(VoicePlayback&&) noexcept = default;

  // Plays the decoded voice of every speaker through its streaming sound, levelled and with each
  // player's mute and volume; once per frame. Nothing is played until voice playback lands.
  void pump(torvu::Scene& scene, VoiceStreamRegistry& registry, bool auto_level,
            const std::unordered_map<game::PlayerId, std::string>& peer_client_ids,
            const std::map<std::string, PlayerVoiceOverride, std::less<>>& overrides, game::f32 teammate_volume,
            game::f32 enemy_volume, game::f32 level_target_dbfs, game::f32 level_halflife_s, game::f32 dt) {
    (void)scene, (void)registry, (void)auto_level, (void)peer_client_ids, (void)overrides;
    (void)teammate_volume, (void)enemy_volume, (void)level_target_dbfs, (void)level_halflife_s, (void)dt;
  }

  Instant last_log;
  game::usize active_speakers = 0;
  game::u32 blocks_pushed = 0;
  game::u32 blocks_dropped = 0;
};

}  // namespace varlen::client
