// The match's events end to end: the real server on loopback with the real client joined and two
// scripted peers, or with two real clients.
#include <gtest/gtest.h>

#include <opus.h>

#include <algorithm>

#include "join_support.hpp"
#include "torvu-impl/scene/graph.hpp"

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
    ASSERT_TRUE(c.game.remote.remote_players.contains(a_id));
    ASSERT_TRUE(c.game.remote.remote_players.contains(b_id));
  }
  // Server ticks, then the client's update reads what they sent.
  void play(int ticks = 1) { c.play(h, ticks); }
};

TEST(MatchEventsOnLoopback, AScriptedDeathGivesOneKillFeedLineAndTheVictimsDeath) {
  Match m;
  ASSERT_NO_FATAL_FAILURE(m.join());
  Game& g = m.c.game;
  ASSERT_TRUE(g.remote.remote_players.at(m.b_id).is_alive);
  // The match settles a scripted death as the world's.
  m.h.core().kill_player(m.b_id, std::nullopt, proto::KillType{proto::KillType::FallDamage{}});
  // Long enough for every resend of the death's envelope.
  m.play(200);
  ASSERT_EQ(g.notices.kill_feed_entries.size(), 1u);
  EXPECT_EQ(g.notices.kill_feed_entries[0].text, "Bob fell to their death");
  EXPECT_FALSE(g.remote.remote_players.at(m.b_id).is_alive);
  EXPECT_EQ(g.roster.last_life_event_ticks.count(m.b_id), 1u);
}

// Two real clients on one team in a live round, where the dead stay dead: when Ann dies, her
// death camera looks on for its time and then follows Bob, from his eyes where the server has him.
TEST(MatchEventsOnLoopback, ADeadPlayersDeathCameraMovesOnToFollowItsLivingTeammate) {
  JoinFolder data;
  Harness h{data.folder(), [](server::ServerConfig& c) {
    // The asked teams are kept, the round starts at once and goes on with one side empty.
    c.casual = false;
    c.warmup_secs = 0.0f;
    c.buy_secs = 1.0f;
    c.min_players_to_start = 1;
    c.allow_empty_team_rounds = true;
  }};
  const std::string addr = fmt::format("127.0.0.1:{}", h.port());
  JoinClient a{addr};
  a.game.config.player_name = "Ann";
  a.game.config.preferred_team = game::Team::Red;
  ASSERT_TRUE(a.join_and_play(h));
  JoinClient b{addr};
  b.game.config.player_name = "Bob";
  b.game.config.preferred_team = game::Team::Red;
  ASSERT_TRUE(b.join_and_play(h));
  const PlayerId ann = *a.game.connection.my_player_id, bob = *b.game.connection.my_player_id;
  // Both clients and the server one tick on.
  const auto exchange = [&] {
    for (JoinClient* c : {&a, &b}) {
      (void)c->readable(c == &a ? 20ms : 0ms);
      c->step();
    }
    h.pass();
    h.step();
  };
  for (int i = 0; i < 400 && !(a.game.remote.remote_players.contains(bob) && a.game.remote.remote_players.at(bob).is_alive &&
                                a.game.player.state.is_alive);
       ++i)
    exchange();
  ASSERT_EQ(a.game.roster.local_team, game::Team::Red);
  ASSERT_EQ(b.game.roster.local_team, game::Team::Red);
  ASSERT_TRUE(a.game.remote.remote_players.contains(bob));
  ASSERT_TRUE(a.game.remote.remote_players.at(bob).is_alive);
  ASSERT_TRUE(a.game.player.state.is_alive);

  h.core().kill_player(ann, std::nullopt, proto::KillType{proto::KillType::FallDamage{}});
  for (int i = 0; i < 100 && a.game.spectating.spectator_mode == SpectatorMode::None; ++i) exchange();
  ASSERT_EQ(a.game.spectating.spectator_mode, SpectatorMode::DeathCam);
  EXPECT_FALSE(a.game.player.state.is_alive);
  // 1.5 s of death camera, then the teammate.
  int ticks = 0;
  for (; ticks < 600 && a.game.spectating.spectator_mode == SpectatorMode::DeathCam; ++ticks) exchange();
  EXPECT_GE(ticks, 250) << "the death camera's own time first";
  ASSERT_EQ(a.game.spectating.spectator_mode, SpectatorMode::FollowPlayer);
  ASSERT_EQ(a.game.spectating.spectated_player_id, bob);
  for (int i = 0; i < 10; ++i) exchange();
  EXPECT_EQ(a.game.spectating.spectated_player_id, bob);
  const torvu::Graph& graph = a.e.engine.scenes.pool.borrow(a.game.scene).graph;
  const glm::vec3 camera = graph[a.game.camera].base().local_transform().position().get();
  const glm::vec3 eyes = h.core().players.at(bob).state.position.vec() + glm::vec3(0.0f, 1.8f, 0.0f);
  EXPECT_NEAR(camera.x, eyes.x, 0.05f);
  EXPECT_NEAR(camera.y, eyes.y, 0.05f);
  EXPECT_NEAR(camera.z, eyes.z, 0.05f);
  EXPECT_TRUE(b.game.player.state.is_alive);
  EXPECT_EQ(b.game.spectating.spectator_mode, SpectatorMode::None);
}

TEST(MatchEventsOnLoopback, APeersVoiceRelayedByTheServerWaitsInSequenceOrder) {
  Match m;
  ASSERT_NO_FATAL_FAILURE(m.join());
  Game& g = m.c.game;
  // The server relays to the speaker's own team.
  const auto* me = m.h.core().game_state.get_player(*g.connection.my_player_id);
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
  ASSERT_TRUE(g.voice_streams.voice_decoder.speakers.contains(speaker_id));
  VoiceStream& stream = g.voice_streams.voice_decoder.speakers.at(speaker_id);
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
