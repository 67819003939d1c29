/*
 * Tests the map generator's command line in two layers. The first turns argument words into a
 * command or an error text and touches no files. The second runs the whole tool against a
 * temporary folder, captures both output streams and checks the exit code: 0 for success, 1 when a
 * map can't be read or written, 2 for a bad command line.
 */
#include "varlen-tools/mapgen_cli.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "torvu-core/io.hpp"
#include "torvu-impl/import/gltf/document.hpp"
#include "varlen-tools/glb_writer.hpp"

namespace varlen::tools {
namespace {

// Taking a vector lets the tests pass a braced list. The views point at string literals, which
// outlive the call.
std::expected<MapgenCommand, std::string> parse(std::vector<std::string_view> args) {
  return parse_mapgen_arguments(args);
}

TEST(MapgenCli, ReadsCommands) {
  auto plain = parse({"out.glb"});
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->action, MapgenCommand::Action::Write);
  EXPECT_EQ(plain->output, "out.glb");
  // With neither an input nor a block count, the tool writes its built-in map.
  EXPECT_FALSE(plain->input);
  EXPECT_FALSE(plain->blocks);

  auto input = parse({"-i", "yard.txt", "out.glb"});
  ASSERT_TRUE(input);
  EXPECT_EQ(input->input, std::optional<std::string>("yard.txt"));

  auto blocks = parse({"--blocks", "40", "--seed", "9", "big.glb"});
  ASSERT_TRUE(blocks);
  EXPECT_EQ(blocks->blocks, std::optional<usize>(40));
  EXPECT_EQ(blocks->seed, 9u);

  EXPECT_EQ(parse({"--print-default"})->action, MapgenCommand::Action::PrintDefault);
  // Help wins over an output file before it and an unknown option after it, unlike
  // --print-default, which refuses company.
  EXPECT_EQ(parse({"x.glb", "--help", "--bogus"})->action, MapgenCommand::Action::Help);
}

TEST(MapgenCli, RefusesBadCommandLines) {
  struct Case {
    std::vector<std::string_view> args;
    std::string error;
  };
  // Zero is read as a number and then fails the range of 1 to 1000000, while -3 and 99999999999
  // are already turned down as numbers. A repeated option is quoted as typed, but the clash
  // between input and blocks uses the long names.
  const Case cases[] = {
      {{}, "missing output file"},
      {{"a.glb", "b.glb"}, "more than one output file ('a.glb', 'b.glb')"},
      {{"--input"}, "'--input' needs a value"},
      {{"-i", "a", "-i", "b", "o.glb"}, "'-i' given twice"},
      {{"--blocks", "ten", "o.glb"}, "'--blocks' needs a whole number, got 'ten'"},
      {{"--blocks", "-3", "o.glb"}, "'--blocks' needs a whole number, got '-3'"},
      {{"--blocks", "0", "o.glb"}, "'--blocks' takes 1 to 1000000 blocks, got 0"},
      {{"--blocks", "99999999999", "o.glb"}, "'--blocks' needs a whole number, got '99999999999'"},
      {{"--seed", "3", "o.glb"}, "'--seed' needs '--blocks'"},
      {{"-i", "a", "--blocks", "3", "o.glb"}, "'--input' and '--blocks' exclude each other"},
      {{"--print-default", "o.glb"}, "'--print-default' takes no other arguments"},
      {{"-x", "o.glb"}, "unknown option '-x'"},
  };
  for (const Case& c : cases) {
    const auto command = parse(c.args);
    ASSERT_FALSE(command) << c.error;
    EXPECT_EQ(command.error(), c.error);
  }
}

class MapgenRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> counter{0};
    // The process id keeps test processes running side by side apart, and the counter does so for
    // tests within one process.
    dir_ = std::filesystem::temp_directory_path() /
           ("varlen-mapgen-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload reports a failed removal instead of throwing, so leftover files
    // don't fail a test.
    std::filesystem::remove_all(dir_, ec);
  }
  int run(std::vector<std::string> args) {
    // Emptying both streams first lets a test call run several times and compare only the latest
    // output.
    out_.str("");
    err_.str("");
    std::vector<std::string_view> views(args.begin(), args.end());
    return run_mapgen(views, out_, err_);
  }
  std::string path(std::string_view name) const { return (dir_ / name).string(); }

  std::filesystem::path dir_;
  std::ostringstream out_, err_;
};

TEST_F(MapgenRunTest, WritesTheBuiltInAGivenAndAGeneratedMap) {
  ASSERT_EQ(run({path("yard.glb")}), 0) << err_.str();
  const auto yard = torvu::io::load_file(path("yard.glb"));
  ASSERT_TRUE(yard);
  // The file must equal a direct write_map_glb call byte for byte, so the writer has to be
  // deterministic.
  EXPECT_EQ(*yard, *write_map_glb(default_map()));
  EXPECT_EQ(out_.str(), "wrote " + path("yard.glb") + ": " + std::to_string(default_map().shapes.size()) +
                            " shapes, " + std::to_string(yard->size()) + " bytes\n");

  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before the tool reads it.
  std::ofstream(path("two.txt")) << "box a size 2 2 2\nmarker spawn_red_1 at 0 0 5\n";
  ASSERT_EQ(run({"--input", path("two.txt"), path("two.glb")}), 0) << err_.str();
  auto two = torvu::gltf::read_gltf(*torvu::io::load_file(path("two.glb")));
  ASSERT_TRUE(two);
  EXPECT_EQ(two->document.nodes.size(), 2u);

  ASSERT_EQ(run({"--blocks", "12", path("blocks.glb")}), 0) << err_.str();
  auto blocks = torvu::gltf::read_gltf(*torvu::io::load_file(path("blocks.glb")));
  ASSERT_TRUE(blocks);
  // The 12 requested blocks come with seven further nodes that the count doesn't include.
  EXPECT_EQ(blocks->document.nodes.size(), 12u + 7u);

  ASSERT_EQ(run({"--print-default"}), 0);
  EXPECT_EQ(out_.str(), default_map_text());
}

TEST_F(MapgenRunTest, ReportsErrorsWithoutWriting) {
  EXPECT_EQ(run({"--frobnicate"}), 2);
  EXPECT_EQ(err_.str(), "varlen_mapgen: unknown option '--frobnicate'\n" + std::string(mapgen_usage()));

  std::ofstream(path("bad.txt")) << "box a\nbox a\n";
  EXPECT_EQ(run({"-i", path("bad.txt"), path("bad.glb")}), 1);
  EXPECT_EQ(err_.str(), "varlen_mapgen: " + path("bad.txt") + ": line 2: duplicate name 'a' (first used on line 1)\n");
  // A map that fails to parse must not leave an output file behind.
  EXPECT_FALSE(std::filesystem::exists(path("bad.glb")));

  EXPECT_EQ(run({"-i", path("absent.txt"), path("x.glb")}), 1);
  // Only the start of the message is compared, up to the error kind.
  EXPECT_TRUE(err_.str().starts_with("varlen_mapgen: " + path("absent.txt") + ": Io error: ")) << err_.str();

  // The tool doesn't create missing parent folders, so this write fails.
  EXPECT_EQ(run({path("missing/dir/x.glb")}), 1);
  EXPECT_TRUE(err_.str().starts_with("varlen_mapgen: cannot write " + path("missing/dir/x.glb"))) << err_.str();
}

}  // namespace
}  // namespace varlen::tools
