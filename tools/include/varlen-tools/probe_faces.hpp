#pragma once

// The light-probe faces of a map, drawn from its geometry, surface textures and lightmap: what
// the client's capture writes when it hosts a map whose faces are missing. Each face is the
// 256 x 256 view along one axis from the probe's capture position, with a 90 degree field of
// view, as the map shader draws it (albedo times the baked light, the sky dome as its texture)
// and the frame's mapping writes it (linear light to sRGB bytes), in the capture's face order
// and file names. The data set carries them, so that a first hosting captures nothing.
#include <array>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "varlen-tools/glb_writer.hpp"
#include "varlen-tools/map_description.hpp"

namespace varlen::tools {

struct ProbeFace {
  std::string_view name;
  f32 yaw = 0.0f;    // radians about +Y
  f32 pitch = 0.0f;  // radians about +X, before the yaw
};

// The capture's faces in its order (the client's own table, which the data tool cannot include
// from below it; a client test holds the two equal).
inline constexpr std::array<ProbeFace, 6> kProbeFaces = {{
    {"posx", 1.57079632679f, 0.0f},
    {"negx", -1.57079632679f, 0.0f},
    {"posy", 0.0f, -1.57079632679f},
    {"negy", 0.0f, 1.57079632679f},
    {"posz", 0.0f, 0.0f},
    {"negz", 3.14159265359f, 0.0f},
}};
inline constexpr u32 kProbeFaceSize = 256;
inline constexpr int kProbeFaceJpegQuality = 50;

// One probe marker (a shape whose name holds "hdri_", in any case): the stem of its file names
// (its name after the first "hdri_", or the whole name) and where it is captured from (the
// centre of its box in x and z, 1.7 m above the box's bottom).
struct ProbeCapture {
  std::string stem;
  glm::vec3 position{0.0f};
};
std::vector<ProbeCapture> probe_captures(const MapDescription& map);

// "maps/{folder}/hdris/{stem}_{face}.jpg", relative to the data root.
std::string probe_face_path(std::string_view folder, std::string_view stem, std::string_view face);

// The face as 8-bit RGB, rows from the top.
std::vector<u8> render_probe_face(const BakedMap& baked, glm::vec3 position, const ProbeFace& face);

// That face as a baseline JPEG of quality 50.
std::expected<std::vector<u8>, std::string> probe_face_jpeg(const BakedMap& baked, glm::vec3 position,
                                                            const ProbeFace& face);

}  // namespace varlen::tools
