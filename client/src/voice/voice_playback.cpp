/*
 * Plays decoded voice through sound nodes in the scene, one per speaker. `pump` runs the update:
 * it evicts idle streams, matches `VoiceSpeaker` entries to the registry, steers each node's gain
 * and place, then pulls decoded blocks into the speaker's bounded queue. `VoicePcmSource` sits at
 * the other end of that queue and feeds the streaming buffer, filling gaps with silence.
 * Levelling, when on, happens between decoding and queueing, so its gain is already in the samples
 * and is separate from the node's gain.
 */
#include "client/voice/voice_playback.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "client/audio/occlusion.hpp"
#include "client/config/settings.hpp"
#include "client/voice/voice_decoder.hpp"
#include "client/voice/voice_pcm_source.hpp"
#include "game/log.hpp"
#include "torvu-core/uuid.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-impl/scene/sound/context.hpp"
#include "torvu-impl/scene/sound/sound.hpp"
#include "torvu-impl/scene/transform.hpp"
#include "torvu-sound/buffer.hpp"
#include "torvu-sound/context.hpp"

namespace varlen::client {

namespace voice_playback_cpp {

using game::f32;
using game::usize;
constexpr std::string_view kTarget = "client::voice_playback";
constexpr f32 kMinus1Dbfs = 0.8912509f;
// Applied per sample: a 960-sample block closes about 0.7 % of the distance to the target gain,
// and at 48 kHz the time constant is close to 2.9 s.
constexpr f32 kGainGlide = 0.0000072f;

// Zero gives minus infinity, so the callers below test for a value above zero first.
f32 to_db(f32 linear) { return 20.0f * std::log10(linear); }

bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The player's override (0 when muted) times the teammate or enemy volume.
f32 effective_volume(game::PlayerId speaker, bool spatial,
                     const std::unordered_map<game::PlayerId, std::string>& peer_client_ids,
                     const VoicePlayback::Overrides& overrides, f32 teammate_volume, f32 enemy_volume) {
  // A speaker without a known client id, or without an override, plays at factor 1. Being muted
  // wins over a stored volume.
  f32 factor = 1.0f;
  if (const auto id = peer_client_ids.find(speaker); id != peer_client_ids.end())
    if (const auto found = overrides.find(id->second); found != overrides.end())
      factor = found->second.muted ? 0.0f : found->second.volume;
  return factor * (spatial ? enemy_volume : teammate_volume);
}

torvu::SoundBufferResource speaker_buffer(ChannelReceiver<VoicePcmBlock> blocks) {
  auto buffer = torvu::sound::StreamingBuffer::create(
      torvu::sound::DataSource::raw_streaming(std::make_unique<VoicePcmSource>(std::move(blocks))));
  // A source that never ends cannot make the streaming buffer fail.
  if (!buffer) torvu::panic("a streaming buffer over a never-ending voice source cannot fail");
  return torvu::SoundBufferResource::new_ok(torvu::Uuid::new_v4(), torvu::ResourceKind::Embedded,
                                            torvu::sound::SoundBuffer(std::move(*buffer)));
}

torvu::Handle<torvu::Node> build_node(torvu::Graph& graph, torvu::SoundBufferResource buffer, bool spatial,
                                      glm::vec3 position, f32 gain, f32 cutoff) {
  torvu::BaseBuilder base;
  if (spatial) base.with_local_transform(torvu::TransformBuilder().with_local_position(position).build());
  torvu::SoundBuilder builder(std::move(base));
  builder.with_buffer(std::move(buffer))
      .with_status(torvu::sound::Status::Playing)
      .with_audio_bus("Gameplay")
      .with_gain(gain)
      .with_reverb_send(spatial ? 0.35f : 0.0f)
      .with_spatial_blend(spatial ? 1.0f : 0.0f)
      .with_play_once(false)
      .with_pitch(1.0);
  // Team voice has no place in the world, so it gets neither a transform nor these distance
  // settings, and its spatial blend is 0.
  if (spatial)
    builder.with_panning(0.0f)
        .with_radius(0.6f)
        .with_max_distance(20.0f)
        .with_rolloff_factor(0.2f)
        .with_lowpass_cutoff_hz(cutoff);
  return std::move(builder).build(graph);
}

// The soft clipper's input is already a 16-bit sample: a table of all 65536 answers replaces a
// tanh per sample.
const std::array<std::int16_t, 65536>& soft_clip_table() {
  // Built once, on first use, and indexed by sample + 32768, so -32768 lands on entry 0. The curve
  // bends towards -1 dBFS without reaching it: a full-scale 32767 comes out at about 23600.
  static const auto table = [] {
    std::array<std::int16_t, 65536> t{};
    for (int s = -32768; s <= 32767; ++s)
      t[static_cast<usize>(s + 32768)] =
          saturate_i16(std::tanh(static_cast<f32>(s) / 32768.0f / kMinus1Dbfs) * kMinus1Dbfs * 32768.0f);
    return t;
  }();
  return table;
}

// The handle may be stale if the node was already removed elsewhere in the scene.
void remove_node(torvu::Graph& graph, torvu::Handle<torvu::Node> node) {
  if (graph.is_valid_handle(node)) graph.remove_node(node);
}

using Speakers = std::unordered_map<game::PlayerId, VoiceSpeaker>;

// What one pump needs of the playback settings to level a speaker's blocks.
struct Levelling {
  bool on = false;
  f32 target_dbfs = 0.0f;
  f32 halflife_s = 0.0f;
  f32 alpha = 0.0f;
};

// A stream as it stood at the pump's start: pulling its blocks may change the registry.
struct StreamView {
  game::PlayerId speaker;
  bool spatial;
  glm::vec3 position;
};

// A copy of the few fields needed, so that the loop in `pump` does not iterate the registry's own
// map.
std::vector<StreamView> stream_views(const VoiceStreamRegistry& registry) {
  std::vector<StreamView> views;
  views.reserve(registry.speakers.size());
  for (const auto& [id, stream] : registry.speakers) views.push_back({id, stream.spatial, stream.position});
  return views;
}

void drop_speakers_without_stream(torvu::Graph& graph, const VoiceStreamRegistry& registry, Speakers& speakers) {
  // The node has to go together with the entry, which holds its handle; otherwise it would stay in
  // the graph with nothing left here to remove it.
  std::erase_if(speakers, [&](auto& entry) {
    if (registry.speakers.contains(entry.first)) return false;
    remove_node(graph, entry.second.node);
    return true;
  });
}

// A new speaker starts with a few silent blocks queued, so the first words do not underrun.
VoiceSpeaker make_speaker(torvu::Graph& graph, const StreamView& stream, glm::vec3 listener, f32 volume,
                          const Levelling& levelling) {
  auto [sender, receiver] = bounded_channel<VoicePcmBlock>(kVoiceSpeakerChannelCapacity);
  // Each block is 960 zeros, 20 ms at 48 kHz. The results are ignored, so `kVoiceLeadInBlocks`
  // must fit within the channel's capacity.
  for (game::usize i = 0; i < kVoiceLeadInBlocks; ++i) (void)sender.send(VoicePcmBlock(960, 0));
  // Stays at its defaults for team voice and for a position that is not finite.
  OcclusionParams occlusion;
  if (stream.spatial && finite(stream.position))
    occlusion = compute_occlusion_params(graph, listener, stream.position, false);
  VoiceSpeaker speaker;
  speaker.sender = std::move(sender);
  // Distance fade is missing here on purpose of order: `pump` calls `steer_sound` right after
  // this, which sets the full gain before the update ends.
  const f32 initial = stream.spatial ? occlusion.gain * volume : volume;
  speaker.node = build_node(graph, speaker_buffer(std::move(receiver)), stream.spatial,
                            finite(stream.position) ? stream.position : glm::vec3(0.0f),
                            std::isfinite(initial) ? initial : 0.0f, occlusion.cutoff_hz);
  speaker.target_dbfs = levelling.target_dbfs;
  speaker.halflife_s = levelling.halflife_s;
  speaker.mean_square_alpha = levelling.alpha;
  speaker.spatial = stream.spatial;
  return speaker;
}

// The stream's speaker, made anew when the stream turned spatial or back; null past the 24.
VoiceSpeaker* find_or_make_speaker(torvu::Graph& graph, Speakers& speakers, const StreamView& stream,
                                   glm::vec3 listener, f32 volume, const Levelling& levelling) {
  if (auto found = speakers.find(stream.speaker); found != speakers.end()) {
    if (found->second.spatial == stream.spatial) return &found->second;
    // Spatial and team nodes are built with different settings, so a change of kind needs a new
    // node. The levelling history and any blocks still queued go with the old speaker.
    remove_node(graph, found->second.node);
    speakers.erase(found);
  }
  // Checked after the removal above, so a speaker that changed kind can take its own place again
  // even when the table is full.
  if (speakers.size() >= kMaxVoiceSpeakers) return nullptr;
  return &speakers.emplace(stream.speaker, make_speaker(graph, stream, listener, volume, levelling)).first->second;
}

// Sets the speaker's gain (and, for spatial voice, place, occlusion and distance fade, smoothed
// over frames); false when a value was not finite and the speaker was muted for this update.
bool steer_sound(torvu::Graph& graph, VoiceSpeaker& speaker, const StreamView& stream, glm::vec3 listener,
                 f32 volume, f32 glide) {
  torvu::Sound* sound = graph.try_get_as_mut<torvu::Sound>(speaker.node);
  // The node is gone or is no sound. There is nothing to steer, and this does not count as a
  // non-finite value.
  if (sound == nullptr) return true;
  if (!stream.spatial) {
    if (std::isfinite(volume)) {
      (void)sound->set_gain(volume);
      return true;
    }
    (void)sound->set_gain(0.0f);
    return false;
  }
  const OcclusionParams occlusion = finite(stream.position)
                                        ? compute_occlusion_params(graph, listener, stream.position, false)
                                        : OcclusionParams{};
  // Linear fade over 8 units: at distance 4 the factor is 0.5, and from 8 on the voice is silent,
  // well within the node's `max_distance` of 20.
  const f32 fade = 1.0f - std::clamp(glm::length(stream.position - listener) * 0.125f, 0.0f, 1.0f);
  f32 g = volume * occlusion.gain * fade;
  f32 c = occlusion.cutoff_hz;
  // A new speaker has no smoothed values yet, so its first update takes the computed ones as they
  // are instead of gliding up from zero.
  if (speaker.smoothed_gain) g = *speaker.smoothed_gain + (g - *speaker.smoothed_gain) * glide;
  if (speaker.smoothed_cutoff) c = *speaker.smoothed_cutoff + (c - *speaker.smoothed_cutoff) * glide;
  if (!finite(stream.position) || !std::isfinite(g) || !std::isfinite(c)) {
    // A NaN position or volume would poison the smoothing for good: keep the old place, mute now.
    (void)sound->set_gain(0.0f);
    return false;
  }
  if (sound->base.local_transform().position().get() != stream.position)
    (void)sound->base.local_transform_mut().set_position(stream.position);
  // Stored after the finite check, so a bad update leaves the last good values for the next one to
  // glide from.
  speaker.smoothed_gain = g;
  speaker.smoothed_cutoff = c;
  (void)sound->set_lowpass_cutoff_hz(std::max(c, 0.0f));
  (void)sound->set_gain(g);
  return true;
}

// Counts for one speaker in one pump, added to the per-second totals by `pump`.
struct FedBlocks {
  game::u32 pushed = 0;
  game::u32 dropped = 0;
};

// Only what the queue has room for is decoded and levelled: after a stall the rest of the
// backlog would be refused anyway, and is dropped undecoded. A queue without its reader
// refuses the first block, which ends the pull and keeps the frames waiting.
FedBlocks feed_speaker(VoiceStreamRegistry& registry, VoiceSpeaker& speaker, game::PlayerId id,
                       const Levelling& levelling, std::chrono::steady_clock::time_point now) {
  FedBlocks fed;
  // With the reader gone the limit is lifted. A limit of 0 would make `pull_ready` skip through
  // the backlog instead of reaching the `send` that reports `Disconnected`.
  const game::usize room = speaker.sender.connected() ? speaker.sender.room() : SIZE_MAX;
  game::usize handed = 0;
  const game::usize taken = registry.pull_ready(
      id, now,
      [&](std::span<std::int16_t> block) {
        // Counted before sending, so a refused block is included, just as in `pull_ready`'s own
        // count.
        ++handed;
        if (levelling.on) speaker.level(block, levelling.target_dbfs, levelling.halflife_s, levelling.alpha);
        switch (speaker.sender.send(VoicePcmBlock(block.begin(), block.end()))) {
          case SendResult::Accepted:
            ++fed.pushed;
            return true;
          case SendResult::Full:
            ++fed.dropped;
            return true;
          case SendResult::Disconnected:
            return false;
        }
        return false;
      },
      room);
  // The difference is the blocks skipped beyond `room`, which were not decoded and did not reach
  // the callback.
  fed.dropped += static_cast<game::u32>(taken - handed);
  return fed;
}

}  // namespace voice_playback_cpp

f32 level_alpha(f32 halflife_s) {
  // expm1 keeps the tiny factor exact where 1 − 2^−x in single precision would lose it.
  const double x = 1.0 / (std::max(static_cast<double>(halflife_s), 0.001) * 48000.0);
  return static_cast<f32>(-std::expm1(-x * std::numbers::ln2));
}

// Meters the block first and then rewrites it in place, so level and peaks describe the sound
// before any gain. `block` must not be empty, since the block's mean divides by its size.
void VoiceSpeaker::level(std::span<std::int16_t> block, f32 target, f32 halflife, f32 alpha) {
  using namespace voice_playback_cpp;
  target_dbfs = target;
  // `alpha` is taken over when the half-life has really changed, so the two stay a pair.
  if (std::abs(halflife - halflife_s) > 1.0f / 8388608.0f) {
    halflife_s = halflife;
    mean_square_alpha = alpha;
  }
  f32 sum = 0.0f;
  f32 peak = 0.0f;
  for (const std::int16_t s : block) {
    const f32 x = static_cast<f32>(s) / 32768.0f;
    // The level is measured on a band-limited copy, while the peak uses the raw sample, because
    // the raw sample is what could clip.
    const f32 m = meter_low_pass.process(meter_high_pass.process(x));
    sum += m * m;
    mean_square += (m * m - mean_square) * mean_square_alpha;
    peak = std::max(peak, std::abs(x));
  }
  // The running mean feeds on itself, so a single NaN would otherwise stay in it for good.
  if (!std::isfinite(mean_square)) mean_square = 0.0f;
  const f32 block_ms = sum / static_cast<f32>(block.size());
  peaks[peak_index] = peak;
  // A ring of the latest block peaks, the oldest being overwritten.
  peak_index = (peak_index + 1) % peaks.size();
  // Blocks at or below -50 dB do not count as voice. The counter stops at its maximum; wrapping
  // would put the speaker back into the warm-up below.
  if (block_ms > 0.0f && to_db(std::sqrt(block_ms)) > -50.0f && voiced_blocks != UINT32_MAX) ++voiced_blocks;
  const f32 level_db = mean_square > 0.0f ? to_db(std::sqrt(mean_square)) : -120.0f;
  // Until 20 voiced blocks, 0.4 s of speech, have been measured, the level is too uncertain to act
  // on and no boost or cut is asked for.
  f32 wanted = voiced_blocks < 20 ? 0.0f : target_dbfs - level_db;
  if (!std::isfinite(wanted)) wanted = 0.0f;
  wanted = std::clamp(wanted, -12.0f, 18.0f);
  const f32 top = std::max(0.0f, *std::ranges::max_element(peaks));
  // Keeps the recent peak at or below -1 dBFS. With a target of -20 and a level of -30 dB the wish
  // is +10 dB; a peak of 0.5 is -6 dB, so it is cut to about +5 dB, a gain of 1.78.
  if (top > 0.0f && to_db(top) + wanted > -1.0f) wanted = -1.0f - to_db(top);
  target_gain = std::pow(10.0f, wanted / 20.0f);
  const auto& clip = soft_clip_table();
  for (std::int16_t& s : block) {
    // The gain moves sample by sample, so a new target makes no step at a block's edge. The
    // clipper catches what is too loud while the gain is still on its way.
    gain += (target_gain - gain) * kGainGlide;
    s = clip[static_cast<usize>(saturate_i16(static_cast<f32>(s) * gain) + 32768)];
  }
}

void VoicePlayback::pump(torvu::Scene& scene, VoiceStreamRegistry& registry, bool auto_level,
                         const std::unordered_map<game::PlayerId, std::string>& peer_client_ids,
                         const Overrides& overrides, f32 teammate_volume, f32 enemy_volume,
                         f32 level_target_dbfs, f32 level_halflife_s, f32 dt, Instant now) {
  using namespace voice_playback_cpp;
  torvu::Graph& graph = scene.graph;
  // Eviction first, so that a stream gone now takes its speaker with it in this pump.
  registry.evict_idle(now);
  drop_speakers_without_stream(graph, registry, speakers);
  const glm::vec3 listener = graph.sound_context.native().state()->listener.position;
  const Levelling levelling{auto_level, level_target_dbfs, level_halflife_s, level_alpha(level_halflife_s)};
  // Turns the frame time into a smoothing share with a 20 ms time constant, so the pace does not
  // depend on the frame rate: 16 ms gives about 0.55.
  const f32 glide = 1.0f - std::exp(-dt / 0.02f);
  bool non_finite = false;
  // Steering comes before feeding, so a new node has its proper gain before it receives decoded
  // blocks.
  for (const StreamView& stream : stream_views(registry)) {
    const f32 volume =
        effective_volume(stream.speaker, stream.spatial, peer_client_ids, overrides, teammate_volume, enemy_volume);
    VoiceSpeaker* speaker = find_or_make_speaker(graph, speakers, stream, listener, volume, levelling);
    if (speaker == nullptr) {
      // Past the 24 speakers: the stream drains, undecoded, and is evicted as usual, unheard.
      blocks_unplaced +=
          registry.pull_ready(stream.speaker, now, [](std::span<std::int16_t>) { return true; }, 0);
      // Called once per stream and also on this path; `report` itself lets at most one line
      // through per second.
      registry.report(now);
      continue;
    }
    if (!steer_sound(graph, *speaker, stream, listener, volume, glide)) non_finite = true;
    const FedBlocks fed = feed_speaker(registry, *speaker, stream.speaker, levelling, now);
    blocks_pushed += fed.pushed;
    blocks_dropped += fed.dropped;
    registry.report(now);
  }
  // One warning covers all speakers of this pump.
  if (non_finite) warn_non_finite(now);
  log_second(now);
}

void VoicePlayback::warn_non_finite(Instant now) {
  using namespace voice_playback_cpp;
  // Voices can stay non-finite for many frames, so the warning is held to one a second.
  if (last_non_finite_warning_ && now - *last_non_finite_warning_ < std::chrono::seconds(1)) return;
  VLOG_WARN(kTarget, "[voice] non-finite voice position, gain or cutoff: speaker silenced for this update");
  last_non_finite_warning_ = now;
}

void VoicePlayback::log_second(Instant now) {
  using namespace voice_playback_cpp;
  if (now < last_log || now - last_log < std::chrono::seconds(1)) return;
  // A second in which nobody spoke has nothing to report.
  if (blocks_pushed != 0 || blocks_dropped != 0 || !speakers.empty())
    VLOG_INFO(kTarget, "[voice] playback: {} frames pushed/sec, {} full-drops/sec, {} active speakers",
              blocks_pushed, blocks_dropped, speakers.size());
  // Reset even when the line above was not logged, so a quiet second adds nothing to the next.
  blocks_pushed = 0;
  blocks_dropped = 0;
  last_log = now;
}

std::string VoicePlayback::debug() const {
  return fmt::format("VoicePlayback {{ active_speakers: {}, .. }}", speakers.size());
}

// Does not return an empty optional: a missing or empty block gives one silent sample. The sound
// buffer therefore sees no end of stream during pauses in speech.
std::optional<f32> VoicePcmSource::next() {
  if (pos_ >= current_.size()) {
    auto block = blocks_.recv();
    if (!block || block->empty()) return 0.0f;
    current_ = std::move(*block);
    pos_ = 0;
  }
  return static_cast<f32>(current_[pos_++]) / 32768.0f;
}

// Bulk form of `next`, which fills `out` completely and returns its full size.
game::usize VoicePcmSource::read(std::span<f32> out) {
  usize done = 0;
  while (done < out.size()) {
    if (pos_ >= current_.size()) {
      auto block = blocks_.recv();
      if (!block) {
        // With nothing queued the rest of the request becomes silence at once, without asking the
        // queue again for each sample.
        std::fill(out.begin() + static_cast<std::ptrdiff_t>(done), out.end(), 0.0f);
        break;
      }
      if (block->empty()) {
        // As `next`: one silent sample, then the queue is asked again.
        out[done++] = 0.0f;
        continue;
      }
      current_ = std::move(*block);
      pos_ = 0;
    }
    // Bounded by both the space left in `out` and the samples left in the block. A block may be
    // split over several reads, with `pos_` holding the place.
    const usize n = std::min(out.size() - done, current_.size() - pos_);
    const std::int16_t* from = current_.data() + pos_;
    f32* to = out.data() + done;
    for (usize i = 0; i < n; ++i) to[i] = static_cast<f32>(from[i]) / 32768.0f;
    pos_ += n;
    done += n;
  }
  return out.size();
}

}  // namespace varlen::client
