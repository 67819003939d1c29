#include "client/voice/game/voice_send.hpp"

#include <algorithm>
#include <vector>

#include "client/app/game_struct.hpp"
#include "client/net/network_client.hpp"
#include "game/log.hpp"
#include "game/protocol/client_message.hpp"

namespace varlen::client {

namespace voice_send_cpp {

constexpr std::string_view kTarget = "client::game_audio";

bool holds_voice_state(const Game& game) {
  return game.voice_capture.has_value() || game.voice_encoder.has_value() || game.ptt_held ||
         game.voice_seq != 0;
}

void release_voice_session(Game& game) {
  VLOG_INFO(kTarget, "voice: releasing session state after disconnect");
  game.voice_capture.reset();
  game.voice_encoder.reset();
  game.voice_playback.clear();
  game.voice_decoder = VoiceStreamRegistry(game.run_services.monotonic_clock());
  game.ptt_held = false;
  game.voice_seq = 0;
}

void pump_voice(Game& game) {
  std::vector<VoiceFrameSamples> frames;
  while (auto frame = game.voice_capture->try_recv()) frames.push_back(std::move(*frame));
  VoiceEncoder& encoder = *game.voice_encoder;
  for (const VoiceFrameSamples& frame : frames) {
    if (frame.size() != kVoiceFrameSamples) continue;
    const i32 length = encoder.encode(frame);
    if (length < 0) continue;
    const auto packet = encoder.packet(static_cast<usize>(length));
    const u32 seq = game.voice_seq++;
    game.voice_send_bytes += packet.size();
    game.network->send(proto::ClientMessage{
        proto::ClientMessage::VoiceFrame{seq, std::vector<u8>(packet.begin(), packet.end())}});
    ++game.voice_send_frames;
  }
  ++game.voice_send_pumps;
  game.voice_send_biggest_batch = std::max(game.voice_send_biggest_batch, frames.size());

  const Instant now = game.run_services.monotonic_clock();
  if (!game.voice_send_last_log) {
    game.voice_send_last_log = now;
    return;
  }
  if (now <= *game.voice_send_last_log || now - *game.voice_send_last_log < std::chrono::seconds(1)) return;
  VLOG_INFO(kTarget, "[voice] send: {} frames/sec, {} bytes/sec, pumps={}, biggest_batch={}, seq_now={}",
            game.voice_send_frames, game.voice_send_bytes, game.voice_send_pumps,
            game.voice_send_biggest_batch, game.voice_seq);
  game.voice_send_frames = 0;
  game.voice_send_bytes = 0;
  game.voice_send_pumps = 0;
  game.voice_send_biggest_batch = 0;
  game.voice_send_last_log = now;
}

}  // namespace voice_send_cpp

void voice_send_step(Game& game) {
  using namespace voice_send_cpp;
  if (!game.network) {
    if (holds_voice_state(game)) release_voice_session(game);
    return;
  }
  if (game.ptt_held && game.voice_capture && game.voice_encoder) pump_voice(game);
}

}  // namespace varlen::client
