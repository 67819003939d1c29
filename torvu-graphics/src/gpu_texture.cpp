/*
 * Computes how many bytes texture images take, from a table of pixel kinds and the shape of the
 * texture. image_size_bytes picks the formula for the shape and relies on the 1D, 2D and 3D
 * functions, which look up the pixel kind and count either pixels or compressed blocks. The
 * products go through checked_mul, so an overflow stops the program instead of giving a size that
 * is too small. Sizes cover a single mip level; GpuTextureKind::level derives the shape of a
 * smaller one.
 */
#include "torvu-graphics/gpu_texture.hpp"

#include <algorithm>
#include <array>

#include "torvu-graphics/stats.hpp"

namespace torvu {

namespace gpu_texture_cpp {

struct PixelKindInfo {
  std::string_view name;
  // Bytes per pixel for plain kinds, but bytes per whole block for compressed ones.
  usize bytes;
  bool compressed;
};

// Indexed by the numeric value of PixelKind, so the rows must stay in the enum's order; a row out
// of place gives wrong names and sizes without a compile error.
constexpr std::array<PixelKindInfo, kPixelKindCount> kPixelKinds{{
    {"R32F", 4, false},       {"R32UI", 4, false},     {"R16F", 2, false},
    {"D32F", 4, false},       {"D16", 2, false},       {"D24S8", 4, false},
    {"RGBA8", 4, false},      {"SRGBA8", 4, false},    {"RGB8", 3, false},
    {"SRGB8", 3, false},      {"BGRA8", 4, false},     {"BGR8", 3, false},
    {"RG8", 2, false},        {"LuminanceAlpha8", 2, false}, {"LuminanceAlpha16", 4, false},
    {"RG16", 4, false},       {"RG16F", 4, false},     {"R8", 1, false},
    {"Luminance8", 1, false}, {"Luminance16", 2, false}, {"R8UI", 1, false},
    {"R16", 2, false},        {"RGB16", 6, false},     {"RGBA16", 8, false},
    {"DXT1RGB", 8, true},     {"DXT1RGBA", 8, true},   {"DXT3RGBA", 16, true},
    {"DXT5RGBA", 16, true},   {"RGB32F", 12, false},   {"RGBA32F", 16, false},
    {"RGB16F", 6, false},     {"RGBA16F", 8, false},   {"R8RGTC", 8, true},
    {"RG8RGTC", 16, true},    {"R11G11B10F", 4, false}, {"RGB10A2", 4, false},
}};

const PixelKindInfo& info(PixelKind kind) { return kPixelKinds[static_cast<usize>(kind)]; }

// Blocks of 4 needed to cover n, rounded up: 0 gives 0, 4 gives 1, 5 gives 2. Written without n +
// 3, which could wrap for a huge n.
usize blocks(usize n) { return n / 4 + (n % 4 != 0 ? 1 : 0); }

}  // namespace gpu_texture_cpp

std::string_view pixel_kind_name(PixelKind kind) { return gpu_texture_cpp::info(kind).name; }
bool is_compressed(PixelKind kind) { return gpu_texture_cpp::info(kind).compressed; }
// Multiply this by a pixel count only when is_compressed is false: RGBA8 gives 4 per pixel,
// DXT1RGB gives 8 per block.
usize pixel_kind_bytes(PixelKind kind) { return gpu_texture_cpp::info(kind).bytes; }
// This and is_depth list their kinds by hand instead of using the table, so a new integer or depth
// kind has to be added here as well.
bool is_unsigned_integer(PixelKind kind) { return kind == PixelKind::R32UI || kind == PixelKind::R8UI; }
bool is_depth(PixelKind kind) { return kind == PixelKind::D32F || kind == PixelKind::D16 || kind == PixelKind::D24S8; }

usize image_1d_size_bytes(PixelKind kind, usize length) {
  const auto& i = gpu_texture_cpp::info(kind);
  if (i.compressed) return checked_mul(gpu_texture_cpp::blocks(length), i.bytes);
  return checked_mul(length, i.bytes);
}

usize image_2d_size_bytes(PixelKind kind, usize width, usize height) {
  // Computed ahead of the branch, so the overflow check on width times height applies to
  // compressed kinds too, although they do not use the product.
  const usize pixels = checked_mul(width, height);
  const auto& i = gpu_texture_cpp::info(kind);
  if (i.compressed) {
    // Each side is rounded up to blocks on its own: 10 x 6 in DXT5RGBA is 3 * 2 blocks of 16
    // bytes, 96 in all, while RGBA8 takes 60 * 4 = 240.
    return checked_mul(checked_mul(gpu_texture_cpp::blocks(width), gpu_texture_cpp::blocks(height)), i.bytes);
  }
  return checked_mul(pixels, i.bytes);
}

usize image_3d_size_bytes(PixelKind kind, usize width, usize height, usize depth) {
  const usize pixels = checked_mul(checked_mul(width, height), depth);
  const auto& i = gpu_texture_cpp::info(kind);
  if (i.compressed) {
    using gpu_texture_cpp::blocks;
    return checked_mul(checked_mul(checked_mul(blocks(width), blocks(height)), blocks(depth)), i.bytes);
  }
  return checked_mul(pixels, i.bytes);
}

usize image_size_bytes(PixelKind pixel_kind, const GpuTextureKind& kind) {
  return std::visit(
      [&](const auto& k) -> usize {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, GpuTextureKind::Line>) {
          return image_1d_size_bytes(pixel_kind, k.length);
        } else if constexpr (std::is_same_v<K, GpuTextureKind::Rectangle>) {
          return image_2d_size_bytes(pixel_kind, k.width, k.height);
        } else if constexpr (std::is_same_v<K, GpuTextureKind::Cube>) {
          // Six square faces: size 16 in RGBA8 is 6 * 1024 = 6144 bytes.
          return checked_mul(6, image_2d_size_bytes(pixel_kind, k.size, k.size));
        } else if constexpr (std::is_same_v<K, GpuTextureKind::RectangleArray>) {
          // Layers multiply the finished 2D size, so compressed blocks do not span layers.
          return checked_mul(k.layers, image_2d_size_bytes(pixel_kind, k.width, k.height));
        } else {
          return image_3d_size_bytes(pixel_kind, k.width, k.height, k.depth);
        }
      },
      kind.value);
}

// The result is at least 1, even for a shape with zero sizes. Array layers are left out, so 64 x
// 32 with 100 layers gives 64, whereas the depth of a volume counts.
usize GpuTextureKind::largest_dimension() const {
  return std::visit(
      [](const auto& k) -> usize {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, Line>) {
          return std::max<usize>(k.length, 1);
        } else if constexpr (std::is_same_v<K, Rectangle>) {
          return std::max({k.width, k.height, usize{1}});
        } else if constexpr (std::is_same_v<K, Cube>) {
          return std::max<usize>(k.size, 1);
        } else if constexpr (std::is_same_v<K, RectangleArray>) {
          return std::max({k.width, k.height, usize{1}});
        } else {
          return std::max({k.width, k.height, k.depth, usize{1}});
        }
      },
      value);
}

GpuTextureKind GpuTextureKind::level(usize m) const {
  // Shifting a 64-bit value by 64 or more is undefined in C++, so such levels are answered with 0
  // directly. A size of 256 at level 3 gives 32.
  const auto shift = [m](usize n) -> usize { return m >= 64 ? 0 : n >> m; };
  return std::visit(
      [&](const auto& k) -> GpuTextureKind {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, Line>) {
          return line(shift(k.length));
        } else if constexpr (std::is_same_v<K, Rectangle>) {
          return rectangle(shift(k.width), shift(k.height));
        } else if constexpr (std::is_same_v<K, Cube>) {
          return cube(shift(k.size));
        } else if constexpr (std::is_same_v<K, RectangleArray>) {
          // The layer count is kept, since mip levels shrink the images of an array and not their
          // number.
          return rectangle_array(shift(k.width), shift(k.height), k.layers);
        } else {
          return volume(shift(k.width), shift(k.height), shift(k.depth));
        }
      },
      value);
}

// The names follow the numeric order of CubeMapFace, which must run from 0 to 5. The views point
// at string literals, so they stay valid after the local array is gone.
std::string_view cube_map_face_name(CubeMapFace face) {
  constexpr std::array<std::string_view, 6> names{"PositiveX", "NegativeX", "PositiveY",
                                                  "NegativeY", "PositiveZ", "NegativeZ"};
  return names[static_cast<usize>(face)];
}

}  // namespace torvu
