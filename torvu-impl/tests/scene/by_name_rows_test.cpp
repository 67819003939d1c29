// Named cases of by-name writes on scene types: clamping setters, read-only fields, caches.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "torvu-impl/scene/camera.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/transform.hpp"
#include "torvu-math/rect.hpp"

namespace torvu::by_name_rows_test {
namespace {

// The callback count guards against a set_field that returns without reporting: the check inside
// the callback would then simply not run and the case would pass. The name is printed because
// several cases share this helper.
void set_ok(ReflectMut value, std::string_view name, ReflectBox offered) {
  int calls = 0;
  value.set_field(name, std::move(offered), [&](SetFieldResult r) {
    ++calls;
    EXPECT_TRUE(r.has_value()) << name;
  });
  EXPECT_EQ(calls, 1);
}

TEST(ByNameRows, AViewportIsClampedComponentByComponent) {
  Camera camera;
  // The negative origin rises to 0, 0.2 and 0.5 are already in range, and the size 1.5 drops to 1.
  set_ok(ReflectMut::of(camera), "viewport", make_reflect_box(Rect<f32>(-0.5f, 0.2f, 1.5f, 0.5f)));
  EXPECT_EQ(camera.viewport.get(), Rect<f32>(0.0f, 0.2f, 1.0f, 0.5f));
}

TEST(ByNameRows, AReadOnlyFieldIsSetLikeAnyOther) {
  Graph graph;
  set_ok(ReflectMut::of(graph), "instance_id_map", make_reflect_box(EngineMap<SceneNodeId, Handle<Node>>{}));
}

TEST(ByNameRows, TransformSettersLeaveNoStaleCache) {
  Transform transform;
  (void)transform.matrix();
  // The matrix call above has cleared the dirty flag. Without that, the later dirty check would
  // pass even if the setter did nothing.
  ASSERT_FALSE(transform.is_dirty());
  set_ok(ReflectMut::of(transform), "local_position", make_reflect_box(glm::vec3(1.0f, 2.0f, 3.0f)));
  EXPECT_TRUE(transform.is_dirty());
  EXPECT_EQ(transform.matrix()[3], glm::vec4(1.0f, 2.0f, 3.0f, 1.0f));

  // 1.5707964 radians is a quarter turn about Z.
  const glm::quat quarter = glm::angleAxis(1.5707964f, glm::vec3(0.0f, 0.0f, 1.0f));
  set_ok(ReflectMut::of(transform), "post_rotation", make_reflect_box(quarter));
  EXPECT_EQ(transform.post_rotation_matrix(), build_post_rotation_matrix(quarter));
}

}  // namespace
}  // namespace torvu::by_name_rows_test
