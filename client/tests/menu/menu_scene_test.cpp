// The menu backdrop's directional lights.
#include "client/menu/menu_scene.hpp"

#include <gtest/gtest.h>

#include <numbers>

#include <glm/gtc/quaternion.hpp>

#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/light/directional_light.hpp"

namespace varlen::client {
namespace menu_scene_test {

// Checks the rotation given to a menu light and the node built from it. The first two tests call
// light_rotation directly, for the directions that leave the light unturned and for those that
// turn it. The last builds a light in a fresh graph and reads its settings back through the
// returned handle. Rotations are compared by the absolute dot product, because a quaternion and
// its negative describe the same rotation.
bool same_rotation(const glm::quat& a, const glm::quat& b) {
  return std::abs(std::abs(glm::dot(a, b)) - 1.0f) < 1e-6f;
}

TEST(MenuLight, AlongTheVerticalOrWithoutLengthTheLightIsNotTurned) {
  const glm::quat identity(1.0f, 0.0f, 0.0f, 0.0f);
  // Straight down also yields the identity, so the rule of the next test, up turned onto the
  // direction, holds only off the vertical.
  for (const glm::vec3 d :
       {glm::vec3(0, 1, 0), glm::vec3(0, -2, 0), glm::vec3(0, 0, 0), glm::vec3(0, 1e-9f, 0)})
    EXPECT_EQ(menu_scene::light_rotation(d), identity) << d.x << " " << d.y << " " << d.z;
}

TEST(MenuLight, TheRotationTurnsUpOntoTheDirection) {
  const glm::quat to_x = menu_scene::light_rotation(glm::vec3(1, 0, 0));
  // Turning up (0, 1, 0) by -90 degrees about z gives (1, 0, 0).
  EXPECT_TRUE(same_rotation(to_x, glm::angleAxis(-std::numbers::pi_v<float> / 2, glm::vec3(0, 0, 1))));
  for (const glm::vec3 d : {glm::vec3(1, 0, 0), glm::vec3(0.3f, -0.8f, 0.5f), glm::vec3(-1, 2, 3)}) {
    const glm::vec3 turned = menu_scene::light_rotation(d) * glm::vec3(0, 1, 0);
    const glm::vec3 want = glm::normalize(d);
    EXPECT_NEAR(turned.x, want.x, 1e-5f);
    EXPECT_NEAR(turned.y, want.y, 1e-5f);
    EXPECT_NEAR(turned.z, want.z, 1e-5f);
    // Only the direction counts, not its length, as long as the vector is not so short that it is
    // taken as having none.
    for (const float scale : {0.001f, 2.0f, 1000.0f})
      EXPECT_TRUE(same_rotation(menu_scene::light_rotation(d * scale), menu_scene::light_rotation(d)));
  }
}

TEST(MenuLight, TheNodeCarriesTheMenusLightSettings) {
  torvu::Graph graph;
  const torvu::u32 before = graph.node_count();
  const torvu::Color warm{255, 214, 170, 255};
  const auto handle = menu_scene::build_light(graph, "MenuKeyLight", warm, glm::vec3(1, 0, 0), 2.5f);
  // The light is exactly one node, with no helper node beside it; the count is relative because a
  // new graph need not be empty.
  EXPECT_EQ(graph.node_count(), before + 1);
  const auto* light = graph.try_get_as<torvu::DirectionalLight>(handle);
  ASSERT_NE(light, nullptr);
  const torvu::BaseLight& base = light->base_light;
  EXPECT_EQ(base.base.name().as_str(), "MenuKeyLight");
  EXPECT_EQ(base.color.get(), warm);
  EXPECT_EQ(base.intensity.get(), 2.5f);
  EXPECT_EQ(base.scatter.get(), glm::vec3(0.03f));
  EXPECT_TRUE(base.scatter_enabled.get());
  const torvu::Transform& transform = base.base.local_transform();
  EXPECT_EQ(transform.position().get(), glm::vec3(0.0f));
  EXPECT_EQ(transform.scale().get(), glm::vec3(1.0f));
  EXPECT_TRUE(same_rotation(transform.rotation().get(), menu_scene::light_rotation(glm::vec3(1, 0, 0))));
  const torvu::CsmOptions& csm = light->csm_options.get();
  EXPECT_EQ(csm.split_options, torvu::FrustumSplitOptions::absolute({5.0f, 25.0f, 64.0f}));
  EXPECT_EQ(csm.shadow_bias, 0.00025f);
}

}  // namespace menu_scene_test
}  // namespace varlen::client
