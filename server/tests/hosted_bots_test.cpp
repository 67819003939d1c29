// The host's own bots: a Connect from loopback with an id the host listed is flagged a bot, in
// the server's record and in what the statistics store is told; any other id is a human.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/client_id.hpp"
#include "server/game_server.hpp"
#include "server_core.hpp"
#include "support/log_lines.hpp"
#include "support/server_harness.hpp"

namespace varlen::server::hosted_bots_test {
namespace {

using testing::DataFolder;
using testing::Harness;
using testing::TestPeer;

std::string bot_id(int n) { return fmt::format("{}{:016}", game::kBotClientIdPrefix, n); }

TEST(HostedBots, OnlyAListedIdFromLoopbackIsABot) {
  ServerConfig config;
  config.bot_client_ids = {bot_id(1), bot_id(2)};
  struct Case {
    std::string id;
    bool loopback;
    bool bot;
  };
  const Case cases[] = {{bot_id(1), true, true},
                        {bot_id(2), true, true},
                        {bot_id(1), false, false},  // a LAN peer presenting a bot's id
                        {bot_id(3), true, false},   // the prefix alone makes no bot
                        {"", true, false}};
  for (const Case& c : cases)
    EXPECT_EQ(is_hosted_bot(config, c.id, c.loopback), c.bot) << c.id << " loopback=" << c.loopback;
  EXPECT_FALSE(is_hosted_bot(ServerConfig{}, bot_id(1), true)) << "a server without a host lists none";
}

TEST(HostedBots, TheServerFlagsAListedLoopbackBotAndNotAnUnlistedPrefixedId) {
  DataFolder folder;
  Harness h(folder, [](ServerConfig& c) { c.bot_client_ids = {bot_id(1)}; });
  testing::LogLines log;
  TestPeer listed(h.port()), unlisted(h.port());
  const game::PlayerId bot = testing::join(h, listed, "Bot_1", bot_id(1));
  const game::PlayerId human = testing::join(h, unlisted, "Bot_2", bot_id(2));
  ASSERT_TRUE(h.core().clients.contains(bot));
  ASSERT_TRUE(h.core().clients.contains(human));
  EXPECT_TRUE(h.core().clients.at(bot).is_bot);
  EXPECT_FALSE(h.core().clients.at(human).is_bot);
  const auto lines = log.take();
  const auto flagged = std::ranges::count_if(lines, [](const std::string& l) { return l.ends_with("is a bot of this host"); });
  EXPECT_EQ(flagged, 1);
  EXPECT_NE(std::ranges::find(lines, fmt::format("Player Bot_1 ({}) is a bot of this host", bot.value)), lines.end());
}

// Each player's input delivery is reported once a second, but not that of the host's own bots:
// theirs comes over the loopback from this machine, and ten of them would fill the host's log.
TEST(HostedBots, TheSecondsDeliveryLineIsWrittenForAPlayerAndNotForTheHostsBot) {
  DataFolder folder;
  Harness h(folder, [](ServerConfig& c) { c.bot_client_ids = {bot_id(1)}; });
  TestPeer listed(h.port()), friend_peer(h.port());
  const game::PlayerId bot = testing::join(h, listed, "Bot_1", bot_id(1));
  const game::PlayerId human = testing::join(h, friend_peer, "Friend", bot_id(2));
  testing::LogLines log;
  h.step(static_cast<int>(TICK_RATE) + 2);
  std::vector<std::string> delivery;
  bool server_line = false;
  for (const std::string& l : log.take()) {
    if (l.starts_with("[NETDIAG] pid=")) delivery.push_back(l);
    server_line = server_line || (l.starts_with("[NETDIAG] server ") && l.ends_with(" players=2"));
  }
  EXPECT_TRUE(server_line);
  ASSERT_EQ(delivery.size(), 1u) << "one second, one player who is not the host's bot " << bot.value;
  EXPECT_TRUE(delivery[0].starts_with(fmt::format("[NETDIAG] pid={} name=Friend starved=", human.value)))
      << delivery[0];
}

}  // namespace
}  // namespace varlen::server::hosted_bots_test
