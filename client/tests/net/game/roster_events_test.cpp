// Joins, leaves, readiness, chat, the map vote with a bot's ballot, and received voice.
#include <gtest/gtest.h>

#include <opus.h>

#include <algorithm>

#include "client/net/game/roster_messages.hpp"
#include "client/net/map_ballot.hpp"
#include "client/scenario/test_input.hpp"
#include "event_support.hpp"

namespace varlen::client::snapshot_test {
namespace {

// The casual rank is fixed at 99, so a notice that shows #99 proves which mode's rank was read.
// The defaults give an unranked player without a client id.
SM::PlayerJoined joined(u32 id, std::string name, u32 comp_rank = 0, std::string client_id = {}) {
  SM::PlayerJoined m;
  m.player_id = PlayerId(id);
  m.name = std::move(name);
  m.client_id = std::move(client_id);
  m.ranks.comp.rank = comp_rank;
  m.ranks.casual.rank = 99;
  return m;
}

TEST(RosterMessages, JoinNoticesNameTheRankOfTheModeByName) {
  struct Case {
    game::GameMode mode;
    u32 comp_rank;
    std::string notice;
  };
  // Rank 0 means no rank and leaves the bracket out. The last two cases carry the same ranks, 12
  // and 99, and differ in the mode alone.
  const Case cases[] = {
      {game::GameMode::Comp, 0, "Ann joined the game"},
      {game::GameMode::Comp, 12, "Ann joined the game (#12 in the world)"},
      {game::GameMode::Casual, 12, "Ann joined the game (#99 in the world)"},
  };
  for (const Case& c : cases) {
    EventGame s;
    s.g.match.mode = c.mode;
    s.deliver(joined(4, "Ann", c.comp_rank));
    EXPECT_EQ(s.notice(), c.notice);
    // The newest chat line is at the front. Its third element is 8 for a join notice, against 10
    // for a player's own chat line further down.
    EXPECT_EQ(std::get<2>(s.g.chat.chat_messages.front()), 8.0f);
    EXPECT_FALSE(s.g.roster.peer_client_ids.contains(PlayerId(4))) << "an empty client id is not kept";
  }
}

// A player still joining when this client joined is named to it twice (once to it, once to
// everyone when that join ends), and the baseline already gave its session: the chat says so once,
// and again only after it left or for another session in its slot.
TEST(RosterMessages, APlayerNamedTwiceOnOneJoinIsShownJoiningOnce) {
  EventGame s;
  // Counts over the whole chat and not just the newest line, so the expected numbers below add up
  // from step to step. Leave notices have another wording and are not counted.
  const auto joins = [&] {
    return std::ranges::count_if(s.g.chat.chat_messages, [](const auto& line) {
      return std::get<1>(line).find(" joined the game") != std::string::npos;
    });
  };
  s.g.roster.peer_client_ids[PlayerId(4)] = "key-4";  // from the baseline
  // The client id is already known here, yet the join must still be shown. An entry in
  // peer_client_ids is therefore no proof that the chat has named this player.
  s.deliver(joined(4, "Bot_1", 0, "key-4"));
  EXPECT_EQ(joins(), 1);
  s.deliver(joined(4, "Bot_1", 0, "key-4"));
  EXPECT_EQ(joins(), 1) << "the same join named again";
  s.deliver(joined(4, "Bot_1", 0, "key-9"));
  EXPECT_EQ(joins(), 2) << "another session in the slot";
  s.deliver(SM::PlayerLeft{PlayerId(4), proto::LeaveReason::Disconnected});
  // The id is the same key-9 as before the leave, so the leave has to forget that this session was
  // shown.
  s.deliver(joined(4, "Bot_1", 0, "key-9"));
  EXPECT_EQ(joins(), 3) << "back after leaving";
  s.deliver(joined(5, "Ann"));
  s.deliver(joined(5, "Ann"));
  EXPECT_EQ(joins(), 5) << "without a session the two cannot be told apart";
}

TEST(RosterMessages, ALeaverKeepsItsCachedNameAndAnUnknownIdGetsTheFallback) {
  EventGame s;
  s.deliver(joined(4, "Ann", 0, "key-4"));
  s.remote(4, game::Team::Blue, {}, "Ann");
  // One entry in each per-player container, so that the checks after the leave fail for any
  // container the handler forgets. A leftover would pass to the next player who gets the same id.
  s.g.roster.peer_money[PlayerId(4)] = 900;
  s.g.roster.kick_tallies[PlayerId(4)] = {1, 4};
  s.g.roster.peer_ready.insert(PlayerId(4));
  s.deliver(SM::PlayerLeft{PlayerId(4), proto::LeaveReason::Kicked});
  EXPECT_EQ(s.notice(), "Ann was kicked");
  EXPECT_FALSE(s.g.remote.remote_players.contains(PlayerId(4)));
  EXPECT_FALSE(s.g.roster.peer_client_ids.contains(PlayerId(4)));
  EXPECT_FALSE(s.g.roster.peer_money.contains(PlayerId(4)));
  EXPECT_FALSE(s.g.roster.kick_tallies.contains(PlayerId(4)));
  EXPECT_FALSE(s.g.roster.peer_ready.contains(PlayerId(4)));
  // The remote player is gone by now, so the name has to come from the cache, which a leave must
  // not clear.
  EXPECT_EQ(s.g.resolve_player_name(PlayerId(4)), "Ann");

  // Player 7 never joined and has no cached name; the fallback is built from the id.
  s.deliver(SM::PlayerLeft{PlayerId(7), proto::LeaveReason::Disconnected});
  EXPECT_EQ(s.notice(), "Player7 left the game");
  s.deliver(SM::PlayerLeft{PlayerId(8), proto::LeaveReason::TimedOut});
  EXPECT_EQ(s.notice(), "Player8 timed out");
}

TEST(RosterMessages, PeerTextsReachNoticesAndTheCacheWithoutControlCharacters) {
  EventGame s;
  s.g.match.mode = game::GameMode::Comp;
  // The name holds a newline and, as three UTF-8 bytes, the line separator U+2028. Each becomes
  // one space, the three bytes together giving a single one. The notice then shows two spaces
  // before "joined", one from the name and one of its own.
  s.deliver(joined(4, "An\nn\xe2\x80\xa8"));
  EXPECT_EQ(s.g.roster.name_cache.at(PlayerId(4)), "An n ");
  EXPECT_EQ(s.notice(), "An n  joined the game");
  // Carriage return and newline are replaced one by one, hence two spaces in "gg  wp". The final
  // flag marks a team message and puts the prefix before the sender's name.
  s.deliver(SM::Chat{PlayerId(4), "Ann", "gg\r\nwp", true});
  EXPECT_EQ(std::get<0>(s.g.chat.chat_messages.front()), "(TEAM) Ann");
  EXPECT_EQ(s.notice(), "gg  wp");
  EXPECT_EQ(std::get<2>(s.g.chat.chat_messages.front()), 10.0f);
  EXPECT_TRUE(s.log.contains("[(TEAM) Ann]: gg\\r\\nwp")) << "log lines escape them";
}

// A baseline names the players' client ids, an empty one naming none (a known id stays), and
// their money, which replaces what the last baseline gave.
TEST(RosterMessages, ABaselineNamesThePeersClientIdsAndReplacesTheirMoney) {
  EventGame s;
  s.g.roster.peer_client_ids[PlayerId(2)] = "known";
  s.g.roster.peer_money[PlayerId(7)] = 300;
  proto::BaselineSnapshot b;
  b.peer_client_ids = {{PlayerId(2), ""}, {PlayerId(3), "c3"}};
  b.peer_money = {{PlayerId(3), 800}};
  roster_messages::take_baseline_peers(s.g.roster, b);
  EXPECT_EQ(s.g.roster.peer_client_ids.at(PlayerId(2)), "known");
  EXPECT_EQ(s.g.roster.peer_client_ids.at(PlayerId(3)), "c3");
  // The whole map is compared, so the 300 that player 7 had before must be gone and not merely be
  // joined by the new entry.
  EXPECT_EQ(s.g.roster.peer_money, (std::unordered_map<PlayerId, u32>{{PlayerId(3), 800}}));
}

TEST(RosterMessages, ReadinessAndConsentOfTheLocalPlayerSetItsOwnFlagsToo) {
  EventGame s;
  s.deliver(SM::ReadyChanged{kMe, true});
  s.deliver(SM::ReadyChanged{PlayerId(4), true});
  s.deliver(SM::ShortStartConsentChanged{kMe, true});
  EXPECT_TRUE(s.g.roster.is_ready);
  EXPECT_TRUE(s.g.roster.is_short_consent);
  // The set counts the local player too: kMe and player 4 make two.
  EXPECT_EQ(s.g.roster.peer_ready.size(), 2u);
  s.clock.advance(1s);  // a second on, the same lines pass the connection's gate again
  s.deliver(SM::ReadyChanged{kMe, false});
  s.deliver(SM::ShortStartConsentChanged{kMe, false});
  EXPECT_FALSE(s.g.roster.is_ready);
  EXPECT_FALSE(s.g.roster.is_short_consent);
  EXPECT_FALSE(s.g.roster.peer_short_consent.contains(kMe));
  EXPECT_TRUE(s.log.contains("Player 1 withdraws a short (unranked) start"));

  s.g.roster.spectator_economy[PlayerId(3)] = {};
  // The message replaces the table and is not merged into it, so an empty one clears what was
  // there.
  s.deliver(SM::SpectatorEconomy{});
  EXPECT_TRUE(s.g.roster.spectator_economy.empty());
}

TEST(BotBallot, SameSeedSameBallotAndGoldensOfTheFinaliserRule) {
  const std::vector<std::string> maps = {"yard", "dock", "mill", "port"};
  struct Case {
    u64 seed;
    std::vector<std::string> maps;
    std::optional<std::string_view> current;
    std::vector<u8> ballot;
  };
  // Worked out from r := mix(r + 0x9E3779B9) apart from this code.
  const Case cases[] = {
      {7, maps, std::nullopt, {1, 0}},
      {42, maps, "dock", {0}},
      {0x1234'5678'9abc'def0, maps, "mill", {3, 0}},
      {99, {"yard"}, std::nullopt, {0}},
      {99, {}, std::nullopt, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bot_map_ballot(c.seed, c.maps, c.current), c.ballot) << c.seed;
    // Two calls with equal arguments must agree, so the function may not keep random state between
    // calls.
    EXPECT_EQ(bot_map_ballot(c.seed, c.maps, c.current), bot_map_ballot(c.seed, c.maps, c.current));
  }
}

TEST(MapVoteMessages, ABotVotesOncePerMatchAndAHumanNever) {
  for (const bool bot : {false, true}) {
    SCOPED_TRACE(bot ? "bot" : "human");
    WireEvents w;
    if (bot) {
      // A bot brain in the test player is what sets the bot's run apart from the human's. Its seed
      // has to be the 7 that is passed to bot_map_ballot below, or the expected ballot would be
      // another one.
      w.g.harness.test_player.emplace();
      w.g.harness.test_player->bot_brain.emplace(bot::BotBrain(7));
      w.g.harness.test_player->bot_brain->personality_seed = 7;
    }
    // The folder name in this path, yard, is the current map that the expected ballot is worked
    // out with.
    w.g.map_scene.current_map_path = "data/maps/yard/map_baked.glb";
    const SM::MapVoteStart start{{"yard", "dock", "mi\nll"}, 20};
    w.deliver(start);
    EXPECT_TRUE(w.g.notices.map_vote_active);
    EXPECT_EQ(w.g.notices.map_vote_maps.back(), "mi ll");
    EXPECT_EQ(w.g.notices.map_vote_votes, (std::vector<u32>{0, 0, 0}));
    EXPECT_EQ(w.g.notices.map_vote_timer, 20.0f);
    // Worked out from the stored names, after their control characters were replaced, because
    // those are what the client has to choose from.
    const std::vector<u8> ballot = bot_map_ballot(7, w.g.notices.map_vote_maps, "yard");
    if (!bot) {
      EXPECT_TRUE(w.g.roster.my_map_vote.empty());
      EXPECT_FALSE(w.sent());
      // The human's run ends here; the steps below reach into the bot brain, which it does not
      // have.
      continue;
    }
    // The stored vote is a set without order, while the messages go out one per index in the order
    // of the ballot.
    EXPECT_EQ(w.g.roster.my_map_vote, std::unordered_set<u8>(ballot.begin(), ballot.end()));
    for (const u8 index : ballot) {
      auto vote = w.sent();
      ASSERT_TRUE(vote);
      EXPECT_EQ(std::get<proto::ClientMessage::MapVote>(vote->value).map_index, index);
    }
    // Emptied by hand so that a second ballot would show. The bot's flag for this match, not the
    // stored vote, has to hold it back.
    w.g.roster.my_map_vote.clear();
    w.deliver(start);
    EXPECT_TRUE(w.g.roster.my_map_vote.empty()) << "one ballot per match";
    w.deliver(SM::MapVoteTally{{1, 0, 2}});
    EXPECT_EQ(w.g.notices.map_vote_votes, (std::vector<u32>{1, 0, 2}));
    w.deliver(SM::MapVoteResult{"dock"});
    EXPECT_FALSE(w.g.notices.map_vote_active);
    // The result clears the flag, which lets the bot vote again when the next match ends.
    EXPECT_FALSE(w.g.harness.test_player->bot_brain->map_vote_cast_this_match);
  }
}

// Real Opus packets of 20 ms of a tone.
std::vector<u8> opus_packet(usize size_hint = 0) {
  int error = 0;
  OpusEncoder* enc = opus_encoder_create(48000, 1, OPUS_APPLICATION_VOIP, &error);
  // 960 samples at 48000 a second are 20 ms of one channel, a frame length that Opus accepts.
  std::vector<opus_int16> pcm(960);
  // A square wave: the sign changes every 40 samples, so a period is 80 samples, or 600 Hz.
  for (usize i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<opus_int16>(8000 * ((i / 40) % 2 ? 1 : -1));
  std::vector<u8> out(400);
  const int n = opus_encode(enc, pcm.data(), 960, out.data(), static_cast<opus_int32>(out.size()));
  opus_encoder_destroy(enc);
  // The encoder returns a negative number on an error. Keeping at least one byte stops that number
  // from becoming a huge size.
  out.resize(static_cast<usize>(std::max(n, 1)));
  // The hint can only lengthen the packet, with zero bytes. It serves to build one of 401 bytes,
  // above what the encoder may write here.
  if (size_hint > out.size()) out.resize(size_hint, 0);
  return out;
}

SM::VoiceFrame voice(u32 speaker, u32 seq, std::vector<u8> data) {
  return SM::VoiceFrame{PlayerId(speaker), {}, seq, std::move(data)};
}

// Empties the stream it is given, so callers that move theirs in must not read its queue
// afterwards. The queue is a heap ordered by VoiceStream::later, and pop_heap brings the earliest
// frame to the back, from where it is taken. Another comparison here would break the heap.
std::vector<u32> popped_order(VoiceStream stream) {
  std::vector<u32> order;
  while (!stream.reorder.empty()) {
    std::ranges::pop_heap(stream.reorder, VoiceStream::later);
    order.push_back(stream.reorder.back().sequence);
    stream.reorder.pop_back();
  }
  return order;
}

TEST(VoiceFrames, AReorderedStreamComesOutInSequenceOrderWithinItsLimits) {
  EventGame s;
  s.remote(4);
  const std::vector<u8> packet = opus_packet();
  s.deliver(voice(4, 3, packet));
  VoiceStream& stream = s.g.voice_streams.voice_decoder.speakers.at(PlayerId(4));
  EXPECT_NE(stream.decoder(), nullptr);
  EXPECT_EQ(stream.expected_seq, 3u) << "the first frame fixes it";
  stream.reorder.clear();  // as the playback pump takes it
  // The expected number is still 3, since clearing the queue does not advance it. So 3 is taken
  // again and 2 is dropped.
  for (const u32 seq : {5u, 3u, 4u, 2u}) s.deliver(voice(4, seq, packet));
  EXPECT_EQ(popped_order(std::move(stream)), (std::vector<u32>{3, 4, 5})) << "2 came too late";

  // Earlier than the playout number: dropped; past the wrap: accepted.
  EventGame w;
  w.remote(4);
  // The first frame sets the playout number just below the wrap. Counted modulo 2^32, 1 lies three
  // after it and is kept, while 0xFFFFFFFD lies one before it and is dropped. A plain comparison
  // would sort 1 to the front.
  w.deliver(voice(4, 0xFFFF'FFFEu, packet));
  w.deliver(voice(4, 0xFFFF'FFFDu, packet));
  w.deliver(voice(4, 1u, packet));
  w.deliver(voice(4, 0xFFFF'FFFFu, packet));
  EXPECT_EQ(popped_order(std::move(w.g.voice_streams.voice_decoder.speakers.at(PlayerId(4)))),
            (std::vector<u32>{0xFFFF'FFFEu, 0xFFFF'FFFFu, 1u}));
  // Four frames arrived and three were queued: a frame that is dropped as late is still counted.
  EXPECT_EQ(w.g.voice_streams.voice_decoder.packets_received, 4u);

  EventGame full;
  full.remote(4);
  // Nothing takes frames out here, so numbers 0 to 50 meet a queue that holds 50. The last one is
  // counted as received without entering the heap.
  for (u32 seq = 0; seq < 51; ++seq) full.deliver(voice(4, seq, packet));
  EXPECT_EQ(full.g.voice_streams.voice_decoder.speakers.at(PlayerId(4)).reorder.size(), 50u) << "the 51st waits for room";

  full.deliver(voice(4, 60, opus_packet(401)));
  EXPECT_EQ(full.g.voice_streams.voice_decoder.packets_received, 51u) << "a 401-byte frame changes no counter";
  EXPECT_EQ(full.g.voice_streams.voice_decoder.packet_counter, 51u);
  EXPECT_EQ(full.g.voice_streams.voice_decoder.packets_received_team, 51u);
}

TEST(VoiceFrames, OnlyConnectedPlayersHaveStreamsAndALeaverTakesItsStreamAlong) {
  EventGame s;
  s.remote(4);
  const std::vector<u8> packet = opus_packet();
  // A flood of made-up speaker ids costs no decoder.
  for (u32 id = 100; id < 100'100; ++id) s.deliver(voice(id, 1, packet));
  // The loop used 100000 different ids, none of them a known player. A stream must be made after
  // the check for the player, not before.
  EXPECT_TRUE(s.g.voice_streams.voice_decoder.speakers.empty());
  s.deliver(voice(4, 1, packet));
  EXPECT_EQ(s.g.voice_streams.voice_decoder.speakers.size(), 1u);
  s.deliver(SM::PlayerLeft{PlayerId(4), proto::LeaveReason::Disconnected});
  EXPECT_TRUE(s.g.voice_streams.voice_decoder.speakers.empty());
  // The player has to be gone by the time this frame comes, or it would create the stream anew
  // with nobody left to remove it.
  s.deliver(voice(4, 2, packet));
  EXPECT_TRUE(s.g.voice_streams.voice_decoder.speakers.empty()) << "a frame after the leave is dropped";
}

}  // namespace
}  // namespace varlen::client::snapshot_test
