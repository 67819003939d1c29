/*
 * Checks how light visibility is remembered per observer cell and per scene. Positions are first
 * turned into integer cell keys; an observer's cache then files GPU query answers under the cell
 * and the light, and an outer map holds one such cache for each pair of scene and observer. An
 * answer travels from begin_query through the draw and end_query to a later update, which is where
 * the stored state changes. Only the query test needs a GL context.
 */
#include "torvu-impl/renderer/visibility.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "torvu-core/log.hpp"
#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-impl/renderer/cache/geometry_cache.hpp"
#include "torvu-impl/renderer/cache/shader_cache.hpp"
#include "torvu-impl/renderer/cache/uniform.hpp"
#include "torvu-impl/scene/pivot.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-impl/scene/surface_primitives.hpp"
#include "torvu-test/expect_panic.hpp"

namespace torvu::visibility_test {
namespace {

TEST(VisibilityCells, KeysRoundHalvesAwayFromZeroAndSaturate) {
  struct Case {
    glm::vec3 position;
    VisibilityCellKey key;
  };
  const f32 nan = std::nanf("");
  const Case cases[] = {
      {{0.24f, -0.24f, 0.0f}, {0, 0, 0}},
      {{0.25f, -0.25f, 0.5f}, {1, -1, 1}},
      {{1.74f, 1.75f, -1.75f}, {3, 4, -4}},
      {{nan, 1e30f, -1e30f}, {0, std::numeric_limits<i32>::max(), std::numeric_limits<i32>::min()}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(visibility_cell_key(c.position, ObserverVisibilityCache::kGranularity), c.key)
        << c.position.x << " " << c.position.y << " " << c.position.z;
  }
}

TEST(VisibilityCells, EndWithoutBeginStops) {
  ObserverVisibilityCache cache(glm::vec3(0.0f));
  EXPECT_PANIC(cache.end_query(), "begin_query/end_query calls mismatch!");
}

// All writes and tests are off, so a draw changes no pixel yet its samples still count for the
// query. The vertex shader stretches x and y from 0..1 to -1..1. The raw literal ends at the first
// closing parenthesis followed by a double quote, so the shader text must not contain that pair.
constexpr std::string_view kCounterShader = R"((
    name: "Counter",
    resources: [(name: "properties", kind: PropertyGroup([(name: "unused", kind: Float())]), binding: 0)],
    passes: [
        (
            name: "Primary",
            draw_parameters: DrawParameters(
                cull_face: None,
                color_write: ColorMask(red: false, green: false, blue: false, alpha: false),
                depth_write: false,
                stencil_test: None,
                depth_test: None,
                blend: None,
                stencil_op: StencilOp(fail: Keep, zfail: Keep, zpass: Keep, write_mask: 0xFFFF_FFFF),
            ),
            vertex_shader: r#"layout(location = 0) in vec3 vertexPosition;
                void main() { gl_Position = vec4(vertexPosition.xy * 2.0 - 1.0, 0.0, 1.0); }"#,
            fragment_shader: r#"out vec4 FragColor; void main() { FragColor = vec4(1.0); }"#,
        ),
    ],
))";

class VisibilityQueryTest : public test::GlTest {};

// Queries move a light's state towards visible only, are answered in a later update, and belong
// to the cell the observer stood in when they began.
TEST_F(VisibilityQueryTest, AnswersMoveStatesTowardsVisible) {
  auto target = server->create_2d_render_target("Target", PixelKind::RGBA8, 8, 8).value();
  auto fb = server->create_frame_buffer(std::nullopt, {Attachment::color(target)}).value();
  auto quad = geometry_buffer_from_surface_data("Quad", make_unit_xy_quad(), *server).value();
  auto shader = RenderPassContainer::from_str(*server, kCounterShader).value();
  UniformBufferCache uniforms;
  // No node stands behind this handle; the cache uses it only to tell lights apart.
  const Handle<Node> light(3, 1);
  const glm::vec3 here(0.1f, 0.0f, 0.0f);
  ObserverVisibilityCache cache(here);
  // `covered` draws into the frame inside the query; without it nothing passes.
  auto query = [&](bool covered) {
    ASSERT_TRUE(cache.begin_query(*server, here, light).has_value());
    if (covered) {
      const std::array<NamedValue<GpuResourceBinding>, 0> none{};
      ASSERT_TRUE(shader.run_pass(ImmutableString("Primary"), *fb, *quad, Rect<i32>(0, 0, 8, 8), none, *server,
                                  uniforms, ElementRange::full())
                      .has_value());
    }
    cache.end_query();
  };
  EXPECT_EQ(cache.visibility_info(here, light), nullptr);
  query(false);
  ASSERT_NE(cache.visibility_info(here, light), nullptr);
  EXPECT_EQ(*cache.visibility_info(here, light), Visibility::Undetermined);
  // Waits for the GPU, so that the update below finds the answer ready; until then the state stays
  // Undetermined.
  server->finish();
  cache.update(here);
  EXPECT_TRUE(cache.pending_queries().empty());
  EXPECT_EQ(*cache.visibility_info(here, light), Visibility::Invisible);
  query(true);
  server->finish();
  cache.update(here);
  EXPECT_EQ(*cache.visibility_info(here, light), Visibility::Visible);
  // An empty query after a visible one must not take the light back to Invisible.
  query(false);
  server->finish();
  cache.update(here);
  EXPECT_EQ(*cache.visibility_info(here, light), Visibility::Visible);
  // Half a unit along one axis is another cell, which knows nothing yet.
  EXPECT_EQ(cache.visibility_info(here + glm::vec3(0.5f, 0.0f, 0.0f), light), nullptr);
  // A hundred units away the old cell is forgotten.
  cache.update(here + glm::vec3(0.0f, 99.5f, 0.0f));
  // Still one cell: neither the failed lookup half a unit away nor the update from a new position
  // has added one.
  EXPECT_EQ(cache.cells().size(), 1u);
  cache.update(here + glm::vec3(0.0f, 100.0f, 0.0f));
  EXPECT_TRUE(cache.cells().empty());
}

// Two scenes whose cameras have the same handle keep apart what they learnt; a removed camera's
// cache goes at its scene's next update, and only its scene's caches are touched.
TEST(VisibilityCaches, KeyedBySceneAndObserver) {
  Scene first = Scene::make_new();
  Scene second = Scene::make_new();
  const Handle<Node> a = PivotBuilder(BaseBuilder().with_name("A")).build(first.graph);
  const Handle<Node> b = PivotBuilder(BaseBuilder().with_name("B")).build(second.graph);
  // The rest proves something only if the handles are equal, which two new graphs built alike
  // give.
  ASSERT_EQ(a, b);
  Pool<Scene> scenes;
  const Handle<Scene> s1 = scenes.spawn(std::move(first));
  const Handle<Scene> s2 = scenes.spawn(std::move(second));
  VisibilityCache caches;
  ObserverVisibilityCache& one = caches.get_or_register(s1, a, glm::vec3(0.0f));
  ObserverVisibilityCache& two = caches.get_or_register(s2, b, glm::vec3(0.0f));
  EXPECT_NE(&one, &two);
  // A second registration returns the existing cache and ignores the new position. Comparing
  // addresses also shows that adding the other scene's cache did not move this one.
  EXPECT_EQ(&caches.get_or_register(s1, a, glm::vec3(5.0f)), &one);
  EXPECT_EQ(caches.size(), 2u);
  scenes.borrow_mut(s1).graph.remove_node(a);
  // The camera of s1 is already gone here, but updating s2 must leave its cache in place.
  caches.update(s2, scenes.borrow(s2).graph);
  EXPECT_EQ(caches.size(), 2u);
  caches.update(s1, scenes.borrow(s1).graph);
  EXPECT_EQ(caches.size(), 1u);
  EXPECT_EQ(caches.find(s1, a), nullptr);
  EXPECT_NE(caches.find(s2, b), nullptr);
  // The predicate names the scenes to keep; s1 has no cache left, so refusing s2 empties the map.
  caches.retain_scenes([&](Handle<Scene> h) { return h != s2; });
  EXPECT_EQ(caches.size(), 0u);
}

}  // namespace
}  // namespace torvu::visibility_test
