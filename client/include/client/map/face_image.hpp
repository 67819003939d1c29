#pragma once

// The pictures of the light probes: 8-bit RGB images decoded by their content, written as baseline
// JPEG, cropped and resized, and turned into linear light with the highlights expanded.
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "game/scalars.hpp"

namespace varlen::client {

using game::f32;
using game::u32;
using game::u8;

// Three bytes a pixel, rows from the top.
struct RgbImage {
  u32 width = 0;
  u32 height = 0;
  std::vector<u8> pixels;

  friend bool operator==(const RgbImage&, const RgbImage&) = default;
};

// The error of a face file: the file could not be read (`open`), or its bytes are no picture the
// decoder knows (`decode`).
struct ImageReadError {
  enum class Kind : u8 { Open, Decode };
  Kind kind = Kind::Open;
  std::string text;
};

// The file's picture as 8-bit RGB: the format is found from the content, alpha is dropped and
// wider samples are narrowed.
std::expected<RgbImage, ImageReadError> read_rgb_image(const std::filesystem::path& path);
std::expected<RgbImage, std::string> decode_rgb_image(std::span<const u8> bytes);

// The error of a write: the file could not be created, or the picture not encoded or written.
struct ImageWriteError {
  enum class Kind : u8 { Create, Encode };
  Kind kind = Kind::Create;
  std::string text;
};

// Creates or truncates the file and writes the picture as baseline JPEG through an 8 KiB buffer.
std::expected<void, ImageWriteError> write_jpeg(const std::filesystem::path& path, const RgbImage& image,
                                                int quality);
// The JPEG bytes of the picture.
std::vector<u8> encode_jpeg(const RgbImage& image, int quality);

// The largest centred square of an RGBA picture (rows from the top), alpha dropped.
RgbImage crop_centred_square(u32 width, u32 height, std::span<const u8> rgba);

// Separable Catmull-Rom (B = 0, C = 0.5) resampling, the vertical pass first; when shrinking, the
// filter widens with the ratio so that every source pixel counts.
RgbImage resize_catmull_rom(const RgbImage& image, u32 width, u32 height);

// A byte triple in linear light with the highlights expanded: sRGB decoded, then scaled by up to
// 15 as the luma rises from 0.7 to 1.
glm::vec3 expand_highlights(u8 r, u8 g, u8 b);

}  // namespace varlen::client
