#include "game/character/character_render.hpp"

#include <gtest/gtest.h>

#include "game/character/character_instance.hpp"
#include "support/character_fixture.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-material/material.hpp"

namespace character_render_test {
namespace {

using namespace varlen::game;
using varlen::game::testing::CharacterTest;

TEST(CharacterTint, ScalesTheTeamColourBySaturationBrightnessAndOpenness) {
  struct Case {
    bool red;
    f32 openness, saturation, brightness;
    torvu::Color expected;
  };
  const Case cases[] = {
      {true, 1.0f, 1.0f, 1.0f, kRedTeamTint},
      {false, 1.0f, 1.0f, 1.0f, kBlueTeamTint},
      // A ceiling 1.6 m above the head: 64 % brightness.
      {true, 0.2f, 1.0f, 1.0f, {141, 32, 32, 255}},
      // No saturation: the luma grey.
      {true, 1.0f, 0.0f, 1.0f, {101, 101, 101, 255}},
      // Clamped at full channels.
      {false, 1.0f, 1.0f, 4.0f, {200, 255, 255, 255}},
      {true, 1.0f, 1.0f, 0.0f, {0, 0, 0, 255}},
  };
  for (const Case& c : cases) {
    const torvu::Color got = character_tint(c.red, c.openness, c.saturation, c.brightness);
    EXPECT_EQ(got, c.expected) << int(got.r) << " " << int(got.g) << " " << int(got.b);
  }
}

// The diffuse colours of every surface under the root, in visit order.
std::vector<torvu::Color> colours(const torvu::Graph& graph, NodeHandle root, NodeHandle skip) {
  std::vector<torvu::Color> out;
  std::vector<NodeHandle> stack{root};
  while (!stack.empty()) {
    const NodeHandle h = stack.back();
    stack.pop_back();
    if (h == skip) continue;
    for (NodeHandle child : graph.node(h).base().children()) stack.push_back(child);
    const auto* mesh = graph.try_get_as<torvu::Mesh>(h);
    if (!mesh) continue;
    for (const torvu::Surface& s : mesh->surfaces.get()) {
      auto guard = s.material.get().lock();
      const auto& m = static_cast<const torvu::Material&>(guard->state.as_ok()->data.get());
      const auto* group = m.bindings().at(torvu::ImmutableString(torvu::kMaterialPropertiesGroup)).as_property_group();
      out.push_back(*group->property("diffuseColor")->as<torvu::Color>());
      EXPECT_TRUE(m.texture("normalTexture").has_value());
      EXPECT_TRUE(m.texture("diffuseTexture").has_value());
    }
  }
  return out;
}

TEST_F(CharacterTest, EachBodyGetsItsOwnTintedMaterialsAndTheTintReachesOnlyIt) {
  auto red = CharacterInstance::spawn(scene, assets(), glm::vec3(0.0f), true);
  auto blue = CharacterInstance::spawn(scene, assets(), glm::vec3(3.0f, 0.0f, 0.0f), false);
  ASSERT_TRUE(red && blue);
  const auto red_colours = colours(scene.graph, red->root, red->weapon);
  ASSERT_FALSE(red_colours.empty());
  for (torvu::Color c : red_colours) EXPECT_EQ(c, kRedTeamTint);
  for (torvu::Color c : colours(scene.graph, blue->root, blue->weapon)) EXPECT_EQ(c, kBlueTeamTint);
  // Every mesh casts shadows on the deferred path.
  for (NodeHandle h : enumerate_descendants(scene.graph, red->root))
    if (const auto* mesh = scene.graph.try_get_as<torvu::Mesh>(h); mesh && h != red->weapon) {
      EXPECT_TRUE(mesh->base.cast_shadows());
      EXPECT_EQ(mesh->render_path.get(), torvu::RenderPath::Deferred);
    }

  step();
  red->update_team_tint(scene.graph, glm::vec3(0.0f), 0.0f, 1.0f);
  for (torvu::Color c : colours(scene.graph, red->root, red->weapon)) EXPECT_EQ(c, (torvu::Color{101, 101, 101, 255}));
  for (torvu::Color c : colours(scene.graph, blue->root, blue->weapon)) EXPECT_EQ(c, kBlueTeamTint);
}

}  // namespace
}  // namespace character_render_test
