#pragma once

// GPU textures: their shape, their pixel formats, the byte-size rule of their levels (shared
// with texture resources), what `create_texture` takes and what a texture object offers.
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "torvu-core/types.hpp"
#include "torvu-graphics/error.hpp"

namespace torvu {

// Shape and size of level 0, in texels.
struct GpuTextureKind {
  struct Line {
    usize length = 0;
    friend bool operator==(const Line&, const Line&) = default;
  };
  struct Rectangle {
    usize width = 0;
    usize height = 0;
    friend bool operator==(const Rectangle&, const Rectangle&) = default;
  };
  struct Cube {
    usize size = 0;  // edge of each of the six square faces
    friend bool operator==(const Cube&, const Cube&) = default;
  };
  struct Volume {
    usize width = 0;
    usize height = 0;
    usize depth = 0;
    friend bool operator==(const Volume&, const Volume&) = default;
  };
  // Layers of one size, each a rectangle of its own: read as one texture, drawn into one layer
  // at a time.
  struct RectangleArray {
    usize width = 0;
    usize height = 0;
    usize layers = 0;
    friend bool operator==(const RectangleArray&, const RectangleArray&) = default;
  };

  std::variant<Line, Rectangle, Cube, Volume, RectangleArray> value{Rectangle{}};

  static GpuTextureKind line(usize length) { return {Line{length}}; }
  static GpuTextureKind rectangle(usize width, usize height) { return {Rectangle{width, height}}; }
  static GpuTextureKind cube(usize size) { return {Cube{size}}; }
  static GpuTextureKind volume(usize width, usize height, usize depth) { return {Volume{width, height, depth}}; }
  static GpuTextureKind rectangle_array(usize width, usize height, usize layers) {
    return {RectangleArray{width, height, layers}};
  }

  const Rectangle* as_rectangle() const { return std::get_if<Rectangle>(&value); }
  // The largest dimension (each counted as at least 1; an array's layer count is none).
  usize largest_dimension() const;
  // The kind of mip level `level` (every dimension shifted right by it; an array keeps its layers).
  GpuTextureKind level(usize level) const;
  friend bool operator==(const GpuTextureKind&, const GpuTextureKind&) = default;
};

// The GPU-side pixel format; bytes per texel, or per 4x4 block for the compressed kinds.
enum class PixelKind : u8 {
  R32F,
  R32UI,
  R16F,
  D32F,
  D16,
  D24S8,
  RGBA8,
  SRGBA8,
  RGB8,
  SRGB8,
  BGRA8,
  BGR8,
  RG8,
  LuminanceAlpha8,
  LuminanceAlpha16,
  RG16,
  RG16F,
  R8,
  Luminance8,
  Luminance16,
  R8UI,
  R16,
  RGB16,
  RGBA16,
  DXT1RGB,
  DXT1RGBA,
  DXT3RGBA,
  DXT5RGBA,
  RGB32F,
  RGBA32F,
  RGB16F,
  RGBA16F,
  R8RGTC,
  RG8RGTC,
  R11G11B10F,
  RGB10A2,
};
inline constexpr usize kPixelKindCount = 36;

std::string_view pixel_kind_name(PixelKind kind);
bool is_compressed(PixelKind kind);
// Bytes per texel, or per 4x4 block when compressed.
usize pixel_kind_bytes(PixelKind kind);
// R32UI and R8UI: cleared and sampled as unsigned integers.
bool is_unsigned_integer(PixelKind kind);
bool is_depth(PixelKind kind);

// Byte sizes of one level. Block kinds count whole 4x4 blocks (each dimension rounded up, the
// depth too); a dimension of 0 gives 0. An overflow stops the program.
usize image_1d_size_bytes(PixelKind kind, usize length);
usize image_2d_size_bytes(PixelKind kind, usize width, usize height);
usize image_3d_size_bytes(PixelKind kind, usize width, usize height, usize depth);
// One level of `kind` (a cube counts its six faces, an array its layers).
usize image_size_bytes(PixelKind pixel_kind, const GpuTextureKind& kind);

enum class CubeMapFace : u8 { PositiveX, NegativeX, PositiveY, NegativeY, PositiveZ, NegativeZ };
std::string_view cube_map_face_name(CubeMapFace face);

struct GpuTextureDescriptor {
  std::string name;  // debug label
  GpuTextureKind kind;
  PixelKind pixel_kind = PixelKind::RGBA8;
  usize mip_count = 1;
  // Every level back to back, level 0 first (a cube level is its six faces, +X first); none
  // allocates storage without contents.
  std::optional<std::span<const u8>> data;
  usize base_level = 0;
  usize max_level = 1000;  // clamped to mip_count - 1
};

class GpuTextureTrait {
 public:
  virtual ~GpuTextureTrait() = default;
  // Redefines the storage and uploads every level; the total byte size of all levels.
  virtual std::expected<usize, FrameworkError> set_data(const GpuTextureKind& kind, PixelKind pixel_kind,
                                                        usize mip_count, std::optional<std::span<const u8>> data) = 0;
  virtual GpuTextureKind kind() const = 0;
  virtual PixelKind pixel_kind() const = 0;
};
using GpuTexture = std::shared_ptr<GpuTextureTrait>;

}  // namespace torvu
