#pragma once

// The head-related impulse responses of data/sounds/hrir/IRC_1047_C.bin, in the sound engine's
// "HRIR" file format: 512-sample responses at 44 100 Hz on the 642 points of a three times
// subdivided icosahedron, from a rigid spherical head (radius 8.75 cm, ears at ±100° from the
// front). The pair stored at point p serves a source lying at -p in the listener's
// (side, up, look) frame, since the engine looks up the direction from source to listener.
#include <array>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "torvu-core/types.hpp"

namespace varlen::tools {

using torvu::u32;
using torvu::u8;

inline constexpr std::string_view kHrirPath = "sounds/hrir/IRC_1047_C.bin";
inline constexpr u32 kHrirRate = 44100;
inline constexpr u32 kHrirLength = 512;

struct Icosphere {
  std::vector<glm::vec3> points;             // unit length
  std::vector<std::array<u32, 3>> faces;     // counter-clockwise seen from outside
};
Icosphere icosphere(int subdivisions);

std::vector<u8> build_hrir_file();

}  // namespace varlen::tools
