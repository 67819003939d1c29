// The real `varlen` and its self-updater against a download site on this machine: a copy of the
// executable in a temp install root (an install replaces the files beside it), the loopback HTTPS
// site publishing a build of another hash whose program is a script that notes how it was started.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app_test_support.hpp"
#include "client-test/updater/https_fixture.hpp"
#include "client-test/updater/zip_writer.hpp"
#include "game/build_id.hpp"

namespace varlen::client::app_test {
namespace varlen_update_test {

namespace fs = std::filesystem;
namespace ut = updater::testing;

const fs::path kVarlen = VARLEN_EXECUTABLE;

// Read in binary so that executables compare byte for byte. A file that cannot be opened gives an
// empty string, so a missing file shows up as a failed comparison in the test.
std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The published build: its working folder, its update marker and its arguments, a line each.
constexpr std::string_view kNewBuild =
    "#!/bin/sh\n"
    "{ pwd; printf '%s\\n' \"$VARLEN_UPDATED\"; printf '%s\\n' \"$@\"; } > relaunched.txt\n"
    "exit 7\n";

// The search resumes one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
usize count(std::string_view text, std::string_view needle) {
  usize n = 0;
  for (usize at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

// Each case runs a fresh copy of the executable against the same site, then checks the exit
// status, the printed lines, the zip requests and the files left in the root. Status 7 comes from
// the installed script, status 1 from a start that ran on until the window failed.
TEST(VarlenUpdate, ALaunchInstallsFirstOffersTheUpdateOrGoesOnAsItsKindAndTheSiteSay) {
  ut::HttpsFixture site;
  // The zip holds the program under "linux/", while the checks expect it directly in the root
  // after an install. Mode 0755 matters because the installed script gets executed.
  const std::string zip = ut::make_zip(
      {ut::ZipEntry::folder("linux/"), ut::ZipEntry::file("linux/varlen", std::string(kNewBuild), 0755)});
  site.serve_body("/downloads/varlen-linux.zip", zip);
  // Hash and size come from the zip just built, so the manifest matches the download;
  // "another-build" has to differ from game::build_id() to count as an update.
  site.serve_body("/downloads/manifest.txt",
                  ut::manifest_text("v2", "another-build", ut::sha256_hex(zip), zip.size()));
  const std::string running = file_text(kVarlen);
  // No display: a start that gets past the update stops where the window would open.
  const std::map<std::string, std::optional<std::string>> env = {{"DISPLAY", std::nullopt},
                                                                 {"WAYLAND_DISPLAY", std::nullopt},
                                                                 {"WAYLAND_SOCKET", std::nullopt},
                                                                 {"VARLEN_UPDATED", std::nullopt},
                                                                 {"VARLEN_HOSTED_BOT", std::nullopt}};
  const std::string window_panic = "Failed to create the window event loop";

  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool site_up;
    int status;
    bool installs;
    std::vector<std::string> lines;  // each once in what it printed
  };
  const Case cases[] = {
      {"a scenario launch installs, waits and ends with the new build's status",
       {"--test-scenario", "shoot_target"},
       true,
       7,
       true,
       {"[UPDATE] v2 published (0 MB) — installing before launch\n", "[UPDATE] installing — do not close\n"}},
      {"a plain launch offers it in the menu",
       {},
       true,
       1,
       false,
       {fmt::format("client::updater: Update available at boot: v2 (hash another-build), we are {}\n",
                    game::build_id()),
        window_panic}},
      {"an unreachable site: one warning, and the start goes on",
       {"--test-scenario", "shoot_target"},
       false,
       1,
       false,
       {"client::updater: Update check failed: ", "[TEST] Loading scenario: shoot_target\n", window_panic}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Workspace w;
    const fs::path root = w.path() / "install";
    fs::create_directories(root);
    fs::copy_file(kVarlen, root / "varlen");
    // The site outlives the cases and its request count keeps growing, so the count is noted here
    // and the difference checked after the run.
    const usize payload_requests = site.requests("/downloads/varlen-linux.zip");
    // The child gets these arguments and the relaunched script must report the same ones, update
    // options included. In the scenario case relaunched.txt has eight lines: the root, "1", two
    // scenario arguments and the four added here.
    std::vector<std::string> args = c.args;
    for (const std::string& a :
         {std::string("--update-url"), c.site_up ? site.base_url() : std::string("https://127.0.0.1:1"),
          std::string("--update-ca-file"), site.ca_file().string()})
      args.push_back(a);

    const Child child = run_child(root / "varlen", args, w.path(), env);
    EXPECT_EQ(child.status, c.status) << child.err;
    // A line may come out on either stream, so both are joined; asking for exactly one hit also
    // catches a message printed twice.
    const std::string printed = child.out + child.err;
    for (const std::string& line : c.lines) EXPECT_EQ(count(printed, line), 1u) << line << "\n" << printed;
    EXPECT_EQ(child.err.find("[UPDATE] failed"), std::string::npos) << child.err;
    EXPECT_EQ(site.requests("/downloads/varlen-linux.zip") - payload_requests, c.installs ? 1u : 0u);
    if (c.installs) {
      std::vector<std::string> expected{root.string(), "1"};
      expected.insert(expected.end(), args.begin(), args.end());
      std::string lines;
      for (const std::string& e : expected) lines += e + "\n";
      EXPECT_EQ(file_text(root / "relaunched.txt"), lines)
          << "started in the root, marked, with our arguments";
      EXPECT_EQ(file_text(root / "varlen"), kNewBuild);
      // The replaced program must survive unchanged in the backup folder.
      EXPECT_EQ(file_text(root / ".varlen-old" / "varlen"), running);
    } else {
      // Neither the offer nor the failed check may print the install path's "[UPDATE]" prefix, and
      // the program must stay as copied.
      EXPECT_EQ(child.err.find("[UPDATE]"), std::string::npos) << child.err;
      EXPECT_FALSE(fs::exists(root / "relaunched.txt"));
      EXPECT_EQ(file_text(root / "varlen"), running);
    }
  }
}

}  // namespace varlen_update_test
}  // namespace varlen::client::app_test
