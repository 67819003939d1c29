#pragma once

// A scene with a camera, a resource manager that loads models as the engine's does, and the
// generated weapons (or models written by the test) under data/weapons/ of a temporary working
// directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "client/fx/viewmodel.hpp"
#include "game/log.hpp"
#include "torvu-core/task_pool.hpp"
#include "torvu-impl/import/model/model_loader.hpp"
#include "torvu-impl/scene/camera.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-resource/manager.hpp"
#include "varlen-tools/data_set.hpp"
#include "torvu-test/scratch_folder.hpp"

namespace varlen::client::viewmodel_test {

using NodeHandle = torvu::Handle<torvu::Node>;

// The generated weapons, written once per test binary.
inline const std::filesystem::path& generated_weapons() {
  // Removed with everything in it when the test binary exits.
  static const torvu::test::ScratchFolder folder("varlen-viewmodel");
  static const bool filled = [] {
    const std::filesystem::path& path = folder.path();
    const tools::DataPart parts[] = {tools::DataPart::Weapons};
    auto written = tools::write_data_set(path / "data", parts);
    EXPECT_TRUE(written) << (written ? "" : written.error());
    return true;
  }();
  (void)filled;
  return folder.path();
}

// A fresh folder with data/weapons/ for models a test writes.
inline std::filesystem::path empty_weapon_folder() {
  static std::atomic<int> counter{0};
  auto path = std::filesystem::temp_directory_path() /
              ("varlen-viewmodel-own-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(path);
  std::filesystem::create_directories(path / "data" / "weapons");
  return path;
}

struct ViewmodelScene {
  explicit ViewmodelScene(const std::filesystem::path& root = generated_weapons()) {
    previous = std::filesystem::current_path();
    std::filesystem::current_path(root);
    torvu::register_model_resources(manager);
    manager.update_or_load_registry();
    camera = torvu::CameraBuilder(torvu::BaseBuilder().with_name("Camera")).build(scene.graph);
  }
  ~ViewmodelScene() { std::filesystem::current_path(previous); }
  ViewmodelScene(const ViewmodelScene&) = delete;
  ViewmodelScene& operator=(const ViewmodelScene&) = delete;

  void update(float dt = 1.0f / 60.0f) { scene.graph.update(glm::vec2(1.0f), dt, {}); }
  torvu::Graph& graph() { return scene.graph; }
  std::string_view name(NodeHandle h) { return scene.graph[h].name(); }
  // The nodes under `root`, itself included.
  std::vector<NodeHandle> subtree(NodeHandle root) {
    std::vector<NodeHandle> out, stack{root};
    while (!stack.empty()) {
      const NodeHandle h = stack.back();
      stack.pop_back();
      out.push_back(h);
      for (NodeHandle c : scene.graph[h].children()) stack.push_back(c);
    }
    return out;
  }
  NodeHandle find(NodeHandle root, std::string_view name) {
    for (NodeHandle h : subtree(root))
      if (scene.graph[h].name() == name) return h;
    return {};
  }

  game::log::CaptureSink log;
  std::filesystem::path previous;
  torvu::ResourceManager manager{std::make_shared<torvu::FsResourceIo>(), std::make_shared<torvu::TaskPool>(1)};
  torvu::Scene scene = torvu::Scene::make_new();
  NodeHandle camera;
};

}  // namespace varlen::client::viewmodel_test
