// A grenade leaving the local player's hand: the throw request and the predicted grenade that
// flies at once, before the server answers.
#include <cmath>
#include <utility>

#include <glm/vec3.hpp>

#include "client/tick/game/frame_pass.hpp"

#include "client/state/connection/server_link.hpp"
#include "client/state/local/grenade_state.hpp"
#include "client/state/local/held_grenades.hpp"
#include "game/grenade.hpp"
#include "game/log.hpp"
#include "game/protocol/client_message.hpp"

namespace varlen::client {

namespace grenade_throw_cpp {

using game::f32;
using game::u32;
using game::u8;
using game::WeaponType;
using game::GrenadePhysics;
namespace proto = game::protocol;

constexpr std::string_view kTarget = "client::game_grenade";
// 180 divided by pi, used for the yaw line of the log: a yaw of 1.5708 rad prints as 90 deg.
constexpr f32 kDegreesPerRadian = 57.29578f;

std::string_view thrown_name(WeaponType type) {
  switch (type) {
    case WeaponType::Flashbang: return "Flashbang";
    case WeaponType::Smoke: return "Smoke";
    case WeaponType::Molotov: return "Molotov";
    case WeaponType::HE: return "HE Grenade";
    default: return "Grenade";
  }
}

}  // namespace grenade_throw_cpp

// Builds the flight physics once, asks the server for the throw if there is a link, then adds the
// same physics as a local grenade. A type that is not a grenade changes nothing, not even the
// throw number.
void throw_grenade(GrenadeState& grenades, HeldGrenades& held, ServerLink network, std::optional<game::PlayerId> me,
                   const game::PlayerState& s, game::WeaponType type, game::f32 strength, glm::vec3 origin,
                   glm::vec3 direction, bool left_hand, game::f32 fuse) {
  using namespace grenade_throw_cpp;
  // Only the four grenades fly as grenades: anything else would have no model to show.
  if (!game::is_grenade(type)) {
    static bool reported = false;
    // The exchange sets the flag on the first refusal, so the warning is logged once per process
    // and later refusals are silent.
    if (!std::exchange(reported, true))
      VLOG_WARN(kTarget, "ignored a throw of {}, which is not a grenade", game::weapon_type_name(type));
    return;
  }
  // The seed and the server message must carry this same number, so it is read once and used for
  // both. Player 3 with throw 5 gives the seed 3 * 2^32 + 5 = 12884901893; without a player id the
  // upper half is zero.
  const u32 seq = held.grenade_throw_seq++;
  // The wobble's seed: the same player and throw number always aim the same way.
  const game::u64 seed =
      (static_cast<game::u64>(me ? me->value : 0) << 32) | seq;
  const glm::vec3 right = s.right_vector();
  const GrenadePhysics physics = game::GrenadePhysics::from_throw(
      origin, direction, right, s.velocity.vec(), left_hand ? game::ThrowHand::Left : game::ThrowHand::Right,
      strength, fuse, seed);

  VLOG_INFO(kTarget, "Throwing {} with strength {:.0f}% (fuse {:.2f}s remaining)", game::weapon_type_name(type),
            100.0f * strength, fuse);
  VLOG_INFO(kTarget, " Eye position: ({:.2f}, {:.2f}, {:.2f})", origin.x, origin.y, origin.z);
  VLOG_INFO(kTarget, " Look direction: ({:.2f}, {:.2f}, {:.2f})", direction.x, direction.y, direction.z);
  VLOG_INFO(kTarget, " Initial velocity: ({:.2f}, {:.2f}, {:.2f})", physics.velocity.x, physics.velocity.y,
            physics.velocity.z);
  VLOG_INFO(kTarget, " Player yaw: {:.2f} rad ({:.0f} deg)", s.yaw, s.yaw * kDegreesPerRadian);

  // Only the message depends on the link. The grenade below is added in either case, so a throw
  // without a connection still shows.
  if (network.connected()) {
    network.send(proto::ClientMessage{proto::ClientMessage::ThrowGrenade{
        game::weapon_index(type), strength, seq, static_cast<u8>(left_hand ? 1 : 0)}});
  }
  Grenade grenade;
  // The values logged above are the ones that fly: nothing recomputes the physics after the log.
  grenade.physics = physics;
  grenade.grenade_type = type;
  grenades.grenades.push_back(grenade);
  VLOG_INFO(kTarget, "Threw {}!", thrown_name(type));
}

}  // namespace varlen::client
