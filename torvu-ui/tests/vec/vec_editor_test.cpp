// The vector editor: requests and cell reports as transcripts, the clamping rule over the scalar
// types, what the builder makes, reflection, the saved form and the registry.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "torvu-graph/widget_constructor.hpp"
#include "torvu-ui/border.hpp"
#include "torvu-ui/constructor.hpp"
#include "torvu-ui/grid.hpp"
#include "vec/editor_fixture.hpp"

namespace torvu {
namespace {

using editor_test::EditorUi;
using editor_test::Lines;

// Puts vector editors into a small user interface and compares the messages that pass with
// expected transcripts, where "To" marks a request and "From" an answer. A request is clamped,
// stored and sent on to the cells whose components changed; a cell that changes answers, and the
// editor turns that answer into a request to itself. The exchange ends when such a request changes
// nothing, which is why the tests list whole transcripts and not just the final value. Later tests
// look at what the builder makes, at reflection and at the saved form.
template <class T, usize N>
using VecUi = EditorUi<VecEditor<T, N>, T>;

// Leaves the bounds at the builder's defaults, the whole range of the type, so its users see their
// numbers unclamped.
VecUi<i32, 3> i32_editor(glm::ivec3 value) {
  return VecUi<i32, 3>(VecEditorBuilder<i32, 3>(WidgetBuilder{}).with_value(value));
}

// ---- Requests and cell reports -------------------------------------------------------------------

TEST(VecEditorRequests, ACellReportBecomesOneRequestOneCellMessageAndOneAnswer) {
  VecUi<i32, 3> e = i32_editor({1, 2, 3});
  // The cell's answer makes the editor ask itself for [1, 5, 3]. Component 1 differs from the
  // stored 2, so 5 goes out to the cell once more; the cell already holds 5 and stays silent,
  // which ends the round.
  EXPECT_EQ(e.type_into(1, 5),
            (Lines{"To cell1 Value(5)", "From cell1 Value(5)", "To self Value([[1, 5, 3]])",
                   "To cell1 Value(5)", "From self Value([[1, 5, 3]])"}));
  EXPECT_EQ(e.get().value, glm::ivec3(1, 5, 3));
}

TEST(VecEditorRequests, ChangedComponentsAreSentInFieldOrderThenAnsweredOnce) {
  VecUi<i32, 3> e = i32_editor({1, 2, 3});
  // The cells' reports come back as requests equal to what is stored: not answered.
  EXPECT_EQ(e.request(glm::ivec3(9, 2, 7)),
            (Lines{"To self Value([[9, 2, 7]])", "To cell0 Value(9)", "To cell2 Value(7)",
                   "From self Value([[9, 2, 7]])", "From cell0 Value(9)", "From cell2 Value(7)",
                   "To self Value([[9, 2, 7]])", "To self Value([[9, 2, 7]])"}));
  // No component differs from the stored vector, so there is neither a cell message nor an answer.
  // This is the rule that stops the rounds above.
  EXPECT_EQ(e.request(glm::ivec3(9, 2, 7)), (Lines{"To self Value([[9, 2, 7]])"}));

  // Sync-only: applied to the vector and the cells, never answered.
  e.ui.send_sync(e.h, VecEditorMessage<i32, 3>({glm::ivec3(4, 2, 7)}));
  // The sync mark stays on the request: the message to the cell is an ordinary one, so the cell
  // still answers and its report still comes back to the editor.
  EXPECT_EQ(e.drain(), (Lines{"To self Value([[4, 2, 7]]) sync", "To cell0 Value(4)", "From cell0 Value(4)",
                              "To self Value([[4, 2, 7]])"}));
  EXPECT_EQ(e.get().value, glm::ivec3(4, 2, 7));
}

TEST(VecEditorRequests, ARequestBubblingFromBelowIsAppliedAndAnswersFromWidgetOnesAreNot) {
  VecUi<i32, 3> e = i32_editor({1, 2, 3});
  using M = VecEditorMessage<i32, 3>;
  // Addressed to a cell, it bubbles through the editor, which takes it; the answer keeps the cell
  // as its destination.
  e.ui.send(e.cell(2), M({glm::ivec3(1, 2, 8)}));
  // Only component 2 changes, from 3 to 8, so one cell message goes out. Both answers read "From
  // cell2": the one with the vector is the editor's, the one with the single number is the cell's
  // own.
  EXPECT_EQ(e.drain(),
            (Lines{"To cell2 Value([[1, 2, 8]])", "To cell2 Value(8)", "From cell2 Value([[1, 2, 8]])",
                   "From cell2 Value(8)", "To self Value([[1, 2, 8]])"}));
  // Answers and reports of another widget change nothing.
  e.ui.post(e.h, M({glm::ivec3(0, 0, 0)}));
  EXPECT_EQ(e.drain(), (Lines{"From self Value([[0, 0, 0]])"}));
  // A two-component message is another type than the one this editor handles, even though both
  // print as Value, and a cell's MinValue is not a new value. Neither may touch the stored vector.
  e.ui.send(e.h, VecEditorMessage<i32, 2>({glm::ivec2(0, 0)}));
  e.ui.send(e.cell(0), NumericUpDownMessage<i32>(NumericUpDownMessage<i32>::MinValue{-5}));
  e.drain();
  EXPECT_EQ(e.get().value, glm::ivec3(1, 2, 8));
}

// ---- The clamping rule -----------------------------------------------------------------------------

template <class T>
T stored_after(T min, T max, T requested) {
  using V = glm::vec<2, T>;
  // The editor starts at 1 even where the bounds exclude it, because building clamps the cells and
  // not the editor's value.
  VecUi<T, 2> e(
      VecEditorBuilder<T, 2>(WidgetBuilder{}).with_min(V(min)).with_max(V(max)).with_value(V(T(1))));
  e.request(V(requested, T(1)));
  // Read from the editor and not from its answer, which would carry the number as requested.
  return e.get().value.x;
}

TEST(VecEditorClamping, TheLowerBoundIsTestedFirstInEveryScalarType) {
  struct Case {
    i64 min, max, requested, stored;
  };
  // Crossed bounds: below min gives min, every other value max.
  for (const Case c : {Case{5, 3, 1, 5}, Case{5, 3, 4, 5}, Case{5, 3, 5, 3}, Case{5, 3, 7, 3}}) {
    // With min 5 and max 3, a request for 4 is below 5 and gives 5, while 5 passes that test,
    // exceeds 3 and gives 3. If max were tested first, 4 would give 3.
    EXPECT_EQ(stored_after<i32>(c.min, c.max, c.requested), c.stored) << c.requested;
  }
  EXPECT_EQ(stored_after<u8>(10, 200, 0), 10);
  EXPECT_EQ(stored_after<u8>(10, 200, 255), 200);
  EXPECT_EQ(stored_after<i8>(-5, 5, -100), -5);
  // The largest u64 has to come through unchanged. Read as a signed 64-bit number it would be -1
  // and fall below the min of 0.
  EXPECT_EQ(stored_after<u64>(0, std::numeric_limits<u64>::max(), std::numeric_limits<u64>::max()),
            std::numeric_limits<u64>::max());
  EXPECT_EQ(stored_after<f64>(-1.0, 1.0, 2.5), 1.0);
}

TEST(VecEditorClamping, UnderCrossedBoundsTheEditorAndItsCellsSettle) {
  // Clamping gives min for 1 and max for min: left alone, each cell report would flip the other
  // components and every cell message flip the cell back.
  using V = glm::ivec2;
  VecUi<i32, 2> e(VecEditorBuilder<i32, 2>(WidgetBuilder{}).with_min(V(5)).with_max(V(3)).with_value(V(1)));
  // Both components clamp from 1 to 5 and are sent out. The cells were built holding 3 and clamp
  // the 5 they receive to 3 again, so they see no change and report nothing: the editor now holds
  // 5 where its cells hold 3.
  EXPECT_EQ(e.request(V(1, 1)), (Lines{"To self Value([[1, 1]])", "To cell0 Value(5)", "To cell1 Value(5)",
                                       "From self Value([[1, 1]])"}));
  EXPECT_EQ(e.get().value, V(5, 5));
  // A component equal to the stored one is left alone before any clamping: x asks for the stored
  // 5, which would otherwise clamp to 3. The 1 asked of y clamps to the stored 5, so nothing
  // changes.
  EXPECT_EQ(e.request(V(5, 1)), (Lines{"To self Value([[5, 1]])"}));
  // 7 clamps to 3 and goes to cell 0, which finds 3 below its min and reports 5. The editor then
  // asks itself for [5, 5]; that 5 clamps to the 3 it already stores, and y equals what is stored,
  // so the exchange stops.
  EXPECT_EQ(e.request(V(7, 5)),
            (Lines{"To self Value([[7, 5]])", "To cell0 Value(3)", "From self Value([[7, 5]])",
                   "From cell0 Value(5)", "To self Value([[5, 5]])"}));
  EXPECT_EQ(e.get().value, V(3, 5));
  // The cell raises 4 to 5 and reports it. In the resulting [3, 5] both components equal the
  // stored ones, so x keeps its 3, although clamping it afresh would give 5.
  EXPECT_EQ(e.type_into(1, 4),
            (Lines{"To cell1 Value(4)", "From cell1 Value(5)", "To self Value([[3, 5]])"}));
}

TEST(VecEditorClamping, ANanIsStoredAndAnsweredEveryTimeAndMinusZeroIsNoChange) {
  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  VecUi<f32, 2> e(VecEditorBuilder<f32, 2>(WidgetBuilder{}));
  // The cell takes the NaN once and reports it; the editor counts the NaN it stores as a change
  // again, sends it again (the cell, holding NaN, ignores it) and answers again.
  EXPECT_EQ(e.request(glm::vec2(nan, 0.0f)),
            (Lines{"To self Value([[NaN, 0.0]])", "To cell0 Value(NaN)", "From self Value([[NaN, 0.0]])",
                   "From cell0 Value(NaN)", "To self Value([[NaN, 0.0]])", "To cell0 Value(NaN)",
                   "From self Value([[NaN, 0.0]])"}));
  // A NaN is unequal to itself, so an equality check would fail here even with the right value
  // stored.
  EXPECT_TRUE(std::isnan(e.get().value.x));
  // The cell holds a NaN from the first request and does not report again, so the second round
  // seen above is missing.
  EXPECT_EQ(e.request(glm::vec2(nan, 0.0f)),
            (Lines{"To self Value([[NaN, 0.0]])", "To cell0 Value(NaN)", "From self Value([[NaN, 0.0]])"}));
  EXPECT_EQ(e.request(glm::vec2(nan, -0.0f)),
            (Lines{"To self Value([[NaN, -0.0]])", "To cell0 Value(NaN)", "From self Value([[NaN, -0.0]])"}));
  // -0.0 compares equal to the stored 0.0, so y counts as unchanged and keeps its positive sign,
  // although the answer repeats the -0.0 that was asked for.
  EXPECT_FALSE(std::signbit(e.get().value.y));
}

TEST(VecEditorClamping, AnAnswerCarriesTheRequestedValueAndTheCellTheClampedOne) {
  using V = glm::vec<2, i16>;
  VecUi<i16, 2> e(VecEditorBuilder<i16, 2>(WidgetBuilder{}).with_min(V(0)).with_max(V(10)).with_value(V(3)));
  // -4 is clamped to 0 for the store and for the cell, while the answer hands back the -4. Whoever
  // needs the value in force must read the editor, not the answer.
  EXPECT_EQ(e.request(V(-4, 3)),
            (Lines{"To self Value([[-4, 3]])", "To cell0 Value(0)", "From self Value([[-4, 3]])",
                   "From cell0 Value(0)", "To self Value([[0, 3]])"}));
  EXPECT_EQ(e.get().value, V(0, 3));
}

// ---- The builder -------------------------------------------------------------------------------------

template <class T, usize N>
void expect_layout(UserInterface& ui, Handle<UiNode> h) {
  const VecEditor<T, N>& editor = *ui.try_get_of<VecEditor<T, N>>(h);
  // The loop below indexes fields, columns and children, so their sizes are asserted first; a
  // failure leaves this helper and not the test that called it.
  ASSERT_EQ(editor.fields.size(), N);
  const Handle<UiNode> grid_handle = editor.widget.children.back();
  const Grid& grid = *ui.try_get_of<Grid>(grid_handle);
  // Component i has its mark in column 2i and its cell in column 2i + 1: for N = 3 the marks stand
  // in 0, 2 and 4 and the cells in 1, 3 and 5.
  ASSERT_EQ(grid.columns.get().size(), 2 * N);
  ASSERT_EQ(grid.rows.get().size(), 1u);
  EXPECT_EQ(grid.rows.get()[0].size_mode, SizeMode::Stretch);
  const auto& children = grid.widget.children;
  ASSERT_EQ(children.size(), 2 * N);
  for (usize i = 0; i < N; ++i) {
    SCOPED_TRACE(i);
    // The mark's column shrinks to the mark, and the stretched cell columns share the width that
    // is left.
    EXPECT_EQ(grid.columns.get()[2 * i].size_mode, SizeMode::Auto);
    EXPECT_EQ(grid.columns.get()[2 * i + 1].size_mode, SizeMode::Stretch);
    const Border& mark = *ui.try_get_of<Border>(children[2 * i]);
    EXPECT_EQ(mark.widget.column.get(), 2 * i);
    EXPECT_EQ(mark.widget.width.get(), 4.0f);
    EXPECT_EQ(mark.widget.background_brush(), Brush::solid(vec_axis_color(i)));
    EXPECT_EQ(mark.widget.foreground.get().property, Brush::solid(Color::from_rgba(0, 0, 0, 0)));
    EXPECT_TRUE(mark.widget.background.get().name.as_str().empty());
    EXPECT_EQ(mark.corner_radius.get().property, 2.0f);
    EXPECT_EQ(mark.stroke_thickness.get().property, Thickness::uniform(1.0f));
    EXPECT_FALSE(mark.pad_by_corner_radius.get());
    // The editor and the grid must name the same node; the editor keeps a typed handle, so it is
    // converted for the comparison.
    EXPECT_EQ(children[2 * i + 1], editor.fields[i].template transmute<UiNode>());
    const Widget& cell = ui.node(children[2 * i + 1]).widget();
    EXPECT_EQ(cell.column.get(), 2 * i + 1);
    EXPECT_EQ(cell.margin.get(), (Thickness{1.0f, 0.0f, 1.0f, 0.0f}));
  }
}

TEST(VecEditorBuilding, MarksAndCellsAlternateInAGridRowOfTwoNColumns) {
  UserInterface ui(glm::vec2(100.0f));
  const usize before = ui.nodes().alive_count();
  const Handle<UiNode> two = VecEditorBuilder<f32, 2>(WidgetBuilder{}).build(BuildContext(ui));
  // Two nodes exist once, the editor and its grid, and each component adds twelve, its mark and
  // the nodes of its cell: 26 for N = 2 and 38 for N = 3. The difference is taken because the
  // interface has nodes of its own.
  EXPECT_EQ(ui.nodes().alive_count() - before, 12u * 2 + 2);
  expect_layout<f32, 2>(ui, two);
  const usize after_two = ui.nodes().alive_count();
  expect_layout<u8, 3>(ui, VecEditorBuilder<u8, 3>(WidgetBuilder{}).build(BuildContext(ui)));
  EXPECT_EQ(ui.nodes().alive_count() - after_two, 12u * 3 + 2);
  expect_layout<i64, 4>(ui, VecEditorBuilder<i64, 4>(WidgetBuilder{}).build(BuildContext(ui)));
  EXPECT_EQ(vec_axis_color(0), Color::opaque(120, 0, 0));
  EXPECT_EQ(vec_axis_color(1), Color::opaque(0, 120, 0));
  EXPECT_EQ(vec_axis_color(2), Color::opaque(0, 0, 120));
  EXPECT_EQ(vec_axis_color(3), Color::opaque(120, 0, 120));
}

TEST(VecEditorBuilding, CellsStartWithinTheirBoundsWhileTheEditorKeepsItsValue) {
  UserInterface ui(glm::vec2(100.0f));
  const auto build = [&](auto builder) {
    using E = VecEditor<typename decltype(builder)::Vector::value_type, decltype(builder)::Vector::length()>;
    // The editor type follows from the builder's vector type, so one lambda serves each scalar and
    // size. The pointer leads into ui and is valid no longer than ui is.
    return ui.try_get_of<E>(std::move(builder).build(BuildContext(ui)));
  };
  const auto shown = [&](const auto* editor, usize k) {
    using T = typename std::remove_cvref_t<decltype(*editor)>::Vector::value_type;
    return ui.try_get_of<NumericUpDown<T>>(editor->fields[k].template transmute<UiNode>())->value.get();
  };
  const auto* kept = build(
      VecEditorBuilder<i32, 2>(WidgetBuilder{}).with_value({5, 50}).with_min({10, 0}).with_max({20, 40}));
  // 5 is raised to 10 and 50 lowered to 40 in the cells alone, so the editor and its cells
  // disagree until a request arrives.
  EXPECT_EQ(shown(kept, 0), 10);
  EXPECT_EQ(shown(kept, 1), 40);
  EXPECT_EQ(kept->value, glm::ivec2(5, 50));
  // Crossed bounds start at max.
  const auto* crossed = build(VecEditorBuilder<i32, 2>(WidgetBuilder{}).with_min({10, 10}).with_max({3, 3}));
  // The default value 0 lies below the min of 10, and a request for it would store 10. At build
  // time max has the last word, so the cell starts at 3.
  EXPECT_EQ(shown(crossed, 0), 3);
  // An infinity is first held to the finite range; a NaN stays.
  const auto* floats = build(VecEditorBuilder<f32, 2>(WidgetBuilder{})
                                 .with_value({std::numeric_limits<f32>::infinity(), std::nanf("")})
                                 .with_step({0.5f, 0.0f})
                                 .with_precision(1)
                                 .with_editable(false));
  // This is the largest finite f32.
  EXPECT_EQ(shown(floats, 0), 3.4028235e38f);
  EXPECT_TRUE(std::isnan(shown(floats, 1)));
  const NumericUpDown<f32>& cell = *ui.try_get_of<NumericUpDown<f32>>(floats->fields[0].transmute<UiNode>());
  // Each cell gets its own component of the step, here 0.5 from x.
  EXPECT_EQ(cell.step.get(), 0.5f);
  EXPECT_EQ(cell.precision.get(), 1u);
  EXPECT_EQ(floats->step, glm::vec2(0.5f, 0.0f));
  // Defaults: zero, the whole range, step one, three places.
  const auto* plain = build(VecEditorBuilder<u16, 3>(WidgetBuilder{}));
  EXPECT_EQ(plain->min, (glm::vec<3, u16>(0)));
  EXPECT_EQ(plain->max, (glm::vec<3, u16>(65535)));
  EXPECT_EQ(plain->step, (glm::vec<3, u16>(1)));
  // The three places are set on integer cells too.
  EXPECT_EQ(ui.try_get_of<NumericUpDown<u16>>(plain->fields[2].transmute<UiNode>())->precision.get(), 3u);

  // The caller's children come first; the grid is the last child.
  const Handle<UiNode> own = ui.add_node(UiNode(Canvas(WidgetBuilder().build(BuildContext(ui)))));
  const auto* with_child = build(VecEditorBuilder<f32, 2>(WidgetBuilder().with_child(own)));
  ASSERT_EQ(with_child->widget.children.size(), 2u);
  EXPECT_EQ(with_child->widget.children[0], own);
  EXPECT_NE(ui.try_get_of<Grid>(with_child->widget.children[1]), nullptr);
}

// ---- Reflection, text and saving ----------------------------------------------------------------------

TEST(VecEditorReflection, ShowsWidgetAndFieldsOnly) {
  VecEditor<f32, 3> editor;
  std::vector<std::string> names;
  ReflectRef::of(editor).fields_ref([&](std::span<const FieldRef> fields) {
    for (const FieldRef& f : fields) {
      names.push_back(std::string(f.descriptor->name) + "/" + std::string(f.descriptor->display_name));
      EXPECT_FALSE(f.descriptor->minimum || f.descriptor->maximum || f.descriptor->step ||
                   f.descriptor->precision);
      EXPECT_TRUE(f.descriptor->doc.empty());
      EXPECT_TRUE(f.descriptor->tag.empty());
      EXPECT_FALSE(f.descriptor->read_only);
    }
  });
  EXPECT_EQ(names, (std::vector<std::string>{"widget/Widget", "fields/Fields"}));
  // The first four are members of the editor that reflection leaves out. The last two are display
  // names: lookup goes by the field's name and minds the case.
  for (std::string_view name : {"value", "min", "max", "step", "Widget", "Fields"}) {
    // Starts as true so that the check also fails if the callback is not run; the positive lookup
    // below starts as false for the same reason.
    bool found = true;
    ReflectRef::of(editor).field(name, [&](std::optional<ReflectRef> f) { found = f.has_value(); });
    EXPECT_FALSE(found) << name;
  }
  bool fields_found = false;
  ReflectRef::of(editor).field("fields", [&](std::optional<ReflectRef> f) { fields_found = f.has_value(); });
  EXPECT_TRUE(fields_found);

  EXPECT_EQ(ReflectRef::of(editor).type_name(), "torvu_ui::vec::VecEditor<f32, 3>");
  EXPECT_EQ(ReflectRef::of(editor).assembly_name(), "torvu-ui");
  EXPECT_EQ(ReflectRef::of(editor).doc(), "");
  const auto derived = ReflectRef::of(editor).query_derived_types();
  ASSERT_EQ(derived.size(), 1u);
  EXPECT_EQ(derived[0], TypeId::of<UiNode>());
  // Component queries answer the member's own type only.
  const Control& control = editor;
  EXPECT_TRUE(control.query_component_ref(TypeId::of<VecEditor<f32, 3>>()).has_value());
  EXPECT_FALSE(control.query_component_ref(TypeId::of<VecEditor<f32, 2>>()).has_value());
  EXPECT_FALSE(control.query_component_ref(TypeId::of<Widget>()).has_value());
  EXPECT_FALSE(control.query_component_ref(TypeId::of<UiNode>()).has_value());
}

TEST(VecEditorReflection, SetTakesOnlyTheSameMemberAndACloneSharesTheCells) {
  VecEditor<f32, 2> editor;
  editor.widget.name = ImmutableString("first");
  editor.value = glm::vec2(1.0f, 2.0f);
  editor.fields = {Handle<NumericUpDown<f32>>(4, 1), Handle<NumericUpDown<f32>>(5, 1)};
  VecEditor<f32, 3> other_size;
  other_size.value = glm::vec3(9.0f);
  SetResult refused = ReflectMut::of(editor).set(make_reflect_box(other_size));
  ASSERT_FALSE(refused.has_value());
  // A refused set gives the box back as the error, so the caller still has its value, and the
  // editor stays as it was.
  EXPECT_EQ(refused.error()->type_name(), "torvu_ui::vec::VecEditor<f32, 3>");
  EXPECT_FALSE(ReflectMut::of(editor).set(make_reflect_box(VecEditor<f64, 2>())).has_value());
  EXPECT_EQ(editor.value, glm::vec2(1.0f, 2.0f));

  VecEditor<f32, 2> replacement;
  replacement.widget.name = ImmutableString("second");
  replacement.value = glm::vec2(7.0f, 8.0f);
  replacement.max = glm::vec2(3.0f);
  replacement.step = glm::vec2(0.5f);
  SetResult taken = ReflectMut::of(editor).set(make_reflect_box(replacement));
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(editor.widget.name, ImmutableString("second"));
  EXPECT_EQ(editor.value, glm::vec2(7.0f, 8.0f));
  EXPECT_EQ(editor.max, glm::vec2(3.0f));
  EXPECT_EQ(editor.step, glm::vec2(0.5f));
  // The replacement had no cells, and set takes its empty list over instead of keeping the old
  // handles.
  EXPECT_TRUE(editor.fields.empty());
  auto previous = std::move(*taken).into_any().downcast<VecEditor<f32, 2>>();
  ASSERT_TRUE(previous.has_value());
  EXPECT_EQ((*previous)->widget.name, ImmutableString("first"));
  EXPECT_EQ((*previous)->value, glm::vec2(1.0f, 2.0f));
  // A default-constructed editor has a step of zero; the step of one comes from the builder.
  EXPECT_EQ((*previous)->step, glm::vec2(0.0f));
  EXPECT_EQ((*previous)->fields.size(), 2u);

  std::optional<ReflectBox> clone = ReflectRef::of(**previous).try_clone_box();
  ASSERT_TRUE(clone.has_value());
  auto copy = std::move(*clone).into_any().downcast<VecEditor<f32, 2>>();
  ASSERT_TRUE(copy.has_value());
  EXPECT_EQ((*copy)->fields, (*previous)->fields);
  (*copy)->fields.pop_back();
  // The clone has a list of its own, so dropping an entry from it leaves the source alone, yet the
  // handles in both lists name the same cells.
  EXPECT_EQ((*previous)->fields.size(), 2u);
  EXPECT_EQ((*copy)->value, glm::vec2(1.0f, 2.0f));
}

TEST(VecEditorText, MessagesAndTheEditorPrintTheirVectors) {
  // u8 components must print as numbers, not as characters.
  EXPECT_EQ((VecEditorMessage<u8, 2>({glm::vec<2, u8>(7, 9)}).debug()), "Value([[7, 9]])");
  EXPECT_EQ((VecEditorMessage<f32, 3>({glm::vec3(1.0f, -2.0f, 3.0f)}).debug()), "Value([[1.0, -2.0, 3.0]])");
  VecEditor<i32, 2> editor;
  editor.value = glm::ivec2(1, -2);
  std::string text;
  ReflectRef::of(editor).fmt(text, false);
  EXPECT_TRUE(text.starts_with("VecEditor { widget: ")) << text;
  // Only the start and this tail are compared, because the widget's own text stands between them.
  // The vectors do appear here, although reflection does not list them as fields.
  const usize fields =
      text.find(", fields: [], value: [[1, -2]], min: [[0, 0]], max: [[0, 0]], step: [[0, 0]] }");
  EXPECT_NE(fields, std::string::npos) << text;
}

TEST(VecEditorSaving, TheSavedFormHoldsTheBaseAndTheCellHandlesOnly) {
  VecEditor<u8, 2> editor;
  editor.fields = {Handle<NumericUpDown<u8>>(3, 1), Handle<NumericUpDown<u8>>(7, 2)};
  editor.value = glm::vec<2, u8>(5, 6);
  const std::string saved = editors_test::saved_ascii(editor, "Editor");
  // The editor's region holds two regions, "Widget" (the base's own form) and "Fields".
  std::vector<std::string> regions;
  for (usize at = 0; at < saved.size();) {
    const usize end = saved.find('\n', at);
    const std::string_view line = std::string_view(saved).substr(at, end - at);
    // Keeps the lines exactly two tabs deep and skips braces and deeper lines. In
    // "\t\tFields[Length<u32:2>]" the bracket is at 8, so 8 - 2 = 6 characters are taken, which
    // gives "Fields".
    if (line.starts_with("\t\t") && line.size() > 2 && line[2] != '\t' && line[2] != '{' && line[2] != '}')
      regions.emplace_back(line.substr(2, line.find('[') - 2));
    at = end + 1;
  }
  EXPECT_EQ(regions, (std::vector<std::string>{"Widget", "Fields"}));
  const usize fields = saved.find("\t\tFields[");
  ASSERT_NE(fields, std::string::npos) << saved;
  // The list is saved as its length and then one region for each handle: the handle (3, 1) becomes
  // index 3 and generation 1.
  EXPECT_EQ(saved.substr(fields),
            "\t\tFields[Length<u32:2>]\n"
            "\t\t{\n"
            "\t\t\tItem0[Index<u32:3>Generation<u32:1>]{}\n"
            "\t\t\tItem1[Index<u32:7>Generation<u32:2>]{}\n"
            "\t\t}\n"
            "\t}\n"
            "}\n");
  EXPECT_NE(saved.find("__ROOT__[]\n{\n\tEditor[]\n\t{\n\t\tWidget["), std::string::npos) << saved;

  // Read back: the base and the handles; the vectors are not in the file.
  Visitor writer;
  ASSERT_TRUE(editor.visit("Editor", writer).has_value());
  Visitor reader = ui_test::reader_of(writer);
  VecEditor<u8, 2> read;
  // Set to something the file could not supply, so the check below shows that reading leaves the
  // vector untouched.
  read.value = glm::vec<2, u8>(1, 1);
  ASSERT_TRUE(read.visit("Editor", reader).has_value());
  EXPECT_EQ(read.fields, editor.fields);
  EXPECT_EQ(read.value, (glm::vec<2, u8>(1, 1)));
  // Reading raises this flag because the vectors are not saved; the editor then takes its value
  // and bounds from its cells when it next handles a message.
  EXPECT_TRUE(read.take_from_cells);
  Visitor missing = ui_test::reader_of(writer);
  // A region that does not exist is reported as an error and not read as an empty editor.
  EXPECT_FALSE(read.visit("Elsewhere", missing).has_value());
}

}  // namespace
}  // namespace torvu
