#pragma once

// The local player's clock and prediction: the tick counter and the time between ticks, the
// state of the previous tick that the camera blends from, the input frames sent again with every
// datagram, the predicted ticks waiting for the server's answer, and the landing the camera dips
// for. The tick writes it; the server's answers correct it.
#include <chrono>
#include <optional>
#include <vector>

#include <glm/vec3.hpp>

#include "client/tick/game_tick.hpp"
#include "game/protocol/client_message.hpp"
#include "game/scalars.hpp"
#include "game/vec_deque.hpp"

namespace varlen::client {

struct LocalPrediction {
  game::u64 game_tick = 0;
  // The velocity of the last tick before the collision took its share.
  glm::vec3 pre_collision_velocity{0.0f};
  game::f32 elapsed_time = 0.0f;
  std::optional<std::chrono::steady_clock::time_point> last_physics_time;
  // How far the frame lies between the previous tick and the current one.
  game::f32 render_alpha = 0.0f;
  glm::vec3 prev_player_position{0.0f};
  game::f32 prev_yaw = 0.0f;
  game::f32 prev_pitch = 0.0f;
  // The landing the camera dips for, and its spring.
  std::optional<game::f32> pending_land_dip_fall_speed;
  game::f32 camera_land_impulse = 0.0f;
  bool was_grounded_last_frame = false;
  // The newest input frames, sent again with every datagram, and the shot of the tick.
  game::VecDeque<game::protocol::InputFrame> input_backup_ring;
  // The batch those frames go out in, handed back by the send for its room.
  std::vector<game::protocol::InputFrame> scratch_input_batch;
  std::optional<game::protocol::ShotRequest> pending_shot;
  game::VecDeque<PredictedTick> predicted_states;
  std::optional<PendingReconcile> pending_reconcile;
  // How often and how far the server's answers moved the player, and the part of the last move
  // still being smoothed out of the drawn position.
  game::u32 reconcile_snap_count = 0;
  game::f32 reconcile_max_correction_m = 0.0f;
  glm::vec3 local_render_error{0.0f};
};

}  // namespace varlen::client
