/*
 * Fixes the damage multipliers of nine hitboxes in one table, from 4.0 for the head down to 0.4
 * for the lower leg.
 */
#include "server/body_hitbox.hpp"

#include <gtest/gtest.h>

namespace varlen::server {
namespace {

using game::protocol::Hitbox;

TEST(BodyHitbox, ZoneMultipliersFromHeadToFeet) {
  struct Case {
    Hitbox zone;
    f32 multiplier;
  };
  const Case cases[] = {{Hitbox::Head, 4.0f},    {Hitbox::Chest, 1.0f},    {Hitbox::Stomach, 1.25f},
                        {Hitbox::LeftArm, 1.0f}, {Hitbox::RightArm, 1.0f}, {Hitbox::LeftLeg, 0.75f},
                        {Hitbox::RightLeg, 0.75f}, {Hitbox::UpperLeg, 0.75f}, {Hitbox::LowerLeg, 0.4f}};
  // The comparison is exact, so the function must return the very float of the literal, 0.4f
  // included.
  for (const Case& c : cases) EXPECT_EQ(hitbox_multiplier(c.zone), c.multiplier) << static_cast<int>(c.zone);
}

}  // namespace
}  // namespace varlen::server
