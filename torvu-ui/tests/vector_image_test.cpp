/*
 * Builds small vector images in a fresh interface and checks the size they ask for, the geometry
 * they emit, their saved form and their reflected fields. The helper image_of turns a list of
 * primitives into a node, and drawn goes on from there to reduce the node's drawing to two buffer
 * counts. Measuring and drawing are called directly on the node, and the output lands in a local
 * DrawingContext, so no renderer takes part.
 */
#include "torvu-ui/vector_image.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "controls_test_support.hpp"
#include "torvu-ui/draw.hpp"

namespace torvu {
namespace {

using P = Primitive;

Handle<UiNode> image_of(UserInterface& ui, std::vector<Primitive> primitives) {
  return VectorImageBuilder(WidgetBuilder()).with_primitives(std::move(primitives)).build(BuildContext(ui));
}

TEST(VectorImage, DesiresTheExtentOfItsPrimitivesOnly) {
  struct Case {
    const char* what;
    std::vector<Primitive> primitives;
    glm::vec2 desired;
  };
  // The desired size is the far corner minus the near corner of the box around all primitives. In
  // the last row the rectangle spans 10 to 15 on both axes and the triangle 12 to 30 by 12 to 20,
  // so the box runs from (10, 10) to (30, 20) and gives 20 by 10. A line counts its thickness
  // across its direction, which is why the flat one is 2 high.
  const Case cases[] = {
      {"nothing", {}, {0.0f, 0.0f}},
      {"horizontal line", {P::Line{{0.0f, 5.0f}, {10.0f, 5.0f}, 2.0f}}, {10.0f, 2.0f}},
      {"circle", {P::Circle{{8.0f, 8.0f}, 8.0f, 16}}, {16.0f, 16.0f}},
      {"wire circle ignores its thickness", {P::WireCircle{{8.0f, 8.0f}, 8.0f, 4.0f, 16}}, {16.0f, 16.0f}},
      {"rectangle ignores its thickness", {P::Rectangle{Rect<f32>(0.0f, 0.0f, 10.0f, 10.0f), 2.0f}}, {10.0f, 10.0f}},
      {"extent, not the far corner",
       {P::RectangleFilled{Rect<f32>(10.0f, 10.0f, 5.0f, 5.0f)}, P::Triangle{{glm::vec2(30.0f, 20.0f), glm::vec2(12.0f, 12.0f), glm::vec2(20.0f, 15.0f)}}},
       {20.0f, 10.0f}},
  };
  for (const Case& c : cases) {
    UserInterface ui(glm::vec2(100.0f));
    const Handle<UiNode> h = image_of(ui, c.primitives);
    // The 500 unit probe is larger than each expected size, so a measure that took linked nodes
    // into account would fail in every row.
    ui_test::link(ui, ui_test::add_probe(ui, WidgetBuilder(), glm::vec2(500.0f)), h);  // never measured
    ui.measure_node(h, glm::vec2(1000.0f));
    EXPECT_EQ(ui.node(h).widget().desired_size, c.desired) << c.what;
  }
}

// Triangle and vertex counts of the one command a vector image draws.
std::pair<usize, usize> drawn(std::vector<Primitive> primitives) {
  UserInterface ui(glm::vec2(100.0f));
  const Handle<UiNode> h = image_of(ui, std::move(primitives));
  DrawingContext ctx;
  ui.node(h)->draw(ctx);
  // An image without primitives adds no command at all, rather than an empty one. A missing
  // command for a real primitive still shows up, as the zeros then differ from the table.
  if (ctx.render_data.command_buffer.empty()) return {0, 0};
  // This has to be an EXPECT: a failing ASSERT returns without a value, which does not compile in
  // a function that returns a pair.
  EXPECT_EQ(ctx.render_data.command_buffer.size(), 1u);
  return {ctx.render_data.triangle_buffer.size(), ctx.render_data.vertex_buffer.size()};
}

TEST(VectorImage, SegmentCountsAreClampedAndWireCirclesDrawOnePairPerSegment) {
  // At the largest count, adding one wraps to 0, so the cap has to come before such arithmetic.
  constexpr usize kHuge = std::numeric_limits<usize>::max();
  struct Case {
    const char* what;
    Primitive primitive;
    std::pair<usize, usize> triangles_and_vertices;
  };
  // A filled circle of n segments gives n triangles over n + 1 vertices, and a wire circle gives
  // 2n of each because neighbouring segments share their pairs: 7 segments make 14 and 14. Counts
  // are held to 3 through 1024. A rectangle's four lines share nothing, so at 2 triangles and 4
  // vertices apiece they make 8 and 16.
  const Case cases[] = {
      {"circle of 3", P::Circle{{0.0f, 0.0f}, 4.0f, 3}, {3, 4}},
      {"circle of 2 raised to 3", P::Circle{{0.0f, 0.0f}, 4.0f, 2}, {3, 4}},
      {"circle of a huge count capped", P::Circle{{0.0f, 0.0f}, 4.0f, kHuge}, {1024, 1025}},
      {"wire circle of 7: no stray pair", P::WireCircle{{0.0f, 0.0f}, 4.0f, 1.0f, 7}, {14, 14}},
      {"wire circle of 0 raised to 3", P::WireCircle{{0.0f, 0.0f}, 4.0f, 1.0f, 0}, {6, 6}},
      {"wire circle of a huge count capped", P::WireCircle{{0.0f, 0.0f}, 4.0f, 1.0f, kHuge}, {2048, 2048}},
      {"rectangle: four lines", P::Rectangle{Rect<f32>(0.0f, 0.0f, 10.0f, 10.0f), 2.0f}, {8, 16}},
  };
  for (const Case& c : cases) EXPECT_EQ(drawn({c.primitive}), c.triangles_and_vertices) << c.what;
  EXPECT_EQ(drawn({}), (std::pair<usize, usize>{0, 0}));
}

TEST(VectorImage, RectangleEdgesAndColourFromTheForeground) {
  UserInterface ui(glm::vec2(100.0f));
  const Handle<UiNode> h = VectorImageBuilder(WidgetBuilder().with_foreground(Brush::solid(Color(1, 2, 3, 255))))
                               .with_primitives({P::Rectangle{Rect<f32>(0.0f, 0.0f, 10.0f, 10.0f), 2.0f}})
                               .build(BuildContext(ui));
  DrawingContext ctx;
  ui.node(h)->draw(ctx);
  const auto& v = ctx.render_data.vertex_buffer;
  // Four edges of four vertices each; stopping here keeps the indexing below within the buffer.
  ASSERT_EQ(v.size(), 16u);
  // The top edge is a line from (0, 1) to (10, 1): its quad spans y 0 to 2.
  EXPECT_EQ(v[0].pos, glm::vec2(0.0f, 2.0f));
  EXPECT_EQ(v[1].pos, glm::vec2(10.0f, 2.0f));
  EXPECT_EQ(v[2].pos, glm::vec2(0.0f, 0.0f));
  EXPECT_EQ(v[3].pos, glm::vec2(10.0f, 0.0f));
  EXPECT_EQ(ctx.render_data.command_buffer.at(0).brush, Brush::solid(Color(1, 2, 3, 255)));
}

TEST(VectorImage, SavedFormReadsBackEveryPrimitiveAndRefusesUnknownIds) {
  UserInterface ui(glm::vec2(100.0f));
  const std::vector<Primitive> all = {
      P::Triangle{{glm::vec2(1.0f, 2.0f), glm::vec2(3.0f, 4.0f), glm::vec2(5.0f, 6.0f)}},
      P::Line{{1.0f, 1.0f}, {2.0f, 3.0f}, 0.5f},
      P::Circle{{4.0f, 4.0f}, 2.0f, 12},
      P::WireCircle{{4.0f, 4.0f}, 2.0f, 1.0f, 9},
      P::Rectangle{Rect<f32>(1.0f, 2.0f, 3.0f, 4.0f), 1.5f},
      P::RectangleFilled{Rect<f32>(5.0f, 6.0f, 7.0f, 8.0f)},
  };
  VectorImage image = *ui.try_get_of<VectorImage>(image_of(ui, all));
  // The same writer code feeds both the text and the binary form, and each must give back equal
  // primitives in the same order.
  for (const bool binary : {false, true}) {
    Visitor writer;
    ASSERT_TRUE(image.visit("VectorImage", writer).has_value());
    Visitor reader = ui_test::reader_of(writer, binary);
    VectorImage read;
    ASSERT_TRUE(read.visit("VectorImage", reader).has_value()) << binary;
    EXPECT_EQ(read.primitives.get(), all) << binary;
  }
  Visitor writer;
  Primitive p = P::RectangleFilled{};
  ASSERT_TRUE(p.visit("P", writer).has_value());
  std::string text = writer.save_ascii_to_string();
  const usize at = text.find("Id<u32:5>");
  // Without this stop, a changed text form would make replace throw on npos instead of reporting a
  // failed check.
  ASSERT_NE(at, std::string::npos);
  // Id 5 belongs to RectangleFilled, the highest this test knows, and 6 is the first one refused.
  // Both texts are 9 characters long, so the rest of the saved text stays where it was.
  text.replace(at, 9, "Id<u32:6>");
  auto reader = Visitor::load_from_memory(text);
  ASSERT_TRUE(reader.has_value());
  Primitive read;
  const VisitResult result = read.visit("P", *reader);
  ASSERT_FALSE(result.has_value());
  EXPECT_NE(result.error().to_string().find("Unknown ID for type `Primitive`: `6`"), std::string::npos);
}

TEST(VectorImage, ReflectsTheFieldsOfItsCurrentPrimitive) {
  std::vector<std::string> names;
  const Primitive line = P::Line{};
  // The fields arrive through a callback, so their names are copied into owned strings for the
  // comparison after it returns.
  ReflectRef::of(line).fields_ref([&](std::span<const FieldRef> fields) {
    for (const FieldRef& f : fields) names.push_back(std::string(f.name()) + "=" + std::string(f.descriptor->display_name));
  });
  EXPECT_EQ(names, (std::vector<std::string>{"Line@begin=Begin", "Line@end=End", "Line@thickness=Thickness"}));
}

}  // namespace
}  // namespace torvu
