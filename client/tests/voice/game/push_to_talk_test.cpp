/*
 * Drives push-to-talk through a playing client's key input and checks which numbered voice frames
 * reach its server. A press starts the scripted microphone, speaking queues 20 ms blocks of tone
 * on it, and pump_voice_send encodes and sends what is waiting. The tests read the arrived
 * sequence numbers back, so a lost, repeated or stale frame shows up as a wrong number. Numbering
 * goes on from one press to the next and starts over after a disconnect.
 */
#include "client/app/game_steps.hpp"
#include "client/voice/game/voice_send.hpp"

#include <gtest/gtest.h>

#include "client/audio/fake_audio_io.hpp"
#include "tick/game/input_support.hpp"
#include "voice/voice_test_support.hpp"

namespace varlen::client {
namespace {

using namespace tick_test;

// A playing client with a scripted microphone at 48 kHz mono, and the frames its server got.
struct PushToTalkClient {
  TickGame t;
  std::shared_ptr<FakeAudioIo> mic = std::make_shared<FakeAudioIo>();
  // Samples generated so far, passed as the tone's offset so that consecutive blocks join without
  // a jump in phase.
  usize spoken = 0;

  explicit PushToTalkClient(bool connected = true) : t(connected) { t.game.voice.voice_audio_io = mic; }
  void press() { send_keys(t.game, {down(KeyCode::KeyF)}); }
  void release() { send_keys(t.game, {up(KeyCode::KeyF)}); }
  // `frames` of 20 ms from the device, each followed by a step.
  void speak(usize frames, bool step = true) {
    for (usize i = 0; i < frames; ++i) {
      // At 48 kHz, 20 ms are 960 samples, so each block makes exactly one packet.
      mic->push_i16(voice_test::tone(960, 440.0f, 8000.0f, spoken));
      spoken += 960;
      if (step) pump_voice_send(t.game);
    }
  }
  // Yields the numbers that arrived since the previous call: once 0 to 49 have been read, the next
  // call begins at 50.
  std::vector<u32> sequences() {
    std::vector<u32> out;
    for (const proto::ClientMessage& m : t.sent())
      if (const auto* v = std::get_if<proto::ClientMessage::VoiceFrame>(&m.value)) {
        EXPECT_LE(v->opus.size(), 400u);
        out.push_back(v->sequence);
      }
    return out;
  }
};

std::vector<u32> numbered(u32 from, u32 n) {
  std::vector<u32> v(n);
  for (u32 i = 0; i < n; ++i) v[i] = from + i;
  return v;
}

TEST(VoicePushToTalk, HoldingOneSecondSendsFiftyNumberedPacketsAndTheNextHoldGoesOn) {
  PushToTalkClient s;
  s.press();
  ASSERT_TRUE(s.t.game.voice.voice_capture);
  EXPECT_TRUE(s.t.log.contains("voice capture started on 'default'"));
  s.speak(50);
  EXPECT_EQ(s.sequences(), numbered(0, 50));
  s.release();
  EXPECT_FALSE(s.mic->input_playing());
  s.press();
  EXPECT_TRUE(s.mic->input_playing());
  s.speak(3);
  EXPECT_EQ(s.sequences(), numbered(50, 3));
  // A late update sends the frames waiting as one batch.
  s.speak(4, false);
  pump_voice_send(s.t.game);
  EXPECT_EQ(s.sequences(), numbered(53, 4));
  EXPECT_EQ(s.t.game.voice_send.voice_send_biggest_batch, 4u);
}

TEST(VoicePushToTalk, AFailedCaptureWarnsOncePerPressAndStillMakesTheEncoder) {
  PushToTalkClient s;
  s.mic->input_config_error = "no device";
  s.press();
  EXPECT_TRUE(s.t.game.voice.voice_encoder);
  EXPECT_FALSE(s.t.game.voice.voice_capture);
  pump_voice_send(s.t.game);
  s.release();
  s.press();
  // Two presses give two warnings; the pump and the release between them add none.
  EXPECT_EQ(s.t.log.messages(game::log::Level::Warn, "client::game_audio").size(), 2u);
  EXPECT_TRUE(s.sequences().empty());
}

TEST(VoicePushToTalk, FramesQueuedAtTheReleaseAreNeverSent) {
  PushToTalkClient s;
  s.press();
  // Without a step the five frames are still in the capture's queue when the key comes up.
  s.speak(5, false);
  s.release();
  s.press();
  pump_voice_send(s.t.game);
  EXPECT_TRUE(s.sequences().empty());
  s.speak(1);
  // The discarded frames used up no numbers, so the first frame really sent is 0.
  EXPECT_EQ(s.sequences(), numbered(0, 1));
}

TEST(VoicePushToTalk, DisconnectReleasesEverythingOnceAndAReconnectStartsAtZero) {
  PushToTalkClient s;
  s.press();
  s.speak(3);
  EXPECT_EQ(s.sequences(), numbered(0, 3));
  s.t.game.network.reset();
  pump_voice_send(s.t.game);
  // The second pump finds everything already released and must not log the release again.
  pump_voice_send(s.t.game);
  EXPECT_EQ(std::ranges::count(s.t.log.messages(game::log::Level::Info, "client::game_audio"),
                               "voice: releasing session state after disconnect"),
            1);
  EXPECT_FALSE(s.t.game.voice.voice_capture);
  EXPECT_FALSE(s.t.game.voice.voice_encoder);
  EXPECT_FALSE(s.t.game.controls.ptt_held);
  EXPECT_EQ(s.t.game.voice.voice_seq, 0u);
  EXPECT_FALSE(s.mic->has_input_stream()) << "the device is closed";

  auto made = NetworkClient::connect(s.t.server.address(), "Tester", game::Team::Red, "client-1", "", false,
                                     {}, s.t.clock.fn());
  ASSERT_TRUE(made);
  s.t.game.network = std::make_shared<NetworkClient>(std::move(*made));
  (void)s.t.server.next_message();
  // The disconnect dropped both capture and encoder, so this press has to make them anew.
  s.press();
  s.speak(2);
  EXPECT_EQ(s.sequences(), numbered(0, 2));
}

}  // namespace
}  // namespace varlen::client
