/*
 * Runs get against a loopback HTTPS server and checks what it accepts, what it refuses and how it
 * reports a failure. The helper fetch gathers the pieces of the body beside the result, so a test
 * can see both the error and whatever reached the caller before it. Errors carry a stage (Request,
 * Body or Sink) and a text, and the server's request counts show whether an address was contacted
 * at all. The server's certificate is accepted only through its own CA file, which the tests
 * therefore pass along.
 */
#include "client/updater/https_get.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include <fmt/format.h>

#include "updater_test_support.hpp"

namespace varlen::client::updater {
namespace {

using namespace std::chrono_literals;
using testing::FixtureRoute;
using testing::HttpsFixture;

// The body is kept apart from the result, so after a failure it still shows what had been handed
// over by then.
struct Fetched {
  std::expected<void, GetError> result;
  std::string body;
};

// The sink here accepts each piece, so a Sink error cannot arise through this helper; the test for
// that stage calls get directly.
Fetched fetch(std::string_view url, std::string_view ca_file, std::chrono::milliseconds timeout = 5s) {
  Fetched out;
  out.result =
      get(url, timeout, ca_file, [&out](std::span<const char> piece) -> std::expected<void, std::string> {
        out.body.append(piece.data(), piece.size());
        return {};
      });
  return out;
}

TEST(HttpsGet, FollowsHttpsRedirectsOnly) {
  HttpsFixture server;
  const std::string ca = server.ca_file().string();
  server.serve_body("/target", "moved here");
  FixtureRoute to_https{.kind = FixtureRoute::Kind::Redirect, .location = server.base_url() + "/target"};
  server.serve("/to-https", to_https);
  // Host, port and path equal those of the permitted target. Only the scheme differs, so the
  // refusal can be about nothing else.
  FixtureRoute to_http{.kind = FixtureRoute::Kind::Redirect,
                       .location = "http://127.0.0.1:" + std::to_string(server.port()) + "/target"};
  server.serve("/to-http", to_http);

  const Fetched followed = fetch(server.base_url() + "/to-https", ca);
  ASSERT_TRUE(followed.result.has_value()) << followed.result.error().text;
  EXPECT_EQ(followed.body, "moved here");
  EXPECT_EQ(server.requests("/target"), 1u);

  const Fetched refused = fetch(server.base_url() + "/to-http", ca);
  ASSERT_FALSE(refused.result.has_value());
  // A refused redirect counts as a Request failure, because no body had begun.
  EXPECT_EQ(refused.result.error().stage, GetError::Stage::Request);
  EXPECT_NE(refused.result.error().text.find("http"), std::string::npos) << refused.result.error().text;
  EXPECT_EQ(server.requests("/target"), 1u);  // the plain-text address was never asked
}

TEST(HttpsGet, RefusesWhatItCannotVerify) {
  HttpsFixture server;
  server.serve_body("/x", "secret");
  const std::string ca = server.ca_file().string();
  struct Case {
    std::string_view name;
    std::string url;
    std::string ca_file;
  };
  // Each row spoils one condition of an otherwise good request. The checks after the loop pick
  // rows 0 and 3 by index for their exact texts, so new rows belong at the end.
  const std::vector<Case> cases = {
      {"plain http", "http://127.0.0.1:" + std::to_string(server.port()) + "/x", ca},
      {"certificate not trusted", server.base_url() + "/x", ""},
      {"host name not the certificate's", "https://localhost:" + std::to_string(server.port()) + "/x", ca},
      {"CA file missing", server.base_url() + "/x", ca + ".missing"},
  };
  for (const Case& c : cases) {
    const Fetched got = fetch(c.url, c.ca_file);
    EXPECT_FALSE(got.result.has_value()) << c.name;
    // The body must stay empty too: an error that came after "secret" was handed over would be too
    // late.
    EXPECT_EQ(got.body, "") << c.name;
  }
  EXPECT_EQ(fetch(cases[0].url, ca).result.error().text,
            "update URL must be https: http://127.0.0.1:" + std::to_string(server.port()) + "/x");
  EXPECT_EQ(fetch(cases[3].url, cases[3].ca_file).result.error().text,
            "update CA file " + ca + ".missing could not be read");
  // Upper-case schemes are still https.
  EXPECT_TRUE(fetch("HTTPS://127.0.0.1:" + std::to_string(server.port()) + "/x", ca).result.has_value());
}

// Provokes one failure at each stage: Body once bytes have arrived, Request when no usable answer
// came, and Sink when the caller's own callback refuses a piece.
TEST(HttpsGet, TellsRequestFromBodyFailures) {
  HttpsFixture server;
  const std::string ca = server.ca_file().string();
  // Sends 1000 of its 5000 bytes and then goes quiet, so the time-out strikes inside the body and
  // exactly those 1000 bytes have been passed on.
  FixtureRoute stall{.kind = FixtureRoute::Kind::Stall,
                     .body = std::make_shared<const std::string>(5000, 'p'),
                     .stall_after = 1000};
  server.serve("/stall", stall);

  // Long enough for the handshake and the first bytes on a loaded machine.
  const Fetched stalled = fetch(server.base_url() + "/stall", ca, 2s);
  ASSERT_FALSE(stalled.result.has_value());
  EXPECT_EQ(stalled.result.error().stage, GetError::Stage::Body);
  EXPECT_EQ(stalled.body.size(), 1000u);
  EXPECT_NE(stalled.result.error().text.find("timed out"), std::string::npos) << stalled.result.error().text;

  const Fetched refused = fetch("https://127.0.0.1:1/x", ca);  // nothing listens there
  ASSERT_FALSE(refused.result.has_value());
  EXPECT_EQ(refused.result.error().stage, GetError::Stage::Request);
  EXPECT_FALSE(refused.result.error().text.empty());

  const Fetched missing = fetch(server.base_url() + "/nothing", ca);
  EXPECT_EQ(missing.result.error().text, "HTTP 404");
  EXPECT_EQ(missing.body, "");  // the error page is not handed on

  server.serve_body("/long", std::string(100000, 'q'));
  // The sink refuses the first piece it gets, and its text must come back unchanged as the error.
  const std::expected<void, GetError> sunk =
      get(server.base_url() + "/long", 5s, ca, [](std::span<const char>) -> std::expected<void, std::string> {
        return std::unexpected(std::string("full"));
      });
  ASSERT_FALSE(sunk.has_value());
  EXPECT_EQ(sunk.error().stage, GetError::Stage::Sink);
  EXPECT_EQ(sunk.error().text, "full");
}

TEST(HttpsGet, ACaFileThatIsNoFileOrTooLargeIsRefusedWithoutWaitingOnIt) {
  HttpsFixture server;
  server.serve_body("/x", "secret");
  // The process id keeps test processes running side by side out of each other's folder.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / fmt::format("varlen-ca-{}", ::getpid());
  std::filesystem::create_directories(dir);
  const std::filesystem::path pipe = dir / "ca.pem";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // A pipe nobody writes would hold the start-up for good: a writer comes only when the fetch
  // has not returned after a long while, and says so.
  std::atomic<bool> returned{false};
  std::atomic<bool> rescued{false};
  // No ASSERT may stand between this line and the join: returning early would destroy a joinable
  // thread, which ends the program.
  std::thread rescue([&] {
    // Waits up to 100 times 100 ms, about 10 s, and stops early once the fetch has returned.
    for (int i = 0; i < 100 && !returned; ++i) std::this_thread::sleep_for(100ms);
    if (returned) return;
    rescued = true;
    // Opening the writing end releases a reader blocked on the pipe, and closing it gives that
    // reader end of file. With O_NONBLOCK the open fails when nobody is reading, so this thread
    // cannot hang in turn.
    const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  });
  const Fetched from_pipe = fetch(server.base_url() + "/x", pipe.string());
  returned = true;
  rescue.join();
  EXPECT_FALSE(rescued) << "the fetch waited on the pipe";
  ASSERT_FALSE(from_pipe.result.has_value());
  EXPECT_EQ(from_pipe.result.error().text, "update CA file " + pipe.string() + " could not be read");

  struct Case {
    std::string_view name;
    std::string ca_file;
  };
  const std::filesystem::path huge = dir / "huge.pem";
  {
    // Writes 65 times 1 MiB, 68157440 bytes. The enclosing block closes the stream, so the data is
    // flushed before the file is fetched with.
    std::ofstream out(huge, std::ios::binary);
    const std::string chunk(1 << 20, '#');
    for (int i = 0; i < 65; ++i) out << chunk;
  }
  // None of these may be read to the end: the device, for one, never reaches one. All three give
  // the same text as a CA file that does not exist.
  const std::vector<Case> cases = {{"a folder", dir.string()}, {"a device", "/dev/zero"}, {"65 MiB", huge.string()}};
  for (const Case& c : cases) {
    const Fetched got = fetch(server.base_url() + "/x", c.ca_file);
    ASSERT_FALSE(got.result.has_value()) << c.name;
    EXPECT_EQ(got.result.error().text, "update CA file " + c.ca_file + " could not be read") << c.name;
    EXPECT_EQ(got.body, "") << c.name;
  }
  // The same authority read from a plain file still verifies the site.
  const std::filesystem::path copy = dir / "copy.pem";
  std::filesystem::copy_file(server.ca_file(), copy);
  const Fetched trusted = fetch(server.base_url() + "/x", copy.string());
  ASSERT_TRUE(trusted.result.has_value()) << trusted.result.error().text;
  EXPECT_EQ(trusted.body, "secret");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace varlen::client::updater
