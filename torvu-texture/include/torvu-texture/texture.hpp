#pragma once

// Texture data: the pixels of every mip level in one byte buffer, the image's shape, the layout
// of one pixel and the sampler settings the renderer reads it with. Image files decode into
// their own colour type (8- or 16-bit luminance, RGB, RGBA, or 32-bit float RGB/RGBA) with the
// mip levels and block compression the import options ask for; DDS files keep their data.
//
// Mip layout: level 0 first, each level right after the one before it, no gaps; level L has
// the dimensions of `kind` shifted right by L (at least 1). A cube level holds its six faces
// +X, -X, +Y, -Y, +Z, -Z; a volume level its depth slices; rows run top to bottom.
#include <atomic>
#include <expected>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <utility>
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
    TORVU_REFLECT_CASE(Line, "Line", TORVU_FIELD(length).doc(" Length of the texture."))
  };
  struct Rectangle {
    u32 width = 0;
    u32 height = 0;
    friend bool operator==(const Rectangle&, const Rectangle&) = default;
    TORVU_REFLECT_CASE(Rectangle, "Rectangle", TORVU_FIELD(width).doc(" Width of the texture."),
                       TORVU_FIELD(height).doc(" Height of the texture."))
  };
  struct Cube {
    u32 size = 0;
    friend bool operator==(const Cube&, const Cube&) = default;
    TORVU_REFLECT_CASE(Cube, "Cube", TORVU_FIELD(size).doc(" Width and height of the cube face."))
  };
  struct Volume {
    u32 width = 0;
    u32 height = 0;
    u32 depth = 0;
    friend bool operator==(const Volume&, const Volume&) = default;
    TORVU_REFLECT_CASE(Volume, "Volume", TORVU_FIELD(width).doc(" Width of the volume."),
                       TORVU_FIELD(height).doc(" Height of the volume."), TORVU_FIELD(depth).doc(" Depth of the volume."))
  };

  std::variant<Line, Rectangle, Cube, Volume> value{Rectangle{}};

  static TextureKind line(u32 length) { return TextureKind{Line{length}}; }
  static TextureKind rectangle(u32 width, u32 height) { return TextureKind{Rectangle{width, height}}; }
  static TextureKind cube(u32 size) { return TextureKind{Cube{size}}; }
  static TextureKind volume(u32 width, u32 height, u32 depth) { return TextureKind{Volume{width, height, depth}}; }
  // The kind of level `level`: every dimension shifted right, but at least 1 (0 stays 0).
  TextureKind level(u32 level) const;
  friend bool operator==(const TextureKind&, const TextureKind&) = default;

  TORVU_REFLECT_VARIANT(TextureKind, "torvu_texture::TextureKind", "torvu-texture", value,
                        reflect_doc(" Texture kind."))
};

// The layout of one pixel (or of one 4x4 block for the compressed kinds); the value is the
// discriminant stored in files. Multi-byte channels are little-endian.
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
  DXT1RGB,   // BC1
  DXT1RGBA,  // BC1 with one-bit alpha
  DXT3RGBA,  // BC2
  DXT5RGBA,  // BC3
  R8RGTC,    // BC4
  RG8RGTC,   // BC5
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
inline constexpr u32 kTexturePixelKindCount = 27;

bool is_block_compressed(TexturePixelKind kind);
// Bytes per pixel, or per 4x4 block for the block-compressed kinds.
usize pixel_size(TexturePixelKind kind);

// The byte size of one level with the dimensions of `kind`, computed in 64 bits; none when it
// does not fit in 32 bits, which no texture may hold.
std::optional<u32> bytes_in_mip_level(const TextureKind& kind, TexturePixelKind pixel_kind);
// The byte size of levels 0 to `mip_count - 1`; none when a level, or the sum, leaves 32 bits.
std::optional<u64> bytes_in_mip_chain(const TextureKind& kind, TexturePixelKind pixel_kind, u32 mip_count);

class TextureError {
 public:
  enum class Kind : u8 { UnsupportedFormat, Io, Image, FileLoadError };

  static TextureError unsupported_format() { return TextureError(Kind::UnsupportedFormat, {}); }
  static TextureError io(std::error_code code);
  // The image decoder's or encoder's reason.
  static TextureError image(std::string reason) { return TextureError(Kind::Image, std::move(reason)); }
  static TextureError file_load(const io::FileError& error) { return TextureError(Kind::FileLoadError, error.debug()); }

  Kind kind() const { return kind_; }
  // "Unsupported format!", "An i/o error has occurred: {}", "Image loading error {}",
  // "A file load error has occurred {:?}".
  std::string to_string() const;
  // "UnsupportedFormat", or the variant name with the carried text in parentheses.
  std::string debug() const;

 private:
  TextureError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}
  Kind kind_;
  std::string text_;
};

// The renderer's texture-cache entry of a texture; the largest value while there is none.
using TextureCacheIndex = std::shared_ptr<std::atomic<usize>>;
inline constexpr usize kNoTextureCacheEntry = ~usize(0);

// The pixel data of all levels (layout above): one growable byte list, reflected as the field
// "0". It reads, grows and converts like the list it holds, so that code written for the bytes
// reads them through it unchanged.
struct TextureBytes {
  using value_type = u8;
  using iterator = std::vector<u8>::iterator;
  using const_iterator = std::vector<u8>::const_iterator;

  std::vector<u8> value;

  TextureBytes() = default;
  TextureBytes(std::vector<u8> bytes) : value(std::move(bytes)) {}  // NOLINT: the bytes are the value
  TextureBytes(std::initializer_list<u8> bytes) : value(bytes) {}
  operator const std::vector<u8>&() const& noexcept { return value; }  // NOLINT
  operator std::vector<u8>&() & noexcept { return value; }             // NOLINT
  operator std::vector<u8>() && noexcept { return std::move(value); }  // NOLINT

  usize size() const noexcept { return value.size(); }
  bool empty() const noexcept { return value.empty(); }
  u8* data() noexcept { return value.data(); }
  const u8* data() const noexcept { return value.data(); }
  iterator begin() noexcept { return value.begin(); }
  iterator end() noexcept { return value.end(); }
  const_iterator begin() const noexcept { return value.begin(); }
  const_iterator end() const noexcept { return value.end(); }
  u8& operator[](usize i) noexcept { return value[i]; }
  const u8& operator[](usize i) const noexcept { return value[i]; }
  void clear() noexcept { value.clear(); }
  void reserve(usize n) { value.reserve(n); }
  void push_back(u8 byte) { value.push_back(byte); }
  template <class... A>
  void resize(A&&... a) {
    value.resize(std::forward<A>(a)...);
  }
  template <class... A>
  void assign(A&&... a) {
    value.assign(std::forward<A>(a)...);
  }
  template <class... A>
  iterator insert(A&&... a) {
    return value.insert(std::forward<A>(a)...);
  }

  friend bool operator==(const TextureBytes&, const TextureBytes&) = default;
  friend bool operator==(const TextureBytes& bytes, const std::vector<u8>& list) { return bytes.value == list; }
  // "Texture has 16 bytes"
  std::string debug(bool alternate) const;

  TORVU_REFLECT(TextureBytes, "torvu_texture::TextureBytes", "torvu-texture", reflect_doc(" Data storage of a texture."),
                TORVU_FIELD_NAMED("0", value))
};

// Not `ResourceDataOf`: the saved form is written by hand, not from the field table.
class Texture final : public ReflectedAs<Texture, ResourceData> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("02c23a44-55fa-411a-bc39-eb7a5eadf15c");
  static constexpr usize kNoCacheEntry = kNoTextureCacheEntry;

  TextureKind kind;
  TextureBytes bytes;
  TexturePixelKind pixel_kind = TexturePixelKind::RGBA8;
  TextureMinificationFilter minification_filter = TextureMinificationFilter::LinearMipMapLinear;
  TextureMagnificationFilter magnification_filter = TextureMagnificationFilter::Linear;
  TextureWrapMode s_wrap_mode = TextureWrapMode::Repeat;
  TextureWrapMode t_wrap_mode = TextureWrapMode::Repeat;
  TextureWrapMode r_wrap_mode = TextureWrapMode::Repeat;
  usize base_level = 0;
  usize max_level = 1000;
  f32 min_lod = -1000.0f;
  f32 max_lod = 1000.0f;
  f32 lod_bias = 0.0f;
  u32 mip_count = 1;
  f32 anisotropy = 16.0f;
  // The renderer uploads again when this differs from what it saw last, and rebuilds the
  // sampler when `sampler_properties_modifications` does.
  u64 modifications_counter = 0;
  u64 sampler_properties_modifications = 1;
  // Drawn into by the renderer; no pixel data of its own.
  bool is_render_target = false;
  // Shared by copies, so that a copy finds the same cache entry.
  TextureCacheIndex cache_index = std::make_shared<std::atomic<usize>>(kNoTextureCacheEntry);

  Texture() = default;

  // Decodes an image file held in memory: DDS as stored; PNG, JPEG, TGA, GIF, BMP, HDR, TIFF
  // and EXR into their own colour type, with mip levels and block compression as `options`
  // ask, and the sampler settings of `options`.
  static std::expected<Texture, TextureError> load_from_memory(std::span<const u8> data, TextureImportOptions options);
  // One level of pixels already in memory; none when the byte count does not match the kind
  // and pixel kind.
  static std::optional<Texture> from_bytes(TextureKind kind, TexturePixelKind pixel_kind, std::vector<u8> bytes);

  // The sampler fields of `options`, counted as one sampler change; the pixel data is kept.
  void apply_import_options(const TextureImportOptions& options);
  // Sampler setters: each change is counted, so that the renderer rebuilds the sampler.
  void set_minification_filter(TextureMinificationFilter filter);
  void set_magnification_filter(TextureMagnificationFilter filter);
  void set_s_wrap_mode(TextureWrapMode mode);
  void set_t_wrap_mode(TextureWrapMode mode);
  void set_r_wrap_mode(TextureWrapMode mode);
  void set_anisotropy(f32 anisotropy);
  void set_lod(f32 min_lod, f32 max_lod, f32 lod_bias);
  void set_levels(usize base_level, usize max_level);
  // The pixel data for changing; the change is counted, so that the renderer uploads again.
  std::vector<u8>& modify_bytes();

  // The pixel data as 32-bit floats (kinds of 4 bytes per pixel) or as bytes (1 byte per
  // pixel); none for other kinds.
  std::optional<std::vector<f32>> data_of_type_f32() const;
  std::optional<std::span<const u8>> data_of_type_u8() const;
  // The bytes of level `level`, or none when the texture does not hold it.
  std::optional<std::span<const u8>> mip_level_data(u32 level) const;

  // Width and height of level 0 of a rectangle texture; (0, 0) for other kinds.
  std::pair<u32, u32> rectangle_size() const;

  Uuid type_uuid() const override { return kTypeUuid; }
  // Level 0 of a rectangle as an image file of the path's extension (PNG, JPEG, BMP, TGA, HDR,
  // TIFF or EXR). Kinds without a colour type fail with "Unsupported format!" and extensions
  // without an encoder with an image error, both before the file system is touched; the file
  // is then replaced whole or not at all.
  std::expected<void, io::FileError> save(const std::filesystem::path& path) override;
  std::expected<void, TextureError> save_image(const std::filesystem::path& path) const;
  bool can_be_saved() const override { return true; }
  std::unique_ptr<ResourceData> try_clone_box() const override { return std::make_unique<Texture>(*this); }
  // Region `name` with "KindId", the sampler settings, "MipCount", "Kind", "Data" and the level
  // range. Reading refuses data whose length does not fit the kind, pixel kind and mip count.
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  TORVU_REFLECT(Texture, "torvu_texture::Texture", "torvu-texture", reflect_doc(" Actual texture data."),
                TORVU_FIELD(kind), TORVU_FIELD(bytes), TORVU_FIELD(pixel_kind), TORVU_FIELD(minification_filter),
                TORVU_FIELD(magnification_filter), TORVU_FIELD(s_wrap_mode), TORVU_FIELD(t_wrap_mode),
                TORVU_FIELD(r_wrap_mode), TORVU_FIELD(base_level), TORVU_FIELD(max_level), TORVU_FIELD(min_lod),
                TORVU_FIELD(max_lod), TORVU_FIELD(lod_bias), TORVU_FIELD(mip_count), TORVU_FIELD(anisotropy),
                TORVU_FIELD(modifications_counter), TORVU_FIELD(sampler_properties_modifications),
                TORVU_FIELD(is_render_target))
};

extern template class ReflectedAs<Texture, ResourceData>;

}  // namespace torvu
