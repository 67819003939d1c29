#pragma once

// What the events told of the other players that the next frame's drawing acts on: their shots to
// dress, their deaths to hand to ragdolls, the thumps of their bodies, and the round's clearing of
// the ragdolls. The event handling queues; the remote-character and shot passes take and empty.
#include <tuple>
#include <vector>

#include <glm/vec3.hpp>

#include "client/state/field_list.hpp"
#include "game/player_id.hpp"
#include "game/scalars.hpp"

namespace varlen::client {

// A death an event reported, handed over to a ragdoll by the next remote-character pass.
struct PendingRagdoll {
  game::PlayerId player{};
  glm::vec3 position{0.0f};
  game::f32 heading = 0.0f;  // the yaw of the record's rotation
  glm::vec3 direction{0.0f};  // of the killing hit
  game::f32 impulse = 0.0f;
  glm::vec3 velocity{0.0f};

  // The diagnostic text prints it as the tuple of its values.
  auto tie() const { return std::tie(player, position, heading, direction, impulse, velocity); }
};

struct RemoteEvents {
#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/queues/remote_events_fields.inc"
#undef VARLEN_FIELD
};

}  // namespace varlen::client
