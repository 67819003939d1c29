/*
 * Spawns debug geometry into a fresh scene graph and reads it back: a pose arrow, axis cubes and
 * swaying foliage columns, plus the segmented cylinder built directly as surface data. Meshes are
 * found again by node name or handle, then their transforms, vertices and material properties are
 * compared with worked values. Where log lines are checked, the capture sink is created before the
 * spawn call, so that it receives the lines that call writes.
 */
#include "client/showcase/showcase.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "game/log.hpp"
#include "game/scalars.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-impl/scene/surface.hpp"
#include "torvu-impl/scene/surface_data.hpp"
#include "torvu-material/material.hpp"

namespace varlen::client {
namespace showcase_test {

using game::f32;
using game::u32;
using game::usize;

using Level = game::log::Level;

const torvu::Mesh& mesh_named(const torvu::Graph& graph, std::string_view name) {
  auto found =
      graph.find(graph.root(), [&](const torvu::Node& n) { return n.base().name().as_str() == name; });
  EXPECT_TRUE(found.has_value()) << name;
  const torvu::Mesh* mesh = found ? found->second->cast<torvu::Mesh>() : nullptr;
  if (mesh == nullptr) ADD_FAILURE() << name << " is not a mesh";
  return *mesh;
}

// The y range of a surface's vertices.
std::pair<f32, f32> y_range(const torvu::Surface& surface) {
  const auto data = surface.data.get().data_ref();
  // Starting from the two extremes lets the first vertex replace both. A surface without vertices
  // gives low above high, which no expected range matches. lowest() is needed because min() of a
  // float is the smallest positive normal value.
  f32 low = std::numeric_limits<f32>::max(), high = std::numeric_limits<f32>::lowest();
  for (u32 i = 0; i < data->vertex_buffer.vertex_count; ++i) {
    const f32 y = data->vertex_buffer.read_vec3(i, torvu::VertexAttributeUsage::Position).value().y;
    low = std::min(low, y), high = std::max(high, y);
  }
  return {low, high};
}

// Reads a float property. A missing name or a value of another type gives NaN, which equals
// nothing, so the caller's EXPECT_EQ fails too instead of passing on a default.
f32 float_property(const torvu::Resource<torvu::Material>& material, std::string_view name) {
  const torvu::MaterialProperty* p = material.data_ref()->property(name);
  EXPECT_NE(p, nullptr) << name;
  const f32* v = p ? p->as<f32>() : nullptr;
  return v ? *v : std::numeric_limits<f32>::quiet_NaN();
}

TEST(SpawnPoseArrow, TheShaftTakesTheLengthBeyondTheHeadAndNeverFallsBelowFiveCentimetres) {
  struct Case {
    f32 length, shaft, total;
  };
  // The head takes 0.18, so the shaft is the length less 0.18 with a floor of 0.05. Length 1.0
  // leaves 0.82; length 0.1 would go negative, so the shaft is 0.05 and the arrow 0.23 long, more
  // than was asked for. Length 0.23 lies exactly where the floor begins.
  for (const Case c : {Case{1.0f, 0.82f, 1.0f}, Case{0.1f, 0.05f, 0.23f}, Case{0.23f, 0.05f, 0.23f}}) {
    SCOPED_TRACE(c.length);
    torvu::Scene scene = torvu::Scene::make_new();
    const auto handle =
        spawn_pose_arrow(scene.graph, torvu::Color::from_rgba(255, 0, 0, 255), c.length, 0.02f);
    const torvu::Mesh* mesh = scene.graph[handle].cast<torvu::Mesh>();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(scene.graph[handle].base().name().as_str(), "PoseArrow");
    EXPECT_EQ(mesh->render_path.get(), torvu::RenderPath::Deferred);
    const std::vector<torvu::Surface>& surfaces = mesh->surfaces.get();
    ASSERT_EQ(surfaces.size(), 2u);
    // Surface 0 is the shaft and surface 1 the head; the checks rely on that order. The shaft
    // starts at y = 0, so the arrow grows from its node's origin along +Y.
    EXPECT_NEAR(y_range(surfaces[0]).first, 0.0f, 1e-6f);
    EXPECT_NEAR(y_range(surfaces[0]).second, c.shaft, 1e-6f);
    EXPECT_NEAR(y_range(surfaces[1]).first, c.shaft, 1e-6f) << "the head sits on the shaft";
    EXPECT_NEAR(y_range(surfaces[1]).second, c.total, 1e-6f);
    EXPECT_NE(surfaces[0].material.get(), surfaces[1].material.get()) << "a material each";
  }
}

TEST(SpawnAxisTestCubes, SevenNamedCubesAroundThePlayerAndTheOrangeOneAlongTheView) {
  game::log::CaptureSink log;
  torvu::Scene scene = torvu::Scene::make_new();
  // The view direction is x = -1, z = 0, so the orange cube lands on the same spot as the -X one.
  spawn_axis_test_cubes(scene.graph, glm::vec3(0.0f), -1.0f, 0.0f);
  struct Row {
    const char* name;
    glm::vec3 at;
  };
  // The cubes sit 3 units out from a centre 1.7 above the player. The lower one would be at 1.7 -
  // 3 = -1.3 but is held at 0.1. Rows stand in spawn order, because the log lines are compared as
  // a whole list at the end.
  const Row rows[] = {
      {"axis_+X_red_BACKWARD", {3, 1.7f, 0}}, {"axis_-X_green_FORWARD", {-3, 1.7f, 0}},
      {"axis_+Y_white_UP", {0, 4.7f, 0}},     {"axis_-Y_black_DOWN", {0, 0.1f, 0}},
      {"axis_+Z_magenta_LEFT", {0, 1.7f, 3}}, {"axis_-Z_cyan_RIGHT", {0, 1.7f, -3}},
      {"axis_FWD_orange", {-3, 1.7f, 0}},
  };
  std::vector<std::string> expected_lines;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const torvu::Mesh& mesh = mesh_named(scene.graph, row.name);
    EXPECT_EQ(mesh.base.local_transform().position().get(), row.at);
    EXPECT_EQ(mesh.base.local_transform().scale().get(), glm::vec3(1.5f));
    EXPECT_EQ(mesh.surfaces.get().size(), 1u);
    expected_lines.push_back(
        fmt::format("AXIS_TEST {} at ({:.1f},{:.1f},{:.1f})", row.name, row.at.x, row.at.y, row.at.z));
  }
  EXPECT_EQ(log.messages(Level::Info, "client::game_init"), expected_lines);
}

TEST(SegmentedCylinder, TheVertexRecipeIsExact) {
  for (u32 n : {6u, 10u, 27u}) {
    SCOPED_TRACE(n);
    const torvu::SurfaceData data = make_segmented_cylinder(1.5f, 0.12f, n);
    // Each of the n + 1 rings has 16 vertices, and each of the two caps has its own centre and 16
    // rim vertices, 17 in all. For n = 6 that makes 16 * 7 + 34 = 146 vertices, and 2 * 16 * 6
    // side triangles plus 2 * 16 cap triangles, 224 together.
    EXPECT_EQ(data.vertex_buffer.vertex_count, 16 * (n + 1) + 34);
    EXPECT_EQ(data.geometry_buffer.triangles.size(), 32 * n + 32);
    const auto position = [&](u32 i) {
      return data.vertex_buffer.read_vec3(i, torvu::VertexAttributeUsage::Position).value();
    };
    const auto normal = [&](u32 i) {
      return data.vertex_buffer.read_vec3(i, torvu::VertexAttributeUsage::Normal).value();
    };
    // First vertex after the rings: the top cap's centre. Ring k, column j is vertex 16k + j, and
    // the bottom cap's centre follows 17 vertices after the top one.
    const u32 top = 16 * (n + 1);
    EXPECT_NEAR(position(16 * n + 4).y, 1.5f, 1e-6f);
    EXPECT_NEAR(position(16 + 4).z, 0.12f, 1e-6f) << "a quarter turn round at j = 4";
    EXPECT_EQ(position(top), glm::vec3(0.0f, 1.5f, 0.0f));
    // Cap rims repeat ring positions as separate vertices so that they can carry a straight up or
    // down normal.
    EXPECT_EQ(normal(top + 5), glm::vec3(0, 1, 0));
    EXPECT_EQ(position(top + 17), glm::vec3(0.0f));
    EXPECT_EQ(normal(top + 17 + 3), glm::vec3(0, -1, 0));
    const auto& t = data.geometry_buffer.triangles;
    EXPECT_EQ(t[0].indices, (std::array<u32, 3>{0, 16, 1}));
    EXPECT_EQ(t[31].indices, (std::array<u32, 3>{0, 31, 16})) << "the seam closes on the first column";
    EXPECT_EQ(t[32 * n].indices, (std::array<u32, 3>{top, top + 1, top + 2}));
    // The last two indices are in the opposite order to the top cap's, which turns the winding
    // round so that this cap faces down.
    EXPECT_EQ(t[32 * n + 16].indices, (std::array<u32, 3>{top + 17, top + 19, top + 18}));
  }
}

TEST(SpawnFoliageShowcase, ThreeColumnsWithTheirOwnSwayMaterialsInFrontOfThePlayer) {
  game::log::CaptureSink log;
  torvu::Scene scene = torvu::Scene::make_new();
  const auto materials =
      spawn_foliage_showcase(scene.graph, glm::vec3(1, 2, 3), glm::vec3(0, 0.5f, 1), glm::vec3(-1, 0.3f, 0));
  ASSERT_EQ(materials.size(), 3u);
  EXPECT_NE(materials[0].untyped, materials[1].untyped);
  EXPECT_NE(materials[1].untyped, materials[2].untyped);
  struct Row {
    const char* name;
    f32 height, radius;
    u32 bands;
    glm::vec3 at;
    f32 amplitude, frequency, gamma;
  };
  // The middle column is 4 ahead of the player, at z = 3 + 4 = 7, and the others lie 2 to either
  // side. Right is -x here, so the grass, on the left, is at x = 1 + 2 = 3 and the tree at 1 - 2 =
  // -1. Taller columns get more bands.
  const Row rows[] = {
      {"no_col_foliage_grass", 0.6f, 0.05f, 6, {3, 2, 7}, 0.1f, 2.4f, 1.2f},
      {"no_col_foliage_foliage", 1.5f, 0.12f, 10, {1, 2, 7}, 0.15f, 1.3f, 1.5f},
      {"no_col_foliage_tree", 4.0f, 0.32f, 27, {-1, 2, 7}, 0.25f, 0.55f, 3.0f},
  };
  std::vector<std::string> lines;
  for (usize k = 0; k < 3; ++k) {
    const Row& row = rows[k];
    SCOPED_TRACE(row.name);
    const torvu::Mesh& mesh = mesh_named(scene.graph, row.name);
    EXPECT_EQ(mesh.base.local_transform().position().get(), row.at);
    const torvu::Surface& surface = mesh.surfaces.get().at(0);
    // The returned handle and the mesh's surface must share one material, not hold two equal ones.
    EXPECT_EQ(surface.material.get(), materials[k].untyped);
    {
      const auto data = surface.data.get().data_ref();
      EXPECT_EQ(data->vertex_buffer.vertex_count, 16 * (row.bands + 1) + 34);
      // Vertex 0 is column 0 of the lowest ring, which lies on +x, so its x is the radius.
      EXPECT_NEAR(data->vertex_buffer.read_vec3(0, torvu::VertexAttributeUsage::Position).value().x,
                  row.radius, 1e-6f);
    }
    // The sway wave height has to equal the column's own height, which differs from row to row.
    EXPECT_EQ(float_property(materials[k], "swayWaveHeight"), row.height);
    EXPECT_EQ(float_property(materials[k], "swayAmplitude"), row.amplitude);
    EXPECT_EQ(float_property(materials[k], "swayFrequency"), row.frequency);
    EXPECT_EQ(float_property(materials[k], "swayMaskGamma"), row.gamma);
    EXPECT_EQ(float_property(materials[k], "swayTime"), 0.0f);
    EXPECT_EQ(float_property(materials[k], "metallicFactor"), 0.0f);
    const torvu::MaterialProperty* emission = materials[k].data_ref()->property("emissionStrength");
    // Fatal checks, since the value is dereferenced next: first that the property exists, then
    // that it holds a vector.
    ASSERT_NE(emission, nullptr);
    ASSERT_NE(emission->as<glm::vec3>(), nullptr);
    EXPECT_EQ(*emission->as<glm::vec3>(), glm::vec3(0.0f));
    const torvu::MaterialProperty* wind = materials[k].data_ref()->property("swayWindDir");
    ASSERT_NE(wind, nullptr);
    ASSERT_NE(wind->as<glm::vec2>(), nullptr);
    EXPECT_EQ(*wind->as<glm::vec2>(), glm::vec2(0, 1));
    lines.push_back(fmt::format(
        "FOLIAGE_SHOWCASE {} height={:.1f} at ({:.1f},{:.1f},{:.1f}) amp={:.2f} freq={:.2f} gamma={:.1f}",
        row.name, row.height, row.at.x, row.at.y, row.at.z, row.amplitude, row.frequency, row.gamma));
  }
  EXPECT_EQ(log.messages(Level::Info, "client::game_init"), lines);
}

}  // namespace showcase_test
}  // namespace varlen::client
