// The names the tile-map types answer by name, in the row form a shared member checker can take
// over: each row is a value, the names of its fields in order and their doc texts.
#include <gtest/gtest.h>

#include "scene/tilemap/tilemap_test_support.hpp"
#include "torvu-impl/scene/tilemap/brush.hpp"
#include "torvu-impl/scene/tilemap/tile_map.hpp"
#include "torvu-test/reflect_conformance.hpp"

namespace torvu::tilemap::members_test {
namespace {

struct Row {
  std::string type;
  ReflectMut value;
  std::vector<std::pair<std::string, std::string>> fields;  // name, doc
};

void check_row(const Row& row) {
  std::vector<std::pair<std::string, std::string>> listed;
  std::vector<std::string> displays;
  row.value.fields_ref([&](std::span<const FieldRef> fields) {
    for (const FieldRef& f : fields) {
      listed.emplace_back(f.name(), f.descriptor->doc);
      displays.emplace_back(f.descriptor->display_name);
      EXPECT_FALSE(f.descriptor->minimum || f.descriptor->maximum || f.descriptor->step ||
                   f.descriptor->precision);
      EXPECT_FALSE(f.descriptor->read_only || f.descriptor->fixed_collection);
    }
  });
  EXPECT_EQ(listed, row.fields) << row.type;
  usize mut_count = 0;
  row.value.fields_mut([&](std::span<FieldMut> fields) { mut_count = fields.size(); });
  EXPECT_EQ(mut_count, row.fields.size()) << row.type;
  for (usize i = 0; i < row.fields.size(); ++i) {
    const std::string& name = row.fields[i].first;
    bool found = false, found_mut = false;
    row.value.field(name, [&](std::optional<ReflectRef> f) { found = f.has_value(); });
    row.value.field_mut(name, [&](std::optional<ReflectMut> f) { found_mut = f.has_value(); });
    EXPECT_TRUE(found && found_mut) << row.type << " " << name;
    // "left_top_corner" shows as "Left Top Corner"; a positional or case member as its index.
    const usize at = name.find('@');
    if (at != std::string::npos) {
      EXPECT_EQ(displays[i], name.substr(at + 1)) << row.type;
    } else if (name == "0") {
      EXPECT_EQ(displays[i], "0");
    } else {
      EXPECT_EQ(displays[i].size(), name.size()) << row.type << " " << name;
      EXPECT_EQ(std::toupper(static_cast<unsigned char>(name[0])), displays[i][0]) << name;
    }
  }
  for (const std::string_view unknown : {"1", "nothing", "pages"}) {
    if (std::any_of(row.fields.begin(), row.fields.end(), [&](const auto& f) { return f.first == unknown; }))
      continue;
    bool found = true;
    row.value.field(unknown, [&](std::optional<ReflectRef> f) { found = f.has_value(); });
    EXPECT_FALSE(found) << row.type << " " << unknown;
    row.value.set_field(unknown, make_reflect_box(i32{1}), [&](SetFieldResult r) {
      ASSERT_FALSE(r);
      EXPECT_TRUE(r.error().is_missing_field()) << row.type << " " << unknown;
    });
  }
}

TEST(TileMapMembers, EveryTypeAnswersItsOwnNames) {
  TileSet set;
  TileSetPage page;
  TileSetPageSource freeform = TileSetPageSource::Freeform{};
  TileSetPageSource transform = TileSetPageSource::Transform{};
  TileSetPageSource animation = TileSetPageSource::Animation{};
  TileMaterial material;
  TileGridMap<TileData> data_grid;
  TileGridMap<TileDefinition> definition_grid;
  TileDefinition definition;
  TileMaterialBounds bounds;
  TileBounds corners;
  TileData data;
  AnimationTiles frames;
  TransformSetTiles transform_tiles;
  TileSetPropertyLayer property_layer;
  NamedValue named;
  NamableValue namable_i8 = NamableValue::I8{};
  NamableValue namable_i32 = NamableValue::I32{};
  NamableValue namable_f32 = NamableValue::F32{};
  TileSetPropertyValue value_i32 = TileSetPropertyValue::I32{};
  TileSetPropertyValue value_f32 = TileSetPropertyValue::F32{};
  TileSetPropertyValue value_string = TileSetPropertyValue::String{};
  TileSetPropertyValue value_nine = TileSetPropertyValue::NineSlice{};
  NineI8 nine;
  TileSetColliderLayer collider_layer;
  TileCollider rectangle = TileCollider::Rectangle{};
  TileCollider custom = TileCollider::custom(CustomTileColliderResource::new_embedded(CustomTileCollider{}));
  CustomTileCollider custom_data;
  TileMapBrush brush;
  BrushMacroInstanceList macros;
  BrushMacroData macro;
  TileDefinitionHandle handle;
  Chunk chunk;
  TileMapData map_data;
  TileMap map;

  const std::vector<Row> rows = {
      {"TileSet",
       ReflectMut::of(set),
       {{"pages", " The set of pages, organized by position."},
        {"colliders",
         " Collider layers, in the order in which the layers should be presented in the editor."},
        {"properties",
         " Property types in the order in which the layers should be presented in the editor."}}},
      {"TileSetPage",
       ReflectMut::of(page),
       {{"icon", " The tile that represents this page in the editor"},
        {"source", " The source of the page's data."}}},
      {"TileSetPageSource Atlas", ReflectMut::of(page.source), {{"Atlas@0", ""}}},
      {"TileSetPageSource Freeform", ReflectMut::of(freeform), {{"Freeform@0", ""}}},
      {"TileSetPageSource Transform", ReflectMut::of(transform), {{"Transform@0", ""}}},
      {"TileSetPageSource Animation", ReflectMut::of(animation), {{"Animation@0", ""}}},
      {"TileMaterial",
       ReflectMut::of(material),
       {{"material", " The source material."},
        {"tile_size", " The size of each tile in pixels."},
        {"tiles", " The tile data that goes along with each tile of the material."}}},
      {"TileGridMap<TileData>", ReflectMut::of(data_grid), {{"0", ""}}},
      {"TileGridMap<TileDefinition>", ReflectMut::of(definition_grid), {{"0", ""}}},
      {"TileDefinition",
       ReflectMut::of(definition),
       {{"material_bounds",
         " The tile's material resource and the rect within that material that should be rendered as the "
         "tile."},
        {"data", " Miscellaneous data that is stored with the tile definition."}}},
      {"TileMaterialBounds",
       ReflectMut::of(bounds),
       {{"material", " Material of the tile."},
        {"bounds", " A rectangle that defines pixel coordinates range for the tile within the material"}}},
      {"TileBounds",
       ReflectMut::of(corners),
       {{"left_top_corner", " The position of the tile's left-top corner within its source material."},
        {"right_top_corner", " The position of the tile's right-top corner within its source material."},
        {"right_bottom_corner",
         " The position of the tile's right-bottom corner within its source material."},
        {"left_bottom_corner",
         " The position of the tile's left-bottom corner within its source material."}}},
      {"TileData",
       ReflectMut::of(data),
       {{"colliders", " Colliders of the tile."},
        {"color", " Color of the tile."},
        {"properties",
         " A custom set of properties. Properties could be used to assign additional information for tiles, "
         "such "
         "surface type (for example, lava, ice, dirt, etc.), physics properties and so on."}}},
      {"AnimationTiles",
       ReflectMut::of(frames),
       {{"frame_rate", " The speed of the animation in frames per second."}}},
      {"TransformSetTiles", ReflectMut::of(transform_tiles), {}},
      {"TileSetPropertyLayer",
       ReflectMut::of(property_layer),
       {{"uuid", " The id number that identifies this property"},
        {"name",
         " The name of the property that will be shown in the editor and can be used access the value."},
        {"prop_type", " The data type"},
        {"named_values", " Pre-defined named values."}}},
      {"NamedValue",
       ReflectMut::of(named),
       {{"name", " The label associated with the value."},
        {"value", " The special value that is being named."},
        {"color", " The color to represent this value in the editor"}}},
      {"NamableValue I8", ReflectMut::of(namable_i8), {{"I8@0", ""}}},
      {"NamableValue I32", ReflectMut::of(namable_i32), {{"I32@0", ""}}},
      {"NamableValue F32", ReflectMut::of(namable_f32), {{"F32@0", ""}}},
      {"TileSetPropertyValue I32", ReflectMut::of(value_i32), {{"I32@0", ""}}},
      {"TileSetPropertyValue F32", ReflectMut::of(value_f32), {{"F32@0", ""}}},
      {"TileSetPropertyValue String", ReflectMut::of(value_string), {{"String@0", ""}}},
      {"TileSetPropertyValue NineSlice", ReflectMut::of(value_nine), {{"NineSlice@0", ""}}},
      {"NineI8", ReflectMut::of(nine), {{"0", ""}}},
      {"TileSetColliderLayer",
       ReflectMut::of(collider_layer),
       {{"uuid", " The id number that identifies the collider"},
        {"name", " The name of the collider"},
        {"color", " The color that will be used to represent the collider in the editor."}}},
      {"TileCollider Rectangle", ReflectMut::of(rectangle), {}},
      {"TileCollider Custom", ReflectMut::of(custom), {{"Custom@0", ""}}},
      {"CustomTileCollider",
       ReflectMut::of(custom_data),
       {{"vertices",
         " The vertices of the triangles, with the boundaries of the tile being between (0,0) and (1,1)."},
        {"triangles", " The indices of the vertices of each triangle"}}},
      {"TileMapBrush",
       ReflectMut::of(brush),
       {{"tile_set",
         " The tile set used by this brush. This must match the tile set of any tile map that this brush is "
         "used to "
         "edit."},
        {"macros", " Untyped data stored in this brush for use by some macro."}}},
      {"BrushMacroInstanceList", ReflectMut::of(macros), {{"0", ""}}},
      {"BrushMacroData",
       ReflectMut::of(macro),
       {{"macro_id",
         " The UUID of the macro that owns this instance data. This is used to identify the macro that knows "
         "the type "
         "of this data. This same UUID will be shared by every data that is an instance of the same macro."},
        {"name", " The human-readable name of the instance."},
        {"settings",
         " The configuration of the macro, allowing its behaviour to be controlled. The macro is responsible "
         "for "
         "determining the type of this resource and its content. The macro may also choose to have no "
         "configuration "
         "settings."}}},
      {"TileDefinitionHandle",
       ReflectMut::of(handle),
       {{"page", " Position of the tile's page"},
        {"tile", " Position of the tile definition within the page"}}},
      {"Chunk", ReflectMut::of(chunk), {{"0", ""}}},
      {"TileMapData", ReflectMut::of(map_data), {{"content", ""}}},
      {"TileMap",
       ReflectMut::of(static_cast<TileMap&>(map)),
       {{"base", ""},
        {"tile_set", " The source of rendering data for tiles in this tile map."},
        {"tile_scale", ""},
        {"active_brush", ""}}},
  };
  for (const Row& row : rows) check_row(row);
  // "0" belongs to exactly five types.
  usize with_zero = 0;
  for (const Row& row : rows) {
    if (row.fields.size() == 1 && row.fields[0].first == "0") ++with_zero;
  }
  EXPECT_EQ(with_zero, 5u);
}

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
