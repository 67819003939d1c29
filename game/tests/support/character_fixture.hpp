#pragma once

// The character data for rig tests: the soldier and the weapon models written once per test
// binary by the project's data tool into a temporary data root, which is the working directory
// while a character test runs; a fresh resource manager and scene per test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "game/character/character_manager.hpp"
#include "torvu-core/task_pool.hpp"
#include "torvu-impl/import/model/model_loader.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-resource/manager.hpp"
#include "varlen-tools/data_set.hpp"

namespace varlen::game::testing {

// The data root shared by the binary's character tests (written on first use, removed at exit).
inline const std::filesystem::path& character_data_root() {
  static const std::filesystem::path root = [] {
    auto path = std::filesystem::temp_directory_path() / ("varlen-game-characters-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    const tools::DataPart parts[] = {tools::DataPart::Characters, tools::DataPart::Weapons};
    auto written = tools::write_data_set(path / "data", parts);
    EXPECT_TRUE(written) << (written ? "" : written.error());
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                      ("varlen-game-characters-" + std::to_string(::getpid())),
                                  ec);
    });
    return path;
  }();
  return root;
}

inline std::unique_ptr<torvu::ResourceManager> make_model_manager() {
  auto manager = std::make_unique<torvu::ResourceManager>(std::make_shared<torvu::FsResourceIo>(),
                                                          std::make_shared<torvu::TaskPool>(1));
  torvu::register_model_resources(*manager);
  manager->update_or_load_registry();
  return manager;
}

class CharacterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(character_data_root());
    resources = make_model_manager();
  }
  void TearDown() override { std::filesystem::current_path(previous_); }

  CharacterAssets& assets() {
    if (!assets_) {
      auto loaded = CharacterAssets::load(*resources);
      EXPECT_TRUE(loaded) << (loaded ? "" : loaded.error());
      if (loaded) assets_ = std::move(*loaded);
    }
    return *assets_;
  }
  // Global transforms and physics brought up to date.
  void step(f32 dt = 1.0f / 192.0f) { scene.graph.update(glm::vec2(1.0f), dt, {}); }

  std::unique_ptr<torvu::ResourceManager> resources;
  torvu::Scene scene = torvu::Scene::make_new();

 private:
  std::filesystem::path previous_;
  std::optional<CharacterAssets> assets_;
};

}  // namespace varlen::game::testing
