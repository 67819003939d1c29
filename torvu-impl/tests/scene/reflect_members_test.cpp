/*
 * Checks that the scene module's containers and records answer correctly through reflection. The
 * first two tests hand type lists to the shared conformance checks, one container family at a
 * time, and the second also looks up the record fields that hold the maps. The later tests go
 * through ReflectRef and ReflectMut on live objects and compare addresses and values with the
 * original, so they catch a path that reaches a copy where a reference is due, or a clone that
 * still shares state.
 */
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <vector>

#include "scene/scene_test_support.hpp"
#include "torvu-animation/machine/layer.hpp"
#include "torvu-core/reflect/array.hpp"
#include "torvu-core/reflect/optional.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-impl/scene/animation/animation_player.hpp"
#include "torvu-impl/scene/camera.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/lightmap.hpp"
#include "torvu-impl/scene/lod_group.hpp"
#include "torvu-impl/scene/model.hpp"
#include "torvu-impl/scene/particle_system/emitter.hpp"
#include "torvu-impl/scene/pivot.hpp"
#include "torvu-impl/scene/property.hpp"
#include "torvu-impl/scene/script.hpp"
#include "torvu-impl/scene/sky_box.hpp"
#include "torvu-impl/scene/surface.hpp"
#include "torvu-impl/scene/surface_data.hpp"
#include "torvu-impl/scene/terrain/terrain.hpp"
#include "torvu-impl/scene/tilemap/brush.hpp"
#include "torvu-impl/scene/tilemap/data.hpp"
#include "torvu-impl/scene/tilemap/tileset.hpp"
#include "torvu-material/material.hpp"
#include "torvu-test/reflect_conformance.hpp"

namespace torvu::scene_reflect_members_test {
namespace {
using namespace reflect_conformance;
using H = Handle<Node>;
using SparseLayout = std::array<std::optional<VertexAttribute>, kVertexAttributeUsageCount>;
using ChunkSlots = std::array<tilemap::TileDefinitionHandle, 256>;

// The types are spelled out as lists, so a container gets these checks only if it is named here.
TEST(SceneReflectMembers, ListsOptionalsAndTheSparseLayoutConform) {
  check_family(
      Family::List,
      TypeList<std::vector<H>, std::vector<ScriptRecord>, std::vector<Property>, std::vector<LevelOfDetail>,
               std::vector<BlendShape>, std::vector<VertexAttribute>, std::vector<LightmapEntry>,
               std::vector<Surface>, std::vector<Emitter>, std::vector<machine::MachineLayer<H>>,
               std::vector<torvu::Chunk>, std::vector<torvu::Layer>>{});
  check_family(Family::Optional,
               type_list_map<std::optional,
                             TypeList<LodGroup, Script, VertexAttribute, SkyBox, Lightmap, ColorGradingLut,
                                      Resource<Model>, RootMotionSettings<H>, BlendShapesContainer,
                                      tilemap::TileSetResource, tilemap::TileMapBrushResource>>{});
  check_family(Family::Array, TypeList<SparseLayout, ChunkSlots>{});
}

// The engine's maps under the default hasher, and the records' fields that hold them.
TEST(SceneReflectMembers, MapsConformAndSitInTheirRecords) {
  using Members = TypeList<EngineMap<H, std::vector<LightmapEntry>>, EngineMap<SceneNodeId, H>,
                           EngineMap<ImmutableString, MaterialResourceBinding>,
                           EngineMap<ImmutableString, MaterialProperty>, TrackBindings<H>>;
  check_family(Family::Map, Members{});

  Lightmap lightmap;
  Graph graph;
  Material material;
  MaterialPropertyGroup group;
  NodeAnimation animation;
  struct Holder {
    ReflectRef record;
    std::string_view field;
    std::string_view display_name;
    TypeId type;
  };
  // The table keeps reflection references to the locals above, so these must outlive the loop. The
  // type ids are written out and not taken from the fields, so a field whose map type changes
  // fails here.
  const Holder holders[] = {
      {ReflectRef::of(lightmap), "map", "Map", TypeId::of<EngineMap<H, std::vector<LightmapEntry>>>()},
      {ReflectRef::of(graph), "instance_id_map", "Instance Id Map", TypeId::of<EngineMap<SceneNodeId, H>>()},
      {ReflectRef::of(material), "resource_bindings", "Resource Bindings",
       TypeId::of<EngineMap<ImmutableString, MaterialResourceBinding>>()},
      {ReflectRef::of(group), "properties", "Properties",
       TypeId::of<EngineMap<ImmutableString, MaterialProperty>>()},
      {ReflectRef::of(animation), "track_bindings", "Track Bindings", TypeId::of<TrackBindings<H>>()},
  };
  for (const Holder& h : holders) {
    // The expectations sit behind a name match. A renamed field would skip them and pass in
    // silence, so the flag turns a missing name into a failure.
    bool found = false;
    h.record.fields_ref([&](std::span<const FieldRef> fields) {
      for (const FieldRef& f : fields) {
        if (f.name() != h.field) continue;
        found = true;
        EXPECT_EQ(f.descriptor->display_name, h.display_name);
        EXPECT_EQ(f.value.type_id(), h.type) << h.field;
      }
    });
    EXPECT_TRUE(found) << h.field;
  }
}

// The layout has 22 slots and just slot 0 is filled. Index 21 is the last slot and still answers,
// as an optional without fields; index 22 is past the end and gives nothing.
TEST(SceneReflectMembers, AnEmptySlotOfTheSparseLayoutIsStillAnElement) {
  SparseLayout layout{};
  layout[0] = VertexAttribute{};
  ReflectRef::of(layout).as_array([&](std::optional<ReflectArrayRef> array) {
    ASSERT_TRUE(array);
    EXPECT_EQ(array->reflect_len(), 22u);
    const std::optional<ReflectRef> last = array->reflect_index(21);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->type_id(), TypeId::of<std::optional<VertexAttribute>>());
    last->fields_ref([](std::span<const FieldRef> fields) { EXPECT_TRUE(fields.empty()); });
    EXPECT_FALSE(array->reflect_index(22));
    // "Some@0" steps into the filled optional. The address equals that of the attribute in the
    // layout, which proves a reference and not a copy.
    array->reflect_index(0)->field("Some@0", [&](std::optional<ReflectRef> attribute) {
      ASSERT_TRUE(attribute);
      EXPECT_EQ(attribute->data(), &*layout[0]);
    });
  });
  // The length is part of the array type, so 21 slots are a different type from 22. The error
  // carries the name of the expected type.
  ReflectMut::of(layout).set_field(
      "self", make_reflect_box(std::array<std::optional<VertexAttribute>, 21>{}), [](SetFieldResult result) {
        ASSERT_FALSE(result);
        EXPECT_EQ(std::get<FieldSetError::WrongValueType>(result.error().error).type_name,
                  type_name_v<SparseLayout>);
      });
}

TEST(SceneReflectMembers, ATileMapChunksSlotsAreItsFieldAndCopyIndependently) {
  tilemap::Chunk chunk;
  chunk.slots[255] = tilemap::TileDefinitionHandle(1, 2, 3, 4);
  ReflectMut::of(chunk).field_mut("0", [&](std::optional<ReflectMut> slots) {
    ASSERT_TRUE(slots);
    ASSERT_EQ(slots->type_id(), TypeId::of<ChunkSlots>());
    // The clone is taken through the reflected field, then its last slot, index 255 of 256, is
    // emptied. The check after the callback shows that the chunk still holds its own handle there.
    std::optional<ReflectBox> copy = slots->try_clone_box();
    ASSERT_TRUE(copy);
    (*copy)->as_array_mut([](std::optional<ReflectArrayMut> array) {
      ASSERT_TRUE(array);
      EXPECT_EQ(array->reflect_len(), 256u);
      ASSERT_TRUE(
          array->reflect_index_mut(255)->set(make_reflect_box(tilemap::TileDefinitionHandle::empty())));
    });
    EXPECT_TRUE(held<ChunkSlots>(*copy)[255].is_empty());
  });
  EXPECT_EQ(chunk.slots[255], tilemap::TileDefinitionHandle(1, 2, 3, 4));
}

TEST(SceneReflectMembers, ACopiedScriptStartsAfresh) {
  std::optional<Script> slot = scene_testing::counter_script(5);
  // Both flags are set before the copy, so finding them false afterwards shows that copying resets
  // them. The counter value 5 does travel with the copy.
  slot->initialized = true;
  slot->started = true;
  std::optional<ReflectBox> copy = ReflectRef::of(slot).try_clone_box();
  ASSERT_TRUE(copy);
  const auto& copied = held<std::optional<Script>>(*copy);
  ASSERT_TRUE(copied);
  EXPECT_NE(&copied->instance(), &slot->instance());
  EXPECT_EQ(copied->debug(), "CounterScript(5)");
  EXPECT_FALSE(copied->initialized);
  EXPECT_FALSE(copied->started);
  EXPECT_TRUE(slot->initialized && slot->started);
}

TEST(SceneReflectMembers, APivotAnswersOnlyBase) {
  Pivot pivot;
  ReflectRef::of(pivot).field("base", [&](std::optional<ReflectRef> base) {
    ASSERT_TRUE(base);
    EXPECT_EQ(base->data(), &pivot.base);
  });
  // Names are case sensitive, so "Base" misses although "base" answers, and a pivot does not pass
  // "name" or "local_transform" on to its base.
  for (std::string_view name : {"name", "local_transform", "Base", "self"})
    expect_missing_field(ReflectMut::of(pivot), name, make_reflect_box<std::string>("x"));
}

}  // namespace
}  // namespace torvu::scene_reflect_members_test
