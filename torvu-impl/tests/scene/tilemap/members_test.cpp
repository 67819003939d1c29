// By-name cases of the tile-map types beyond their member tables (member_table_test.cpp): case
// members, inheritable fields, and the maps and lists inside them.
#include <gtest/gtest.h>

#include "scene/tilemap/tilemap_test_support.hpp"
#include "torvu-impl/scene/tilemap/brush.hpp"
#include "torvu-impl/scene/tilemap/tile_map.hpp"
#include "torvu-test/reflect_conformance.hpp"

namespace torvu::tilemap::members_test {
namespace {

TEST(TileMapMembers, CaseMembersAndInheritableFieldsBehaveByTheirKind) {
  TileSetPageSource source = TileSetPageSource::Transform{};
  ReflectMut::of(source).set_field("Transform@0", make_reflect_box(TransformSetTiles{}),
                                   [](SetFieldResult r) { EXPECT_TRUE(r); });
  TileCollider custom = TileCollider::custom(CustomTileColliderResource::new_embedded(CustomTileCollider{}));
  ReflectMut::of(custom).set_field("Custom@0", make_reflect_box(i32{3}), [](SetFieldResult r) {
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().is_wrong_value_type());
  });

  TileMap map;
  map.tile_scale.set_flags(VariableFlags());
  ReflectMut::of(static_cast<TileMap&>(map))
      .set_field("tile_scale", make_reflect_box(i32{3}), [](SetFieldResult r) {
        ASSERT_FALSE(r);
        EXPECT_TRUE(r.error().is_wrong_value_type());
      });
  EXPECT_TRUE(map.tile_scale.flags().contains(VariableFlags::MODIFIED));
  EXPECT_TRUE(map.tile_scale.flags().contains(VariableFlags::NEED_SYNC));
  EXPECT_EQ(ReflectRef::of(static_cast<const TileMap&>(map)).type_name(),
            "torvu_impl::scene::tilemap::TileMap");
}

// A tile's colliders and properties hash with the engine's unseeded hasher, as the grids do.
static_assert(std::is_same_v<decltype(TileData::colliders), EngineMap<Uuid, TileCollider>>);
static_assert(std::is_same_v<decltype(TileData::properties), EngineMap<Uuid, TileSetPropertyValue>>);

// The maps and lists inside the tile-map types answer as every map and list of the engine does.
TEST(TileMapMembers, TheirMapsAndListsConform) {
  using namespace reflect_conformance;
  check_family(
      Family::Map,
      TypeList<GridMap<TileSetPage>, GridMap<TileData>, GridMap<TileDefinition>,
               GridMap<TileDefinitionHandle>, TileMapData::Content, EngineMap<Uuid, TileCollider>,
               EngineMap<Uuid, TileSetPropertyValue>>{});
  check_family(Family::List, TypeList<std::vector<TileSetColliderLayer>, std::vector<TileSetPropertyLayer>,
                                      std::vector<NamedValue>, std::vector<BrushMacroData>>{});
}

}  // namespace
}  // namespace torvu::tilemap::members_test
