#include "server/body_hitbox.hpp"

#include <gtest/gtest.h>

namespace varlen::server {
namespace {

using game::protocol::Hitbox;

TEST(BodyHitbox, ZonesFromHeadToFeetAndMisses) {
  const PoseSample body{0, {0.0f, 0.0f, 10.0f}, 0.0f, 0.0f, 0.0f};
  struct Case {
    f32 height;
    std::optional<Hitbox> zone;
  };
  const Case cases[] = {{1.62f, Hitbox::Head},   {1.3f, Hitbox::Chest},    {1.05f, Hitbox::Stomach},
                        {0.7f, Hitbox::UpperLeg}, {0.25f, Hitbox::LowerLeg}, {2.2f, std::nullopt}};
  for (const Case& c : cases) {
    auto hit = raycast_body_standin(body, {0.0f, c.height, 0.0f}, {0.0f, 0.0f, 1.0f}, 100.0f);
    ASSERT_EQ(hit.has_value(), c.zone.has_value()) << c.height;
    if (hit) {
      EXPECT_EQ(hit->hitbox, *c.zone) << c.height;
      EXPECT_NEAR(hit->distance, 9.8f, 0.1f);
    }
  }
  EXPECT_FALSE(raycast_body_standin(body, {0.0f, 1.3f, 0.0f}, {0.0f, 0.0f, 1.0f}, 5.0f)) << "beyond reach";
  EXPECT_FALSE(raycast_body_standin(body, {0.0f, 1.3f, 0.0f}, {0.0f, 0.0f, -1.0f}, 100.0f)) << "behind";
  // Crouched, the head comes down.
  const PoseSample crouched{0, {0.0f, 0.0f, 10.0f}, 0.0f, 0.0f, 1.0f};
  EXPECT_EQ(raycast_body_standin(crouched, {0.0f, 1.08f, 0.0f}, {0.0f, 0.0f, 1.0f}, 100.0f)->hitbox, Hitbox::Head);
  EXPECT_EQ(hitbox_multiplier(Hitbox::Head), 4.0f);
  EXPECT_EQ(hitbox_multiplier(Hitbox::LowerLeg), 0.4f);
}

}  // namespace
}  // namespace varlen::server
