/*
 * Drives pump_voice_send by hand and checks what it sends, counts, logs and releases. Samples go
 * from the test into a shared channel, and each pump takes them out, encodes them and sends them
 * through a real NetworkClient to a loopback socket that the test reads back. Time comes from a
 * manual clock, so the once-a-second statistics can be tested to the millisecond. The tests share
 * a fixture that starts out connected, with push-to-talk held, and each one changes the single
 * condition it is about.
 */
#include <opus.h>

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "client/app/game_steps.hpp"
#include "client/net/network_client.hpp"
#include "client/voice/game/voice_send.hpp"
#include "client/voice/voice_capture.hpp"
#include "client/voice/voice_encoder.hpp"
#include "game/log.hpp"
#include "game/protocol/client_message.hpp"
#include "game/protocol/network_socket.hpp"
#include "game_fixture.hpp"

namespace varlen::client {
namespace {

using namespace std::chrono_literals;
namespace proto = game::protocol;

// A sine of amplitude 8000, well inside the 16-bit range. The offset carries the phase on between
// frames: with offset 960 a frame starts where a 960-sample frame at offset 0 stopped.
VoiceFrameSamples tone(usize samples = kVoiceFrameSamples, int offset = 0) {
  VoiceFrameSamples s(samples);
  for (usize i = 0; i < samples; ++i)
    s[i] = static_cast<std::int16_t>(8000.0 * std::sin(0.05 * double(i + offset)));
  return s;
}

// A talking, connected player whose capture is fed by the test and whose frames land on a
// loopback socket the test reads.
struct Talking {
  app_test::ManualInstantClock clock;
  // Port 0 lets the system pick a free port; the constructor reads the chosen one back to connect,
  // so the socket has to be bound first.
  proto::NetworkSocket server = *proto::NetworkSocket::bind("127.0.0.1:0");
  // The test keeps its own reference, so it can feed frames in the capture's place and still look
  // at the channel once the capture is gone.
  std::shared_ptr<VoiceFrameChannel> channel = std::make_shared<VoiceFrameChannel>();
  Game game;

  Talking() {
    game.run_services.monotonic_clock = clock.fn();
    auto client = NetworkClient::connect(fmt::format("127.0.0.1:{}", server.local_address().port()), "P",
                                         game::Team::Spectator, "id", "mac", false);
    game.network = std::make_shared<NetworkClient>(std::move(*client));
    game.controls.ptt_held = true;
    game.voice.voice_capture.emplace(VoiceCapture(channel));
    game.voice.voice_encoder.emplace();
  }
  // Every voice frame that reached the server, in order.
  std::vector<proto::ClientMessage::VoiceFrame> received(usize expected) {
    std::vector<proto::ClientMessage::VoiceFrame> frames;
    // Waits up to 200 rounds of 2 ms, about 0.4 s, and may return fewer frames than expected, so
    // callers assert the size before indexing. Datagrams that do not decompress or decode, and
    // messages of other kinds, are passed over.
    for (int i = 0; i < 200 && frames.size() < expected; ++i) {
      while (auto d = server.recv_bytes()) {
        if (!*d) break;
        auto bytes = proto::NetworkSocket::decompress_wire_bytes((*d)->bytes);
        if (!bytes) continue;
        auto m = proto::decode_client_message(*bytes);
        if (m)
          if (auto* v = std::get_if<proto::ClientMessage::VoiceFrame>(&m->value)) frames.push_back(*v);
      }
      std::this_thread::sleep_for(2ms);
    }
    return frames;
  }
};

TEST(VoiceSend, FramesAreEncodedAndSentInOrderAndDecodeWithOpus) {
  Talking t;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(t.channel->try_send(tone(kVoiceFrameSamples, i * 960)));
  pump_voice_send(t.game);
  const auto frames = t.received(3);
  ASSERT_EQ(frames.size(), 3u);
  int error = 0;
  // One decoder serves all the packets, in order, because Opus carries state from one packet to
  // the next. At 48 kHz each packet must give 960 samples, which is 20 ms.
  OpusDecoder* decoder = opus_decoder_create(48000, 1, &error);
  ASSERT_EQ(error, OPUS_OK);
  usize bytes = 0;
  for (usize i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i].sequence, i);
    EXPECT_LE(frames[i].opus.size(), kVoicePacketBytes);
    bytes += frames[i].opus.size();
    std::vector<opus_int16> pcm(960);
    EXPECT_EQ(opus_decode(decoder, frames[i].opus.data(), static_cast<opus_int32>(frames[i].opus.size()),
                          pcm.data(), 960, 0),
              960);
  }
  opus_decoder_destroy(decoder);
  EXPECT_EQ(t.game.voice.voice_seq, 3u);
  // The counters still hold their totals here because a first pump run starts the statistics clock
  // and does not log or reset.
  EXPECT_EQ(t.game.voice_send.voice_send_frames, 3u);
  EXPECT_EQ(t.game.voice_send.voice_send_bytes, bytes);
  EXPECT_EQ(t.game.voice_send.voice_send_biggest_batch, 3u);
}

// Three frames go in, the middle one a sample short. The first takes 0xFFFFFFFF, the short one
// takes no number, and the third wraps to 0, which leaves voice_seq at 1.
TEST(VoiceSend, TheSequenceWrapsAndAFrameOfTheWrongLengthIsDroppedWithoutANumber) {
  Talking t;
  t.game.voice.voice_seq = 0xFFFFFFFFu;
  ASSERT_TRUE(t.channel->try_send(tone()));
  ASSERT_TRUE(t.channel->try_send(tone(959)));
  ASSERT_TRUE(t.channel->try_send(tone()));
  pump_voice_send(t.game);
  const auto frames = t.received(2);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].sequence, 0xFFFFFFFFu);
  EXPECT_EQ(frames[1].sequence, 0u);
  EXPECT_EQ(t.game.voice.voice_seq, 1u);
  EXPECT_EQ(t.game.voice_send.voice_send_frames, 2u);
  EXPECT_EQ(t.game.voice_send.voice_send_biggest_batch, 3u) << "the batch counts what was taken";
}

// Pump one, at time zero, starts the clock. Pump two, at 999 ms, sends the frame but stays silent;
// pump three, at exactly 1000 ms, writes the line, hence pumps=3 with one frame. The byte rate is
// left open since it depends on the encoder.
TEST(VoiceSend, TheFirstRunStartsTheStatisticsClockAndTheLineComesASecondLater) {
  Talking t;
  game::log::CaptureSink log;
  pump_voice_send(t.game);  // no frames: still a pump run
  EXPECT_EQ(t.game.voice_send.voice_send_pumps, 1u);
  EXPECT_EQ(t.game.voice_send.voice_send_last_log, *t.clock.now);
  ASSERT_TRUE(t.channel->try_send(tone()));
  t.clock.advance(999ms);
  pump_voice_send(t.game);
  EXPECT_TRUE(log.messages(game::log::Level::Info, "client::game_audio").empty());
  t.clock.advance(1ms);
  pump_voice_send(t.game);
  const auto lines = log.messages(game::log::Level::Info, "client::game_audio");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("[voice] send: 1 frames/sec, ")) << lines[0];
  EXPECT_TRUE(lines[0].ends_with(" bytes/sec, pumps=3, biggest_batch=1, seq_now=1")) << lines[0];
  EXPECT_EQ(t.game.voice_send.voice_send_pumps, 0u);
  EXPECT_EQ(t.game.voice_send.voice_send_frames, 0u);
  EXPECT_EQ(t.game.voice_send.voice_send_last_log, *t.clock.now);
}

TEST(VoiceSend, TheCountersAreResetEvenWhenTheLineIsFilteredOut) {
  Talking t;
  auto filter = game::log::Filter::parse("client::game_audio=warn");
  ASSERT_TRUE(filter);
  // The filter is global to the process, so the default is put back before the check and later
  // tests can capture Info lines again.
  game::log::set_filter(*filter);
  pump_voice_send(t.game);
  t.clock.advance(2s);
  pump_voice_send(t.game);
  game::log::set_filter(game::log::Filter());
  // Two pumps ran, so a reset tied to the line being written would leave 2 here.
  EXPECT_EQ(t.game.voice_send.voice_send_pumps, 0u);
}

TEST(VoiceSend, WithoutPushToTalkTheFramesWait) {
  Talking t;
  t.game.controls.ptt_held = false;
  ASSERT_TRUE(t.channel->try_send(tone()));
  pump_voice_send(t.game);
  // The pump must leave before it counts the run or takes anything from the channel; the frame is
  // still there to receive.
  EXPECT_EQ(t.game.voice_send.voice_send_pumps, 0u);
  EXPECT_TRUE(t.channel->try_recv().has_value());
}

TEST(VoiceSend, TheSessionIsReleasedOnceAfterTheConnectionIsGone) {
  Talking t;
  game::log::CaptureSink log;
  t.game.voice.voice_seq = 9;
  t.game.voice_send.voice_send_frames = 4;
  t.game.network.reset();
  pump_voice_send(t.game);
  // The second call finds nothing left to release, so the message must not appear again.
  pump_voice_send(t.game);
  EXPECT_EQ(log.messages(game::log::Level::Info, "client::game_audio"),
            std::vector<std::string>{"voice: releasing session state after disconnect"});
  EXPECT_FALSE(t.game.voice.voice_capture.has_value());
  EXPECT_FALSE(t.game.voice.voice_encoder.has_value());
  EXPECT_FALSE(t.game.controls.ptt_held);
  EXPECT_EQ(t.game.voice.voice_seq, 0u);
  EXPECT_EQ(t.game.voice_send.voice_send_frames, 4u) << "the statistics stay";
  // The test still holds the channel, so it has to be closed explicitly; dropping the capture's
  // reference would not be enough.
  EXPECT_TRUE(t.channel->closed()) << "the capture's channel is closed";
}

}  // namespace
}  // namespace varlen::client
