/*
 * Checks that loading character assets shares the model but makes a new shader each time, and that
 * failures come back as an error text naming the path rather than as a crash.
 */
#include "game/character/character_assets.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "support/character_fixture.hpp"
#include "torvu-material/shader.hpp"
#include "torvu-material/shader_definition.hpp"

namespace character_assets_test {
namespace {

using namespace varlen::game;
using varlen::game::testing::CharacterTest;

TEST_F(CharacterTest, AssetsLoadTheGeneratedSoldierWithAFreshShaderEachTime) {
  auto first = CharacterAssets::load(*resources);
  ASSERT_TRUE(first) << first.error();
  EXPECT_TRUE(first->model.is_ok());
  EXPECT_TRUE(first->missing_hit_bones.empty());
  auto second = CharacterAssets::load(*resources);
  ASSERT_TRUE(second) << second.error();
  // Both loads return the same model resource, while the differing shader ids show that each set
  // of assets owns its shader.
  EXPECT_EQ(first->model, second->model);
  EXPECT_NE(first->soft_shadow_shader.resource_uuid(), second->soft_shadow_shader.resource_uuid());
  const auto shader = first->soft_shadow_shader.data_ref();
  EXPECT_EQ(shader->definition.name, "SoftShadow");
  ASSERT_EQ(shader->definition.passes.size(), 1u);
  EXPECT_EQ(shader->definition.passes[0].name, "Forward");
}

TEST_F(CharacterTest, AMissingOrBrokenModelIsAnErrorWithItsPath) {
  const auto missing = CharacterAssets::load(*resources, "data/characters/nobody.glb");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().starts_with("FATAL: Character model not found at 'data/characters/nobody.glb'."))
      << missing.error();

  // The unnamed stream closes at the end of this statement, so the text is on disk before the load
  // reads it.
  std::ofstream("data/characters/broken.glb") << "this is not a model";
  const auto broken = CharacterAssets::load(*resources, "data/characters/broken.glb");
  // Removal comes before the assertions, since a failed ASSERT returns at once and would leave the
  // file behind.
  std::filesystem::remove("data/characters/broken.glb");
  ASSERT_FALSE(broken);
  EXPECT_TRUE(broken.error().starts_with("FATAL: Failed to load character model 'data/characters/broken.glb': "))
      << broken.error();
}

}  // namespace
}  // namespace character_assets_test
