// A remote player end to end: a peer walks a scripted path on the real server, the joined client
// poses and smooths it frame by frame, and the real renderer draws it.
#include <gtest/gtest.h>

#include <span>
#include <string_view>
#include <unordered_map>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "app/app_test_support.hpp"
#include "client/fx/nameplates.hpp"
#include "client/showcase/showcase.hpp"
#include "game/character/character_manager.hpp"
#include "map/game/map_frame_support.hpp"
#include "net/game/join_support.hpp"
#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-impl/scene/camera.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/node.hpp"
#include "torvu-impl/scene/pivot.hpp"
#include "torvu-impl/scene/transform.hpp"

namespace varlen::client::join_test {
namespace {

namespace CM = proto::client_messages;

class RemoteSmoothingFrame : public torvu::test::GlTest {};

glm::vec3 local_position(torvu::Graph& graph, NodeHandle node) {
  return (*graph.try_get_node(node))->base().local_transform().position().get();
}

// The real server with a client joined and playing and a raw peer joined after it; the client
// poses remote bodies with the headless character manager.
struct PeerOnLoopback {
  // `sounds`: client sounds put in the data folder before the server starts.
  explicit PeerOnLoopback(std::span<const std::string_view> sounds = {})
      : h((app_test::add_client_sounds(data.path(), sounds), data.folder())),
        c(fmt::format("127.0.0.1:{}", h.port())),
        mover(h.port()) {}

  // The join of both; `g` and `graph` are the client's from here.
  void join() {
    ASSERT_TRUE(c.join_and_play(h));
    c.game.network->send(proto::ClientMessage::InputFrames{});
    id = server::testing::join(h, mover, "Mover", server::testing::client_id_of(7));
    auto manager = game::CharacterManager::new_headless(c.e.engine.resource_manager);
    ASSERT_TRUE(manager) << manager.error();
    c.game.character_manager.emplace(std::move(*manager));
  }
  // Tick `t` of the peer's walk (forward, strafing left with `left`), the server's step over it
  // and the snapshot it made waiting for the client.
  void walk(int t, bool left) {
    proto::InputFrame f;
    f.client_tick = game::Tick(static_cast<u64>(t + 1));
    f.forward = true;
    f.left = left;
    mover.send(CM::InputFrames{{f}, std::nullopt});
    h.step();
    mover.drain();
    mover.clear();
    ASSERT_TRUE(c.readable());
  }
  torvu::Scene& scene() { return c.e.engine.scenes.pool.borrow_mut(c.game.scene); }

  JoinFolder data;
  Harness h;
  JoinClient c;
  server::testing::TestPeer mover;
  PlayerId id;
};

TEST_F(RemoteSmoothingFrame, AWalkingPeerIsDrawnAlongItsPathWithItsNameplateAbove) {
  // The knife comes out at the join: its deploy sound plays through the real sound context.
  constexpr std::string_view kDeploy[] = {"knife_deploy1"};
  PeerOnLoopback l(kDeploy);
  ASSERT_NO_FATAL_FAILURE(l.join());
  Harness& h = l.h;
  JoinClient& c = l.c;
  const PlayerId id = l.id;
  Game& g = c.game;
  torvu::Scene& scene = l.scene();
  torvu::Graph& graph = scene.graph;
  const glm::vec3 start = h.core().players.at(id).state.position.vec();
  game::CharacterUpdate spawn;
  spawn.player_id = id;
  spawn.position = start;
  spawn.dt = 1.0f / 192.0f;
  g.character_manager->update_player(scene, spawn);
  game::CharacterInstance* body = g.character_manager->find(id);
  ASSERT_TRUE(body);
  body->body_yaw = 0.5f;

  auto hook_context = [&] { return c.e.context(); };
  f32 worst_lag = 0.0f;
  usize drawn = 0, plated = 0;
  NodeHandle squatter;
  for (int t = 0; t < 2 * 192; ++t) {
    ASSERT_NO_FATAL_FAILURE(l.walk(t, t >= 192));
    c.step();
    {
      auto context = hook_context();
      g.post_update(context);
    }
    // The nameplate goes away for a while: its slot is taken by another node, which the stale
    // handle must not move.
    if (t == 200 && g.figures.nameplate_sprites.contains(id)) {
      graph.remove_node(g.figures.nameplate_sprites.at(id));
      squatter = torvu::PivotBuilder(torvu::BaseBuilder().with_name("Squatter")).build(graph);
    }
    {
      auto context = hook_context();
      g.before_rendering(context);
    }
    if (!g.interp.interp_tracks.contains(id) || !g.interp.interp_tracks.at(id).rendered) continue;
    // The remote-character pass owns the body and may rebuild it.
    body = g.character_manager->find(id);
    ASSERT_TRUE(body && graph.try_get_node(body->root)) << "the peer's body at frame " << t;
    const glm::vec3 root = local_position(graph, body->root);
    EXPECT_EQ(root, g.interp.interp_tracks.at(id).rendered->second);
    const glm::quat yaw = (*graph.try_get_node(body->root))->base().local_transform().rotation().get();
    EXPECT_NEAR(std::abs(glm::dot(yaw, glm::angleAxis(body->body_yaw, glm::vec3(0, 1, 0)))), 1.0f, 1e-6f)
        << "the body's own yaw";
    if (t < 200 && g.figures.nameplate_sprites.contains(id)) {
      const NodeHandle plate = g.figures.nameplate_sprites.at(id);
      ASSERT_TRUE(graph.try_get_node(plate));
      EXPECT_EQ(local_position(graph, plate), root + glm::vec3(0.0f, 2.1f, 0.0f));
      ++plated;
    }
    // The target the smoothing chases, at this frame's render tick.
    const PlayerSnapshot target = Game::interp_remote_pose(g.interp.interp_tracks.at(id).buffer,
                                                           g.interp.smoothed_render_clock->second);
    if (t > 96) worst_lag = std::max(worst_lag, glm::length(target.position - root));
    ++drawn;
  }
  EXPECT_GT(drawn, 300u);
  EXPECT_GT(plated, 100u) << "the peer's nameplate rides above it";
  // Walking at a steady pace the drawn body keeps within a few centimetres of its target.
  EXPECT_LT(worst_lag, 0.1f);
  EXPECT_GT(glm::length(local_position(graph, body->root) - start), 3.0f) << "the peer really walked";
  EXPECT_EQ(local_position(graph, squatter), glm::vec3(0.0f));

  // The frame: from behind and above the peer's shoulder, toward where it walks.
  const glm::vec3 at = local_position(graph, body->root);
  const glm::vec3 eye = at + glm::vec3(-2.2f, 2.6f, -3.4f);
  const glm::vec3 look = glm::normalize(at + glm::vec3(0.0f, 1.2f, 0.0f) - eye);
  const glm::quat facing = glm::angleAxis(std::atan2(look.x, look.z), glm::vec3(0, 1, 0)) *
                           glm::angleAxis(std::asin(-look.y), glm::vec3(1, 0, 0));
  if (graph.try_get_node(g.camera)) graph.remove_node(g.camera);
  g.camera = NodeHandle();
  const NodeHandle plate2 = spawn_pose_arrow(graph, torvu::Color::opaque(255, 220, 0), 0.6f, 0.06f);
  g.figures.nameplate_sprites[id] = plate2;
  torvu::CameraBuilder(
      torvu::BaseBuilder().with_name("Camera").with_local_transform(
          torvu::TransformBuilder().with_local_position(eye).with_local_rotation(facing).build()))
      .build(graph);
  {
    auto context = hook_context();
    g.before_rendering(context);
  }
  EXPECT_EQ(local_position(graph, plate2), local_position(graph, body->root) + glm::vec3(0.0f, 2.1f, 0.0f));
  constexpr torvu::u32 kWidth = 480, kHeight = 270;
  scene.update(glm::vec2(kWidth, kHeight), 1.0f / 192.0f, {});
  std::string error;
  const auto rgba = map_test::render_scenes(server, c.e.engine.scenes.pool, kWidth, kHeight, error);
  ASSERT_EQ(rgba.size(), usize{kWidth} * kHeight * 4) << error;
  EXPECT_NE(map_test::write_png(rgba, kWidth, kHeight,
                                es() ? "remote_player_smoothed_es" : "remote_player_smoothed"),
            "");
}

// The drawn body's root has one writer in a frame, the render smoothing: the update and the
// frame pass before it leave the root where they found it, and the smoothing puts it at the drawn
// position with the body's own yaw.
TEST_F(RemoteSmoothingFrame, APeersRootIsPlacedOnlyByTheRenderSmoothing) {
  PeerOnLoopback l;
  ASSERT_NO_FATAL_FAILURE(l.join());
  JoinClient& c = l.c;
  const PlayerId id = l.id;
  Game& g = c.game;
  torvu::Graph& graph = l.scene().graph;

  const glm::vec3 kUntouched(-123.0f, 45.0f, 678.0f);
  const glm::quat kUntouchedTurn = glm::angleAxis(2.0f, glm::vec3(0, 1, 0));
  usize checked = 0;
  for (int t = 0; t < 192; ++t) {
    ASSERT_NO_FATAL_FAILURE(l.walk(t, false));
    const game::CharacterInstance* before = g.character_manager->find(id);
    const NodeHandle root = before != nullptr ? before->root : NodeHandle();
    if (before != nullptr) {
      torvu::Transform& at = (*graph.try_get_node_mut(root))->base_mut().local_transform_mut();
      at.set_position(kUntouched);
      at.set_rotation(kUntouchedTurn);
    }
    c.step();
    {
      auto context = c.e.context();
      g.post_update(context);
    }
    const game::CharacterInstance* body = g.character_manager->find(id);
    if (before != nullptr && body != nullptr && body->root == root) {
      const torvu::Transform& at = (*graph.try_get_node(root))->base().local_transform();
      EXPECT_EQ(at.position().get(), kUntouched) << "the update moved the root at frame " << t;
      EXPECT_EQ(at.rotation().get(), kUntouchedTurn) << "the update turned the root at frame " << t;
    }
    {
      auto context = c.e.context();
      g.before_rendering(context);
    }
    if (before == nullptr || body == nullptr || body->root != root || !g.interp.interp_tracks.contains(id) ||
        !g.interp.interp_tracks.at(id).rendered)
      continue;
    const torvu::Transform& at = (*graph.try_get_node(root))->base().local_transform();
    EXPECT_EQ(at.position().get(), g.interp.interp_tracks.at(id).rendered->second) << "frame " << t;
    EXPECT_NEAR(std::abs(glm::dot(at.rotation().get(), glm::angleAxis(body->body_yaw, glm::vec3(0, 1, 0)))), 1.0f,
                1e-6f);
    ++checked;
  }
  EXPECT_GT(checked, 150u);
}

// What is drawn above or at a drawn body has one writer in a frame too: the update leaves the
// nameplate and the debug cylinder where it found them, and the smoothing puts them at the drawn
// position (the plate above it).
TEST_F(RemoteSmoothingFrame, APeersNameplateAndCylinderArePlacedOnlyByTheRenderSmoothing) {
  struct Marker {
    std::string_view name;
    std::unordered_map<PlayerId, NodeHandle> RemoteFigures::*nodes;
    f32 rise;
  };
  const Marker markers[] = {
      {"nameplate", &RemoteFigures::nameplate_sprites, nameplate::kHeight},
      {"debug cylinder", &RemoteFigures::debug_cylinders, 0.0f},
  };
  PeerOnLoopback l;
  ASSERT_NO_FATAL_FAILURE(l.join());
  JoinClient& c = l.c;
  const PlayerId id = l.id;
  Game& g = c.game;
  g.config.debug_cylinder_players = true;
  torvu::Graph& graph = l.scene().graph;

  const glm::vec3 kUntouched(-123.0f, 45.0f, 678.0f);
  usize checked[2] = {0, 0};
  for (int t = 0; t < 192; ++t) {
    ASSERT_NO_FATAL_FAILURE(l.walk(t, false));
    const bool drawn = g.interp.interp_tracks.contains(id) && g.interp.interp_tracks.at(id).rendered;
    NodeHandle before[2];
    for (usize m = 0; m < 2; ++m) {
      const auto& nodes = g.figures.*markers[m].nodes;
      const auto found = nodes.find(id);
      if (found == nodes.end() || !graph.try_get_node(found->second)) continue;
      before[m] = found->second;
      (*graph.try_get_node_mut(before[m]))->base_mut().local_transform_mut().set_position(kUntouched);
    }
    c.step();
    {
      auto context = c.e.context();
      g.post_update(context);
    }
    bool same[2] = {false, false};
    for (usize m = 0; m < 2; ++m) {
      const auto& nodes = g.figures.*markers[m].nodes;
      same[m] = before[m].is_some() && nodes.contains(id) && nodes.at(id) == before[m];
      if (same[m] && drawn) {
        EXPECT_EQ(local_position(graph, before[m]), kUntouched)
            << "the update moved the " << markers[m].name << " at frame " << t;
      }
    }
    {
      auto context = c.e.context();
      g.before_rendering(context);
    }
    if (!drawn) continue;
    const glm::vec3 at = g.interp.interp_tracks.at(id).rendered->second;
    for (usize m = 0; m < 2; ++m) {
      if (!same[m]) continue;
      EXPECT_EQ(local_position(graph, before[m]), glm::vec3(at.x, at.y + markers[m].rise, at.z))
          << markers[m].name << " at frame " << t;
      ++checked[m];
    }
  }
  EXPECT_GT(checked[0], 150u) << "nameplate";
  EXPECT_GT(checked[1], 150u) << "debug cylinder";
}

}  // namespace
}  // namespace varlen::client::join_test
