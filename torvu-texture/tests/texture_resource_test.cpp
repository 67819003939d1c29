/*
 * Checks the ways of making a texture resource in code: from raw pixels, from an encoded image in
 * memory, as a cube render target, as a deep clone, and as the built-in textures. For each it
 * looks at the id and resource kind as well as the texture, and the clone test also follows the
 * cache cell that links a texture to its uploaded copy.
 */
#include "torvu-texture/texture_resource.hpp"

#include <gtest/gtest.h>

#include "torvu-texture/built_in_texture.hpp"

namespace torvu::texture_resource_test {
namespace {

TEST(TextureResource, MadeFromBytesMemoryAndAsCubeTargets) {
  const Uuid uuid = Uuid::new_v4();
  // One byte for each of the 4 x 4 pixels makes 16; the same call with 15 bytes is refused below.
  auto made = texture_resource::from_bytes(uuid, TextureKind::rectangle(4, 4), TexturePixelKind::R8, std::vector<u8>(16));
  ASSERT_TRUE(made);
  EXPECT_TRUE(made->is_ok());
  EXPECT_EQ(made->resource_uuid(), uuid);
  EXPECT_EQ(made->kind(), ResourceKind::Embedded);
  EXPECT_FALSE(texture_resource::from_bytes(uuid, TextureKind::rectangle(4, 4), TexturePixelKind::R8, std::vector<u8>(15)));

  // Plain text that no image decoder recognises, so the error comes from decoding.
  const std::string text = "ten bytes!";
  auto broken = texture_resource::load_from_memory(uuid, ResourceKind::External,
                                                   std::span(reinterpret_cast<const u8*>(text.data()), text.size()), {});
  ASSERT_FALSE(broken);
  EXPECT_TRUE(broken.error().to_string().starts_with("Image loading error "));

  const Resource<Texture> cube = texture_resource::new_cube_render_target(128);
  const Texture& target = *cube.data_ref();
  EXPECT_EQ(target.kind, TextureKind::cube(128));
  // 128 * 128 pixels * 4 bytes * 6 faces = 393216. That is the size one level would take; the
  // target itself holds no bytes, as the next check shows.
  EXPECT_EQ(bytes_in_mip_level(target.kind, target.pixel_kind), 393216u);
  EXPECT_TRUE(target.bytes.empty());
  EXPECT_TRUE(target.is_render_target);
  EXPECT_EQ(target.minification_filter, TextureMinificationFilter::Linear);
  EXPECT_EQ(target.anisotropy, 1.0f);
  // Cube targets share the nil id, so the id can't be used to tell two of them apart.
  EXPECT_EQ(cube.resource_uuid(), Uuid::nil());
  EXPECT_EQ(cube.kind(), ResourceKind::Embedded);
}

TEST(TextureResource, ADeepCloneOwnsItsPixelsAndItsCacheEntry) {
  auto source = texture_resource::from_bytes(Uuid::new_v4(), TextureKind::rectangle(1, 1), TexturePixelKind::RGBA8,
                                             {1, 2, 3, 4});
  ASSERT_TRUE(source);
  // Puts a recognisable entry in the source's cell. If the clone shared or copied the cell, it
  // would read 5 further down.
  source->data_ref()->cache_index->store(5);
  const Resource<Texture> clone = texture_resource::deep_clone(*source);
  EXPECT_NE(clone.resource_uuid(), source->resource_uuid());
  EXPECT_EQ(clone.kind(), ResourceKind::Embedded);
  // Has to come before the edit below, which makes the two pixel arrays differ.
  EXPECT_EQ(clone.data_ref()->bytes, source->data_ref()->bytes);
  clone.data_ref().get_mut().modify_bytes()[0] = 9;
  EXPECT_EQ(source->data_ref()->bytes[0], 1);
  // An edited copy must not draw its source's uploaded pixels.
  EXPECT_EQ(clone.data_ref()->cache_index->load(), kNoTextureCacheEntry);
  EXPECT_EQ(source->data_ref()->cache_index->load(), 5u);
}

TEST(BuiltInTexture, PlaceholderAndPureColourAreDecodedExternalResources) {
  const BuiltInResource<Texture>& placeholder = placeholder_texture();
  EXPECT_EQ(placeholder.id, std::filesystem::path("Default Texture"));
  EXPECT_EQ(placeholder.resource.resource_uuid(), uuid_literal("58b0e112-a21a-481f-b305-a2dc5a8bea1f"));
  EXPECT_EQ(placeholder.resource.kind(), ResourceKind::External);
  ASSERT_TRUE(placeholder.data_source);
  EXPECT_EQ(placeholder.data_source->extension_text(), "png");
  const Texture& grid = *placeholder.resource.data_ref();
  EXPECT_EQ(grid.kind, TextureKind::rectangle(256, 256));
  EXPECT_EQ(grid.pixel_kind, TexturePixelKind::RGB8);
  // Halving 256 down to 1 gives 9 levels: 256, 128, 64, 32, 16, 8, 4, 2, 1.
  EXPECT_EQ(grid.mip_count, 9u);
  // The first level starts at byte 0 with three bytes a pixel, so row 10, column 10 is at (10 *
  // 256 + 10) * 3 = 7710. Only the first channel is compared.
  EXPECT_EQ(grid.bytes[(10 * 256 + 10) * 3], 0xC0);   // the field
  EXPECT_EQ(grid.bytes[(10 * 256 + 128) * 3], 0xFF);  // the centre cross
  EXPECT_EQ(grid.bytes[(10 * 256 + 64) * 3], 0xD8);   // a cell line
  EXPECT_EQ(grid.bytes[(0 * 256 + 10) * 3], 0xFF);    // the border

  const Texture& white = *pure_color_texture().resource.data_ref();
  EXPECT_EQ(white.pixel_kind, TexturePixelKind::RGBA8);
  EXPECT_EQ(white.bytes, (std::vector<u8>{255, 255, 255, 255}));
  EXPECT_EQ(white.mip_count, 1u);
  EXPECT_EQ(pure_color_texture().resource.resource_uuid(), uuid_literal("9709eef2-305c-44da-91e5-6f293d74408a"));
  // Compares addresses: the list points to the same object that the function returns, not to a
  // copy.
  EXPECT_EQ(built_in_textures()[0], &placeholder_texture());
}

}  // namespace
}  // namespace torvu::texture_resource_test
