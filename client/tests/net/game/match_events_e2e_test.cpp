// The match's events end to end: the real server on loopback with the real client joined and two
// scripted peers.
#include <gtest/gtest.h>

#include <opus.h>

#include <algorithm>

#include "join_support.hpp"

namespace varlen::client::join_test {
namespace {

struct Match {
  JoinFolder data;
  Harness h{data.folder()};
  JoinClient c{fmt::format("127.0.0.1:{}", h.port())};
  server::testing::TestPeer a{h.port()};
  server::testing::TestPeer b{h.port()};
  PlayerId a_id, b_id;

  void join() {
    ASSERT_TRUE(c.join_and_play(h));
    a_id = server::testing::join(h, a, "Ann", server::testing::client_id_of(1));
    b_id = server::testing::join(h, b, "Bob", server::testing::client_id_of(2));
    play(4);
    ASSERT_TRUE(c.game.remote_players.contains(a_id));
    ASSERT_TRUE(c.game.remote_players.contains(b_id));
  }
  // Server ticks, then the client's update reads what they sent.
  void play(int ticks = 1) {
    for (int i = 0; i < ticks; ++i) {
      c.game.network->send(proto::ClientMessage::InputFrames{});
      h.pass();
      h.step();
      if (c.readable(200ms)) c.step();
    }
  }
};

TEST(MatchEventsOnLoopback, AScriptedDeathGivesOneKillFeedLineAndTheVictimsDeath) {
  Match m;
  ASSERT_NO_FATAL_FAILURE(m.join());
  Game& g = m.c.game;
  ASSERT_TRUE(g.remote_players.at(m.b_id).is_alive);
  // The match settles a scripted death as the world's.
  m.h.core().kill_player(m.b_id, std::nullopt, proto::KillType{proto::KillType::FallDamage{}});
  // Long enough for every resend of the death's envelope.
  m.play(200);
  ASSERT_EQ(g.kill_feed_entries.size(), 1u);
  EXPECT_EQ(g.kill_feed_entries[0].text, "Bob fell to their death");
  EXPECT_FALSE(g.remote_players.at(m.b_id).is_alive);
  EXPECT_EQ(g.last_life_event_ticks.count(m.b_id), 1u);
}

TEST(MatchEventsOnLoopback, APeersVoiceRelayedByTheServerWaitsInSequenceOrder) {
  Match m;
  ASSERT_NO_FATAL_FAILURE(m.join());
  Game& g = m.c.game;
  // The server relays to the speaker's own team.
  const auto* me = m.h.core().game_state.get_player(*g.my_player_id);
  ASSERT_NE(me, nullptr);
  const auto* pa = m.h.core().game_state.get_player(m.a_id);
  server::testing::TestPeer& speaker = pa != nullptr && pa->team == me->team ? m.a : m.b;
  const PlayerId speaker_id = &speaker == &m.a ? m.a_id : m.b_id;
  ASSERT_EQ(m.h.core().game_state.get_player(speaker_id)->team, me->team) << "nobody on our team";

  int error = 0;
  OpusEncoder* enc = opus_encoder_create(48000, 1, OPUS_APPLICATION_VOIP, &error);
  ASSERT_EQ(error, OPUS_OK);
  std::vector<opus_int16> pcm(960, 0);
  for (usize i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<opus_int16>((i % 48) < 24 ? 6000 : -6000);
  for (const u32 seq : {3u, 6u, 4u, 5u}) {
    std::vector<u8> packet(400);
    const int n = opus_encode(enc, pcm.data(), 960, packet.data(), 400);
    ASSERT_GT(n, 0);
    packet.resize(static_cast<usize>(n));
    speaker.send(proto::ClientMessage::VoiceFrame{seq, packet});
  }
  opus_encoder_destroy(enc);
  // Only the message pass: the frame's voice pump would play them at once.
  for (int i = 0; i < 3; ++i) {
    m.h.pass();
    m.h.step();
    if (!m.c.readable(200ms)) continue;
    auto context = m.c.e.context();
    g.receive_and_process_server_messages(context);
  }
  ASSERT_TRUE(g.voice_decoder.speakers.contains(speaker_id));
  VoiceStream& stream = g.voice_decoder.speakers.at(speaker_id);
  std::vector<u32> order;
  while (!stream.reorder.empty()) {
    std::ranges::pop_heap(stream.reorder, VoiceStream::later);
    order.push_back(stream.reorder.back().sequence);
    stream.reorder.pop_back();
  }
  EXPECT_EQ(order, (std::vector<u32>{3, 4, 5, 6}));
}

}  // namespace
}  // namespace varlen::client::join_test
