#pragma once

// A map for the game's tests: written by the project's map tool from a description text, loaded
// through the resource manager and the game's map loader into a scene, and stepped once so that
// its colliders exist in the physics world.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "game/scene_loader.hpp"
#include "torvu-core/log.hpp"
#include "torvu-core/task_pool.hpp"
#include "torvu-impl/import/model/model_loader.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-resource/manager.hpp"
#include "varlen-tools/glb_writer.hpp"
#include "torvu-test/scratch_folder.hpp"

namespace varlen::game::testing {

// The working directory of a map test: a fresh temporary folder holding data/.
class TempRoot {
 public:
  TempRoot() { std::filesystem::create_directories(folder_.path() / "data"); }
  const std::filesystem::path& path() const { return folder_.path(); }

 private:
  torvu::test::ScratchWorkingFolder folder_{"varlen-game"};
};

// Writes a map description as data/maps/<name>/<file> (relative to the working directory).
inline std::string write_map(std::string_view description, std::string_view file = "map.glb") {
  auto map = tools::parse_map_description(description);
  EXPECT_TRUE(map) << (map ? "" : map.error().to_string());
  if (!map) return {};
  const std::filesystem::path path = "data/maps/" + map->name + "/" + std::string(file);
  std::filesystem::create_directories(path.parent_path());
  auto written = tools::write_map_glb_file(*map, path);
  EXPECT_TRUE(written) << (written ? "" : written.error().to_string());
  return path.string();
}

class MapFixture {
 public:
  MapFixture() : manager_(std::make_shared<torvu::FsResourceIo>(), std::make_shared<torvu::TaskPool>(1)) {
    torvu::register_model_resources(manager_);
    manager_.update_or_load_registry();
  }

  // The description written, loaded and stepped once.
  std::expected<LoadedMapHandles, MapError> load(std::string_view description,
                                                 std::string_view file = "map.glb") {
    const std::string path = write_map(description, file);
    auto handles = load_map_into(scene, manager_, path);
    if (handles) step();
    return handles;
  }
  // One graph update: new bodies and colliders reach the physics world.
  void step(f32 dt = 1.0f / 192.0f) { scene.graph.update(glm::vec2(1.0f), dt, {}); }

  torvu::ResourceManager& manager() { return manager_; }

  TempRoot root;
  torvu::Scene scene = torvu::Scene::make_new();

 private:
  torvu::ResourceManager manager_;
};

}  // namespace varlen::game::testing
