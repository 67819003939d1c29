// What a numeric field does while its user interface runs: requests, typed text, arrow clicks and
// keys, press-and-drag, as transcripts of the messages routed; and the same through real input.
#include <gtest/gtest.h>

#include "numeric/numeric_field_fixture.hpp"
#include "torvu-core/log.hpp"
#include "torvu-core/type_list.hpp"

namespace torvu {
namespace {

using numeric_test::Field;
using Lines = std::vector<std::string>;

template <class T>
NumericUpDownBuilder<T> bounded(T value, T min, T max) {
  return NumericUpDownBuilder<T>(WidgetBuilder()).with_min_value(min).with_max_value(max).with_value(value);
}

// ---- Requests ----------------------------------------------------------------------------------

TEST(NumericRequests, AValueIsBoundedStoredShownAndReportedOnlyWhenItChanges) {
  using M = NumericUpDownMessage<f32>;
  Field<f32> f(bounded(1.5f, 0.0f, 10.0f));
  EXPECT_EQ(f.text(), "1.500");
  EXPECT_EQ(f.request(M::Value{20.0f}),
            (Lines{"To self Value(20.0)", "To field Text(\"10.000\") handled", "From self Value(10.0)"}));
  EXPECT_EQ(f.get().value.get(), 10.0f);
  EXPECT_EQ(f.text(), "10.000");
  EXPECT_EQ(f.request(M::Value{10.0f}), (Lines{"To self Value(10.0)"}));

  // The report copies the request's flags, handled mark and delivery, and goes out even when the
  // request asks for no answer.
  f.ui.send_message(UiMessage::to_widget(f.h, M(M::Value{4.0f}))
                        .with_flags(7)
                        .with_handled(true)
                        .with_delivery(MessageDelivery::SyncOnly));
  EXPECT_EQ(f.drain(), (Lines{"To self Value(4.0) handled flags 7 sync", "To field Text(\"4.000\") handled",
                              "From self Value(4.0) handled flags 7 sync"}));

  // A NaN value asked for NaN again changes nothing: two NaNs are the same value here.
  Field<f32> nan(NumericUpDownBuilder<f32>(WidgetBuilder()).with_value(numeric_test::kNan));
  EXPECT_EQ(nan.request(M::Value{numeric_test::kNan}), (Lines{"To self Value(NaN)"}));
  EXPECT_EQ(nan.request(M::Value{1.0f}),
            (Lines{"To self Value(1.0)", "To field Text(\"1.000\") handled", "From self Value(1.0)"}));
  EXPECT_EQ(nan.request(M::Value{numeric_test::kNan}),
            (Lines{"To self Value(NaN)", "To field Text(\"NaN\") handled", "From self Value(NaN)"}));
  // A request for another scalar type is not this field's.
  nan.ui.send(nan.h, NumericUpDownMessage<f64>(NumericUpDownMessage<f64>::Value{2.0}));
  nan.drain();
  EXPECT_TRUE(std::isnan(nan.get().value.get()));
}

TEST(NumericRequests, BoundsStepAndPrecisionAreAnsweredThenApplied) {
  using M = NumericUpDownMessage<f32>;
  Field<f32> f(bounded(2.0f, 0.0f, 10.0f));
  // The bound's answer comes first, then the value it pulls in is requested and reported.
  EXPECT_EQ(f.request(M::MinValue{5.0f}),
            (Lines{"To self MinValue(5.0)", "From self MinValue(5.0)", "To self Value(5.0)",
                   "To field Text(\"5.000\") handled", "From self Value(5.0)"}));
  EXPECT_EQ(f.request(M::MinValue{5.0f}), (Lines{"To self MinValue(5.0)"}));
  EXPECT_EQ(f.request(M::MaxValue{8.0f}), (Lines{"To self MaxValue(8.0)", "From self MaxValue(8.0)"}));
  // A NaN bound is a change every time, and never applies.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(f.request(M::MinValue{numeric_test::kNan}),
              (Lines{"To self MinValue(NaN)", "From self MinValue(NaN)"}));
  }
  EXPECT_EQ(f.request(M::Step{0.5f}),
            (Lines{"To self Step(0.5)", "From self Step(0.5)", "To field Text(\"5.000\") handled"}));
  EXPECT_EQ(f.request(M::Precision{1}),
            (Lines{"To self Precision(1)", "From self Precision(1)", "To field Text(\"5.0\") handled"}));
  EXPECT_EQ(f.get().value.get(), 5.0f);
  EXPECT_TRUE(f.get().precision.flags().contains(VariableFlags::NEED_SYNC));
  // A sync-only request is applied without an answer.
  f.ui.send_sync(f.h, M(M::Step{2.0f}));
  EXPECT_EQ(f.drain(), (Lines{"To self Step(2.0) sync", "To field Text(\"5.0\") handled"}));

  Field<i32> integer;
  using I = NumericUpDownMessage<i32>;
  EXPECT_EQ(integer.request(I::Precision{1}),
            (Lines{"To self Precision(1)", "From self Precision(1)", "To field Text(\"0\") handled"}));
}

// ---- Typed text --------------------------------------------------------------------------------

TEST(NumericCommits, ATypedNumberBecomesARequestUnlessItRepeatsTheDisplay) {
  Field<f32> f(bounded(1.5f, 0.0f, 10.0f));
  EXPECT_EQ(f.get().formatted_value, 1.5f);
  EXPECT_EQ(f.commit("1.50"), (Lines{"From field Text(\"1.50\")"}));
  EXPECT_EQ(f.text(), "1.50");
  EXPECT_EQ(f.commit("2"), (Lines{"From field Text(\"2\")", "To self Value(2.0)",
                                  "To field Text(\"2.000\") handled", "From self Value(2.0)"}));
  EXPECT_EQ(f.text(), "2.000");
  for (std::string_view bad : {"abc", "", "+", "1,5", " 1"}) {
    EXPECT_EQ(f.commit(bad),
              (Lines{fmt::format("From field Text(\"{}\")", bad), "To field Text(\"2.000\") handled"}))
        << bad;
  }
  EXPECT_EQ(f.commit("1e40"), (Lines{"From field Text(\"1e40\")", "To self Value(10.0)",
                                     "To field Text(\"10.000\") handled", "From self Value(10.0)"}));
  // Bounded to what the value already is: nothing changes and the typed text stays.
  EXPECT_EQ(f.commit("60"), (Lines{"From field Text(\"60\")", "To self Value(10.0)"}));
  EXPECT_EQ(f.text(), "60");
  EXPECT_EQ(f.get().formatted_value, 60.0f);
  // A text the field itself wrote (handled) or addressed to the box is no commit.
  f.ui.send(f.box(), TextMessage(TextMessage::Text{"3"}));
  EXPECT_EQ(f.drain(), (Lines{"To field Text(\"3\")"}));

  Field<u8> unsigned_field(bounded<u8>(5, 0, 10));
  EXPECT_EQ(unsigned_field.commit("-1"), (Lines{"From field Text(\"-1\")", "To field Text(\"5\") handled"}));
  Field<i8> signed_field(bounded<i8>(5, 0, 10));
  EXPECT_EQ(signed_field.commit("-1"), (Lines{"From field Text(\"-1\")", "To self Value(0)",
                                              "To field Text(\"0\") handled", "From self Value(0)"}));
  Field<i32> integer(bounded(3, 0, 10));
  EXPECT_EQ(integer.commit("50"), (Lines{"From field Text(\"50\")", "To self Value(10)",
                                         "To field Text(\"10\") handled", "From self Value(10)"}));
}

// ---- Arrows ------------------------------------------------------------------------------------

TEST(NumericArrows, ClicksStepSaturateAndAreBounded) {
  Field<u8> f(bounded<u8>(255, 0, 255).with_step(10));
  EXPECT_EQ(f.click(f.up()), (Lines{"From up Click", "To self Value(255)"}));
  f.request(NumericUpDownMessage<u8>::Value{3});
  EXPECT_EQ(f.click(f.down()), (Lines{"From down Click", "To self Value(0)", "To field Text(\"0\") handled",
                                      "From self Value(0)"}));
  Field<i8> low(bounded<i8>(-120, -128, 127).with_step(10));
  EXPECT_EQ(low.click(low.down()), (Lines{"From down Click", "To self Value(-128)",
                                          "To field Text(\"-128\") handled", "From self Value(-128)"}));
  // A NaN steps to the largest finite value, then the bound applies.
  Field<f32> up(bounded(numeric_test::kNan, -100.0f, 100.0f));
  EXPECT_EQ(up.click(up.up())[1], "To self Value(100.0)");
  Field<f32> down(bounded(numeric_test::kNan, -100.0f, 100.0f));
  EXPECT_EQ(down.click(down.down())[1], "To self Value(-100.0)");
  Field<i32> still(NumericUpDownBuilder<i32>(WidgetBuilder()).with_step(0).with_value(4));
  EXPECT_EQ(still.click(still.up()), (Lines{"From up Click", "To self Value(4)"}));
  // A click of another node steps nothing.
  still.ui.post(still.box(), ButtonMessage(ButtonMessage::Click{}));
  EXPECT_EQ(still.drain(), (Lines{"From field Click"}));
}

TEST(NumericArrows, ArrowKeysClickTheArrowsFromAnyNodeInside) {
  Field<i32> f;
  EXPECT_EQ(f.key(KeyCode::ArrowUp), (Lines{"From up Click", "To self Value(1)",
                                            "To field Text(\"1\") handled", "From self Value(1)"}));
  EXPECT_EQ(f.key(KeyCode::ArrowDown), (Lines{"From down Click", "To self Value(0)",
                                              "To field Text(\"0\") handled", "From self Value(0)"}));
  EXPECT_EQ(f.key(KeyCode::KeyA), Lines{});
}

// ---- Press and drag ----------------------------------------------------------------------------

TEST(NumericDrag, APressBecomesADragAfterFiveUnitsAndOnlyTheTextFollows) {
  Field<i32> f(bounded(0, -100, 100).with_drag_value_scaling(1.0f));
  using Drag = numeric::DragContext<i32>;
  EXPECT_EQ(f.press(f.up(), 300.0f), Lines{});
  EXPECT_EQ(f.get().drag_context, (Drag{Drag::PreDrag{300.0f}}));
  EXPECT_EQ(f.move(296.0f), Lines{});
  EXPECT_EQ(f.get().drag_context, (Drag{Drag::PreDrag{300.0f}}));
  EXPECT_EQ(f.move(295.0f), Lines{});
  EXPECT_EQ(f.get().drag_context, (Drag{Drag::Dragging{0, 300.0f}}));
  EXPECT_EQ(f.text(), "0");
  EXPECT_EQ(f.move(290.0f), (Lines{"To field Text(\"10\")"}));
  EXPECT_EQ(f.get().value.get(), 0);
  EXPECT_EQ(f.move(330.0f), (Lines{"To field Text(\"-30\")"}));
  EXPECT_EQ(f.move(500.0f), (Lines{"To field Text(\"-100\")"}));
  EXPECT_EQ(f.text(), "-100");
  f.ui.cursor_position = glm::vec2(0.0f, 297.0f);
  EXPECT_EQ(f.click(f.up()), (Lines{"From up Click", "To self Value(3)", "To field Text(\"3\") handled",
                                    "From self Value(3)"}));
  EXPECT_FALSE(f.get().drag_context.has_value());

  // A release away from the arrow (no click) keeps the drag; moves keep rewriting the text, and
  // a new press drops it unapplied.
  f.press(f.down(), 100.0f);
  f.move(90.0f);
  f.ui.post(f.inside(f.down()),
            WidgetMessage(WidgetMessage::MouseUp{glm::vec2(0.0f, 90.0f), MouseButton::left()}));
  f.drain();
  EXPECT_EQ(f.move(80.0f), (Lines{"To field Text(\"23\")"}));
  f.press(f.up(), 50.0f);
  EXPECT_EQ(f.get().drag_context, (Drag{Drag::PreDrag{50.0f}}));
  EXPECT_EQ(f.get().value.get(), 3);
}

TEST(NumericDrag, FloatDragsAddOneRoundedStepAtATimeAndTruncateTheOffset) {
  Field<f32> f(NumericUpDownBuilder<f32>(WidgetBuilder())
                   .with_value(1.0f)
                   .with_step(0.1f)
                   .with_drag_value_scaling(0.1f)
                   .with_precision(2));
  f.press(f.up(), 300.0f);
  f.move(290.0f);
  EXPECT_EQ(f.move(260.0f), (Lines{"To field Text(\"1.40\")"}));
  EXPECT_EQ(f.move(339.0f), (Lines{"To field Text(\"0.70\")"}));  // -3.9 steps count as -3
  EXPECT_EQ(f.move(300.0f), (Lines{"To field Text(\"1.00\")"}));
}

TEST(NumericDrag, ArrowKeysEndADragWithTheValueUnderThePointer) {
  Field<i32> f(bounded(0, -100, 100).with_drag_value_scaling(1.0f));
  f.press(f.up(), 300.0f);
  f.move(290.0f);
  EXPECT_EQ(f.key(KeyCode::ArrowDown), (Lines{"From down Click", "To self Value(10)",
                                              "To field Text(\"10\") handled", "From self Value(10)"}));
  // A plain click is a press and a click: one step.
  f.press(f.up(), 290.0f);
  f.move(285.1f);
  EXPECT_EQ(f.click(f.up())[1], "To self Value(11)");
}

TEST(NumericDrag, OnlyAPressInsideAnArrowStartsOne) {
  Field<i32> f;
  f.ui.post(f.box(), WidgetMessage(WidgetMessage::MouseDown{glm::vec2(0.0f, 300.0f), MouseButton::left()}));
  f.ui.post(f.up(), WidgetMessage(WidgetMessage::MouseDown{glm::vec2(0.0f, 300.0f), MouseButton::left()}));
  f.ui.post(f.inside(f.up()),
            WidgetMessage(WidgetMessage::MouseDown{glm::vec2(0.0f, 300.0f), MouseButton::right()}));
  f.drain();
  EXPECT_FALSE(f.get().drag_context.has_value());
  // The arrow's own content is inside it too.
  f.ui.post(f.ui.try_get_of<Button>(f.down())->content.get(),
            WidgetMessage(WidgetMessage::MouseDown{glm::vec2(0.0f, 300.0f), MouseButton::left()}));
  f.drain();
  EXPECT_TRUE(f.get().drag_context.has_value());
}

// ---- Every scalar type alike ------------------------------------------------------------------

// The same clicks, commits, bound requests and drag on each of the twelve types: only the text form
// and what the text accepts differ.
TEST(NumericSweep, EveryScalarTypeStepsCommitsAndDragsAlike) {
  for_each_type(TypeList<i8, u8, i16, u16, i32, u32, i64, u64, isize, usize, f32, f64>{}, []<class T>() {
    SCOPED_TRACE(std::string(ScalarTraits<T>::name));
    using M = NumericUpDownMessage<T>;
    constexpr bool is_float = ScalarTraits<T>::is_float;
    const auto number = [](int v) { return fmt::format(is_float ? "{}.0" : "{}", v); };
    const auto value_of = [&](int v) { return "Value(" + number(v) + ")"; };
    const auto changed = [&](int v) {
      return Lines{"To self " + value_of(v),
                   fmt::format("To field Text(\"{}\") handled", ScalarTraits<T>::to_text(T(v), 3)),
                   "From self " + value_of(v)};
    };
    const auto with_click = [](const char* arrow, Lines tail) {
      tail.insert(tail.begin(), fmt::format("From {} Click", arrow));
      return tail;
    };
    Field<T> f(bounded<T>(T(5), T(2), T(20)).with_step(T(3)).with_drag_value_scaling(1.0f));

    EXPECT_EQ(f.click(f.up()), with_click("up", changed(8)));
    EXPECT_EQ(f.key(KeyCode::ArrowDown), with_click("down", changed(5)));
    f.click(f.down());
    // 2 - 3 saturates at 0 for the unsigned types, -1 for the others; either is bounded to 2.
    EXPECT_EQ(f.click(f.down()), (Lines{"From down Click", "To self " + value_of(2)}));
    EXPECT_EQ(f.request(typename M::Value{T(100)}),
              (Lines{"To self " + value_of(100),
                     fmt::format("To field Text(\"{}\") handled", ScalarTraits<T>::to_text(T(20), 3)),
                     "From self " + value_of(20)}));

    const Lines commit_11 = f.commit("11");
    EXPECT_EQ(Lines(commit_11.begin() + 1, commit_11.end()), changed(11));
    // A fraction is a float's only: integers rewrite the text; floats bound 1.5 to 2.
    const Lines fraction = f.commit("1.5");
    if constexpr (is_float) {
      EXPECT_EQ(Lines(fraction.begin() + 1, fraction.end()), changed(2));
    } else {
      EXPECT_EQ(fraction, (Lines{"From field Text(\"1.5\")", "To field Text(\"11\") handled"}));
      f.request(typename M::Value{T(2)});
    }
    const Lines minus = f.commit("-1");
    if constexpr (std::is_signed_v<T>) {
      EXPECT_EQ(minus,
                (Lines{"From field Text(\"-1\")", "To self " + value_of(2)}));  // bounded to 2: no change
    } else {
      EXPECT_EQ(minus, (Lines{"From field Text(\"-1\")", "To field Text(\"2\") handled"}));
    }
    EXPECT_EQ(f.get().value.get(), T(2));

    // A drag of 10 units up previews 2 + 30 bounded to 20; released one unit above the press, 5.
    f.press(f.up(), 300.0f);
    f.move(294.0f);
    EXPECT_EQ(f.move(290.0f),
              (Lines{fmt::format("To field Text(\"{}\")", ScalarTraits<T>::to_text(T(20), 3))}));
    f.ui.cursor_position = glm::vec2(0.0f, 299.0f);
    EXPECT_EQ(f.click(f.up()), with_click("up", changed(5)));

    // A bound moved past the value is answered, then pulls the value in.
    Lines pulled{"To self MaxValue(" + number(4) + ")", "From self MaxValue(" + number(4) + ")"};
    for (std::string& line : changed(4)) pulled.push_back(line);
    EXPECT_EQ(f.request(typename M::MaxValue{T(4)}), pulled);
  });
}

// ---- Saved and reflected settings the stepping cannot take -------------------------------------

TEST(NumericFaults, HugeDragScalingFromAFileStepsInOneGo) {
  // Read from a saved field: 10^9 steps per unit; a 5-unit move stands for about 2^31 steps.
  Field<i64> f;
  Visitor writer;
  NumericUpDown<i64> saved = f.get();
  saved.drag_value_scaling.get_value_mut_silent() = 1e9f;
  ASSERT_TRUE(saved.visit("Field", writer).has_value());
  Visitor reader = ui_test::reader_of(writer);
  ASSERT_TRUE(f.get().visit("Field", reader).has_value());
  EXPECT_EQ(f.get().drag_value_scaling.get(), 1e9f);
  f.press(f.up(), 300.0f);
  f.move(295.0f);
  EXPECT_EQ(f.move(290.0f), (Lines{"To field Text(\"2147483647\")"}));
  Field<f32> floats(
      NumericUpDownBuilder<f32>(WidgetBuilder()).with_step(1e-3f).with_drag_value_scaling(1e9f));
  floats.press(floats.up(), 300.0f);
  floats.move(295.0f);
  EXPECT_EQ(floats.move(294.0f), (Lines{"To field Text(\"2147483.750\")"}));
}

TEST(NumericFaults, ANegativeOrNanStepIsIgnoredWithOneWarning) {
  const auto listener = Log::add_listener();
  const auto warnings = [&] {
    Lines out;
    while (auto m = listener->try_recv()) {
      if (m->level == LogLevel::Warning && m->text.find("NumericUpDown") != std::string::npos)
        out.push_back(m->text);
    }
    return out;
  };
  using M = NumericUpDownMessage<i32>;
  Field<i32> f(bounded(5, -100, 100).with_drag_value_scaling(1.0f));
  // A step of -1 as a `ui` file holds it, read back into the field.
  Visitor writer;
  NumericUpDown<i32> saved = f.get();
  saved.step.get_value_mut_silent() = -1;
  ASSERT_TRUE(saved.visit("Field", writer).has_value());
  Visitor reader = ui_test::reader_of(writer, false);
  ASSERT_TRUE(f.get().visit("Field", reader).has_value());
  ASSERT_EQ(f.get().step.get(), -1);
  warnings();

  EXPECT_EQ(f.click(f.up()), (Lines{"From up Click"}));
  EXPECT_EQ(f.key(KeyCode::ArrowDown), (Lines{"From down Click"}));
  f.press(f.up(), 300.0f);
  f.move(294.0f);
  EXPECT_EQ(f.move(290.0f), Lines{});
  f.ui.cursor_position = glm::vec2(0.0f, 280.0f);
  EXPECT_EQ(f.click(f.up()), (Lines{"From up Click"}));
  EXPECT_EQ(f.get().value.get(), 5);
  const Lines said = warnings();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find("NumericUpDown<i32>"), std::string::npos) << said[0];
  EXPECT_NE(said[0].find("step -1 "), std::string::npos) << said[0];
  // A drag that has not moved a whole step needs no step, so it still applies.
  f.press(f.up(), 300.0f);
  f.move(306.0f);
  f.ui.cursor_position = glm::vec2(0.0f, 300.5f);
  EXPECT_EQ(f.click(f.up()), (Lines{"From up Click", "To self Value(5)"}));

  // The same from a Step message and through reflection, on floats with NaN.
  Field<f32> floats;
  floats.request(NumericUpDownMessage<f32>::Step{numeric_test::kNan});
  EXPECT_EQ(floats.click(floats.up()), (Lines{"From up Click"}));
  floats.request(NumericUpDownMessage<f32>::Step{1.0f});
  floats.get().reflect_mut().set_field("step", make_reflect_box(-2.0f), [](SetFieldResult) {});
  EXPECT_EQ(floats.get().step.get(), -2.0f);
  EXPECT_EQ(floats.click(floats.down()), (Lines{"From down Click"}));
  EXPECT_EQ(warnings().size(), 2u);
  f.request(M::Step{1});
  EXPECT_EQ(f.click(f.up())[1], "To self Value(6)");
}

TEST(NumericFaults, AnUnboundedPrecisionShowsAtMost65535Places) {
  Field<f32> f(NumericUpDownBuilder<f32>(WidgetBuilder()).with_value(0.5f).with_precision(usize(1) << 40));
  EXPECT_EQ(f.text().size(), 2 + kMaxTextPrecision);
  EXPECT_EQ(f.get().precision.get(), usize(1) << 40);
  f.request(NumericUpDownMessage<f32>::Precision{std::numeric_limits<usize>::max()});
  EXPECT_EQ(f.text().size(), 2 + kMaxTextPrecision);
  EXPECT_EQ(f.get().precision.get(), std::numeric_limits<usize>::max());
  EXPECT_EQ(f.get().formatted_value, 0.5f);
}

TEST(NumericFaults, PartsNamingNoNodeOrAnotherTypeAreNotParts) {
  Field<i32> f;
  const Handle<UiNode> box = f.box();
  const Handle<UiNode> up = f.up();
  // From a file: the text box's handle names a button, the arrows name the text box and nothing.
  f.get().field.get_value_mut_silent() = up.transmute<TextBox>();
  f.get().increase.get_value_mut_silent() = box.transmute<Button>();
  f.get().decrease.get_value_mut_silent() = Handle<Button>(999, 1);
  f.ui.post(up, TextMessage(TextMessage::Text{"7"}));
  f.ui.post(f.inside(up), WidgetMessage(WidgetMessage::MouseDown{glm::vec2(0.0f), MouseButton::left()}));
  f.drain();
  EXPECT_FALSE(f.get().drag_context.has_value());
  EXPECT_EQ(f.get().value.get(), 0);
}

}  // namespace
}  // namespace torvu
