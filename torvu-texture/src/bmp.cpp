/*
 * Writes one RGBA8 image as an uncompressed 32-bit BMP, appended to a byte vector. The encoder
 * makes its size checks first, so a refused image leaves the vector as it was. After them come the
 * file header, a 108-byte info header and the pixel rows from last to first. The two small writers
 * give the header fields their little-endian form on hosts of either byte order.
 */
#include "torvu-texture/bmp.hpp"

#include <limits>

namespace torvu {

namespace bmp_cpp {

// Low byte first, so 0x0120 is stored as 20 01; the narrowing cast drops the higher bits.
void put_u16(std::vector<u8>& out, u16 value) {
  out.push_back(static_cast<u8>(value));
  out.push_back(static_cast<u8>(value >> 8));
}

void put_u32(std::vector<u8>& out, u32 value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<u8>(value >> shift));
}

}  // namespace bmp_cpp

std::expected<void, std::string> encode_bmp_rgba8(u32 width, u32 height, std::span<const u8> rgba,
                                                  std::vector<u8>& out) {
  using bmp_cpp::put_u16;
  using bmp_cpp::put_u32;
  if (width == 0 || height == 0) return std::unexpected("an image without pixels cannot be written as BMP");
  const u64 pixel_bytes = u64(width) * u64(height) * 4;
  if (pixel_bytes != rgba.size()) return std::unexpected("the pixel data does not match the image size");
  // The file size and data offset are 32-bit fields, and BMP sides are signed, so a side above
  // 2147483647 would read back as negative.
  if (pixel_bytes + kBmpHeaderSize > std::numeric_limits<u32>::max() ||
      width > static_cast<u32>(std::numeric_limits<i32>::max()) ||
      height > static_cast<u32>(std::numeric_limits<i32>::max())) {
    return std::unexpected("the image is too large for a BMP file");
  }
  // Sized on top of what `out` already holds, because the file is appended and nothing is cleared.
  out.reserve(out.size() + static_cast<usize>(pixel_bytes) + kBmpHeaderSize);

  // File header.
  out.push_back('B');
  out.push_back('M');
  put_u32(out, static_cast<u32>(pixel_bytes + kBmpHeaderSize));
  put_u32(out, 0);
  put_u32(out, static_cast<u32>(kBmpHeaderSize));
  // Version-4 info header.
  put_u32(out, 108);
  put_u32(out, width);
  put_u32(out, height);  // positive: bottom-up rows
  put_u16(out, 1);       // planes
  put_u16(out, 32);      // bits per pixel
  put_u32(out, 3);       // bit-field masks follow
  put_u32(out, static_cast<u32>(pixel_bytes));
  put_u32(out, 2835);  // 72 dpi
  put_u32(out, 2835);
  put_u32(out, 0);
  put_u32(out, 0);
  put_u32(out, 0x00FF0000u);  // red
  put_u32(out, 0x0000FF00u);  // green
  put_u32(out, 0x000000FFu);  // blue
  put_u32(out, 0xFF000000u);  // alpha
  put_u32(out, 0x73524742u);  // "sRGB" colour space
  for (int i = 0; i < 12; ++i) put_u32(out, 0);  // end points and gamma, unused for sRGB

  // Four bytes per pixel make each row a multiple of four, so the row padding BMP requires is
  // always zero here.
  const usize row = usize(width) * 4;
  for (u32 y = height; y-- > 0;) {
    const u8* source = rgba.data() + usize(y) * row;
    for (u32 x = 0; x < width; ++x, source += 4) {
      // Blue, green, red, alpha: read as a little-endian 32-bit value this puts red under the mask
      // 0x00FF0000 written above. Changing the order here means changing the four masks too.
      out.push_back(source[2]);
      out.push_back(source[1]);
      out.push_back(source[0]);
      out.push_back(source[3]);
    }
  }
  return {};
}

}  // namespace torvu
