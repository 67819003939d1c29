#pragma once

// The incoming voice streams, one per speaker, with the packet counters: relayed frames are
// reordered by sequence number, decoded, and short gaps bridged by the decoder's concealment once
// the missing frame has been awaited for 120 ms. Main thread only. A copy is a new, empty registry
// stamped with the moment of the copy: the decoders are not shared.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

#include "client/voice/voice_dsp.hpp"
#include "game/log_gate.hpp"
#include "game/player_id.hpp"
#include "game/scalars.hpp"
#include "game/voice.hpp"

struct OpusDecoder;

namespace varlen::client {

// One received Opus packet waiting for its turn.
struct PendingFrame {
  std::vector<game::u8> payload;
  std::chrono::steady_clock::time_point arrival;
  game::u32 sequence = 0;
};

// Whether sequence number `a` comes before `b`, across the wrap past 4294967295.
constexpr bool sequence_before(game::u32 a, game::u32 b) { return static_cast<game::i32>(a - b) < 0; }

// One speaker's stream: the reorder buffer (a min-heap by sequence number), its decoder and where
// the voice comes from.
class VoiceStream {
 public:
  using Instant = std::chrono::steady_clock::time_point;
  static constexpr game::usize kMaxPendingFrames = 50;
  // A frame further ahead than this is a jump (a restarted or hostile sender): play resumes from
  // it at once instead of concealing every frame in between.
  static constexpr game::u32 kMaxConcealedGap = 50;
  static constexpr game::usize kMaxConcealedPerPull = 12;
  static constexpr auto kGapWait = std::chrono::milliseconds(120);

  // A stream with a 48 kHz mono decoder; the decoder's error text when it cannot be made.
  static std::expected<VoiceStream, std::string> open(Instant now);

  // Heap order for std::push_heap / std::pop_heap: the smallest sequence number on top.
  static bool later(const PendingFrame& a, const PendingFrame& b) {
    return sequence_before(b.sequence, a.sequence);
  }

  std::vector<PendingFrame> reorder;
  bool spatial = false;
  glm::vec3 position{0.0f};
  Instant last_arrival;
  // The lowest sequence number still wanted.
  std::optional<game::u32> expected_seq;
  SpatialPostFilter spatial_filter;

  OpusDecoder* decoder() const { return decoder_.get(); }

 private:
  struct DecoderDeleter {
    void operator()(OpusDecoder* decoder) const;
  };
  std::unique_ptr<OpusDecoder, DecoderDeleter> decoder_;
};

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

  static constexpr game::usize kMaxPacketBytes = 400;
  static constexpr auto kIdleEviction = std::chrono::milliseconds(500);
  static constexpr auto kActiveWindow = std::chrono::milliseconds(300);
  using Deliver = std::function<bool(std::span<std::int16_t>)>;

  std::unordered_map<game::PlayerId, VoiceStream> speakers;
  Instant last_log;
  // Streams come and go as often as the server relays a frame after a pause: their lines pass
  // once a second, with the count held back.
  game::log::GateEntry new_stream_lines;
  game::log::GateEntry evicted_lines;

  // One relayed frame: counted, and buffered unless it is older than the playing position or the
  // speaker already has 50 waiting. Over 400 bytes: ignored.
  void push_frame(game::PlayerId speaker, const game::VoiceChannel& channel, game::u32 sequence,
                  std::vector<game::u8> bytes, Instant now);
  // Drops the streams with nothing waiting whose last frame is at least 500 ms old.
  void evict_idle(Instant now);
  // Decodes the ready 960-sample blocks of one stream, in order, and hands each to `deliver`,
  // which says whether to go on. Past `decode_limit` blocks (the room left in the listener's
  // queue) the rest of the ready frames are taken out undecoded: they could only be refused,
  // and decoding is most of a pull's cost. Returns the number taken, delivered or not.
  game::usize pull_ready(game::PlayerId speaker, Instant now, const Deliver& deliver,
                         game::usize decode_limit = SIZE_MAX);
  // The once-a-second receive report, when due.
  void report(Instant now);
  void remove_stream(game::PlayerId speaker) { speakers.erase(speaker); }

  // The speakers of team streams whose last frame came less than 300 ms before `now` (a later
  // arrival counts as 0 ms), in the map's order.
  std::vector<game::PlayerId> active_team_speakers(Instant now) const;
  game::u64 packets_received = 0;
  game::u64 packets_received_team = 0;
  game::u64 packets_received_spatial = 0;
  game::u32 packet_counter = 0;
  game::u32 concealed_counter = 0;
  game::u32 pulled_counter = 0;

  // "VoiceStreamRegistry { speakers: 2, packets_received: .., .. }".
  std::string debug() const;
};

}  // namespace varlen::client
