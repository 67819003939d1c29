#pragma once

// Loads generated files the way the game does: through the resource manager's model loaders
// (glTF/GLB and FBX) from a scratch data folder, instantiated into a scene, with every log line
// above information level kept as a complaint.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "torvu-core/log.hpp"
#include "torvu-core/task_pool.hpp"
#include "torvu-impl/import/model/model_loader.hpp"
#include "torvu-impl/scene/model.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-resource/manager.hpp"
#include "torvu-test/scratch_folder.hpp"

namespace varlen::tools::test_support {

// A scratch working folder holding a data/ folder, entered for the test's life.
class ScratchDataFolder {
 public:
  ScratchDataFolder() { std::filesystem::create_directories(folder_.path() / "data"); }

  const std::filesystem::path& root() const { return folder_.path(); }

  torvu::ResourceManager& manager() {
    if (!manager_) {
      manager_ = std::make_unique<torvu::ResourceManager>(std::make_shared<torvu::FsResourceIo>(),
                                                          std::make_shared<torvu::TaskPool>(2));
      torvu::register_model_resources(*manager_);
      manager_->update_or_load_registry();
    }
    return *manager_;
  }

 private:
  torvu::test::ScratchWorkingFolder folder_{"varlen-tools"};
  // Declared after the folder, so it goes first.
  std::unique_ptr<torvu::ResourceManager> manager_;
};

struct Imported {
  torvu::Scene scene = torvu::Scene::make_new();
  torvu::Handle<torvu::Node> root;
  std::vector<std::string> complaints;  // log lines above information level
  std::string error;                    // the load error, empty on success
};

// Loads the model at `path` (relative to the scratch folder) and instantiates it.
inline std::unique_ptr<Imported> import_model(ScratchDataFolder& folder, const std::filesystem::path& path) {
  auto out = std::make_unique<Imported>();
  torvu::ResourceManager& resources = folder.manager();
  const auto log = torvu::Log::add_listener();
  const torvu::ModelResource model = resources.request<torvu::Model>(path);
  auto loaded = torvu::block_on(model.wait());
  if (!loaded) {
    out->error = loaded.error().to_string();
    return out;
  }
  out->root = torvu::instantiate_model(model, out->scene);
  while (auto message = log->try_recv())
    if (message->level != torvu::LogLevel::Info) out->complaints.push_back(message->text);
  return out;
}

// Every node below `root`, the root included, depth first.
inline std::vector<torvu::Handle<torvu::Node>> subtree(const torvu::Graph& graph, torvu::Handle<torvu::Node> root) {
  std::vector<torvu::Handle<torvu::Node>> out, stack{root};
  while (!stack.empty()) {
    const torvu::Handle<torvu::Node> h = stack.back();
    stack.pop_back();
    out.push_back(h);
    for (torvu::Handle<torvu::Node> child : graph[h].children()) stack.push_back(child);
  }
  return out;
}

inline torvu::Handle<torvu::Node> find_named(const torvu::Graph& graph, torvu::Handle<torvu::Node> root,
                                            std::string_view name) {
  for (torvu::Handle<torvu::Node> h : subtree(graph, root))
    if (graph[h].name() == name) return h;
  return {};
}

}  // namespace varlen::tools::test_support
