/*
 * Turns 8-bit images of two, three or four channels into BC1, BC3 or BC5 blocks. The pixel kind
 * and the speed setting choose the block format, then each 4x4 block is gathered as RGBA and
 * encoded into its slot of a buffer sized beforehand. Blocks are stored row by row and do not
 * depend on each other. The query for the resulting kind and the compressor itself hold the same
 * choice in two separate switches, which have to agree.
 */
#include "torvu-texture/compress.hpp"

#include <squish.h>
#include <stb_dxt.h>

#include <array>
#include <cstring>

namespace torvu {

namespace compress_cpp {

enum class Format : u8 { Bc1, Bc1Alpha, Bc3, Bc5 };

// The 4x4 block at (bx, by) as 16 RGBA pixels; pixels past the edge repeat the last column or
// row, so that they do not pull the block's endpoints away from the visible ones.
void gather_block(std::span<const u8> bytes, usize width, usize height, usize channels, usize bx, usize by,
                  std::array<u8, 64>& rgba) {
  for (usize y = 0; y < 4; ++y) {
    // Clamping repeats the edge: with a height of 5, the second block row reads rows 4, 4, 4, 4.
    // The sides must not be zero, or the subtraction would wrap around.
    const usize sy = std::min(by * 4 + y, height - 1);
    for (usize x = 0; x < 4; ++x) {
      const usize sx = std::min(bx * 4 + x, width - 1);
      const u8* p = bytes.data() + (sy * width + sx) * channels;
      u8* q = rgba.data() + (y * 4 + x) * 4;
      // Two-channel pixels have no third byte of their own, so blue is filled with a constant
      // instead of reading into the next pixel.
      if (channels == 2) {
        q[0] = p[0];
        q[1] = p[1];
        q[2] = 0;
        q[3] = 255;
      } else {
        q[0] = p[0];
        q[1] = p[1];
        q[2] = p[2];
        q[3] = channels == 4 ? p[3] : 255;
      }
    }
  }
}

void encode_block(Format format, const std::array<u8, 64>& rgba, u8* out) {
  switch (format) {
    // The third argument selects an alpha half: 0 writes 8 bytes of colour, 1 writes 8 bytes of
    // alpha followed by 8 of colour.
    case Format::Bc1: stb_compress_dxt_block(out, rgba.data(), 0, STB_DXT_HIGHQUAL); break;
    case Format::Bc1Alpha:
      // One bit of alpha needs the three-colour mode, which only this encoder writes.
      squish::Compress(rgba.data(), out, squish::kDxt1 | squish::kColourRangeFit);
      break;
    case Format::Bc3: stb_compress_dxt_block(out, rgba.data(), 1, STB_DXT_HIGHQUAL); break;
    case Format::Bc5: {
      // The BC5 encoder expects sixteen tightly packed red-green pairs, so blue and alpha are
      // dropped first.
      std::array<u8, 32> rg{};
      for (usize i = 0; i < 16; ++i) {
        rg[i * 2] = rgba[i * 4];
        rg[i * 2 + 1] = rgba[i * 4 + 1];
      }
      stb_compress_bc5_block(out, rg.data());
      break;
    }
  }
}

}  // namespace compress_cpp

std::optional<TexturePixelKind> compressed_kind(TexturePixelKind pixel_kind, CompressionOptions compression) {
  // Every setting other than Speed takes the DXT5 branch, NoCompression included, so callers test
  // for NoCompression before they ask. The mip chain builder dereferences the result of
  // try_compress on the strength of this answer, so a kind accepted here must be accepted there as
  // well.
  const bool speed = compression == CompressionOptions::Speed;
  switch (pixel_kind) {
    case TexturePixelKind::RGB8: return speed ? TexturePixelKind::DXT1RGB : TexturePixelKind::DXT5RGBA;
    case TexturePixelKind::RGBA8: return speed ? TexturePixelKind::DXT1RGBA : TexturePixelKind::DXT5RGBA;
    case TexturePixelKind::RG8: return TexturePixelKind::RG8RGTC;
    default: return std::nullopt;
  }
}

std::optional<std::pair<std::vector<u8>, TexturePixelKind>> try_compress(TexturePixelKind pixel_kind,
                                                                         std::span<const u8> bytes, usize width,
                                                                         usize height, CompressionOptions compression) {
  using compress_cpp::Format;
  Format format;
  TexturePixelKind compressed;
  usize channels;
  const bool speed = compression == CompressionOptions::Speed;
  switch (pixel_kind) {
    case TexturePixelKind::RGB8:
      format = speed ? Format::Bc1 : Format::Bc3;
      compressed = speed ? TexturePixelKind::DXT1RGB : TexturePixelKind::DXT5RGBA;
      channels = 3;
      break;
    case TexturePixelKind::RGBA8:
      format = speed ? Format::Bc1Alpha : Format::Bc3;
      compressed = speed ? TexturePixelKind::DXT1RGBA : TexturePixelKind::DXT5RGBA;
      channels = 4;
      break;
    case TexturePixelKind::RG8:
      format = Format::Bc5;
      compressed = TexturePixelKind::RG8RGTC;
      channels = 2;
      break;
    default: return std::nullopt;
  }
  if (bytes.size() != width * height * channels) return std::nullopt;
  // Rounded up, so a partly covered block still gets a slot: 5x3 pixels take 2x1 blocks.
  const usize across = (width + 3) / 4;
  const usize down = (height + 3) / 4;
  // This has to equal what the encoder writes per block, 8 bytes for BC1 and 16 for BC3 and BC5,
  // or neighbouring blocks would overlap or leave gaps.
  const usize block_size = pixel_size(compressed);
  std::vector<u8> out(across * down * block_size);
  // An empty image is a success with no bytes. It must leave before the loops, whose edge clamping
  // needs sides of at least 1.
  if (width == 0 || height == 0) return std::pair{std::vector<u8>{}, compressed};
  std::array<u8, 64> rgba{};
  for (usize by = 0; by < down; ++by) {
    for (usize bx = 0; bx < across; ++bx) {
      compress_cpp::gather_block(bytes, width, height, channels, bx, by, rgba);
      u8* block = out.data() + (by * across + bx) * block_size;
      compress_cpp::encode_block(format, rgba, block);
      // RGB8 has no alpha, so the alpha half is written as one fixed pattern. Index 0 selects the
      // first endpoint, 255, for all sixteen pixels; the colour half in bytes 8 to 15 stays as
      // encoded.
      if (pixel_kind == TexturePixelKind::RGB8 && format == Format::Bc3) {
        // Opaque alpha half: both endpoints 255, every index 0.
        std::memset(block, 0, 8);
        block[0] = 255;
        block[1] = 255;
      }
    }
  }
  return std::pair{std::move(out), compressed};
}

}  // namespace torvu
