/*
 * Checks how a colour gradient orders its points, samples a colour between them, prints itself,
 * goes through a Visitor and is edited by reflection. Most gradients are built through add_point,
 * which sorts by location; the tests that need another order assign points_mut, load text or push
 * through the reflected list, none of which sorts. Sampling is checked against both kinds of list.
 * The load tests also fix what the gradient holds after a failure halfway.
 */
#include "torvu-core/color_gradient.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "values_test_support.hpp"

namespace torvu {
namespace {

using color_gradient::GradientPoint;

// Goes through add_point one point at a time, so the result is sorted by location whatever order
// the list has, and points at equal locations keep their list order.
ColorGradient gradient_of(std::initializer_list<GradientPoint> points) {
  ColorGradient gradient;
  for (const auto& p : points) gradient.add_point(p);
  return gradient;
}

std::vector<f32> locations(const ColorGradient& gradient) {
  std::vector<f32> out;
  for (const auto& p : gradient.points()) out.push_back(p.location);
  return out;
}

TEST(ColorGradient, EmptyAndSinglePoint) {
  const ColorGradient empty;
  const ColorGradient single = gradient_of({{0.3f, Color::RED}});
  // With no point the answer is white and with one point it is that point's colour, wherever t
  // lies. NaN is in the list because it compares false with everything and could slip past range
  // checks.
  for (const f32 t : {-5.0f, 0.0f, 0.3f, 0.5f, 1.0f, 7.0f, NAN}) {
    EXPECT_EQ(empty.get_color(t), Color::WHITE) << t;
    EXPECT_EQ(single.get_color(t), Color::RED) << t;
  }
}

TEST(ColorGradient, TwoPointsAtAndBetween) {
  const ColorGradient gradient = gradient_of({{0.0f, Color::BLACK}, {1.0f, Color::WHITE}});
  struct Case {
    f32 t;
    Color color;
  };
  // Channels truncate: halfway is 127.5 and gives 127, a quarter is 63.75 and gives 63. A t
  // outside the points takes the colour of the nearer end.
  const Case cases[] = {
      {0.0f, Color::BLACK},          {1.0f, Color::WHITE},        {0.5f, {127, 127, 127, 255}},
      {0.25f, {63, 63, 63, 255}},    {-1.0f, Color::BLACK},       {2.0f, Color::WHITE},
  };
  for (const auto& c : cases) EXPECT_EQ(gradient.get_color(c.t), c.color) << c.t;
}

TEST(ColorGradient, ThreePointsAtAndBetween) {
  const Color middle{0, 200, 100, 255};
  const ColorGradient gradient =
      gradient_of({{0.0f, Color::BLACK}, {0.5f, middle}, {1.0f, Color{200, 0, 0, 55}}});
  struct Case {
    f32 t;
    Color color;
  };
  // 0.75 lies halfway between the second and third points, so red is (0 + 200) / 2 = 100, green
  // (200 + 0) / 2 = 100, blue 50 and alpha (255 + 55) / 2 = 155.
  const Case cases[] = {
      {0.5f, middle},
      {0.75f, {100, 100, 50, 155}},
      {0.25f, {0, 100, 50, 255}},
      {0.0f, Color::BLACK},
      {-3.0f, Color::BLACK},
      {1.0f, {200, 0, 0, 55}},
      {9.0f, {200, 0, 0, 55}},
  };
  for (const auto& c : cases) EXPECT_EQ(gradient.get_color(c.t), c.color) << c.t;
}

TEST(ColorGradient, PointsAtOneLocationGiveTheFirstColour) {
  ColorGradient gradient;
  gradient.add_point({0.5f, Color::RED});
  gradient.add_point({0.5f, Color::BLUE});
  // At or below the shared location the first point in the list answers, past it the last one.
  // There is no width to blend over, so a division by the distance between the points must not be
  // reached.
  EXPECT_EQ(gradient.get_color(0.5f), Color::RED);
  EXPECT_EQ(gradient.get_color(0.4f), Color::RED);
  EXPECT_EQ(gradient.get_color(0.6f), Color::BLUE);
}

TEST(ColorGradient, AddPointKeepsAscendingStableOrder) {
  ColorGradient gradient = gradient_of({{0.5f, Color::RED}, {0.0f, Color::LIME}, {1.0f, Color::BLUE}});
  EXPECT_EQ(locations(gradient), (std::vector<f32>{0.0f, 0.5f, 1.0f}));

  // A point with a location already present goes after the existing one, so yellow lands at index
  // 2, behind red.
  gradient.add_point({0.5f, Color::YELLOW});
  ASSERT_EQ(gradient.points().size(), 4u);
  EXPECT_EQ(gradient.points()[1].color, Color::RED);
  EXPECT_EQ(gradient.points()[2].color, Color::YELLOW);

  gradient.add_point({NAN, Color::BLACK});  // must neither crash nor reorder the others
  EXPECT_EQ(gradient.points().size(), 5u);
}

TEST(ColorGradient, UnsortedPointsSampleInListOrder) {
  // As a loaded list may be: the sample rule follows the list, not the locations.
  ColorGradient gradient;
  // Assigning the list directly skips the sorting of add_point. The value 0.75 lies between the
  // first two points, yet it gives red because it is past 0.5, the location of the last point:
  // that test has to come before the search for a segment.
  gradient.points_mut() = {{0.0f, Color::BLACK}, {1.0f, Color::WHITE}, {0.5f, Color::RED}};
  EXPECT_EQ(gradient.get_color(0.0f), Color::BLACK);
  EXPECT_EQ(gradient.get_color(0.5f), Color::RED);   // at or past the last point of the list
  EXPECT_EQ(gradient.get_color(0.75f), Color::RED);
  EXPECT_EQ(gradient.get_color(0.25f), (Color{63, 63, 63, 255}));  // between list points 0 and 1
}

TEST(ColorGradient, DebugText) {
  // The debug text prints a whole float as 0.0, while the saved text further down prints it as 0.
  // The two formats are separate and must not be mixed up.
  EXPECT_EQ(ColorGradient().debug(), "ColorGradient { points: [] }");
  EXPECT_EQ(gradient_of({{0.0f, Color::WHITE}}).debug(),
            "ColorGradient { points: [GradientPoint { location: 0.0, color: Color { r: 255, g: 255, b: 255, "
            "a: 255 } }] }");
  // The argument true selects the form over several lines, with four spaces per level and a comma
  // after every entry, the last one included.
  EXPECT_EQ(gradient_of({{0.5f, Color::RED}}).debug(true),
            "ColorGradient {\n"
            "    points: [\n"
            "        GradientPoint {\n"
            "            location: 0.5,\n"
            "            color: Color {\n"
            "                r: 255,\n"
            "                g: 0,\n"
            "                b: 0,\n"
            "                a: 255,\n"
            "            },\n"
            "        },\n"
            "    ],\n"
            "}");
}

TEST(ColorGradientVisit, SavedForm) {
  Visitor writer;
  ColorGradient empty;
  ColorGradient two = gradient_of({{0.0f, Color{1, 2, 3, 4}}, {0.75f, Color::WHITE}});
  // Both values are saved into one writer, so they become sibling regions under the root, in the
  // order of the calls.
  ASSERT_TRUE(torvu::visit("Empty", empty, writer));
  ASSERT_TRUE(torvu::visit("Gradient", two, writer));
  // The count is stored as the field Length, and each point is a region of its own named Item plus
  // its index. An empty list still writes its Points region with a length of 0, since a load
  // without that field fails.
  EXPECT_EQ(writer.save_ascii_to_string(),
            "QXTN:0;\n__ROOT__[]\n{\n"
            "\tEmpty[]\n\t{\n"
            "\t\tPoints[Length<u32:0>]{}\n"
            "\t}\n"
            "\tGradient[]\n\t{\n"
            "\t\tPoints[Length<u32:2>]\n\t\t{\n"
            "\t\t\tItem0[Location<f32:0>]\n\t\t\t{\n"
            "\t\t\t\tColor[R<u8:1>G<u8:2>B<u8:3>A<u8:4>]{}\n"
            "\t\t\t}\n"
            "\t\t\tItem1[Location<f32:0.75>]\n\t\t\t{\n"
            "\t\t\t\tColor[R<u8:255>G<u8:255>B<u8:255>A<u8:255>]{}\n"
            "\t\t\t}\n"
            "\t\t}\n"
            "\t}\n"
            "}\n");
}

TEST(ColorGradientVisit, RoundTripReplacesThePoints) {
  ColorGradient saved = gradient_of({{0.0f, Color::RED}, {0.5f, Color::LIME}, {1.0f, Color::BLUE}});
  // The target starts with a point that the saved gradient lacks, so a load that appended instead
  // of replacing would fail the comparison.
  ColorGradient loaded = gradient_of({{0.2f, Color::BLACK}});
  ASSERT_TRUE(values_test::round_trip("Gradient", saved, loaded));
  EXPECT_EQ(loaded, saved);
}

TEST(ColorGradientVisit, LoadedPointsKeepTheirStoredOrder) {
  // The text has none of the line breaks and tabs that the writer puts between nodes; the reader
  // has to take it all the same.
  Visitor reader = values_test::read_text(
      "QXTN:0;\n__ROOT__[]{G[]{Points[Length<u32:2>]{"
      "Item0[Location<f32:1>]{Color[R<u8:255>G<u8:255>B<u8:255>A<u8:255>]{}}"
      "Item1[Location<f32:0>]{Color[R<u8:0>G<u8:0>B<u8:0>A<u8:255>]{}}}}}");
  ColorGradient gradient;
  ASSERT_TRUE(torvu::visit("G", gradient, reader));
  // Loading does not sort as add_point does: the point at 1 stays in front of the point at 0.
  EXPECT_EQ(locations(gradient), (std::vector<f32>{1.0f, 0.0f}));
  // Two points: inside [1, 0] is empty, so t below the first point gives the first colour.
  EXPECT_EQ(gradient.get_color(0.5f), Color::WHITE);
}

TEST(ColorGradientVisit, FailuresKeepWhatWasRead) {
  const ColorGradient before = gradient_of({{0.3f, Color::RED}});

  // A missing "Length" leaves the list as it was.
  Visitor no_length = values_test::read_text("QXTN:0;\n__ROOT__[]{G[]{Points[]{}}}");
  ColorGradient gradient = before;
  // The error names the whole path from the root down to the missing field, joined by " > ".
  EXPECT_EQ(values_test::error_text(torvu::visit("G", gradient, no_length)),
            "field does not exist: __ROOT__ > G > Points > Length");
  EXPECT_EQ(gradient, before);

  // A damaged count fails at the first missing item, keeping the points before it.
  Visitor short_list = values_test::read_text(
      "QXTN:0;\n__ROOT__[]{G[]{Points[Length<u32:4000000000>]{"
      "Item0[Location<f32:0.5>]{Color[R<u8:1>G<u8:2>B<u8:3>A<u8:4>]{}}}}}");
  EXPECT_EQ(values_test::error_text(torvu::visit("G", gradient, short_list)),
            "region does not exist: __ROOT__ > G > Points > Item1");
  // The red point from before is gone and only Item0 is left, so a load that fails halfway does
  // not restore the old list.
  ASSERT_EQ(gradient.points().size(), 1u);
  EXPECT_EQ(gradient.points()[0], (GradientPoint{0.5f, Color{1, 2, 3, 4}}));
}

TEST(ColorGradientReflect, PointsAreAListEditedInPlace) {
  ColorGradient gradient = gradient_of({{0.0f, Color::BLACK}, {1.0f, Color::WHITE}});
  const ReflectMut view = ReflectMut::of(gradient);
  EXPECT_EQ(view.type_name(), "torvu_core::color_gradient::ColorGradient");
  EXPECT_EQ(view.assembly_name(), "torvu-core");
  EXPECT_EQ(values_test::field_names(view), (std::vector<std::string>{"points"}));
  view.fields_ref([](std::span<const FieldRef> fields) {
    // An ASSERT inside a lambda leaves only the lambda, not the test. Here it still keeps the next
    // line from indexing an empty span.
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].descriptor->display_name, "Points");
  });

  // The checks below sit in nested callbacks and would be skipped silently if one were not called;
  // this flag turns that into a failure.
  bool reached = false;
  view.field_mut("points", [&](std::optional<ReflectMut> points) {
    ASSERT_TRUE(points);
    points->as_list_mut([&](std::optional<ReflectListMut> list) {
      ASSERT_TRUE(list);
      reached = true;
      EXPECT_EQ(list->reflect_len(), 2u);
      // Pushed points are not re-sorted.
      EXPECT_TRUE(list->reflect_push(make_reflect_box(GradientPoint{0.5f, Color::RED})));
      // A value of another type is refused, and the final list of three points shows that it was
      // not added.
      EXPECT_FALSE(list->reflect_push(make_reflect_box(Color::RED)));
    });
  });
  EXPECT_TRUE(reached);
  // The new point stays at the end although 0.5 lies between the others, so code that edits the
  // list this way can leave it unsorted.
  EXPECT_EQ(locations(gradient), (std::vector<f32>{0.0f, 1.0f, 0.5f}));
}

TEST(ColorGradientReflect, PointFieldsAndCopies) {
  GradientPoint point{0.25f, Color::RED};
  const ReflectMut view = ReflectMut::of(point);
  EXPECT_EQ(view.type_name(), "torvu_core::color_gradient::GradientPoint");
  EXPECT_EQ(values_test::field_names(view), (std::vector<std::string>{"location", "color"}));
  view.fields_ref([](std::span<const FieldRef> fields) {
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0].descriptor->display_name, "Location");
    EXPECT_EQ(fields[1].descriptor->display_name, "Color");
  });
  // Setting a field by name returns the value it replaced, still boxed: red comes back and lime is
  // in the point itself.
  auto set = values_test::set_field(view, "color", make_reflect_box(Color::LIME));
  EXPECT_EQ(values_test::unboxed<Color>(set.previous), Color::RED);
  EXPECT_EQ(point.color, Color::LIME);

  const ColorGradient gradient = gradient_of({{0.0f, Color::BLACK}, {1.0f, Color::WHITE}});
  // Cloning through reflection has to yield a complete gradient, equal to the source in its whole
  // list of points.
  EXPECT_EQ(values_test::unboxed<ColorGradient>(ReflectRef::of(gradient).try_clone_box()), gradient);
  EXPECT_EQ(ReflectRef::of(gradient).debug(), gradient.debug());
}

}  // namespace
}  // namespace torvu
