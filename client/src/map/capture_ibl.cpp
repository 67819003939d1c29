/*
 * Prepares captured cube faces for image-based lighting and joins six of them into one
 * equirectangular panorama. A captured RGBA frame is cropped and resized to a square face and
 * written as JPEG; stitching later reads the six faces back by the same path scheme. The stitcher
 * converts them to linear light, finds the face and position for the direction of each output
 * pixel, and tone maps the result back to bytes. All faces must therefore be saved before
 * stitching starts. Errors are returned as complete message texts.
 */
#include "client/map/capture_ibl.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "client/map/hdri_probes.hpp"
#include "game/log.hpp"

namespace varlen::client {
namespace capture_run_cpp {

using game::f64;
using game::usize;

// A face in linear light, highlights expanded, as the probes light with it.
struct LinearFace {
  // Texels are stored row by row from the top, width * height in all.
  u32 width = 0;
  u32 height = 0;
  std::vector<glm::vec3> texels;

  glm::vec3 at(u32 x, u32 y) const { return texels[static_cast<usize>(y) * width + x]; }
  // Takes u and v in texels, from 0 to width - 1 and height - 1, so the face needs at least one
  // texel. At u = width - 1 the right neighbour is clamped to the same column and its weight is 0.
  glm::vec3 bilinear(f32 u, f32 v) const {
    const u32 x0 = static_cast<u32>(u), y0 = static_cast<u32>(v);
    const u32 x1 = std::min(x0 + 1, width - 1), y1 = std::min(y0 + 1, height - 1);
    const f32 fx = u - static_cast<f32>(x0), fy = v - static_cast<f32>(y0);
    const glm::vec3 top = at(x0, y0) * (1.0f - fx) + at(x1, y0) * fx;
    const glm::vec3 bottom = at(x0, y1) * (1.0f - fx) + at(x1, y1) * fx;
    return top * (1.0f - fy) + bottom * fy;
  }
};

LinearFace linearise(const RgbImage& image) {
  LinearFace face{image.width, image.height, {}};
  face.texels.resize(static_cast<usize>(image.width) * image.height);
  for (usize i = 0; i < face.texels.size(); ++i)
    face.texels[i] = expand_highlights(image.pixels[3 * i], image.pixels[3 * i + 1], image.pixels[3 * i + 2]);
  return face;
}

// Compresses c / (1 + c) and then applies the sRGB curve: a linear 1.0 becomes 0.5, then about
// 0.735, and is stored as 188.
u8 tone_map_to_byte(f32 c) {
  c = c / (1.0f + c);
  c = c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
  c = std::clamp(c, 0.0f, 1.0f);
  return static_cast<u8>(std::clamp(std::lround(c * 255.0f), 0L, 255L));
}

}  // namespace capture_run_cpp

using namespace capture_run_cpp;

// The quaternion, written w first, is the yaw about Y times the pitch about X, so pitch is applied
// first and yaw turns the tilted view.
glm::quat capture_face_rotation(f32 yaw, f32 pitch) {
  const f32 cy = std::cos(yaw / 2), sy = std::sin(yaw / 2), cp = std::cos(pitch / 2), sp = std::sin(pitch / 2);
  return glm::quat(cy * cp, cy * sp, sy * cp, -sy * sp);
}

std::string capture_face_path(std::string_view map_dir, std::string_view marker_name, std::string_view face) {
  return fmt::format("{}/hdris/{}_{}.jpg", map_dir, probe_face_stem(marker_name), face);
}

std::string equirect_path(std::string_view map_dir, std::string_view marker_name) {
  return fmt::format("{}/hdris/{}_equirect.jpg", map_dir, probe_face_stem(marker_name));
}

// An empty frame gives a black face of the normal size, so the crop is never called with a zero
// dimension.
RgbImage face_from_rgba(u32 width, u32 height, std::span<const u8> rgba) {
  if (width == 0 || height == 0)
    return RgbImage{kCaptureFaceSize, kCaptureFaceSize,
                    std::vector<u8>(static_cast<usize>(kCaptureFaceSize) * kCaptureFaceSize * 3, 0)};
  RgbImage square = crop_centred_square(width, height, rgba);
  // Comparing the width is enough, as the crop is square; a frame that already fits skips the
  // resampling.
  if (square.width == kCaptureFaceSize) return square;
  return resize_catmull_rom(square, kCaptureFaceSize, kCaptureFaceSize);
}

std::expected<void, std::string> save_face_from_rgba(const std::string& path, u32 width, u32 height,
                                                     std::span<const u8> rgba) {
  auto written = write_jpeg(path, face_from_rgba(width, height, rgba), kCaptureJpegQuality);
  if (written) return {};
  return std::unexpected(written.error().kind == ImageWriteError::Kind::Create
                             ? fmt::format("FATAL: cannot create '{}': {}", path, written.error().text)
                             : fmt::format("FATAL: JPEG encode failed for '{}': {}", path, written.error().text));
}

// The images must come in the order +X, -X, +Y, -Y, +Z, -Z, as the face numbers chosen below index
// them directly.
RgbImage stitch_equirect_image(const std::array<RgbImage, 6>& images) {
  std::array<LinearFace, 6> faces;
  for (usize i = 0; i < 6; ++i) faces[i] = linearise(images[i]);
  RgbImage out{kEquirectWidth, kEquirectHeight,
               std::vector<u8>(static_cast<usize>(kEquirectWidth) * kEquirectHeight * 3)};
  constexpr f64 kPi = std::numbers::pi;
  std::vector<f32> cos_lon(kEquirectWidth), sin_lon(kEquirectWidth);
  for (u32 x = 0; x < kEquirectWidth; ++x) {
    // Samples at pixel centres, from just above -π on the left to just below π on the right, so
    // the middle of the panorama looks along +X. The values depend on the column alone and are
    // computed once for all rows.
    const f64 lon = ((x + 0.5) / kEquirectWidth - 0.5) * 2.0 * kPi;
    cos_lon[x] = static_cast<f32>(std::cos(lon)), sin_lon[x] = static_cast<f32>(std::sin(lon));
  }
  for (u32 y = 0; y < kEquirectHeight; ++y) {
    // The factor is negative so that the top row looks up, near +π/2, and the bottom row looks
    // down.
    const f64 lat = ((y + 0.5) * (-1.0 / kEquirectHeight) + 0.5) * kPi;
    const f32 cos_lat = static_cast<f32>(std::cos(lat)), sin_lat = static_cast<f32>(std::sin(lat));
    u8* row = out.pixels.data() + static_cast<usize>(y) * kEquirectWidth * 3;
    for (u32 x = 0; x < kEquirectWidth; ++x) {
      const f32 dx = cos_lon[x] * cos_lat, dy = sin_lat, dz = sin_lon[x] * cos_lat;
      const f32 ax = std::abs(dx), ay = std::abs(dy), az = std::abs(dz);
      usize face = 0;
      f32 a = 0.0f, b = 0.0f;
      // The largest component picks the face, and a tie goes to X, then Y. Dividing by it brings a
      // and b into -1 to 1, and it cannot be 0 because the direction has unit length.
      if (ax >= ay && ax >= az) {
        face = dx > 0.0f ? 0 : 1;
        // For the direction (0.8, 0, 0.6), a is -0.75 and b is 0, which puts u at 0.125 of the
        // face's width and v at half its height.
        a = dx > 0.0f ? -dz / ax : dz / ax;
        b = dy / ax;
      } else if (ay >= az) {
        face = dy > 0.0f ? 2 : 3;
        a = dy > 0.0f ? -dx / ay : dx / ay;
        b = dz / ay;
      } else {
        face = dz > 0.0f ? 4 : 5;
        a = dz > 0.0f ? dx / az : -dx / az;
        b = dy / az;
      }
      const LinearFace& f = faces[face];
      const f32 u = std::clamp((a + 1.0f) / 2.0f, 0.0f, 1.0f) * static_cast<f32>(f.width - 1);
      // Flipped because b grows upwards while rows are counted from the top.
      const f32 v = std::clamp((1.0f - b) / 2.0f, 0.0f, 1.0f) * static_cast<f32>(f.height - 1);
      // Blending happens in linear light and tone mapping comes after it; blending encoded bytes
      // would darken the transitions between bright and dark texels.
      const glm::vec3 c = f.bilinear(u, v);
      row[3 * x] = tone_map_to_byte(c.x), row[3 * x + 1] = tone_map_to_byte(c.y),
              row[3 * x + 2] = tone_map_to_byte(c.z);
    }
  }
  return out;
}

std::expected<void, std::string> stitch_equirect(std::string_view map_dir, std::string_view marker_name) {
  std::array<RgbImage, 6> faces;
  // The order of kCaptureFaces decides which slot a file fills, so it must match the order
  // stitch_equirect_image expects. The first face that cannot be read ends the run before anything
  // is written.
  for (usize i = 0; i < kCaptureFaces.size(); ++i) {
    const std::string path = capture_face_path(map_dir, marker_name, kCaptureFaces[i].name);
    auto image = read_rgb_image(path);
    if (!image)
      return std::unexpected(image.error().kind == ImageReadError::Kind::Open
                                 ? fmt::format("FATAL: stitch_equirect cannot open '{}': {}", path, image.error().text)
                                 : fmt::format("FATAL: stitch_equirect decode '{}': {}", path, image.error().text));
    faces[i] = std::move(*image);
  }
  const std::string path = equirect_path(map_dir, marker_name);
  auto written = write_jpeg(path, stitch_equirect_image(faces), kCaptureJpegQuality);
  if (!written)
    return std::unexpected(written.error().kind == ImageWriteError::Kind::Create
                               ? fmt::format("FATAL: stitch_equirect cannot create '{}': {}", path, written.error().text)
                               : fmt::format("FATAL: equirect JPEG encode failed for '{}': {}", path,
                                             written.error().text));
  VLOG_INFO("client::capture_ibl", "CAPTURE_IBL: equirect stitched → {}", path);
  return {};
}

}  // namespace varlen::client
