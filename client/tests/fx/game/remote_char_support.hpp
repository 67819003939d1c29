#pragma once

// A joined client's record over a headless engine with the generated soldier, a floor box and a
// camera at the origin, whose remote players the test sets directly; each frame runs the
// remote-character pass, the drawing that follows it before a redraw, and then one graph and
// physics step.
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
NodeHandle add_box(torvu::Graph& graph, glm::vec3 at, glm::vec3 half, std::string_view name = "Box");

// The generated sounds and fonts, written once per process.
const std::filesystem::path& sounds_and_fonts();

struct RemoteCharScene {
  app_test::Workspace workspace;
  game::log::CaptureSink log;
  app_test::HeadlessEngine e;
  Game g;

  RemoteCharScene();
  ~RemoteCharScene();

  torvu::Scene& scene();
  torvu::Graph& graph();
  void frame(f32 dt = 1.0f / 60.0f);
  void frames(int n, f32 dt = 1.0f / 60.0f);
  proto::NetworkPlayer& add(game::u32 id, glm::vec3 at = glm::vec3(0.0f), game::Team team = game::Team::Red);
  game::CharacterInstance* character(game::u32 id);
  std::vector<std::string> lines(std::string_view target, Level level = Level::Info) const;
  usize count_lines(std::string_view target, std::string_view part, Level level = Level::Info) const;
};

}  // namespace varlen::client::remote_char_test
