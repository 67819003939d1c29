#pragma once

// A record as text that compares bit for bit: every field, every frame with what it holds and
// sets, the tick sum, the idle ticks that bring a short script up to the floor, and every check
// with its values (numbers as hex floats beside their shortest decimal form).
#include <optional>
#include <string>

#include "client/scenario/scenario_frames.hpp"
#include "client/scenario/test_input.hpp"

namespace varlen::client {

// The padding frame of a record: which end of the script it sits at, none when unpadded.
using Padding = std::optional<PadAt>;

// "0x1.59999ap+2": the bits of an f32 in hexadecimal, the fraction without trailing zeros.
std::string hex_float(f32 value);
// The shortest decimal that reads back as `value`, then "/" and its hex float.
std::string exact_float(f32 value);

// One frame's line without its leading "frame " (ticks, then every field it sets, or "idle").
std::string frame_text(const test_input::InputFrame& frame);
std::string assertion_text(const TestAssertion& check);

// The record from "scenario NAME" to "end", each field on a line of its own; the frame at the
// `padding` end is marked as the padding.
std::string catalogue_text(const TestScenario& scenario, Padding padding);

}  // namespace varlen::client
