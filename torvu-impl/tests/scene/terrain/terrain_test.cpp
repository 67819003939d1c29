// The terrain's records: defaults, the starting terrain, its saved form, repairs of broken
// files, reflection and cloning.
#include "torvu-impl/scene/terrain/terrain.hpp"

#include <gtest/gtest.h>

#include "scene/scene_test_support.hpp"
#include "scene/terrain/terrain_test_support.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-texture/texture_resource.hpp"

namespace torvu::terrain_test {
namespace {

using namespace terrain_testing;
using scene_testing::logged_during;
using scene_testing::texts_at;

// Uses a bare Terrain rather than the builder, so there are no chunks or layers and both chunk
// ranges are empty. The fields count as modified from the start, and the bounding box is still to
// be computed.
TEST(Terrain, DefaultsAndTheirSavedFormReadBack) {
  Terrain terrain;
  EXPECT_TRUE(terrain.chunks.get().empty());
  EXPECT_TRUE(terrain.layers.get().empty());
  EXPECT_EQ(terrain.chunk_size.get(), glm::vec2(16.0f));
  EXPECT_EQ(terrain.width_chunks.get(), (Range<i32>{0, 0}));
  EXPECT_EQ(terrain.height_map_size.get(), glm::uvec2(259));
  EXPECT_EQ(terrain.block_size.get(), glm::uvec2(33));
  EXPECT_EQ(terrain.mask_size.get(), glm::uvec2(256));
  EXPECT_FALSE(terrain.holes_enabled);
  EXPECT_TRUE(terrain.bounding_box_dirty);
  EXPECT_TRUE(terrain.chunk_size.is_modified());
  EXPECT_EQ(terrain.id(), uuid_literal("4b0a7927-bcd8-41a3-949a-dd10fba8e16a"));

  // Text and binary files go through different encoders, so the same expectations run on both.
  for (const bool binary : {false, true}) {
    Visitor reader = through_file(saved(terrain), binary);
    Terrain read;
    // Dropping the default geometry first makes the vertex count below prove that loading builds
    // the mesh: a block of 33 by 33 gives 1089 vertices.
    read.geometry = TerrainGeometry();
    ASSERT_TRUE(read.visit("Terrain", reader));
    EXPECT_EQ(read.height_map_size.get(), terrain.height_map_size.get());
    EXPECT_EQ(read.chunk_size.get(), terrain.chunk_size.get());
    EXPECT_TRUE(read.chunks.get().empty());
    EXPECT_EQ(read.geometry.data.data_ref()->vertex_buffer.vertex_count, 33u * 33u);
  }
  // With no chunks the box spans the ranges and no heights.
  const AxisAlignedBoundingBox box = terrain.local_bounding_box();
  // With no height to take in, y keeps its inverted start values, the largest float as minimum and
  // its negative as maximum. Code that uses the box of an empty terrain must expect min.y > max.y.
  // In x and z the empty ranges collapse to 0.
  EXPECT_EQ(box.min, glm::vec3(0.0f, 3.4028235e38f, 0.0f));
  EXPECT_EQ(box.max, glm::vec3(0.0f, -3.4028235e38f, 0.0f));
}

// Builds the terrain the way an editor menu entry would, through the registered constructor, and
// pins what a user starts from.
TEST(Terrain, TheStartingTerrainHoldsFourFlatChunksUnderOneLayer) {
  auto entry = Terrain::constructor();
  EXPECT_EQ(entry.group, "");
  EXPECT_EQ(entry.assembly_name, "torvu-impl");
  ASSERT_EQ(entry.variants.size(), 1u);
  EXPECT_EQ(entry.variants[0].name, "Terrain");
  Graph graph;
  Node node = std::move(entry.variants[0].constructor(graph)).into_owned();
  EXPECT_EQ(node.name(), "Terrain");
  const Terrain& terrain = *node.cast<Terrain>();
  ASSERT_EQ(terrain.chunks.get().size(), 4u);
  // Chunks are stored row by row with x running fastest, so index 1 is the neighbour along x and
  // index 2 the one along z. Multiplying the grid position by the chunk size of 16 gives the
  // origins: (1, 1) lands at (16, 0, 16).
  const glm::ivec2 grid[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  const glm::vec3 origins[] = {{0, 0, 0}, {16, 0, 0}, {0, 0, 16}, {16, 0, 16}};
  for (usize i = 0; i < 4; ++i) {
    const Chunk& chunk = terrain.chunks.get()[i];
    EXPECT_EQ(chunk.grid_position, grid[i]);
    EXPECT_EQ(chunk.position, origins[i]);
    EXPECT_EQ(chunk.physical_size, glm::vec2(16.0f));
    EXPECT_EQ(chunk.height_map_size, glm::uvec2(259));
    EXPECT_FALSE(chunk.hole_mask.has_value());
    ASSERT_EQ(chunk.layer_masks.size(), 1u);
    const std::vector<u8> mask = bytes_of(chunk.layer_masks[0]);
    EXPECT_EQ(mask.size(), 256u * 256u);
    // A mask of 255 throughout lets the single layer cover the whole chunk.
    EXPECT_TRUE(std::all_of(mask.begin(), mask.end(), [](u8 b) { return b == 255; }));
    const std::vector<f32> heights = floats_of(chunk.heightmap);
    EXPECT_EQ(heights.size(), 259u * 259u);
    EXPECT_TRUE(std::all_of(heights.begin(), heights.end(), [](f32 h) { return h == 0.0f; }));
    // 259 texels less the margin are 257 vertices, or 256 cells. Divided into blocks of 32 cells
    // that makes 8 a side, which takes three halvings.
    EXPECT_EQ(chunk.quad_tree().lock()->max_level, 3u);
  }
  ASSERT_EQ(terrain.layers.get().size(), 1u);
  const Layer& layer = terrain.layers.get()[0];
  EXPECT_EQ(layer.mask_property_name, "maskTexture");
  EXPECT_EQ(layer.node_uv_offsets_property_name, "nodeUvOffsets");
  // The layer keeps its material in a form that has to be wrapped as Resource<Material> before its
  // properties can be read.
  const Material& material = Resource<Material>(layer.material).data_ref().get();
  ASSERT_NE(material.property("texCoordScale"), nullptr);
  EXPECT_EQ(*material.property("texCoordScale")->as<glm::vec2>(), glm::vec2(10.0f, 10.0f));
  EXPECT_EQ(layer.material.kind(), ResourceKind::Embedded);
}

TEST(Terrain, ReadsBackChunksLayersAndPositionsFromTheGrid) {
  Terrain terrain = starting_terrain();
  // One raised pixel in the last chunk is enough to tell whether heights, chunk order and quad
  // tree come back: a mix-up of chunks would leave index 3 flat.
  ASSERT_TRUE(terrain.chunks.get_mut()[3].modify_heights([](ChunkHeightMutData d) { d.at(5, 7) = 2.5f; }));
  // A stale position is never saved: loading takes it from the grid.
  terrain.chunks.get_mut()[3].position = glm::vec3(99.0f);
  for (const bool binary : {false, true}) {
    Visitor reader = through_file(saved(terrain), binary);
    Terrain read;
    ASSERT_TRUE(read.visit("Terrain", reader));
    ASSERT_EQ(read.chunks.get().size(), 4u);
    const Chunk& chunk = read.chunks.get()[3];
    // Grid position (1, 1) times the chunk size of 16 gives this origin, so the 99 set above has
    // left no trace.
    EXPECT_EQ(chunk.position, glm::vec3(16.0f, 0.0f, 16.0f));
    EXPECT_EQ(height_at(chunk, 5, 7), 2.5f);
    EXPECT_EQ(floats_of(chunk.heightmap), floats_of(terrain.chunks.get()[3].heightmap));
    EXPECT_EQ(read.layers.get().size(), 1u);
    // The root's maximum must reflect the loaded heights. A tree made from a flat map would report
    // 0 here.
    EXPECT_EQ(chunk.quad_tree().lock()->root.max_height, 2.5f);
  }
}

// A file of a different version is accepted, but its fields are passed over. A file with no
// version at all is an error. Callers can therefore not take a successful visit as proof that
// values were read.
TEST(Terrain, AnotherVersionKeepsTheReadersValues) {
  Visitor writer;
  {
    auto region = writer.enter_region("Terrain");
    u8 version = 1;
    ASSERT_TRUE(torvu::visit("Version", version, writer));
    // A size that differs from the default 16 would show if the reader took fields from this
    // version.
    glm::vec2 size(3.0f);
    ASSERT_TRUE(torvu::visit("ChunkSize", size, writer));
  }
  Visitor reader = through_file(writer, true);
  // Starts from a filled terrain, so the four chunks show that the load leaves existing content
  // alone instead of clearing it.
  Terrain read = starting_terrain();
  ASSERT_TRUE(read.visit("Terrain", reader));
  EXPECT_EQ(read.chunk_size.get(), glm::vec2(16.0f));
  EXPECT_EQ(read.chunks.get().size(), 4u);

  Visitor empty;
  { auto region = empty.enter_region("Terrain"); }
  // The region exists but is empty, which separates a missing version from a missing terrain.
  Visitor no_version = through_file(empty, false);
  EXPECT_FALSE(read.visit("Terrain", no_version).has_value());
}

// The layer region is written by hand with two of its fields, since Layer's own visit would write
// the optional names as well.
TEST(Terrain, ALayerWithoutTheOptionalNamesKeepsTheDefaults) {
  Layer layer;
  layer.mask_property_name = "customMask";
  Visitor writer;
  {
    auto region = writer.enter_region("Layer");
    ASSERT_TRUE(layer.material.visit_with_type_uuid("Material", Material::kTypeUuid, writer));
    ASSERT_TRUE(torvu::visit("MaskPropertyName", layer.mask_property_name, writer));
  }
  Visitor reader = through_file(writer, false);
  Layer read;
  read.node_uv_offsets_property_name = "changed";
  read.node_uv_offsets_property_name = Layer().node_uv_offsets_property_name;
  // Absent names must not fail the visit. The reader keeps whatever the object held before, here
  // the defaults of a new Layer.
  ASSERT_TRUE(read.visit("Layer", reader));
  EXPECT_EQ(read.mask_property_name, "customMask");
  EXPECT_EQ(read.node_uv_offsets_property_name, "nodeUvOffsets");
  EXPECT_EQ(read.height_map_property_name, "heightMapTexture");
  EXPECT_EQ(read.material.resource_uuid(), layer.material.resource_uuid());
}

// Copying a terrain duplicates what belongs to its chunks, while the layer materials and the block
// geometry stay shared. Editing a material through a clone therefore changes the original too.
TEST(Terrain, ClonesCopyHeightsDeeplyAndShareLayerMaterials) {
  Terrain original = starting_terrain();
  Terrain clone = original;
  ASSERT_TRUE(clone.chunks.get_mut()[0].modify_heights([](ChunkHeightMutData d) { d.at(0, 0) = 7.0f; }));
  EXPECT_EQ(height_at(original.chunks.get()[0], 0, 0), 0.0f);
  EXPECT_EQ(height_at(clone.chunks.get()[0], 0, 0), 7.0f);
  // Both masks hold the same bytes, so this inequality shows that comparing resources compares
  // identity and that the clone has a texture of its own.
  EXPECT_NE(clone.chunks.get()[0].layer_masks[0], original.chunks.get()[0].layer_masks[0]);
  EXPECT_EQ(clone.geometry.data, original.geometry.data);
  // The write goes through the clone and the check below reads through the original, which sees
  // (2, 2) because there is a single material behind both.
  Resource<Material>(clone.layers.get()[0].material)
      .data_ref()
      .get_mut()
      .set_property("texCoordScale", glm::vec2(2.0f));
  EXPECT_EQ(*Resource<Material>(original.layers.get()[0].material)
                 .data_ref()
                 ->property("texCoordScale")
                 ->as<glm::vec2>(),
            glm::vec2(2.0f));
}

// ---- Broken files ------------------------------------------------------------------------------

// A terrain whose first chunk's height map was replaced before saving.
Terrain with_first_height_map(std::optional<Resource<Texture>> map) {
  // One chunk keeps the broken-file tests small. The map is put straight into the field, not
  // through set_height_map, so a missing or unsuitable texture reaches the file unchanged.
  Terrain terrain =
      starting_terrain(TerrainSettings{.width_chunks = {0, 1}, .length_chunks = {0, 1}, .layers = {}});
  terrain.chunks.get_mut()[0].heightmap = std::move(map);
  return terrain;
}

// Saves and reloads in the binary form, and requires the load to succeed even for broken content.
// Log lines are handed out when the caller passes a vector; the default null pointer drops them.
Terrain read_back(Terrain& terrain, std::vector<scene_testing::Logged>* logged = nullptr) {
  Visitor reader = through_file(saved(terrain), true);
  Terrain read;
  const auto log = logged_during([&] { EXPECT_TRUE(read.visit("Terrain", reader)); });
  if (logged) *logged = log;
  return read;
}

// A missing map is repaired with a flat one of the terrain's size and reported with exactly one
// warning. The copy, the bounding box and the quad tree are then exercised, because each depends
// on the heights being there.
TEST(TerrainLoad, AChunkWithoutAHeightMapGetsAFlatOne) {
  Terrain terrain = with_first_height_map(std::nullopt);
  std::vector<scene_testing::Logged> logged;
  Terrain read = read_back(terrain, &logged);
  const Chunk& chunk = read.chunks.get()[0];
  ASSERT_TRUE(chunk.heightmap.has_value());
  EXPECT_EQ(size_of(*chunk.heightmap), glm::uvec2(259));
  EXPECT_EQ(chunk.heightmap->data_ref()->pixel_kind, TexturePixelKind::R32F);
  EXPECT_EQ(texts_at(logged, LogLevel::Warning).size(), 1u);
  // Everything that needs the heights works.
  Terrain clone = read;
  EXPECT_EQ(read.local_bounding_box().max.y, 0.0f);
  EXPECT_EQ(chunk.quad_tree().lock()->max_level, 3u);

  // A chunk of size 0 in the file takes the terrain's.
  terrain.chunks.get_mut()[0].height_map_size = glm::uvec2(0);
  Terrain zero = read_back(terrain);
  EXPECT_EQ(size_of(*zero.chunks.get()[0].heightmap), glm::uvec2(259));
}

// Whatever texture the file holds, a loaded chunk ends up with an R32F map of the terrain's size.
// Later code can rely on that format without checking it again.
TEST(TerrainLoad, HeightMapsOfAnotherKindAreConvertedOrReplaced) {
  struct Case {
    const char* what;
    TexturePixelKind kind;
    glm::uvec2 size;
    u8 fill;
    f32 expected;  // every height after loading
  };
  // Grey texels scale to the range 0 to 1, so a fill of 255 gives a height of 1.0. The other two
  // rows come out flat at 0.
  const Case cases[] = {{"grey of the right size", TexturePixelKind::R8, {259, 259}, 255, 1.0f},
                        {"R32F of another size", TexturePixelKind::R32F, {35, 35}, 0, 0.0f},
                        {"block-compressed", TexturePixelKind::DXT1RGB, {259, 260}, 0, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The byte count is asked for rather than multiplied out, because a block-compressed format
    // stores bytes per block of 4 by 4 texels and not per texel.
    const usize bytes = bytes_in_mip_level(TextureKind::rectangle(c.size.x, c.size.y), c.kind).value();
    auto texture = texture_resource::from_bytes(Uuid::new_v4(), TextureKind::rectangle(c.size.x, c.size.y),
                                                c.kind, std::vector<u8>(bytes, c.fill));
    ASSERT_TRUE(texture);
    Terrain terrain = with_first_height_map(std::move(*texture));
    Terrain read = read_back(terrain);
    const Chunk& chunk = read.chunks.get()[0];
    EXPECT_EQ(chunk.heightmap->data_ref()->pixel_kind, TexturePixelKind::R32F);
    EXPECT_EQ(size_of(*chunk.heightmap), glm::uvec2(259));
    const std::vector<f32> h = floats_of(chunk.heightmap);
    EXPECT_TRUE(std::all_of(h.begin(), h.end(), [&](f32 v) { return v == c.expected; }));
    // The box must follow the repaired heights: 1.0 for the grey map and 0 for the others.
    EXPECT_EQ(read.local_bounding_box().max.y, c.expected);
  }
}

TEST(TerrainLoad, SizesBelowTheRulesAreRaisedOrClamped) {
  Terrain terrain =
      starting_terrain(TerrainSettings{.width_chunks = {0, 1}, .length_chunks = {0, 1}, .layers = {}});
  // get_mut writes the raw field and skips the setter, so values that break the rules get into the
  // file.
  terrain.height_map_size.get_mut() = glm::uvec2(1, 2);
  terrain.block_size.get_mut() = glm::uvec2(0, 4000000000u);
  Terrain read = read_back(terrain);
  // Both components are raised to 3, from 1 and from 2.
  EXPECT_EQ(read.height_map_size.get(), glm::uvec2(3));
  // The field keeps what the file said, for validation to report; the mesh uses a sane block.
  EXPECT_EQ(read.block_size.get(), glm::uvec2(0, 4000000000u));
  // The height map of 3 leaves 3 - 2 = 1 vertex inside the margin, and the block then rises to the
  // least size of 2. That makes 4 vertices, and the huge request never reaches the mesh builder.
  EXPECT_EQ(read.geometry.data.data_ref()->vertex_buffer.vertex_count, 2u * 2u);
  // Too small a block is raised to 2, even though the map has room for more.
  EXPECT_EQ(effective_block_size({1, 1}, {259, 259}), glm::uvec2(2));
  // Components are handled one by one: x could go up to 8998 inside the map but stops at the cap
  // of 4097, while y fits and stays 33.
  EXPECT_EQ(effective_block_size({9000, 33}, {9000, 259}), glm::uvec2(4097, 33));
  // Here the map is the limit: 35 less the margin on both sides leaves 33.
  EXPECT_EQ(effective_block_size({65, 65}, {35, 35}), glm::uvec2(33));
}

// ---- Reflection --------------------------------------------------------------------------------

TEST(TerrainReflection, NamesTextsAndBounds) {
  Terrain terrain;
  const ReflectRef view = ReflectRef::of(terrain);
  EXPECT_EQ(view.type_name(), "torvu_impl::scene::terrain::Terrain");
  EXPECT_EQ(ReflectRef::of(Chunk()).type_name(), "torvu_impl::scene::terrain::Chunk");
  EXPECT_EQ(ReflectRef::of(Layer()).type_name(), "torvu_impl::scene::terrain::Layer");
  // The documentation text is part of the reflected type, so losing a section heading counts as a
  // failure.
  const std::string doc(view.doc());
  for (const char* section : {"Chunking", "Layers", "Level of detail (LOD)", "Painting", "Ray casting",
                              "Physics", "Coordinate Spaces"}) {
    EXPECT_NE(doc.find(std::string("# ") + section), std::string::npos) << section;
  }
  // Display names are copied out inside the callback, so the whole list can be compared once it
  // has returned.
  std::vector<std::string> names;
  view.fields_ref([&](std::span<const FieldRef> fields) {
    for (const FieldRef& f : fields) {
      names.emplace_back(f.descriptor->display_name);
      if (f.name() == "height_map_size") {
        // These limits are metadata attached to the field. They are not the rules applied on
        // loading: block_size states 8 here, while effective_block_size goes down to 2.
        EXPECT_EQ(f.descriptor->minimum, 2.0);
        EXPECT_EQ(f.descriptor->step, 1.0);
        EXPECT_NE(std::string(f.descriptor->doc).find("resampling!\n\n Each dimension"), std::string::npos);
      }
      if (f.name() == "block_size") {
        EXPECT_EQ(f.descriptor->minimum, 8.0);
      }
      if (f.name() == "chunk_size") {
        EXPECT_EQ(f.descriptor->minimum, 0.001);
      }
      if (f.name() == "chunks") {
        EXPECT_TRUE(f.descriptor->fixed_collection);
      }
    }
  });
  // The order matters as well as the names. Working state such as the geometry or the dirty flag
  // of the bounding box must not turn up in this list.
  EXPECT_EQ(names, (std::vector<std::string>{"Base", "Holes Enabled", "Layers", "Chunk Size", "Width Chunks",
                                             "Length Chunks", "Height Map Size", "Block Size", "Mask Size",
                                             "Chunks"}));
}

TEST(TerrainReflection, SettingFieldsByNameGoesThroughTheSetters) {
  Terrain terrain = starting_terrain();
  // The placeholder holds an int, so if the callback never ran, taking a range out of it below
  // could not succeed.
  SetFieldResult result = make_reflect_box(0);
  ReflectMut::of(terrain).set_field("width_chunks", make_reflect_box(Range<i32>{0, 1}),
                                    [&](SetFieldResult r) { result = std::move(r); });
  ASSERT_TRUE(result.has_value());
  // A successful set hands back the value that was replaced, here {0, 2}.
  EXPECT_EQ(take<Range<i32>>(std::move(*result)).value(), (Range<i32>{0, 2}));
  // The field went through its setter, which rebuilt the chunks: 1 along the width times 2 along
  // the length. Writing the field alone would have left four.
  EXPECT_EQ(terrain.chunks.get().size(), 2u);

  // A float cannot become a pair of sizes. The call reports the wrong type and the size stays at
  // 259, so no resampling may have started.
  ReflectMut::of(terrain).set_field("height_map_size", make_reflect_box(1.0f),
                                    [&](SetFieldResult r) { result = std::move(r); });
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(result.error().is_wrong_value_type());
  EXPECT_EQ(terrain.height_map_size.get(), glm::uvec2(259));
}

}  // namespace
}  // namespace torvu::terrain_test
