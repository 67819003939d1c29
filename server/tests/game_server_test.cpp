// The server on loopback, driven by test peers over real UDP and a manual clock.
#include "server/game_server.hpp"

#include "game/build_id.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "game/protocol/list_limits.hpp"
#include "game/tuning.hpp"
#include "server/match/chat_moderation.hpp"
#include "support/log_lines.hpp"
#include "support/server_harness.hpp"
#include "torvu-impl/physics/rigidbody/rigid_body.hpp"
#include "torvu-test/scratch_folder.hpp"

namespace varlen::server {
namespace {

using namespace testing;
using SM = proto::ServerMessage;
using CM = proto::ClientMessage;

class GameServerTest : public DataFolderSuite {
 protected:
  void SetUp() override { game::reset_tunables_to_defaults(); }
};

bool saw_log(testing::LogLines& log, std::string_view text) {
  bool found = false;
  for (const std::string& m : log.take())
    if (m.find(text) != std::string::npos) found = true;
  return found;
}

TEST_F(GameServerTest, HandshakeAcceptsThenBaselineThenPlaying) {
  Harness h(*folder_);
  TestPeer peer(h.port());
  peer.connect("Alice", client_id_of(1));
  h.settle();
  peer.drain();
  ASSERT_EQ(peer.received.size(), 3u);
  const auto accepted = std::get<SM::ConnectAccepted>(peer.received[0].value);
  EXPECT_TRUE(std::holds_alternative<SM::WeaponCareerUpdate>(peer.received[1].value));
  const auto info = std::get<SM::MapInfo>(peer.received[2].value);
  // The map is named by its path under the data root, never by a host path; the client loads
  // and hashes that file.
  EXPECT_EQ(info.map_name, "data/maps/yard/map_baked.glb");
  EXPECT_EQ(accepted.map_name, "data/maps/yard/map_baked.glb");
  EXPECT_EQ(info.map_sha256, h.core().map_sha256);
  EXPECT_EQ(accepted.team, game::Team::Red);
  EXPECT_EQ(h.core().clients.at(accepted.player_id).stage, ClientStage::AwaitingReady);

  // While loading, the tick sweep repeats TickNotice and MapInfo once a second.
  peer.clear();
  h.step(193);
  peer.drain();
  EXPECT_EQ(peer.count<SM::TickNotice>(), 1u);
  EXPECT_EQ(peer.count<SM::MapInfo>(), 1u);
  EXPECT_EQ(peer.count<SM::GameState>(), 0u) << "no snapshots before Playing";

  peer.send(CM::ClientReady{h.core().map_sha256});
  h.pass();
  peer.drain();
  const auto base = peer.last<proto::BaselineSnapshot>();
  ASSERT_TRUE(base);
  EXPECT_EQ(base->players.size(), 1u);
  EXPECT_EQ(base->inventory.pistol->ammo, 12u);
  EXPECT_EQ(base->money, 16000u) << "warm-up money";
  EXPECT_EQ(h.core().clients.at(accepted.player_id).stage, ClientStage::BaselineSent);

  peer.send(CM::InputFrames{});
  h.pass();
  EXPECT_EQ(h.core().clients.at(accepted.player_id).stage, ClientStage::Playing);
  peer.clear();
  h.step(2);
  peer.drain();
  ASSERT_EQ(peer.count<SM::GameState>(), 2u);
  const auto snaps = peer.all<SM::GameState>();
  ASSERT_EQ(snaps[1].pos_frames.size(), 1u);
  EXPECT_EQ(snaps[1].pos_frames[0].tick.value, snaps[0].tick.value);
}

TEST_F(GameServerTest, ConnectRejectionsWithTheirTexts) {
  Harness h(*folder_, [](ServerConfig& c) { c.team_size = 1; });
  TestPeer a(h.port()), b(h.port()), c(h.port()), d(h.port());
  a.connect("A", client_id_of(1), false, "0123456789ab");
  a.connect("A", client_id_of(1), false, "");
  b.connect("B", "not-hex");
  h.settle();
  a.drain();
  b.drain();
  const auto rejected = a.all<SM::ConnectRejected>();
  ASSERT_EQ(rejected.size(), 2u);
  EXPECT_EQ(rejected[0].reason, fmt::format("Version mismatch: server {}, you have 0123456789ab. Please download "
                                            "the new version.",
                                            game::build_id()));
  EXPECT_EQ(rejected[1].reason,
            fmt::format("Version mismatch: server {}, you have unknown. Please download the new version.", game::build_id()));
  EXPECT_TRUE(b.received.empty()) << "an invalid client id gets no answer";

  const auto a_id = join(h, a, "A", client_id_of(1));
  join(h, b, "B", client_id_of(2));
  c.connect("C", client_id_of(3));
  h.settle();
  c.drain();
  ASSERT_TRUE(c.last<SM::ConnectRejected>());
  EXPECT_EQ(c.last<SM::ConnectRejected>()->reason, "Server full (2/2).");
  // Observers do not count against the capacity.
  c.connect("C", client_id_of(3), true);
  h.settle();
  c.drain();
  ASSERT_TRUE(c.last<SM::ConnectAccepted>());
  EXPECT_EQ(c.last<SM::ConnectAccepted>()->team, game::Team::Spectator);

  // The same identity from another address while the first is still heard is refused.
  d.connect("A2", client_id_of(1));
  h.settle();
  d.drain();
  ASSERT_TRUE(d.last<SM::ConnectRejected>());
  EXPECT_NE(d.last<SM::ConnectRejected>()->reason.find("is already in use by another active client"),
            std::string::npos);
  // So is an observer of that identity: a second process of one installation keeps off the live seat.
  d.clear();
  d.connect("A2", client_id_of(1), true);
  h.settle();
  d.drain();
  ASSERT_TRUE(d.last<SM::ConnectRejected>());
  EXPECT_FALSE(d.last<SM::ConnectAccepted>());
  EXPECT_TRUE(h.core().clients.at(a_id).addr == a.local()) << "the player's seat stays at its own address";
}

// Observers do not count against the teams' capacity, but each is an entry of every snapshot:
// the roster stops at what a client takes, or no client would take a snapshot again.
TEST_F(GameServerTest, TheRosterStopsAtWhatASnapshotMayCarry) {
  constexpr usize kRoster = proto::list_limits::kMaxPlayers;
  Harness h(*folder_);
  TestPeer player(h.port());
  join(h, player, "P", client_id_of(1));
  std::vector<std::unique_ptr<TestPeer>> watchers;
  for (usize i = 1; i <= kRoster; ++i) {
    watchers.push_back(std::make_unique<TestPeer>(h.port()));
    watchers.back()->connect(fmt::format("W{}", i), client_id_of(static_cast<int>(1000 + i)), true);
    if (i % 32 == 0) h.settle();
  }
  h.settle();
  TestPeer late(h.port());
  late.connect("Late", client_id_of(5000));
  h.settle();
  for (usize i = 0; i < watchers.size(); ++i) watchers[i]->drain();
  late.drain();
  for (usize i = 0; i + 1 < watchers.size(); ++i)
    ASSERT_TRUE(watchers[i]->last<SM::ConnectAccepted>()) << "observer " << i + 1;
  const std::string full = fmt::format("Server full ({}/{}).", kRoster, kRoster);
  ASSERT_TRUE(watchers.back()->last<SM::ConnectRejected>());
  EXPECT_EQ(watchers.back()->last<SM::ConnectRejected>()->reason, full);
  ASSERT_TRUE(late.last<SM::ConnectRejected>()) << "a player is refused too, with room on the teams";
  EXPECT_EQ(late.last<SM::ConnectRejected>()->reason, full);
  EXPECT_EQ(h.core().game_state.players.size(), kRoster);

  player.clear();
  h.step(2);
  player.drain();
  const auto snapshot = player.last<SM::GameState>();
  ASSERT_TRUE(snapshot) << "the decoder took no snapshot";
  EXPECT_EQ(snapshot->players.size(), kRoster);
}

// Weapons on the ground have no time limit and grenades fly until their fuse ends; the server
// keeps both lists within what a client's decoder takes.
TEST_F(GameServerTest, GroundWeaponsAndGrenadesStayWithinWhatASnapshotMayCarry) {
  namespace limits = proto::list_limits;
  Harness h(*folder_);
  TestPeer a(h.port());
  const auto aid = join(h, a, "A", client_id_of(1));
  auto& ground = h.core().match->ground;
  std::vector<u32> ids;
  a.clear();
  for (usize i = 0; i <= limits::kMaxDroppedWeapons; ++i) {
    ids.push_back(ground.spawn_dropped_weapon(game::Weapon::full(game::WeaponType::Pistol),
                                              {static_cast<f32>(i % 40) - 20.0f, 1.0f, static_cast<f32>(i / 40) - 12.0f},
                                              glm::vec3(0.0f), aid));
    if (i % 64 == 0) a.drain();  // each drop is announced: the socket's buffer would fill
  }
  a.drain();
  ASSERT_EQ(ground.dropped_weapons.size(), limits::kMaxDroppedWeapons);
  EXPECT_EQ(ground.dropped_weapons.front().id, ids[1]) << "the oldest left the world";
  const auto gone = a.all<SM::WeaponPickedUp>();
  ASSERT_EQ(gone.size(), 1u);
  EXPECT_EQ(gone[0].dropped_weapon_id, ids[0]);
  EXPECT_EQ(gone[0].player_id, game::kNoPlayer);

  auto& grenades = h.core().match->ordnance.grenades;
  for (usize i = 0; i < limits::kMaxGrenades; ++i) {
    match::ServerGrenade g;
    g.id = h.core().match->ordnance.allocate_grenade_id();
    g.thrower = aid;
    g.grenade_type = game::WeaponType::Smoke;
    g.fuse = 60.0f;
    g.body = h.core().services->spawn_grenade_body(g.grenade_type, {0.0f, 40.0f + static_cast<f32>(i), 0.0f},
                                                   glm::vec3(0.0f));
    grenades.push_back(g);
  }
  auto& utility = h.core().players.at(aid).inventory.utility;
  utility.assign(1, game::Weapon::full(game::WeaponType::Smoke));
  a.send(CM::ThrowGrenade{8, 1.0f, 1, 0});
  h.pass();
  EXPECT_EQ(grenades.size(), limits::kMaxGrenades);
  EXPECT_EQ(utility.size(), 1u) << "a throw refused keeps its grenade";

  a.clear();
  h.step(1);
  a.drain();
  const auto snapshot = a.last<SM::GameState>();
  ASSERT_TRUE(snapshot) << "the decoder took no snapshot";
  EXPECT_EQ(snapshot->dropped_weapons.size(), limits::kMaxDroppedWeapons);
  EXPECT_EQ(snapshot->grenades.size(), limits::kMaxGrenades);
}

TEST_F(GameServerTest, ReliableBroadcastIsSentEightTimesTwentyTicksApart) {
  Harness h(*folder_);
  TestPeer a(h.port()), b(h.port());
  join(h, a, "A", client_id_of(1));
  const auto bid = join(h, b, "B", client_id_of(2));
  a.clear();
  a.envelope_seqs.clear();
  b.send(CM::SetReady{true});
  h.pass();
  a.drain();
  ASSERT_EQ(a.count<SM::ReadyChanged>(), 1u);
  EXPECT_EQ(a.last<SM::ReadyChanged>()->player_id, bid);
  const u32 seq = a.envelope_seqs.back();
  auto copies = [&] { return std::ranges::count(a.envelope_seqs, seq); };
  std::vector<int> repeat_ticks;
  for (int t = 1; t <= 200; ++t) {
    const auto before = copies();
    h.step();
    a.drain();
    if (copies() > before) repeat_ticks.push_back(t);
  }
  EXPECT_EQ(copies(), 8);
  ASSERT_EQ(repeat_ticks.size(), 7u);
  for (usize i = 0; i < repeat_ticks.size(); ++i) EXPECT_EQ(repeat_ticks[i], 20 * static_cast<int>(i + 1));
  EXPECT_EQ(a.count<SM::ReadyChanged>(), 1u) << "the client handles it once";
}

// Two reliable messages twenty ticks apart are due on the same ticks: each still goes eight
// times, the older first each time, and the older one's last copy ends only its own repeats.
TEST_F(GameServerTest, ReliableMessagesDueTogetherRepeatInQueueOrderAndEndApart) {
  Harness h(*folder_);
  TestPeer a(h.port()), b(h.port());
  join(h, a, "A", client_id_of(1));
  join(h, b, "B", client_id_of(2));
  a.envelope_seqs.clear();
  b.send(CM::SetReady{true});
  h.pass();
  a.drain();
  ASSERT_FALSE(a.envelope_seqs.empty());
  const u32 first = a.envelope_seqs.back();
  h.step(20);
  // Another player's flag: a newer flag of the same player would retire the first one's repeats.
  a.send(CM::SetReady{true});
  h.pass();
  a.drain();
  const u32 second = a.envelope_seqs.back();
  ASSERT_NE(second, first);
  std::map<u32, std::vector<int>> repeats;
  for (int t = 21; t <= 240; ++t) {
    const usize before = a.envelope_seqs.size();
    h.step();
    a.drain();
    std::vector<u32> now(a.envelope_seqs.begin() + static_cast<std::ptrdiff_t>(before), a.envelope_seqs.end());
    for (const u32 seq : now) repeats[seq].push_back(t);
    if (std::ranges::count(now, first) == 1 && std::ranges::count(now, second) == 1) {
      EXPECT_LT(std::ranges::find(now, first), std::ranges::find(now, second)) << "tick " << t;
    }
  }
  const std::vector<int> first_ticks = {40, 60, 80, 100, 120, 140};
  const std::vector<int> second_ticks = {40, 60, 80, 100, 120, 140, 160};
  EXPECT_EQ(repeats[first], first_ticks) << "its first repeat, tick 20, came before the second message";
  EXPECT_EQ(repeats[second], second_ticks);
  EXPECT_EQ(std::ranges::count(a.envelope_seqs, first), 8);
  EXPECT_EQ(std::ranges::count(a.envelope_seqs, second), 8);
}

// The snapshot is built into the record of the tick before: a roster that shrinks leaves no one
// behind, the previous tick's poses come along exactly, and the panes are listed once.
TEST_F(GameServerTest, SnapshotsFollowTheRosterAndCarryTheTickBeforesPoses) {
  Harness h(*folder_);
  TestPeer a(h.port()), b(h.port()), c(h.port());
  const auto aid = join(h, a, "A", client_id_of(1));
  const auto bid = join(h, b, "B", client_id_of(2));
  const auto cid = join(h, c, "C", client_id_of(3));
  a.clear();
  h.step(3);
  b.send(CM::Disconnect{});
  h.pass();
  h.step(3);
  a.drain();
  const auto snaps = a.all<SM::GameState>();
  ASSERT_EQ(snaps.size(), 6u);
  const auto ids = [](const std::vector<proto::NetworkPlayer>& players) {
    std::vector<game::PlayerId> out;
    for (const auto& np : players) out.push_back(np.id);
    return out;
  };
  const std::vector<game::PlayerId> all_three = {aid, bid, cid}, two = {aid, cid};
  for (usize i = 0; i < snaps.size(); ++i) {
    EXPECT_EQ(ids(snaps[i].players), i < 3 ? all_three : two) << i;
    EXPECT_EQ(snaps[i].glass_panes.size(), h.core().glass.panes.size()) << i;
    if (i == 0) continue;
    ASSERT_EQ(snaps[i].pos_frames.size(), 1u) << i;
    const proto::PosFrame& frame = snaps[i].pos_frames[0];
    EXPECT_EQ(frame.tick, snaps[i - 1].tick) << i;
    ASSERT_EQ(frame.players.size(), snaps[i - 1].players.size()) << i;
    for (usize k = 0; k < frame.players.size(); ++k)
      EXPECT_EQ(frame.players[k], proto::PosFrameEntry::of(snaps[i - 1].players[k])) << i << " " << k;
  }
}

TEST_F(GameServerTest, ClientReadyFromAnUnknownAddressIsLoggedOnceASecondAndPeerTextEscaped) {
  Harness h(*folder_);
  TestPeer stranger(h.port());
  testing::LogLines log;
  const auto count = [&](std::string_view text, std::vector<std::string>& lines) {
    lines = log.take();
    return std::ranges::count_if(lines, [&](const std::string& m) { return m.find(text) != std::string::npos; });
  };
  std::vector<std::string> lines;
  for (int i = 0; i < 50; ++i) stranger.send(CM::ClientReady{h.core().map_sha256});
  h.pass();
  EXPECT_EQ(count("ClientReady from unknown addr", lines), 1);
  h.clock.advance(std::chrono::seconds(1));
  stranger.send(CM::ClientReady{h.core().map_sha256});
  h.pass();
  ASSERT_EQ(count("ClientReady from unknown addr", lines), 1);
  const auto ready = std::ranges::find_if(lines, [](const std::string& m) { return m.starts_with("ClientReady"); });
  EXPECT_TRUE(ready->ends_with("; ignoring (49 more held back)")) << *ready;

  // A version string full of control bytes reaches the log escaped.
  TestPeer fuzzer(h.port());
  fuzzer.connect("F", client_id_of(9), false, std::string("v\0\x1b[2J\n1", 8));
  h.settle();
  ASSERT_EQ(count("Rejected connection from", lines), 1);
  const auto rejected = std::ranges::find_if(lines, [](const std::string& m) { return m.starts_with("Rejected"); });
  EXPECT_NE(rejected->find("you have v\\0\\u{1b}[2J\\n1."), std::string::npos) << *rejected;
  for (const std::string& m : lines)
    EXPECT_EQ(std::ranges::count_if(m, [](char c) { return static_cast<unsigned char>(c) < 0x20; }), 0) << m;
}

// On a loaded machine every pass can come late: the resync is told once a second, counted.
TEST_F(GameServerTest, FallingBehindOnEveryPassIsLoggedOnceASecond) {
  Harness h(*folder_);
  h.pass();
  testing::LogLines log;
  const auto behind = [&] {
    std::vector<std::string> out;
    for (const std::string& m : log.take())
      if (m.starts_with("server fell behind by ")) out.push_back(m);
    return out;
  };
  for (int i = 0; i < 5; ++i) {
    h.clock.advance(std::chrono::milliseconds(40));
    h.pass();
  }
  EXPECT_EQ(behind().size(), 1u);
  h.clock.advance(std::chrono::seconds(1));
  h.pass();
  const std::vector<std::string> later = behind();
  ASSERT_EQ(later.size(), 1u);
  EXPECT_TRUE(later[0].ends_with("ms; resyncing tick clock (4 more held back)")) << later[0];
}

TEST_F(GameServerTest, RepeatedReliableMessagesAreHandledOnceAndTheRateLimitDrops) {
  Harness h(*folder_);
  TestPeer a(h.port()), b(h.port());
  join(h, a, "A", client_id_of(1));
  join(h, b, "B", client_id_of(2));
  b.clear();
  for (int i = 0; i < 8; ++i) a.send(CM::Reliable{77, CM(CM::SetReady{true})});
  h.pass();
  b.drain();
  EXPECT_EQ(b.count<SM::ReadyChanged>(), 1u);

  testing::LogLines log;
  const u32 before = static_cast<u32>(h.core().rate_tokens.begin()->second);
  // In batches, so that the socket buffer never overflows.
  for (u32 i = 0; i < before; ++i) {
    a.send(CM::PlayerSound{});
    if (i % 50 == 49) h.pass();
  }
  h.pass();
  EXPECT_FALSE(saw_log(log, "Rate limit: dropping message from player"));
  a.send(CM::PlayerSound{});
  h.pass();
  EXPECT_TRUE(saw_log(log, "Rate limit: dropping message from player"));
  // A flood does not become a flood of log lines: one a second, counting what was held back.
  for (int i = 0; i < 5; ++i) a.send(CM::PlayerSound{});
  h.pass();
  EXPECT_FALSE(saw_log(log, "Rate limit: dropping message from player"));
  // A refill of one tick gives back about four tokens.
  h.clock.advance(TICK_PERIOD);
  h.core().refill_rate_tokens(h.clock.now());
  EXPECT_NEAR(h.core().rate_tokens.begin()->second, 4.17f, 0.05f);
}

TEST_F(GameServerTest, PlayingClientTimesOutAfterFiveSecondsOthersHearItAndSoDoesIt) {
  Harness h(*folder_);
  TestPeer a(h.port()), b(h.port());
  const auto aid = join(h, a, "A", client_id_of(1));
  join(h, b, "B", client_id_of(2));
  a.clear();
  for (int i = 0; i < 5 * 192 + 10; ++i) {
    b.send(CM::InputFrames{});
    h.step();
    b.drain();
    a.drain();  // reads, and sends nothing
  }
  EXPECT_FALSE(h.core().clients.contains(aid));
  EXPECT_FALSE(h.core().players.contains(aid));
  ASSERT_TRUE(b.last<SM::PlayerLeft>());
  EXPECT_EQ(b.last<SM::PlayerLeft>()->reason, proto::LeaveReason::TimedOut);
  // The silent one was only held up, perhaps: when it reads again it learns it is out.
  const auto told = a.last<SM::PlayerLeft>();
  ASSERT_TRUE(told);
  EXPECT_EQ(told->player_id, aid);
  EXPECT_EQ(told->reason, proto::LeaveReason::TimedOut);
}

TEST_F(GameServerTest, DisconnectCleansUpAndTheStashRestoresOnReturn) {
  Harness h(*folder_);
  TestPeer a(h.port()), b(h.port());
  const auto aid = join(h, a, "A", client_id_of(1));
  join(h, b, "B", client_id_of(2));
  h.core().game_state.get_player_mut(aid)->kills = 3;
  a.send(CM::Reliable{5, CM(CM::Disconnect{})});
  h.pass();
  b.drain();
  EXPECT_FALSE(h.core().clients.contains(aid));
  EXPECT_FALSE(h.core().reliable_seen.contains(a.local()));
  ASSERT_TRUE(b.last<SM::PlayerLeft>());
  EXPECT_EQ(b.last<SM::PlayerLeft>()->reason, proto::LeaveReason::Disconnected);
  const auto back = join(h, a, "A", client_id_of(1));
  EXPECT_NE(back, aid);
  EXPECT_EQ(h.core().game_state.get_player(back)->kills, 3);
}

TEST_F(GameServerTest, PingsAreAnsweredStrangersAtABoundedRate) {
  Harness h(*folder_);
  TestPeer stranger(h.port());
  for (int i = 0; i < 50; ++i) stranger.send(CM::Ping{0x0102030405060708ull, 0});
  h.pass();
  stranger.drain();
  const auto pongs = stranger.all<SM::Pong>();
  ASSERT_FALSE(pongs.empty());
  EXPECT_LT(pongs.size(), 20u) << "no reflection of a flood";
  EXPECT_EQ(pongs[0].max_players, 10);
  EXPECT_EQ(pongs[0].map_name, "maps/yard/map_baked.glb");
  EXPECT_EQ(pongs[0].echo[0], 0x08);
  // Envelopes from an address of no client leave no memory behind.
  for (u32 seq = 0; seq < 50; ++seq) stranger.send(CM::Reliable{seq, CM(CM::SetReady{true})});
  h.pass();
  EXPECT_TRUE(h.core().rate_tokens.empty());
  EXPECT_TRUE(h.core().reliable_seen.empty());
}

TEST_F(GameServerTest, PlayerIdsKeepComingPastTheTopOfTheirRange) {
  Harness h(*folder_);
  h.core().next_player_id = 0xFFFF'FFFEull;
  TestPeer a(h.port()), b(h.port());
  EXPECT_EQ(join(h, a, "A", client_id_of(1)).value, 0xFFFF'FFFEu);
  // The server's own id and 0 are never handed out.
  EXPECT_EQ(join(h, b, "B", client_id_of(2)).value, 1u);
}

TEST_F(GameServerTest, OnlyTheHostOrListedAddressesChangeTunables) {
  Harness h(*folder_, [](ServerConfig& c) {
    c.loopback_is_host = false;
    c.cvar_addresses = {"127.0.0.2"};
  });
  TestPeer remote(h.port()), listed(h.port(), "127.0.0.2:0");
  join(h, remote, "R", client_id_of(1));
  join(h, listed, "L", client_id_of(2));
  const game::Tunable* pick = nullptr;
  for (const game::Tunable& t : game::tunables())
    if (t.name != "sv_developer" && t.min < t.max) {
      pick = &t;
      break;
    }
  ASSERT_NE(pick, nullptr);
  // Developer-gated tunables need the flag on the server as well; the address rule comes first.
  game::client_apply("sv_developer", 1.0f);
  const game::Tunable& jump = *pick;
  const f32 before = jump.value();
  const f32 wanted = before == jump.min ? jump.max : jump.min;
  testing::LogLines log;
  remote.send(CM::SetCvar{std::string(jump.name), wanted});
  h.pass();
  EXPECT_EQ(jump.value(), before);
  EXPECT_TRUE(saw_log(log, "may not set cvar"));
  // Repeating the refused request is not a flood of log lines.
  for (int i = 0; i < 3; ++i) remote.send(CM::SetCvar{std::string(jump.name), wanted});
  h.pass();
  EXPECT_EQ(jump.value(), before);
  EXPECT_FALSE(saw_log(log, "may not set cvar"));
  listed.send(CM::SetCvar{std::string(jump.name), wanted});
  h.pass();
  EXPECT_EQ(jump.value(), wanted);
  remote.drain();
  EXPECT_TRUE(remote.last<SM::CvarUpdate>());
}

TEST_F(GameServerTest, OtherPlayersNeverLearnAClientId) {
  Harness h(*folder_);
  TestPeer a(h.port()), b(h.port());
  join(h, a, "A", client_id_of(1));
  join(h, b, "B", client_id_of(2));
  a.drain();
  b.drain();
  for (const TestPeer* p : {&a, &b}) {
    for (const auto& base : p->all<proto::BaselineSnapshot>())
      for (const auto& [id, key] : base.peer_client_ids) {
        EXPECT_NE(key, client_id_of(1));
        EXPECT_NE(key, client_id_of(2));
      }
    for (const auto& joined : p->all<SM::PlayerJoined>()) {
      EXPECT_NE(joined.client_id, client_id_of(1));
      EXPECT_NE(joined.client_id, client_id_of(2));
      EXPECT_FALSE(joined.client_id.empty());
    }
  }
  EXPECT_GE(a.count<SM::PlayerJoined>(), 1u);
  EXPECT_GE(b.count<SM::PlayerJoined>(), 1u);
}

TEST_F(GameServerTest, BadInputIsDroppedAtIntakeAndQueuesAreBounded) {
  Harness h(*folder_);
  TestPeer a(h.port());
  const auto aid = join(h, a, "A", client_id_of(1));
  // 100 frames, more than the server keeps, in two messages of 50 (a message may hold 64).
  auto send_frames_from = [&a](u64 first) {
    for (u64 half = first; half < first + 100; half += 50) {
      CM::InputFrames frames;
      for (u64 t = half; t < half + 50; ++t) {
        proto::InputFrame f;
        f.client_tick = game::Tick(t);
        f.yaw = t == first + 49 ? std::nanf("") : 0.0f;
        f.pitch = t == first + 59 ? 3.0f : 0.0f;
        frames.frames.push_back(f);
      }
      a.send(frames);
    }
  };
  send_frames_from(1);
  h.pass();
  const auto& pending = h.core().players.at(aid).pending_inputs;
  EXPECT_EQ(pending.size(), kMaxPendingInputs);
  EXPECT_EQ(pending.back().client_tick.value, 100u);
  for (const auto& f : pending) {
    EXPECT_LE(std::abs(f.pitch), 1.5f);
    EXPECT_TRUE(std::isfinite(f.yaw));
  }
  // The simulation takes at most 32 frames in a tick.
  h.step();
  EXPECT_TRUE(h.core().players.at(aid).pending_inputs.empty());
  EXPECT_EQ(h.core().players.at(aid).acked_client_tick, 100u);

  // A dead player's frames are not kept; dead players cannot throw.
  h.core().players.at(aid).inventory.utility.push_back(game::Weapon::full(game::WeaponType::HE));
  h.core().kill_player(aid, std::nullopt, proto::KillType{});
  send_frames_from(1000);
  a.send(CM::ThrowGrenade{10, 1.0f, 1, 0});
  h.pass();
  EXPECT_TRUE(h.core().players.at(aid).pending_inputs.empty());
  EXPECT_TRUE(h.core().match->ordnance.grenades.empty());
}

TEST_F(GameServerTest, ConnectFloodsFromOneAddressAreCutBeforeAnyQuery) {
  Harness h(*folder_);
  TestPeer a(h.port());
  for (int i = 0; i < 40; ++i) a.connect("A", client_id_of(100 + i));
  h.settle();
  h.core().admissions->wait_idle();
  h.pass();
  a.drain();
  EXPECT_GE(a.count<SM::ConnectAccepted>(), 1u);
  EXPECT_LE(a.count<SM::ConnectAccepted>(), 4u);
}

// A store that never answers an admission: the Connects repeated meanwhile are dropped as
// repeats, but only up to the answer limit; then the connection goes ahead with the store's
// defaults, and a later Connect from the same address is answered as well.
TEST_F(GameServerTest, AnAdmissionTheStoreNeverAnswersDoesNotLockTheAddressOut) {
  Harness h(*folder_);
  std::promise<void> release;
  const std::shared_future<void> released = release.get_future().share();
  std::atomic<int> asked{0};
  h.core().admissions = std::make_unique<AdmissionWorker>(
      [&asked, released](AdmissionJob job) {
        ++asked;
        released.wait();
        AdmissionResult r;
        r.job = std::move(job);
        r.banned = true;  // an answer that came too late must change nothing
        return r;
      },
      kAdmissionAnswerLimit);
  LogLines log;
  TestPeer a(h.port());
  a.connect("A", client_id_of(1));
  h.pass();
  for (int i = 0; i < 2000 && asked == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(asked, 1) << "the worker is asking";

  // The client repeats its Connect four times a second.
  const auto repeat_for = [&](MonoClock::duration span) {
    for (MonoClock::duration gone{}; gone < span; gone += std::chrono::milliseconds(250)) {
      h.clock.advance(std::chrono::milliseconds(250));
      a.connect("A", client_id_of(1));
      h.pass();
    }
  };
  repeat_for(kAdmissionAnswerLimit - std::chrono::milliseconds(500));
  a.drain();
  EXPECT_EQ(a.count<SM::ConnectAccepted>(), 0u) << "not yet at the limit";
  EXPECT_TRUE(h.core().clients.empty());

  repeat_for(std::chrono::milliseconds(750));
  a.drain();
  ASSERT_EQ(a.count<SM::ConnectAccepted>(), 1u) << "admitted with the defaults";
  EXPECT_TRUE(saw_log(log, "The statistics store gave no answer for the Connect from"));
  EXPECT_EQ(h.core().clients.size(), 1u);
  const PlayerId id = a.last<SM::ConnectAccepted>()->player_id;

  // The Connect sent as that answer was on its way is answered too, though it waits for the
  // limit behind the stalled query: the same player again.
  ASSERT_TRUE(h.core().admissions->pending_for(a.local()));
  a.clear();
  h.clock.advance(kAdmissionAnswerLimit);
  h.pass();
  a.drain();
  ASSERT_EQ(a.count<SM::ConnectAccepted>(), 1u);
  EXPECT_EQ(a.last<SM::ConnectAccepted>()->player_id, id);
  EXPECT_EQ(h.core().clients.size(), 1u);
  EXPECT_FALSE(h.core().admissions->pending_for(a.local()));

  // The late answer is dropped, and the jobs that went ahead unasked are never asked.
  a.clear();
  release.set_value();
  h.core().admissions->wait_idle();
  h.pass();
  a.drain();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(a.count<SM::ConnectRejected>(), 0u);
  EXPECT_EQ(h.core().clients.size(), 1u);
}

TEST_F(GameServerTest, GrenadesFallingOffTheMapAreRemoved) {
  Harness h(*folder_);
  TestPeer a(h.port());
  const auto aid = join(h, a, "A", client_id_of(1));
  h.core().players.at(aid).inventory.utility.push_back(game::Weapon::full(game::WeaponType::Smoke));
  a.send(CM::ThrowGrenade{8, 1.0f, 1, 0});
  h.pass();
  ASSERT_EQ(h.core().match->ordnance.grenades.size(), 1u);
  const auto node = h.core().services->body_node(h.core().match->ordnance.grenades[0].body);
  ASSERT_TRUE(node);
  auto* body = h.core().scene.graph.try_get_as_mut<torvu::RigidBody>(*node);
  ASSERT_NE(body, nullptr);
  // Below the map, far from any floor.
  body->base.local_transform_mut().set_position({0.0f, -60.0f, 0.0f});
  h.core().scene.graph.update(glm::vec2(1.0f), game::kTickSeconds, {});
  h.core().tick_grenades();
  EXPECT_TRUE(h.core().match->ordnance.grenades.empty());
}

TEST_F(GameServerTest, ThrowsEndTheirCookAndEveryoneHearsOfThemTheThrowerToo) {
  Harness h(*folder_);
  TestPeer a(h.port()), b(h.port());
  const auto aid = join(h, a, "A", client_id_of(1));
  join(h, b, "B", client_id_of(2));
  auto& cooks = h.core().match->ordnance.active_cooks;
  struct Case {
    u8 type;
    int cook_ticks;
    f32 fuse_left;
    bool cooked_out;
    u32 stats::AimColumns::*thrown;  // the match record's count of it
  };
  const Case cases[] = {
      {7, 96, 1.0f, false, &stats::AimColumns::flashes_thrown},  // a flashbang held half a second
      {9, 0, 3.5f, false, &stats::AimColumns::molotovs_thrown},  // an uncooked molotov
      {8, 384, 0.0f, true, &stats::AimColumns::smokes_thrown},   // a smoke held two seconds: cooked out
  };
  // A live round, so that the match record is open and counts each throw for the thrower.
  auto& recorder = h.core().match->recorder;
  h.core().match->record().phase = RoundState::Playing;
  recorder.stats_maybe_open_match();
  ASSERT_NE(recorder.stats_match_accum_of(aid), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.type));
    h.core().players.at(aid).inventory.utility.push_back(game::Weapon::full(static_cast<game::WeaponType>(c.type)));
    if (c.cook_ticks > 0) {
      a.send(CM::StartCookGrenade{c.type});
      h.pass();
      ASSERT_EQ(cooks.at(aid).size(), 1u);
      h.step(c.cook_ticks);
    }
    a.drain();
    b.drain();
    a.clear();
    b.clear();
    a.send(CM::ThrowGrenade{c.type, 1.0f, 1, 0});
    h.pass();
    a.drain();
    b.drain();
    for (TestPeer* peer : {&a, &b}) {
      const auto thrown = peer->last<SM::GrenadeThrown>();
      ASSERT_TRUE(thrown);
      EXPECT_NEAR(thrown->fuse, c.fuse_left, 1e-3f);
    }
    ASSERT_FALSE(h.core().match->ordnance.grenades.empty());
    EXPECT_EQ(h.core().match->ordnance.grenades.back().cooked_out, c.cooked_out);
    EXPECT_FALSE(cooks.contains(aid));
    EXPECT_EQ(h.core().players.at(aid).throw_end_tick, h.core().game_state.tick + kThrowTicks);
    const match::MatchAccum* accum = recorder.stats_match_accum_of(aid);
    ASSERT_NE(accum, nullptr);
    EXPECT_EQ(accum->aim.*c.thrown, 1u);
  }
  // Two HE carried: two may cook at once, a third is refused; a throw of one not carried still
  // ends its cook and throws nothing.
  auto& utility = h.core().players.at(aid).inventory.utility;
  utility.push_back(game::Weapon::full(game::WeaponType::HE));
  utility.push_back(game::Weapon::full(game::WeaponType::HE));
  for (int i = 0; i < 3; ++i) a.send(CM::StartCookGrenade{10});
  h.pass();
  EXPECT_EQ(cooks.at(aid).size(), 2u);
  std::erase_if(utility, [](const game::Weapon& w) { return w.type() == game::WeaponType::HE; });
  const usize flying = h.core().match->ordnance.grenades.size();
  a.send(CM::ThrowGrenade{10, 1.0f, 2, 0});
  h.pass();
  EXPECT_EQ(cooks.at(aid).size(), 1u);
  EXPECT_EQ(h.core().match->ordnance.grenades.size(), flying);
}

TEST_F(GameServerTest, AThrownSmokeWaitsToComeToRestOthersGoOffWhenTheirFuseEnds) {
  Harness h(*folder_);
  TestPeer a(h.port());
  const auto aid = join(h, a, "A", client_id_of(1));
  struct Case {
    game::WeaponType type;
    bool cooked_out;
    bool goes_off;
  };
  const Case cases[] = {
      {game::WeaponType::Smoke, false, false},  // still flying fast
      {game::WeaponType::Smoke, true, true},
      {game::WeaponType::Flashbang, false, true},
  };
  for (const Case& c : cases) {
    auto& list = h.core().match->ordnance.grenades;
    list.clear();
    match::ServerGrenade g;
    g.id = 500;
    g.thrower = aid;
    g.grenade_type = c.type;
    g.fuse = 0.001f;
    g.cooked_out = c.cooked_out;
    g.body = h.core().services->spawn_grenade_body(c.type, glm::vec3(0.0f, 30.0f, 0.0f), glm::vec3(0.0f, 0.0f, 10.0f));
    list.push_back(g);
    h.core().scene.graph.update(glm::vec2(1.0f), game::kTickSeconds, {});
    h.core().tick_grenades();
    EXPECT_EQ(list.empty(), c.goes_off) << int(c.type) << " cooked out " << c.cooked_out;
    if (!list.empty()) {
      EXPECT_EQ(list[0].fuse, 0.0f);
    }
  }
}

TEST_F(GameServerTest, TheMatchLogicAnswersPurchasesAndGrenadesGoOffThroughIt) {
  Harness h(*folder_);
  TestPeer a(h.port()), b(h.port());
  const auto aid = join(h, a, "A", client_id_of(1));
  join(h, b, "B", client_id_of(2));
  ASSERT_TRUE(h.core().match);
  EXPECT_EQ(h.core().match_record().phase, RoundState::Warmup);
  a.send(CM::BuyWeapon{5, false});
  h.pass();
  ASSERT_TRUE(h.core().players.at(aid).inventory.primary.has_value());
  EXPECT_TRUE(game::is_firearm(h.core().players.at(aid).inventory.primary->type()));
  b.drain();
  EXPECT_TRUE(b.last<SM::InventoryUpdate>());

  h.core().players.at(aid).inventory.utility.push_back(game::Weapon::full(game::WeaponType::HE));
  a.send(CM::ThrowGrenade{10, 0.2f, 1, 0});
  h.pass();
  ASSERT_EQ(h.core().match->ordnance.grenades.size(), 1u);
  for (int i = 0; i < 4 * 192 && !h.core().match->ordnance.grenades.empty(); ++i) {
    h.step();
    b.drain();
  }
  EXPECT_TRUE(h.core().match->ordnance.grenades.empty());
  ASSERT_TRUE(b.last<SM::GrenadeDetonated>());
  EXPECT_EQ(b.last<SM::GrenadeDetonated>()->grenade_type, 10);
}

TEST_F(GameServerTest, AHostedServerAnswersOnItsOwnThreadAndStops) {
  ServerConfig config = test_config(*folder_);
  auto hosted = HostedServer::start(config);
  ASSERT_TRUE(hosted) << hosted.error();
  ASSERT_NE((*hosted)->port(), 0);
  TestPeer peer((*hosted)->port());
  peer.send(CM::Ping{1, 0});
  pollfd p{peer.native_handle(), POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 5000), 1) << "no answer within 5 s";
  peer.drain();
  EXPECT_TRUE(peer.last<SM::Pong>());
  (*hosted)->stop();
  // A second server can take the same port once the first has gone.
  config.port = (*hosted)->port();
  hosted->reset();
  auto again = GameServer::create(config);
  EXPECT_TRUE(again) << (again ? "" : again.error());
}

TEST_F(GameServerTest, AServerRunFromAnotherFolderFindsItsDataUnderTheDataRoot) {
  // The server runs in a folder of the test's own, above its data root: what it writes where it
  // runs stays with the test.
  const torvu::test::ScratchWorkingFolder elsewhere("varlen-server-elsewhere");
  const std::filesystem::path root = elsewhere.path() / "root";
  auto written = tools::test::place_data_set(root / "data", DataFolder::kMapsAndCharacters);
  ASSERT_TRUE(written) << written.error();
  ServerConfig config = test_config(*folder_);
  config.map = (root / kYard).string();
  config.data_root = root.string();
  auto server = GameServer::create(config);
  EXPECT_TRUE(server) << (server ? "" : server.error());
}

TEST_F(GameServerTest, AdminCommandsFromTheReaderRunInTheLoopInArrivalOrder) {
  Harness h(*folder_);
  TestPeer peer(h.port());
  join(h, peer, "Alice", client_id_of(1));
  auto channel = std::make_shared<match::AdminChannel>();
  h.core().admin_commands = channel;
  channel->send(match::AdminCommand{match::AdminCommand::Say{"first"}});
  channel->send(match::AdminCommand{match::AdminCommand::Say{"second"}});
  peer.clear();
  h.pass();
  h.step(2);
  peer.drain();
  std::vector<std::string> lines;
  for (const auto& c : peer.all<SM::Chat>()) lines.push_back(c.text);
  EXPECT_EQ(lines, (std::vector<std::string>{"[ADMIN] first", "[ADMIN] second"}));
  EXPECT_TRUE(channel->drain().empty()) << "each command runs once";
  // The server going away closes the channel, which ends the reader.
  h.server.reset();
  EXPECT_TRUE(channel->closed());
}

TEST_F(GameServerTest, TheModerationWordListIsBuiltInOrLoadedAtStartAndAMissingOneOnlyWarns) {
  const auto words = folder_->path() / "words.txt";
  {
    std::ofstream out(words);
    out << "# test words\nzorbquix\n\nflimvat\n";
  }
  struct Case {
    std::optional<std::string> path;
    std::vector<std::string> expected;
  };
  const std::vector<std::string> built_in(match::kHardSlurList.begin(), match::kHardSlurList.end());
  // The folder holds only data/: the built-in list needs nothing beside it.
  ASSERT_FALSE(std::filesystem::exists(folder_->path() / "server"));
  const Case cases[] = {
      {std::nullopt, built_in},
      {words.string(), {"zorbquix", "flimvat"}},
      {(folder_->path() / "missing.txt").string(), built_in},
  };
  for (const Case& c : cases) {
    Harness h(*folder_, [&](ServerConfig& config) { config.hard_slur_list = c.path; });
    ASSERT_TRUE(h.server) << "a missing list never stops the start";
    EXPECT_EQ(h.core().match->moderation.hard_slur_list, c.expected) << c.path.value_or("built in");
  }
}

// A server that cannot start stops the test at its construction with the server's own reason, and
// a stopped one is never called through.
TEST_F(GameServerTest, AHarnessWhoseServerCannotStartStopsTheTestWithTheServersReason) {
  Harness first(*folder_);
  const u16 taken = first.port();
  struct Case {
    const char* what;
    std::function<void(ServerConfig&)> adjust;
    std::string reason;
  };
  const Case cases[] = {
      {"a port already taken", [&](ServerConfig& c) { c.port = taken; }, "Failed to start server"},
      {"a map not in the data folder", [](ServerConfig& c) { c.map = "data/maps/nowhere/map_baked.glb"; },
       "nowhere"},
  };
  for (const Case& c : cases) {
    try {
      Harness h(*folder_, c.adjust);
      ADD_FAILURE() << c.what << ": the harness went on with port " << h.port();
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string_view(e.what()).find("the test server did not start: "), std::string_view::npos) << e.what();
      EXPECT_NE(std::string_view(e.what()).find(c.reason), std::string_view::npos) << c.what << ": " << e.what();
    }
  }
  first.server.reset();
  EXPECT_THROW((void)first.port(), std::logic_error);
  EXPECT_THROW((void)first.core(), std::logic_error);
}

}  // namespace
}  // namespace varlen::server
