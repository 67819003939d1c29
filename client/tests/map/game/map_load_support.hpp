#pragma once

// The client map load over real generated maps: a working folder with the data set, a client
// scene with a camera, the real resource manager and a `Game` whose map is asked for as the
// begin step would; and what the tests look up in the loaded graph.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "audio/map_ambience_support.hpp"
#include "client/app/game_map_stages.hpp"
#include "client/app/game_struct.hpp"
#include "client/map/game/map_load_finish.hpp"
#include "torvu-core/task_pool.hpp"
#include "torvu-impl/engine/scene_container.hpp"
#include "torvu-impl/import/model/model_loader.hpp"
#include "torvu-impl/scene/camera.hpp"
#include "torvu-impl/scene/model.hpp"
#include "torvu-impl/scene/pivot.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-resource/manager.hpp"
#include "torvu-sound/buffer.hpp"
#include "torvu-sound/buffer_loader.hpp"
#include "varlen-tools-test/made_data.hpp"
#include "varlen-tools/glb_writer.hpp"
#include "varlen-tools/gltf_builder.hpp"
#include "varlen-tools/map_description.hpp"

namespace varlen::client::map_test {

using torvu::Graph;
constexpr std::string_view kYard = "data/maps/yard/map_baked.glb";

// The generated maps, shaders and the label font in one temporary folder for the whole suite,
// with the sounds the build generated for its loudness table; each test works in it as its
// working directory.
class GeneratedData {
 public:
  static GeneratedData& get() {
    static GeneratedData data;
    return data;
  }
  const std::filesystem::path& root() const { return root_; }

 private:
  GeneratedData()
      : root_(std::filesystem::temp_directory_path() / ("varlen-map-load-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(root_);
    const tools::DataPart parts[] = {tools::DataPart::Maps, tools::DataPart::Shaders, tools::DataPart::Fonts};
    auto written = tools::test::place_data_set(root_ / "data", parts);
    EXPECT_TRUE(written) << (written ? "" : written.error());
    // Copied: the resource registry skips links that leave the data folder.
    std::filesystem::copy(std::filesystem::path(VARLEN_LOUDNESS_DATA) / "sounds", root_ / "data/sounds",
                          std::filesystem::copy_options::recursive);
    audio_test::add_map_ambience(root_ / "data");
  }
  ~GeneratedData() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  std::filesystem::path root_;
};

// A client scene with a camera, the real resource manager and a `Game` whose map the test asks
// for as the begin step would.
class MapLoad {
 public:
  MapLoad() : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(GeneratedData::get().root());
    manager_ = std::make_unique<torvu::ResourceManager>(std::make_shared<torvu::FsResourceIo>(),
                                                        std::make_shared<torvu::TaskPool>(2));
    torvu::register_model_resources(*manager_);
    torvu::sound::register_sound_resources(*manager_);
    manager_->update_or_load_registry();
    game.scene = scenes.add(torvu::Scene::make_new());
    game.camera = torvu::CameraBuilder(torvu::BaseBuilder().with_name("Camera")).build(graph());
  }
  ~MapLoad() {
    game.audio.preloaded_sound_buffers.clear();
    game.audio.bomb_beep_track.reset();
    manager_.reset();
    std::filesystem::current_path(previous_);
  }

  Graph& graph() { return scenes.try_get(game.scene)->graph; }
  torvu::Scene& scene() { return *scenes.try_get(game.scene); }

  void request(std::string_view path) {
    auto model = manager_->request<torvu::Model>(std::string(path));
    (void)torvu::block_on(model.wait());
    game.map_join.pending_map_load = model;
  }
  torvu::ResourceManager& resources() { return *manager_; }
  std::expected<void, game::MapError> load(std::string_view path) {
    request(path);
    return finish_map_load_for_client(game, scenes, *manager_, path);
  }

  Game game;
  torvu::SceneContainer scenes;

 private:
  std::filesystem::path previous_;
  std::unique_ptr<torvu::ResourceManager> manager_;
};

// Every live node of the graph with that name (of that kind).
template <class T = void>
std::vector<NodeHandle> named(const Graph& graph, std::string_view name) {
  std::vector<NodeHandle> found;
  for (auto [handle, node] : graph.pool().iter_with_handles())
    if (node.name() == name &&
        (std::is_void_v<T> || node.template cast<std::conditional_t<std::is_void_v<T>, torvu::Pivot, T>>()))
      found.push_back(handle);
  return found;
}

template <class T>
inline usize count_of(const Graph& graph) {
  usize n = 0;
  for (const torvu::Node& node : graph.pool()) n += node.cast<T>() != nullptr;
  return n;
}

inline std::vector<NodeHandle> subtree(const Graph& graph, NodeHandle root) {
  std::vector<NodeHandle> out, stack{root};
  while (!stack.empty()) {
    const NodeHandle h = stack.back();
    stack.pop_back();
    out.push_back(h);
    for (NodeHandle c : graph[h].children()) stack.push_back(c);
  }
  return out;
}

// A map written from a description into data/maps/<name>/map.glb.
inline std::string write_map(std::string_view description) {
  auto map = tools::parse_map_description(description);
  EXPECT_TRUE(map) << (map ? "" : map.error().to_string());
  if (!map) return {};
  const std::string path = "data/maps/" + map->name + "/map.glb";
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  auto written = tools::write_map_glb_file(*map, path);
  EXPECT_TRUE(written) << (written ? "" : written.error().to_string());
  return path;
}

inline std::string write_glb(const std::string& name, const tools::GltfDocument& document) {
  auto bytes = tools::to_glb(document);
  EXPECT_TRUE(bytes);
  const std::string path = "data/maps/" + name + "/map.glb";
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
  return path;
}

}  // namespace varlen::client::map_test
