#pragma once

// Quantised encodings of the replicated records: positions as signed 32-bit hundredths,
// velocities as signed 16-bit hundredths, orientations as one 32-bit word holding the three
// smallest components, and the score as signed 16-bit tenths.
//
// The encoders never stop the program: a value outside its range saturates and a value that is
// not finite encodes as 0, with one warning per component name for the whole run ("{} out of
// quantization range: {} (×{} → {})"). Grenade and dropped-weapon states come from physics,
// which bounds nothing.
#include <array>
#include <string_view>

#include <glm/ext/quaternion_float.hpp>
#include <glm/vec3.hpp>

#include "game/scalars.hpp"

namespace varlen::game::protocol::quant {

// 511 × √2: a kept component of magnitude at most 1/√2 fills the ten bits.
inline constexpr f32 kQuatScale = 722.66315f;

namespace vec3_pos {
inline constexpr f32 kScale = 100.0f;
inline constexpr f32 kBound = 2147483648.0f;
// Components named `name`.x, .y, .z in the warning ("position" for records).
std::array<i32, 3> encode(const glm::vec3& value, std::string_view name = "position");
glm::vec3 decode(const std::array<i32, 3>& wire);
}  // namespace vec3_pos

namespace vec3_vel {
inline constexpr f32 kScale = 100.0f;
inline constexpr f32 kBound = 32767.0f;
std::array<i16, 3> encode(const glm::vec3& value, std::string_view name = "velocity");
glm::vec3 decode(const std::array<i16, 3>& wire);
}  // namespace vec3_vel

namespace score {
inline constexpr f32 kScale = 10.0f;
i16 encode(f32 value);
f32 decode(i16 wire);
}  // namespace score

namespace quat_smallest3 {
// Any input gives a word: a zero, infinite or NaN quaternion gives the identity's 0x00000003.
u32 encode(const glm::quat& rotation);
// Not renormalised.
glm::quat decode(u32 word);
}  // namespace quat_smallest3

// Whether the range warning of that component name has been logged in this process.
bool range_warning_logged(std::string_view component);

}  // namespace varlen::game::protocol::quant
