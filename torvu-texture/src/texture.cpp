#include "torvu-texture/texture.hpp"

#include <stb_image.h>

#include <climits>
#include <cstring>

#include <fmt/format.h>

#include "torvu-core/visitor/visit_blob.hpp"

namespace torvu {

namespace texture_cpp {

// The sampler enumerations are saved as a region holding their identifier.
template <class E>
VisitResult visit_enum_id(std::string_view name, E& value, Visitor& visitor, u32 count) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  u32 id = static_cast<u32>(value);
  TORVU_VISIT_TRY(torvu::visit("Id", id, visitor));
  if (visitor.is_reading()) {
    if (id >= count) return std::unexpected(VisitError::user(fmt::format("Invalid id {} of `{}`", id, name)));
    value = static_cast<E>(id);
  }
  return {};
}

VisitResult visit_kind(std::string_view name, TextureKind& kind, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  i32 id = static_cast<i32>(kind.value.index());
  TORVU_VISIT_TRY(torvu::visit("Id", id, visitor));
  if (visitor.is_reading()) {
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

// Texels of level 0, or none when the count overflows.
std::optional<u64> texel_count(const TextureKind& kind) {
  return std::visit(
      [](const auto& dims) -> std::optional<u64> {
        using D = std::decay_t<decltype(dims)>;
        if constexpr (std::is_same_v<D, TextureKind::Line>) {
          return u64(dims.length);
        } else if constexpr (std::is_same_v<D, TextureKind::Rectangle>) {
          return u64(dims.width) * dims.height;
        } else if constexpr (std::is_same_v<D, TextureKind::Cube>) {
          return u64(dims.size) * dims.size * 6;
        } else {
          const u64 area = u64(dims.width) * dims.height;
          if (dims.depth != 0 && area > ~u64(0) / dims.depth) return std::nullopt;
          return area * dims.depth;
        }
      },
      kind.value);
}

}  // namespace texture_cpp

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
    default: return 0;
  }
}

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

std::expected<Texture, TextureError> Texture::load_from_memory(std::span<const u8> data,
                                                               const TextureImportOptions& options) {
  if (data.size() > static_cast<usize>(INT_MAX)) return std::unexpected(TextureError::unsupported_format());
  int width = 0;
  int height = 0;
  int channels = 0;
  stbi_uc* pixels = stbi_load_from_memory(data.data(), static_cast<int>(data.size()), &width, &height, &channels, 4);
  if (pixels == nullptr) {
    const char* reason = stbi_failure_reason();
    return std::unexpected(TextureError::image(reason != nullptr ? reason : "unknown image format"));
  }
  Texture texture;
  texture.kind = TextureKind::rectangle(static_cast<u32>(width), static_cast<u32>(height));
  texture.pixel_kind = TexturePixelKind::RGBA8;
  texture.bytes.assign(pixels, pixels + usize(width) * usize(height) * 4);
  stbi_image_free(pixels);
  texture.apply_import_options(options);
  return texture;
}

std::optional<Texture> Texture::from_bytes(TextureKind kind, TexturePixelKind pixel_kind, std::vector<u8> bytes) {
  const usize size = pixel_size(pixel_kind);
  const std::optional<u64> texels = texture_cpp::texel_count(kind);
  if (size == 0 || !texels || *texels > ~u64(0) / size || *texels * size != bytes.size()) return std::nullopt;
  Texture texture;
  texture.kind = kind;
  texture.pixel_kind = pixel_kind;
  texture.bytes = std::move(bytes);
  return texture;
}

void Texture::apply_import_options(const TextureImportOptions& options) {
  minification_filter = options.minification_filter;
  magnification_filter = options.magnification_filter;
  s_wrap_mode = options.s_wrap_mode;
  t_wrap_mode = options.t_wrap_mode;
  r_wrap_mode = options.r_wrap_mode;
  anisotropy = options.anisotropy;
  base_level = options.base_level;
  max_level = options.max_level;
  min_lod = options.min_lod;
  max_lod = options.max_lod;
  lod_bias = options.lod_bias;
  ++sampler_properties_modifications;
}

std::optional<std::vector<f32>> Texture::data_of_type_f32() const {
  if (pixel_size(pixel_kind) != 4) return std::nullopt;
  std::vector<f32> out(bytes.size() / 4);
  if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * 4);
  return out;
}

std::optional<std::span<const u8>> Texture::data_of_type_u8() const {
  if (pixel_size(pixel_kind) != 1) return std::nullopt;
  return std::span<const u8>(bytes);
}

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
    if (pixel_id > static_cast<u32>(TexturePixelKind::SRGB8)) {
      return std::unexpected(VisitError::user(fmt::format("Invalid texture pixel kind {}!", pixel_id)));
    }
    pixel_kind = static_cast<TexturePixelKind>(pixel_id);
  }
  TORVU_VISIT_TRY(texture_cpp::visit_enum_id("MinificationFilter", minification_filter, visitor, 6));
  TORVU_VISIT_TRY(texture_cpp::visit_enum_id("MagnificationFilter", magnification_filter, visitor, 2));
  TORVU_VISIT_TRY(torvu::visit("Anisotropy", anisotropy, visitor));
  TORVU_VISIT_TRY(texture_cpp::visit_enum_id("SWrapMode", s_wrap_mode, visitor, 5));
  TORVU_VISIT_TRY(texture_cpp::visit_enum_id("TWrapMode", t_wrap_mode, visitor, 5));
  TORVU_VISIT_TRY(texture_cpp::visit_enum_id("RWrapMode", r_wrap_mode, visitor, 5));
  TORVU_VISIT_TRY(torvu::visit("MipCount", mip_count, visitor));
  TORVU_VISIT_TRY(texture_cpp::visit_kind("Kind", kind, visitor));
  PodVecView<u8> data(bytes);
  TORVU_VISIT_TRY(data.visit("Data", visitor));
  usize base = static_cast<usize>(base_level);
  usize max = static_cast<usize>(max_level);
  TORVU_VISIT_TRY(torvu::visit("BaseLevel", base, visitor));
  TORVU_VISIT_TRY(torvu::visit("MaxLevel", max, visitor));
  base_level = base;
  max_level = max;
  TORVU_VISIT_TRY(torvu::visit("MinLod", min_lod, visitor));
  TORVU_VISIT_TRY(torvu::visit("MaxLod", max_lod, visitor));
  return torvu::visit("LodBias", lod_bias, visitor);
}

}  // namespace torvu
