/*
 * Follows an update from the manifest text to the status that the menu shows. The parser is tried
 * on literal strings and the fetch against a local HTTPS server. The Updater is driven both ways:
 * by real workers that talk to that server, and through a channel whose sending end the test
 * holds. Messages reach `status` through poll(), so a test either sends and polls once, or polls
 * in a loop until the status moves. Request counts on the server then show which calls started
 * network work. The last part checks the text lines of the blocking install.
 */
#include "client/updater/updater.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "game/log.hpp"
#include "torvu-test/expect_panic.hpp"
#include "updater_test_support.hpp"

namespace varlen::client::updater {
namespace {

using namespace std::chrono_literals;
using game::log::CaptureSink;
using game::log::Level;
using testing::HttpsFixture;
using testing::kPublishedHash;
using testing::kRunningHash;

// Compared here only as text: no test in this file serves a payload to go with it.
constexpr std::string_view kSha = "4a5e1e4baab89f3a32518a88c31bc87f618f76673e2cc77ab2127b7afdeda33b";

// ---- Manifest ------------------------------------------------------------------------------------

TEST(UpdateManifest, ParsesLinesByTheFirstExactKey) {
  struct Case {
    std::string_view name;
    std::string text;
    // Holds either the parsed manifest or the exact error text, so the wording of each error is
    // checked as strictly as the fields are.
    std::expected<Manifest, std::string> expected;
  };
  const Manifest good{"1.2 beta", "ba9876543210", std::string(kSha), 123};
  // The short inputs fix the order of the checks. "linux_bytes=-5" has no other key and still gets
  // the number error, so the size is parsed before the other keys are looked for. After it come
  // `version`, `hash` and `linux_sha256`: each case that lacks one of them names the first one
  // missing. A leading plus is accepted ("+5" gives 5), a minus is not. The largest size is 2^64 -
  // 1, and one more gives the overflow text.
  const std::vector<Case> cases = {
      {"plain",
       "version=1.2 beta\nhash=ba9876543210\nlinux_sha256=" + std::string(kSha) + "\nlinux_bytes=123\n",
       good},
      {"CRLF and surrounding blanks",
       "  version=1.2 beta\r\nhash=ba9876543210 \r\n\tlinux_sha256=" + std::string(kSha) +
           "\r\nlinux_bytes=123\r\n",
       good},
      {"first of a key twice, unknown lines ignored",
       "# published\nversion=1.2 beta\nversion=9\nhash=ba9876543210\nhash=x\nlinux_sha256=" +
           std::string(kSha) + "\nlinux_bytes=123\nlinux_bytes=0\nwindows_bytes=5",
       good},
      {"value keeps its inner '='", "version=a=b\nhash=h\nlinux_sha256=s\nlinux_bytes=+5",
       Manifest{"a=b", "h", "s", 5}},
      {"the largest u64", "version=v\nhash=h\nlinux_sha256=s\nlinux_bytes=18446744073709551615",
       Manifest{"v", "h", "s", 18446744073709551615ull}},
      {"spaces around '='", "version = 1.2\nhash=h\nlinux_sha256=s\nlinux_bytes=5",
       std::unexpected(std::string("manifest is missing `version`"))},
      {"zero bytes", "version=v\nhash=h\nlinux_sha256=s\nlinux_bytes=0",
       std::unexpected(std::string("manifest `linux_bytes` is zero"))},
      {"letters", "version=v\nhash=h\nlinux_sha256=s\nlinux_bytes=12ab",
       std::unexpected(std::string("manifest `linux_bytes` is not a number: invalid digit found in string"))},
      {"minus", "linux_bytes=-5",
       std::unexpected(std::string("manifest `linux_bytes` is not a number: invalid digit found in string"))},
      {"plus alone", "linux_bytes=+",
       std::unexpected(std::string("manifest `linux_bytes` is not a number: invalid digit found in string"))},
      {"empty", "linux_bytes=",
       std::unexpected(
           std::string("manifest `linux_bytes` is not a number: cannot parse integer from empty string"))},
      {"beyond u64", "linux_bytes=18446744073709551616",
       std::unexpected(
           std::string("manifest `linux_bytes` is not a number: number too large to fit in target type"))},
      {"nothing", "", std::unexpected(std::string("manifest is missing `linux_bytes`"))},
      {"only bytes", "linux_bytes=5", std::unexpected(std::string("manifest is missing `version`"))},
      {"no hash", "linux_bytes=5\nversion=v\nlinux_sha256=s",
       std::unexpected(std::string("manifest is missing `hash`"))},
      {"no checksum", "linux_bytes=5\nversion=v\nhash=h",
       std::unexpected(std::string("manifest is missing `linux_sha256`"))},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_manifest(c.text), c.expected) << c.name;
  }
}

TEST(UpdateManifest, OnlyTheSameIdentifierIsUpToDate) {
  const Manifest published{"v", "0123456789ab", "s", 1};
  EXPECT_TRUE(is_up_to_date(published, "0123456789ab"));
  EXPECT_FALSE(is_up_to_date(published, "0123456789AB"));  // letter case counts
  EXPECT_FALSE(is_up_to_date(published, "0123456789a"));
  EXPECT_FALSE(is_up_to_date(published, "fedcba987654"));  // older or newer: no ordering
  // The base comes without a trailing slash and the fixed path brings its own, so the two are
  // simply joined.
  EXPECT_EQ(manifest_url("https://h"), "https://h/downloads/manifest.txt");
  EXPECT_EQ(payload_url("https://h"), "https://h/downloads/varlen-linux.zip");
}

// Each test gets a server and a transport of its own, so paths and request counts from one test
// can't show up in another.
class FetchManifest : public ::testing::Test {
 protected:
  // Must stay above `transport`: members are built in the order of their declaration, and the
  // transport's initializer asks the server for its CA file.
  HttpsFixture server;
  UpdateTransport transport{server.ca_file().string()};
  std::string url(std::string_view path = "/downloads/manifest.txt") const {
    return server.base_url() + std::string(path);
  }
};

TEST_F(FetchManifest, ReadsThePublishedManifest) {
  server.serve_body("/downloads/manifest.txt", testing::manifest_text("v2", kPublishedHash, kSha, 77));
  EXPECT_EQ(fetch_manifest(url(), transport),
            (Manifest{"v2", std::string(kPublishedHash), std::string(kSha), 77}));
  // One request for one fetch: nothing is asked twice or probed beforehand.
  EXPECT_EQ(server.requests("/downloads/manifest.txt"), 1u);
}

TEST_F(FetchManifest, FailuresCarryTheirText) {
  // One byte over the limit, 65537 in all, is the smallest body that must be refused for its size.
  server.serve_body("/big", std::string(kManifestMaxBytes + 1, 'x'));
  // Newlines are valid text without a key, so this body can get past the size and encoding checks
  // and fail in the parser. The size error here would mean that the limit is off by one.
  server.serve_body("/limit", std::string(kManifestMaxBytes, '\n'));
  server.serve_body("/error", "oops", 500);
  // The bytes 0xff and 0xfe occur nowhere in valid UTF-8, so this body fails before any key is
  // looked at.
  server.serve_body("/binary", "version=\xff\xfe\n");
  EXPECT_EQ(fetch_manifest(url("/missing"), transport), std::unexpected(std::string("HTTP 404")));
  // The text names only the status; the body "oops" that came with it is not passed on.
  EXPECT_EQ(fetch_manifest(url("/error"), transport), std::unexpected(std::string("HTTP 500")));
  EXPECT_EQ(fetch_manifest(url("/big"), transport),
            std::unexpected(std::string("reading manifest: larger than 65536 bytes")));
  // Exactly the limit is read (and lacks the keys).
  EXPECT_EQ(fetch_manifest(url("/limit"), transport),
            std::unexpected(std::string("manifest is missing `linux_bytes`")));
  EXPECT_EQ(fetch_manifest(url("/binary"), transport),
            std::unexpected(std::string("reading manifest: stream did not contain valid UTF-8")));
}

// ---- Updater through its channel -----------------------------------------------------------------

// Polls until the status leaves `from` (the workers answer over loopback).
void poll_until_not(Updater& updater, const UpdateStatus& from) {
  // When the time runs out the loop just ends without a failure of its own. The caller's next
  // comparison of the status then fails and shows where it got stuck.
  const auto until = std::chrono::steady_clock::now() + 15s;
  while (updater.status == from && std::chrono::steady_clock::now() < until) {
    updater.poll();
    std::this_thread::sleep_for(2ms);
  }
}

// Runs as the build kRunningHash and accepts the fixture's certificate through its CA file. Each
// test declares the server before the updater, so the server is destroyed after it.
Updater loopback_updater(const HttpsFixture& server) {
  UpdateSetup setup;
  setup.build_hash = std::string(kRunningHash);
  setup.transport.ca_file = server.ca_file().string();
  return Updater(server.base_url(), setup);
}

TEST(Updater, StartsWithNothingAndChecksOnlyFromIdle) {
  HttpsFixture server;
  // Publishes the hash of the running build, which is what makes this check end in UpToDate.
  server.serve_body("/downloads/manifest.txt", testing::manifest_text("v1", kRunningHash, kSha, 10));
  Updater updater = loopback_updater(server);
  EXPECT_FALSE(updater.rx.has_value());
  EXPECT_FALSE(updater.available.has_value());
  EXPECT_EQ(updater.status, UpdateStatus(UpdateStatus::Idle{}));

  CaptureSink log;
  updater.on_menu_frame();  // the first menu frame starts the one check
  EXPECT_EQ(updater.status, UpdateStatus(UpdateStatus::Checking{}));
  ASSERT_TRUE(updater.rx.has_value());
  updater.start_check();  // while checking: nothing
  poll_until_not(updater, UpdateStatus::Checking{});
  EXPECT_EQ(updater.status, UpdateStatus(UpdateStatus::UpToDate{}));
  // The whole list is compared, so a second Info line under this target would fail the test as
  // well.
  EXPECT_EQ(log.messages(Level::Info, kUpdaterLogTarget),
            std::vector<std::string>{"Client is up to date (0123456789ab)"});
  for (int frame = 0; frame < 3; ++frame) updater.on_menu_frame();  // a finished check stays
  EXPECT_EQ(updater.status, UpdateStatus(UpdateStatus::UpToDate{}));
  // One request in all: neither the second start_check() nor the three later menu frames led to
  // another.
  EXPECT_EQ(server.requests("/downloads/manifest.txt"), 1u);
}

TEST(Updater, WorkerChecksEndInTheirStatus) {
  struct Case {
    std::string_view name;
    std::string manifest;  // empty: not served
    UpdateStatus expected;
  };
  const std::vector<Case> cases = {
      {"other build", testing::manifest_text("v2", kPublishedHash, kSha, 10), UpdateStatus::Available{}},
      {"hash differing in case", testing::manifest_text("v2", "0123456789AB", kSha, 10),
       UpdateStatus::Available{}},
      {"404", "", UpdateStatus::Failed{"HTTP 404"}},
      {"broken", "version=v", UpdateStatus::Failed{"manifest is missing `linux_bytes`"}},
  };
  for (const Case& c : cases) {
    // A new server for each case, since they all use the same path. With nothing served there, the
    // path answers 404.
    HttpsFixture server;
    if (!c.manifest.empty()) server.serve_body("/downloads/manifest.txt", c.manifest);
    Updater updater = loopback_updater(server);
    updater.start_check();
    poll_until_not(updater, UpdateStatus::Checking{});
    EXPECT_EQ(updater.status, c.expected) << c.name;
    // A manifest is held exactly when the status is Available. on_menu_confirm() relies on this
    // after a failure, when it chooses between checking and installing again.
    EXPECT_EQ(updater.available.has_value(), c.expected.is<UpdateStatus::Available>()) << c.name;
    updater.start_check();  // after a finished check: nothing
    // No poll is needed first: a check that starts sets Checking at once, so the old status still
    // standing shows that none did.
    EXPECT_EQ(updater.status, c.expected) << c.name;
  }
}

TEST(Updater, PollAppliesEachMessageInOrderWithItsLine) {
  Updater updater;
  updater.setup.build_hash = std::string(kRunningHash);
  // The test keeps the sending end, so it decides which messages are waiting at each poll, with no
  // worker or server involved.
  auto [tx, rx] = make_channel<UpdateMsg>();
  updater.rx = rx;
  const Manifest published{"v2\n", "ba98", "s", 5};
  CaptureSink log;

  tx.send(UpdateMsg::Available{published});
  updater.poll();
  EXPECT_EQ(updater.status, UpdateStatus(UpdateStatus::Available{}));
  EXPECT_EQ(updater.available, published);
  // Peer text is escaped in the log.
  EXPECT_EQ(log.messages(Level::Info, kUpdaterLogTarget),
            std::vector<std::string>{"Update available: v2\\n (hash ba98), we are 0123456789ab"});

  tx.send(UpdateMsg::Progress{0.25f});
  tx.send(UpdateMsg::Progress{0.5f});
  updater.poll();  // both drained: the later one holds
  EXPECT_EQ(updater.status, UpdateStatus(UpdateStatus::Downloading{0.5f}));
  tx.send(UpdateMsg::Installing{});
  updater.poll();
  EXPECT_EQ(updater.status, UpdateStatus(UpdateStatus::Installing{}));
  tx.send(UpdateMsg::Failed{"size mismatch: got 4 bytes, manifest says 5"});
  updater.poll();
  EXPECT_EQ(updater.status,
            UpdateStatus(UpdateStatus::Failed{"size mismatch: got 4 bytes, manifest says 5"}));
  EXPECT_EQ(log.messages(Level::Warn, kUpdaterLogTarget),
            std::vector<std::string>{"Update failed: size mismatch: got 4 bytes, manifest says 5"});
  // The channel is still read after a failure, and a later message replaces the Failed status.
  tx.send(UpdateMsg::UpToDate{});
  updater.poll();
  EXPECT_EQ(updater.status, UpdateStatus(UpdateStatus::UpToDate{}));
  // Looks for the one line instead of comparing the list, because the Info line about the
  // available update is already in it.
  EXPECT_TRUE(log.contains("Client is up to date (0123456789ab)"));
}

TEST(Updater, InstallStartsOnlyWithAManifestAndNotTwice) {
  HttpsFixture server;  // publishes nothing: an install that starts fails on the payload's 404
  Updater updater = loopback_updater(server);
  updater.start_install();  // no manifest
  EXPECT_EQ(updater.status, UpdateStatus(UpdateStatus::Idle{}));
  EXPECT_FALSE(updater.rx.has_value());

  // With a manifest held, only the busy status is left to stop start_install(). The empty `rx`
  // shows that no worker was given a channel.
  updater.available = Manifest{"v2", std::string(kPublishedHash), std::string(kSha), 10};
  for (const UpdateStatus& busy :
       {UpdateStatus(UpdateStatus::Downloading{0.5f}), UpdateStatus(UpdateStatus::Installing{})}) {
    updater.status = busy;
    updater.start_install();
    EXPECT_EQ(updater.status, busy);
    EXPECT_FALSE(updater.rx.has_value());
  }
  EXPECT_EQ(server.total_requests(), 0u);
}

TEST(Updater, ConfirmOnFailedChecksAgainOrInstallsAgain) {
  HttpsFixture server;
  server.serve_body("/downloads/manifest.txt", testing::manifest_text("v2", kPublishedHash, kSha, 10));
  Updater updater = loopback_updater(server);
  testing::TempDir dir;
  // The install's target lies in the test's own temporary folder. No file is there and none is
  // needed, since the install ends with the payload's 404.
  updater.setup.executable = dir.path() / "varlen";
  // A stale worker's channel: dropped by the confirm, its late messages go nowhere.
  ChannelSender<UpdateMsg> stale_tx;
  {
    // The local `rx` goes away at the end of this block, which leaves the updater with the only
    // receiver. A second one would keep the channel open after the confirm, and the late send
    // below could not be seen to fail.
    auto [tx, rx] = make_channel<UpdateMsg>();
    stale_tx = tx;
    updater.rx = rx;
  }
  updater.status = UpdateStatus::Failed{"HTTP 404"};

  updater.on_menu_confirm();  // no manifest held: check again
  EXPECT_EQ(updater.status, UpdateStatus(UpdateStatus::Checking{}));
  // A false result means that no receiver is left: the confirm has put a new channel in place of
  // the stale one.
  EXPECT_FALSE(stale_tx.send(UpdateMsg::Failed{"late"}));
  poll_until_not(updater, UpdateStatus::Checking{});
  // Stops the test on failure, because the next step needs the manifest that this check stored.
  ASSERT_EQ(updater.status, UpdateStatus(UpdateStatus::Available{}));

  // A manifest held: install again (the payload is not published, so it fails again).
  updater.status = UpdateStatus::Failed{"checksum mismatch"};
  // The same call as before, but `available` is now filled, and that turns the retry into an
  // install. Downloading at zero is set at once, before the worker has answered.
  updater.on_menu_confirm();
  EXPECT_EQ(updater.status, UpdateStatus(UpdateStatus::Downloading{0.0f}));
  poll_until_not(updater, UpdateStatus::Downloading{0.0f});
  EXPECT_EQ(updater.status, UpdateStatus(UpdateStatus::Failed{"HTTP 404"}));
  EXPECT_EQ(server.requests("/downloads/varlen-linux.zip"), 1u);

  // Any other status: nothing.
  for (const UpdateStatus& other :
       {UpdateStatus(UpdateStatus::Idle{}), UpdateStatus(UpdateStatus::Checking{}),
        UpdateStatus(UpdateStatus::UpToDate{}), UpdateStatus(UpdateStatus::Installing{})}) {
    updater.status = other;
    updater.on_menu_confirm();
    EXPECT_EQ(updater.status, other);
  }
  // Still one: the second install attempt used the manifest already held, and none of the four
  // statuses above started a check.
  EXPECT_EQ(server.requests("/downloads/manifest.txt"), 1u);
}


TEST(Updater, AHostedBotNeverContactsTheSite) {
  HttpsFixture server;
  // Another build is on offer, so a check that did run would be counted and would end in
  // Available.
  server.serve_body("/downloads/manifest.txt", testing::manifest_text("v2", kPublishedHash, kSha, 10));
  Updater updater = loopback_updater(server);
  // Set before the first menu frame, since that frame would otherwise start the check.
  updater.hosted_bot = true;
  for (int frame = 0; frame < 3; ++frame) updater.on_menu_frame();
  updater.start_check();
  updater.on_menu_confirm();
  EXPECT_EQ(updater.status, UpdateStatus(UpdateStatus::Idle{}));
  // Not even with a manifest on offer or after a failure the menu would retry.
  updater.available = Manifest{"v2", std::string(kPublishedHash), std::string(kSha), 10};
  for (const UpdateStatus& from : {UpdateStatus(UpdateStatus::Available{}), UpdateStatus(UpdateStatus::Failed{"x"})}) {
    updater.status = from;
    updater.on_menu_confirm();
    updater.start_install();
    // These two are the statuses that a started install or check sets at once, so finding neither
    // shows that nothing began.
    EXPECT_FALSE(updater.status.is<UpdateStatus::Downloading>());
    EXPECT_FALSE(updater.status.is<UpdateStatus::Checking>());
  }
  EXPECT_FALSE(updater.rx.has_value());
  EXPECT_EQ(server.total_requests(), 0u);
}
TEST(Updater, CopiesShareTheReceiver) {
  Updater first;
  auto [tx, rx] = make_channel<UpdateMsg>();
  first.rx = rx;
  Updater second = first;
  tx.send(UpdateMsg::Installing{});
  // A copy has its own `status` but reads from the same channel. The first copy to poll takes the
  // message, and the other finds nothing and stays Idle. Only one copy should therefore be polled
  // if no message is to be missed.
  second.poll();
  first.poll();
  EXPECT_EQ(second.status, UpdateStatus(UpdateStatus::Installing{}));
  EXPECT_EQ(first.status, UpdateStatus(UpdateStatus::Idle{}));
}

// ---- Boot progress printer ---------------------------------------------------------------------

TEST(InstallBlocking, PrintsEachMessageAsItsLine) {
  struct Case {
    UpdateMsg message;
    std::string_view line;
  };
  // 0.125 and 0.375 are exact in binary, so they give true halves, 12.5 and 37.5. The first tells
  // rounding away from zero (13) from rounding to even (12). 0.2097152 gives about 20.97, which
  // tells rounding (21) from cutting off (20), and 0.994 must stay at 99.
  const std::vector<Case> cases = {
      {UpdateMsg::Progress{0.0f}, "[UPDATE] downloading 0%\n"},
      {UpdateMsg::Progress{0.125f}, "[UPDATE] downloading 13%\n"},  // a half rounds away from zero
      {UpdateMsg::Progress{0.375f}, "[UPDATE] downloading 38%\n"},
      {UpdateMsg::Progress{0.2097152f}, "[UPDATE] downloading 21%\n"},
      {UpdateMsg::Progress{0.994f}, "[UPDATE] downloading 99%\n"},
      {UpdateMsg::Progress{1.0f}, "[UPDATE] downloading 100%\n"},
      {UpdateMsg::Installing{}, "[UPDATE] installing — do not close\n"},
      {UpdateMsg::Failed{"HTTP 404"}, "[UPDATE] failed: HTTP 404\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(install_blocking_line(c.message), c.line);
}

TEST(InstallBlockingDeathTest, ManifestMessagesAreUnreachable) {
  // UpToDate and Available are results of a manifest check. An install sends the other three
  // kinds, whose lines the test above lists.
  EXPECT_PANIC(install_blocking_line(UpdateMsg::UpToDate{}),
               "internal error: entered unreachable code: the install path never checks the manifest");
  // EXPECT_DEATH makes the call in a child process and matches the text against its stderr, so
  // this process lives on.
  EXPECT_DEATH(install_blocking(UpdateMsg::Available{}),
               "internal error: entered unreachable code: the install path never checks the manifest");
}

}  // namespace
}  // namespace varlen::client::updater
