/*
 * Compresses a tightly packed RGB picture into an in-memory JPEG with stb_image_write, which hands
 * its output piece by piece to a callback that grows the result vector.
 */
#include "varlen-tools/jpeg.hpp"

#include <fmt/format.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace varlen::tools {

namespace jpeg_detail {

void append(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<u8>*>(context);
  const u8* bytes = static_cast<const u8*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

}  // namespace jpeg_detail

std::expected<std::vector<u8>, std::string> encode_jpeg(u32 width, u32 height, std::span<const u8> rgb, int quality) {
  // The width is widened to size_t before the multiplication, so a large picture does not wrap in
  // 32 bits; a 2x2 picture must bring 2 * 2 * 3 = 12 bytes.
  if (width == 0 || height == 0 || rgb.size() != static_cast<std::size_t>(width) * height * 3)
    return std::unexpected(fmt::format("a {}x{} picture needs {} bytes, not {}", width, height,
                                       static_cast<std::size_t>(width) * height * 3, rgb.size()));
  std::vector<u8> out;
  if (stbi_write_jpg_to_func(jpeg_detail::append, &out, static_cast<int>(width), static_cast<int>(height), 3,
                             rgb.data(), quality) == 0)
    return std::unexpected(std::string("the JPEG encoder refused the picture"));
  return out;
}

}  // namespace varlen::tools
