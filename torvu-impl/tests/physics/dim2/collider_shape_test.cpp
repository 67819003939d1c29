/*
 * Checks how a 2D ColliderShape is saved, reflected and turned into a native physics shape. Saving
 * and loading go through visit(), which tags the record with the number of its case. Conversion
 * goes through collider_shape_into_native_shape(), which takes the shape, the collider's inverse
 * transform and the node pool, and gives null when nothing can be simulated. Primitives ignore the
 * transform, while a tile map is looked up in the pool and becomes a triangle mesh in the
 * collider's space.
 */
#include "torvu-impl/physics/dim2/collider_shape.hpp"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "dim2_test_support.hpp"
#include "scene/tilemap/tilemap_test_support.hpp"

namespace torvu::dim2::collider_shape_test {
namespace {

using namespace testing;

// Takes the shape by value because visit() also serves for reading and so needs a mutable object,
// while the table rows are const.
std::string saved(ColliderShape shape) {
  Visitor writer;
  EXPECT_TRUE(shape.visit("Shape", writer));
  return writer.save_ascii_to_string();
}

TEST(ColliderShape2D, SavedFormsAreTaggedRecords) {
  struct Case {
    ColliderShape shape;
    const char* body;
  };
  // Each expected body starts in the middle of the Shape header. Id selects the case, 0 to 7 in
  // the order of the rows, and the nested region named 0 holds that case's record. The numbers are
  // part of the file format, so reordering the cases would make saved scenes load as other shapes.
  const Case cases[] = {
      {ColliderShape::ball(0.25f), "Id<u32:0>]\n\t{\n\t\t0[Radius<f32:0.25>]{}\n\t}"},
      {ColliderShape::cuboid({1, 2}), "Id<u32:1>]\n\t{\n\t\t0[HalfExtents<vec2f32:1; 2>]{}\n\t}"},
      {ColliderShape::capsule({0, 0}, {0, 1}, 0.5f),
       "Id<u32:2>]\n\t{\n\t\t0[Begin<vec2f32:0; 0>End<vec2f32:0; 1>Radius<f32:0.5>]{}\n\t}"},
      {ColliderShape::segment({1, 0}, {0, 1}),
       "Id<u32:3>]\n\t{\n\t\t0[Begin<vec2f32:1; 0>End<vec2f32:0; 1>]{}\n\t}"},
      {ColliderShape::triangle({0, 0}, {1, 0}, {0, 1}),
       "Id<u32:4>]\n\t{\n\t\t0[A<vec2f32:0; 0>B<vec2f32:1; 0>C<vec2f32:0; 1>]{}\n\t}"},
      {ColliderShape::trimesh({GeometrySource{Handle<Node>(3, 1)}}),
       "Id<u32:5>]\n\t{\n\t\t0[]\n\t\t{\n\t\t\tSources[Length<u32:1>]\n\t\t\t{\n\t\t\t\tItem0[]\n\t\t\t\t{"
       "\n\t\t\t\t\t0["
       "Index<u32:3>Generation<u32:1>]{}\n\t\t\t\t}\n\t\t\t}\n\t\t}\n\t}"},
      {ColliderShape::heightfield(Handle<Node>(2, 5)),
       "Id<u32:6>]\n\t{\n\t\t0[]\n\t\t{\n\t\t\tGeometrySource[]\n\t\t\t{\n\t\t\t\t0[Index<u32:2>Generation<"
       "u32:5>]{}\n\t\t\t}"
       "\n\t\t}\n\t}"},
      {ColliderShape::tile_map(Handle<Node>(4, 1), ImmutableString("Walls")),
       "Id<u32:7>]\n\t{\n\t\t0[LayerName<str:\"Walls\">]\n\t\t{\n\t\t\tTileMap[]\n\t\t\t{\n\t\t\t\t0[Index<"
       "u32:4>Generation<u32:1>]"
       "{}\n\t\t\t}\n\t\t}\n\t}"},
  };
  for (const Case& c : cases) {
    const std::string text = saved(c.shape);
    // The whole text is compared, header included, so an added, renamed or reordered field fails
    // as well.
    EXPECT_EQ(text, std::string("QXTN:0;\n__ROOT__[]\n{\n\tShape[") + c.body + "\n}\n");
    // Reading starts from the saved case's defaults and gives the same shape back.
    auto reader = Visitor::load_from_memory(text);
    ASSERT_TRUE(reader);
    // No row holds this triangle, so equality proves that both the case and its values came from
    // the text.
    ColliderShape loaded = ColliderShape::triangle({5, 5}, {6, 5}, {5, 6});
    ASSERT_TRUE(loaded.visit("Shape", *reader));
    EXPECT_EQ(loaded, c.shape) << text;
  }

  std::string unknown = saved(ColliderShape::ball(1.0f));
  // Only the tag changes, to a text of the same nine characters. 8 is the first number after the
  // last case, so the error below can come from nothing but the unknown case.
  unknown.replace(unknown.find("Id<u32:0>"), 9, "Id<u32:8>");
  auto reader = Visitor::load_from_memory(unknown);
  ASSERT_TRUE(reader);
  ColliderShape loaded;
  const VisitResult result = loaded.visit("Shape", *reader);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().to_string(), "user defined error: Unknown ID for type `ColliderShape`: `8`");
}

TEST(ColliderShape2D, ReflectsTheCurrentRecordUnderItsCaseName) {
  const ColliderShape shape = ColliderShape::cuboid({1, 1});
  const ReflectRef view = ReflectRef::of(shape);
  EXPECT_EQ(view.type_name(), "torvu_impl::scene::dim2::collider::ColliderShape");
  EXPECT_EQ(view.doc(), " Possible collider shapes.");
  // Reflection shows only the active case, as a single field. Its name joins the case and the
  // record index, Cuboid@0, while its display name is just the index. The record's own fields are
  // one level further down.
  view.fields_ref([](std::span<const FieldRef> fields) {
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].descriptor->name, "Cuboid@0");
    EXPECT_EQ(fields[0].descriptor->display_name, "0");
    const ReflectRef record = fields[0].value.field_value_as_reflect();
    EXPECT_EQ(record.type_name(), "torvu_impl::scene::dim2::collider::CuboidShape");
    EXPECT_EQ(record.doc(), " Cuboid shape (rectangle).");
    record.fields_ref([](std::span<const FieldRef> inner) {
      ASSERT_EQ(inner.size(), 1u);
      EXPECT_EQ(inner[0].descriptor->display_name, "Half Extents");
      // The minimum is only reflection metadata. cuboid() still accepts {-1, 1}, and it takes the
      // conversion to refuse it, as the table in the next test shows.
      EXPECT_EQ(inner[0].descriptor->minimum, 0.001);
      EXPECT_EQ(
          inner[0].descriptor->doc,
          " Half extents of the box. X - half width, Y - half height. Actual _size_ will be 2 times bigger.");
    });
  });
  const TileMapShape tile_map;
  ReflectRef::of(tile_map).fields_ref([](std::span<const FieldRef> fields) {
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0].descriptor->display_name, "Tile Map");
    EXPECT_EQ(fields[0].descriptor->doc, " A handle to tile map scene node.");
    EXPECT_EQ(fields[1].descriptor->display_name, "Layer Name");
  });
  EXPECT_EQ(ReflectRef::of(tile_map).doc(), " Arbitrary tile map shape.");
}

TEST(ColliderShape2D, ConvertsPrimitivesAndNeverMeshesOrHeightFields) {
  Graph graph = make_graph();
  const Handle<Node> pivot = scene_testing::add_pivot(graph, "Geometry");
  const glm::mat4 identity(1.0f);
  struct Case {
    const char* what;
    ColliderShape shape;
    bool converts;
  };
  // The corners of the degenerate triangle lie on one line, so its area is zero. The last three
  // rows use a live handle, which shows that a valid node is not enough: a pivot is no tile map,
  // and meshes and height fields are refused in any case.
  const Case cases[] = {
      {"ball", ColliderShape::ball(0.5f), true},
      {"cuboid", ColliderShape::cuboid({0.5f, 0.5f}), true},
      {"capsule", ColliderShape::capsule({0, 0}, {0, 1}, 0.5f), true},
      {"segment", ColliderShape::segment({0, 0}, {0, 1}), true},
      {"triangle", ColliderShape::triangle({0, 0}, {1, 0}, {0, 1}), true},
      {"degenerate triangle", ColliderShape::triangle({0, 0}, {1, 1}, {2, 2}), false},
      {"negative cuboid", ColliderShape::cuboid({-1, 1}), false},
      {"negative ball", ColliderShape::ball(-1), false},
      {"triangle mesh", ColliderShape::trimesh({GeometrySource{pivot}}), false},
      {"height field", ColliderShape::heightfield(pivot), false},
      {"tile map on a pivot", ColliderShape::tile_map(pivot, ImmutableString("Walls")), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(physics::collider_shape_into_native_shape(c.shape, identity, graph.pool()) != nullptr,
              c.converts)
        << c.what;
  // Primitives are taken as they are, whatever the transform.
  const physics::SharedNativeShape ball =
      physics::collider_shape_into_native_shape(ColliderShape::ball(0.75f), glm::mat4(2.0f), graph.pool());
  ASSERT_TRUE(ball);
  // The transform passed in has 2 on its diagonal, so a radius other than 0.75 would mean that it
  // had been applied.
  EXPECT_EQ(ball->as<physics::NativeShape::Ball>()->radius, 0.75f);
}

TEST(ColliderShape2D, TileMapShapesMirrorTheGridIntoTheCollidersSpace) {
  Graph graph = make_graph();
  using namespace tilemap;
  const TileSetResource set = TileSetResource::new_embedded(tilemap::testing::rectangle_tile_set());
  const Handle<Node> handle = graph.add_node(Node(tilemap::testing::tile_map_with(set, {{2, 3}})));
  step(graph);
  const ColliderShape shape = ColliderShape::tile_map(handle, ImmutableString("Walls"));

  const physics::SharedNativeShape mesh =
      physics::collider_shape_into_native_shape(shape, glm::mat4(1.0f), graph.pool());
  ASSERT_TRUE(mesh);
  const auto* lists = mesh->as<physics::NativeShape::TriMesh>();
  ASSERT_NE(lists, nullptr);
  // Cell {2, 3} covers x from 2 to 3 and y from 3 to 4. The x axis is mirrored, so corner (2, 3)
  // becomes (-2, 3). Each tile gives four vertices and two triangles that share the diagonal from
  // 0 to 2.
  EXPECT_EQ(lists->vertices, (std::vector<glm::vec2>{{-2, 3}, {-3, 3}, {-3, 4}, {-2, 4}}));
  EXPECT_EQ(lists->triangles, (std::vector<std::array<u32, 3>>{{0, 1, 2}, {0, 2, 3}}));

  // The tile scale and the collider's inverse transform apply; unknown layers, unloaded data and
  // maps without tiles give nothing.
  node_as<TileMap>(graph, handle).tile_scale.replace_and_mark({2.0f, 0.5f});
  const glm::mat4 collider_inverse = glm::translate(glm::mat4(1.0f), glm::vec3(1.0f, 0.0f, 0.0f));
  const physics::SharedNativeShape scaled =
      physics::collider_shape_into_native_shape(shape, collider_inverse, graph.pool());
  ASSERT_TRUE(scaled);
  // Corner (2, 3) is scaled to (4, 1.5), mirrored to (-4, 1.5) and then moved by 1 to (-3, 1.5).
  // The order matters: mirroring after the move would give -5 instead.
  EXPECT_EQ(scaled->as<physics::NativeShape::TriMesh>()->vertices[0], glm::vec2(-3.0f, 1.5f));
  EXPECT_FALSE(physics::collider_shape_into_native_shape(
      ColliderShape::tile_map(handle, ImmutableString("Floor")), glm::mat4(1.0f), graph.pool()));
  auto& tiles = node_as<TileMap>(graph, handle).tiles;
  // Kept so that the same loaded data can be put back after the pending resource has been tried.
  const std::optional<TileMapDataResource> loaded = tiles.get();
  tiles.replace_and_mark(
      TileMapDataResource(UntypedResource::new_pending(Uuid::new_v4(), ResourceKind::External)));
  EXPECT_FALSE(physics::collider_shape_into_native_shape(shape, glm::mat4(1.0f), graph.pool()));
  tiles.replace_and_mark(loaded);
  // Clears the content through the kept handle, which refers to the data the map uses again.
  // Without tiles there are no triangles, and the result is null rather than an empty mesh.
  loaded->data_ref()->content.clear();
  EXPECT_FALSE(physics::collider_shape_into_native_shape(shape, glm::mat4(1.0f), graph.pool()));
}

}  // namespace
}  // namespace torvu::dim2::collider_shape_test
