#include "varlen-tools/data_set.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <fstream>
#include <map>

#include <fmt/format.h>

#include "support/import_helper.hpp"
#include "torvu-core/io.hpp"
#include "varlen-tools-test/made_data.hpp"

namespace varlen::tools {
namespace {

std::string sha256_hex(const std::vector<u8>& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  std::string out;
  for (unsigned int i = 0; i < length; ++i) out += fmt::format("{:02x}", digest[i]);
  return out;
}

std::map<std::string, std::string> hashes_of(const std::filesystem::path& root, const std::vector<DataFile>& files) {
  std::map<std::string, std::string> out;
  for (const DataFile& f : files) {
    auto bytes = torvu::io::load_file(root / f.path);
    EXPECT_TRUE(bytes) << f.path;
    if (!bytes) continue;
    EXPECT_EQ(bytes->size(), f.size) << f.path;
    out[f.path] = sha256_hex(*bytes);
  }
  return out;
}

// Two runs into two folders give files of the same SHA-256, each written where the path list
// says; a third run over the first folder replaces its files with the same bytes. (The sounds,
// which take longest, are compared file by file in their own test.)
TEST(DataSet, TwoRunsWriteTheSameBytes) {
  test_support::ScratchDataFolder scratch;
  const DataPart parts[] = {DataPart::Maps, DataPart::Characters, DataPart::Weapons, DataPart::Hrir,
                            DataPart::Fonts, DataPart::Shaders};
  const auto first = write_data_set("first", parts);
  ASSERT_TRUE(first) << first.error();
  const auto second = write_data_set("second", parts);
  ASSERT_TRUE(second) << second.error();
  std::vector<std::string> paths;
  for (const DataFile& f : *first) paths.push_back(f.path);
  EXPECT_EQ(paths, data_set_paths(parts));
  EXPECT_EQ(hashes_of("first", *first), hashes_of("second", *second));
  const auto again = write_data_set("first", parts);
  ASSERT_TRUE(again);
  EXPECT_EQ(hashes_of("first", *again), hashes_of("second", *second));
  for (const auto& entry : std::filesystem::recursive_directory_iterator("first"))
    EXPECT_NE(entry.path().extension(), ".part") << entry.path();
}

TEST(DataSet, ListsTheMapsTheGameLoads) {
  const DataPart maps[] = {DataPart::Maps};
  const std::vector<std::string> paths = data_set_paths(maps);
  for (std::string_view expected :
       {"maps/yard/map_baked.glb", "maps/_tests/test_deterministic/map_baked.glb", "maps/_tests/test_netcode/map.glb",
        "maps/_tests/test_render/map_baked.glb", "maps/_tests/test_reverb/map.glb",
        "maps/_tests/example_map/map_baked.glb", "maps/_tests/test_step_0375/map.glb",
        "maps/_tests/stairs_climb/map_baked.glb", "maps/_tests/nav_gauntlet/map_baked.glb",
        "maps/_tests/color_box_room/map.glb"})
    EXPECT_NE(std::find(paths.begin(), paths.end(), expected), paths.end()) << expected;
  EXPECT_TRUE(std::is_sorted(paths.begin(), paths.end()));
}

TEST(DataSet, ReportsAFolderThatCannotBeMade) {
  test_support::ScratchDataFolder scratch;
  std::ofstream("blocker") << "a file where a folder should be";
  const DataPart maps[] = {DataPart::Maps};
  const auto written = write_data_set("blocker", maps);
  ASSERT_FALSE(written);
  EXPECT_NE(written.error().find("blocker"), std::string::npos) << written.error();
}

// The data set the build made for the tests, as the tests receive it: a set older than the
// generator, or a copy that loses bytes, would hand every test other data than it asks for.
// (The quick parts only: the maps and sounds would make this as slow as what it replaces.)
constexpr DataPart kQuickParts[] = {DataPart::Characters, DataPart::Weapons, DataPart::Fonts, DataPart::Shaders,
                                    DataPart::Scripts};

std::vector<std::string> paths_of(const std::vector<DataFile>& files) {
  std::vector<std::string> out;
  for (const DataFile& f : files) out.push_back(f.path);
  return out;
}

TEST(MadeDataSet, HoldsEveryPartAndPlacesTheGeneratorsBytes) {
  for (const std::string& path : data_set_paths())
    EXPECT_TRUE(std::filesystem::is_regular_file(test::made_data_dir() / path)) << path;
  test_support::ScratchDataFolder scratch;
  // A file a test changed in its copy is put back.
  const std::filesystem::path changed = std::filesystem::path("placed") / data_set_paths(kQuickParts).front();
  std::filesystem::create_directories(changed.parent_path());
  std::ofstream(changed) << "changed";
  const auto placed = test::place_data_set("placed", kQuickParts);
  ASSERT_TRUE(placed) << placed.error();
  const auto written = write_data_set("written", kQuickParts);
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(paths_of(*placed), data_set_paths(kQuickParts));
  EXPECT_EQ(hashes_of("placed", *placed), hashes_of("written", *written));
}

// A made set that lacks a file (a build that was stopped, a folder someone cleared) gives way
// to the generator: the parts are written in place, whole, not copied in part.
TEST(MadeDataSet, OneThatLacksAFileGivesWayToTheGenerator) {
  test_support::ScratchDataFolder scratch;
  const DataPart fonts[] = {DataPart::Fonts, DataPart::Shaders};
  const std::vector<std::string> paths = data_set_paths(fonts);
  ASSERT_GE(paths.size(), 2u);
  for (const std::string& path : paths) {
    std::filesystem::create_directories((std::filesystem::path("partial") / path).parent_path());
    std::filesystem::copy_file(test::made_data_dir() / path, std::filesystem::path("partial") / path);
  }
  std::filesystem::remove(std::filesystem::path("partial") / paths.back());
  const auto placed = test::place_data_set_from("partial", "placed", fonts);
  ASSERT_TRUE(placed) << placed.error();
  const auto written = write_data_set("written", fonts);
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(paths_of(*placed), paths);
  EXPECT_EQ(hashes_of("placed", *placed), hashes_of("written", *written));
  const auto from_nowhere = test::place_data_set_from("missing", "nowhere", fonts);
  ASSERT_TRUE(from_nowhere) << from_nowhere.error();
  EXPECT_EQ(hashes_of("nowhere", *from_nowhere), hashes_of("written", *written));
}

TEST(MadeDataSet, AFolderThatCannotBeMadeIsAnError) {
  test_support::ScratchDataFolder scratch;
  std::ofstream("blocker") << "a file where a folder should be";
  const auto placed = test::place_data_set("blocker", kQuickParts);
  ASSERT_FALSE(placed);
  EXPECT_NE(placed.error().find("blocker"), std::string::npos) << placed.error();
}

}  // namespace
}  // namespace varlen::tools
