#pragma once

// Import options of textures: how an image file becomes a texture (sampler settings, block
// compression, mip generation, green-channel flip).
#include "torvu-core/reflect/record.hpp"
#include "torvu-core/reflect/scalars.hpp"
#include "torvu-core/types.hpp"
#include "torvu-resource/import_options.hpp"

namespace torvu {

// Used whenever the pixel being textured maps to an area greater than one texture element.
enum class TextureMinificationFilter : u32 {
  Nearest,
  NearestMipMapNearest,
  NearestMipMapLinear,
  Linear,
  LinearMipMapNearest,
  LinearMipMapLinear,
};
TORVU_REFLECT_ENUM(TextureMinificationFilter, "torvu_texture::TextureMinificationFilter", "torvu-texture", "Nearest",
                   "NearestMipMapNearest", "NearestMipMapLinear", "Linear", "LinearMipMapNearest",
                   "LinearMipMapLinear")

// Used when the pixel being textured maps to an area less than or equal to one texture element.
enum class TextureMagnificationFilter : u32 { Nearest, Linear };
TORVU_REFLECT_ENUM(TextureMagnificationFilter, "torvu_texture::TextureMagnificationFilter", "torvu-texture",
                   "Nearest", "Linear")

// How texture coordinates outside 0..1 are brought back.
enum class TextureWrapMode : u32 { Repeat, ClampToEdge, ClampToBorder, MirroredRepeat, MirrorClampToEdge };
TORVU_REFLECT_ENUM(TextureWrapMode, "torvu_texture::TextureWrapMode", "torvu-texture", "Repeat", "ClampToEdge",
                   "ClampToBorder", "MirroredRepeat", "MirrorClampToEdge")

// Block compression on import. Normal maps are better left uncompressed: their smooth
// gradients do not survive the compression well.
enum class CompressionOptions : u32 { NoCompression, Speed, Quality };
TORVU_REFLECT_ENUM(CompressionOptions, "torvu_texture::CompressionOptions", "torvu-texture", "NoCompression",
                   "Speed", "Quality")

// The filter with which each mip level is computed from the one before it.
enum class MipFilter : u8 { Nearest, Bilinear, Hamming, CatmullRom, Lanczos };
TORVU_REFLECT_ENUM(MipFilter, "torvu_texture::MipFilter", "torvu-texture", "Nearest", "Bilinear", "Hamming",
                   "CatmullRom", "Lanczos")

// Every field left out of a side file takes the default below, `anisotropy` included, so a
// side file that names only some fields means the same as a missing side file for the rest.
struct TextureImportOptions {
  TextureMinificationFilter minification_filter = TextureMinificationFilter::LinearMipMapLinear;
  TextureMagnificationFilter magnification_filter = TextureMagnificationFilter::Linear;
  TextureWrapMode s_wrap_mode = TextureWrapMode::Repeat;
  TextureWrapMode t_wrap_mode = TextureWrapMode::Repeat;
  TextureWrapMode r_wrap_mode = TextureWrapMode::Repeat;
  f32 anisotropy = 16.0f;
  CompressionOptions compression = CompressionOptions::NoCompression;
  MipFilter mip_filter = MipFilter::Bilinear;
  bool flip_green_channel = false;
  u64 base_level = 0;
  u64 max_level = 1000;
  f32 min_lod = -1000.0f;
  f32 max_lod = 1000.0f;
  f32 lod_bias = 0.0f;

  friend bool operator==(const TextureImportOptions&, const TextureImportOptions&) = default;

  TORVU_REFLECT(TextureImportOptions, "torvu_texture::TextureImportOptions", "torvu-texture",
                reflect_doc(" Defines a set of parameters for a texture resource. Its content is usually stored\n"
                            " in a separate file with the .options extension next to the texture, for example:\n"
                            "\n"
                            " (\n"
                            "     minification_filter: Linear,\n"
                            "     magnification_filter: Linear,\n"
                            "     s_wrap_mode: Repeat,\n"
                            "     t_wrap_mode: ClampToEdge,\n"
                            "     anisotropy: 8.0,\n"
                            "     compression: NoCompression,\n"
                            " )"),
                TORVU_FIELD(minification_filter), TORVU_FIELD(magnification_filter), TORVU_FIELD(s_wrap_mode),
                TORVU_FIELD(t_wrap_mode), TORVU_FIELD(r_wrap_mode), TORVU_FIELD(anisotropy), TORVU_FIELD(compression),
                TORVU_FIELD(mip_filter), TORVU_FIELD(flip_green_channel), TORVU_FIELD(base_level),
                TORVU_FIELD(max_level), TORVU_FIELD(min_lod), TORVU_FIELD(max_lod), TORVU_FIELD(lod_bias))
};

}  // namespace torvu
