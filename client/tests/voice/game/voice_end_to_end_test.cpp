// Voice from a microphone to a listener's mix: a protocol peer captures a tone through the
// scripted device, encodes and sends it; the real server relays it to the joined client on its
// team, whose registry, playback pump and scene, mixed by the real sound engine, play it back.
#include <gtest/gtest.h>

#include <thread>

#include "client/audio/fake_audio_io.hpp"
#include "client/voice/voice_capture.hpp"
#include "client/voice/voice_encoder.hpp"
#include "net/game/join_support.hpp"
#include "torvu-sound/bus.hpp"
#include "torvu-sound/engine.hpp"
#include "torvu-sound/frame.hpp"
#include "voice/voice_test_support.hpp"

namespace varlen::client::join_test {
namespace {

TEST(VoiceEndToEnd, ASecondOfToneFromOnePeersMicrophoneIsHeardByItsTeammate) {
  JoinFolder data;
  Harness h{data.folder()};
  JoinClient c{fmt::format("127.0.0.1:{}", h.port())};
  server::testing::TestPeer a{h.port()};
  server::testing::TestPeer b{h.port()};
  ASSERT_TRUE(c.join_and_play(h));
  const PlayerId a_id = server::testing::join(h, a, "Ann", server::testing::client_id_of(1));
  const PlayerId b_id = server::testing::join(h, b, "Bob", server::testing::client_id_of(2));
  Game& g = c.game;
  c.play(h, 4);
  // Only the message pass, so that this test's pump on its own scene is the one that plays.
  auto receive = [&] {
    g.network->send(proto::ClientMessage::InputFrames{});
    h.pass();
    h.step();
    if (!c.readable(200ms)) return;
    auto context = c.e.context();
    g.receive_and_process_server_messages(context);
  };
  const auto* me = h.core().game_state.get_player(*g.connection.my_player_id);
  ASSERT_NE(me, nullptr);
  const bool a_mate = h.core().game_state.get_player(a_id)->team == me->team;
  server::testing::TestPeer& speaker = a_mate ? a : b;
  const PlayerId speaker_id = a_mate ? a_id : b_id;
  ASSERT_EQ(h.core().game_state.get_player(speaker_id)->team, me->team) << "nobody on our team";

  // The speaker's side: microphone, capture, encoder.
  FakeAudioIo mic;
  auto capture = VoiceCapture::start(std::nullopt, 1.0f, mic);
  ASSERT_TRUE(capture);
  VoiceEncoder encoder;
  u32 seq = 0;
  auto speak = [&](usize frames) {
    for (usize f = 0; f < frames; ++f)
      mic.push_i16(voice_test::tone(960, 440.0f, 8000.0f, usize(seq + f) * 960));
    while (auto frame = capture->try_recv()) {
      const i32 n = encoder.encode(*frame);
      ASSERT_GT(n, 0);
      const auto packet = encoder.packet(static_cast<usize>(n));
      speaker.send(proto::ClientMessage::VoiceFrame{seq++, std::vector<u8>(packet.begin(), packet.end())});
    }
  };

  // The listener's side: the client's registry and playback over a scene of their own with the
  // "Gameplay" bus (the client's scene holds the map's sounds, whose files this folder lacks),
  // mixed without a device.
  torvu::Scene scene = torvu::Scene::make_new();
  {
    auto state = scene.graph.sound_context.native().state();
    state->bus_graph.add_bus(torvu::sound::AudioBus("Gameplay"), state->bus_graph.root);
  }
  const torvu::sound::SoundEngine engine = torvu::sound::SoundEngine::without_device();
  engine.state()->add_context(scene.graph.sound_context.native());
  std::vector<f32> left;
  u32 played = 0;
  for (int step = 0; step < 60; ++step) {
    // The first frames come as one late batch: the queue keeps that margin.
    if (seq < 50) speak(step == 0 ? 5 : 1);
    receive();
    g.voice.voice_playback.pump(scene, g.voice_streams.voice_decoder, false, g.roster.peer_client_ids, g.settings.voice_player_overrides,
                          1.0f, 1.0f, -24.0f, 5.0f, 0.02f, g.run_services.monotonic_clock());
    if (const auto s = g.voice_streams.voice_decoder.speakers.find(speaker_id); s != g.voice_streams.voice_decoder.speakers.end())
      played = std::max(played, s->second.expected_seq.value_or(0));
    scene.graph.update(glm::vec2(1.0f), 0.02f, {});
    std::thread mixer([&] {
      std::vector<torvu::sound::Frame> out(torvu::sound::kMixingRate / 50);
      engine.state()->render(out);
      for (const auto& fr : out) left.push_back(fr.left);
    });
    mixer.join();
  }
  EXPECT_EQ(seq, 50u);
  EXPECT_EQ(g.voice_streams.voice_decoder.packets_received, 50u);
  EXPECT_EQ(played, 50u) << "frames 0 to 49 played in order";

  std::vector<f32> original(45000);
  for (usize i = 0; i < original.size(); ++i)
    original[i] = std::sin(2.0 * std::numbers::pi * 440.0 * double(i) / double(torvu::sound::kMixingRate));
  usize lag = 0;
  const double corr = voice_test::best_correlation<f32, f32>(std::span(left).subspan(10 * 882, 35 * 882),
                                                             std::span<const f32>(original), 2000, &lag);
  EXPECT_GT(corr, 0.9) << "lag " << lag;
}

}  // namespace
}  // namespace varlen::client::join_test
