#pragma once

// Playback of decoded voice, one streaming sound per speaker: once per game update `pump` makes
// and removes speakers, sets each one's volume from the settings and the player's override,
// places spatial voice in the world with occlusion and a distance fade, pulls the ready blocks
// from the registry, evens out each speaker's loudness and queues the blocks on the speaker's
// bounded channel, the only link to the audio thread. A copy is a new playback with no speakers,
// stamped with the moment of the copy.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

#include "client/voice/voice_channel.hpp"
#include "client/voice/voice_dsp.hpp"
#include "game/player_id.hpp"
#include "game/scalars.hpp"
#include "torvu-core/pool/handle.hpp"

namespace torvu {
class Node;
class Scene;
}  // namespace torvu

namespace varlen::client {

class VoiceStreamRegistry;
struct PlayerVoiceOverride;

using VoicePcmBlock = std::vector<std::int16_t>;

inline constexpr game::usize kVoiceSpeakerChannelCapacity = 12;
inline constexpr game::usize kVoiceLeadInBlocks = 5;
inline constexpr game::usize kMaxVoiceSpeakers = 24;

// 1 − 2^(−1 / (max(half-life, 1 ms) · 48000)): the per-sample smoothing of the level meter.
game::f32 level_alpha(game::f32 halflife_s);

struct VoiceSpeaker {
  ChannelSender<VoicePcmBlock> sender;
  std::optional<game::f32> smoothed_gain;
  std::optional<game::f32> smoothed_cutoff;
  torvu::Handle<torvu::Node> node;
  std::array<game::f32, 4> peaks{};
  game::usize peak_index = 0;
  Biquad meter_high_pass = client::meter_high_pass();
  Biquad meter_low_pass = client::meter_low_pass();
  game::f32 target_dbfs = -24.0f;
  game::f32 halflife_s = 5.0f;
  game::f32 mean_square = 0.0f;
  game::f32 mean_square_alpha = level_alpha(5.0f);
  game::u32 voiced_blocks = 0;
  game::f32 gain = 1.0f;
  game::f32 target_gain = 1.0f;
  bool spatial = false;

  // Automatic level control of one 960-sample block, in place: the meter, the wanted gain (0 dB
  // for the first 19 voiced blocks, then towards the target, within −12..+18 dB and a −1 dBFS
  // peak limit), the gain glide and the soft clipper.
  void level(std::span<std::int16_t> block, game::f32 target, game::f32 halflife, game::f32 alpha);
};

class VoicePlayback {
 public:
  using Instant = std::chrono::steady_clock::time_point;
  using Overrides = std::map<std::string, PlayerVoiceOverride, std::less<>>;

  explicit VoicePlayback(Instant now = std::chrono::steady_clock::now()) : last_log(now) {}
  VoicePlayback(const VoicePlayback&) : VoicePlayback() {}
  VoicePlayback& operator=(const VoicePlayback&) {
    *this = VoicePlayback();
    return *this;
  }
  VoicePlayback(VoicePlayback&&) noexcept = default;
  VoicePlayback& operator=(VoicePlayback&&) noexcept = default;

  // Plays the decoded voice of every speaker through its streaming sound on the "Gameplay" bus,
  // levelled and with each player's mute and volume; once per game update.
  void pump(torvu::Scene& scene, VoiceStreamRegistry& registry, bool auto_level,
            const std::unordered_map<game::PlayerId, std::string>& peer_client_ids,
            const Overrides& overrides, game::f32 teammate_volume, game::f32 enemy_volume,
            game::f32 level_target_dbfs, game::f32 level_halflife_s, game::f32 dt, Instant now);
  void pump(torvu::Scene& scene, VoiceStreamRegistry& registry, bool auto_level,
            const std::unordered_map<game::PlayerId, std::string>& peer_client_ids,
            const Overrides& overrides, game::f32 teammate_volume, game::f32 enemy_volume,
            game::f32 level_target_dbfs, game::f32 level_halflife_s, game::f32 dt) {
    pump(scene, registry, auto_level, peer_client_ids, overrides, teammate_volume, enemy_volume,
         level_target_dbfs, level_halflife_s, dt, std::chrono::steady_clock::now());
  }

  // Drops every speaker (their channels close; their sounds play silence).
  void clear() { speakers.clear(); }
  game::usize active_speakers() const { return speakers.size(); }
  // "VoicePlayback { active_speakers: 2, .. }".
  std::string debug() const;

  Instant last_log;
  std::unordered_map<game::PlayerId, VoiceSpeaker> speakers;
  game::u32 blocks_pushed = 0;
  game::u32 blocks_dropped = 0;
  // Blocks of talking players beyond the 24 that have a speaker: pulled and dropped.
  game::u64 blocks_unplaced = 0;

 private:
  // At most one warning a second about a speaker muted for a value that was not finite.
  void warn_non_finite(Instant now);
  // Once a second, the blocks pushed and dropped since the last line; the counts start again.
  void log_second(Instant now);

  std::optional<Instant> last_non_finite_warning_;
};

}  // namespace varlen::client
