#pragma once

// The built-in yard, written by the map tool into a temporary folder and loaded by the game's
// map loader, for the benchmarks that need a real map's physics.
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "game/scene_loader.hpp"
#include "torvu-core/task_pool.hpp"
#include "torvu-impl/import/model/model_loader.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-resource/manager.hpp"
#include "varlen-tools/glb_writer.hpp"

namespace varlen::yard_bench {

struct Yard {
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("varlen-yard-bench-" + std::to_string(::getpid()));
  std::unique_ptr<torvu::ResourceManager> manager;
  torvu::Scene scene = torvu::Scene::make_new();
  game::LoadedMapHandles handles;

  Yard() {
    std::filesystem::create_directories(root / "data/maps/yard");
    std::filesystem::current_path(root);
    (void)varlen::tools::write_map_glb_file(varlen::tools::default_map(), "data/maps/yard/map.glb");
    manager = std::make_unique<torvu::ResourceManager>(std::make_shared<torvu::FsResourceIo>(),
                                                       std::make_shared<torvu::TaskPool>(1));
    torvu::register_model_resources(*manager);
    manager->update_or_load_registry();
    handles = *game::load_map_into(scene, *manager, "data/maps/yard/map.glb");
    scene.graph.update(glm::vec2(1.0f), 1.0f / 192.0f, {});
  }
  ~Yard() {
    manager.reset();
    std::filesystem::current_path(previous);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
};

// One per run of the benchmark binary.
inline Yard& yard() {
  static Yard y;
  // Another set may have taken the working directory since: this set's files are found in its own.
  std::filesystem::current_path(y.root);
  return y;
}

}  // namespace varlen::yard_bench
