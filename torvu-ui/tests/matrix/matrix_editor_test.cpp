// The matrix editor: which element each cell edits, requests and reports as transcripts, the
// builder, the text forms, and typing into a laid-out editor through real input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "torvu-ui/canvas.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/text_box.hpp"
#include "vec/editor_fixture.hpp"

namespace torvu {
namespace {

using editor_test::EditorUi;
using editor_test::Lines;

// One N gives both dimensions, so these tests cover square editors. T is passed a second time as
// the type of the single cells.
template <usize N, class T>
using MatrixUi = EditorUi<MatrixEditor<N, N, T>, T>;

// Rows (1, 2) and (3, 4): stored column after column as 1, 3, 2, 4.
glm::mat2 rows_1234() { return glm::mat2(1.0f, 3.0f, 2.0f, 4.0f); }

TEST(MatrixEditorCells, CellKEditsElementKDivCKModC) {
  // Each cell of a 4 x 4 editor, reported once: the request changes exactly its element.
  MatrixUi<4, i32> e(MatrixEditorBuilder<4, 4, i32>(WidgetBuilder{}));
  for (usize k = 0; k < 16; ++k) {
    SCOPED_TRACE(k);
    // Taken anew in every round because edits pile up: at k = 6 the matrix already holds 100 to
    // 105. Comparing with this copy shows that the current edit touched one element and left the
    // earlier ones.
    const glm::mat<4, 4, i32> before = e.get().value;
    e.type_into(k, 100 + static_cast<i32>(k));
    const glm::mat<4, 4, i32> after = e.get().value;
    for (glm::length_t c = 0; c < 4; ++c) {
      for (glm::length_t r = 0; r < 4; ++r) {
        // Cells count row by row while glm indexes column first. Cell 6 is row 1, column 2, so its
        // 106 must appear at after[2][1].
        const bool edited = static_cast<usize>(r) == k / 4 && static_cast<usize>(c) == k % 4;
        EXPECT_EQ(after[c][r], edited ? 100 + static_cast<i32>(k) : before[c][r]) << r << "," << c;
      }
    }
  }
  // 2 x 2: cell 1 is row 0, column 1, storage position 2; 3 x 3: cell 5 is (1, 2), position 7.
  MatrixUi<2, f32> two(MatrixEditorBuilder<2, 2, f32>(WidgetBuilder{}).with_value(rows_1234()));
  EXPECT_EQ(two.cell_widget(1).value.get(), 2.0f);
  // The cell reports first; the editor then sends itself the whole matrix with that element
  // replaced, and applying this request updates the cell and produces the editor's own report. The
  // 9 opens the second printed column because it belongs to row 0, column 1.
  EXPECT_EQ(two.type_into(1, 9.0f),
            (Lines{"To cell1 Value(9.0)", "From cell1 Value(9.0)", "To self Value([[1.0, 3.0], [9.0, 4.0]])",
                   "To cell1 Value(9.0)", "From self Value([[1.0, 3.0], [9.0, 4.0]])"}));
  // Reads the matrix as a flat array: column 1 times 2 rows plus row 0 gives position 2. For the 3
  // x 3 case below, 2 * 3 + 1 gives 7.
  EXPECT_EQ((&two.get().value[0][0])[2], 9.0f);
  MatrixUi<3, f64> three(MatrixEditorBuilder<3, 3, f64>(WidgetBuilder{}));
  three.type_into(5, 6.0);
  EXPECT_EQ((&three.get().value[0][0])[7], 6.0);
  EXPECT_EQ(three.get().value, (glm::mat<3, 3, f64>(1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 6.0, 1.0)));
}

TEST(MatrixEditorRequests, OnlyItsOwnRequestsAreAppliedAndChangesAnsweredOnce) {
  MatrixUi<2, i32> e(MatrixEditorBuilder<2, 2, i32>(WidgetBuilder{}));
  using M = MatrixEditorMessage<2, 2, i32>;
  // The identity is already the default value, so the request ends without touching a cell and
  // without an answer.
  EXPECT_EQ(e.request(glm::mat<2, 2, i32>(1, 0, 0, 1)), (Lines{"To self Value([[1, 0], [0, 1]])"}));
  // The arguments are columns, so 5 is row 0, column 0 and 7 is row 0, column 1, which are cells 0
  // and 1. Each cell's report makes the editor request its matrix once more; both requests find
  // nothing to change, and that ends the exchange.
  EXPECT_EQ(e.request(glm::mat<2, 2, i32>(5, 0, 7, 1)),
            (Lines{"To self Value([[5, 0], [7, 1]])", "To cell0 Value(5)", "To cell1 Value(7)",
                   "From self Value([[5, 0], [7, 1]])", "From cell0 Value(5)", "From cell1 Value(7)",
                   "To self Value([[5, 0], [7, 1]])", "To self Value([[5, 0], [7, 1]])"}));
  // For a cell below it, or sent FromWidget: passes by.
  e.ui.send(e.cell(0), M({glm::mat<2, 2, i32>(0)}));
  e.ui.post(e.h, M({glm::mat<2, 2, i32>(0)}));
  EXPECT_EQ(e.drain(), (Lines{"To cell0 Value([[0, 0], [0, 0]])", "From self Value([[0, 0], [0, 0]])"}));
  EXPECT_EQ(e.get().value, (glm::mat<2, 2, i32>(5, 0, 7, 1)));
  // Sync-only: applied, not answered.
  e.ui.send_sync(e.h, M({glm::mat<2, 2, i32>(5, 0, 7, 2)}));
  EXPECT_EQ(e.drain(), (Lines{"To self Value([[5, 0], [7, 2]]) sync", "To cell3 Value(2)",
                              "From cell3 Value(2)", "To self Value([[5, 0], [7, 2]])"}));
}

TEST(MatrixEditorRequests, ElementsAreClampedLowerBoundFirstAndNanAlwaysDiffers) {
  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  // The sum gives element (0, 0) a minimum of 5 against a maximum of 3, and every other element
  // the range -9 to 9. Just the first element has crossed bounds.
  MatrixUi<2, f32> e(MatrixEditorBuilder<2, 2, f32>(WidgetBuilder{})
                         .with_min(glm::mat2(5.0f, 0.0f, 0.0f, 0.0f) + glm::mat2(0.0f, -9.0f, -9.0f, -9.0f))
                         .with_max(glm::mat2(3.0f, 9.0f, 9.0f, 9.0f)));
  struct Case {
    f32 requested, stored;
  };
  // The lower bound is tested first, and a value raised to it is not tested again: 1 and 4 are
  // below 5 and become 5, although the maximum is 3. 7 and 5 are not below 5 but exceed 3, so they
  // become 3.
  for (const Case c : {Case{1.0f, 5.0f}, Case{4.0f, 5.0f}, Case{7.0f, 3.0f}, Case{5.0f, 3.0f}}) {
    e.request(glm::mat2(c.requested, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(e.get().value[0][0], c.stored) << c.requested;
  }
  // The answer carries the matrix as requested.
  // The cell's own crossed bounds turn 5 into 3; its report settles against the stored 5.
  EXPECT_EQ(e.request(glm::mat2(0.0f, 0.0f, 0.0f, 1.0f)),
            (Lines{"To self Value([[0.0, 0.0], [0.0, 1.0]])", "To cell0 Value(5.0)",
                   "From self Value([[0.0, 0.0], [0.0, 1.0]])", "From cell0 Value(3.0)",
                   "To self Value([[3.0, 0.0], [0.0, 1.0]])"}));
  // -0 equals +0; a NaN is stored, sent and answered every time.
  EXPECT_EQ(e.request(glm::mat2(5.0f, -0.0f, 0.0f, 1.0f)),
            (Lines{"To self Value([[5.0, -0.0], [0.0, 1.0]])"}));
  for (int i = 0; i < 2; ++i) {
    // Three lines are the request, the NaN sent to the cell and the answer. In the first round the
    // cell also reports its new NaN, one line, and the request this causes differs again and
    // brings three more, making seven. In the second round the cell stays silent.
    EXPECT_EQ(e.request(glm::mat2(5.0f, 0.0f, 0.0f, nan)).size(), i == 0 ? 7u : 3u);
    EXPECT_TRUE(std::isnan(e.get().value[1][1]));
  }
}

TEST(MatrixEditorBuilding, CellsRowByRowInAStretchGridAndTheIdentityByDefault) {
  UserInterface ui(glm::vec2(100.0f));
  // The order is a template argument of the builder, so the loop value picks one of three
  // instantiations and exactly one build runs in each round.
  for (const usize order : {2u, 3u, 4u}) {
    SCOPED_TRACE(order);
    // The interface is shared by all rounds, so nodes of earlier editors are still alive and must
    // be subtracted.
    const usize before = ui.nodes().alive_count();
    Handle<UiNode> h;
    if (order == 2) h = MatrixEditorBuilder<2, 2, u8>(WidgetBuilder{}).build(BuildContext(ui));
    if (order == 3) h = MatrixEditorBuilder<3, 3, u8>(WidgetBuilder{}).build(BuildContext(ui));
    if (order == 4) h = MatrixEditorBuilder<4, 4, u8>(WidgetBuilder{}).build(BuildContext(ui));
    // Eleven nodes per cell, plus the editor and its grid: 46 for order 2, 101 for order 3 and 178
    // for order 4. A change to what a numeric field is built from shows up here.
    EXPECT_EQ(ui.nodes().alive_count() - before, 11 * order * order + 2);
    const Widget& editor = ui.node(h).widget();
    // The grid is linked after the children the caller supplied, so it is the last child.
    const Grid& grid = *ui.try_get_of<Grid>(editor.children.back());
    ASSERT_EQ(grid.rows.get().size(), order);
    ASSERT_EQ(grid.columns.get().size(), order);
    for (const GridDimension& d : grid.columns.get()) EXPECT_EQ(d.size_mode, SizeMode::Stretch);
    ASSERT_EQ(grid.widget.children.size(), order * order);
    for (usize k = 0; k < order * order; ++k) {
      const Widget& cell = ui.node(grid.widget.children[k]).widget();
      EXPECT_EQ(cell.row.get(), k / order);
      EXPECT_EQ(cell.column.get(), k % order);
      EXPECT_EQ(cell.margin.get(), (Thickness{1.0f, 0.0f, 1.0f, 0.0f}));
      const NumericUpDown<u8>& shown = *ui.try_get_of<NumericUpDown<u8>>(grid.widget.children[k]);
      // The diagonal is where row and column agree; for order 3 these are cells 0, 4 and 8, which
      // show the 1s of the default identity.
      EXPECT_EQ(shown.value.get(), k / order == k % order ? 1 : 0);
    }
  }

  // Cells start clamped, the editor keeps the value; +inf starts at the highest finite f32.
  const f32 inf = std::numeric_limits<f32>::infinity();
  // Each matrix is written column by column, while shown() counts cells by row. The infinity is
  // row 1, column 0 and so cell 2, and the NaN is row 0, column 1 and so cell 1. In cell 3 the
  // value 50 is not below 10 but exceeds 3.
  const Handle<UiNode> h = MatrixEditorBuilder<2, 2, f32>(WidgetBuilder{})
                               .with_value(glm::mat2(-4.0f, inf, std::nanf(""), 50.0f))
                               .with_min(glm::mat2(0.0f, 0.0f, 0.0f, 10.0f))
                               .with_max(glm::mat2(9.0f, inf, 9.0f, 3.0f))
                               .build(BuildContext(ui));
  const auto& editor = *ui.try_get_of<MatrixEditor<2, 2, f32>>(h);
  const auto shown = [&](usize k) {
    return ui.try_get_of<NumericUpDown<f32>>(editor.fields[k].transmute<UiNode>())->value.get();
  };
  EXPECT_EQ(shown(0), 0.0f);
  EXPECT_TRUE(std::isnan(shown(1)));  // (0, 1) is storage 2
  EXPECT_EQ(shown(2), 3.4028235e38f);
  EXPECT_EQ(shown(3), 3.0f);  // crossed bounds start at max
  EXPECT_EQ(editor.value[0][0], -4.0f);

  // The editor's widget is the one its builder describes: the caller's name, margin and children
  // first, then the grid, whose parent is the editor.
  const Handle<UiNode> own = ui.add_node(UiNode(Canvas(WidgetBuilder().build(BuildContext(ui)))));
  const Handle<UiNode> named =
      MatrixEditorBuilder<3, 3, f32>(
          WidgetBuilder().with_name("Basis").with_margin(Thickness::uniform(3.0f)).with_child(own))
          .build(BuildContext(ui));
  const Widget& widget = ui.try_get_of<MatrixEditor<3, 3, f32>>(named)->widget;
  EXPECT_EQ(widget.handle, named);
  EXPECT_EQ(widget.name.as_str(), "Basis");
  EXPECT_EQ(widget.margin.get(), Thickness::uniform(3.0f));
  ASSERT_EQ(widget.children.size(), 2u);
  EXPECT_EQ(widget.children[0], own);
  ASSERT_NE(ui.try_get_of<Grid>(widget.children[1]), nullptr);
  EXPECT_EQ(ui.node(widget.children[1]).widget().parent, named);
  EXPECT_EQ(ui.node(own).widget().parent, named);
}

TEST(MatrixEditorText, TheMessagePrintsItsColumns) {
  EXPECT_EQ((MatrixEditorMessage<2, 2, i32>({glm::mat<2, 2, i32>(1, 3, 2, 4)}).debug()),
            "Value([[1, 3], [2, 4]])");
  EXPECT_EQ((MatrixEditorMessage<2, 2, f32>({rows_1234()}).debug()), "Value([[1.0, 3.0], [2.0, 4.0]])");
  // An editor made without the builder has no cells and an all-zero value, unlike the identity a
  // built one starts with.
  MatrixEditor<2, 2, u16> editor;
  std::string text;
  ReflectRef::of(editor).fmt(text, false);
  EXPECT_TRUE(text.starts_with("MatrixEditor { widget: ")) << text;
  EXPECT_NE(text.find(", fields: [], value: [[0, 0], [0, 0]], min: "), std::string::npos) << text;
}

TEST(MatrixEditorReflection, ShowsWidgetAndFieldsAndTakesOnlyItsOwnMember) {
  MatrixEditor<2, 2, f32> editor;
  usize count = 0;
  // The fields are lent to the callback, so only their number is carried out of it.
  ReflectRef::of(editor).fields_ref([&](std::span<const FieldRef> fields) { count = fields.size(); });
  EXPECT_EQ(count, 2u);
  // Starts as true so that the test also fails when the callback is not called at all.
  bool found = true;
  ReflectRef::of(editor).field("value", [&](std::optional<ReflectRef> f) { found = f.has_value(); });
  EXPECT_FALSE(found);
  // Both size and element type are part of the type, so a 3 x 3 editor and one of f64 are refused
  // before the matching one is accepted.
  EXPECT_FALSE(ReflectMut::of(editor).set(make_reflect_box(MatrixEditor<3, 3, f32>())).has_value());
  EXPECT_FALSE(ReflectMut::of(editor).set(make_reflect_box(MatrixEditor<2, 2, f64>())).has_value());
  MatrixEditor<2, 2, f32> other;
  // Gives the copy a value that differs from the default, so the comparison after set() proves
  // that the content was taken over.
  other.min = glm::mat2(4.0f);
  ASSERT_TRUE(ReflectMut::of(editor).set(make_reflect_box(other)).has_value());
  EXPECT_EQ(editor.min, glm::mat2(4.0f));
  const Control& control = editor;
  EXPECT_FALSE(control.query_component_ref(TypeId::of<Widget>()).has_value());
  EXPECT_TRUE(control.query_component_ref(TypeId::of<MatrixEditor<2, 2, f32>>()).has_value());
  // The id does not depend on the size: the 2 x 2 and the 3 x 3 editor share it.
  EXPECT_EQ(control.id(), (MatrixEditor<3, 3, f32>().id()));
  EXPECT_EQ(control.id().to_string(), "d89b6bbc-dd9f-0ecc-0830-90372b910784");
}

// ---- Through real input --------------------------------------------------------------------------

TEST(MatrixEditorInput, TypingIntoACellOfALaidOutEditorReportsTheMatrix) {
  UserInterface ui(glm::vec2(600.0f, 200.0f));
  const Handle<UiNode> h =
      MatrixEditorBuilder<3, 3, f32>(
          WidgetBuilder().with_width(480.0f).with_height(90.0f).with_desired_local_position(
              glm::vec2(10.0f, 10.0f)))
          .build(BuildContext(ui));
  ui_test::link(ui, h, ui.root_canvas);
  std::vector<std::string> reports;
  // Polls until the queue is empty and keeps the matrix messages sent by the editor itself;
  // requests addressed to it are left out. It runs after every event and update, so no report is
  // missed between two inputs.
  const auto route = [&] {
    while (auto m = ui.poll_message()) {
      if (m->is_from(h) && m->data<MatrixEditorMessage<3, 3, f32>>()) reports.push_back(m->payload().fmt());
    }
  };
  const auto event = [&](UiInputEvent e) {
    ui.process_os_event(e);
    route();
  };
  const auto key = [&](KeyCode code, std::string text = {}) {
    event(UiInputEvent::KeyboardInput{code, ButtonState::Pressed, std::move(text)});
    event(UiInputEvent::KeyboardInput{code, ButtonState::Released, ""});
  };
  // Layout has to be done before screen_bounds() is read below, because the click is aimed at the
  // middle of the laid-out text box.
  for (int i = 0; i < 2; ++i) {
    ui.update(ui.screen_size, 0.0f);
    route();
  }
  // The text box of cell (1, 2).
  const auto& editor = *ui.try_get_of<MatrixEditor<3, 3, f32>>(h);
  // Cell 5 is row 1, column 2. The way to its text box leads through the numeric field, and both
  // stored handles are typed, so they are turned back into node handles for the lookup.
  const Handle<UiNode> box = ui.try_get_of<NumericUpDown<f32>>(editor.fields[5].transmute<UiNode>())
                                 ->field.get()
                                 .transmute<UiNode>();
  const Rect<f32> r = ui.node(box).widget().screen_bounds();
  event(UiInputEvent::CursorMoved{r.position + r.size * 0.5f});
  event(UiInputEvent::MouseInput{MouseButton::left(), ButtonState::Pressed});
  event(UiInputEvent::MouseInput{MouseButton::left(), ButtonState::Released});
  ui.update(ui.screen_size, 0.0f);
  route();
  key(KeyCode::End);
  // End puts the caret behind the old text, and the repeated Backspace clears it from there. If
  // any digit were left, the committed number would not be exactly 7.
  for (int i = 0; i < 8; ++i) key(KeyCode::Backspace);
  key(KeyCode::Digit7, "7");
  // Typing by itself changes nothing outside the text box; Enter is what commits the number and
  // lets the report through.
  EXPECT_TRUE(reports.empty());
  key(KeyCode::Enter);
  EXPECT_EQ(reports,
            (std::vector<std::string>{"Value([[1.0, 0.0, 0.0], [0.0, 1.0, 0.0], [0.0, 7.0, 1.0]])"}));
  EXPECT_EQ((ui.try_get_of<MatrixEditor<3, 3, f32>>(h)->value[2][1]), 7.0f);
}

}  // namespace
}  // namespace torvu
