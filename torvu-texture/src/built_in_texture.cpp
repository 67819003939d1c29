/*
 * Builds two small textures in code, encodes them as PNG and decodes them again through the
 * ordinary loading path. Each ends up as a resource together with the PNG bytes it came from. The
 * accessors build their texture on the first call and then hand out the same object, so the
 * references and pointers stay valid until the program's statics are destroyed.
 */
#include "torvu-texture/built_in_texture.hpp"

#include <stb_image_write.h>

#include <fmt/format.h>

#include "torvu-core/panic.hpp"
#include "torvu-texture/texture_resource.hpp"

namespace torvu {

namespace built_in_texture_cpp {

// `pixels` must hold width * height * channels bytes in tightly packed rows, since the stride
// passed to the writer is width * channels.
std::vector<u8> png_of(int width, int height, int channels, const std::vector<u8>& pixels) {
  std::vector<u8> out;
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        // The C callback cannot capture, so the vector travels through the context pointer.
        // Appending keeps the result right however many pieces arrive.
        auto* bytes = static_cast<std::vector<u8>*>(context);
        bytes->insert(bytes->end(), static_cast<u8*>(data), static_cast<u8*>(data) + size);
      },
      &out, width, height, channels, pixels.data(), width * channels);
  return out;
}

std::vector<u8> placeholder_png() {
  constexpr int kSize = 256;
  std::vector<u8> rgb(kSize * kSize * 3);
  // Brightness of the grid line at coordinate i: white at both borders and the three centre lines,
  // lighter grey at the quarters, 0 elsewhere.
  const auto shade = [](int i) -> u8 {
    if (i == 0 || i == 255 || (i >= 127 && i <= 129)) return 0xFF;
    if (i == 64 || i == 192) return 0xD8;
    return 0;
  };
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      // The brighter line wins and 0xC0 is the floor: (10, 10) gives 0xC0, (64, 10) gives 0xD8 and
      // (64, 128) gives 0xFF.
      const u8 v = std::max<u8>({shade(x), shade(y), u8(0xC0)});
      std::fill_n(rgb.begin() + (y * kSize + x) * 3, 3, v);
    }
  }
  return png_of(kSize, kSize, 3, rgb);
}

BuiltInResource<Texture> make(std::string_view id, std::vector<u8> png, Uuid uuid) {
  // Decoding must come before `png` is moved into the data source below, because the loader reads
  // from that buffer.
  auto resource = texture_resource::load_from_memory(uuid, ResourceKind::External, png, TextureImportOptions{});
  if (!resource) panic(fmt::format("The built-in texture {} does not decode: {}", id, resource.error().to_string()));
  return BuiltInResource<Texture>{std::filesystem::path(id), DataSource{std::string("png"), std::move(png)},
                                  std::move(*resource)};
}

}  // namespace built_in_texture_cpp

const BuiltInResource<Texture>& placeholder_texture() {
  // A function-local static is initialised once even when several threads make the first call. The
  // UUID is a literal, so it is the same in every run.
  static const BuiltInResource<Texture> texture = built_in_texture_cpp::make(
      "Default Texture", built_in_texture_cpp::placeholder_png(), uuid_literal("58b0e112-a21a-481f-b305-a2dc5a8bea1f"));
  return texture;
}

const BuiltInResource<Texture>& pure_color_texture() {
  static const BuiltInResource<Texture> texture =
      built_in_texture_cpp::make("Pure Color Texture", built_in_texture_cpp::png_of(1, 1, 4, {255, 255, 255, 255}),
                                 uuid_literal("9709eef2-305c-44da-91e5-6f293d74408a"));
  return texture;
}

std::array<const BuiltInResource<Texture>*, 2> built_in_textures() {
  // Calling this builds both textures if they have not been used yet.
  return {&placeholder_texture(), &pure_color_texture()};
}

}  // namespace torvu
