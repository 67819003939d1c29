// What senders the server cannot trust do to its log and its memory: a crowd of addresses each
// sending junk once, and an admitted player repeating one message as fast as his rate allows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <map>

#include "game/build_id.hpp"
#include "game/protocol/list_limits.hpp"
#include "game/tuning.hpp"
#include "game/weapon/defs.hpp"
#include "support/log_lines.hpp"
#include "support/server_harness.hpp"

namespace varlen::server {
namespace {

using namespace testing;
using namespace std::chrono_literals;
using CM = proto::ClientMessage;

// Makes a test independent of the ones run before it in the same process: a tunable changed there
// is back at its default when this one begins.
class HostileSendersTest : public DataFolderSuite {
 protected:
  // Runs before the test body, and so before any Harness is built; the server starts with default
  // tunables.
  void SetUp() override { game::reset_tunables_to_defaults(); }
};

// The number a held-back note or a summary line carries, 0 without one.
u64 held_in(std::string_view line) {
  // Two shapes are tried in turn. A note at the end, as in "text (399 more held back)", gives 399.
  // The empty marker then stands for the summary, whose count opens the line: one that starts with
  // 12 and contains "more lines held back" gives 12.
  for (std::string_view marker : {" (", ""}) {
    const usize at = marker.empty() ? 0 : line.rfind(marker);
    // No bracket in the line: go on to the summary form instead of giving up.
    if (at == std::string_view::npos) continue;
    std::string_view rest = line.substr(at + marker.size());
    // A bracket that belongs to the message itself is no note, so the line still gets its try as a
    // summary.
    if (!marker.empty() && !rest.ends_with(" more held back)")) continue;
    if (marker.empty() && line.find("more lines held back") == std::string_view::npos) continue;
    // from_chars stops at the first character that is no digit, so the words after the number do
    // no harm; with no digit at all n stays 0.
    u64 n = 0;
    std::from_chars(rest.data(), rest.data() + rest.size(), n);
    return n;
  }
  return 0;
}

// Sends 7,500 datagrams, each from an address of its own, and balances the books: lines written
// plus counts held back must equal datagrams sent, while the lines themselves stay few.
TEST_F(HostileSendersTest, ACrowdOfSendersWritesAFewLinesASecondAndCountsTheRest) {
  Harness h(*folder_);
  testing::LogLines log;
  const std::array<u8, 6> junk{0xde, 0xad, 0xbe, 0xef, 0x00, 0x01};
  constexpr int kPerSecond = 2500;
  // Runs on over all three seconds, as sender does, so a datagram lost from the count in one
  // second also fails the checks of the later ones.
  u64 accounted = 0;
  int sender = 0;
  for (int second = 0; second < 3; ++second) {
    for (int i = 0; i < kPerSecond; ++i, ++sender) {
      TestPeer from(h.port(), fmt::format("127.1.{}.{}:0", sender / 250, 1 + sender % 250));
      from.send_raw(junk);
      // In batches, so that the server's receive buffer never overflows.
      if (i % 100 == 99) h.pass();
    }
    h.pass();
    // A second later the summary of what was held back is written.
    h.clock.advance(1s);
    // This pass must come after the clock has moved and before the log is taken, or the held-back
    // counts would be missing from the sum below.
    h.pass();
    usize lines = 0;
    for (const std::string& m : log.take()) {
      const bool about_junk = m.find("ClientMessage from 127.1.") != std::string::npos;
      const bool summary = m.find("more lines held back") != std::string::npos;
      if (!about_junk && !summary) continue;
      ++lines;
      // A junk line stands for its own datagram and those in its note, so one ending in "(4 more
      // held back)" adds 5. A summary stands for no datagram itself and adds just its count.
      accounted += (about_junk ? 1 : 0) + held_in(m);
    }
    SCOPED_TRACE(second);
    EXPECT_LE(lines, 2 * 6u) << "a few a second, for a second of flood and the second after";
    EXPECT_EQ(accounted, static_cast<u64>(sender)) << "every datagram written or counted";
  }
  // The table of senders keeps to its own limit although 7,500 addresses have written.
  EXPECT_LE(h.core().sender_lines.size(), h.core().sender_lines.max_keys());
}

// A line's kind: its text without numbers and without the held-back note.
std::string kind_of(std::string_view line) {
  // The note goes first: a line written without one and the same line written later with one must
  // fall under the same kind, or a repeat would pass as something new.
  if (const usize note = line.rfind(" (");
      note != std::string_view::npos && line.ends_with(" more held back)"))
    line = line.substr(0, note);
  std::string kind;
  // Digits are dropped so that lines differing in a tick, an id or a count are still the same
  // kind. Names and other words stay and do tell kinds apart.
  for (const char c : line)
    if (!std::isdigit(static_cast<unsigned char>(c))) kind += c;
  return kind;
}

// Puts many kinds of message through the same drill on one server: a fresh second, a burst of
// thirty, a few ticks, then a count of log lines by kind. State carries over from case to case,
// since the server and both players stay.
TEST_F(HostileSendersTest, APlayersRepeatedMessageWritesEachOfItsLinesOnceASecond) {
  Harness h(*folder_);
  TestPeer a(h.port()), b(h.port());
  const game::PlayerId aid = join(h, a, "A", client_id_of(1));
  const game::PlayerId bid = join(h, b, "B", client_id_of(2));
  ASSERT_NE(aid, bid);
  const u8 pistol = game::weapon_index(game::WeaponType::Pistol);
  const u8 he = game::weapon_index(game::WeaponType::HE);
  const u8 awp_slot = game::weapon_index(game::WeaponType::Sniper);
  // Builds a firing frame whose shot has a zero vector. The ticks lie 100 apart, from 1000 for
  // message 0 to 3900 for message 29, so no frame repeats the tick of an earlier one.
  const auto bad_shot = [&](u64 tick) {
    proto::InputFrame f;
    f.client_tick = game::Tick(tick);
    f.fire = true;
    f.current_weapon = pistol;
    f.shot = proto::ShotRequest{pistol, {}, {0.0f, 0.0f, 0.0f}, 1, {}, 0};
    return CM(CM::InputFrames{{f}, std::nullopt});
  };
  // The message is built anew from its index, which lets a case alternate. With thirty messages
  // the last index is 29, so a case built on i % 2 == 0 ends with the mark taken back.
  struct Case {
    std::string_view name;
    std::function<CM(int)> message;
  };
  const std::vector<Case> cases = {
      {"reload",
       [&](int) {
         return CM(CM::StartReload{pistol, 0});
       }},
      {"reload with an unknown hand",
       [&](int) {
         return CM(CM::StartReload{pistol, 7});
       }},
      {"a purchase he cannot afford",
       [&](int) {
         return CM(CM::BuyWeapon{awp_slot, false});
       }},
      {"a refund of nothing bought", [&](int) { return CM(CM::RefundWeapon{awp_slot}); }},
      {"a bomb throw without the bomb", [&](int) { return CM(CM::ThrowBomb{}); }},
      {"a drop of the knife", [&](int) { return CM(CM::DropWeapon{0}); }},
      {"a pickup in an unknown mode",
       [&](int) {
         return CM(CM::PickupWeapon{5, 9});
       }},
      {"a cook of no grenade", [&](int) { return CM(CM::StartCookGrenade{99}); }},
      {"a cook of a grenade not owned", [&](int) { return CM(CM::StartCookGrenade{he}); }},
      {"a throw of no grenade",
       [&](int) {
         return CM(CM::ThrowGrenade{99, 1.0f, 1, 0});
       }},
      {"a throw of a grenade not owned",
       [&](int) {
         return CM(CM::ThrowGrenade{he, 1.0f, 1, 0});
       }},
      {"an unknown tunable",
       [&](int) {
         return CM(CM::SetCvar{"no_such_tunable", 1.0f});
       }},
      {"the server-owned tunable",
       [&](int) {
         return CM(CM::SetCvar{"sv_developer", 1.0f});
       }},
      {"ready, again and again", [&](int i) { return CM(CM::SetReady{i % 2 == 0}); }},
      {"consent, again and again", [&](int i) { return CM(CM::SetShortStartConsent{i % 2 == 0}); }},
      {"a report, filed and withdrawn",
       [&](int i) {
         return CM(CM::ReportPlayer{bid, proto::ReportReason::Cheating, i % 2 == 0});
       }},
      {"shots without a direction", [&](int i) { return bad_shot(1000 + 100 * static_cast<u64>(i)); }},
      {"a map vote outside a vote", [&](int i) { return CM(CM::MapVote{static_cast<u8>(i), i % 2 == 0}); }},
      {"a kick vote, cast and withdrawn", [&](int i) { return CM(CM::KickVote{bid, i % 2 == 0}); }},
      {"a kick vote against no one", [&](int i) { return CM(CM::KickVote{game::PlayerId(200), i % 2 == 0}); }},
      {"a sound", [&](int i) { return CM(CM::PlayerSound{static_cast<proto::PlayerSoundType>(i % 13)}); }},
      {"a voice frame", [&](int i) { return CM(CM::VoiceFrame{static_cast<u32>(i), std::vector<u8>(40, 7)}); }},
      {"an off hand of nothing held", [&](int) { return CM(CM::LoadOffhand{he}); }},
      {"a plant without the bomb", [&](int) { return CM(CM::StartPlant{}); }},
      {"a plant cancelled", [&](int) { return CM(CM::CancelPlant{}); }},
      {"a defuse of no bomb", [&](int) { return CM(CM::StartDefuse{}); }},
      {"a defuse cancelled", [&](int) { return CM(CM::CancelDefuse{}); }},
      {"a join again from his own address",
       [&](int) {
         return CM(CM::Connect{"A", game::Team::Red, client_id_of(1), std::string(game::build_id()), "", false});
       }},
      {"a ping", [&](int i) { return CM(CM::Ping{static_cast<u64>(i), 5}); }},
  };
  testing::LogLines log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh second, the rate bucket full again; both still heard from.
    h.clock.advance(2s);
    // An empty input list is enough to count as being heard from; without it the clock's jump of
    // two seconds would be two seconds of silence.
    a.send(CM::InputFrames{});
    b.send(CM::InputFrames{});
    h.pass();
    // Whatever these ticks and the jump of the clock write is thrown away by the take that
    // follows, so the count below covers the burst alone.
    h.step(2);
    (void)log.take();
    // The whole burst is sent before the server reads any of it, and the clock is not advanced by
    // hand until the next case, so it falls within one second of the log's limit.
    for (int i = 0; i < 30; ++i) a.send(c.message(i));
    h.pass();
    h.step(3);
    std::map<std::string, int> kinds;
    for (const std::string& m : log.take()) ++kinds[kind_of(m)];
    // A message that writes nothing leaves the map empty and passes; what fails is the same kind
    // written twice.
    for (const auto& [kind, n] : kinds) EXPECT_EQ(n, 1) << kind;
  }
}

// Follows one held-back count from the flood to the next line of its kind, where it must appear as
// a note.
TEST_F(HostileSendersTest, AReloadFloodWritesOneRouteLineASecondWithWhatItHeldBack) {
  Harness h(*folder_);
  TestPeer a(h.port());
  join(h, a, "A", client_id_of(1));
  h.clock.advance(2s);
  h.step(2);
  testing::LogLines log;
  const u8 pistol = game::weapon_index(game::WeaponType::Pistol);
  // The clock stands still for all thousand, so the rate bucket is not refilled between the
  // batches of a hundred.
  for (int i = 0; i < 1000; ++i) {
    a.send(CM::StartReload{pistol, 0});
    if (i % 100 == 99) h.pass();
  }
  h.pass();
  // Taking the log empties it, so the second call below sees just the lines written after the
  // first.
  const auto route_lines = [&] {
    std::vector<std::string> out;
    for (const std::string& m : log.take())
      if (m.starts_with("StartReload route: player ")) out.push_back(m);
    return out;
  };
  EXPECT_EQ(route_lines().size(), 1u);
  // A second on, the bucket refilled by the tick.
  h.clock.advance(1s);
  h.pass();
  // The count held back has to wait for another line of the same kind to carry it, hence one more
  // reload after the second is over.
  a.send(CM::StartReload{pistol, 0});
  h.pass();
  const std::vector<std::string> next = route_lines();
  ASSERT_EQ(next.size(), 1u);
  // The rate limit let 400 of the 1 000 through: one was written, 399 held back.
  EXPECT_TRUE(next[0].ends_with(" (399 more held back)")) << next[0];
}

TEST_F(HostileSendersTest, IdentitiesMadeUpByTheThousandKeepAStashEachOnlyUpToTheLimit) {
  Harness h(*folder_);
  // Fills the stash to exactly its limit without connecting anyone, so that the one real departure
  // below has to push one entry out.
  for (usize i = 0; i < kMaxStashedPlayers; ++i) h.core().stash_player(fmt::format("made-up-{}", i), {});
  TestPeer a(h.port());
  join(h, a, "A", client_id_of(1));
  a.send(CM::Disconnect{});
  h.pass();
  const auto& stashes = h.core().stashed_players;
  // One more than the limit has been stashed by now; the size shows that an entry went, and the
  // three checks below show that it was the oldest.
  EXPECT_EQ(stashes.size(), kMaxStashedPlayers);
  EXPECT_TRUE(stashes.contains(client_id_of(1))) << "the one who left last is kept";
  EXPECT_FALSE(stashes.contains("made-up-0")) << "the one who left first is given up";
  EXPECT_TRUE(stashes.contains("made-up-1"));
}

TEST_F(HostileSendersTest, AConnectsMacTextIsKeptToWhatAMacCanBe) {
  Harness h(*folder_);
  TestPeer a(h.port());
  // The Connect is written out by hand to carry a text of 60,000 characters in the field under
  // test.
  a.send(CM::Connect{"A", game::Team::Spectator, client_id_of(1), std::string(game::build_id()),
                     std::string(60'000, 'm'), false});
  h.settle();
  // The overlong text does not cost the player his place: he is let in, and the text is cut.
  ASSERT_EQ(h.core().clients.size(), 1u);
  EXPECT_EQ(h.core().clients.begin()->second.mac, std::string(kMaxMacText, 'm'));
}

// Opens a real match, sends 300 identities through it and ends it, to show that the recorder's
// table stays within its limit, whom it drops to do so, and that the resulting scoreboard still
// arrives.
TEST_F(HostileSendersTest, ACrowdOfIdentitiesPassingThroughAMatchLeavesAScoreboardEveryClientTakes) {
  // One second each of warm-up and buying opens the match quickly, and a round of 600 seconds does
  // not run out while the crowd passes.
  Harness h(*folder_, [](ServerConfig& c) {
    c.casual = true;
    c.warmup_secs = 1.0f;
    c.buy_secs = 1.0f;
    c.round_secs = 600.0f;
    c.min_players_to_start = 2;
  });
  TestPeer a(h.port()), b(h.port());
  join(h, a, "Ana", client_id_of(1));
  join(h, b, "Ben", client_id_of(2));
  u64 tick = 0;
  // The reference is used to the end of the test, so the match it belongs to must stay the same
  // one throughout.
  auto& recorder = h.core().match->recorder;
  // Waits at most 20 seconds' worth of ticks; both players send an input on each of them, and what
  // they receive is thrown away.
  for (int t = 0; t < 20 * static_cast<int>(TICK_RATE) && !recorder.match_open; ++t) {
    proto::InputFrame f;
    f.client_tick = game::Tick(++tick);
    a.send(CM::InputFrames{{f}, std::nullopt});
    b.send(CM::InputFrames{{f}, std::nullopt});
    h.step();
    a.drain(), a.clear(), b.drain(), b.clear();
  }
  ASSERT_TRUE(recorder.match_open);
  // Ben played three rounds and left: his line outweighs those of identities that played none.
  recorder.accums.at(client_id_of(2)).stats.rounds_played = 3;
  b.send(CM::Disconnect{});
  h.pass();
  {
    GameLogInfoOff quiet;
    for (int n = 0; n < 300; ++n) {
      TestPeer passer(h.port(), fmt::format("127.4.{}.{}:0", n / 250, 1 + n % 250));
      passer.connect(fmt::format("Passer{}", n), client_id_of(1000 + n));
      h.settle();
      passer.send(CM::Disconnect{});
      h.pass();
    }
  }
  EXPECT_EQ(recorder.accums.size(), match::kMaxMatchLines);
  EXPECT_TRUE(recorder.accums.contains(client_id_of(1))) << "a player still here keeps his line";
  EXPECT_TRUE(recorder.accums.contains(client_id_of(2))) << "a player who played keeps his line";
  EXPECT_TRUE(recorder.accums.contains(client_id_of(1299))) << "the last to pass has his line";

  // Ends the match by calling the recorder directly, with no round played out.
  recorder.stats_on_match_end(game::Team::Red);
  std::optional<proto::ServerMessage::MatchStats> board;
  // Gives the board up to five seconds' worth of ticks to arrive and stops at the first one seen.
  for (int t = 0; t < 5 * static_cast<int>(TICK_RATE) && !board; ++t) {
    h.step();
    a.drain();
    board = a.last<proto::ServerMessage::MatchStats>();
  }
  ASSERT_TRUE(board.has_value()) << "the scoreboard reaches the player still here";
  // A full table is the largest board there can be, so its arrival here shows that the largest one
  // gets through.
  EXPECT_EQ(board->lines.size(), match::kMaxMatchLines);
  for (std::string_view name : {"Ana", "Ben"})
    EXPECT_TRUE(std::ranges::any_of(board->lines, [&](const proto::MatchStatLine& l) { return l.name == name; }))
        << name;
}

// One player withdraws a mark he never made, over and over, while another counts the tallies he is
// sent. The flood must neither reach the others message by message nor pile up for resending.
TEST_F(HostileSendersTest, ATakeBackFloodSendsEachUnchangedTallyOnlyOnceWhileItIsRepeated) {
  Harness h(*folder_, [](ServerConfig& c) { c.casual = true; });
  std::vector<std::unique_ptr<TestPeer>> peers;
  std::vector<game::PlayerId> ids;
  for (int i = 0; i < 6; ++i) {
    peers.push_back(std::make_unique<TestPeer>(h.port()));
    ids.push_back(join(h, *peers.back(), fmt::format("P{}", i), client_id_of(i + 1)));
  }
  // Each marks the next: six tallies standing, none enough to kick.
  for (int i = 0; i < 6; ++i) peers[i]->send_reliable(CM::KickVote{ids[(i + 1) % 6], true});
  h.pass();
  h.step(192);
  // Clears away the tallies from setting up the marks, so that those counted later come from the
  // flood.
  for (auto& p : peers) p->drain(), p->clear();
  ASSERT_EQ(h.core().match->kick_votes.kick_votes.size(), 6u);
  usize most_queued = 0;
  // Four messages a tick and a fifth on ticks 0, 5, 10 and so on make 807 in 192 ticks. The
  // target, ids[3], keeps the mark that peers[2] gave him.
  for (int tick = 0; tick < 192; ++tick) {
    // As fast as the rate allows: 800 take-backs a second, of a mark he never made.
    for (int k = 0; k < (tick % 5 == 0 ? 5 : 4); ++k) peers[0]->send_reliable(CM::KickVote{ids[3], false});
    if (tick % 16 == 0)
      for (auto& p : peers) p->send(CM::InputFrames{});
    h.step();
    // Sampled after each tick, because a queue that swelled in the middle could be short again by
    // the end.
    most_queued = std::max(most_queued, h.core().resend_queue.size());
    peers[1]->drain();
  }
  const auto tallies = peers[1]->all<proto::ServerMessage::KickVoteTally>();
  // A second of flood: each target's tally at most twice (the window is 0.7 s), not 800 times.
  EXPECT_LE(tallies.size(), 2 * 7u);
  EXPECT_LT(most_queued, 64u);
  // What a client holds is still the count: one mark from a teammate or an opponent.
  std::map<u32, proto::ServerMessage::KickVoteTally> last;
  // Later tallies replace earlier ones, which leaves the newest for each target.
  for (const auto& t : tallies) last.insert_or_assign(t.target.value, t);
  ASSERT_TRUE(last.contains(ids[3].value));
  // The flood took nothing away: the mark made by peers[2] still counts.
  EXPECT_GT(last[ids[3].value].votes, 0u);
  EXPECT_EQ(last[ids[3].value].needed, 4u) << "a team of three";
}

// For each kind of flood two things must hold: the queue of messages to resend stays short, and
// the other player ends up with the same state as the server.
TEST_F(HostileSendersTest, APurchaseFloodKeepsOnlyTheNewestStateOfEachRepeated) {
  Harness h(*folder_, [](ServerConfig& c) { c.casual = true; });
  TestPeer a(h.port()), b(h.port());
  const game::PlayerId aid = join(h, a, "A", client_id_of(1));
  const game::PlayerId bid = join(h, b, "B", client_id_of(2));
  // Both keep talking, or the server would time them out.
  const auto settle = [&](int ticks) {
    for (int tick = 0; tick < ticks; ++tick) {
      if (tick % 16 == 0) a.send(CM::InputFrames{}), b.send(CM::InputFrames{});
      h.step();
      b.drain();
    }
  };
  // Lets the traffic of the two joins die down, so that it does not count towards the first case's
  // queue.
  settle(192);
  a.drain(), a.clear(), b.clear();
  const u8 smg = game::weapon_index(game::WeaponType::SMG);
  struct Case {
    std::string_view name;
    std::function<CM(int)> message;
  };
  // Odd messages undo even ones where a case alternates. Each case sends 404 messages, numbered 0
  // to 403, so the last is an undo: a refund, not ready, withdrawn.
  const std::vector<Case> cases = {
      {"buy and refund", [&](int i) { return i % 2 ? CM(CM::RefundWeapon{smg}) : CM(CM::BuyWeapon{smg, false}); }},
      {"ready and not", [&](int i) { return CM(CM::SetReady{i % 2 == 0}); }},
      {"consent and not", [&](int i) { return CM(CM::SetShortStartConsent{i % 2 == 0}); }},
      {"a map approved and withdrawn", [&](int i) { return CM(CM::MapVote{0, i % 2 == 0}); }},
      {"a team switch on cooldown", [&](int) { return CM(CM::ChangeTeam{game::Team::Spectator}); }},
      {"a report withdrawn", [&](int) { return CM(CM::ReportPlayer{bid, proto::ReportReason::Toxic, false}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The vote is opened by hand, in the match and in the statistics store alike, and given 600
    // seconds so that it does not close during the case.
    if (c.name.starts_with("a map")) {
      h.core().match->map_voting.map_vote = match::MapVoteState{{"yard", "dunes"}, {}, 600.0f};
      h.core().stats.event(stats::Request::VoteStarted{{"yard", "dunes"}});
    }
    // A cooldown of 600 seconds outlasts the case, so the requests all meet it.
    if (c.name.starts_with("a team")) h.core().team_change_cooldown[aid] = 600.0f;
    usize most_queued = 0;
    int n = 0;
    for (int tick = 0; tick < 96; ++tick) {
      // As fast as the rate allows: 800 a second.
      for (int k = 0; k < (tick % 5 == 0 ? 5 : 4); ++k) a.send(c.message(n++));
      if (tick % 16 == 0) b.send(CM::InputFrames{});
      h.step();
      most_queued = std::max(most_queued, h.core().resend_queue.size());
      b.drain();
    }
    // Each change sent once, and only the newest of each state repeated: not eight copies of each.
    // The store's answers too (a report's mask), which come on its own thread.
    h.core().stats.flush();
    // One more tick after the flush sends out the store's answers, and the queue is measured again
    // with them in it.
    h.step();
    most_queued = std::max(most_queued, h.core().resend_queue.size());
    EXPECT_LT(most_queued, 16u);
    // Another 192 ticks let the resends finish, so that what is compared below is the final state
    // and not one still on its way.
    settle(192);
    a.drain();
    if (c.name.starts_with("a report")) {
      // The reporter still learns where his reports stand: none against B.
      const auto mask = a.last<proto::ServerMessage::ReportMask>();
      ASSERT_TRUE(mask.has_value());
      EXPECT_EQ(mask->target, bid);
      EXPECT_EQ(mask->reasons, 0u);
    }
    a.clear();
    // Looked up after the last tick of the case, so the money compared is what the server holds
    // now.
    const auto* np = h.core().game_state.get_player(aid);
    ASSERT_NE(np, nullptr);
    // What the other player holds last is what the server holds.
    if (c.name.starts_with("buy")) {
      const auto money = b.last<proto::ServerMessage::MoneyUpdate>();
      ASSERT_TRUE(money.has_value());
      EXPECT_EQ(money->money, np->money);
      // The other half of the rule: thinning out the repeats must not swallow a change, so there
      // is at least one update for each of the n messages.
      EXPECT_GE(b.count<proto::ServerMessage::InventoryUpdate>(), static_cast<usize>(n)) << "every change sent";
    }
    if (c.name.starts_with("ready")) {
      const auto ready = b.last<proto::ServerMessage::ReadyChanged>();
      ASSERT_TRUE(ready.has_value());
      EXPECT_EQ(ready->ready, h.core().match_record().ready.contains(aid));
    }
    if (c.name.starts_with("a map")) {
      const auto tally = b.last<proto::ServerMessage::MapVoteTally>();
      ASSERT_TRUE(tally.has_value());
      EXPECT_EQ(tally->tallies, h.core().match->map_voting.compute_map_vote_counts());
      // Closed after the comparison, which still needs it, so that the vote does not run on into
      // the next case.
      h.core().match->map_voting.map_vote.reset();
    }
    b.clear();
  }
}

// A joiner asks for the baseline 400 times at one moment and gets no second one; asking at the
// pace of a real retry, he gets one each time.
TEST_F(HostileSendersTest, AJoinersRepeatedReadyIsAnsweredAsOftenAsAClientRepeatsIt) {
  Harness h(*folder_);
  TestPeer a(h.port()), b(h.port());
  join(h, a, "A", client_id_of(1));
  // Connects without the rest of what join does, which leaves B short of playing; his ready
  // messages are then sent by hand.
  b.connect("B", client_id_of(2));
  h.settle();
  b.send(CM::ClientReady{h.core().map_sha256});
  h.pass();
  b.drain();
  ASSERT_EQ(b.count<proto::BaselineSnapshot>(), 1u);
  // Each ready costs the server a whole baseline and its bytes: as many as the rate allows,
  // from a client that never takes the baseline, are answered a few times, not 400.
  for (int i = 0; i < 400; ++i) {
    b.send(CM::ClientReady{h.core().map_sha256});
    if (i % 50 == 49) h.pass(), b.drain();
  }
  h.pass();
  b.drain();
  // The clock has not moved since the first answer, so the count is still the 1 from before the
  // flood.
  EXPECT_EQ(b.count<proto::BaselineSnapshot>(), 1u);
  // A client's retry, half a second on, still gets the baseline it asks for.
  for (int retry = 2; retry <= 4; ++retry) {
    // The counts run 2, 3, 4: one more baseline for each half second waited, and none left over
    // from the flood.
    h.clock.advance(500ms);
    h.pass();
    b.send(CM::ClientReady{h.core().map_sha256});
    h.pass();
    b.drain();
    EXPECT_EQ(b.count<proto::BaselineSnapshot>(), static_cast<usize>(retry));
  }
  EXPECT_EQ(h.core().clients.size(), 2u) << "the joiner stays connected";
}

// Floods the server with team changes that would each be legal alone, and counts through the other
// player's eyes how many take effect.
TEST_F(HostileSendersTest, ATeamSwitchFloodInTheWarmUpSwitchesASecondAtMost) {
  Harness h(*folder_, [](ServerConfig& c) {
    c.casual = false;
    c.warmup_secs = 600.0f;
  });
  TestPeer a(h.port()), b(h.port());
  const game::PlayerId aid = join(h, a, "A", client_id_of(1));
  join(h, b, "B", client_id_of(2));
  h.step(2);
  b.drain(), b.clear();
  usize most_queued = 0;
  int n = 0;
  // The teams alternate from message to message, so each asks for a change from the one before and
  // none is a plain repeat.
  for (int tick = 0; tick < 192; ++tick) {
    // As fast as the rate allows: 800 a second, each to the other team.
    for (int k = 0; k < (tick % 5 == 0 ? 5 : 4); ++k, ++n)
      a.send(CM::ChangeTeam{n % 2 == 0 ? game::Team::Blue : game::Team::Red});
    if (tick % 16 == 0) a.send(CM::InputFrames{}), b.send(CM::InputFrames{});
    h.step();
    most_queued = std::max(most_queued, h.core().resend_queue.size());
    b.drain();
  }
  // A switch shows as a death of kind TeamSwitch; deaths of other players or from other causes are
  // left out.
  usize switches = 0;
  for (const auto& died : b.all<proto::ServerMessage::PlayerDied>())
    if (died.victim_id == aid && std::holds_alternative<proto::KillType::TeamSwitch>(died.kill_type.value)) ++switches;
  // Each switch kills, respawns and re-equips him before everyone, reliably: 800 of them a second
  // were most of the server's tick.
  EXPECT_GE(switches, 1u);
  // Two and not one, because the second of flood can hold a switch at its start and another when
  // the limit runs out at its end.
  EXPECT_LE(switches, 2u);
  EXPECT_LT(most_queued, 64u);
  // A second on, he switches again at once.
  h.step(192);
  // Read from the server, since the flood does not tell which team he ended on; asking for the
  // team he is already on would prove nothing.
  const game::Team now_on = h.core().game_state.get_player(aid)->team;
  const game::Team other = now_on == game::Team::Red ? game::Team::Blue : game::Team::Red;
  a.send(CM::ChangeTeam{other});
  h.pass();
  EXPECT_EQ(h.core().game_state.get_player(aid)->team, other);
}

// Sends the same list of messages from two wrong places and then one from the right place. The
// last step matters: without it a server that ignored such messages from everyone would pass.
TEST_F(HostileSendersTest, APlayersControlMessagesCountOnlyFromTheAddressAndPortHeJoinedFrom) {
  Harness h(*folder_, [](ServerConfig& c) { c.casual = true; });
  TestPeer a(h.port()), b(h.port());
  const game::PlayerId aid = join(h, a, "A", client_id_of(1));
  join(h, b, "B", client_id_of(2));
  const u16 a_port = a.local().port();
  // Beside him on his host, and on another host with his port.
  std::vector<std::unique_ptr<TestPeer>> impostors;
  // Each impostor differs from the player in one respect: the first shares his host but not his
  // port, the second his port but not his host. A check of either alone would let one of them
  // through.
  impostors.push_back(std::make_unique<TestPeer>(h.port()));
  impostors.push_back(std::make_unique<TestPeer>(h.port(), fmt::format("127.0.0.2:{}", a_port)));
  // One flipped bit gives a hash of the right length that does not match the server's map.
  std::array<u8, 32> other_map = h.core().map_sha256;
  other_map[0] ^= 1;
  // Each would leave a trace that the checks below look for. The last wraps a Disconnect in a
  // Reliable, so the unwrapped message has to meet the same check.
  const std::vector<CM> messages = {
      CM(CM::Disconnect{}),
      CM(CM::ClientReady{other_map}),
      CM(CM::ClientReady{h.core().map_sha256}),
      CM(CM::ChangeTeam{game::Team::Blue}),
      CM(CM::SetReady{true}),
      CM(CM::Chat{"not him", false}),
      CM(CM::Reliable{1, CM(CM::Disconnect{})}),
  };
  h.step(2);
  a.drain(), b.drain(), a.clear(), b.clear();
  const game::Team team = h.core().game_state.get_player(aid)->team;
  for (auto& impostor : impostors) {
    for (const CM& m : messages) impostor->send(m);
    h.pass();
    h.step(2);
    // The two real players keep talking, so that neither goes missing for being silent.
    a.send(CM::InputFrames{});
    b.send(CM::InputFrames{});
    h.step();
    impostor->drain();
    SCOPED_TRACE(impostor->local().to_string());
    EXPECT_TRUE(h.core().clients.contains(aid));
    EXPECT_EQ(h.core().clients.at(aid).stage, ClientStage::Playing);
    EXPECT_EQ(h.core().game_state.get_player(aid)->team, team);
    EXPECT_FALSE(h.core().match_record().ready.contains(aid));
    // Nothing may come back to the impostor either, neither a baseline nor a refusal.
    EXPECT_EQ(impostor->count<proto::BaselineSnapshot>(), 0u);
    EXPECT_EQ(impostor->count<proto::ServerMessage::ConnectRejected>(), 0u);
  }
  // B is the witness: had any of it taken effect, he would have been told of a departure, a chat
  // line or a change of ready.
  b.drain();
  EXPECT_EQ(b.count<proto::ServerMessage::PlayerLeft>(), 0u);
  EXPECT_EQ(b.count<proto::ServerMessage::Chat>(), 0u);
  EXPECT_EQ(b.count<proto::ServerMessage::ReadyChanged>(), 0u);
  a.drain();
  EXPECT_EQ(a.count<proto::ServerMessage::ConnectRejected>(), 0u);
  // And the same messages from where he joined do act: his goodbye removes him.
  a.send(CM::Disconnect{});
  h.pass();
  EXPECT_FALSE(h.core().clients.contains(aid));
}

// Players who come and go get a new id each, so records kept by id would grow with the crowd
// unless they are dropped when he leaves.
TEST_F(HostileSendersTest, ACrowdPassingThroughTheWarmUpLeavesNoRecordOfItsPlayersBehind) {
  Harness h(*folder_, [](ServerConfig& c) { c.casual = true; });
  TestPeer a(h.port());
  const game::PlayerId aid = join(h, a, "A", client_id_of(1));
  u64 tick = 0;
  // The tick counter is shared by everyone who sends through this, so the ticks rise from one call
  // to the next, whoever sends.
  const auto input = [&tick](bool fire) {
    proto::InputFrame f;
    f.client_tick = game::Tick(++tick);
    f.left = tick % 2 == 0;
    f.fire = fire;
    return CM(CM::InputFrames{{f}, std::nullopt});
  };
  constexpr int kPassing = 200;
  for (int n = 0; n < kPassing; ++n) {
    TestPeer c(h.port(), fmt::format("127.4.{}.{}:0", n / 250, 1 + n % 250));
    join(h, c, fmt::format("C{}", n), client_id_of(100 + n));
    // Each moves, reports the one who stays and goes: a new player id every time.
    c.send(CM::ReportPlayer{aid, proto::ReportReason::Cheating, true});
    for (int i = 0; i < 4; ++i) {
      c.send(input(false));
      a.send(input(false));
      h.step();
    }
    c.send(CM::Disconnect{});
    h.pass();
    a.drain(), a.clear();
  }
  ASSERT_EQ(h.core().clients.size(), 1u);
  // Makes sure the bounds below were met during the warm-up itself and not after a change of
  // phase.
  ASSERT_EQ(h.core().match_record().phase, RoundState::Warmup);
  const match::Match& m = *h.core().match;
  // Room for the one who stayed, and for none of the 200 who left.
  EXPECT_LE(m.recorder.input_watch.size(), 1u);
  EXPECT_LE(m.kick_votes.match_reports.size(), 1u);
}

// One datagram can carry thousands of frames; each was a sorted insert into the player's pending
// inputs, and a few such datagrams a second held the server for seconds. A list past what a
// client sends is refused whole, before a frame of it is read.
TEST_F(HostileSendersTest, AnInputListPastItsLimitIsRefusedBeforeAFrameOfItIsRead) {
  Harness h(*folder_);
  TestPeer a(h.port());
  const game::PlayerId aid = join(h, a, "A", client_id_of(1));
  h.clock.advance(2s);
  a.send(CM::InputFrames{});
  h.pass();
  h.step(2);
  // Newest first, each a tick older: the order that costs most to insert.
  const auto frames = [](usize n, u64 newest) {
    // Counts down from newest: frames(3, 100) would hold ticks 100, 99 and 98. The caller keeps
    // newest above n, or the unsigned subtraction would wrap.
    CM::InputFrames m;
    for (usize i = 0; i < n; ++i) {
      proto::InputFrame f;
      f.client_tick = game::Tick(newest - i);
      f.current_weapon = 1;
      m.frames.push_back(f);
    }
    return CM(std::move(m));
  };
  // The pending inputs are kept in order of tick, so the last is the newest; 0 stands for an empty
  // list.
  const auto newest_pending = [&] {
    const auto& pending = h.core().players.at(aid).pending_inputs;
    return pending.empty() ? u64{0} : pending.back().client_tick.value;
  };
  // A list of exactly the limit must pass, which with 64 frames means ticks 499,937 to 500,000. It
  // also sets the mark that the refused list must not move.
  a.send(frames(proto::list_limits::kMaxInputFrames, 500'000));
  h.pass();
  EXPECT_EQ(newest_pending(), 500'000u) << "a list at the limit is taken";
  testing::LogLines log;
  const auto long_list = proto::NetworkSocket::serialize_message(frames(10'000, 1'000'000));
  ASSERT_TRUE(long_list);
  // Were the list too big for one datagram, it would fail for its size and the limit on entries
  // would go untested.
  ASSERT_LE(long_list->size(), proto::kMaxDatagramBytes) << "one datagram";
  a.send_raw(*long_list);
  h.pass();
  // Had even the first frame been read, the newest would now be 1,000,000.
  EXPECT_EQ(newest_pending(), 500'000u) << "none of the long list's frames";
  usize refusals = 0;
  for (const std::string& m : log.take())
    refusals += m.find("a list of 10000 entries, more than the 64 it may hold") != std::string::npos;
  EXPECT_EQ(refusals, 1u);
}

}  // namespace
}  // namespace varlen::server
