#include "varlen-tools/data_set.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <set>

#include <fmt/format.h>

#include "support/import_helper.hpp"
#include "torvu-core/io.hpp"
#include "torvu-resource/meta.hpp"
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
  // The faces a first hosting of a player's map would capture, each with its side file; the
  // test maps' probes keep the client's grey faces.
  usize faces = 0;
  for (const std::string& path : paths) {
    if (path.find("/hdris/") == std::string::npos) continue;
    EXPECT_TRUE(path.starts_with("maps/yard/hdris/")) << path;
    faces += path.ends_with(".jpg");
  }
  EXPECT_EQ(faces, 12u);
  for (std::string_view expected : {"maps/yard/hdris/default_posx.jpg", "maps/yard/hdris/medium_negz.jpg.meta"})
    EXPECT_NE(std::find(paths.begin(), paths.end(), expected), paths.end()) << expected;
}

// Every file a resource loader reads comes with the side file the resource registry would
// otherwise write (with a warning) on the first start: the registry's own record, its UUID
// decided by the path alone and different for every file.
TEST(DataSet, EachResourceComesWithItsSideFile) {
  const std::vector<std::string> paths = data_set_paths();
  std::set<std::string> listed(paths.begin(), paths.end());
  std::set<torvu::Uuid> ids;
  usize resources = 0;
  for (const std::string& path : paths) {
    if (path.ends_with(".meta")) {
      EXPECT_TRUE(listed.contains(path.substr(0, path.size() - 5))) << "a side file of nothing: " << path;
      continue;
    }
    const std::optional<std::string> side = resource_side_file(path);
    const std::string_view extension = std::string_view(path).substr(path.rfind('.') + 1);
    const bool is_resource = std::find(std::begin(kResourceExtensions), std::end(kResourceExtensions), extension) !=
                             std::end(kResourceExtensions);
    EXPECT_EQ(side.has_value(), is_resource) << path;
    EXPECT_EQ(listed.contains(path + ".meta"), is_resource) << path;
    if (!side) continue;
    ++resources;
    EXPECT_EQ(side->size(), 60u) << path;
    const auto record = torvu::ResourceMetadata::from_text(*side);
    ASSERT_TRUE(record) << path << ": " << *side;
    EXPECT_TRUE(ids.insert(record->resource_id).second) << "a second file with the UUID of " << path;
    // What the made set holds is what the generator writes.
    auto made = torvu::io::load_file(test::made_data_dir() / (path + ".meta"));
    ASSERT_TRUE(made) << path;
    EXPECT_EQ(std::string(made->begin(), made->end()), *side) << path;
  }
  EXPECT_GT(resources, 100u);
  // Fixed once and for all: a registry of an older data set names the same file by the same UUID.
  EXPECT_EQ(resource_side_file("maps/yard/map_baked.glb"), resource_side_file("maps/yard/map_baked.glb"));
  EXPECT_NE(resource_side_file("maps/yard/map_baked.glb"), resource_side_file("maps/yard/map.glb"));
  EXPECT_EQ(resource_side_file("scripts/export_blender.py"), std::nullopt);
  EXPECT_EQ(resource_side_file("maps/yard/map_baked.glb"),
            "(\n    resource_id: \"ac93f7ad-9e15-8806-bfbe-024cfe46358d\",\n)");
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
