#pragma once

// What a receiver checks of a peer's input before it reaches the simulation: the decoder takes
// any float, and the simulation stops the program on a non-finite angle. A frame with a
// non-finite view angle, mouse movement, shot origin or shot direction is refused (dropped);
// pitch is clamped to ±1.5; a throw strength must be finite and is held to [0, 1]; a free-roam
// camera must stand somewhere finite.
#include <optional>

#include "game/player.hpp"
#include "game/protocol/client_message.hpp"

namespace varlen::game {

// False: drop the frame. True: the frame is usable, its pitch clamped.
bool accept_input_frame(protocol::InputFrame& frame);

// Drops the refused frames and a free-roam view that is not finite; returns how many frames
// were dropped.
usize accept_input_frames(protocol::ClientMessage::InputFrames& message);

// The strength clamped to [0, 1], or none for a value that is not finite.
std::optional<f32> accept_throw_strength(f32 strength);

// The movement input of a frame as the server applies it: the eight held keys, no mouse
// movement (the view travels in yaw and pitch), nothing else.
PlayerInput player_input_from_frame(const protocol::InputFrame& frame);

}  // namespace varlen::game
