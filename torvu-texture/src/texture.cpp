/*
 * Holds the size arithmetic, consistency checks, serialization and sampler settings of textures.
 * Sizes come from bytes_in_mip_level, which bytes_in_mip_chain adds up over the dimensions given
 * by TextureKind::level. Creation, loading and level lookup compare the stored bytes with these
 * results. Pixel data lies level after level, starting with level 0 and without gaps. Changes made
 * through modify_bytes and through the sampler setters raise separate counters, so the two kinds
 * of change can be told apart.
 */
#include "torvu-texture/texture.hpp"

#include <cstring>
#include <limits>

#include <fmt/format.h>

#include "torvu-core/io.hpp"
#include "torvu-core/visitor/visit_blob.hpp"
#include "torvu-core/visitor/visit_variant.hpp"

namespace torvu {

namespace texture_cpp {

// Serializes the variant as an id followed by the dimensions of the active alternative. When
// reading, the id must come first, because it decides which fields follow.
VisitResult visit_kind(std::string_view name, TextureKind& kind, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  // The id is the variant's index, so the cases below must keep the order of its alternatives or
  // stored data would load as another kind.
  i32 id = static_cast<i32>(kind.value.index());
  TORVU_VISIT_TRY(torvu::visit("Id", id, visitor));
  if (visitor.is_reading()) {
    // A fresh alternative is put in place before its dimensions are read, so std::visit below
    // fills the fields of the kind just chosen. An id outside 0 to 3 stops here with kind
    // unchanged.
    switch (id) {
      case 0: kind.value = TextureKind::Line{}; break;
      case 1: kind.value = TextureKind::Rectangle{}; break;
      case 2: kind.value = TextureKind::Cube{}; break;
      case 3: kind.value = TextureKind::Volume{}; break;
      default: return std::unexpected(VisitError::user(fmt::format("Invalid texture kind {}!", id)));
    }
  }
  return std::visit(
      [&](auto& dims) -> VisitResult {
        using D = std::decay_t<decltype(dims)>;
        if constexpr (std::is_same_v<D, TextureKind::Line>) {
          return torvu::visit("Length", dims.length, visitor);
        } else if constexpr (std::is_same_v<D, TextureKind::Rectangle>) {
          TORVU_VISIT_TRY(torvu::visit("Width", dims.width, visitor));
          return torvu::visit("Height", dims.height, visitor);
        } else if constexpr (std::is_same_v<D, TextureKind::Cube>) {
          return torvu::visit("Width", dims.size, visitor);
        } else {
          TORVU_VISIT_TRY(torvu::visit("Width", dims.width, visitor));
          TORVU_VISIT_TRY(torvu::visit("Height", dims.height, visitor));
          return torvu::visit("Depth", dims.depth, visitor);
        }
      },
      kind.value);
}

// Number of 4-texel blocks needed to cover n texels: 1 gives 1, 4 gives 1 and 5 gives 2. The
// 64-bit parameter keeps n + 3 from wrapping for sizes near the 32-bit limit.
u64 ceil4(u64 n) { return (n + 3) / 4; }

// Halves a dimension once per level, rounding down but not below 1: 5 gives 5, 2, 1, 1. A zero
// dimension stays zero, so an empty texture does not gain texels in its smaller levels.
u32 level_dim(u32 d, u32 level) {
  if (d == 0) return 0;
  // Shifting a 32-bit value by 32 or more is undefined, so those levels are answered without a
  // shift.
  return level >= 32 ? 1 : std::max<u32>(d >> level, 1);
}

}  // namespace texture_cpp

// Gives the same kind of texture with the dimensions of the given mip level; level 0 returns them
// unchanged. Each dimension shrinks on its own, so an 8 by 2 rectangle becomes 4 by 1, then 2 by
// 1.
TextureKind TextureKind::level(u32 level) const {
  using texture_cpp::level_dim;
  return std::visit(
      [&](const auto& dims) -> TextureKind {
        using D = std::decay_t<decltype(dims)>;
        if constexpr (std::is_same_v<D, Line>) {
          return line(level_dim(dims.length, level));
        } else if constexpr (std::is_same_v<D, Rectangle>) {
          return rectangle(level_dim(dims.width, level), level_dim(dims.height, level));
        } else if constexpr (std::is_same_v<D, Cube>) {
          return cube(level_dim(dims.size, level));
        } else {
          return volume(level_dim(dims.width, level), level_dim(dims.height, level), level_dim(dims.depth, level));
        }
      },
      value);
}

// Tells whether pixel_size counts bytes per block instead of per pixel. A new compressed kind has
// to be added both here and there, or its sizes would be computed per texel.
bool is_block_compressed(TexturePixelKind kind) {
  switch (kind) {
    case TexturePixelKind::DXT1RGB:
    case TexturePixelKind::DXT1RGBA:
    case TexturePixelKind::DXT3RGBA:
    case TexturePixelKind::DXT5RGBA:
    case TexturePixelKind::R8RGTC:
    case TexturePixelKind::RG8RGTC: return true;
    default: return false;
  }
}

// Bytes per pixel, or per 4 by 4 block for the compressed kinds at the end. A value outside the
// list gives 0.
usize pixel_size(TexturePixelKind kind) {
  switch (kind) {
    case TexturePixelKind::R8:
    case TexturePixelKind::Luminance8: return 1;
    case TexturePixelKind::RG8:
    case TexturePixelKind::R16:
    case TexturePixelKind::LuminanceAlpha8:
    case TexturePixelKind::Luminance16:
    case TexturePixelKind::R16F: return 2;
    case TexturePixelKind::RGB8:
    case TexturePixelKind::BGR8:
    case TexturePixelKind::SRGB8: return 3;
    case TexturePixelKind::RGBA8:
    case TexturePixelKind::RG16:
    case TexturePixelKind::BGRA8:
    case TexturePixelKind::LuminanceAlpha16:
    case TexturePixelKind::R32F:
    case TexturePixelKind::SRGBA8: return 4;
    case TexturePixelKind::RGB16:
    case TexturePixelKind::RGB16F: return 6;
    case TexturePixelKind::RGBA16: return 8;
    case TexturePixelKind::RGB32F: return 12;
    case TexturePixelKind::RGBA32F: return 16;
    case TexturePixelKind::DXT1RGB:
    case TexturePixelKind::DXT1RGBA:
    case TexturePixelKind::R8RGTC: return 8;
    case TexturePixelKind::DXT3RGBA:
    case TexturePixelKind::DXT5RGBA:
    case TexturePixelKind::RG8RGTC: return 16;
  }
  return 0;
}

// Size of one level, taking kind as that level's own dimensions. Compressed kinds are counted in
// whole blocks: a 5 by 5 DXT1RGB rectangle takes 2 * 2 * 8 = 32 bytes. A cube counts its six
// faces.
std::optional<u32> bytes_in_mip_level(const TextureKind& kind, TexturePixelKind pixel_kind) {
  using texture_cpp::ceil4;
  // Three 32-bit dimensions and a pixel size always fit in 128 bits.
  using Wide = unsigned __int128;
  const Wide s = pixel_size(pixel_kind);
  const bool blocks = is_block_compressed(pixel_kind);
  const auto d = [&](u32 n) -> Wide { return blocks ? ceil4(n) : u64(n); };
  const Wide size = std::visit(
      [&](const auto& dims) -> Wide {
        using D = std::decay_t<decltype(dims)>;
        if constexpr (std::is_same_v<D, TextureKind::Line>) {
          return d(dims.length) * s;
        } else if constexpr (std::is_same_v<D, TextureKind::Rectangle>) {
          return d(dims.width) * d(dims.height) * s;
        } else if constexpr (std::is_same_v<D, TextureKind::Cube>) {
          return d(dims.size) * d(dims.size) * 6 * s;
        } else {
          return d(dims.width) * d(dims.height) * d(dims.depth) * s;
        }
      },
      kind.value);
  // The product is compared before it is narrowed, so an oversized level cannot wrap to a small
  // number. A 32768 by 32768 RGBA8 rectangle needs 4294967296 bytes, one more than fits, and gives
  // nullopt.
  if (size > std::numeric_limits<u32>::max()) return std::nullopt;
  return static_cast<u32>(size);
}

// Adds up levels 0 to mip_count - 1; a count of 0 gives 0. For a 4 by 4 RGBA8 rectangle with three
// levels this is 64 + 16 + 4 = 84.
std::optional<u64> bytes_in_mip_chain(const TextureKind& kind, TexturePixelKind pixel_kind, u32 mip_count) {
  u64 total = 0;
  for (u32 level = 0; level < mip_count; ++level) {
    const std::optional<u32> size = bytes_in_mip_level(kind.level(level), pixel_kind);
    if (!size) return std::nullopt;
    total += *size;
    // Testing after each addition keeps the 64-bit total from wrapping, however large mip_count
    // is, and ends the loop early for counts that cannot fit.
    if (total > std::numeric_limits<u32>::max()) return std::nullopt;
  }
  return total;
}

// Keeps the text for the code, not the code itself.
TextureError TextureError::io(std::error_code code) { return TextureError(Kind::Io, io::io_error_text(code)); }

std::string TextureError::to_string() const {
  switch (kind_) {
    case Kind::UnsupportedFormat: return "Unsupported format!";
    case Kind::Io: return "An i/o error has occurred: " + text_;
    case Kind::Image: return "Image loading error " + text_;
    case Kind::FileLoadError: return "A file load error has occurred " + text_;
  }
  return {};
}

std::string TextureError::debug() const {
  switch (kind_) {
    case Kind::UnsupportedFormat: return "UnsupportedFormat";
    case Kind::Io: return "Io(" + text_ + ")";
    case Kind::Image: return "Image(" + text_ + ")";
    case Kind::FileLoadError: return "FileLoadError(" + text_ + ")";
  }
  return {};
}

// Accepts exactly one level of data: a 2 by 2 RGBA8 rectangle needs 16 bytes, and both 15 and 17
// give nullopt. The sampler settings and mip_count keep their defaults.
std::optional<Texture> Texture::from_bytes(TextureKind kind, TexturePixelKind pixel_kind, std::vector<u8> bytes) {
  const std::optional<u32> size = bytes_in_mip_level(kind, pixel_kind);
  if (!size || *size != bytes.size()) return std::nullopt;
  Texture texture;
  texture.kind = kind;
  texture.pixel_kind = pixel_kind;
  texture.bytes = std::move(bytes);
  return texture;
}

// Copies the whole set of options and raises the counter once, so the import counts as a single
// change.
void Texture::apply_import_options(const TextureImportOptions& options) {
  minification_filter = options.minification_filter;
  magnification_filter = options.magnification_filter;
  s_wrap_mode = options.s_wrap_mode;
  t_wrap_mode = options.t_wrap_mode;
  r_wrap_mode = options.r_wrap_mode;
  anisotropy = options.anisotropy;
  base_level = static_cast<usize>(options.base_level);
  max_level = static_cast<usize>(options.max_level);
  min_lod = options.min_lod;
  max_lod = options.max_lod;
  lod_bias = options.lod_bias;
  ++sampler_properties_modifications;
}

// Like the setters below, raises the counter even when the new value equals the old one. Assigning
// the field directly would leave the change uncounted.
void Texture::set_minification_filter(TextureMinificationFilter filter) {
  minification_filter = filter;
  ++sampler_properties_modifications;
}
void Texture::set_magnification_filter(TextureMagnificationFilter filter) {
  magnification_filter = filter;
  ++sampler_properties_modifications;
}
void Texture::set_s_wrap_mode(TextureWrapMode mode) {
  s_wrap_mode = mode;
  ++sampler_properties_modifications;
}
void Texture::set_t_wrap_mode(TextureWrapMode mode) {
  t_wrap_mode = mode;
  ++sampler_properties_modifications;
}
void Texture::set_r_wrap_mode(TextureWrapMode mode) {
  r_wrap_mode = mode;
  ++sampler_properties_modifications;
}
void Texture::set_anisotropy(f32 value) {
  anisotropy = value;
  ++sampler_properties_modifications;
}
// Sets the three values together, so they count as one change. Their order and range are not
// checked.
void Texture::set_lod(f32 min, f32 max, f32 bias) {
  min_lod = min;
  max_lod = max;
  lod_bias = bias;
  ++sampler_properties_modifications;
}
void Texture::set_levels(usize base, usize max) {
  base_level = base;
  max_level = max;
  ++sampler_properties_modifications;
}

// Gives the length instead of the contents, which keeps debug output short for large textures.
std::string TextureBytes::debug(bool) const { return fmt::format("Texture has {} bytes", value.size()); }

// The change is counted when the reference is handed out, whether or not the caller then writes.
// Later writes through a kept reference are not counted, so call this again for each edit. The
// caller has to keep the size in line with the kind, pixel kind and mip count.
std::vector<u8>& Texture::modify_bytes() {
  ++modifications_counter;
  return bytes.value;
}

// Copies the bits of all levels into floats without converting values. Any uncompressed four-byte
// kind passes, so one RGBA8 pixel becomes one float holding its raw bits.
std::optional<std::vector<f32>> Texture::data_of_type_f32() const {
  if (pixel_size(pixel_kind) != 4 || is_block_compressed(pixel_kind)) return std::nullopt;
  std::vector<f32> out(bytes.size() / 4);
  // An empty vector may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * 4);
  return out;
}

// Returns a view of all levels, not a copy; it is valid only until the byte vector is resized or
// replaced.
std::optional<std::span<const u8>> Texture::data_of_type_u8() const {
  if (pixel_size(pixel_kind) != 1) return std::nullopt;
  return std::span<const u8>(bytes);
}

std::optional<std::span<const u8>> Texture::mip_level_data(u32 level) const {
  if (level >= mip_count) return std::nullopt;
  // The total size of the levels before this one is its offset. In the 84-byte chain of a 4 by 4
  // RGBA8 rectangle, level 2 starts at 64 + 16 = 80 and is 4 bytes long.
  const std::optional<u64> start = bytes_in_mip_chain(kind, pixel_kind, level);
  const std::optional<u32> size = bytes_in_mip_level(kind.level(level), pixel_kind);
  // The stored bytes can be fewer than mip_count asks for, as in a texture without pixel data, so
  // the end is checked before subspan, which does not check it.
  if (!start || !size || *start + *size > bytes.size()) return std::nullopt;
  return std::span<const u8>(bytes).subspan(static_cast<usize>(*start), *size);
}

// Any other kind gives 0 by 0, the same as an empty rectangle.
std::pair<u32, u32> Texture::rectangle_size() const {
  if (const auto* rect = std::get_if<TextureKind::Rectangle>(&kind.value)) return {rect->width, rect->height};
  return {0, 0};
}

VisitResult Texture::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  u32 pixel_id = static_cast<u32>(pixel_kind);
  TORVU_VISIT_TRY(torvu::visit("KindId", pixel_id, visitor));
  if (visitor.is_reading()) {
    // The id is checked before the cast, so pixel_kind cannot take a value without an enumerator
    // and is left as it was on failure.
    if (pixel_id >= kTexturePixelKindCount) {
      return std::unexpected(VisitError::user(fmt::format("Invalid texture kind {}!", pixel_id)));
    }
    pixel_kind = static_cast<TexturePixelKind>(pixel_id);
  }
  TORVU_VISIT_TRY(visit_enum_id("MinificationFilter", minification_filter, 6, "TextureMinificationFilter", visitor));
  TORVU_VISIT_TRY(visit_enum_id("MagnificationFilter", magnification_filter, 2, "TextureMagnificationFilter", visitor));
  TORVU_VISIT_TRY(torvu::visit("Anisotropy", anisotropy, visitor));
  TORVU_VISIT_TRY(visit_enum_id("SWrapMode", s_wrap_mode, 5, "TextureWrapMode", visitor));
  TORVU_VISIT_TRY(visit_enum_id("TWrapMode", t_wrap_mode, 5, "TextureWrapMode", visitor));
  TORVU_VISIT_TRY(visit_enum_id("RWrapMode", r_wrap_mode, 5, "TextureWrapMode", visitor));
  TORVU_VISIT_TRY(torvu::visit("MipCount", mip_count, visitor));
  TORVU_VISIT_TRY(texture_cpp::visit_kind("Kind", kind, visitor));
  PodVecView<u8> data(bytes.value);
  TORVU_VISIT_TRY(data.visit("Data", visitor));
  // This has to wait until the pixel kind, mip count, kind and data have all been read, since it
  // compares them with each other. Writing skips it.
  if (visitor.is_reading() && !bytes.empty()) {
    // A texture without pixel data (a render target) is fine; any other data must be exactly
    // its levels, or the renderer would read past it.
    const std::optional<u64> expected = bytes_in_mip_chain(kind, pixel_kind, mip_count);
    if (!expected || *expected != bytes.size()) {
      return std::unexpected(VisitError::user(
          fmt::format("Texture data of {} bytes does not match its kind, pixel kind and {} mip levels ({} bytes)",
                      bytes.size(), mip_count, expected ? fmt::format("{}", *expected) : std::string("too many"))));
    }
  }
  TORVU_VISIT_TRY(torvu::visit("BaseLevel", base_level, visitor));
  TORVU_VISIT_TRY(torvu::visit("MaxLevel", max_level, visitor));
  TORVU_VISIT_TRY(torvu::visit("MinLod", min_lod, visitor));
  TORVU_VISIT_TRY(torvu::visit("MaxLod", max_lod, visitor));
  return torvu::visit("LodBias", lod_bias, visitor);
}

// Explicit instantiation, which places the template's members for Texture in this translation
// unit.
template class ReflectedAs<Texture, ResourceData>;

}  // namespace torvu
