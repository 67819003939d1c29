/*
 * Steps a headless game with `debug_ibl` on and checks what it logs and which node it adds to the
 * scene. A `BallRun` holds the whole setup; a test changes the game's fields directly, calls
 * `step`, then reads the captured lines or the scene graph. With no scene or no camera the update
 * writes a waiting line; once both exist it hangs a ball under the camera.
 */
#include <gtest/gtest.h>

#include "client/ui/ui_host.hpp"

#include "game/log.hpp"
#include "game_fixture.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/pivot.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-material/material.hpp"

namespace varlen::client {
namespace {

// Members are built in this order and destroyed in reverse, so the log sink starts after the game
// exists and goes before it.
struct BallRun {
  app_test::Workspace workspace;
  app_test::HeadlessEngine e;
  Game game;
  game::log::CaptureSink log;
  BallRun() {
    app_test::add_client_data(workspace.path());
    game.initialized = true;
    // The main menu's upkeep runs each step: a user interface, a checked updater, and the home
    // set counted as standing (the record has no scene).
    e.engine.user_interfaces.spawn(std::make_unique<UserInterfaceHost>(glm::vec2(800, 600)));
    game.updater.status = updater::UpdateStatus::UpToDate{};
    game.menu.menu_scene_built = true;
    game.config.debug_ibl = true;
  }
  void step() {
    auto context = e.context();
    game.update(context);
  }
  std::vector<std::string> lines() const { return log.messages(game::log::Level::Info, "client::game_misc"); }
};

TEST(DebugChromeBall, AStillFrameCounterWritesEachWaitingLineOnce) {
  BallRun r;
  for (int i = 0; i < 5; ++i) r.step();
  EXPECT_EQ(r.lines(), std::vector<std::string>{"DEBUG_IBL: waiting for scene to come up..."});
  // The frame counter decides when the line returns, not the number of steps: 119 adds nothing,
  // 120 adds one line, and the second step at 120 adds none.
  r.game.frame_stats.frame_count = 119;
  r.step();
  r.game.frame_stats.frame_count = 120;
  r.step();
  r.step();
  EXPECT_EQ(r.lines().size(), 2u) << "once more at 120, none at 119";
  // The counter still stands at 120, yet the new state's line comes through, once over two steps.
  r.game.scene = r.e.engine.scenes.add(torvu::Scene::make_new());
  r.step();
  r.step();
  EXPECT_EQ(r.lines().back(), "DEBUG_IBL: scene up but camera handle is NONE...");
  EXPECT_EQ(r.lines().size(), 3u);
  EXPECT_TRUE(r.game.map_tools.debug_ibl_balls.empty());
}

TEST(DebugChromeBall, ExactlyOneMirrorBallHangsOneMetreBeforeTheCamera) {
  BallRun r;
  r.game.map_scene.sun_dir = {0.0f, -1.0f, 0.0f};
  r.game.map_scene.sun_color_linear = {1.0f, 0.5f, 0.25f};
  torvu::Scene scene = torvu::Scene::make_new();
  // The camera is built into the graph before the scene moves into the engine, and its handle is
  // still used afterwards.
  r.game.camera = torvu::PivotBuilder(torvu::BaseBuilder().with_name("cam")).build(scene.graph);
  r.game.scene = r.e.engine.scenes.add(std::move(scene));
  r.step();
  // The second step must find the ball already there; a spawn on each step would leave two.
  r.step();
  ASSERT_EQ(r.game.map_tools.debug_ibl_balls.size(), 1u);
  EXPECT_EQ(r.lines(),
            std::vector<std::string>{"DEBUG_IBL: spawned chrome ball at camera-local [0.0, 0.0, 1.0]"});
  torvu::Graph& graph = r.e.engine.scenes.try_get(r.game.scene)->graph;
  torvu::Node& node = graph[r.game.map_tools.debug_ibl_balls[0]];
  EXPECT_EQ(node.name(), "DEBUG_IBL_BALL");
  EXPECT_EQ(node.parent(), r.game.camera);
  EXPECT_EQ(node.base().local_transform().position().get(), glm::vec3(0.0f, 0.0f, 1.0f));
  EXPECT_FALSE(node.base().cast_shadows());
  const auto* mesh = node.cast<torvu::Mesh>();
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->render_path.get(), torvu::RenderPath::Forward);
  ASSERT_EQ(mesh->surfaces.get().size(), 1u);
  const auto material = torvu::Resource<torvu::Material>(mesh->surfaces.get()[0].material.get());
  auto data = material.data_ref();
  EXPECT_EQ(*data->property("iblIntensity")->as<float>(), 3.33f);
  EXPECT_EQ(*data->property("specStrength")->as<float>(), 1.0f);
  // The material takes the direction towards the sun, the negated `sun_dir`: (0, -1, 0) becomes
  // (0, 1, 0). The colour goes through unchanged.
  EXPECT_EQ(*data->property("sunDirection")->as<glm::vec3>(), glm::vec3(0.0f, 1.0f, 0.0f));
  EXPECT_EQ(*data->property("sunColor")->as<glm::vec3>(), glm::vec3(1.0f, 0.5f, 0.25f));
  for (const char* texture : {"metallicRoughnessTexture", "normalTexture", "lightmapTexture"})
    EXPECT_TRUE(data->texture(texture).has_value()) << texture;
}

}  // namespace
}  // namespace varlen::client
