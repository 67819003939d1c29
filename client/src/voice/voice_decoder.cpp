/*
 * Keeps one Opus decoder and one reorder heap per speaker and turns network packets into
 * 960-sample blocks in sequence order. `push_frame` files packets and opens streams, `pull_ready`
 * decodes what is due and passes it to a callback, and `evict_idle` removes streams that have gone
 * quiet. The link between pushing and pulling is `expected_seq`, the sequence number to be played
 * next. Missing frames are first waited for, then concealed by the decoder. The per-second
 * counters are filled by both sides and cleared by `report`.
 */
#include "client/voice/voice_decoder.hpp"

#include <opus.h>

#include <algorithm>
#include <array>
#include <limits>

#include <fmt/format.h>

#include "client/voice/voice_encoder.hpp"
#include "game/log.hpp"
#include "torvu-core/panic.hpp"

namespace varlen::client {

namespace voice_decoder_cpp {

constexpr std::string_view kTarget = "client::voice_decoder";
// At 48 kHz mono this is 20 ms of sound, the size of each block handed on.
constexpr int kFrameSamples = 960;

void saturating_add(game::u64& counter) {
  if (counter != std::numeric_limits<game::u64>::max()) ++counter;
}

// Decodes `packet` (empty: conceal a lost one) into `out`; false on a decoder error, with `out`
// silent.
bool decode(OpusDecoder* decoder, std::span<const game::u8> packet, std::span<std::int16_t> out) {
  // A packet that holds more than 960 samples makes `opus_decode` return an error, since the
  // buffer has no room for it. A received packet without bytes is concealed like a lost one.
  const int n = packet.empty() ? opus_decode(decoder, nullptr, 0, out.data(), kFrameSamples, 0)
                               : opus_decode(decoder, packet.data(), static_cast<opus_int32>(packet.size()),
                                             out.data(), kFrameSamples, 0);
  if (n < 0) {
    std::ranges::fill(out, 0);
    return false;
  }
  // The caller reuses one buffer for all blocks of a pull, so a short decode must not leave the
  // previous block's tail behind.
  if (n < kFrameSamples) std::fill(out.begin() + n, out.end(), 0);
  return true;
}

}  // namespace voice_decoder_cpp

void VoiceStream::DecoderDeleter::operator()(OpusDecoder* decoder) const { opus_decoder_destroy(decoder); }

std::expected<VoiceStream, std::string> VoiceStream::open(Instant now) {
  int error = OPUS_OK;
  OpusDecoder* decoder = opus_decoder_create(kVoiceSampleRate, 1, &error);
  if (decoder == nullptr || error != OPUS_OK) {
    if (decoder != nullptr) opus_decoder_destroy(decoder);
    return std::unexpected(std::string(opus_strerror(error)));
  }
  VoiceStream stream;
  stream.decoder_.reset(decoder);
  stream.last_arrival = now;
  return stream;
}

void VoiceStreamRegistry::push_frame(game::PlayerId speaker, const game::VoiceChannel& channel,
                                     game::u32 sequence, std::vector<game::u8> bytes, Instant now) {
  using namespace voice_decoder_cpp;
  // Oversized packets leave before the counters, so they show up in no statistic and open no
  // stream.
  if (bytes.size() > kMaxPacketBytes) return;
  const auto* spatial = std::get_if<game::VoiceChannel::Spatial>(&channel.value);
  saturating_add(packets_received);
  ++packet_counter;
  saturating_add(spatial ? packets_received_spatial : packets_received_team);

  auto found = speakers.find(speaker);
  if (found == speakers.end()) {
    if (const std::optional<game::u32> held = new_stream_lines.pass(now))
      VLOG_INFO(kTarget, "[voice] recv: new speaker_id={} channel={}{}", speaker.value,
                spatial ? "Spatial" : "Team", game::log::held_back_note(*held));
    auto opened = VoiceStream::open(now);
    if (!opened)
      torvu::panic(fmt::format(
          "creating the Opus decoder failed ({}) although 48 kHz mono is always supported", opened.error()));
    opened->spatial = spatial != nullptr;
    if (spatial) opened->position = spatial->position;
    found = speakers.emplace(speaker, std::move(*opened)).first;
  }
  VoiceStream& s = found->second;
  // The first packet sets the starting point, so a speaker can be picked up at any sequence
  // number.
  if (!s.expected_seq) s.expected_seq = sequence;
  // A late frame is dropped without touching `last_arrival`, so late frames alone do not keep a
  // stream from being evicted.
  if (sequence_before(sequence, *s.expected_seq) || s.reorder.size() >= VoiceStream::kMaxPendingFrames)
    return;
  s.reorder.push_back(PendingFrame{std::move(bytes), now, sequence});
  std::ranges::push_heap(s.reorder, VoiceStream::later);
  s.last_arrival = now;
  s.spatial = spatial != nullptr;
  if (spatial) s.position = spatial->position;
}

// A stream with frames still queued stays, however old it is. Testing `now >= last_arrival` first
// keeps a clock value from before the last packet from counting as idle time.
void VoiceStreamRegistry::evict_idle(Instant now) {
  const game::usize evicted = std::erase_if(speakers, [&](const auto& entry) {
    const VoiceStream& s = entry.second;
    return s.reorder.empty() && now >= s.last_arrival && now - s.last_arrival >= kIdleEviction;
  });
  if (evicted == 0) return;
  if (const std::optional<game::u32> held = evicted_lines.pass(now))
    VLOG_INFO(voice_decoder_cpp::kTarget, "[voice] recv: evicted {} idle speaker(s){}", evicted,
              game::log::held_back_note(*held));
}

// Returns the blocks taken from the stream: those handed to `deliver` plus those skipped beyond
// `decode_limit`. `deliver` must not remove this speaker from the registry, because `s` refers
// into the map during the whole loop.
game::usize VoiceStreamRegistry::pull_ready(game::PlayerId speaker, Instant now, const Deliver& deliver,
                                            game::usize decode_limit) {
  using namespace voice_decoder_cpp;
  const auto found = speakers.find(speaker);
  if (found == speakers.end()) return 0;
  VoiceStream& s = found->second;
  std::array<std::int16_t, kFrameSamples> block{};
  game::usize delivered = 0;
  game::usize skipped = 0;
  game::usize concealed = 0;
  while (!s.reorder.empty()) {
    const PendingFrame& top = s.reorder.front();
    game::u32& expected = *s.expected_seq;
    // Unsigned subtraction survives the wrap of the counter: with 0xFFFFFFFF expected and 0 on
    // top, `ahead` is 1.
    const game::u32 ahead = top.sequence - expected;
    // Past the limit the sequence still moves on, but nothing is decoded, so a backlog drains
    // cheaply.
    const bool skip = delivered >= decode_limit;
    bool decoded = false;
    if (ahead == 0) {
      std::ranges::pop_heap(s.reorder, VoiceStream::later);
      PendingFrame frame = std::move(s.reorder.back());
      s.reorder.pop_back();
      ++expected;
      if (!skip) decoded = decode(s.decoder(), frame.payload, block);
    } else if (ahead >= 0x7fffffffu) {
      // The frame lies behind the expected one. Two queued frames numbered 10 end here: the first
      // is played, 11 is expected, and the second gives 0xFFFFFFFF.
      std::ranges::pop_heap(s.reorder, VoiceStream::later);
      s.reorder.pop_back();
      continue;
    } else if (ahead > VoiceStream::kMaxConcealedGap) {
      // A jump: concealing it frame by frame could mean billions of decodes in one update.
      expected = top.sequence;
      continue;
    } else {
      // The frame after the gap has to wait `kGapWait` from its own arrival, which gives the
      // missing one time to turn up.
      if (top.arrival > now || now - top.arrival < VoiceStream::kGapWait) break;
      // The rest of the gap is left for the next pull, so one call conceals a bounded number of
      // frames.
      if (concealed >= VoiceStream::kMaxConcealedPerPull) break;
      ++expected;
      ++concealed;
      ++concealed_counter;
      if (!skip) decoded = decode(s.decoder(), {}, block);
    }
    ++pulled_counter;
    if (skip) {
      ++skipped;
      continue;
    }
    // After a decoder error the block is plain silence and bypasses the filter, whose state stays
    // as it was.
    if (decoded && s.spatial) s.spatial_filter.process(block);
    ++delivered;
    // The refused block has already left the heap and is counted; the frames behind it stay
    // queued.
    if (!deliver(block)) break;
  }
  return delivered + skipped;
}

void VoiceStreamRegistry::report(Instant now) {
  // The counters hold everything since the last report, so the logged rates fit best when this is
  // called many times a second.
  if (now < last_log || now - last_log < std::chrono::seconds(1)) return;
  VLOG_INFO(voice_decoder_cpp::kTarget,
            "[voice] recv: {} packets/sec, {} pulls/sec, {} PLCs/sec, {} speakers", packet_counter,
            pulled_counter, concealed_counter, speakers.size());
  packet_counter = 0;
  pulled_counter = 0;
  concealed_counter = 0;
  last_log = now;
}

std::vector<game::PlayerId> VoiceStreamRegistry::active_team_speakers(Instant now) const {
  std::vector<game::PlayerId> active;
  for (const auto& [player, stream] : speakers) {
    if (stream.spatial) continue;
    // An arrival later than `now` counts as age zero, so the speaker is active.
    const auto age = now > stream.last_arrival ? now - stream.last_arrival : Instant::duration::zero();
    if (age < kActiveWindow) active.push_back(player);
  }
  return active;
}

std::string VoiceStreamRegistry::debug() const {
  return fmt::format(
      "VoiceStreamRegistry {{ speakers: {}, packets_received: {}, packets_received_team: {}, "
      "packets_received_spatial: {}, .. }}",
      speakers.size(), packets_received, packets_received_team, packets_received_spatial);
}

}  // namespace varlen::client
