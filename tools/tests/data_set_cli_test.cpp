/*
 * Runs `run_datagen` inside the test process with string streams for its output, and checks the
 * exit status and the exact messages. The statuses fall into three groups: 0 for success, 2 with
 * the usage text for a command line it refuses, 1 for work that fails. Paths are relative to a
 * scratch folder, so later runs in a test build on the files of earlier ones. The Blender test
 * also changes PATH for the whole process and puts it back at the end.
 */
#include "varlen-tools/data_set_cli.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/import_helper.hpp"
#include "varlen-tools/data_set.hpp"

namespace varlen::tools {
namespace {

struct CliRun {
  int status;
  std::string out, err;
};

// The arguments are views, so the strings behind them must outlive the call; the literals passed
// here do.
CliRun run(std::vector<std::string_view> args) {
  std::ostringstream out, err;
  const int status = run_datagen(args, out, err);
  return {status, out.str(), err.str()};
}

TEST(DataSetCli, WritesListsAndRefuses) {
  test_support::ScratchDataFolder scratch;
  const CliRun written = run({"--only", "maps", "data"});
  ASSERT_EQ(written.status, 0) << written.err;
  EXPECT_TRUE(written.out.starts_with("wrote ")) << written.out;
  EXPECT_TRUE(std::filesystem::exists("data/maps/yard/map_baked.glb"));

  const DataPart maps[] = {DataPart::Maps};
  std::string listing;
  // The listing is compared whole, so `--list` must print the paths in this order, one a line, and
  // nothing else.
  for (const std::string& path : data_set_paths(maps)) listing += path + "\n";
  EXPECT_EQ(run({"--list", "--only", "maps"}).out, listing);
  EXPECT_EQ(run({"--help"}).out, datagen_usage());

  struct Case {
    std::vector<std::string_view> args;
    std::string error;
  };
  const Case cases[] = {
      {{}, "missing data folder"},
      {{"a", "b"}, "more than one data folder ('a', 'b')"},
      {{"--only"}, "'--only' needs a value"},
      {{"--only", "maps,music", "data"}, "unknown part 'music'"},
      {{"--fast", "data"}, "unknown option '--fast'"},
      {{"--blend"}, "'--blend' needs a map"},
      {{"--blend", "nowhere", "data"}, "unknown map 'nowhere'"},
  };
  for (const Case& c : cases) {
    const CliRun r = run(c.args);
    EXPECT_EQ(r.status, 2) << c.error;
    EXPECT_EQ(r.err, "varlen_datagen: " + c.error + "\n" + std::string(datagen_usage()));
  }
}

// `--blend` through a fake `blender` first on PATH: what it is asked, and each way it can fail.
// (scripts/test-blender runs the real one.)
TEST(DataSetCli, TheBlendMapIsMadeByBlenderFromTheMapsGlb) {
  test_support::ScratchDataFolder scratch;
  ASSERT_EQ(run({"--only", "maps", "data"}).status, 0);
  const std::filesystem::path bin = std::filesystem::absolute("bin");
  std::filesystem::create_directories(bin);
  const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (bin.string() + ":" + old_path).c_str(), 1);
  // Puts PATH back however the test ends, since a failed ASSERT returns early and later tests in
  // this process would inherit the changed one.
  struct RestorePath {
    std::string path;
    ~RestorePath() { ::setenv("PATH", path.c_str(), 1); }
  } restore{old_path};
  // Each call replaces the script. The stream is a temporary that closes at the end of its
  // statement, so the script is complete on disk before it is made executable and run.
  const auto fake = [&](std::string_view body) {
    std::ofstream(bin / "blender") << "#!/bin/sh\n" << body << "\n";
    std::filesystem::permissions(bin / "blender", std::filesystem::perms::owner_all);
  };
  // Records its arguments one a line, then writes the file named last.
  fake(R"(for a in "$@"; do printf '%s\n' "$a"; done > args.txt; for a in "$@"; do last=$a; done; echo blend > "$last")");
  // `--only scripts` leaves the maps alone, so the blend is made from the GLB the first run wrote.
  const CliRun made = run({"--only", "scripts", "--blend", "yard", "data"});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_NE(made.out.find("wrote data/maps/yard/map.blend through Blender\n"), std::string::npos) << made.out;
  std::ifstream in("args.txt");
  std::vector<std::string> args;
  for (std::string line; std::getline(in, line);) args.push_back(line);
  const std::vector<std::string> head{"--background", "--factory-startup", "--python-exit-code", "1", "--python-expr"};
  ASSERT_GE(args.size(), head.size());
  EXPECT_EQ(std::vector<std::string>(args.begin(), args.begin() + 5), head);
  // The script spans lines; what follows it is the map's GLB and the .blend.
  ASSERT_GE(args.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(args.end() - 3, args.end()),
            (std::vector<std::string>{"--", "data/maps/yard/map_baked.glb", "data/maps/yard/map.blend"}));
  EXPECT_TRUE(std::filesystem::exists("data/maps/yard/map.blend"));

  struct Failure {
    std::string_view body;
    std::string error;
  };
  // `$$` is the shell's own process id, so the second script dies by SIGTERM, signal 15. The
  // successful run above left a map.blend at this path, so the last case also shows that an old
  // file is not taken for a new one.
  const Failure failures[] = {
      {"exit 3", "blender failed (exit 3) making data/maps/yard/map.blend"},
      {"kill -TERM $$", "blender failed (signal 15) making data/maps/yard/map.blend"},
      {"exit 0", "blender ended well but wrote no data/maps/yard/map.blend"},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.error);
    fake(f.body);
    const CliRun r = run({"--only", "scripts", "--blend", "yard", "data"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "varlen_datagen: " + f.error + "\n");
  }
  // With the fake gone and PATH cut down to its folder, a Blender installed on the machine cannot
  // be found either.
  std::filesystem::remove(bin / "blender");
  ::setenv("PATH", bin.c_str(), 1);
  const CliRun missing = run({"--only", "scripts", "--blend", "yard", "data"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err,
            "varlen_datagen: cannot start blender: No such file or directory (Debian: apt-get install blender)\n");
  // Without the map's GLB there is nothing to import.
  std::filesystem::remove("data/maps/yard/map_baked.glb");
  ::setenv("PATH", restore.path.c_str(), 1);
  // `--only scripts` does not write the maps again, so the removed GLB stays missing.
  const CliRun no_glb = run({"--only", "scripts", "--blend", "yard", "data"});
  EXPECT_EQ(no_glb.status, 1);
  EXPECT_EQ(no_glb.err, "varlen_datagen: data/maps/yard/map_baked.glb is missing: the maps are written first\n");
}

}  // namespace
}  // namespace varlen::tools
