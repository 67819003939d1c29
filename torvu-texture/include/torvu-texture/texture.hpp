#pragma once

// Texture data: the pixels of every mip level in one byte buffer, the image's shape, the
// layout of one pixel and the sampler settings the renderer reads it with. Image files are
// decoded into 8-bit RGBA pixels of one level; the import options choose the sampler settings.
#include <atomic>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "torvu-core/io.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-core/reflect/scalars.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-resource/options/texture_import_options.hpp"
#include "torvu-resource/resource.hpp"
#include "torvu-resource/resource_data.hpp"

namespace torvu {

// Shape and size of level 0; the number of each case is its identifier in files.
struct TextureKind {
  struct Line {
    u32 length = 0;
    friend bool operator==(const Line&, const Line&) = default;
    TORVU_REFLECT_CASE(Line, "Line", TORVU_FIELD(length))
  };
  struct Rectangle {
    u32 width = 0;
    u32 height = 0;
    friend bool operator==(const Rectangle&, const Rectangle&) = default;
    TORVU_REFLECT_CASE(Rectangle, "Rectangle", TORVU_FIELD(width), TORVU_FIELD(height))
  };
  struct Cube {
    u32 size = 0;
    friend bool operator==(const Cube&, const Cube&) = default;
    TORVU_REFLECT_CASE(Cube, "Cube", TORVU_FIELD(size))
  };
  struct Volume {
    u32 width = 0;
    u32 height = 0;
    u32 depth = 0;
    friend bool operator==(const Volume&, const Volume&) = default;
    TORVU_REFLECT_CASE(Volume, "Volume", TORVU_FIELD(width), TORVU_FIELD(height), TORVU_FIELD(depth))
  };

  std::variant<Line, Rectangle, Cube, Volume> value{Rectangle{}};

  static TextureKind rectangle(u32 width, u32 height) { return TextureKind{Rectangle{width, height}}; }
  friend bool operator==(const TextureKind&, const TextureKind&) = default;

  TORVU_REFLECT_VARIANT(TextureKind, "torvu_texture::TextureKind", "torvu-texture", value)
};

// The layout of one pixel (or of one 4x4 block for the compressed kinds); the value is the
// discriminant stored in files.
enum class TexturePixelKind : u32 {
  R8,
  RGB8,
  RGBA8,
  RG8,
  R16,
  RG16,
  BGR8,
  BGRA8,
  RGB16,
  RGBA16,
  DXT1RGB,
  DXT1RGBA,
  DXT3RGBA,
  DXT5RGBA,
  R8RGTC,
  RG8RGTC,
  RGB32F,
  RGBA32F,
  Luminance8,
  LuminanceAlpha8,
  Luminance16,
  LuminanceAlpha16,
  RGB16F,
  R32F,
  R16F,
  SRGBA8,
  SRGB8,
};
TORVU_REFLECT_ENUM(TexturePixelKind, "torvu_texture::TexturePixelKind", "torvu-texture", "R8", "RGB8", "RGBA8", "RG8",
                   "R16", "RG16", "BGR8", "BGRA8", "RGB16", "RGBA16", "DXT1RGB", "DXT1RGBA", "DXT3RGBA", "DXT5RGBA",
                   "R8RGTC", "RG8RGTC", "RGB32F", "RGBA32F", "Luminance8", "LuminanceAlpha8", "Luminance16",
                   "LuminanceAlpha16", "RGB16F", "R32F", "R16F", "SRGBA8", "SRGB8")

// Bytes per pixel; 0 for the block-compressed kinds.
usize pixel_size(TexturePixelKind kind);

class TextureError {
 public:
  enum class Kind : u8 { UnsupportedFormat, Io, Image, FileLoadError };

  static TextureError unsupported_format() { return TextureError(Kind::UnsupportedFormat, {}); }
  static TextureError io(std::string text) { return TextureError(Kind::Io, std::move(text)); }
  // The image decoder's or encoder's reason.
  static TextureError image(std::string reason) { return TextureError(Kind::Image, std::move(reason)); }
  static TextureError file_load(const io::FileError& error) { return TextureError(Kind::FileLoadError, error.debug()); }

  Kind kind() const { return kind_; }

  // "Unsupported format!", "An i/o error has occurred: {}", "Image loading error {}",
  // "A file load error has occurred {}".
  std::string to_string() const;
  // "UnsupportedFormat", or the variant name with the carried text in parentheses.
  std::string debug() const;

 private:
  TextureError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}
  Kind kind_;
  std::string text_;
};

// Not `ResourceDataOf`: the saved form is written by hand, not from the field table.
class Texture final : public ReflectedAs<Texture, ResourceData> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("02c23a44-55fa-411a-bc39-eb7a5eadf15c");
  // The largest index: the renderer's texture cache has no entry for this texture yet.
  static constexpr usize kNoCacheEntry = ~usize(0);

  TextureKind kind;
  std::vector<u8> bytes;
  TexturePixelKind pixel_kind = TexturePixelKind::RGBA8;
  TextureMinificationFilter minification_filter = TextureMinificationFilter::LinearMipMapLinear;
  TextureMagnificationFilter magnification_filter = TextureMagnificationFilter::Linear;
  TextureWrapMode s_wrap_mode = TextureWrapMode::Repeat;
  TextureWrapMode t_wrap_mode = TextureWrapMode::Repeat;
  TextureWrapMode r_wrap_mode = TextureWrapMode::Repeat;
  u64 base_level = 0;
  u64 max_level = 1000;
  f32 min_lod = -1000.0f;
  f32 max_lod = 1000.0f;
  f32 lod_bias = 0.0f;
  u32 mip_count = 1;
  f32 anisotropy = 16.0f;
  u64 modifications_counter = 0;
  u64 sampler_properties_modifications = 1;
  bool is_render_target = false;
  // Shared by copies, so that a copy finds the same cache entry.
  std::shared_ptr<std::atomic<usize>> cache_index = std::make_shared<std::atomic<usize>>(kNoCacheEntry);

  Texture() = default;

  // Decodes an image file held in memory (PNG, JPEG, BMP, TGA, GIF, ...) into one level of 8-bit
  // RGBA pixels, with the sampler settings of `options`.
  static std::expected<Texture, TextureError> load_from_memory(std::span<const u8> data,
                                                               const TextureImportOptions& options);
  // Pixels already in memory; none when the byte count does not match the kind and pixel kind.
  static std::optional<Texture> from_bytes(TextureKind kind, TexturePixelKind pixel_kind, std::vector<u8> bytes);

  // The sampler fields of `options`; the pixel data is kept.
  void apply_import_options(const TextureImportOptions& options);

  // The pixel data as 32-bit floats (kinds of 4 bytes per pixel) or as bytes (1 byte per
  // pixel); none for other kinds.
  std::optional<std::vector<f32>> data_of_type_f32() const;
  std::optional<std::span<const u8>> data_of_type_u8() const;

  // Width and height of level 0 of a rectangle texture; (0, 0) for other kinds.
  std::pair<u32, u32> rectangle_size() const;

  Uuid type_uuid() const override { return kTypeUuid; }
  std::unique_ptr<ResourceData> try_clone_box() const override { return std::make_unique<Texture>(*this); }
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  TORVU_REFLECT(Texture, "torvu_texture::Texture", "torvu-texture",
                reflect_doc(" A texture: the pixels of every mip level and the settings it is sampled with."),
                TORVU_FIELD(kind), TORVU_FIELD(pixel_kind), TORVU_FIELD(minification_filter),
                TORVU_FIELD(magnification_filter), TORVU_FIELD(s_wrap_mode), TORVU_FIELD(t_wrap_mode),
                TORVU_FIELD(r_wrap_mode), TORVU_FIELD(base_level), TORVU_FIELD(max_level), TORVU_FIELD(min_lod),
                TORVU_FIELD(max_lod), TORVU_FIELD(lod_bias), TORVU_FIELD(mip_count), TORVU_FIELD(anisotropy))
};

}  // namespace torvu
