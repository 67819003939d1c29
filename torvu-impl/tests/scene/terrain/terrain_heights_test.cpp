// Height-map import, the size rules and the setters that rebuild the grid and resample textures.
#include <gtest/gtest.h>

#include <cstring>

#include "scene/scene_test_support.hpp"
#include "scene/terrain/terrain_test_support.hpp"
#include "torvu-impl/scene/surface_data.hpp"
#include "torvu-texture/texture_resource.hpp"

namespace torvu::terrain_heights_test {
namespace {

using namespace terrain_testing;
using scene_testing::logged_during;
using scene_testing::texts_at;

// value() throws when no texture could be made, so a badly written case stops the test here
// instead of passing a broken input to the chunk.
Resource<Texture> texture(TexturePixelKind kind, glm::uvec2 size, std::vector<u8> bytes) {
  return texture_resource::from_bytes(Uuid::new_v4(), TextureKind::rectangle(size.x, size.y), kind,
                                      std::move(bytes))
      .value();
}

// A chunk that takes 3 x 1 images.
Chunk small_chunk() {
  // The fields are set directly, so the size rules do not come into play: 3 x 1 would fail them,
  // but it keeps each image in the table down to three pixels. The starting heights of 9 match no
  // expected result in the table, so a map left unchanged cannot pass for an imported one.
  Chunk chunk;
  chunk.height_map_size = glm::uvec2(3, 1);
  chunk.block_size = glm::uvec2(33);
  chunk.heightmap = make_height_map_texture_internal({9, 9, 9}, {3, 1});
  return chunk;
}

TEST(HeightImport, EachPixelKindGivesItsRedChannel) {
  // These are IEEE half floats. In 0x3400 the exponent field is 13, and 2^(13 - 15) is 0.25; in
  // 0x3c00 it is 15, which gives 1.
  const u16 half_one = 0x3c00, half_quarter = 0x3400;
  // Writes the low byte first, so 0x3c00 becomes the bytes 00 3c.
  const auto le16 = [](std::initializer_list<u16> values) {
    std::vector<u8> out;
    for (u16 v : values) {
      out.push_back(static_cast<u8>(v & 0xff));
      out.push_back(static_cast<u8>(v >> 8));
    }
    return out;
  };
  const auto f32s = [](std::initializer_list<f32> values) {
    std::vector<u8> out(values.size() * 4);
    std::memcpy(out.data(), std::data(values), out.size());
    return out;
  };
  struct Case {
    const char* what;
    TexturePixelKind kind;
    std::vector<u8> bytes;
    std::vector<f32> heights;
  };
  // Integer kinds are scaled by their largest value: 51 / 255 and 13107 / 65535 both give 0.2, and
  // 128 / 255 gives 0.5019608. Float kinds pass through with no scaling or clamping, which is why
  // -3 and 1e6 come back unchanged. The other channels hold different values from red, so reading
  // the wrong one shows; in the BGR kinds red is the third byte.
  const Case cases[] = {
      {"R8", TexturePixelKind::R8, {0, 128, 255}, {0.0f, 0.5019608f, 1.0f}},
      {"Luminance8", TexturePixelKind::Luminance8, {0, 128, 255}, {0.0f, 0.5019608f, 1.0f}},
      {"RG8", TexturePixelKind::RG8, {255, 0, 0, 255, 51, 9}, {1.0f, 0.0f, 0.2f}},
      {"RGB8", TexturePixelKind::RGB8, {255, 1, 2, 0, 1, 2, 51, 1, 2}, {1.0f, 0.0f, 0.2f}},
      {"BGR8", TexturePixelKind::BGR8, {0, 0, 255, 255, 255, 0, 1, 2, 51}, {1.0f, 0.0f, 0.2f}},
      {"RGBA8", TexturePixelKind::RGBA8, {255, 0, 0, 0, 0, 9, 9, 9, 51, 0, 0, 0}, {1.0f, 0.0f, 0.2f}},
      {"BGRA8", TexturePixelKind::BGRA8, {0, 0, 255, 0, 9, 9, 0, 9, 0, 0, 51, 0}, {1.0f, 0.0f, 0.2f}},
      {"R16", TexturePixelKind::R16, le16({65535, 0, 13107}), {1.0f, 0.0f, 0.2f}},
      {"RG16", TexturePixelKind::RG16, le16({65535, 1, 0, 1, 13107, 1}), {1.0f, 0.0f, 0.2f}},
      {"R16F", TexturePixelKind::R16F, le16({half_one, 0, half_quarter}), {1.0f, 0.0f, 0.25f}},
      {"R32F", TexturePixelKind::R32F, f32s({-3.0f, 0.5f, 1e6f}), {-3.0f, 0.5f, 1e6f}},
      {"RGB32F", TexturePixelKind::RGB32F, f32s({4, 0, 0, 5, 0, 0, 6, 0, 0}), {4.0f, 5.0f, 6.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Chunk chunk = small_chunk();
    const auto before = chunk.heightmap;
    const auto previous = chunk.set_height_map(texture(c.kind, {3, 1}, c.bytes));
    EXPECT_EQ(previous, before);
    // The import stores a new texture resource instead of writing into the old one, so whoever
    // still holds the previous map sees its heights unchanged.
    EXPECT_NE(chunk.heightmap, before);
    const std::vector<f32> heights = floats_of(chunk.heightmap);
    ASSERT_EQ(heights.size(), 3u);
    for (usize i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(heights[i], c.heights[i]) << i;
    // Whatever the input kind, the chunk keeps its heights as one 32-bit float per pixel.
    EXPECT_EQ(chunk.heightmap->data_ref()->pixel_kind, TexturePixelKind::R32F);
  }
  EXPECT_EQ(floats_of(small_chunk().heightmap), (std::vector<f32>{9, 9, 9}));
}

TEST(HeightImport, RefusalsWarnAndKeepTheMap) {
  // One chunk serves all the cases. That works only because a refusal changes nothing, so each
  // case starts from the same map.
  Chunk chunk = small_chunk();
  const auto before = chunk.heightmap;
  struct Case {
    Resource<Texture> input;
    std::string message;
  };
  Resource<Texture> pending(UntypedResource::new_pending(Uuid::new_v4(), ResourceKind::External));
  // Apart from the first case, the sizes agree where there is a size to compare, so each input
  // reaches the check it is meant for. The DXT1 image needs 8 bytes because 3 x 1 pixels still
  // take up one whole 4 x 4 block.
  Case cases[] = {
      {texture(TexturePixelKind::R8, {4, 1}, {1, 2, 3, 4}),
       "The size of the texture must match the height map size! Input texture size: 4x1, but the height map "
       "size is "
       "3x1"},
      {texture_resource::from_bytes(Uuid::new_v4(), TextureKind::rectangle(3, 1), TexturePixelKind::DXT1RGB,
                                    std::vector<u8>(8))
           .value(),
       "Unable to convert input texture into single-channel height map!Input texture format is DXT1RGB."},
      {texture_resource::from_bytes(Uuid::new_v4(), TextureKind::line(3), TexturePixelKind::R8, {1, 2, 3})
           .value(),
       "Height map can be set only from 2D textures! The input texture is Line { length: 3 }"},
      {pending, "The input texture is in invalid state (unloaded)!"},
  };
  for (Case& c : cases) {
    std::optional<Resource<Texture>> answer;
    const auto logged = logged_during([&] { answer = chunk.set_height_map(c.input); });
    EXPECT_EQ(texts_at(logged, LogLevel::Warning), std::vector<std::string>{c.message});
    // A refused import answers with the map that is still in place. The return value alone
    // therefore doesn't tell a caller whether the import worked; comparing the chunk's map before
    // and after does.
    EXPECT_EQ(answer, before);
    EXPECT_EQ(chunk.heightmap, before);
  }
  EXPECT_EQ(chunk.set_height_map(std::nullopt), before);
}

TEST(SizeRules, MessagesAndSuggestions) {
  Terrain terrain;
  // Writes the sizes through get_mut instead of the setters, because set_height_map_size corrects
  // bad values and they would not reach validate_sizes. An empty string stands for success.
  const auto with = [&](glm::uvec2 hm, glm::uvec2 block) {
    terrain.height_map_size.get_mut() = hm;
    terrain.block_size.get_mut() = block;
    auto result = terrain.validate_sizes();
    return result ? std::string() : result.error();
  };
  // 259 is 3 + 256 and 33 is 1 + 32. The next line is the smallest accepted pair here, 3 + 1 with
  // 1 + 1.
  EXPECT_EQ(with({259, 259}, {33, 33}), "");
  EXPECT_EQ(with({4, 4}, {2, 2}), "");
  EXPECT_EQ(with({258, 259}, {33, 33}),
            "Height map size (258, 259): 258 is not 3 plus a power of 2. Consider: 259");
  // Only the failing component is named. For 3 the suggestion is 5 = 3 + 2, although 4 = 3 + 1
  // passes the rule above.
  EXPECT_EQ(with({259, 3}, {33, 33}), "Height map size (259, 3): 3 is not 3 plus a power of 2. Consider: 5");
  EXPECT_EQ(with({259, 259}, {34, 33}), "Block size (34, 33): 34 is not 1 plus a power of 2. Consider: 65");
  EXPECT_EQ(with({259, 259}, {33, 0}), "Block size (33, 0): 0 is not 1 plus a power of 2. Consider: 3");
  // A block may span at most the height map size less 2, because one pixel on each side is margin:
  // 35 allows 33 and 19 allows 17. Each axis is held against its own limit, so in the next case 17
  // passes on x while 33 fails on y.
  EXPECT_EQ(with({35, 35}, {65, 65}), "Block size (65, 65): 65 is too large for height map. Consider: 33");
  EXPECT_EQ(with({35, 19}, {17, 33}), "Block size (17, 33): 33 is too large for height map. Consider: 17");
  // No u32 candidate above 2^31 + 3: the rule still answers.
  EXPECT_EQ(with({2147483652u, 259}, {33, 33}),
            "Height map size (2147483652, 259): 2147483652 is not 3 plus a power of 2. Consider: (none)");
  // The next block candidate would be 1 + 2^32, which does not fit in a u32 either.
  EXPECT_EQ(with({259, 259}, {4294967295u, 33}),
            "Block size (4294967295, 33): 4294967295 is not 1 plus a power of 2. Consider: (none)");
  // Each suggestion is the next 3 + 2^n above the value: 3 + 4, 3 + 8 and 3 + 16.
  for (const auto& [c, suggestion] :
       std::vector<std::pair<u32, std::string>>{{6, "7"}, {8, "11"}, {12, "19"}}) {
    EXPECT_NE(validate_height_map_size(c, {c, c}).error().find("Consider: " + suggestion), std::string::npos);
  }
}

TEST(TerrainResize, NewChunksTakeTheirNeighboursPixels) {
  Terrain terrain = starting_terrain(TerrainSettings{.width_chunks = {0, 1},
                                                     .length_chunks = {0, 1},
                                                     .height_map_size = {19, 19},
                                                     .block_size = {9, 9},
                                                     .layers = {}});
  Chunk& first = terrain.chunks.get_mut()[0];
  // Pixel coordinates start at -1 because the map has a margin of one pixel around its 17 x 17
  // inner grid. The factor of 100 gives each pixel its own height, so a copy shifted by a row or
  // column would show up in the comparisons below.
  ASSERT_TRUE(first.modify_heights([](ChunkHeightMutData d) {
    for (i32 y = -1; y <= 17; ++y)
      for (i32 x = -1; x <= 17; ++x) d.at(x, y) = static_cast<f32>(x * 100 + y);
  }));
  const std::vector<f32> kept = floats_of(first.heightmap);
  // From here on the chunks are fetched from the terrain again, since resizing changes the list
  // that the reference above points into.
  terrain.set_width_chunks({0, 2});
  ASSERT_EQ(terrain.chunks.get().size(), 2u);
  const Chunk& left = terrain.chunks.get()[0];
  const Chunk& added = terrain.chunks.get()[1];
  EXPECT_EQ(floats_of(left.heightmap), kept);
  EXPECT_EQ(added.grid_position, glm::ivec2(1, 0));
  const i32 w = 19;
  // Neighbouring chunks overlap. The last inner column of the left chunk, x = 16, is column 0 of
  // the new one, and x = 15 fills the new chunk's margin at -1. Matching both keeps the surface
  // and its slopes continuous across the seam.
  for (i32 y = 0; y <= w - 3; ++y) {
    EXPECT_EQ(height_at(added, -1, y), height_at(left, w - 4, y)) << y;
    EXPECT_EQ(height_at(added, 0, y), height_at(left, w - 3, y)) << y;
  }
  // A range with equal ends holds no chunks, so all of them go, and the cached box is marked for
  // recomputing.
  terrain.set_width_chunks({0, 0});
  EXPECT_TRUE(terrain.chunks.get().empty());
  EXPECT_TRUE(terrain.bounding_box_dirty);
}

TEST(TerrainResize, HeightMapSizesResample) {
  Terrain terrain = starting_terrain(TerrainSettings{.width_chunks = {0, 1},
                                                     .length_chunks = {0, 1},
                                                     .height_map_size = {19, 19},
                                                     .block_size = {9, 9},
                                                     .layers = {}});
  // The setter returns the old size and stores a corrected one: 2 is not allowed and becomes 5 = 3
  // + 2.
  EXPECT_EQ(terrain.set_height_map_size({2, 2}), glm::uvec2(19));
  EXPECT_EQ(terrain.height_map_size.get(), glm::uvec2(5));
  EXPECT_EQ(size_of(*terrain.chunks.get()[0].heightmap), glm::uvec2(5));

  Terrain flat =
      starting_terrain(TerrainSettings{.width_chunks = {0, 2}, .length_chunks = {0, 1}, .layers = {}});
  for (Chunk& chunk : flat.chunks.get_mut()) {
    chunk.modify_heights([](ChunkHeightMutData d) { std::fill(d.heights.begin(), d.heights.end(), 3.5f); });
  }
  flat.set_height_map_size({515, 515});
  for (const Chunk& chunk : flat.chunks.get()) {
    const std::vector<f32> h = floats_of(chunk.heightmap);
    EXPECT_EQ(h.size(), 515u * 515u);
    // Exact equality is intended: resampling a flat map must not introduce rounding differences.
    EXPECT_TRUE(std::all_of(h.begin(), h.end(), [](f32 v) { return v == 3.5f; }));
    EXPECT_EQ(chunk.height_map_size, glm::uvec2(515));
    // The quad tree follows the new size. 515 pixels leave 512 steps between inner pixels, and
    // halving them four times gives 32, the steps of a 33-vertex block.
    EXPECT_EQ(chunk.quad_tree().lock()->max_level, 4u);
  }
}

TEST(TerrainResize, MasksHolesAndLayers) {
  Terrain terrain = starting_terrain(TerrainSettings{.width_chunks = {0, 1},
                                                     .length_chunks = {0, 1},
                                                     .height_map_size = {19, 19},
                                                     .block_size = {9, 9},
                                                     .layers = {}});
  // A zero mask size is raised to 1, so one pixel of full coverage remains to be sampled.
  terrain.set_mask_size({0, 0});
  EXPECT_EQ(terrain.mask_size.get(), glm::uvec2(1));
  EXPECT_EQ(bytes_of(terrain.chunks.get()[0].layer_masks[0]), std::vector<u8>{255});

  EXPECT_FALSE(terrain.set_holes_enabled(true));
  const auto holes = terrain.chunks.get()[0].hole_mask;
  ASSERT_TRUE(holes);
  // The hole mask has one pixel per cell between inner height pixels, 19 - 3 = 16. That is also
  // why it grows to 35 - 3 = 32 when the height map is resized below.
  EXPECT_EQ(size_of(*holes), glm::uvec2(16));
  // Enabling holes a second time must leave the existing mask alone, otherwise holes already cut
  // would be lost.
  terrain.set_holes_enabled(true);
  EXPECT_EQ(terrain.chunks.get()[0].hole_mask, holes);
  terrain.set_height_map_size({35, 35});
  EXPECT_EQ(size_of(*terrain.chunks.get()[0].hole_mask), glm::uvec2(32));
  terrain.set_holes_enabled(false);
  EXPECT_FALSE(terrain.chunks.get()[0].hole_mask.has_value());

  // Setting layers does not touch the masks of the chunks. Two layers now face a single mask, and
  // whoever adds a layer has to add its masks separately.
  terrain.set_layers({Layer(), Layer()});
  EXPECT_EQ(terrain.layers.get().size(), 2u);
  EXPECT_EQ(terrain.chunks.get()[0].layer_masks.size(), 1u);
}

}  // namespace
}  // namespace torvu::terrain_heights_test
