// The official list: the file's entries, the verified fetch from a loopback HTTPS server with a
// certificate made for the test, and the official test, which never looks a name up.
#include "client/menu/official_servers.hpp"

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "game/log.hpp"
#include "client-test/updater/https_fixture.hpp"

namespace varlen::client {
namespace {

using game::protocol::SocketAddress;
using updater::testing::HttpsFixture;

// Tests how the official server list is parsed, fetched and consulted. A fetch starts with
// start_fetch and runs on its own thread; its answer shows up through pump, either as addresses or
// as a warning under this log target. The tests therefore set the resolver and the CA file first,
// start the fetch, then pump until one of the two appears. The HTTPS fixture serves the bodies and
// counts the requests, and the table resolver replaces real name lookups.
constexpr std::string_view kTarget = "client::official_servers";

// Names known to the test; every lookup is counted.
class TableResolver final : public NameResolver {
 public:
  // Mutable because lookup is const, and atomic so the count stays right when a lookup is made
  // from another thread.
  mutable std::atomic<int> lookups{0};
  std::optional<SocketAddress> lookup(std::string_view host_port) const override {
    ++lookups;
    if (host_port == "official.test:27015") return *SocketAddress::parse("10.1.2.3:27015");
    return std::nullopt;
  }
};

// Waits (a few seconds at most) for the fetch thread's answer.
void pump_until_answered(OfficialServers& list, game::log::CaptureSink& log) {
  // At most 1000 rounds of 10 ms. Running out of rounds does not fail by itself; the caller's
  // expectations do. An empty list without a warning would wait out every round.
  for (int i = 0; i < 1000; ++i) {
    list.pump();
    if (!list.addresses.empty() || !log.messages(game::log::Level::Warn, kTarget).empty()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

TEST(OfficialServerList, ParseCommentsLineEndsSpacesAndRepeats) {
  TableResolver names;
  game::log::CaptureSink log;
  struct Case {
    std::string_view what, body;
    std::vector<std::string> want;
  };
  const std::vector<Case> cases{
      {"comment, blank, spaced with comment, repeat",
       "# official\n\n   10.1.2.3:27015   # main\r\n10.1.2.3:27015\n", {"10.1.2.3:27015"}},
      {"a name resolves, IPv6 stays bracketed", "official.test:27015\r\n[2001:db8::1]:27016",
       {"10.1.2.3:27015", "[2001:db8::1]:27016"}},
      {"an unknown name is skipped", "nowhere.test:1\n10.0.0.1:2\n", {"10.0.0.1:2"}},
  };
  for (const Case& c : cases) EXPECT_EQ(official_servers::parse_list(c.body, names), c.want) << c.what;
  // The log spans all the cases above, so this also shows that only the unknown name warned.
  EXPECT_EQ(log.messages(game::log::Level::Warn, kTarget),
            std::vector<std::string>{"Official server list: cannot resolve 'nowhere.test:1'"});
  // At most 256 entries are looked at.
  std::string many;
  for (int i = 0; i < 300; ++i) many += fmt::format("10.0.{}.{}:1\n", i / 256, i % 256);
  EXPECT_EQ(official_servers::parse_list(many, names).size(), official_servers::kMaxEntries);
  EXPECT_EQ(official_servers::list_url("https://x.test/a//"), "https://x.test/a/servers.txt");
}

TEST(OfficialServerList, LoopbackAndListedAddressesWithoutLookups) {
  auto names = std::make_shared<TableResolver>();
  OfficialServers list;
  list.resolver = names;
  // These count as official with an empty list; even localhost is recognised without the resolver,
  // as the count at the end shows.
  for (const std::string_view loopback : {"127.0.0.1:27015", "127.9.8.7:1", "[::1]:5", "localhost:27015"})
    EXPECT_TRUE(list.is_official(loopback)) << loopback;
  EXPECT_FALSE(list.is_official("10.1.2.3:27015")) << "no list yet";
  EXPECT_FALSE(list.is_official("official.test:27015")) << "a name is not looked up";
  EXPECT_FALSE(list.is_official("garbage"));
  EXPECT_EQ(names->lookups.load(), 0);
}

TEST(OfficialServerList, FetchedOnceOverVerifiedHttps) {
  HttpsFixture site;
  site.serve_body("/servers.txt", "# list\nofficial.test:27015\n10.9.9.9:27015 # second\n");
  game::log::CaptureSink log;
  OfficialServers list;
  list.resolver = std::make_shared<TableResolver>();
  list.ca_file = site.ca_file().string();
  // Repeated calls must not start further fetches. The extra slashes are trimmed before the file
  // name is added, so the request still reaches /servers.txt.
  for (int i = 0; i < 50; ++i) list.start_fetch(site.base_url() + "//");
  pump_until_answered(list, log);
  // Addresses keep the order of the file, and a name is stored as the address it resolved to.
  EXPECT_EQ(list.addresses, (std::vector<std::string>{"10.1.2.3:27015", "10.9.9.9:27015"}));
  EXPECT_EQ(site.requests("/servers.txt"), 1u) << "one fetch however often it is asked";
  EXPECT_TRUE(log.contains("Official server list: 10.1.2.3:27015, 10.9.9.9:27015"));
  EXPECT_TRUE(list.is_official(*SocketAddress::parse("10.1.2.3:27015")));
  EXPECT_FALSE(list.is_official(*SocketAddress::parse("10.1.2.3:27016"))) << "same IP, other port";
  EXPECT_TRUE(list.is_official("10.9.9.9:27015"));
}

TEST(OfficialServerList, FailuresWarnOnceAndLeaveTheListEmpty) {
  HttpsFixture site;
  // One byte over the limit, and all of it a single comment line, so only the size can be the
  // reason for refusing it.
  site.serve_body("/big/servers.txt", std::string(official_servers::kMaxListBytes + 1, '#'));
  // The first line is a good address, but the bytes after it are not UTF-8, and the whole list is
  // refused rather than read in part.
  site.serve_body("/bad/servers.txt", std::string("10.0.0.1:1\n\xff\xfe"));
  HttpsFixture stranger;  // a certificate the client was not told to trust
  stranger.serve_body("/servers.txt", "10.0.0.1:1\n");
  struct Case {
    std::string_view what;
    std::string base;
    bool trusted;
    std::string_view error_part;
  };
  const std::vector<Case> cases{
      {"404", site.base_url() + "/missing", true, "HTTP 404"},
      {"plain http", "http://127.0.0.1:" + std::to_string(site.port()), true, "must be https"},
      {"unknown CA", stranger.base_url(), false, ""},
      {"over 64 KiB", site.base_url() + "/big", true, "larger than 65536 bytes"},
      {"not text", site.base_url() + "/bad", true, "not UTF-8"},
  };
  for (const Case& c : cases) {
    // A new log and list for each case, since a list fetches only once and the warnings are
    // counted.
    game::log::CaptureSink log;
    OfficialServers list;
    list.resolver = std::make_shared<TableResolver>();
    if (c.trusted) list.ca_file = site.ca_file().string();
    list.start_fetch(c.base);
    pump_until_answered(list, log);
    const auto warnings = log.messages(game::log::Level::Warn, kTarget);
    ASSERT_EQ(warnings.size(), 1u) << c.what;
    EXPECT_TRUE(warnings[0].starts_with("Official server list unavailable (" + official_servers::list_url(c.base) +
                                        "): "))
        << warnings[0];
    EXPECT_NE(warnings[0].find(c.error_part), std::string::npos) << c.what << ": " << warnings[0];
    EXPECT_TRUE(list.addresses.empty()) << c.what;
  }
  // The certificate is checked during the TLS handshake, before any HTTP request is sent, so a
  // refused server counts none.
  EXPECT_EQ(stranger.requests("/servers.txt"), 0u) << "the unverified server never got the request";
}

}  // namespace
}  // namespace varlen::client
