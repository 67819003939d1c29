// The road of a generated map: written as GLB, loaded through the resource manager's glTF loader,
// instantiated into a scene, given trimesh colliders made from its mesh nodes, stepped once, and
// then probed with rays and a player-sized cylinder whose hits must land on the expected shapes
// at the expected distances.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <vector>

#include <glm/geometric.hpp>

#include "torvu-core/log.hpp"
#include "torvu-core/task_pool.hpp"
#include "torvu-impl/import/model/model_loader.hpp"
#include "torvu-impl/physics/cast.hpp"
#include "torvu-impl/physics/collider/collider.hpp"
#include "torvu-impl/physics/native_shape.hpp"
#include "torvu-impl/physics/placement.hpp"
#include "torvu-impl/physics/rigidbody/rigid_body.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/model.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-impl/scene/shape_sources.hpp"
#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-resource/manager.hpp"
#include "varlen-tools/glb_writer.hpp"
#include "torvu-test/scratch_folder.hpp"

namespace varlen::tools::map_integration_test {
namespace {

using namespace torvu;

// Floor top at y = 0; a wall whose -X face is at x = 10; a crate turned 45° about Y; a ramp
// climbing from y = 0 at x = -4 to y = 2 at x = 4 over z 8..12; two spawn markers.
constexpr std::string_view kProbeMap = R"(
map probe
box material_concrete_floor size 40 1 40 at 0 -0.5 0
box material_concrete_wall  size 1 4 20  at 10.5 2 0
box material_wood_crate     size 2 2 2   at -5 1 -5  rot 0 45 0
ramp material_concrete_ramp size 8 2 4   at 0 1 10
marker spawn_red_1                       at 0 0 -15
marker spawn_blue_1                      at 0 0 15   rot 0 180 0
)";

// Every node below `root`, the root included, depth first.
std::vector<Handle<Node>> subtree(const Graph& graph, Handle<Node> root) {
  std::vector<Handle<Node>> out, stack{root};
  while (!stack.empty()) {
    const Handle<Node> h = stack.back();
    stack.pop_back();
    out.push_back(h);
    for (Handle<Node> child : graph[h].children()) stack.push_back(child);
  }
  return out;
}

Handle<Node> find_named(const Graph& graph, Handle<Node> root, std::string_view name) {
  for (Handle<Node> h : subtree(graph, root))
    if (graph[h].name() == name) return h;
  return {};
}

// One static body "MapCollision" with one trimesh collider per mesh node, named after the mesh.
void add_map_colliders(Graph& graph, Handle<Node> root) {
  const Handle<Node> body =
      RigidBodyBuilder(BaseBuilder().with_name("MapCollision")).with_body_type(RigidBodyType::Static).build(graph);
  for (Handle<Node> h : subtree(graph, root)) {
    if (graph.try_get_as<Mesh>(h) == nullptr) continue;
    const std::string name(graph[h].name());
    const Handle<Node> collider = ColliderBuilder(BaseBuilder().with_name(name))
                                      .with_shape(ColliderShape::trimesh({GeometrySource{h}}))
                                      .with_friction(0.5f)
                                      .build(graph);
    EXPECT_TRUE(graph.link_nodes(collider, body));
  }
}

class MapIntegration : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_.emplace("varlen-map");
    std::filesystem::create_directories("data");
  }
  void TearDown() override {
    manager_.reset();
    scratch_.reset();
  }

  ResourceManager& manager() {
    if (!manager_) {
      manager_ = std::make_unique<ResourceManager>(std::make_shared<FsResourceIo>(), std::make_shared<TaskPool>(2));
      register_model_resources(*manager_);
      manager_->update_or_load_registry();
    }
    return *manager_;
  }

  // Writes the map, loads it through the manager and instantiates it; the lines the load logged
  // at WARNING or ERROR level are kept.
  void load_map(MapDescription description) {
    description_ = std::move(description);
    const std::filesystem::path path = "data/maps/" + description_.name + "/" + std::string(description_.file_name());
    std::filesystem::create_directories(path.parent_path());
    ASSERT_TRUE(write_map_glb_file(description_, path));

    ResourceManager& resources = manager();
    const auto log = Log::add_listener();
    const ModelResource model = resources.request<Model>(path);
    auto loaded = block_on(model.wait());
    ASSERT_TRUE(loaded) << loaded.error().to_string();
    map_root_ = instantiate_model(model, scene_);
    ASSERT_TRUE(map_root_.is_some());
    while (auto message = log->try_recv())
      if (message->level != LogLevel::Info) complaints_.push_back(message->text);
  }
  // The probe map with colliders, stepped once.
  void load_probe_map() {
    auto description = parse_map_description(kProbeMap);
    ASSERT_TRUE(description) << description.error().to_string();
    load_map(std::move(*description));
    if (HasFatalFailure()) return;
    add_map_colliders(scene_.graph, map_root_);
    scene_.graph.update(glm::vec2(1.0f), 1.0f / 60.0f, {});
  }
  // Every shape is a node of its own name at its place; boxes and ramps are meshes.
  void expect_shapes_as_nodes() {
    const Graph& graph = scene_.graph;
    for (const MapShape& shape : description_.shapes) {
      const Handle<Node> h = find_named(graph, map_root_, shape.name);
      ASSERT_TRUE(h.is_some()) << shape.name;
      EXPECT_EQ(graph.try_get_as<Mesh>(h) != nullptr, has_mesh(shape.kind)) << shape.name;
      EXPECT_LT(glm::distance(graph[h].base().global_position(), shape.position), 1e-5f) << shape.name;
    }
  }

  std::optional<torvu::test::ScratchWorkingFolder> scratch_;
  std::unique_ptr<ResourceManager> manager_;
  MapDescription description_;
  Scene scene_ = Scene::make_new();
  Handle<Node> map_root_;
  std::vector<std::string> complaints_;
};

struct RayCase {
  std::string_view what;
  glm::vec3 origin, direction;
  f32 max_len;
  // Empty when nothing may be hit.
  std::string_view collider;
  f32 toi;
  std::optional<glm::vec3> normal;
};

struct SweepCase {
  std::string_view what;
  glm::vec3 start, velocity;
  f32 max_toi;
  std::string_view collider;
  f32 toi;
  glm::vec3 normal_on_collider;
};

TEST_F(MapIntegration, GeneratedMapLoadsAsNamedNodesWithTrimeshColliders) {
  load_probe_map();
  if (HasFatalFailure()) return;
  expect_shapes_as_nodes();
  EXPECT_EQ(complaints_, std::vector<std::string>{});
  Graph& graph = scene_.graph;
  usize colliders = 0;
  for (Handle<Node> h : subtree(graph, graph.root())) {
    if (const Collider* collider = graph.try_get_as<Collider>(h)) {
      EXPECT_TRUE(collider->native().is_valid()) << graph[h].name();
      ++colliders;
    }
  }
  EXPECT_EQ(colliders, 4u);
}

// The built-in map's names reach the scene unchanged (no duplicates to rename), and the importer
// finds nothing to complain about in the file.
TEST_F(MapIntegration, BuiltInMapImportsCleanly) {
  load_map(default_map());
  if (HasFatalFailure()) return;
  expect_shapes_as_nodes();
  EXPECT_EQ(complaints_, std::vector<std::string>{});
}

TEST_F(MapIntegration, RaysAndAPlayerSizedCylinderHitTheExpectedShapes) {
  load_probe_map();
  if (HasFatalFailure()) return;
  Graph& graph = scene_.graph;

  const glm::vec3 slope_normal = glm::normalize(glm::vec3(-2.0f, 8.0f, 0.0f));
  const RayCase rays[] = {
      {"down onto the floor", {-8, 5, 0}, {0, -1, 0}, 100, "material_concrete_floor", 5.0f, glm::vec3(0, 1, 0)},
      {"into the wall's side", {0, 1, 0}, {2, 0, 0}, 100, "material_concrete_wall", 10.0f, glm::vec3(-1, 0, 0)},
      // The turned crate shows its vertical edge, √2 nearer than an unturned face would be.
      {"onto the turned crate's edge", {-5, 1, 5}, {0, 0, -1}, 100, "material_wood_crate", 10.0f - 1.4142136f,
       std::nullopt},
      {"down onto the ramp's middle", {0, 5, 10}, {0, -1, 0}, 100, "material_concrete_ramp", 4.0f, slope_normal},
      {"level into the rising ramp", {-10, 0.5f, 10}, {1, 0, 0}, 100, "material_concrete_ramp", 8.0f, slope_normal},
      {"along the ramp just above it", {-4, 0.1f, 10}, {8, 2, 0}, 8.2f, "", 0.0f, std::nullopt},
      {"past everything", {0, 1, 0}, {0, 1, 0}, 100, "", 0.0f, std::nullopt},
  };
  std::vector<Intersection> hits;
  for (const RayCase& c : rays) {
    SCOPED_TRACE(c.what);
    RayCastOptions options;
    options.ray_origin = c.origin;
    options.ray_direction = c.direction;
    options.max_len = c.max_len;
    options.sort_results = true;
    graph.physics.cast_ray(options, hits);
    if (c.collider.empty()) {
      EXPECT_TRUE(hits.empty()) << graph[hits.front().collider].name();
      continue;
    }
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(graph[hits.front().collider].name(), c.collider);
    EXPECT_NEAR(hits.front().toi, c.toi, 1e-3f);
    EXPECT_LT(glm::distance(hits.front().position, c.origin + glm::normalize(c.direction) * c.toi), 1e-3f);
    if (c.normal) {
      EXPECT_GT(glm::dot(glm::normalize(hits.front().normal), *c.normal), 0.999f);
    }
  }

  // A player: 1.8 m tall, 0.4 m in radius, its centre 0.9 m above its feet.
  const auto player = physics::NativeShape::cylinder(0.9f, 0.4f);
  ASSERT_TRUE(player);
  const SweepCase sweeps[] = {
      // Feet 0.1 m above the floor, walking +X: the side meets the wall's face at x = 10.
      {"walking into the wall", {5, 1.0f, 0}, {1, 0, 0}, 10, "material_concrete_wall", 4.6f, {-1, 0, 0}},
      // Falling onto the slope: the bottom's uphill rim (x = 0.4, where the ramp is 1.1 high)
      // touches first, with the centre at 2.0.
      {"falling onto the ramp", {0, 5, 10}, {0, -1, 0}, 10, "material_concrete_ramp", 3.0f, slope_normal},
      {"falling onto the floor", {-8, 3, 0}, {0, -2, 0}, 10, "material_concrete_floor", 1.05f, {0, 1, 0}},
  };
  for (const SweepCase& c : sweeps) {
    SCOPED_TRACE(c.what);
    const auto hit = graph.physics.cast_shape(graph, **player, Isometry{c.start, glm::quat(1, 0, 0, 0)}, c.velocity,
                                              c.max_toi, true, ShapeCastFilter{});
    ASSERT_TRUE(hit);
    EXPECT_EQ(graph[hit->collider].name(), c.collider);
    EXPECT_NEAR(hit->toi, c.toi, 0.02f);
    EXPECT_GT(glm::dot(hit->normal_on_collider, c.normal_on_collider), 0.99f);
  }

  // Markers carry no geometry: nothing stands at the spawn points.
  const Handle<Node> spawn = find_named(graph, map_root_, "spawn_red_1");
  RayCastOptions up;
  up.ray_origin = graph[spawn].base().global_position() + glm::vec3(0, 0.01f, 0);
  up.ray_direction = {0, 1, 0};
  graph.physics.cast_ray(up, hits);
  EXPECT_TRUE(hits.empty());
}

}  // namespace
}  // namespace varlen::tools::map_integration_test
