/*
 * Encodes 8-bit RGB or RGBA pixels as a PNG without compressing them. encode_png puts a filter
 * byte before each row, zlib_stored wraps the result in stored blocks, and put_chunk frames each
 * piece with its length and checksum. The output is slightly larger than the pixels, in exchange
 * for needing no compressor.
 */
#include "varlen-tools/png.hpp"

#include <fmt/format.h>

#include <array>
#include <string_view>

#include "torvu-core/panic.hpp"

namespace varlen::tools {

namespace png_detail {

constexpr std::array<u32, 256> make_crc_table() {
  std::array<u32, 256> table{};
  for (u32 n = 0; n < 256; ++n) {
    u32 c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

constexpr std::array<u32, 256> kCrcTable = make_crc_table();

void put_be32(std::vector<u8>& out, u32 value) {
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<u8>(value >> (8 * i)));
}

// The CRC covers the type and the data but not the length, hence start is taken after the length
// is written.
void put_chunk(std::vector<u8>& out, std::string_view type, const std::vector<u8>& data) {
  put_be32(out, static_cast<u32>(data.size()));
  const usize start = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  u32 crc = 0xFFFFFFFFu;
  for (usize i = start; i < out.size(); ++i) crc = kCrcTable[(crc ^ out[i]) & 0xFF] ^ (crc >> 8);
  put_be32(out, crc ^ 0xFFFFFFFFu);
}

// A zlib stream of stored deflate blocks.
std::vector<u8> zlib_stored(const std::vector<u8>& raw) {
  std::vector<u8> out{0x78, 0x01};
  constexpr usize kBlock = 65535;
  usize at = 0;
  // The body runs at least once, so empty input still gets its final block. 70000 bytes become a
  // block of 65535 and a final one of 4465.
  do {
    const usize length = std::min(kBlock, raw.size() - at);
    const bool last = at + length == raw.size();
    out.push_back(last ? 1 : 0);
    out.push_back(static_cast<u8>(length & 0xFF));
    out.push_back(static_cast<u8>(length >> 8));
    // The length is repeated with its bits inverted: 4465 is written as 71 11 8E EE in hex.
    out.push_back(static_cast<u8>(~length & 0xFF));
    out.push_back(static_cast<u8>((~length >> 8) & 0xFF));
    out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
               raw.begin() + static_cast<std::ptrdiff_t>(at + length));
    at += length;
  } while (at < raw.size());
  // Adler-32 of the unwrapped bytes; the modulus keeps both sums within 16 bits.
  u32 a = 1, b = 0;
  for (u8 byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  put_be32(out, (b << 16) | a);
  return out;
}

}  // namespace png_detail

using namespace png_detail;

// Panics unless the pixel count matches exactly; widening to usize first keeps the product from
// wrapping in 32 bits.
std::vector<u8> encode_png(u32 width, u32 height, u32 channels, const std::vector<u8>& pixels) {
  if ((channels != 3 && channels != 4) || width == 0 || height == 0 ||
      pixels.size() != usize(width) * height * channels)
    torvu::panic(fmt::format("encode_png: {} bytes do not make {}x{} pixels of {} channels", pixels.size(), width,
                             height, channels));
  const usize row = usize(width) * channels;
  std::vector<u8> raw;
  raw.reserve((row + 1) * height);
  for (u32 y = 0; y < height; ++y) {
    raw.push_back(0);  // no filter
    raw.insert(raw.end(), pixels.begin() + static_cast<std::ptrdiff_t>(y * row),
               pixels.begin() + static_cast<std::ptrdiff_t>((y + 1) * row));
  }
  std::vector<u8> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<u8> header;
  put_be32(header, width);
  put_be32(header, height);
  // Bit depth 8, colour type 6 (RGBA) or 2 (RGB), then default compression and filter methods and
  // no interlacing.
  header.insert(header.end(), {8, static_cast<u8>(channels == 4 ? 6 : 2), 0, 0, 0});
  put_chunk(out, "IHDR", header);
  put_chunk(out, "IDAT", zlib_stored(raw));
  put_chunk(out, "IEND", {});
  return out;
}

}  // namespace varlen::tools
