// The real `varlen` as a child process: its one-shot modes, its refusals, where it finds its data,
// and (under a virtual X server) its window and a hosted match it is stopped in.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>

#include <chrono>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "app_test_support.hpp"
#include "client/config/settings.hpp"
#include "game/build_id.hpp"
#include "game/protocol/client_message.hpp"
#include "game/protocol/network_socket.hpp"
#include "varlen-tools-test/made_data.hpp"
#include "varlen-tools/data_set.hpp"
#include "varlen-tools-test/made_data.hpp"
#include "x11_client.hpp"

namespace varlen::client::app_test {
namespace {

const std::filesystem::path kVarlen = VARLEN_EXECUTABLE;
// Port 1 on the loopback address, where no server is expected: the update check fails locally and
// the tests do not depend on an outside site.
const std::vector<std::string> kNoUpdates = {"--update-url", "https://127.0.0.1:1"};

// The list is taken by value, so a caller that loops over its own vectors finds them unchanged.
std::vector<std::string> with_no_updates(std::vector<std::string> args) {
  args.insert(args.end(), kNoUpdates.begin(), kNoUpdates.end());
  return args;
}
// No display: a start that gets past its checks stops where the window would open.
const std::map<std::string, std::optional<std::string>> kHeadless = {
    {"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"WAYLAND_SOCKET", std::nullopt}};

// A copy of the executable in the workspace's bin/, away from any data/ folder.
std::filesystem::path copy_of_varlen(const Workspace& w) {
  const std::filesystem::path bin = w.path() / "bin";
  std::filesystem::create_directories(bin);
  // copy_file throws when the target exists, so this can be called once per workspace.
  std::filesystem::copy_file(kVarlen, bin / "varlen");
  return bin;
}

// The text after "msg=" of the one "[PANIC]" line, and its thread; none when the line is not
// exactly of that form.
std::optional<std::string> panic_message(const std::string& err) {
  // In this grammar the dot does not match a newline, so the message has to be a single line. For
  // example, `[PANIC] thread="main" loc=a.cpp:1:2 msg=x` with its newline gives "x".
  static const std::regex line(R"(\[PANIC\] thread="main" loc=[^ ]+:[0-9]+:[0-9]+ msg=(.*)\n)");
  const usize at = err.find("[PANIC]");
  if (at == std::string::npos) return std::nullopt;
  std::smatch m;
  // The tail runs from the first "[PANIC]" to the end of standard error and regex_match has to
  // cover it all. A second panic, or any output after the first, therefore gives no message.
  const std::string tail = err.substr(at);
  if (!std::regex_match(tail, m, line)) return std::nullopt;
  return m[1].str();
}

TEST(VarlenProcess, PrintVersionIsTheBuildIdentifierAloneEvenWithListScenarios) {
  Workspace w;
  for (const auto& args : {std::vector<std::string>{"--print-version"},
                           std::vector<std::string>{"--print-version", "--list-scenarios"}}) {
    const Child c = run_child(kVarlen, with_no_updates(args), w.path());
    EXPECT_EQ(c.status, 0) << c.err;
    EXPECT_EQ(c.out, std::string(game::build_id()) + "\n");
    // The whole output has to be twelve lowercase hex digits and a newline, so an identifier of
    // another form fails here even if both programs agree on it.
    EXPECT_TRUE(std::regex_match(c.out, std::regex("[0-9a-f]{12}\n")));
  }
}

TEST(VarlenProcess, ListScenariosPrintsTheRegistryWithoutTouchingTheNetwork) {
  Workspace w;
  // An update site that would see any connection.
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  // Value-initialization leaves the port at zero, so bind picks a free one; getsockname below
  // reads back which one it was.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  socklen_t length = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  // The address holds the port in network byte order, and the URL needs it in the host's.
  const std::string url = fmt::format("http://127.0.0.1:{}", ntohs(address.sin_port));
  const Child c = run_child(kVarlen, {"--list-scenarios", "--update-url", url}, w.path());
  EXPECT_EQ(c.status, 0) << c.err;
  EXPECT_TRUE(c.out.starts_with("Available test scenarios:\n step_up_0375\n stairs_climb\n"))
      << c.out.substr(0, 200);
  EXPECT_TRUE(c.out.ends_with(" spec_hud_freeroam_killer\n"));
  // The heading takes one of the 285 lines, which leaves 284 for scenarios. A scenario added to or
  // removed from the registry changes this number.
  EXPECT_EQ(std::count(c.out.begin(), c.out.end(), '\n'), 285);
  // The listener is non-blocking, so accept returns -1 at once when nobody is queued. A connection
  // made while the child ran would still be waiting in the backlog, although the child has ended
  // by now.
  EXPECT_LT(::accept(listener, nullptr, nullptr), 0) << "nobody called";
  ::close(listener);
}

TEST(VarlenProcess, HostingOptionsNeedAHostedMapAndBadCommandLinesAreRefused) {
  Workspace w;
  Child c = run_child(kVarlen, with_no_updates({"--host-port", "27016"}), w.path(), kHeadless);
  EXPECT_EQ(c.status, 1);
  // The message is compared as a whole: the option parses well, and it is the combination without
  // --host-map that stops the start.
  EXPECT_EQ(panic_message(c.err),
            "--host-port requires --host-map (it overrides the port of the embedded host-map server)")
      << c.err;
  c = run_child(kVarlen, with_no_updates({"--host-bots", "3"}), w.path(), kHeadless);
  EXPECT_EQ(c.status, 1);
  EXPECT_EQ(panic_message(c.err), "--host-bots requires --host-map (bots join the embedded host-map server)")
      << c.err;
  // No bots is no hosting request: the start goes on to the window, which has no display here.
  c = run_child(kVarlen, with_no_updates({"--host-bots", "0"}), w.path(), kHeadless);
  EXPECT_EQ(c.status, 1);
  EXPECT_EQ(panic_message(c.err),
            "Failed to create the window event loop: neither WAYLAND_DISPLAY nor WAYLAND_SOCKET nor DISPLAY "
            "is set.")
      << c.err;
  // The failed update check costs a warning and no more: the same run went on as far as the
  // window.
  EXPECT_NE(c.err.find("WARN  client::updater: Update check failed: "), std::string::npos) << c.err;

  c = run_child(kVarlen, with_no_updates({"--no-such-option"}), w.path());
  // A command line that does not parse ends with status 2, while one that parses and is refused
  // later ends with 1.
  EXPECT_EQ(c.status, 2);
  EXPECT_TRUE(c.err.starts_with("error: unexpected argument '--no-such-option' found\n")) << c.err;
  c = run_child(kVarlen, {"--help"}, w.path());
  EXPECT_EQ(c.status, 0);
  EXPECT_TRUE(c.out.starts_with("Usage: varlen ")) << c.out;
}

TEST(VarlenProcess, HelpAndVersionAnswerOutsideAGameFolderInEightyColumns) {
  Workspace w;
  // A copy of the executable with no data/ beside it, run from a folder without one either.
  const std::filesystem::path bin = copy_of_varlen(w);
  const std::filesystem::path nowhere = w.path() / "nowhere";
  std::filesystem::create_directories(nowhere);
  for (const char* flag : {"--help", "-h"}) {
    SCOPED_TRACE(flag);
    const Child c = run_child(bin / "varlen", {flag}, nowhere, kHeadless);
    EXPECT_EQ(c.status, 0) << c.err;
    // Nothing on standard error: help is answered before the missing data folder or the missing
    // display could be reported.
    EXPECT_EQ(c.err, "");
    EXPECT_TRUE(c.out.starts_with("Usage: varlen ")) << c.out.substr(0, 200);
    EXPECT_NE(c.out.find("--host-map <HOST_MAP>"), std::string::npos);
    std::istringstream lines(c.out);
    for (std::string line; std::getline(lines, line);) {
      // Counts characters rather than bytes. UTF-8 continuation bytes have the form 10xxxxxx, so
      // masking with 0xC0 gives 0x80 and they are left out: the two bytes C3 A9 count as one
      // column.
      const auto columns = std::count_if(line.begin(), line.end(),
                                         [](char ch) { return (static_cast<unsigned char>(ch) & 0xC0) != 0x80; });
      EXPECT_LE(columns, 80) << line;
    }
  }
  for (const char* flag : {"--version", "-V"}) {
    const Child c = run_child(bin / "varlen", {flag}, nowhere, kHeadless);
    EXPECT_EQ(c.status, 0) << c.err;
    EXPECT_EQ(c.err, "");
    EXPECT_TRUE(std::regex_match(c.out, std::regex("varlen [0-9.]+\n"))) << c.out;
  }
  // A rejected command line says why, rather than that there is no data.
  const Child rejected = run_child(bin / "varlen", {"--no-such-option"}, nowhere, kHeadless);
  // Status 2 again, the parser's own: the arguments are judged before the data folder is looked
  // for, otherwise this would be the data error with status 1.
  EXPECT_EQ(rejected.status, 2);
  EXPECT_TRUE(rejected.err.starts_with("error: unexpected argument '--no-such-option' found\n")) << rejected.err;
  // Anything else still needs the data.
  const Child plain = run_child(bin / "varlen", kNoUpdates, nowhere, kHeadless);
  EXPECT_EQ(plain.status, 1);
  // Only the word is looked for here; the test of the data root below compares the full message.
  EXPECT_NE(plain.err.find("data"), std::string::npos) << plain.err;
}

TEST(VarlenProcess, TheDataRootIsTheWorkingDirectoryElseBesideTheExecutable) {
  Workspace w;
  // A copy of the executable in bin/, and settings.json beside each data/ to tell them apart.
  const std::filesystem::path bin = copy_of_varlen(w);
  const std::filesystem::path elsewhere = w.path() / "elsewhere";
  std::filesystem::create_directories(elsewhere);
  // The log names settings.json without a folder, so the line alone does not say which file was
  // read. The cases place the file in one folder at a time to make it tell.
  const auto loaded_here = [](const Child& c) {
    return c.err.find("Loaded settings from settings.json") != std::string::npos;
  };
  // A complete file: one the loader reads as it is.
  const std::string settings = settings_file_text(GameSettings::make_default());
  struct Case {
    const char* what;
    bool data_in_cwd, data_beside_exe;
  };
  for (const Case& c : {Case{"working directory", true, false}, Case{"beside the executable", false, true},
                        Case{"both: the working directory stays", true, true}}) {
    SCOPED_TRACE(c.what);
    // Both folders are emptied before each case, since a data/ or settings.json left by the case
    // before would change which root is chosen or which settings are found.
    std::filesystem::remove_all(elsewhere / "data");
    std::filesystem::remove_all(bin / "data");
    std::filesystem::remove(elsewhere / "settings.json");
    std::filesystem::remove(bin / "settings.json");
    if (c.data_in_cwd) {
      std::filesystem::create_directories(elsewhere / "data");
      // The path given to write is relative to the workspace, so this lands beside the data/
      // folder made above.
      w.write("elsewhere/settings.json", settings);
    }
    if (c.data_beside_exe) std::filesystem::create_directories(bin / "data");
    const Child child = run_child(bin / "varlen", kNoUpdates, elsewhere, kHeadless);
    // The status is 1 in all three cases, as no run can open a window without a display. It does
    // not tell them apart; the settings line does.
    EXPECT_EQ(child.status, 1);
    // In the second case neither folder has a settings.json yet, so no line is expected. In the
    // third, bin/ has a data/ folder too, but the line shows that the working directory won.
    EXPECT_EQ(loaded_here(child), c.data_in_cwd) << child.err;
    if (!c.data_in_cwd) {
      // Now in bin/: its settings count.
      w.write("bin/settings.json", settings);
      // The child is still started in elsewhere/, which has no settings.json, so loading one now
      // proves that the process moved to the executable's folder.
      EXPECT_TRUE(loaded_here(run_child(bin / "varlen", kNoUpdates, elsewhere, kHeadless)));
    }
  }
  std::filesystem::remove_all(elsewhere / "data");
  std::filesystem::remove_all(bin / "data");
  const Child neither = run_child(bin / "varlen", kNoUpdates, elsewhere, kHeadless);
  EXPECT_EQ(neither.status, 1);
  // The expected text shows the working directory wrapped in Some("...") and the executable's
  // folder as a plain quoted path, so both searched places are checked by name.
  EXPECT_EQ(panic_message(neither.err),
            fmt::format(
                "data/ directory not found in the working directory (Some(\"{}\")) or next to the executable "
                "(\"{}\") — run from the game folder or keep data/ beside the binary",
                elsewhere.string(), bin.string()))
      << neither.err;
}

// ---- Test scenarios -------------------------------------------------------------------------

constexpr std::string_view kShootTargetHeader =
    "[TEST] Loading scenario: shoot_target\n[TEST] Description: Both run toward each other, shooter fires\n"
    "[TEST] Map: data/maps/_tests/test_deterministic/map_baked.glb\n";

TEST(VarlenScenario, AScenarioNameInAnotherCaseIsUnknown) {
  Workspace w;
  // Both names differ from a lowercase one in their capitals alone, so a lookup that ignored case
  // would find a scenario and fail this test.
  for (const std::string name : {"Shoot_Target", "Walk_Forward"}) {
    const Child c = run_child(kVarlen, with_no_updates({"--test-scenario", name}), w.path(), kHeadless);
    EXPECT_EQ(c.status, 1);
    EXPECT_NE(c.err.find(fmt::format("[TEST] Unknown scenario: {}\n[TEST] Use --list-scenarios to see available "
                                     "scenarios\n",
                                     name)),
              std::string::npos)
        << c.err;
    // An unknown name is a plain refusal: two lines on standard error and status 1, without a
    // panic, and with no scenario header on standard output.
    EXPECT_EQ(c.err.find("[PANIC]"), std::string::npos) << c.err;
    EXPECT_EQ(c.out, "");
  }
}

TEST(VarlenScenario, AScriptedScenarioShorterThanTenSecondsStopsTheStart) {
  Workspace w;
  const Child c =
      run_child(kVarlen, with_no_updates({"--test-scenario", "cannot_fire_empty"}), w.path(), kHeadless);
  EXPECT_EQ(c.status, 1);
  // The numbers agree at 192 ticks a second: 288 / 192 = 1.5 s, and the 10 s minimum is 1920
  // ticks.
  EXPECT_EQ(
      panic_message(c.err),
      "scenario 'cannot_fire_empty' declares only 1.5s (288 ticks) — under the 10.0s minimum. Extend its "
      "frames (e.g. trailing idle) so the declared duration hits the floor; tests are not allowed to run "
      "shorter than the minimum.")
      << c.err;
  // The first three header lines are out before the length is checked, but the "Duration" line is
  // not: the start stops in between.
  EXPECT_EQ(
      c.out,
      "[TEST] Loading scenario: cannot_fire_empty\n[TEST] Description: Weapon system initialized correctly\n"
      "[TEST] Map: data/maps/_tests/test_deterministic/map_baked.glb\n");
}

TEST(VarlenScenario, TheHeaderOfATenSecondScenarioAndOfABot) {
  Workspace w;
  // Past the set-up, a start without a display stops where the window would open.
  const std::string no_window =
      "Failed to create the window event loop: neither WAYLAND_DISPLAY nor WAYLAND_SOCKET nor DISPLAY is "
      "set.";
  Child c = run_child(kVarlen, with_no_updates({"--test-scenario", "shoot_target"}), w.path(), kHeadless);
  // 1920 ticks at 192 a second are exactly 10.0 s, so this scenario sits right on the minimum and
  // shows that the limit itself is accepted.
  EXPECT_EQ(c.out, std::string(kShootTargetHeader) + "[TEST] Duration: 10.0s (1920 ticks)\n");
  // Reaching the window error proves that the scenario passed every check before it; for a start
  // without a display this is the furthest point.
  EXPECT_EQ(panic_message(c.err), no_window) << c.err;
  EXPECT_NE(c.err.find("INFO  client::game_new: [TEST] Using map from scenario: "
                       "data/maps/_tests/test_deterministic/map_baked.glb\n"),
            std::string::npos)
      << c.err;

  // With --map on the command line the header still names the scenario's map, but the log line
  // about taking the map from the scenario must be absent.
  c = run_child(kVarlen, with_no_updates({"--test-scenario", "shoot_target", "--map", "data/maps/mine.glb"}),
                w.path(), kHeadless);
  EXPECT_EQ(c.out, std::string(kShootTargetHeader) + "[TEST] Duration: 10.0s (1920 ticks)\n")
      << "the scenario's own map";
  EXPECT_EQ(c.err.find("Using map from scenario"), std::string::npos) << c.err;

  c = run_child(kVarlen, with_no_updates({"--test-scenario", "bot_ai"}), w.path(), kHeadless);
  // A bot scenario prints a "Mode" line in place of "Duration".
  EXPECT_EQ(c.out,
            "[TEST] Loading scenario: bot_ai\n[TEST] Description: AI-controlled bot player\n"
            "[TEST] Map: data/maps/_tests/test_deterministic/map_baked.glb\n[TEST] Mode: BOT AI (reactive "
            "input)\n");
  // It gets as far as the window too, so the ten-second minimum did not stop it.
  EXPECT_EQ(panic_message(c.err), no_window) << c.err;
}

// ---- Under a virtual X server -----------------------------------------------------------------

class VarlenWindow : public ::testing::Test {
 protected:
  // A skip in SetUp keeps the test body from running, so without a display these tests are
  // reported as skipped rather than failed.
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr)
      GTEST_SKIP() << "no display (CTest runs this suite under xvfb-run)";
  }
};

TEST_F(VarlenWindow, OpensAtTheSettingsSizeRunsAndEndsOnADeleteWindowRequest) {
  Workspace w;
  add_client_data(w.path());
  w.write("settings.json", R"({"window_mode":"Windowed","resolution":[640,360],"fxaa":false})");
  X11Client x;
  ASSERT_TRUE(x);
  // Filled in by the callback and checked after the child has ended. A failed ASSERT inside the
  // callback leaves the callback alone, so the checks below still run, and a size still at zero
  // then fails.
  glm::uvec2 size{0};
  const Child c = run_live_child(kVarlen, kNoUpdates, w.path(), {}, [&](LiveChild& live) {
    // This line carries the size from settings.json, so it shows both that the file was read and
    // that the interface exists before the window is looked for.
    ASSERT_TRUE(live.wait_for_err("Created UserInterface with size 640x360", 30.0)) << live.err;
    // The search takes the process id as well as the title, so a window of the same name from
    // another process on this display is not mistaken for the child's.
    const auto window = x.find("VarLen", live.pid, 10.0);
    ASSERT_TRUE(window);
    size = x.size(*window);
    // The first frames, for a person to look at.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto pixels = x.capture(*window, size);
    // When the test runner sets this variable, the picture is kept with the run's outputs;
    // otherwise it goes to a folder under the system's temporary directory.
    const char* out = std::getenv("TEST_UNDECLARED_OUTPUTS_DIR");
    const std::filesystem::path dir = out ? out : std::filesystem::temp_directory_path() / "varlen-frames";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(write_png(dir / "varlen_first_frame.png", pixels, size));
    // With WNOHANG, waitpid returns 0 while the child is running, so an early crash is not taken
    // for an answer to the close request below.
    EXPECT_EQ(::waitpid(live.pid, nullptr, WNOHANG), 0) << "still running";
    x.request_close(*window);
  });
  EXPECT_EQ(c.status, 0) << c.err;
  EXPECT_EQ(size, glm::uvec2(640, 360));
  EXPECT_NE(c.err.find("[EXIT] executor.run() returned — event loop terminated\n"), std::string::npos)
      << c.err;
  EXPECT_EQ(c.out.find("[INFO]"), std::string::npos) << "the engine's INFO is off without TORVU_LOG_INFO";
}

// A host's bots run with background windows, on the host's display: one that were shown would
// lie over the host's window, and an `import` of that window without a compositor takes it in.
TEST_F(VarlenWindow, ABackgroundWindowIsNeverShown) {
  Workspace w;
  add_client_data(w.path());
  X11Client x;
  ASSERT_TRUE(x);
  // Both start at the failing value: if the callback stops early, the window counts as not found
  // and as shown, and the test cannot pass by accident.
  bool found = false, shown = true;
  const Child c = run_live_child(
      kVarlen, with_no_updates({"--background-window", "--resolution", "200x150"}), w.path(), {},
      [&](LiveChild& live) {
        ASSERT_TRUE(live.wait_for_err("Created UserInterface with size 200x150", 30.0)) << live.err;
        const auto window = x.find("VarLen", live.pid, 10.0);
        ASSERT_TRUE(window);
        found = true;
        // Its first frames have been drawn by now.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        // Read before the close request, because afterwards the window may be gone and there would
        // be nothing to ask about.
        shown = x.viewable(*window);
        x.request_close(*window);
      });
  EXPECT_EQ(c.status, 0) << c.err;
  // Without this check, a run that created no window at all would also count as one that showed
  // none.
  EXPECT_TRUE(found);
  EXPECT_FALSE(shown);
}

TEST_F(VarlenWindow, AHostedServersInfoLinesReachTheClientsStandardError) {
  Workspace w;
  add_hosting_data(w.path());
  w.write("settings.json", R"({"window_mode":"Windowed","resolution":[320,200]})");
  // The test picks the port itself because it has to send to the embedded server; zero means that
  // no free port was found.
  const game::u16 port = free_udp_port();
  ASSERT_NE(port, 0);
  X11Client x;
  ASSERT_TRUE(x);
  const Child c = run_live_child(
      kVarlen,
      with_no_updates({"--host-map", "data/maps/yard/map_baked.glb", "--host-port", std::to_string(port)}),
      w.path(), {{"TORVU_LOG_INFO", std::nullopt}}, [&](LiveChild& live) {
        // TORVU_LOG_INFO is removed from the child's environment, so the server's INFO lines have
        // to arrive without the switch that turns on the engine's own.
        ASSERT_TRUE(live.wait_for_err("Created UserInterface", 60.0)) << live.err;
        auto peer = game::protocol::NetworkSocket::bind("127.0.0.1:0");
        ASSERT_TRUE(peer);
        const auto server = *game::protocol::SocketAddress::parse(fmt::format("127.0.0.1:{}", port));
        namespace proto = game::protocol;
        // The test joins as a spectator from its own socket. The identifier is padded to 32 hex
        // digits, so 0xabcdef becomes 26 zeros and "abcdef", and the build identifier is the one
        // the executable itself prints.
        ASSERT_TRUE(peer->send_to(
            proto::ClientMessage::Connect{"Visitor", game::Team::Spectator, fmt::format("{:032x}", 0xabcdef),
                                          std::string(game::build_id()), "02:00:00:00:00:01", false},
            server));
        // The line comes from the server's side, which runs inside the client process, and is
        // expected on the client's standard error.
        EXPECT_TRUE(live.wait_for_err("INFO  server::clients: Player Visitor (", 20.0)) << live.err;
        const auto window = x.find("VarLen", live.pid, 30.0);
        ASSERT_TRUE(window) << live.err;
        x.request_close(*window);
      });
  EXPECT_EQ(c.status, 0) << c.err;
}

// The first start over the data set as the data tool writes it: the client's and the hosted
// server's resource registries find every side file there and write none.
TEST_F(VarlenWindow, AFirstStartOverTheGeneratedDataWarnsOfNoSideFileAndWritesNone) {
  Workspace w;
  auto placed = tools::test::place_data_set(w.path() / "data");
  ASSERT_TRUE(placed) << placed.error();
  // Collects the .meta files as paths relative to the workspace. A set has a fixed order, so two
  // collections can be compared whatever order the directory walk had.
  const auto side_files = [&] {
    std::set<std::string> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(w.path() / "data"))
      if (entry.path().extension() == ".meta") out.insert(entry.path().lexically_relative(w.path()).string());
    return out;
  };
  const std::set<std::string> before = side_files();
  // Guards the comparison at the end: without side files in the data set, two empty sets would be
  // equal and the test would prove nothing.
  ASSERT_GT(before.size(), 400u);
  w.write("settings.json", R"({"window_mode":"Windowed","resolution":[320,200]})");
  X11Client x;
  ASSERT_TRUE(x);
  // The test never contacts the server itself, so unlike the other hosting tests it does not need
  // to know the port.
  const Child c = run_live_child(
      kVarlen, with_no_updates({"--host-map", "data/maps/yard/map_baked.glb", "--host-port", "0"}), w.path(), {},
      [&](LiveChild& live) {
        // In the match: both registries have been refreshed.
        ASSERT_TRUE(live.wait_for_err("Applying BaselineSnapshot", 120.0)) << live.err;
        const auto window = x.find("VarLen", live.pid, 30.0);
        ASSERT_TRUE(window) << live.err;
        x.request_close(*window);
      });
  EXPECT_EQ(c.status, 0) << c.err;
  // Both streams are searched, as a warning on either one would mean that a side file was not
  // found.
  EXPECT_EQ(c.out.find("Unable to load metadata"), std::string::npos) << c.out.substr(0, 2000);
  EXPECT_EQ(c.err.find("Unable to load metadata"), std::string::npos);
  // Equal sets mean that no side file was added or removed. The names are compared, not the
  // contents.
  EXPECT_EQ(side_files(), before);
}

TEST_F(VarlenWindow, AScenarioRunPrintsItsHeaderBeforeTheWindowAndSavesNothing) {
  Workspace w;
  add_client_data(w.path());
  X11Client x;
  ASSERT_TRUE(x);
  // A snapshot of standard output taken once the window is found, to be compared with the whole
  // output after the end.
  std::string out_at_window;
  const Child c = run_live_child(kVarlen,
                                 with_no_updates({"--test-scenario", "shoot_target", "--master-volume",
                                                  "0.125", "--resolution", "320x200"}),
                                 w.path(), {}, [&](LiveChild& live) {
                                   const auto window = x.find("VarLen", live.pid, 30.0);
                                   ASSERT_TRUE(window) << live.err;
                                   // Output passes through a pipe and may be read a little after
                                   // the window is seen, so this waits for the end of the
                                   // "Duration" line. Its result is not checked: a missing header
                                   // fails the comparison below.
                                   live.wait_for_out("ticks)\n", 5.0);
                                   out_at_window = live.out;
                                   // The close request waits until the interface exists, so the
                                   // run is ended from its normal running state and not in the
                                   // middle of starting up.
                                   ASSERT_TRUE(live.wait_for_err("Created UserInterface", 30.0)) << live.err;
                                   x.request_close(*window);
                                 });
  EXPECT_EQ(c.status, 0) << c.err;
  // Written before the window existed: the first lines, whatever the engine prints once it runs.
  EXPECT_TRUE(
      out_at_window.starts_with(std::string(kShootTargetHeader) + "[TEST] Duration: 10.0s (1920 ticks)\n"))
      << out_at_window;
  EXPECT_TRUE(c.out.starts_with(out_at_window)) << "the engine's own lines come later: " << c.out;
  EXPECT_FALSE(std::filesystem::exists(w.path() / "stats.json"));
  // The start saves nothing of its own: the command line's overrides stay in memory.
  if (std::filesystem::exists(w.path() / "settings.json")) {
    std::ifstream file(w.path() / "settings.json");
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("0.125"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace varlen::client::app_test

namespace varlen::client::app_test {
namespace {

TEST_F(VarlenWindow, AHostingClientConnectsAtInitAndLeavesAfterExitAfterSeconds) {
  Workspace w;
  add_hosting_data(w.path());
  w.write("settings.json", R"({"window_mode":"Windowed","resolution":[320,200]})");
  const game::u16 port = free_udp_port();
  ASSERT_NE(port, 0);
  // No callback is needed here: --exit-after ends the process by itself, so run_child simply waits
  // for it and the checks read the finished log.
  const Child c =
      run_child(kVarlen,
                {"--host-map", "data/maps/yard/map_baked.glb", "--host-port", std::to_string(port),
                 "--exit-after", "10", "--update-url", "https://127.0.0.1:1"},
                w.path());
  EXPECT_EQ(c.status, 0) << c.err;
  const std::string addr = fmt::format("127.0.0.1:{}", port);
  // The search stops at the opening quote of the player's name, so the test does not depend on
  // which name the client uses.
  EXPECT_NE(c.err.find(fmt::format("Attempting connection to '{}' as '", addr)), std::string::npos) << c.err;
  EXPECT_NE(c.err.find(fmt::format("Connected to server {}", addr)), std::string::npos) << c.err;
  EXPECT_NE(c.err.find("Auto-exit after 10 seconds"), std::string::npos) << c.err;
  // The leave itself is not checked: the process may end the embedded server before it reads the
  // Disconnect that was just sent.
  EXPECT_NE(c.err.find(") connected to team "), std::string::npos)
      << "the embedded server accepts it: " << c.err;
}

}  // namespace
}  // namespace varlen::client::app_test

namespace varlen::client::app_test {
namespace {

// The rows of a query on a database file, each a row's columns joined by '|' (NULL for none).
std::vector<std::string> query_rows(const std::filesystem::path& db_path, const char* sql) {
  std::vector<std::string> out;
  sqlite3* db = nullptr;
  // Opened read-only, so a missing database is reported as a failure instead of being created
  // empty.
  if (sqlite3_open_v2(db_path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "cannot open " << db_path;
    // SQLite can hand back a handle even when opening fails, and it has to be closed too; closing
    // a null one does nothing.
    sqlite3_close(db);
    return out;
  }
  sqlite3_stmt* st = nullptr;
  // If the statement does not compile, st stays null: the loop is skipped, finalize accepts the
  // null, and the caller gets no rows along with the recorded failure.
  EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  while (st != nullptr && sqlite3_step(st) == SQLITE_ROW) {
    std::string row;
    for (int i = 0; i < sqlite3_column_count(st); ++i) {
      // The text belongs to the statement and is valid only until the next step, so it is copied
      // into the row. It is null for an SQL NULL, which becomes the word NULL: the columns Bot_1,
      // NULL and 0 give "Bot_1|NULL|0".
      const unsigned char* text = sqlite3_column_text(st, i);
      row += (i ? "|" : "") + (text ? std::string(reinterpret_cast<const char*>(text)) : std::string("NULL"));
    }
    out.push_back(std::move(row));
  }
  // The statement goes first, because sqlite3_close refuses to close a connection that still has
  // one.
  sqlite3_finalize(st);
  sqlite3_close(db);
  return out;
}

TEST_F(VarlenWindow, SigtermMidRoundEndsAHostingClientInOrderWithTheMatchInTheStatistics) {
  Workspace w;
  auto placed = tools::test::place_data_set(w.path() / "data");
  ASSERT_TRUE(placed) << placed.error();
  // The child gets this folder as its HOME, so the statistics go into the workspace and neither
  // read nor change those of the user running the tests.
  const std::filesystem::path home = w.path() / "home";
  std::filesystem::create_directories(home);
  const game::u16 port = free_udp_port();
  ASSERT_NE(port, 0);
  std::vector<pid_t> bots;
  const Child c = run_live_child(
      kVarlen,
      with_no_updates({"--host-map", "data/maps/yard/map_baked.glb", "--host-bots", "2", "--observer", "--host-port",
                       std::to_string(port), "--resolution", "320x200"}),
      w.path(), {{"HOME", home.string()}}, [&](LiveChild& live) {
        // Two bots, one a side; the first round is under way after the warm-up and the buy phase.
        ASSERT_TRUE(live.wait_for_err("Round 1 started!", 150.0)) << live.err.substr(live.err.size() - std::min<usize>(live.err.size(), 4000));
        // The host logs each bot's process id when it starts one. By the time round 1 begins both
        // lines are in the log, so a single pass over it collects them.
        static const std::regex spawned(R"(\[HOST-MAP\] Spawned Bot_[0-9]+ \(pid ([0-9]+)\))");
        for (std::sregex_iterator it(live.err.begin(), live.err.end(), spawned), end; it != end; ++it)
          bots.push_back(static_cast<pid_t>(std::stoi((*it)[1].str())));
        // The signal goes to the hosting client alone; if the bots end as well, that is the
        // client's doing.
        ASSERT_EQ(::kill(live.pid, SIGTERM), 0);
        // Waits for the server's part of the shutdown, which records who leaves, before the
        // callback hands the child back.
        EXPECT_TRUE(live.wait_for_err("Server stopping: recording the leave of", 60.0));
      });
  // Shows the last 4000 characters of the log at most. Taking the smaller of the two sizes keeps
  // the unsigned subtraction from wrapping when the log is shorter.
  EXPECT_EQ(c.status, 0) << c.err.substr(c.err.size() - std::min<usize>(c.err.size(), 4000));
  EXPECT_NE(c.err.find("Received SIGTERM: stopping the embedded server and the bots, then exiting"), std::string::npos);
  EXPECT_NE(c.err.find("stats: server stopping mid-match; recording the open match void"), std::string::npos);
  EXPECT_EQ(c.err.find("[PANIC]"), std::string::npos);
  EXPECT_EQ(c.err.find("drop_guns_on_death"), std::string::npos) << "the observer's leave drops nothing";
  // Checked first and with ASSERT, because the loop below would pass without testing anything if
  // no process id had been found.
  ASSERT_EQ(bots.size(), 2u);
  // Signal 0 delivers nothing and only asks whether the process exists; ESRCH means that it does
  // not. An ended child that nobody has waited for still exists in this sense, so the bots must be
  // reaped as well as stopped.
  for (const pid_t bot : bots) EXPECT_TRUE(::kill(bot, 0) != 0 && errno == ESRCH) << "bot " << bot << " is left";

  const std::filesystem::path db = home / ".varlen" / "stats.sqlite";
  // Exactly one match is stored, and the one that was cut short carries "spectator" as its winner
  // rather than either playing side.
  EXPECT_EQ(query_rows(db, "SELECT mode, winner FROM matches"), std::vector<std::string>{"comp|spectator"});
  // For the two bots the match is neither won nor lost, so "won" is NULL, and the server's stop
  // does not count as abandoning it. The observer has no row among the players. ORDER BY fixes the
  // order of the rows for the comparison.
  EXPECT_EQ(query_rows(db, "SELECT u.name, mp.won, mp.abandoned FROM match_players mp JOIN users u ON u.id = mp.user_id "
                           "ORDER BY u.name"),
            (std::vector<std::string>{"Bot_1|NULL|0", "Bot_2|NULL|0"}));
  // The time of leaving differs from run to run, so the query asks only whether it is set, which
  // SQLite answers with 1. Both sessions are therefore closed, with "quit" as the reason, and none
  // is left open by the stop.
  EXPECT_EQ(query_rows(db, "SELECT u.name, s.left_at IS NOT NULL, s.close_reason FROM map_sessions s JOIN users u ON "
                           "u.id = s.user_id ORDER BY u.name"),
            (std::vector<std::string>{"Bot_1|1|quit", "Bot_2|1|quit"}));
}

}  // namespace
}  // namespace varlen::client::app_test
