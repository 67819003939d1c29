/*
 * Runs three passes over a mesh subtree, one that repairs tangents, one that recalculates normals
 * and one that converts materials, and checks what they leave in the scene graph. The fixture
 * builds a fresh scene for each test, so a pass that edits geometry or materials cannot affect the
 * next test. Passes start at first_, while several checks read second_, which proves that they
 * descend to linked nodes. The helpers build triangles and materials whose starting values differ
 * from the expected results, so a pass that did nothing would be noticed.
 */
#include "game/mesh_fixups.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "torvu-core/log.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-material/built_in_shader.hpp"
#include "torvu-material/material.hpp"

namespace varlen::game::mesh_fixups_test {

using torvu::StaticVertex;

// Needs at least three tangents, because they are indexed 0 to 2 without a check. The triangle
// lies in the y = 0 plane, so its true flat normal points along y, up or down.
torvu::SurfaceResource triangle_data(std::vector<glm::vec4> tangents) {
  std::vector<StaticVertex> vertices(3);
  vertices[0].position = {0, 0, 0};
  vertices[1].position = {1, 0, 0};
  vertices[2].position = {0, 0, 1};
  for (usize i = 0; i < 3; ++i) {
    // The stored normal lies in the triangle's own plane and has y = 0, so a y of ±1 read later
    // can only come from recalculation.
    vertices[i].normal = {1, 0, 0};  // wrong on purpose
    vertices[i].tangent = tangents[i];
  }
  auto buffer = torvu::VertexBuffer::from_vertices(std::span<const StaticVertex>(vertices));
  EXPECT_TRUE(buffer);
  torvu::TriangleBuffer triangles;
  triangles.triangles.push_back(torvu::TriangleDefinition{{0, 2, 1}});
  return torvu::SurfaceResource::new_embedded(torvu::SurfaceData(std::move(*buffer), std::move(triangles)));
}

// Each call makes a separate material resource, so surfaces share one only when they are given the
// same handle. The colour is there to be kept by the conversion, the metallic value to be lost,
// and the texture binding is deliberately empty.
torvu::UntypedResource gltf_like_material() {
  torvu::Material m = torvu::Material::from_shader(torvu::standard_shader().resource);
  m.bind("diffuseTexture", torvu::MaterialResourceBinding(std::optional<torvu::Resource<torvu::Texture>>()));
  m.try_get_or_insert_property_group(torvu::kMaterialPropertiesGroup)
      .set_property("diffuseColor", glm::vec4(1, 0.5f, 0.25f, 1));
  m.try_get_or_insert_property_group(torvu::kMaterialPropertiesGroup).set_property("metallic", 0.9f);
  return torvu::UntypedResource::new_embedded(std::make_unique<torvu::Material>(std::move(m)));
}

class MeshFixups : public ::testing::Test {
 protected:
  // A pivot with two meshes below it: one with two surfaces sharing a material.
  void SetUp() override {
    shared_material_ = gltf_like_material();
    // One NaN component is enough to condemn the whole tangent, although the other three are
    // finite.
    const glm::vec4 nan4{0.5f, NAN, 0, 1};
    std::vector<torvu::Surface> a;
    // Covers one tangent to replace and two finite ones to leave alone: a zero vector and one with
    // w = -1.
    a.emplace_back(triangle_data({nan4, {0, 0, 0, 0}, {1, 0, 0, -1}}), shared_material_);
    // Adds one infinite tangent, which brings the number of replacements under first_ to two.
    a.emplace_back(triangle_data({{0, 1, 0, 1}, {INFINITY, 0, 0, 1}, {0, 1, 0, 1}}), shared_material_);
    first_ =
        torvu::MeshBuilder(torvu::BaseBuilder().with_name("a")).with_surfaces(std::move(a)).build(graph());
    std::vector<torvu::Surface> b;
    // Holds finite tangents only, and its own material, so the tangent pass has no reason to touch
    // this mesh.
    b.emplace_back(triangle_data({{0, 1, 0, 1}, {0, 1, 0, 1}, {0, 1, 0, 1}}), gltf_like_material());
    second_ =
        torvu::MeshBuilder(torvu::BaseBuilder().with_name("b")).with_surfaces(std::move(b)).build(graph());
    (void)graph().link_nodes(second_, first_);
  }
  torvu::Graph& graph() { return scene_.graph; }
  // Reads the value back from the vertex buffer itself. The handle must name a mesh, and the
  // surface and vertex must exist, since no step here is checked.
  glm::vec4 tangent(NodeHandle mesh, usize surface, u32 vertex) {
    auto data = graph().try_get_as<torvu::Mesh>(mesh)->surfaces.get()[surface].data.get().data_ref();
    return *data->vertex_buffer.read_vec4(vertex, torvu::VertexAttributeUsage::Tangent);
  }

  // Owns the graph that both node handles below refer to, so the handles mean something only
  // together with this scene.
  torvu::Scene scene_ = torvu::Scene::make_new();
  torvu::UntypedResource shared_material_;
  NodeHandle first_, second_;
};

TEST_F(MeshFixups, NonFiniteTangentsAreReplaced) {
  // Listening starts before the pass runs, so that its report is waiting in the queue when the
  // test reads it.
  const auto log = torvu::Log::add_listener();
  torvu::Log::set_level_enabled(torvu::LogLevel::Info, true);
  sanitize_tangents_in_subtree(graph(), first_);
  // The replacement is a complete fixed tangent: the finite 0.5 in x is not kept.
  EXPECT_EQ(tangent(first_, 0, 0), glm::vec4(1, 0, 0, 1));
  EXPECT_EQ(tangent(first_, 0, 1), glm::vec4(0, 0, 0, 0));  // finite, kept however short
  EXPECT_EQ(tangent(first_, 0, 2), glm::vec4(1, 0, 0, -1));
  EXPECT_EQ(tangent(first_, 1, 1), glm::vec4(1, 0, 0, 1));
  // These tangents point along y, unlike the replacement value, so an unwanted overwrite would
  // show.
  EXPECT_EQ(tangent(second_, 0, 0), glm::vec4(0, 1, 0, 1));
  bool reported = false;
  // Drains the queue to its end instead of stopping at the match, so the line count further down
  // starts from nothing.
  while (auto m = log->try_recv())
    reported |= m->text == "sanitize_tangents_in_subtree: replaced 2 NaN/Inf tangents\n";
  EXPECT_TRUE(reported);
  // A subtree without meshes changes nothing and logs nothing.
  const NodeHandle empty = torvu::MeshBuilder(torvu::BaseBuilder()).build(graph());
  // The node was built with no surfaces, so the number of replacements is zero.
  sanitize_tangents_in_subtree(graph(), empty);
  usize lines = 0;
  while (log->try_recv()) ++lines;
  EXPECT_EQ(lines, 0u);
}

// Geometry that a pass changes counts as modified; geometry it leaves alone (a second pass, or a
// surface whose tangents were all finite) keeps its count.
TEST_F(MeshFixups, OnlyTheSurfacesAPassChangesCountAModification) {
  // Looks the counter up again on every call, so the values before and after a pass are
  // independent readings.
  const auto count = [&](NodeHandle mesh, usize surface) {
    return graph().try_get_as<torvu::Mesh>(mesh)->surfaces.get()[surface].data.get().data_ref()->vertex_buffer.modifications_counter;
  };
  // The order matters: start and after are filled by walking this array and are indexed the same
  // way.
  const std::pair<NodeHandle, usize> surfaces[] = {{first_, 0}, {first_, 1}, {second_, 0}};
  std::vector<torvu::u64> start;
  for (const auto& [mesh, surface] : surfaces) start.push_back(count(mesh, surface));
  sanitize_tangents_in_subtree(graph(), first_);
  // Only growth is required, so the pass may raise the counter by more than one for a surface.
  EXPECT_GT(count(first_, 0), start[0]);
  EXPECT_GT(count(first_, 1), start[1]);
  EXPECT_EQ(count(second_, 0), start[2]);
  std::vector<torvu::u64> after;
  for (const auto& [mesh, surface] : surfaces) after.push_back(count(mesh, surface));
  // The first pass left only finite tangents, so this one finds nothing to replace and all three
  // counters must stand still.
  sanitize_tangents_in_subtree(graph(), first_);
  for (usize i = 0; i < std::size(surfaces); ++i) EXPECT_EQ(count(surfaces[i].first, surfaces[i].second), after[i]) << i;
}

TEST_F(MeshFixups, NormalsAreRecomputedFlat) {
  // Starts at first_, but the normal is read from second_, so the test also covers the descent.
  recalculate_normals_in_subtree(graph(), first_);
  auto data = graph().try_get_as<torvu::Mesh>(second_)->surfaces.get()[0].data.get().data_ref();
  const glm::vec3 n = *data->vertex_buffer.read_vec3(0, torvu::VertexAttributeUsage::Normal);
  // The absolute value accepts either winding, since up and down are both perpendicular to the
  // triangle.
  EXPECT_NEAR(std::fabs(n.y), 1.0f, 1e-5f);
  EXPECT_TRUE(graph().try_get_as<torvu::Mesh>(first_)->is_local_bounding_box_dirty());
}

TEST_F(MeshFixups, MaterialsBecomeStandardOnesKeepingTexturesAndColour) {
  convert_gltf_materials_to_standard_in_subtree(graph(), first_);
  const auto& surfaces = graph().try_get_as<torvu::Mesh>(first_)->surfaces.get();
  // The conversion also turns shadow casting off, on the starting mesh and on the one linked to
  // it.
  EXPECT_FALSE(graph()[first_].base().cast_shadows());
  EXPECT_FALSE(graph()[second_].base().cast_shadows());
  // Two surfaces that shared a material now have two new ones.
  EXPECT_NE(surfaces[0].material.get(), shared_material_);
  // Conversion works per surface, not per material, so former sharing is not preserved.
  EXPECT_NE(surfaces[0].material.get(), surfaces[1].material.get());
  // Must stay alive as long as fresh is used, because fresh refers to data reached through this
  // lock.
  auto guard = surfaces[0].material.get().lock();
  const auto& fresh = static_cast<const torvu::Material&>(guard->state.as_ok()->data.get());
  const auto group = fresh.bindings().find(torvu::ImmutableString(torvu::kMaterialPropertiesGroup));
  ASSERT_NE(group, fresh.bindings().end());
  const torvu::MaterialPropertyGroup* properties = group->second.as_property_group();
  ASSERT_TRUE(properties);
  ASSERT_TRUE(properties->property("diffuseColor"));
  EXPECT_EQ(*properties->property("diffuseColor")->as<glm::vec4>(), glm::vec4(1, 0.5f, 0.25f, 1));
  // Only chosen properties are carried over; the 0.9 set on the source material must not turn up
  // here.
  EXPECT_FALSE(properties->property("metallic"));
  // The diffuse binding held no texture, so none is bound.
  EXPECT_EQ(fresh.bindings().count(torvu::ImmutableString("diffuseTexture")), 0u);
}

}  // namespace varlen::game::mesh_fixups_test
