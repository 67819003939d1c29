// The member tables of the tile-map types, in the shared row checker: names in order, their doc
// texts, display names, and how each field takes a value of its own and of another type.
#include <gtest/gtest.h>

#include "scene/tilemap/tilemap_test_support.hpp"
#include "torvu-impl/scene/tilemap/brush.hpp"
#include "torvu-impl/scene/tilemap/tile_map.hpp"
#include "torvu-test/field_rows.hpp"

namespace torvu::tilemap::member_table_test {
namespace {
using namespace field_rows;

// Turns a captureless lambda, passed as a template argument, into an ordinary function whose
// address fits the make pointer of a TypeRow. Each distinct lambda gives its own function, which
// is how several rows of one type can start in different cases. Make runs on each call, so every
// box holds a newly built value.
template <auto Make>
ReflectBox made() {
  return make_reflect_box(Make());
}

// Builds one table entry for check_rows. fields lists the members the type must offer, and foreign
// lists names it must refuse; foreign may be left out when there is no telling name to try. Both
// vectors are taken by value and moved into the row.
TypeRow row(std::string_view type, ReflectBox (*make)(), std::vector<FieldRow> fields,
            std::vector<std::string_view> foreign = {}) {
  // This is positional initialization, so the order must follow the members of TypeRow. The fourth
  // member stays empty and the last three are true for each row in these tables.
  return {type, make, std::move(fields), {}, std::move(foreign), true, true, true};
}

// One row per case of an enumeration: its own name, and every other case's refused.
TypeRow case_row(std::string_view type, ReflectBox (*make)(), std::string_view own,
                 const std::vector<std::string_view>& cases) {
  std::vector<std::string_view> foreign;
  // cases may contain own, which is skipped here, so one shared list serves all rows of an
  // enumeration. With own "Freeform@0" and kPageCases, foreign becomes "Atlas@0", "Transform@0",
  // "Animation@0" and then "0".
  for (std::string_view c : cases)
    if (c != own) foreign.push_back(c);
  // A bare "0" without a case name must be refused too, even by a value whose active case has a
  // member at position 0.
  foreign.push_back("0");
  std::vector<FieldRow> fields;
  // An empty own means that the active case carries no data. The row then has no fields at all,
  // and each listed name is expected to be refused.
  if (!own.empty()) fields.push_back({own});
  return row(type, make, std::move(fields), std::move(foreign));
}

// Names have the form case, @, position within the case. A new case has to be added to its list
// here as well as given its own row; otherwise the rows of the other cases never check that they
// refuse it.
const std::vector<std::string_view> kPageCases = {"Atlas@0", "Freeform@0", "Transform@0", "Animation@0"};
const std::vector<std::string_view> kNamableCases = {"I8@0", "I32@0", "F32@0"};
const std::vector<std::string_view> kValueCases = {"I32@0", "F32@0", "String@0", "NineSlice@0"};

// Rows for the tile set, its pages and the tile data in them. Names in the last list of a row,
// such as "change_flag" for TileSet or "tiles" for AnimationTiles, are state that must stay
// unreachable by name; listing one as a field instead would reverse the expectation.
std::vector<TypeRow> tile_set_rows() {
  // The space at the start of each doc string belongs to the expected text, so keep it when
  // editing. Adjacent literals are joined by the language, so a split text needs its space at the
  // end of the earlier piece. Rows without .doc leave that member at its default.
  return {
      row("TileSet", &make<TileSet>,
          {{.name = "pages", .doc = " The set of pages, organized by position."},
           {.name = "colliders",
            .doc = " Collider layers, in the order in which the layers should be presented in the editor."},
           {.name = "properties",
            .doc = " Property types in the order in which the layers should be presented in the editor."}},
          {"animation_map", "transform_map", "change_flag", "0"}),
      row("TileSetPage", &make<TileSetPage>,
          {{.name = "icon", .doc = " The tile that represents this page in the editor"},
           {.name = "source", .doc = " The source of the page's data."}}),
      case_row("TileSetPageSource", &made<[] { return TileSetPageSource(TileSetPageSource::Atlas{}); }>,
               "Atlas@0", kPageCases),
      case_row("TileSetPageSource", &made<[] { return TileSetPageSource(TileSetPageSource::Freeform{}); }>,
               "Freeform@0", kPageCases),
      case_row("TileSetPageSource", &made<[] { return TileSetPageSource(TileSetPageSource::Transform{}); }>,
               "Transform@0", kPageCases),
      case_row("TileSetPageSource", &made<[] { return TileSetPageSource(TileSetPageSource::Animation{}); }>,
               "Animation@0", kPageCases),
      row("TileMaterial", &make<TileMaterial>,
          {{.name = "material", .doc = " The source material."},
           {.name = "tile_size", .doc = " The size of each tile in pixels."},
           {.name = "tiles", .doc = " The tile data that goes along with each tile of the material."}}),
      row("TileGridMap<TileData>", &make<TileGridMap<TileData>>, {{"0"}}, {"1", "map"}),
      row("TileGridMap<TileDefinition>", &make<TileGridMap<TileDefinition>>, {{"0"}}, {"1", "map"}),
      row("TileDefinition", &make<TileDefinition>,
          {{.name = "material_bounds",
            .doc = " The tile's material resource and the rect within that material that should be rendered "
                   "as the tile."},
           {.name = "data", .doc = " Miscellaneous data that is stored with the tile definition."}}),
      row("TileMaterialBounds", &make<TileMaterialBounds>,
          {{.name = "material", .doc = " Material of the tile."},
           {.name = "bounds",
            .doc = " A rectangle that defines pixel coordinates range for the tile within the material"}}),
      row("TileBounds", &make<TileBounds>,
          {{.name = "left_top_corner",
            .doc = " The position of the tile's left-top corner within its source material."},
           {.name = "right_top_corner",
            .doc = " The position of the tile's right-top corner within its source material."},
           {.name = "right_bottom_corner",
            .doc = " The position of the tile's right-bottom corner within its source material."},
           {.name = "left_bottom_corner",
            .doc = " The position of the tile's left-bottom corner within its source material."}}),
      row("TileData", &make<TileData>,
          {{.name = "colliders", .doc = " Colliders of the tile."},
           {.name = "color", .doc = " Color of the tile."},
           {.name = "properties",
            .doc = " A custom set of properties. Properties could be used to assign additional information for "
                   "tiles, such surface type (for example, lava, ice, dirt, etc.), physics properties and so "
                   "on."}}),
      row("AnimationTiles", &make<AnimationTiles>,
          {{.name = "frame_rate", .doc = " The speed of the animation in frames per second."}}, {"tiles"}),
      // No fields at all: every name is refused.
      row("TransformSetTiles", &make<TransformSetTiles>, {}, {"0", "1", "tiles"}),
  };
}

// Rows for property layers, their presets and values, and collider layers. NamableValue has three
// rows and TileSetPropertyValue four, one per case, because the names a value accepts depend on
// the case it currently holds.
std::vector<TypeRow> layer_rows() {
  return {
      row("TileSetPropertyLayer", &make<TileSetPropertyLayer>,
          {{.name = "uuid", .doc = " The id number that identifies this property"},
           {.name = "name",
            .doc = " The name of the property that will be shown in the editor and can be used access the "
                   "value."},
           {.name = "prop_type", .doc = " The data type"},
           {.name = "named_values", .doc = " Pre-defined named values."}}),
      row("NamedValue", &make<NamedValue>,
          {{.name = "name", .doc = " The label associated with the value."},
           {.name = "value", .doc = " The special value that is being named."},
           {.name = "color", .doc = " The color to represent this value in the editor"}}),
      case_row("NamableValue", &made<[] { return NamableValue(NamableValue::I8{-5}); }>, "I8@0", kNamableCases),
      case_row("NamableValue", &made<[] { return NamableValue(NamableValue::I32{7}); }>, "I32@0", kNamableCases),
      case_row("NamableValue", &made<[] { return NamableValue(NamableValue::F32{0.5f}); }>, "F32@0",
               kNamableCases),
      case_row("TileSetPropertyValue", &made<[] { return TileSetPropertyValue(TileSetPropertyValue::I32{}); }>,
               "I32@0", kValueCases),
      case_row("TileSetPropertyValue", &made<[] { return TileSetPropertyValue(TileSetPropertyValue::F32{}); }>,
               "F32@0", kValueCases),
      case_row("TileSetPropertyValue",
               &made<[] { return TileSetPropertyValue(TileSetPropertyValue::String{}); }>, "String@0",
               kValueCases),
      case_row("TileSetPropertyValue",
               &made<[] { return TileSetPropertyValue(TileSetPropertyValue::NineSlice{}); }>, "NineSlice@0",
               kValueCases),
      row("NineI8", &make<NineI8>, {{"0"}}, {"1"}),
      row("TileSetColliderLayer", &make<TileSetColliderLayer>,
          {{.name = "uuid", .doc = " The id number that identifies the collider"},
           {.name = "name", .doc = " The name of the collider"},
           {.name = "color", .doc = " The color that will be used to represent the collider in the editor."}}),
  };
}

std::vector<TypeRow> collider_brush_and_map_rows() {
  // None, Rectangle and Mesh pass an empty own because they carry no data, so "Custom@0" is among
  // the names they must refuse. The Custom row accepts "Custom@0" and refuses "Rectangle@0" and
  // "0". In the TileMap row, three fields are marked kInheritable while base is not, since they
  // are held in inheritable variables.
  return {
      case_row("TileCollider", &made<[] { return TileCollider(TileCollider::None{}); }>, "", {"Custom@0"}),
      case_row("TileCollider", &made<[] { return TileCollider(TileCollider::Rectangle{}); }>, "", {"Custom@0"}),
      case_row("TileCollider", &made<[] { return TileCollider(TileCollider::Mesh{}); }>, "", {"Custom@0"}),
      case_row("TileCollider", &made<[] {
                 // The Custom case holds a resource, so the lambda embeds an empty
                 // CustomTileCollider in a new one on each call. No box shares its resource with
                 // an earlier box.
                 return TileCollider::custom(CustomTileColliderResource::new_embedded(CustomTileCollider{}));
               }>,
               "Custom@0", {"Custom@0", "Rectangle@0"}),
      row("CustomTileCollider", &make<CustomTileCollider>,
          {{.name = "vertices",
            .doc = " The vertices of the triangles, with the boundaries of the tile being between (0,0) and "
                   "(1,1)."},
           {.name = "triangles", .doc = " The indices of the vertices of each triangle"}}),
      row("TileMapBrush", &make<TileMapBrush>,
          {{.name = "tile_set",
            .doc = " The tile set used by this brush. This must match the tile set of any tile map that this "
                   "brush is used to edit."},
           {.name = "macros", .doc = " Untyped data stored in this brush for use by some macro."}},
          {"pages", "change_flag"}),
      row("BrushMacroInstanceList", &make<BrushMacroInstanceList>, {{"0"}}, {"1"}),
      row("BrushMacroData", &make<BrushMacroData>,
          {{.name = "macro_id",
            .doc = " The UUID of the macro that owns this instance data. This is used to identify the macro "
                   "that knows the type of this data. This same UUID will be shared by every data that is an "
                   "instance of the same macro."},
           {.name = "name", .doc = " The human-readable name of the instance."},
           {.name = "settings",
            .doc = " The configuration of the macro, allowing its behaviour to be controlled. The macro is "
                   "responsible for determining the type of this resource and its content. The macro may also "
                   "choose to have no configuration settings."}}),
      row("TileDefinitionHandle", &make<TileDefinitionHandle>,
          {{.name = "page", .doc = " Position of the tile's page"},
           {.name = "tile", .doc = " Position of the tile definition within the page"}}),
      row("Chunk", &make<Chunk>, {{"0"}}, {"1", "slots"}),
      row("TileMapData", &make<TileMapData>, {{"content"}}),
      row("TileMap", &make<TileMap>,
          {{"base"},
           {.name = "tile_set",
            .kind = kInheritable,
            .doc = " The source of rendering data for tiles in this tile map."},
           {"tile_scale", kInheritable},
           {"active_brush", kInheritable}},
          {"tiles", "hidden_tiles", "before_effects", "after_effects", "0"}),
  };
}

// Each of these three tests covers one table, so a failure points to its group of types. A new
// table needs its own test here and a place in the list of the counting test below.
TEST(TileMapMemberTables, TileSetsAndTheirPagesConform) { check_rows(tile_set_rows()); }
TEST(TileMapMemberTables, PropertyAndColliderLayersConform) { check_rows(layer_rows()); }
TEST(TileMapMemberTables, CollidersBrushesDataAndTheNodeConform) { check_rows(collider_brush_and_map_rows()); }

// "0" is a positional member of exactly five of these types.
TEST(TileMapMemberTables, FiveTypesHaveAPositionalMember) {
  // The stored views outlive the temporary tables of the loop because they point at the string
  // literals passed to row and case_row, not at memory owned by the rows.
  std::vector<std::string_view> with_zero;
  for (const auto& rows : {tile_set_rows(), layer_rows(), collider_brush_and_map_rows()}) {
    for (const TypeRow& r : rows) {
      // The size is tested first because some rows have no fields, such as TransformSetTiles, and
      // fields[0] would not exist. The name must be exactly "0", so single-field case rows like
      // "I8@0" and the "content" row of TileMapData are not counted.
      if (r.fields.size() == 1 && r.fields[0].name == "0") with_zero.push_back(r.type);
    }
  }
  // The expected order is that of the tables and of the rows inside them: two from the tile set
  // table, NineI8 from the layers, then the last two from the third table. Moving a row can
  // therefore fail this test even if the set of types is unchanged, and a new type with a
  // positional member must be added at its place.
  EXPECT_EQ(with_zero, (std::vector<std::string_view>{"TileGridMap<TileData>", "TileGridMap<TileDefinition>",
                                                      "NineI8", "BrushMacroInstanceList", "Chunk"}));
}

}  // namespace
}  // namespace torvu::tilemap::member_table_test
