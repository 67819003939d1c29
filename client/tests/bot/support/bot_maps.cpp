/*
 * Loads maps for the bot tests and hands out references that stay valid until the process ends.
 * The first request writes the map data and sets up one resource manager; a request then either
 * finds its folder in the cache or loads the map with the working directory moved to the temporary
 * root, because the paths are relative. On both routes, generated map or scene from text,
 * read_markers comes last, since it needs the path, the graph and the handles already filled in. A
 * failed load is recorded as a test failure and the code goes on with empty handles.
 */
#include "bot/support/bot_maps.hpp"

#include <unistd.h>

#include <filesystem>
#include <map>

#include "game/game_state.hpp"
#include "torvu-core/task_pool.hpp"
#include "torvu-impl/import/model/model_loader.hpp"
#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-resource/manager.hpp"
#include "varlen-tools-test/made_data.hpp"
#include "varlen-tools/map_library.hpp"

namespace varlen::client::bot::testing {
namespace {

// The working directory for the span of a load, restored afterwards.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::filesystem::path& path) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(path);
  }
  ~WorkingDirectory() { std::filesystem::current_path(previous_); }

 private:
  std::filesystem::path previous_;
};

// map.graph points into scene, so the pair is held on the heap by unique_ptr and its address must
// not change once the pointer is set.
struct OwnedMap {
  torvu::Scene scene = torvu::Scene::make_new();
  LoadedMap map;
};

class GeneratedData {
 public:
  GeneratedData()
      : root_(std::filesystem::temp_directory_path() / ("varlen-bot-" + std::to_string(::getpid()))) {
    // The process id in the root's name keeps test processes that run at the same time out of each
    // other's folders.
    std::filesystem::create_directories(root_);
    const tools::DataPart parts[] = {tools::DataPart::Maps};
    auto written = tools::test::place_data_set(root_ / "data", parts);
    EXPECT_TRUE(written) << (written ? "" : written.error());
    WorkingDirectory at(root_);
    manager_ = std::make_unique<torvu::ResourceManager>(std::make_shared<torvu::FsResourceIo>(),
                                                        std::make_shared<torvu::TaskPool>(1));
    torvu::register_model_resources(*manager_);
    manager_->update_or_load_registry();
  }
  ~GeneratedData() {
    // The scenes go before the manager that loaded them, and both before the folder. Left to the
    // members' own destructors, they would outlive the files.
    maps_.clear();
    manager_.reset();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  const LoadedMap& get(std::string_view folder) {
    auto it = maps_.find(std::string(folder));
    if (it != maps_.end()) return it->second->map;
    // Stays in force until the return, so it covers the exists() checks, the load and the file
    // read inside read_markers.
    WorkingDirectory at(root_);
    const std::string dir = "data/maps/" + std::string(folder);
    const std::string path =
        std::filesystem::exists(dir + "/map_baked.glb") ? dir + "/map_baked.glb" : dir + "/map.glb";
    auto owned = std::make_unique<OwnedMap>();
    auto handles = game::load_map_into(owned->scene, *manager_, path);
    EXPECT_TRUE(handles) << (handles ? "" : handles.error().message);
    // Must come before read_markers, which takes world bounding boxes from the graph.
    owned->scene.graph.update(glm::vec2(1.0f), 1.0f / 192.0f, {});
    owned->map.path = path;
    owned->map.graph = &owned->scene.graph;
    if (handles) owned->map.handles = std::move(*handles);
    read_markers(owned->map);
    // A map that failed to load is cached too, so a later request returns the same empty handles
    // without a second attempt.
    return maps_.emplace(std::string(folder), std::move(owned)).first->second->map;
  }

 private:
  std::filesystem::path root_;
  std::unique_ptr<torvu::ResourceManager> manager_;
  std::map<std::string, std::unique_ptr<OwnedMap>> maps_;
};

}  // namespace

// Appends to the marker lists without clearing them, so a second call on the same map would double
// every position.
void read_markers(LoadedMap& map) {
  auto spawns = game::load_spawns_from_glb(map.path);
  EXPECT_TRUE(spawns) << (spawns ? "" : spawns.error().message);
  if (spawns) map.spawns = std::move(*spawns);
  for (const auto& s : map.spawns.red) map.markers.spawns_red.push_back(s.position);
  for (const auto& s : map.spawns.blue) map.markers.spawns_blue.push_back(s.position);
  const torvu::Graph& graph = *map.graph;
  for (const auto node : map.handles.bomb_zone_red_meshes)
    map.markers.bomb_zone_red_positions.push_back(graph[node]->world_bounding_box().center());
  for (const auto node : map.handles.bomb_zone_blue_meshes)
    map.markers.bomb_zone_blue_positions.push_back(graph[node]->world_bounding_box().center());
}

const LoadedMap& generated_map(std::string_view folder) {
  static GeneratedData data;
  return data.get(folder);
}

std::string_view shipped_map_text(std::string_view folder) {
  const tools::ShippedMap* map = tools::find_shipped_map(folder);
  EXPECT_NE(map, nullptr) << folder;
  return map == nullptr ? std::string_view{} : map->text;
}

SceneFromText::SceneFromText(std::string_view description) {
  auto handles = fixture_.load(description);
  EXPECT_TRUE(handles) << (handles ? "" : handles.error().message);
  map_.graph = &fixture_.scene.graph;
  if (handles) map_.handles = std::move(*handles);
  const auto parsed = tools::parse_map_description(description);
  map_.path = parsed ? "data/maps/" + parsed->name + "/map.glb" : std::string();
  read_markers(map_);
}

}  // namespace varlen::client::bot::testing
