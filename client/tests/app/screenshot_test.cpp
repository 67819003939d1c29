// The screenshot thread: a stub `import` on PATH in place of ImageMagick's.
#include "client/map/screenshot.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <thread>

#include "app_test_support.hpp"
#include "game/log.hpp"

namespace varlen::client::app_test {
namespace screenshot_test {

using game::log::CaptureSink;
using game::log::Level;

// The first line of the screenshot target within five seconds.
std::optional<CaptureSink::Line> outcome(const CaptureSink& sink) {
  // The outcome is logged some time after watch_import returns, so the sink is polled: 500 passes
  // with 10 ms between them bound the wait, and a line that is already there comes back at once.
  for (int i = 0; i < 500; ++i) {
    for (const CaptureSink::Line& line : sink.lines())
      if (line.target == "client::game_misc") return line;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::nullopt;
}

struct Case {
  const char* script;
  Level level;
  std::string message;  // "{path}" stands for the screenshot's path
};

TEST(Screenshot, TheThreadLogsHowImportEnded) {
  // In the second row the byte \377 (0xFF) is not valid UTF-8 and is expected as U+FFFD, the three
  // bytes EF BF BD. The third stub kills itself without writing, so the message ends after its
  // prefix. The last checks its arguments and exits with 9 if they differ.
  const std::vector<Case> cases = {
      {"echo \"import: unable to read X window image\" >&2; exit 1", Level::Error,
       "import failed: import: unable to read X window image\n"},
      {"printf 'bad \\377 byte' >&2; exit 3", Level::Error, "import failed: bad \xEF\xBF\xBD byte"},
      {"kill -9 $$", Level::Error, "import failed: "},
      {"[ \"$1 $2\" = \"-silent -window\" ] && [ \"$3\" = 0x2a00007 ] || exit 9; echo ok > \"$4\"; exit 0",
       Level::Info, "Screenshot saved: {path}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Workspace workspace;
    StubImport stub(workspace, c.script);
    // The sink exists before the child starts, so no line can be missed, and each case has its
    // own, so an earlier case's line is not found again.
    CaptureSink sink;
    const std::string path = (workspace.path() / "screenshot_0001.png").string();
    auto child = screenshot::spawn_import("0x2a00007", path);
    ASSERT_TRUE(child) << child.error();
    screenshot::watch_import(path, *child);
    const auto line = outcome(sink);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->level, c.level);
    std::string expected = c.message;
    // 6 is the length of "{path}"; the path is known only here because it lies in this case's
    // workspace.
    if (const auto at = expected.find("{path}"); at != std::string::npos) expected.replace(at, 6, path);
    EXPECT_EQ(line->message, expected);
    if (c.level == Level::Info) {
      EXPECT_TRUE(std::filesystem::exists(path));
    }
  }
}

TEST(Screenshot, AMissingImportCannotStart) {
  Workspace workspace;
  // Copied into a string because setenv may invalidate the pointer getenv returned.
  const std::string previous = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (workspace.path() / "empty").c_str(), 1);
  auto child = screenshot::spawn_import("0x1", "shot.png");
  ::setenv("PATH", previous.c_str(), 1);
  // PATH is already restored here, since a failing ASSERT returns from the test at once.
  ASSERT_FALSE(child);
  EXPECT_FALSE(child.error().empty());
}

}  // namespace screenshot_test
}  // namespace varlen::client::app_test
