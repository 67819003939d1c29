// Local hosting without a server: the roster and its limit, the server's settings, which files
// are Blender maps, where a hosted GLB must lie, the Blender runs (through a fake `blender` on
// PATH) and the bot processes (fake bots of this binary).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <cstdlib>
#include <thread>

#include <fmt/format.h>

#include "client/export/blender_export.hpp"
#include "client/host/bot_processes.hpp"
#include "client/host/host_map.hpp"
#include "game/log.hpp"
#include "host_fakes.hpp"

// Handed to `posix_spawn` below, so the fake host inherits the variables a test has set.
extern char** environ;

namespace varlen::client::host_map {
namespace {

using namespace host_fakes;
using namespace std::chrono_literals;

// A fresh folder, the working directory while it lives.
class TempDir {
 public:
  // The process id keeps parallel runs apart and the counter keeps folders within one run apart.
  // The old working directory has to be read before the change, since the destructor goes back to
  // it. Two of these may be nested, as they are destroyed in reverse order.
  TempDir() {
    static int counter = 0;
    previous_ = fs::current_path();
    root_ = fs::temp_directory_path() / fmt::format("varlen-host-{}-{}", ::getpid(), counter++);
    fs::remove_all(root_);
    fs::create_directories(root_);
    fs::current_path(root_);
  }
  ~TempDir() {
    fs::current_path(previous_);
    // With an error code the removal does not throw, which in a destructor would end the program.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  const fs::path& path() const { return root_; }
  // Makes the missing parent folders and replaces earlier content. The stream is closed before the
  // return, so a process started next reads the whole text.
  fs::path write(const fs::path& relative, std::string_view text) const {
    fs::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative, std::ios::binary) << text;
    return root_ / relative;
  }

 private:
  fs::path previous_, root_;
};

// The host counts as a player unless it observes, and an odd count gets one more bot. Two bots and
// the host are 3, raised to 4: three bots, teams of 2. With an observer the two bots are already
// even and play 1 against 1. A host alone with no bots stays alone.
TEST(Roster, BotsTeamSizeAndTheLimitOf127ASide) {
  struct Case {
    // Wider than 32 bits, so that the host can be added to 4294967295, the largest 32-bit number.
    // In 32 bits that sum would wrap to 0 and look like an empty roster instead of being refused.
    u64 requested;
    bool observer;
    std::optional<std::pair<u32, u32>> bots_and_team;  // none: refused
  };
  // The limit applies after rounding up: 253 bots and an observer become 254 players and fit,
  // while 254 bots and a playing host are 255, rounded to 256, or 128 a side, and are refused.
  const Case cases[] = {
      {0, false, {{0, 1}}},
      {0, true, {{1, 1}}},
      {1, false, {{1, 1}}},
      {1, true, {{2, 1}}},
      {2, false, {{3, 2}}},
      {2, true, {{2, 1}}},
      {9, false, {{9, 5}}},
      {9, true, {{10, 5}}},
      {10, false, {{11, 6}}},
      {10, true, {{10, 5}}},
      {253, false, {{253, 127}}},
      {253, true, {{254, 127}}},
      {254, false, std::nullopt},
      {254, true, {{254, 127}}},
      {255, false, std::nullopt},
      {255, true, std::nullopt},
      {4294967295u, false, std::nullopt},
      {4294967295u, true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} bots, observer {}", c.requested, c.observer));
    const auto roster = compute_roster(c.requested, c.observer);
    // Compared first, so that the branches below can rely on both sides holding a value or both
    // being empty.
    ASSERT_EQ(roster.has_value(), c.bots_and_team.has_value());
    if (!roster) {
      EXPECT_NE(roster.error().find("at most 127 a side (254 players)"), std::string::npos) << roster.error();
      EXPECT_TRUE(roster.error().starts_with(fmt::format("--host-bots {}:", c.requested))) << roster.error();
      continue;
    }
    EXPECT_EQ(roster->bots, c.bots_and_team->first);
    EXPECT_EQ(roster->team_size, c.bots_and_team->second);
  }
  EXPECT_EQ(
      odd_roster_line(*compute_roster(2, false)),
      "[HOST-MAP] 3 playing is odd — comp needs an even roster for 2v2; spawning 1 extra bot to fill it");
  EXPECT_EQ(
      odd_roster_line(*compute_roster(0, true)),
      "[HOST-MAP] 1 playing is odd — comp needs an even roster for 1v1; spawning 1 extra bot to fill it");
  // Ten bots with an observer are even already, and a host alone gets no bot although one is odd,
  // so neither prints the line.
  EXPECT_FALSE(odd_roster_line(*compute_roster(10, true)));
  EXPECT_FALSE(odd_roster_line(*compute_roster(0, false)));
}

TEST(HostedServerConfig, AHostedMatchIsAnUnrankedCompMatchWithItsOwnBotsListed) {
  // Nine bots and the host make ten players, hence the teams of 5 checked below.
  const Roster bots = *compute_roster(9, false);
  const server::ServerConfig c = make_server_config("data/maps/yard/map_baked.glb", 27015, bots, std::nullopt,
                                                    bot_client_ids(bots.bots));
  EXPECT_EQ(c.map, "data/maps/yard/map_baked.glb");
  EXPECT_EQ(c.server_name, "Host-Map");
  EXPECT_EQ(c.port, 27015);
  EXPECT_EQ(c.team_size, 5u);
  EXPECT_EQ(c.mr_rounds, 12u);
  EXPECT_FALSE(c.casual);
  EXPECT_EQ(c.warmup_secs, 15.0f);
  EXPECT_EQ(c.buy_secs, 15.0f);
  EXPECT_EQ(c.round_secs, 100.0f);
  EXPECT_EQ(c.round_end_secs, 5.0f);
  EXPECT_EQ(c.min_players_to_start, 2u);
  EXPECT_EQ(c.per_round_money, 800u);
  EXPECT_FALSE(c.practice_lobby);
  EXPECT_FALSE(c.allow_empty_team_rounds || c.allow_buy_anytime || c.admin_stdin || c.ranked);
  EXPECT_FALSE(c.net_sim_profile || c.net_sim_loss || c.net_latency_ms || c.net_sim_seed || c.stats_db_path);
  // One id for each bot, numbered from 1 as the command lines are, so the server can match a
  // joining bot to this list.
  ASSERT_EQ(c.bot_client_ids.size(), 9u);
  EXPECT_EQ(c.bot_client_ids.front(), bot_client_id(1));
  EXPECT_EQ(c.bot_client_ids.back(), bot_client_id(9));
  // The settings also have to pass the server's own check, or hosting would fail when the server
  // starts.
  EXPECT_TRUE(server::validate_config(c));

  // The round count given here replaces the 12 used above when none is given.
  const server::ServerConfig alone = make_server_config("m.glb", 0, *compute_roster(0, false), 1, {});
  EXPECT_TRUE(alone.practice_lobby) << "no bots: a practice lobby";
  EXPECT_EQ(alone.mr_rounds, 1u);
  EXPECT_EQ(alone.team_size, 1u);
}

TEST(BlendFile, TheExtensionDecidesInAnyCase) {
  struct Case {
    const char* path;
    bool blend;
  };
  // The extension is that of the last path component, so a folder called "m.blend" does not count.
  // A name that is nothing but a dot and a word, like ".blend", has no extension by the rules of
  // std::filesystem, and neither has "..".
  const Case cases[] = {{"map.blend", true}, {"x.BLEND", true},        {"dir/m.Blend", true},
                        {"a.b.blend", true}, {".blend", false},        {"..", false},
                        {"blend", false},    {"map.blend.glb", false}, {"m.blend/map.glb", false},
                        {"map.blen", false}, {"map.blendx", false}};
  for (const Case& c : cases) EXPECT_EQ(is_blend_file(c.path), c.blend) << c.path;
}

TEST(PlaceUnderMaps, AGlbOutsideDataMapsIsCopiedWithItsImagesAndNeverOverwrites) {
  TempDir d;
  const fs::path inside = d.write("data/maps/yard/map_baked.glb", "yard");
  EXPECT_EQ(place_under_maps(inside, d.path()), inside) << "in place: hosted as it is";
  // A relative path with a relative root works too, because TempDir is the working directory; the
  // path comes back in the form it was given.
  EXPECT_EQ(place_under_maps("data/maps/yard/map_baked.glb", "."), fs::path("data/maps/yard/map_baked.glb"));

  // Two kinds of image go along with the model: one with the model's own name, arena_baked, and
  // one with the name without "_baked", arena. The image "other.png" lies in the same folder and
  // stays behind.
  const fs::path outside = d.write("elsewhere/arena_baked.glb", "arena");
  d.write("elsewhere/arena_baked.png", "png");
  d.write("elsewhere/arena.jpg", "jpg");
  d.write("elsewhere/other.png", "not a candidate");
  const auto placed = place_under_maps(outside, d.path());
  ASSERT_TRUE(placed) << placed.error();
  // The new folder is named after the file without its extension, not after the folder it came
  // from.
  const fs::path folder = d.path() / "data/maps/arena_baked";
  EXPECT_EQ(*placed, folder / "arena_baked.glb");
  EXPECT_EQ(read_text(*placed), "arena");
  EXPECT_EQ(read_text(folder / "arena_baked.png"), "png");
  EXPECT_EQ(read_text(folder / "arena.jpg"), "jpg");
  EXPECT_FALSE(fs::exists(folder / "other.png"));
  EXPECT_TRUE(place_under_maps(outside, d.path())) << "the same bytes again: nothing to do";

  // The source now differs from the copy made above. The call has to fail and leave the old copy
  // as it was, since another map may be using that name.
  d.write("elsewhere/arena_baked.glb", "changed arena");
  const auto conflict = place_under_maps(outside, d.path());
  ASSERT_FALSE(conflict);
  EXPECT_NE(conflict.error().find("already exists and differs"), std::string::npos) << conflict.error();
  EXPECT_EQ(read_text(folder / "arena_baked.glb"), "arena") << "never overwritten";
}

TEST(PlaceUnderMaps, WhatIsNoFileIsRefusedWithoutLeavingAFolderInDataMaps) {
  TempDir d;
  fs::create_directories(d.path() / "elsewhere/arena");
  // Opening a pipe for reading waits until something writes to it, and here nothing does. The kind
  // of file therefore has to be looked at before its content, or this test would hang.
  ASSERT_EQ(::mkfifo((d.path() / "elsewhere/pipe.glb").c_str(), 0600), 0);
  ASSERT_TRUE(fs::exists("/dev/null"));
  struct Case {
    fs::path given;
    std::string stem;
  };
  const Case cases[] = {{d.path() / "elsewhere/arena", "arena"}, {d.path() / "elsewhere/pipe.glb", "pipe"},
                        {"/dev/null", "null"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given.string());
    const auto placed = place_under_maps(c.given, d.path());
    ASSERT_FALSE(placed);
    EXPECT_NE(placed.error().find("is not a regular file"), std::string::npos) << placed.error();
    EXPECT_NE(placed.error().find(c.given.string()), std::string::npos) << placed.error();
    // The check has to come before the folder is made; an empty folder left in data/maps would
    // look like a map.
    EXPECT_FALSE(fs::exists(d.path() / "data/maps" / c.stem)) << "nothing made for a map that cannot be";
  }
}

// A fake `blender` first on PATH and its folder of plans and records; the executable's
// directory holds the export script and the maps folder.
struct FakeBlender {
  // Comes first because the members below build their values from its path. Destruction runs the
  // other way: the environment is restored before the folder goes.
  TempDir d;
  fs::path exe_dir = d.path() / "install";
  // The old PATH is read while the new value is put together, before it is replaced. The rest of
  // PATH stays behind the fake folder, so other programs are still found.
  ScopedEnv path{"PATH", (d.path() / "bin").string() + ":" + std::getenv("PATH")};
  ScopedEnv dir{kBlenderDirVariable, (d.path() / "blender").string()};

  FakeBlender() {
    fs::create_directories(d.path() / "blender");
    fs::create_directories(d.path() / "bin");
    // The link leads to this test binary. Started through it, the program sees the name `blender`
    // in its first argument and turns into the fake before main.
    fs::create_symlink(self_executable(), d.path() / "bin/blender");
    d.write("install/data/scripts/export_blender.py", "# export");
    fs::create_directories(exe_dir / "data/maps");
  }
  // Replaces the plan that the script had before, so a test can change what the next run does.
  void plan(std::string_view script, std::string_view steps) const {
    d.write(fs::path("blender") / fmt::format("plan-{}.txt", script), steps);
  }
  std::vector<std::vector<std::string>> calls() const {
    std::vector<std::vector<std::string>> out;
    // The fake numbers its records from 0 without gaps, so the first missing number ends the list.
    for (int n = 0; fs::exists(d.path() / fmt::format("blender/call-{}.txt", n)); ++n)
      out.push_back(lines_of(read_text(d.path() / fmt::format("blender/call-{}.txt", n))));
    return out;
  }
  // The export's plan: print these lines, then exit 0.
  void export_prints(std::string_view lines) const { plan("export_blender.py", lines); }
  // Writes the file as well as naming it, because the export accepts a printed path just when that
  // file exists.
  fs::path glb() const { return d.write("install/data/maps/m/map.glb", "glb"); }
};

// Drops the "cwd=" and "env=" lines of a record and cuts the four characters of "arg=" from the
// rest.
std::vector<std::string> args_of(const std::vector<std::string>& call) {
  std::vector<std::string> out;
  for (const std::string& line : call)
    if (line.starts_with("arg=")) out.push_back(line.substr(4));
  return out;
}

TEST(BlenderExport, TheBakeOptionsGiveTheArgumentsAfterTheMapsFolder) {
  struct Case {
    const char* name;
    BakeOptions bake;
    std::vector<std::string> tail;
  };
  // Skipping the bake drops the worker count and the GPU switch as well, as they mean nothing
  // without a bake. If fast is given together with skip, the arguments still carry "--fast-bake",
  // while the label further down says "no bake".
  const Case cases[] = {
      {"none", {}, {"--bake"}},
      {"fast", {.fast_bake = true}, {"--fast-bake"}},
      {"4 workers", {.workers = 4}, {"--bake", "--bake-workers", "4"}},
      {"no GPU", {.no_bake_gpu = true}, {"--bake", "--no-bake-gpu"}},
      {"fast, 4 workers, no GPU",
       {false, true, 4, true},
       {"--fast-bake", "--bake-workers", "4", "--no-bake-gpu"}},
      {"skip with workers and no GPU", {true, false, 4, true}, {}},
      {"skip and fast", {.skip_bake = true, .fast_bake = true}, {"--fast-bake"}},
  };
  for (const Case& c : cases) {
    // Blender leaves what follows "--" to the script, so the options for the export have to stand
    // behind it.
    std::vector<std::string> expected{"--background", "m.blend",   "--python", "s.py",
                                      "--",           "--out-dir", "maps"};
    expected.insert(expected.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(export_arguments("m.blend", "s.py", "maps", c.bake), expected) << c.name;
  }
  EXPECT_EQ(bake_label({.skip_bake = true, .fast_bake = true}), "no bake");
  EXPECT_EQ(bake_label({.fast_bake = true}), "fast bake (1 sample, noisy preview)");
  EXPECT_EQ(bake_label({}), "full bake (RAM-aware auto worker count)");
  // No value stands for a process that ended by a signal and so has no exit code.
  EXPECT_EQ(exit_value_text(3), "Some(3)");
  EXPECT_EQ(exit_value_text(std::nullopt), "None");
}

TEST(BlenderExport, TheFakeBlenderGetsTheArgumentsTheWorkingFolderAndUnbufferedOutput) {
  FakeBlender b;
  const fs::path glb = b.glb();
  b.export_prints(fmt::format("print Exported: {}", glb.string()));
  const fs::path blend = b.d.write("src/m.blend", "blend");
  // The opposite value is set on purpose: the "env=1" checked below shows that the export sets the
  // variable itself and does not pass on what it inherited.
  ScopedEnv buffered("PYTHONUNBUFFERED", "0");
  const auto exported = export_blend_to_glb(blend, {.workers = 2}, b.exe_dir);
  ASSERT_TRUE(exported) << exported.error();
  EXPECT_EQ(*exported, glb);
  const auto calls = b.calls();
  ASSERT_EQ(calls.size(), 1u);
  // The fake writes its working folder first and the Python setting second, which is what these
  // two indices rely on. The folder is the caller's own, not that of the executable.
  EXPECT_EQ(calls[0][0], "cwd=" + b.d.path().string());
  EXPECT_EQ(calls[0][1], "env=1");
  EXPECT_EQ(args_of(calls[0]), (std::vector<std::string>{
                                   "--background", blend.string(), "--python",
                                   (b.exe_dir / "data/scripts/export_blender.py").string(), "--", "--out-dir",
                                   (b.exe_dir / "data/maps").string(), "--bake", "--bake-workers", "2"}));
}

TEST(BlenderExport, TheScriptBesideTheExecutableWinsAndTheMapsFolderFollowsTheSameOrder) {
  TempDir d;
  d.write("data/scripts/export_blender.py", "# here");
  fs::create_directories(d.path() / "data/maps");
  const fs::path exe_dir = d.path() / "install";
  // Nothing lies beside the executable yet, so both lookups fall back to the working directory and
  // give relative paths. Once the same files exist beside the executable, those win.
  EXPECT_EQ(export_script(exe_dir), fs::path("data/scripts/export_blender.py"));
  EXPECT_EQ(map_output_dir(exe_dir), fs::path("data/maps"));
  d.write("install/data/scripts/export_blender.py", "# beside");
  fs::create_directories(exe_dir / "data/maps");
  EXPECT_EQ(export_script(exe_dir), exe_dir / "data/scripts/export_blender.py");
  EXPECT_EQ(map_output_dir(exe_dir), exe_dir / "data/maps");

  // This folder becomes the working directory, so the script written for the first half can no
  // longer be found from here.
  TempDir empty;
  const auto missing = export_script(empty.path() / "bin");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(),
            fmt::format("data/scripts/export_blender.py not found. Expected at {} or under current "
                        "directory.",
                        (empty.path() / "bin/data/scripts/export_blender.py").string()));
  // The two lookups end differently when neither place has what they want: a missing script is an
  // error, a missing maps folder is made beside the executable.
  EXPECT_EQ(map_output_dir(empty.path() / "bin"), empty.path() / "bin/data/maps");
  EXPECT_TRUE(fs::is_directory(empty.path() / "bin/data/maps")) << "created";
}

TEST(BlenderExport, TheExportedLineAndTheExitDecideTheResult) {
  FakeBlender b;
  const fs::path glb = b.glb().string();
  const fs::path blend = b.d.write("m.blend", "blend");
  struct Case {
    const char* name;
    std::string plan;
    std::optional<std::string> error;  // none: `glb`
  };
  const std::string g = glb.string();
  // A path counts if the line starts with exactly "Exported:", if blanks and the line ending
  // around the path are trimmed, and if the file exists; otherwise later lines are tried. A bad
  // exit outranks a good path: the last two cases print one and still fail.
  const Case cases[] = {
      {"blanks around the path", fmt::format("print Exported:  {} ", g), std::nullopt},
      {"CR LF", fmt::format("printcr Exported: {}", g), std::nullopt},
      {"the first existing one", fmt::format("print Exported: /nowhere/x.glb\nprint Exported: {}", g),
       std::nullopt},
      {"lower case and leading blanks", fmt::format("print exported: {}\nprint  Exported: {}", g, g),
       "Blender exited successfully but no 'Exported: <path>' line was printed."},
      {"no line", "print Saved", "Blender exited successfully but no 'Exported: <path>' line was printed."},
      {"an exit code", fmt::format("print Exported: {}\nexit 3", g), "Blender export failed (exit Some(3))."},
      {"a signal", fmt::format("print Exported: {}\nsignal 9", g), "Blender export failed (exit None)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one fake, and the plan is replaced before each run.
    b.export_prints(c.plan);
    const auto exported = export_blend_to_glb(blend, {.skip_bake = true}, b.exe_dir);
    if (c.error) {
      ASSERT_FALSE(exported);
      EXPECT_EQ(exported.error(), *c.error);
    } else {
      ASSERT_TRUE(exported) << exported.error();
      EXPECT_EQ(*exported, glb);
    }
  }
}

TEST(BlenderExport, OutputIsEchoedLineByLineWhileBlenderRuns) {
  FakeBlender b;
  const fs::path glb = b.glb();
  const fs::path go = b.d.path() / "go";
  // The fake cannot end before the file "go" exists, and the test makes that file after looking
  // for the first line. An export that held its output back until the end would therefore be
  // noticed.
  b.export_prints(
      fmt::format("print first line\nwait-for {}\nprint Exported: {}", go.string(), glb.string()));
  const fs::path blend = b.d.write("m.blend", "blend");
  // Standard output into a file for the run.
  const fs::path out = b.d.path() / "stdout.txt";
  // Text the tests have printed so far has to leave the buffer before the descriptor changes, or
  // it would end up in the file.
  std::fflush(stdout);
  const int saved = ::dup(STDOUT_FILENO);
  const int file = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ::dup2(file, STDOUT_FILENO);
  ::close(file);
  std::expected<fs::path, std::string> exported = std::unexpected(std::string("not run"));
  // The export returns when Blender ends, so it needs a thread of its own while this one watches
  // the file.
  std::thread run([&] { exported = export_blend_to_glb(blend, {}, b.exe_dir); });
  const bool first_seen = eventually([&] { return read_text(out) == "first line\n"; });
  // Written even if the line was not seen, so the fake can end and `join` returns without waiting
  // for the fake to give up.
  b.d.write("go", "");
  run.join();
  // The echoed text has to reach the file before standard output is put back.
  std::fflush(stdout);
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  EXPECT_TRUE(first_seen) << "the first line arrived before Blender ended";
  ASSERT_TRUE(exported) << exported.error();
  EXPECT_EQ(read_text(out), fmt::format("first line\nExported: {}\n", glb.string()));
}

TEST(BlenderExport, WithoutBlenderOnPathTheSpawnFailsWithAHint) {
  TempDir d;
  d.write("data/scripts/export_blender.py", "#");
  // The folder does not exist, so nothing can be found on PATH. The script is in place under the
  // working directory, which leaves starting Blender as the step that fails.
  ScopedEnv path("PATH", (d.path() / "empty").string());
  const auto exported = export_blend_to_glb(d.write("m.blend", "b"), {}, d.path() / "bin");
  ASSERT_FALSE(exported);
  EXPECT_TRUE(exported.error().starts_with("failed to spawn blender: No such file or directory ("))
      << exported.error();
  EXPECT_NE(exported.error().find("put `blender` on PATH"), std::string::npos);
}

TEST(BlenderBuilder, RunsOnlyWhenNewerThanTheBlendOrTheBlendIsMissing) {
  FakeBlender b;
  const fs::path builder = b.d.write("map/build.py", "# build");
  const fs::path blend = b.d.path() / "map/map.blend";
  b.plan("build.py", fmt::format("touch {}", blend.string()));
  // Sets both times outright instead of relying on how fast the test runs or how finely the file
  // system keeps time. The start lies 100 s back, so a builder one second later is still in the
  // past.
  auto set_times = [&](std::chrono::seconds builder_later) {
    const auto t = fs::file_time_type::clock::now() - 100s;
    fs::last_write_time(blend, t);
    fs::last_write_time(builder, t + builder_later);
  };
  // Missing: runs, and the run made it.
  ASSERT_TRUE(maybe_rerun_builder(blend));
  ASSERT_EQ(b.calls().size(), 1u);
  // The builder runs without a blend file to open, since making that file is its job.
  EXPECT_EQ(args_of(b.calls()[0]), (std::vector<std::string>{"--background", "--python", builder.string()}));
  EXPECT_EQ(b.calls()[0][1], "env=1");
  set_times(0s);
  ASSERT_TRUE(maybe_rerun_builder(blend));
  EXPECT_EQ(b.calls().size(), 1u) << "equal times: no run";
  set_times(1s);
  ASSERT_TRUE(maybe_rerun_builder(blend));
  EXPECT_EQ(b.calls().size(), 2u) << "one second newer: a run";

  set_times(1s);
  // The builder is newer again, so it runs, and its exit code has to come back as an error even
  // though an older blend file is still there.
  b.plan("build.py", "exit 3");
  EXPECT_EQ(maybe_rerun_builder(blend).error(),
            fmt::format("build.py failed (exit Some(3)). Path: {}", builder.string()));
  fs::remove(blend);
  // An empty plan exits with 0 and makes nothing. Success alone is not enough; the blend file has
  // to exist afterwards.
  b.plan("build.py", "");
  EXPECT_TRUE(maybe_rerun_builder(blend).error().starts_with(
      fmt::format("build.py finished but did not produce {} — does the builder call", blend.string())));
  fs::remove(builder);
  // The blend file is missing here too. That is not this function's error to report; hosting
  // complains about it, as the first case of the next test shows.
  EXPECT_TRUE(maybe_rerun_builder(blend)) << "no builder: nothing to do";
}

// A `.blend` given to hosting: the roster is checked before Blender starts, the builder runs
// before the export, the exported GLB is copied under data/maps before the server reads it, and
// each failure ends hosting where it happens, with its message.
TEST(HostingABlend, TheBuilderTheExportAndTheCopyRunInOrderAndEachFailureStopsThere) {
  FakeBlender b;
  // Keeps anything looked up under the home folder inside the temporary one.
  ScopedEnv home("HOME", b.d.path().string());
  const fs::path builder = b.d.write("src/m/build.py", "# build");
  const fs::path blend = b.d.path() / "src/m/m.blend";
  HostSetup setup;
  setup.executable = b.exe_dir / "varlen";
  // The export writes below install/, which lies outside this root's data/maps, so the last case
  // has to copy the model.
  setup.data_root = b.d.path();
  setup.lan_probe_targets.clear();
  const fs::path glb = b.glb();
  struct Case {
    const char* name;
    HostRequest request;
    std::string build_plan, export_plan;
    std::string error_starts;
    // Shows how far hosting got: 0 means it stopped before Blender, 1 after the builder, 2 after
    // the export.
    usize blender_runs;
  };
  const std::string touch = fmt::format("touch {}", blend.string());
  // In the second case 1000 bots and the host are 1001, which needs teams of 501; no run of
  // Blender shows that the roster was checked first. The last case gets through to the server and
  // fails there, because the three letters "glb" are not a model. So no case leaves a server
  // running.
  const Case cases[] = {
      {"no .blend and no builder",
       {.map = "src/none.blend", .port = 0},
       "",
       "",
       "--host-map: src/none.blend does not exist",
       0},
      {"too many bots",
       {.map = blend, .port = 0, .bots = 1000},
       touch,
       "",
       "--host-bots 1000: 1001 playing needs teams of 501",
       0},
      {"the builder fails",
       {.map = blend, .port = 0},
       "exit 3",
       "",
       fmt::format("build.py failed (exit Some(3)). Path: {}", builder.string()),
       1},
      {"the export is killed",
       {.map = blend, .skip_bake = true, .port = 0},
       touch,
       "signal 9",
       "Blender export failed (exit None).",
       2},
      {"exported outside data/maps: copied, then read by the server",
       {.map = blend, .skip_bake = true, .port = 0},
       touch,
       fmt::format("print Exported: {}", glb.string()),
       "failed to spawn embedded server thread: ",
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the records and plans of the case before, so that the calls count from 0 again.
    fs::remove_all(b.d.path() / "blender");
    fs::create_directories(b.d.path() / "blender");
    // The builder of an earlier case made this file; left in place, it could keep the builder from
    // running.
    fs::remove(blend);
    b.plan("build.py", c.build_plan);
    b.export_prints(c.export_plan);
    auto hosted = try_start(c.request, setup);
    ASSERT_FALSE(hosted);
    EXPECT_TRUE(hosted.error().starts_with(c.error_starts)) << hosted.error();
    const auto calls = b.calls();
    ASSERT_EQ(calls.size(), c.blender_runs);
    if (calls.size() == 2) {
      EXPECT_EQ(args_of(calls[0]).back(), builder.string()) << "the builder first";
      EXPECT_EQ(args_of(calls[1])[1], blend.string()) << "then the export of what it made";
    }
  }
  EXPECT_EQ(read_text(b.d.path() / "data/maps/map/map.glb"), "glb")
      << "the export's GLB, copied under data/maps";
}

TEST(BotCommandLine, NamesIdsMacsAndTheEighteenArguments) {
  struct Case {
    u32 i;
    const char* name;
    const char* id;
    const char* mac;
  };
  // The number is written in decimal digits in the id and in the address: bot 10 ends in "10", not
  // in the hexadecimal "0a".
  const Case cases[] = {{1, "Bot_1", "b07b07b0b07b07b00000000000000001", "00:00:00:00:00:01"},
                        {10, "Bot_10", "b07b07b0b07b07b00000000000000010", "00:00:00:00:00:10"},
                        {12, "Bot_12", "b07b07b0b07b07b00000000000000012", "00:00:00:00:00:12"}};
  for (const Case& c : cases) {
    EXPECT_EQ(bot_arguments(c.i, 27999),
              (std::vector<std::string>{"--background-window", "--resolution", "200x150", "--no-sound",
                                        "--server", "127.0.0.1:27999", "--test-scenario", "bot_ai", "--name",
                                        c.name, "--client-id", c.id, "--mac", c.mac, "--money", "16000",
                                        "--exit-after", "3600"}));
  }
}

// Fake bots record into a folder; the test process collects orphans while it lives.
struct BotFolder {
  TempDir d;
  ScopedEnv dir{kBotDirVariable, d.path().string()};
  fs::path record(pid_t pid) const { return d.path() / fmt::format("bot-{}.txt", pid); }
  // A missing record reads as an empty string and so counts as not ready. "ready" is the last line
  // of the record, so once it is there the lines before it are too.
  bool ready(pid_t pid) const { return read_text(record(pid)).find("ready\n") != std::string::npos; }
};

// Signal 0 sends nothing and just asks whether the process exists. One that has ended but was not
// collected still exists, so this also proves that the supervisor waited for it.
bool gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

TEST(SpawnBots, EachBotGetsItsCommandLineTheMarkerAndNullInputAndTheSupervisorLeavesNoProcess) {
  BotFolder f;
  // A filter set in the shell that runs the tests would be passed on and hide the default checked
  // below.
  ScopedEnv no_filter("VARLEN_LOG", std::nullopt);
  game::log::CaptureSink log;
  std::vector<pid_t> pids;
  {
    // The block ends the supervisor's life before the checks on `gone`. The process ids are copied
    // out for that reason.
    auto bots = spawn_bots(3, 27999, self_executable());
    ASSERT_TRUE(bots) << bots.error();
    pids = bots->children();
    ASSERT_EQ(pids.size(), 3u);
    std::vector<std::string> spawned;
    for (const auto& line : log.lines()) spawned.push_back(line.message);
    EXPECT_EQ(spawned, (std::vector<std::string>{fmt::format("[HOST-MAP] Spawned Bot_1 (pid {})", pids[0]),
                                                 fmt::format("[HOST-MAP] Spawned Bot_2 (pid {})", pids[1]),
                                                 fmt::format("[HOST-MAP] Spawned Bot_3 (pid {})", pids[2])}));
    for (u32 i = 0; i < 3; ++i) {
      ASSERT_TRUE(eventually([&] { return f.ready(pids[i]); })) << "bot " << i + 1;
      // The fake lists the variables in the order its environment holds them, so this comparison
      // also fixes the order in which the spawner puts them there.
      std::vector<std::string> expected;
      for (const std::string& a : bot_arguments(i + 1, 27999)) expected.push_back("arg=" + a);
      // The rasteriser thread count the host was given, else none beside the bot's own thread.
      const char* threads = std::getenv("LP_NUM_THREADS");
      expected.push_back(fmt::format("env=LP_NUM_THREADS={}", threads != nullptr ? threads : "0"));
      // Only its warnings and errors reach the host's log; its scenario report none of it.
      expected.push_back("env=VARLEN_LOG=warn");
      expected.push_back("env=VARLEN_HOSTED_BOT=1");
      expected.push_back("stdin=/dev/null");
      expected.push_back("stdout=/dev/null");
      expected.push_back("ready");
      EXPECT_EQ(lines_of(read_text(f.record(pids[i]))), expected);
    }
  }
  for (pid_t pid : pids) {
    EXPECT_TRUE(gone(pid)) << "killed and collected: no process, no zombie";
    // The fake adds a line when it gets SIGTERM, so "ready" as the last line means that no such
    // signal was handled.
    EXPECT_EQ(lines_of(read_text(f.record(pid))).back(), "ready") << "SIGKILL, not SIGTERM";
  }
}

TEST(SpawnBots, ALogFilterTheHostChoseIsTheBotsToo) {
  BotFolder f;
  ScopedEnv filter("VARLEN_LOG", "debug");
  auto bots = spawn_bots(1, 27999, self_executable());
  ASSERT_TRUE(bots) << bots.error();
  const pid_t pid = bots->children().at(0);
  ASSERT_TRUE(eventually([&] { return f.ready(pid); }));
  // Collected in a list, not searched for, so a second entry with the default filter beside the
  // host's own would be noticed.
  std::vector<std::string> filters;
  for (const std::string& line : lines_of(read_text(f.record(pid))))
    if (line.starts_with("env=VARLEN_LOG=")) filters.push_back(line);
  EXPECT_EQ(filters, std::vector<std::string>{"env=VARLEN_LOG=debug"});
}

TEST(SpawnBots, AFailedExecComesBackAsTheSpawnErrorAndOnlyTheMainThreadSpawns) {
  const auto missing = spawn_bots(2, 1, "/nonexistent/varlen");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "failed to spawn bot client Bot_1: No such file or directory");
  // −1 means that this process has no children at all; 0 would mean that one is still running. The
  // failed child has to be collected before the error is returned.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "no child left behind";
  std::expected<BotSupervisor, std::string> from_thread;
  // Linux ties the parent-death signal to the thread that started the child, not to the whole
  // process. Bots started by a short thread like this one would be signalled as soon as it ended.
  std::thread([&] { from_thread = spawn_bots(1, 1, self_executable()); }).join();
  ASSERT_FALSE(from_thread);
  EXPECT_NE(from_thread.error().find("main thread only"), std::string::npos);
}

// A host of fake bots as a child of the test; the test adopts orphans while it runs.
struct FakeHost {
  explicit FakeHost(const BotFolder& f, int pause_ms) : folder(f) {
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    const std::string exe = self_executable().string();
    std::vector<std::string> args{exe, kFakeHostFlag, "1", std::to_string(pause_ms)};
    // The pointers lead into the strings of `args`, which therefore must not change until the
    // spawn. The list has to end with a null pointer.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // A constructor cannot use the ASSERT macros, which return from the function. After a failed
    // spawn the test goes on and stops at its first wait.
    EXPECT_EQ(::posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), environ), 0);
  }
  ~FakeHost() { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }
  // Collects the host as well. The wait for any child in `reap_orphan` could otherwise return the
  // host instead of the bot it left behind.
  void kill() {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  // The next adopted child to end: its pid and status.
  std::optional<std::pair<pid_t, int>> reap_orphan() const {
    std::optional<std::pair<pid_t, int>> out;
    // Polling stops at a collected child and also at −1, when there are no children to wait for;
    // then the result stays empty. 0 means that a child is still running, so it asks again.
    eventually([&] {
      int status = 0;
      const pid_t got = ::waitpid(-1, &status, WNOHANG);
      if (got > 0) out.emplace(got, status);
      return got != 0;
    });
    return out;
  }
  std::string host_text() const { return read_text(folder.d.path() / "host.txt"); }
  const BotFolder& folder;
  pid_t pid = -1;
};

TEST(SpawnBots, ABotGetsSigtermWhenItsHostIsKilled) {
  BotFolder f;
  FakeHost host(f, 0);
  ASSERT_TRUE(eventually([&] { return host.host_text().find("pid=") != std::string::npos; }))
      << host.host_text();
  // The +4 skips "pid="; `stoi` stops at the line end.
  const pid_t bot = std::stoi(host.host_text().substr(host.host_text().find("pid=") + 4));
  // The fake installs its handler before it writes "ready". Killing the host sooner could end the
  // bot by the signal itself, without the exit code and the line checked below.
  ASSERT_TRUE(eventually([&] { return f.ready(bot); }));
  host.kill();
  const auto orphan = host.reap_orphan();
  ASSERT_TRUE(orphan);
  EXPECT_EQ(orphan->first, bot);
  EXPECT_TRUE(WIFEXITED(orphan->second) && WEXITSTATUS(orphan->second) == kBotTermExit);
  EXPECT_EQ(lines_of(read_text(f.record(bot))).back(), "SIGTERM");
}

TEST(SpawnBots, ABotWhoseHostDiedBeforeItsDeathSignalRequestNeverStarts) {
  BotFolder f;
  FakeHost host(f, 400);
  // This text alone means that the host is about to fork or has done so, while the child is still
  // in its pause of 400 ms.
  ASSERT_TRUE(eventually([&] { return host.host_text() == "forking\n"; }));
  std::this_thread::sleep_for(100ms);  // the child now waits before its request
  host.kill();
  const auto orphan = host.reap_orphan();
  ASSERT_TRUE(orphan) << "the child ended by itself";
  // The child ended with code 0 on its own, not by a signal: it asked for the signal after its
  // host had gone, so none could come, and it had to notice the loss itself.
  EXPECT_TRUE(WIFEXITED(orphan->second) && WEXITSTATUS(orphan->second) == 0);
  EXPECT_FALSE(fs::exists(f.record(orphan->first))) << "it never ran the bot";
}

}  // namespace
}  // namespace varlen::client::host_map
