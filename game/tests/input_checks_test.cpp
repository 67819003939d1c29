/*
 * Covers the checks between a client's message and the simulation. A frame with a non-finite
 * number is refused whole, a finite pitch out of range is clamped in place, and a message keeps
 * whatever parts are still good. Frames that pass are then turned into player input, which carries
 * the keys but no mouse movement.
 */
#include "game/input_checks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace varlen::game::input_checks_test {

using protocol::InputFrame;
using protocol::ShotRequest;

constexpr f32 kNan = std::numeric_limits<f32>::quiet_NaN();
constexpr f32 kInf = std::numeric_limits<f32>::infinity();

InputFrame frame() {
  InputFrame f;
  f.forward = true;
  f.yaw = 1.0f;
  f.pitch = 0.2f;
  return f;
}

TEST(InputChecks, FramesWithNonFiniteValuesAreRefused) {
  struct Case {
    std::string_view what;
    InputFrame frame;
    bool accepted;
  };
  // Each copy starts from a good frame and gets one bad value, so a refusal can be put down to
  // that field alone.
  InputFrame yaw = frame(), pitch = frame(), mouse = frame(), origin = frame(), direction = frame(),
             fine = frame();
  yaw.yaw = kNan;
  pitch.pitch = -kInf;
  mouse.mouse_dy = kNan;
  origin.shot = ShotRequest{5, {kInf, 0, 0}, {0, 0, 1}, 1, SecondsF64(1.0), 0};
  direction.offhand_shot = ShotRequest{1, {0, 0, 0}, {0, kNan, 1}, 1, SecondsF64(1.0), 1};
  fine.shot = ShotRequest{5, {1, 2, 3}, {0, 0, 1}, 1, SecondsF64(1.0), 0};
  const Case cases[] = {{"yaw", yaw, false},
                        {"pitch", pitch, false},
                        {"mouse", mouse, false},
                        {"shot origin", origin, false},
                        {"shot direction", direction, false},
                        {"fine", fine, true}};
  // Each case is copied because the check takes a frame it may change, and the table is const.
  for (Case c : cases) EXPECT_EQ(accept_input_frame(c.frame), c.accepted) << c.what;
  // A finite pitch beyond the limit is clamped, not refused.
  InputFrame steep = frame();
  steep.pitch = 9.0f;
  ASSERT_TRUE(accept_input_frame(steep));
  EXPECT_EQ(steep.pitch, 1.5f);
  // The limit is symmetric: 9.0 became 1.5 above, and -2.0 must become -1.5.
  steep.pitch = -2.0f;
  ASSERT_TRUE(accept_input_frame(steep));
  EXPECT_EQ(steep.pitch, -1.5f);
}

TEST(InputChecks, MessagesLoseOnlyTheirBadParts) {
  protocol::ClientMessage::InputFrames message;
  message.frames = {frame(), frame(), frame()};
  message.frames[1].yaw = kInf;
  message.spectator_view = protocol::SpectatorView{protocol::SpectatorView::FreeRoam{{0, kNan, 0}}};
  // The result counts dropped frames only: one of three here. The spectator view with its NaN is
  // dropped as well but does not add to it.
  EXPECT_EQ(accept_input_frames(message), 1u);
  EXPECT_EQ(message.frames.size(), 2u);
  EXPECT_FALSE(message.spectator_view);
  message.spectator_view = protocol::SpectatorView{protocol::SpectatorView::FollowPlayer{PlayerId(2)}};
  EXPECT_EQ(accept_input_frames(message), 0u);
  EXPECT_TRUE(message.spectator_view);

  EXPECT_EQ(accept_throw_strength(0.72f), 0.72f);
  EXPECT_EQ(accept_throw_strength(3.0f), 1.0f);
  EXPECT_EQ(accept_throw_strength(-1.0f), 0.0f);
  EXPECT_FALSE(accept_throw_strength(kNan));
  // Infinity is refused before any clamping; otherwise this would come out as 0, as -1 does.
  EXPECT_FALSE(accept_throw_strength(-kInf));
}

TEST(InputChecks, TheServerAppliesTheHeldKeysOnly) {
  InputFrame f = frame();
  f.jump = true;
  f.mouse_dx = 55.0f;
  const PlayerInput in = player_input_from_frame(f);
  EXPECT_TRUE(in.forward && in.jump);
  EXPECT_FALSE(in.backward || in.crouch);
  // The mouse moved by 55 in the frame, yet the delta stays zero.
  EXPECT_EQ(in.mouse_delta, glm::vec2(0.0f));
}

}  // namespace varlen::game::input_checks_test
