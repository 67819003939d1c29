/*
 * Builds a small client state and runs frames of it for the remote-character tests. The
 * constructor goes from files to objects: the data folder is filled first, then the registry
 * loads, then the scene, the floor and the character manager are made. After that a test writes
 * players and events into g, frame() carries them through update, drawing and a graph step, and
 * the accessors read back characters and log lines.
 */
#include "fx/game/remote_char_support.hpp"

#include "client/fx/game/remote_draw.hpp"

#include "torvu-test/scratch_folder.hpp"
#include "varlen-tools-test/made_data.hpp"

namespace varlen::client::remote_char_test {

// The collider is a node of its own, linked under the body; the handle returned is the body's.
NodeHandle add_box(torvu::Graph& graph, glm::vec3 at, glm::vec3 half, std::string_view name) {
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

const std::filesystem::path& sounds_and_fonts() {
  // Removed with everything in it when the test binary exits.
  static const torvu::test::ScratchFolder folder("varlen-remote-char");
  // Being a static, this runs on the first call only, after folder above it exists; later scenes
  // copy from the files it wrote.
  static const bool filled = [] {
    const std::filesystem::path& path = folder.path();
    const tools::DataPart parts[] = {tools::DataPart::Sounds, tools::DataPart::Fonts};
    auto written = tools::test::place_data_set(path / "data", parts);
    EXPECT_TRUE(written) << (written ? "" : written.error());
    return true;
  }();
  (void)filled;
  return folder.path();
}

RemoteCharScene::RemoteCharScene() {
  app_test::add_client_data(workspace.path());
  // overwrite_existing lets this merge into a data folder that already holds files of the same
  // name, which would be an error otherwise.
  std::filesystem::copy(sounds_and_fonts() / "data", workspace.path() / "data",
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  e.load_registry();
  g.settings = GameSettings::make_default();
  g.connection.my_player_id = PlayerId(1);
  g.roster.local_team = game::Team::Red;
  g.scene = e.engine.scenes.add(torvu::Scene::make_new());
  torvu::Graph& graph = this->graph();
  g.camera = torvu::CameraBuilder(torvu::BaseBuilder().with_name("Camera")).build(graph);
  // Centre at -0.5 with a half height of 0.5 puts the top face at y = 0, the height add() gives
  // players by default.
  add_box(graph, glm::vec3(0.0f, -0.5f, 0.0f), glm::vec3(40.0f, 0.5f, 40.0f), "Floor");
  auto manager = game::CharacterManager::new_with_cosmetics(e.engine.resource_manager);
  EXPECT_TRUE(manager) << (manager ? "" : manager.error());
  if (manager) g.character_manager.emplace(std::move(*manager));
  graph.update(glm::vec2(1.0f), 1.0f / 60.0f, {});
}

RemoteCharScene::~RemoteCharScene() = default;

torvu::Scene& RemoteCharScene::scene() { return e.engine.scenes.pool.borrow_mut(g.scene); }
torvu::Graph& RemoteCharScene::graph() { return scene().graph; }

// The graph steps last, so it works on the positions the two calls before it have set. The drawing
// reads the clock in run_services, which dt does not move.
void RemoteCharScene::frame(f32 dt) {
  g.update_remote_characters(scene(), e.engine.resource_manager, dt);
  // As before a redraw: the characters placed where they are drawn.
  draw_remote_players(g.interp, g.remote_anims, g.figures, g.remote,
                      RemoteDrawFrame{.graph = &graph(),
                                      .now = g.run_services.monotonic_clock(),
                                      .presents_characters = g.presents_characters,
                                      .characters = g.character_manager.get()});
  graph().update(glm::vec2(1.0f), dt, {});
}

void RemoteCharScene::frames(int n, f32 dt) {
  for (int i = 0; i < n; ++i) frame(dt);
}

// An id already present is overwritten. The reference is to the stored entry, so a test can go on
// changing the player through it.
proto::NetworkPlayer& RemoteCharScene::add(game::u32 id, glm::vec3 at, game::Team team) {
  proto::NetworkPlayer p = snapshot_test::net_player(id, at);
  p.team = team;
  p.is_grounded = true;
  return g.remote.remote_players[PlayerId(id)] = p;
}

game::CharacterInstance* RemoteCharScene::character(game::u32 id) { return g.character_manager->find(PlayerId(id)); }

std::vector<std::string> RemoteCharScene::lines(std::string_view target, Level level) const {
  return log.messages(level, target);
}

// A line counts once, however often it contains part.
usize RemoteCharScene::count_lines(std::string_view target, std::string_view part, Level level) const {
  usize n = 0;
  for (const std::string& line : lines(target, level)) n += line.find(part) != std::string::npos;
  return n;
}

}  // namespace varlen::client::remote_char_test
