#pragma once

// Maps for the bot tests: the generated data set's maps (written once per test process into a
// temporary folder and loaded by the game's map loader), small scenes written from a description
// in code, and the markers the navigation grid reads from a loaded map.
#include <memory>
#include <string>
#include <string_view>

#include "client/bot/nav_field.hpp"
#include "game/game_state.hpp"
#include "game/scene_loader.hpp"
#include "support/map_fixture.hpp"

namespace varlen::client::bot::testing {

struct LoadedMap {
  std::string path;
  const torvu::Graph* graph = nullptr;
  game::LoadedMapHandles handles;
  game::MapSpawns spawns;
  NavMarkers markers;

  GraphNavScene nav_scene() const { return GraphNavScene(*graph, kill_zone()); }
  torvu::Handle<torvu::Node> kill_zone() const {
    return handles.kill_zone_colliders.empty() ? torvu::Handle<torvu::Node>()
                                               : handles.kill_zone_colliders.front();
  }
};

// The spawns and bomb-site centres of a loaded map, from its file (read relative to the working
// directory) and its bomb-zone meshes.
void read_markers(LoadedMap& map);

// A map of the generated data set, by its folder under data/maps ("_tests/nav_gauntlet"),
// loaded on first use and kept for the whole process.
const LoadedMap& generated_map(std::string_view folder);

// The map's description text, as the data set writes it.
std::string_view shipped_map_text(std::string_view folder);

// A small scene from a description, with its markers and the view the grid builder reads.
class SceneFromText {
 public:
  explicit SceneFromText(std::string_view description);
  const LoadedMap& map() const { return map_; }
  const torvu::Graph& graph() const { return fixture_.scene.graph; }
  GraphNavScene nav_scene() const { return map_.nav_scene(); }
  std::expected<NavGrid, NavBuildError> build() const { return NavGrid::build(nav_scene(), map_.markers); }

 private:
  game::testing::MapFixture fixture_;
  LoadedMap map_;
};

}  // namespace varlen::client::bot::testing
