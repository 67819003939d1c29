#pragma once

// What the tick samples of each other player as drawn, for a test run's reports and the
// screenshot's state text: emptied and refilled each tick.
#include <array>
#include <chrono>
#include <optional>
#include <tuple>
#include <vector>

#include "client/state/field_list.hpp"
#include "game/player_id.hpp"
#include "game/scalars.hpp"

namespace varlen::game {
enum class AnimationState : torvu::u8;
}  // namespace varlen::game

namespace varlen::client {

// Player, position, animation state, sample instant, body yaw (degrees), aim pitch (radians), aim
// yaw (degrees), crouching.
using RemoteSample = std::tuple<game::PlayerId, std::array<game::f32, 3>, game::AnimationState,
                                std::optional<std::chrono::steady_clock::time_point>, game::f32, game::f32,
                                game::f32, bool>;

struct RemoteSamples {
#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/shown/remote_samples_fields.inc"
#undef VARLEN_FIELD
};

}  // namespace varlen::client
