/*
 * Maps a body part to a multiplier, from 4 for the head down to 0.4 for the lower leg; parts not
 * listed give 1.
 */
#include "server/body_hitbox.hpp"

namespace varlen::server {

using game::protocol::Hitbox;

f32 hitbox_multiplier(Hitbox hitbox) {
  switch (hitbox) {
    case Hitbox::Head:
      return 4.0f;
    case Hitbox::Stomach:
      return 1.25f;
    case Hitbox::LeftLeg:
    case Hitbox::RightLeg:
    case Hitbox::UpperLeg:
      return 0.75f;
    case Hitbox::LowerLeg:
      return 0.4f;
    default:
      return 1.0f;
  }
}

}  // namespace varlen::server
