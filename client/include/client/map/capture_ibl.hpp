#pragma once

// The light-probe capture: the client stands at each probe, looks along the six axes and writes
// what it sees as the probe's face files, twice (the second pass lit by the first pass's faces),
// and can stitch a 2048 x 1024 equirectangular preview of each probe.
#include <array>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/ext/quaternion_float.hpp>
#include <glm/vec3.hpp>

#include "client/map/face_image.hpp"
#include "game/scalars.hpp"
#include "torvu-core/pool/handle.hpp"

namespace torvu {
class Node;
class UiNode;
}

namespace varlen::client {

struct CaptureFace {
  std::string_view name;
  f32 yaw = 0.0f;
  f32 pitch = 0.0f;
};

// The order of capture, of stitching and of the face index.
inline constexpr std::array<CaptureFace, 6> kCaptureFaces = {{
    {"posx", 1.57079632679f, 0.0f},
    {"negx", -1.57079632679f, 0.0f},
    {"posy", 0.0f, -1.57079632679f},
    {"negy", 0.0f, 1.57079632679f},
    {"posz", 0.0f, 0.0f},
    {"negz", 3.14159265359f, 0.0f},
}};

inline constexpr game::u8 kCapturePasses = 2;
inline constexpr game::u32 kCaptureWaitUpdates = 10;
inline constexpr game::u32 kCaptureFaceSize = 256;
inline constexpr game::u32 kEquirectWidth = 2048;
inline constexpr game::u32 kEquirectHeight = 1024;
inline constexpr int kCaptureJpegQuality = 50;

struct CaptureIblState {
  // Marker name and capture position, in the order of the probe markers.
  std::vector<std::pair<std::string, glm::vec3>> probes;
  std::string map_dir;
  game::usize current_probe = 0;
  game::usize current_face = 0;
  game::u32 wait_frames = kCaptureWaitUpdates;
  game::u8 pass = 0;
  bool started = false;
  // The HUD as the capture found it: its top-level widgets then, and those of them that were
  // shown. The capture hides them all; its end shows these again.
  std::optional<std::vector<torvu::Handle<torvu::UiNode>>> hud_before;
  std::vector<torvu::Handle<torvu::UiNode>> hud_shown;
  // The first-person weapon and the sky labels that were shown when the capture began; an
  // automatic capture drops into play, so its end shows them again.
  std::optional<std::vector<torvu::Handle<torvu::Node>>> scene_shown;

  friend bool operator==(const CaptureIblState&, const CaptureIblState&) = default;
};

// Yaw about y after pitch about x, as (x, y, z, w) = (cy·sp, sy·cp, −sy·sp, cy·cp) of the half
// angles.
glm::quat capture_face_rotation(f32 yaw, f32 pitch);

// "{map_dir}/hdris/{stem}_{face}.jpg" and "{map_dir}/hdris/{stem}_equirect.jpg".
std::string capture_face_path(std::string_view map_dir, std::string_view marker_name, std::string_view face);
std::string equirect_path(std::string_view map_dir, std::string_view marker_name);

// The 256 x 256 face of a frame of RGBA rows from the top: its centred square, resized unless
// it is already that size (black for an empty frame).
RgbImage face_from_rgba(u32 width, u32 height, std::span<const u8> rgba);
// That face written as JPEG of quality 50; the "FATAL: ..." text of a failure.
std::expected<void, std::string> save_face_from_rgba(const std::string& path, u32 width, u32 height,
                                                     std::span<const u8> rgba);

// The 2048 x 1024 preview of six faces in face order.
RgbImage stitch_equirect_image(const std::array<RgbImage, 6>& faces);
// Reads the probe's six face files and writes its preview; the "FATAL: ..." text of a failure.
std::expected<void, std::string> stitch_equirect(std::string_view map_dir, std::string_view marker_name);

}  // namespace varlen::client
