#include "varlen-tools/data_set_cli.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "support/import_helper.hpp"
#include "varlen-tools/data_set.hpp"

namespace varlen::tools {
namespace {

struct CliRun {
  int status;
  std::string out, err;
};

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
  };
  for (const Case& c : cases) {
    const CliRun r = run(c.args);
    EXPECT_EQ(r.status, 2) << c.error;
    EXPECT_EQ(r.err, "varlen_datagen: " + c.error + "\n" + std::string(datagen_usage()));
  }
}

}  // namespace
}  // namespace varlen::tools
