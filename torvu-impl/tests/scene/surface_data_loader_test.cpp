/*
 * Saves a cube to a temporary directory and loads it back through the loader, then checks that
 * missing and malformed files give an error and which extensions are accepted.
 */
#include "torvu-impl/scene/surface_data_loader.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "torvu-core/task_pool.hpp"
#include "torvu-impl/scene/surface_primitives.hpp"
#include "torvu-resource/fs_resource_io.hpp"

namespace torvu::surface_data_loader_test {

// The process id in the name keeps test processes running at the same time out of each other's
// files. Tests in one process reuse the path, which TearDown empties and removes.
struct SurfaceFiles : ::testing::Test {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("surface_loader_" + std::to_string(::getpid()));
  void SetUp() override { std::filesystem::create_directories(dir); }
  void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(SurfaceFiles, SavedSurfacesLoadBackAsText) {
  SurfaceData cube = make_cube(glm::mat4(1.0f));
  const auto path = dir / "cube.surface";
  ASSERT_TRUE(cube.save(path).has_value());
  std::ifstream in(path);
  std::string head(5, '\0');
  in.read(head.data(), 5);
  EXPECT_EQ(head, "QXTN:");  // the text encoding

  const SurfaceDataLoader loader;
  auto loaded = block_on(loader.load(path, std::make_shared<FsResourceIo>()));
  ASSERT_TRUE(loaded.has_value());
  // The downcast is unchecked and relies on the loader producing a SurfaceData.
  const auto& data = static_cast<const SurfaceData&>(**loaded);
  EXPECT_EQ(data.vertex_buffer.data, cube.vertex_buffer.data);
  EXPECT_EQ(data.geometry_buffer.triangles, cube.geometry_buffer.triangles);

  EXPECT_FALSE(block_on(loader.load(dir / "missing.surface", std::make_shared<FsResourceIo>())).has_value());
  // The marker is right, so the failure has to come from what follows it. The temporary stream
  // closes at the semicolon, before the load opens the file.
  std::ofstream(dir / "broken.surface") << "QXTN:0;\nnot a tree";
  EXPECT_FALSE(block_on(loader.load(dir / "broken.surface", std::make_shared<FsResourceIo>())).has_value());
}

TEST_F(SurfaceFiles, ExtensionInAnyLetterCase) {
  const SurfaceDataLoader loader;
  for (const auto* e : {"surface", "SURFACE", "Surface"}) EXPECT_TRUE(loader.supports_extension(e)) << e;
  EXPECT_FALSE(loader.supports_extension("surf"));
  EXPECT_EQ(loader.data_type_uuid(), SurfaceData::kTypeUuid);
}

}  // namespace torvu::surface_data_loader_test
