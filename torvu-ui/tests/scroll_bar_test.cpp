/*
 * Tests a scroll bar through its messages: requests for value and range, clicks on its arrows,
 * drags of its indicator, and the ratio that sets the indicator's length. The fixture links a
 * built bar under the root canvas and runs layouts until its parts have their sizes, since the
 * geometry checks read those sizes instead of fixed numbers. Requests are then sent or posted and
 * the queue is drained, which both applies them and returns their text for comparison. The last
 * tests cover builder defaults, the saved form and the arrow shapes.
 */
#include "torvu-ui/scroll_bar.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "controls_test_support.hpp"
#include "torvu-ui/button.hpp"
#include "torvu-ui/canvas.hpp"
#include "torvu-ui/decorator.hpp"
#include "torvu-ui/text.hpp"
#include "torvu-ui/vector_image.hpp"

namespace torvu {
namespace {

using BarMsg = ScrollBarMessage;
constexpr f32 kNaN = std::numeric_limits<f32>::quiet_NaN();

// A bar 300 long and 20 thick at the root.
struct ScrollBarFixture {
  UserInterface ui{glm::vec2(800.0f, 600.0f)};
  Handle<UiNode> bar;

  // The bar must be linked before settling, because the layout starts from the root canvas and
  // gives the parts their sizes from there.
  explicit ScrollBarFixture(ScrollBarBuilder builder) {
    bar = std::move(builder).build(BuildContext(ui));
    ui_test::link(ui, bar, ui.root_canvas);
    settle();
  }
  ScrollBarFixture()
      : ScrollBarFixture(ScrollBarBuilder(WidgetBuilder().with_width(300.0f).with_height(20.0f)).with_value(50.0f)) {}
  // Arrange sends sizes and the indicator's place; they apply at the next layout.
  void settle() {
    for (int i = 0; i < 3; ++i) {
      ui.update(ui.screen_size, 0.0f);
      ui_test::drain(ui);
    }
  }
  const ScrollBar& get() const { return *ui.try_get_of<ScrollBar>(bar); }
  const Widget& part(Handle<UiNode> h) const { return ui.node(h).widget(); }
  // Returns the bar's own messages in the order they were processed, the request included. "To"
  // marks a message sent to the bar and "From" its report of a change, so a list with a lone "To"
  // means that nothing changed.
  std::vector<std::string> ask(BarMsg request) {
    ui.send(bar, std::move(request));
    return controls_test::drain_of<ScrollBarMessage>(ui);
  }
  // Posts straight to the indicator, so no hit test decides the receiver and the position may lie
  // outside it.
  void pointer(WidgetMessage input) { ui.post(get().indicator.get(), std::move(input)); }
};

TEST(ScrollBar, RequestsKeepTheRangeInOrderAndTheValueInside) {
  struct Case {
    const char* name;
    BarMsg request;
    f32 min, max, value;
    std::vector<std::string> messages;
  };
  // An end that passes the other one pushes it along, so min stays at or below max. With 0 to 100
  // and value 50, a min of 150 gives the ends 100 and 150, and the value is then raised to 100.
  // That correction is itself a request, so "To Value" comes before both reports. NaN is dropped
  // without a report, as it would make later comparisons and clamping meaningless.
  const Case cases[] = {
      {"below min", BarMsg::Value{-5.0f}, 0, 100, 0, {"To Value(-5.0)", "From Value(0.0)"}},
      {"above max", BarMsg::Value{150.0f}, 0, 100, 100, {"To Value(150.0)", "From Value(100.0)"}},
      {"the same value", BarMsg::Value{50.0f}, 0, 100, 50, {"To Value(50.0)"}},
      {"NaN value", BarMsg::Value{kNaN}, 0, 100, 50, {"To Value(nan)"}},
      {"min above max", BarMsg::MinValue{150.0f}, 100, 150, 100,
       {"To MinValue(150.0)", "To Value(100.0)", "From MinValue(100.0)", "From Value(100.0)"}},
      {"max below min", BarMsg::MaxValue{-10.0f}, -10, 0, 0,
       {"To MaxValue(-10.0)", "To Value(0.0)", "From MaxValue(0.0)", "From Value(0.0)"}},
      {"min inside", BarMsg::MinValue{20.0f}, 20, 100, 50, {"To MinValue(20.0)", "From MinValue(20.0)"}},
      {"same min", BarMsg::MinValue{0.0f}, 0, 100, 50, {"To MinValue(0.0)"}},
      {"NaN min", BarMsg::MinValue{kNaN}, 0, 100, 50, {"To MinValue(nan)"}},
      {"NaN max", BarMsg::MaxValue{kNaN}, 0, 100, 50, {"To MaxValue(nan)"}},
  };
  for (const Case& c : cases) {
    // A fresh bar for each case, so that the changed range of one case can't leak into the next.
    ScrollBarFixture f;
    EXPECT_EQ(f.ask(c.request), c.messages) << c.name;
    EXPECT_EQ(f.get().min.get(), c.min) << c.name;
    EXPECT_EQ(f.get().max.get(), c.max) << c.name;
    EXPECT_EQ(f.get().value.get(), c.value) << c.name;
  }
}

TEST(ScrollBar, TheValueTextShowsTheStoredValueWithLimitedPlaces) {
  struct Case {
    usize precision;
    f32 request;
    std::string text;
  };
  // The text is formatted from the stored value, not from the requested one: 500 is clamped to 100
  // before it gets its three places. A huge precision is limited, so it can't produce a string of
  // a million digits.
  const Case cases[] = {
      {2, 12.345f, "12.35"},
      {0, 12.345f, "12"},
      {3, 500.0f, "100.000"},  // clamped first
      {1u << 20, 0.5f, "0.5000000000000000"},
  };
  for (const Case& c : cases) {
    ScrollBarFixture f(ScrollBarBuilder(WidgetBuilder()).show_value(true).with_value_precision(c.precision));
    const Handle<UiNode> text = f.get().value_text.get();
    ASSERT_NE(f.ui.try_get_of<Text>(text), nullptr);
    EXPECT_EQ(f.part(text).parent, f.get().indicator.get());
    f.ask(BarMsg::Value{c.request});
    EXPECT_EQ(f.ui.try_get_of<Text>(text)->formatted_text.text_string(), c.text) << c.precision;
  }
  ScrollBarFixture f;
  EXPECT_TRUE(f.get().value_text.get().is_none());
}

TEST(ScrollBar, ArrowClicksStepTheValue) {
  // The first click would reach 99.5 + 1 = 100.5 and is clamped to 100. Two steps down then give
  // 99 and 98, which shows that the cut-off half isn't remembered.
  ScrollBarFixture f(ScrollBarBuilder(WidgetBuilder()).with_value(99.5f).with_step(1.0f));
  f.ui.post(f.get().increase.get(), ButtonMessage(ButtonMessage::Click{}));
  ui_test::drain(f.ui);
  EXPECT_EQ(f.get().value.get(), 100.0f);
  for (int i = 0; i < 2; ++i) {
    f.ui.post(f.get().decrease.get(), ButtonMessage(ButtonMessage::Click{}));
    ui_test::drain(f.ui);
  }
  EXPECT_EQ(f.get().value.get(), 98.0f);
}

TEST(ScrollBar, ArrangeSizesThePartsAndPlacesTheIndicatorByTheValue) {
  ScrollBarFixture f;
  const ScrollBar& b = f.get();
  const Widget& canvas = f.part(b.indicator_canvas.get());
  const f32 thickness = canvas.actual_local_size.y;
  EXPECT_EQ(f.part(b.increase.get()).actual_local_size, glm::vec2(thickness));
  EXPECT_EQ(f.part(b.decrease.get()).actual_local_size, glm::vec2(thickness));
  const Widget& indicator = f.part(b.indicator.get());
  EXPECT_EQ(indicator.actual_local_size.y, thickness);
  // Value 50 in 0 to 100 is a ratio of 0.5, applied to the room left beside the indicator and not
  // to the whole canvas. With 200 units of room the left edge would stand at 100.
  EXPECT_EQ(indicator.desired_local_position.get().x, 0.5f * (canvas.actual_local_size.x - indicator.actual_local_size.x));

  // An empty range puts the indicator at the start instead of at NaN.
  ScrollBarFixture empty(ScrollBarBuilder(WidgetBuilder().with_width(300.0f)).with_min(5.0f).with_max(5.0f).with_value(5.0f));
  // The ratio would otherwise be (5 - 5) / (5 - 5), which is NaN and would spoil the position.
  EXPECT_EQ(empty.get().ratio(), 0.0f);
  EXPECT_EQ(empty.part(empty.get().indicator.get()).desired_local_position.get(), glm::vec2(0.0f));
}

TEST(ScrollBar, SizeRatioSizesTheIndicatorInLocalUnitsOnce) {
  struct Case {
    f32 scale;
    f32 ratio;
  };
  // 0.01 asks for less than the least length: 15.
  for (const Case& c : {Case{1.0f, 0.5f}, Case{1.0f, 0.01f}, Case{2.0f, 0.5f}}) {
    glm::mat3 transform(c.scale);
    // The constructor fills the whole diagonal. The last element has to be 1 again, or the
    // homogeneous coordinate would be scaled too and cancel the scale.
    transform[2][2] = 1.0f;
    ScrollBarFixture f(ScrollBarBuilder(WidgetBuilder().with_width(300.0f).with_height(20.0f).with_render_transform(transform)));
    const f32 length = f.part(f.get().indicator_canvas.get()).actual_local_size.x;
    // Both sizes are local, so a render scale of 2 must not change the width asked for.
    const std::string wanted = fmt::format("To {} Width({:.1f})", f.get().indicator.get(), std::max(c.ratio * length, 15.0f));
    f.ui.send(f.bar, BarMsg(BarMsg::SizeRatio{c.ratio}));
    // Drains messages of all types, because the width request goes to the indicator as a widget
    // message, which the fixture's ask would filter out.
    const std::vector<std::string> first = ui_test::drain(f.ui);
    // The minimum size already holds the indicator at 15, so the request stands alone in the queue
    // and no width follows it.
    if (c.ratio * length < 15.0f) {
      EXPECT_EQ(f.part(f.get().indicator.get()).actual_local_size.x, 15.0f);
      EXPECT_EQ(first.size(), 1u);
      continue;
    }
    ASSERT_EQ(first.size(), 2u) << c.scale;
    EXPECT_EQ(first[1], wanted) << c.scale;
    f.settle();
    // The owner re-sends its ratio on every arrange: an indicator of that size is left alone.
    f.ui.send(f.bar, BarMsg(BarMsg::SizeRatio{c.ratio}));
    EXPECT_EQ(ui_test::drain(f.ui).size(), 1u) << c.scale;
  }
  ScrollBarFixture f;
  f.ui.send(f.bar, BarMsg(BarMsg::SizeRatio{kNaN}));
  // Only the request itself comes through: a NaN ratio must not become a NaN width.
  EXPECT_EQ(ui_test::drain(f.ui).size(), 1u);
}

TEST(ScrollBar, DraggingTheIndicatorMapsItsPlaceOntoTheRange) {
  using W = WidgetMessage;
  ScrollBarFixture f;
  const Widget& canvas = f.part(f.get().indicator_canvas.get());
  const Widget& indicator = f.part(f.get().indicator.get());
  const f32 left = canvas.screen_position().x;
  const f32 span = canvas.actual_local_size.x - indicator.actual_local_size.x;
  // Grabs the indicator 4 units right of its left edge. The bar keeps this offset while dragging,
  // so the moves below add the same 4 to put the left edge at the wanted place.
  const glm::vec2 grip = indicator.screen_position() + glm::vec2(4.0f, 3.0f);
  f.pointer(W(W::MouseDown{grip, MouseButton::left()}));
  ui_test::drain(f.ui);
  EXPECT_TRUE(f.get().is_dragging);
  EXPECT_EQ(f.ui.captured_node, f.get().indicator.get());
  struct Case {
    f32 x;  // where the indicator's left edge is dragged to, from the canvas' left edge
    f32 value;
  };
  // The value is the left edge's share of the span: a quarter of it gives 25 in a range of 0 to
  // 100. Places beyond either end are clamped, so 50 past the span still gives 100 and -40 gives
  // 0.
  for (const Case& c : {Case{span, 100.0f}, Case{span + 50.0f, 100.0f}, Case{span * 0.25f, 25.0f}, Case{-40.0f, 0.0f}}) {
    f.pointer(W(W::MouseMove{glm::vec2(left + c.x + 4.0f, grip.y), MouseState{}}));
    ui_test::drain(f.ui);
    EXPECT_FLOAT_EQ(f.get().value.get(), c.value) << c.x;
  }
  f.pointer(W(W::MouseUp{grip, MouseButton::left()}));
  ui_test::drain(f.ui);
  EXPECT_FALSE(f.get().is_dragging);
  EXPECT_TRUE(f.ui.captured_node.is_none());
  // With the button released, a move to the far end must not count. It would give 100 if the drag
  // were still active, while the last drag left 0.
  f.pointer(W(W::MouseMove{glm::vec2(left + span, grip.y), MouseState{}}));
  ui_test::drain(f.ui);
  EXPECT_FLOAT_EQ(f.get().value.get(), 0.0f);

  // No room to move: every drag gives min.
  ScrollBarFixture tight(ScrollBarBuilder(WidgetBuilder().with_width(50.0f).with_height(20.0f)).with_value(50.0f));
  // The two arrows use up most of the 50 units, leaving no room beside an indicator of at least
  // 15. The value starts at 50, so the 0 at the end must come from the drag, which may not divide
  // by the missing room.
  tight.pointer(W(W::MouseDown{glm::vec2(0.0f), MouseButton::left()}));
  tight.pointer(W(W::MouseMove{glm::vec2(300.0f, 0.0f), MouseState{}}));
  ui_test::drain(tight.ui);
  EXPECT_EQ(tight.get().value.get(), 0.0f);
}

TEST(ScrollBar, BuiltDefaultsGivenPartsAndTheSavedForm) {
  ScrollBarFixture plain{ScrollBarBuilder(WidgetBuilder())};
  const ScrollBar& d = plain.get();
  EXPECT_EQ(d.orientation.get(), Orientation::Horizontal);
  EXPECT_EQ(std::tuple(d.min.get(), d.max.get(), d.value.get(), d.step.get()), std::tuple(0.0f, 100.0f, 0.0f, 1.0f));
  EXPECT_TRUE(d.value_text.get().is_none());
  EXPECT_NE(plain.ui.try_get_of<Button>(d.increase.get()), nullptr);
  EXPECT_NE(plain.ui.try_get_of<Decorator>(d.indicator.get()), nullptr);
  EXPECT_NE(plain.ui.try_get_of<Canvas>(d.indicator_canvas.get()), nullptr);
  EXPECT_EQ(plain.part(d.increase.get()).column.get(), 2u);
  // The least length applies along the bar only; the thickness is left to the layout.
  EXPECT_EQ(plain.part(d.indicator.get()).min_size.get(), glm::vec2(15.0f, 0.0f));

  // Unset by NaN, ends out of order swapped; a vertical bar puts its parts in rows.
  UserInterface ui(glm::vec2(800.0f, 600.0f));
  const Handle<UiNode> given = controls_test::sized(ui, {10.0f, 10.0f});
  const Handle<UiNode> bar = ScrollBarBuilder(WidgetBuilder())
                                 .with_orientation(Orientation::Vertical)
                                 .with_min(kNaN)
                                 .with_max(-20.0f)
                                 .with_value(kNaN)
                                 .with_increase(given)
                                 .build(BuildContext(ui));
  const ScrollBar& v = *ui.try_get_of<ScrollBar>(bar);
  // The unset min falls back to its default 0 and meets a max of -20, so the two are swapped. The
  // unset value falls back to 0, which is the upper end of the new range.
  EXPECT_EQ(std::tuple(v.min.get(), v.max.get(), v.value.get()), std::tuple(-20.0f, 0.0f, 0.0f));
  EXPECT_EQ(v.increase.get(), given);
  // A part supplied by the caller is still adapted by the builder: it gets a height and the last
  // row, as a built-in arrow would.
  EXPECT_EQ(ui.node(given).widget().height.get(), 30.0f);
  EXPECT_EQ(std::pair(ui.node(given).widget().row.get(), ui.node(given).widget().column.get()), std::pair(usize{2}, usize{0}));
  EXPECT_EQ(ui.node(v.indicator.get()).widget().min_size.get(), glm::vec2(0.0f, 15.0f));

  // Works on a copy, so the bar in the tree stays as built. The drag state and its offset are set
  // to values unlike the defaults, to prove that they are saved too.
  ScrollBar source = v;
  source.is_dragging = true;
  source.offset = glm::vec2(-3.0f, 4.0f);
  source.value_precision.replace_and_mark(5);
  Visitor writer;
  ASSERT_TRUE(source.visit("Bar", writer).has_value());
  Visitor reader = ui_test::reader_of(writer, false);
  ScrollBar read;
  ASSERT_TRUE(read.visit("Bar", reader).has_value());
  EXPECT_EQ(std::tuple(read.min.get(), read.max.get(), read.value.get()), std::tuple(-20.0f, 0.0f, 0.0f));
  EXPECT_EQ(read.orientation.get(), Orientation::Vertical);
  EXPECT_TRUE(read.is_dragging);
  EXPECT_EQ(read.offset, source.offset);
  EXPECT_EQ(read.indicator_canvas.get(), source.indicator_canvas.get());
  EXPECT_EQ(read.value_precision.get(), 5u);
}

TEST(ScrollBar, ArrowsAreCentredTrianglesPointingTheirWay) {
  using P = glm::vec2;
  struct Case {
    ArrowHeading heading;
    std::array<P, 3> points;
  };
  // Points are given within a box 10 wide and 4 high, and their order is part of the comparison.
  // The tip lies in the middle of one side, such as (5, 0) for Up, and the other two points are
  // the corners of the opposite side.
  const Case cases[] = {
      {ArrowHeading::Up, {P(5, 0), P(10, 4), P(0, 4)}},
      {ArrowHeading::Down, {P(0, 0), P(10, 0), P(5, 4)}},
      {ArrowHeading::Left, {P(0, 2), P(10, 0), P(10, 4)}},
      {ArrowHeading::Right, {P(0, 0), P(10, 2), P(0, 4)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.heading));
    UserInterface ui{glm::vec2(100.0f, 100.0f)};
    const Handle<UiNode> arrow = make_arrow_non_uniform_size(BuildContext(ui), c.heading, 10.0f, 4.0f);
    const VectorImage* image = ui.try_get_of<VectorImage>(arrow);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->primitives.get().size(), 1u);
    const auto* triangle = std::get_if<Primitive::Triangle>(&image->primitives.get()[0].cases());
    ASSERT_NE(triangle, nullptr);
    EXPECT_EQ(triangle->points, c.points);
    EXPECT_EQ(image->widget.width.get(), 10.0f);
    EXPECT_EQ(image->widget.height.get(), 4.0f);
    EXPECT_EQ(image->widget.horizontal_alignment.get(), HorizontalAlignment::Center);
    EXPECT_EQ(image->widget.vertical_alignment.get(), VerticalAlignment::Center);
  }
}

}  // namespace
}  // namespace torvu
