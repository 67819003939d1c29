#pragma once

// A joined client's record over a headless engine with the generated soldier, a floor box and a
// camera at the origin, whose remote players the test sets directly; each frame runs the
// remote-character pass and then one graph and physics step.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app_test_support.hpp"
#include "app/game_fixture.hpp"
#include "client/app/game_struct.hpp"
#include "game/character/character_manager.hpp"
#include "game/log.hpp"
#include "net/game/snapshot_support.hpp"
#include "torvu-impl/physics/collider/collider.hpp"
#include "torvu-impl/physics/rigidbody/rigid_body.hpp"
#include "torvu-impl/scene/camera.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-impl/scene/transform.hpp"
#include "varlen-tools/data_set.hpp"

namespace varlen::client::remote_char_test {

namespace proto = game::protocol;
using game::f32;
using Level = game::log::Level;
using NodeHandle = torvu::Handle<torvu::Node>;
inline constexpr std::string_view kRemoteChar = "client::game_remote_char";

// A static box of half extents `half` centred at `at`.
inline NodeHandle add_box(torvu::Graph& graph, glm::vec3 at, glm::vec3 half, std::string_view name = "Box") {
  torvu::TransformBuilder t;
  t.with_local_position(at);
  const NodeHandle body = torvu::RigidBodyBuilder(torvu::BaseBuilder().with_name(name).with_local_transform(t.build()))
                              .with_body_type(torvu::RigidBodyType::Static)
                              .build(graph);
  const NodeHandle collider = torvu::ColliderBuilder(torvu::BaseBuilder().with_name("BoxCollider"))
                                  .with_shape(torvu::ColliderShape::cuboid(half))
                                  .with_friction(0.8f)
                                  .build(graph);
  (void)graph.link_nodes(collider, body);
  return body;
}

// The generated sounds and fonts, written once per process.
inline const std::filesystem::path& sounds_and_fonts() {
  static const std::filesystem::path root = [] {
    auto path = std::filesystem::temp_directory_path() / ("varlen-remote-char-" + std::to_string(::getpid()));
    const tools::DataPart parts[] = {tools::DataPart::Sounds, tools::DataPart::Fonts};
    auto written = tools::write_data_set(path / "data", parts);
    EXPECT_TRUE(written) << (written ? "" : written.error());
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(
          std::filesystem::temp_directory_path() / ("varlen-remote-char-" + std::to_string(::getpid())), ec);
    });
    return path;
  }();
  return root;
}

struct RemoteCharScene {
  app_test::Workspace workspace;
  game::log::CaptureSink log;
  app_test::HeadlessEngine e;
  Game g;

  RemoteCharScene() {
    app_test::add_client_data(workspace.path());
    std::filesystem::copy(sounds_and_fonts() / "data", workspace.path() / "data",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    e.load_registry();
    g.settings = GameSettings::make_default();
    g.my_player_id = PlayerId(1);
    g.local_team = game::Team::Red;
    g.scene = e.engine.scenes.add(torvu::Scene::make_new());
    torvu::Graph& graph = this->graph();
    g.camera = torvu::CameraBuilder(torvu::BaseBuilder().with_name("Camera")).build(graph);
    add_box(graph, glm::vec3(0.0f, -0.5f, 0.0f), glm::vec3(40.0f, 0.5f, 40.0f), "Floor");
    auto manager = game::CharacterManager::new_with_cosmetics(e.engine.resource_manager);
    EXPECT_TRUE(manager) << (manager ? "" : manager.error());
    if (manager) g.character_manager.emplace(std::move(*manager));
    graph.update(glm::vec2(1.0f), 1.0f / 60.0f, {});
  }

  torvu::Scene& scene() { return e.engine.scenes.pool.borrow_mut(g.scene); }
  torvu::Graph& graph() { return scene().graph; }
  void frame(f32 dt = 1.0f / 60.0f) {
    g.update_remote_characters(scene(), e.engine.resource_manager, dt);
    graph().update(glm::vec2(1.0f), dt, {});
  }
  void frames(int n, f32 dt = 1.0f / 60.0f) {
    for (int i = 0; i < n; ++i) frame(dt);
  }
  proto::NetworkPlayer& add(game::u32 id, glm::vec3 at = glm::vec3(0.0f), game::Team team = game::Team::Red) {
    proto::NetworkPlayer p = snapshot_test::net_player(id, at);
    p.team = team;
    p.is_grounded = true;
    return g.remote_players[PlayerId(id)] = p;
  }
  game::CharacterInstance* character(game::u32 id) { return g.character_manager->find(PlayerId(id)); }
  std::vector<std::string> lines(std::string_view target, Level level = Level::Info) const {
    return log.messages(level, target);
  }
  usize count_lines(std::string_view target, std::string_view part, Level level = Level::Info) const {
    usize n = 0;
    for (const std::string& line : lines(target, level)) n += line.find(part) != std::string::npos;
    return n;
  }
};

}  // namespace varlen::client::remote_char_test
