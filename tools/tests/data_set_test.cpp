#include "varlen-tools/data_set.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <fstream>
#include <map>

#include <fmt/format.h>

#include "support/import_helper.hpp"
#include "torvu-core/io.hpp"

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

}  // namespace
}  // namespace varlen::tools
