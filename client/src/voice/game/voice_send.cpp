/*
 * Carries captured voice frames through the encoder to the network while push-to-talk is held, and
 * drops the voice state once the connection is gone. pump_voice_send is the entry point and
 * returns true only when it has released state after a disconnect. Sequence numbers continue from
 * one hold to the next and go back to 0 on such a release.
 */
#include "client/voice/game/voice_send.hpp"

#include <algorithm>
#include <vector>

#include "client/state/connection/server_link.hpp"
#include "client/voice/voice_capture.hpp"
#include "client/voice/voice_decoder.hpp"
#include "client/voice/voice_encoder.hpp"
#include "client/voice/voice_playback.hpp"
#include "game/log.hpp"
#include "game/protocol/client_message.hpp"

namespace varlen::client {

namespace voice_send_cpp {

namespace proto = game::protocol;
using game::u32;
using game::u8;
using Instant = std::chrono::steady_clock::time_point;

constexpr std::string_view kTarget = "client::game_audio";

bool holds_voice_state(const VoiceSendSession& session) {
  return session.capture.has_value() || session.encoder.has_value() || session.ptt_held || session.seq != 0;
}

// The const covers only the bundle itself: the calls below still change the capture, encoder,
// playback and decoder it gives access to.
void release_voice_session(const VoiceSendSession& session) {
  VLOG_INFO(kTarget, "voice: releasing session state after disconnect");
  session.capture.reset();
  session.encoder.reset();
  session.playback.clear();
  session.decoder = VoiceStreamRegistry(session.clock());
  session.seq = 0;
}

// Needs both capture and encoder to be set, because it dereferences them unchecked;
// pump_voice_send tests them first.
void pump_voice(VoiceSendStats& stats, const VoiceSendSession& session) {
  std::vector<VoiceFrameSamples> frames;
  while (auto frame = session.capture->try_recv()) frames.push_back(std::move(*frame));
  VoiceEncoder& encoder = *session.encoder;
  for (const VoiceFrameSamples& frame : frames) {
    if (frame.size() != kVoiceFrameSamples) continue;
    const game::i32 length = encoder.encode(frame);
    if (length < 0) continue;
    const auto packet = encoder.packet(static_cast<game::usize>(length));
    // The number is taken only after a successful encode, so a frame skipped for its size or a
    // negative length leaves no gap in the sequence.
    const u32 seq = session.seq++;
    stats.voice_send_bytes += packet.size();
    session.network.send(proto::ClientMessage{
        proto::ClientMessage::VoiceFrame{seq, std::vector<u8>(packet.begin(), packet.end())}});
    ++stats.voice_send_frames;
  }
  ++stats.voice_send_pumps;
  stats.voice_send_biggest_batch = std::max(stats.voice_send_biggest_batch, frames.size());

  const Instant now = session.clock();
  // The first pump only starts the interval; its counts are kept for the first log line.
  if (!stats.voice_send_last_log) {
    stats.voice_send_last_log = now;
    return;
  }
  if (now <= *stats.voice_send_last_log || now - *stats.voice_send_last_log < std::chrono::seconds(1)) return;
  VLOG_INFO(kTarget, "[voice] send: {} frames/sec, {} bytes/sec, pumps={}, biggest_batch={}, seq_now={}",
            stats.voice_send_frames, stats.voice_send_bytes, stats.voice_send_pumps,
            stats.voice_send_biggest_batch, session.seq);
  // A fresh struct returns the counters to their initial values and keeps just the time of this
  // log.
  stats = VoiceSendStats{.voice_send_last_log = now};
}

}  // namespace voice_send_cpp

bool pump_voice_send(VoiceSendStats& stats, const VoiceSendSession& session) {
  using namespace voice_send_cpp;
  if (!session.network.connected()) {
    if (!holds_voice_state(session)) return false;
    release_voice_session(session);
    return true;
  }
  if (session.ptt_held && session.capture && session.encoder) pump_voice(stats, session);
  return false;
}

}  // namespace varlen::client
