/*
 * Builds a throwaway data root on disk, moves the process into it and loads the character data
 * from there, so benchmarks run on freshly written files. The constructor goes in a fixed order:
 * write the data, change directory, load the registry, create the manager. The destructor goes
 * back to the old directory and deletes the root. The working directory belongs to the whole
 * process, so two of these worlds should not overlap.
 */
#pragma once

// The soldier written by the data tool into a temporary data root, which becomes the working
// directory while the world lives; a character manager and a scene over it.
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "game/character/character_manager.hpp"
#include "torvu-core/task_pool.hpp"
#include "torvu-impl/import/model/model_loader.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-resource/manager.hpp"
#include "varlen-tools/data_set.hpp"

namespace bench_support {

struct SoldierWorld {
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("varlen-soldier-bench-" + std::to_string(::getpid()));
  // Declared before the manager, which is built from it: members die in reverse order, so the
  // manager goes first.
  std::unique_ptr<torvu::ResourceManager> resources;
  torvu::Scene scene = torvu::Scene::make_new();
  std::optional<varlen::game::CharacterManager> manager;

  SoldierWorld() {
    std::filesystem::create_directories(root);
    const varlen::tools::DataPart parts[] = {varlen::tools::DataPart::Characters};
    // On failure the world stays without resources or manager, so callers test manager before use.
    if (!varlen::tools::write_data_set(root / "data", parts)) return;
    std::filesystem::current_path(root);
    resources = std::make_unique<torvu::ResourceManager>(std::make_shared<torvu::FsResourceIo>(),
                                                         std::make_shared<torvu::TaskPool>(1));
    torvu::register_model_resources(*resources);
    resources->update_or_load_registry();
    if (auto m = varlen::game::CharacterManager::new_headless(*resources)) manager.emplace(std::move(*m));
  }
  ~SoldierWorld() {
    std::filesystem::current_path(previous);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  SoldierWorld(const SoldierWorld&) = delete;
  SoldierWorld& operator=(const SoldierWorld&) = delete;

  varlen::game::CharacterUpdate update(torvu::u32 id, glm::vec3 at) const {
    varlen::game::CharacterUpdate u;
    u.player_id = varlen::game::PlayerId(id);
    u.position = at;
    u.dt = 1.0f / 192.0f;
    return u;
  }
};

}  // namespace bench_support
