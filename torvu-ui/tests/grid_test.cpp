/*
 * Checks how a grid divides its space between rows and columns, and how it reacts to messages and
 * to saved data. The layout tests build a grid through a fixture, attach probe children to its
 * cells, run measure and arrange by hand, and then compare track sizes, the room offered to the
 * children and their final rectangles. The message and serialization tests build their grid
 * directly. Sizes are read after the layout calls, because those calls fill in `actual_size` and
 * `location`.
 */
#include "torvu-ui/grid.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "controls_test_support.hpp"
#include "torvu-core/log.hpp"

namespace torvu {
namespace {

using controls_test::rect_text;
using controls_test::sized;
constexpr f32 kGridInf = std::numeric_limits<f32>::infinity();

// Owns one user interface and one grid inside it. The grid is never linked to the root canvas, so
// nothing lays it out until a test measures it directly. `ui` is declared before `grid` because
// the constructor body builds the node inside it.
struct GridFixture {
  UserInterface ui{glm::vec2(800.0f, 600.0f)};
  Handle<UiNode> grid;

  GridFixture(std::vector<GridDimension> rows, std::vector<GridDimension> columns) {
    grid = GridBuilder(WidgetBuilder()).add_rows(std::move(rows)).add_columns(std::move(columns)).build(BuildContext(ui));
    controls_test::no_rounding(ui, grid);
  }
  // Children join the grid in call order, which matters where the last child decides a size or
  // where log lines are compared in sequence. The row and column are passed on unchecked, so tests
  // can place a child outside the grid on purpose.
  Handle<UiNode> child(glm::vec2 size, usize row, usize column) {
    const Handle<UiNode> h = sized(ui, size, row, column);
    ui_test::link(ui, h, grid);
    return h;
  }
  // The pointer is dereferenced without a check, so `grid` must still name a live Grid node.
  const Grid& get() const { return *ui.try_get_of<Grid>(grid); }
  // Returns the rectangle from the child's latest arrange as text, so it means something only
  // after a layout pass.
  std::string cell(Handle<UiNode> h) const { return rect_text(ui.node(h).widget().prev_arrange); }
};

TEST(Grid, RowsAndColumnsOfEachModeGetTheirSizesAndLocations) {
  {
    // The auto rows take their children's heights, 40 and 60, and the stretch row gets the rest:
    // 300 - 40 - 60 = 200. Locations are running sums, so the last row starts at 40 + 200 = 240.
    GridFixture g({GridDimension::automatic(), GridDimension::stretch(), GridDimension::automatic()},
                  {GridDimension::stretch()});
    const Handle<UiNode> top = g.child({30.0f, 40.0f}, 0, 0);
    const Handle<UiNode> bottom = g.child({30.0f, 60.0f}, 2, 0);
    controls_test::lay_out(g.ui, g.grid, {100.0f, 300.0f}, {100.0f, 300.0f});
    const auto& rows = g.get().rows.get();
    EXPECT_EQ(rows[0].actual_size, 40.0f);
    EXPECT_EQ(rows[1].actual_size, 200.0f);
    EXPECT_EQ(rows[2].actual_size, 60.0f);
    EXPECT_EQ(rows[1].location, 40.0f);
    EXPECT_EQ(rows[2].location, 240.0f);
    EXPECT_EQ(g.cell(top), "(0, 0, 100, 40)");
    EXPECT_EQ(g.cell(bottom), "(0, 240, 100, 60)");
    // The stretch row holds no child, so measuring never sized it: the desire is the auto rows.
    EXPECT_EQ(g.ui.node(g.grid).widget().desired_size, glm::vec2(100.0f, 100.0f));
  }
  {
    // The strict column is taken off first and the two stretch columns share what is left: (100 -
    // 20) / 2 = 40 each.
    GridFixture g({GridDimension::stretch()},
                  {GridDimension::stretch(), GridDimension::strict(20.0f), GridDimension::stretch()});
    const Handle<UiNode> left = g.child({5.0f, 5.0f}, 0, 0);
    const Handle<UiNode> middle = g.child({50.0f, 5.0f}, 0, 1);
    const Handle<UiNode> right = g.child({5.0f, 5.0f}, 0, 2);
    controls_test::lay_out(g.ui, g.grid, {100.0f, 10.0f}, {100.0f, 10.0f});
    EXPECT_EQ(ui_test::probe(g.ui, left).last_measure_offer, glm::vec2(40.0f, 10.0f));
    // The child wants a width of 50 but is offered the strict 20, so a strict column does not grow
    // with its content.
    EXPECT_EQ(ui_test::probe(g.ui, middle).last_measure_offer, glm::vec2(20.0f, 10.0f));
    EXPECT_EQ(g.cell(left), "(0, 0, 40, 10)");
    EXPECT_EQ(g.cell(middle), "(40, 0, 20, 10)");
    EXPECT_EQ(g.cell(right), "(60, 0, 40, 10)");
  }
  {
    // A stretch base is added to its share; a final size below the bases shrinks stretch past zero.
    GridDimension based = GridDimension::stretch();
    based.desired_size = 10.0f;
    GridFixture g({GridDimension::stretch()}, {based, GridDimension::strict(50.0f), GridDimension::stretch()});
    const Handle<UiNode> first = g.child({1.0f, 1.0f}, 0, 0);
    // The bases and the strict column use 10 + 50 = 60 of 120. The remaining 60 gives each stretch
    // column 30, and the first adds its base of 10 to reach 40.
    controls_test::lay_out(g.ui, g.grid, {120.0f, 10.0f}, {120.0f, 10.0f});
    EXPECT_EQ(g.cell(first), "(0, 0, 40, 10)");
    // Measuring still sees 120, but arranging gets 40. That leaves 40 - 60 = -20, or -10 per
    // stretch column, and the last column has no base to lift it, so its size stays negative.
    controls_test::lay_out(g.ui, g.grid, {120.0f, 10.0f}, {40.0f, 10.0f});
    EXPECT_EQ(g.get().columns.get()[2].actual_size, -10.0f);
  }
}

TEST(Grid, UnboundedStretchRowsAndAutoColumnsWaitingOnThem) {
  {
    // An infinite height: the stretch row takes the last child's desired height.
    GridFixture g({GridDimension::stretch()}, {GridDimension::strict(50.0f)});
    const Handle<UiNode> a = g.child({10.0f, 70.0f}, 0, 0);
    g.child({10.0f, 30.0f}, 0, 0);
    g.ui.measure_node(g.grid, glm::vec2(50.0f, kGridInf));
    // The infinite height reaches the child unchanged. The row then ends at 30 from the second
    // child, not at the larger 70 from the first.
    EXPECT_EQ(ui_test::probe(g.ui, a).last_measure_offer, glm::vec2(50.0f, kGridInf));
    EXPECT_EQ(g.get().rows.get()[0].actual_size, 30.0f);
  }
  {
    // Stretch row x Auto column with an Auto row in the way: widths are measured unbounded first.
    GridFixture g({GridDimension::stretch(), GridDimension::automatic()},
                  {GridDimension::automatic(), GridDimension::stretch()});
    const Handle<UiNode> waiting = g.child({25.0f, 5.0f}, 0, 0);
    g.child({10.0f, 15.0f}, 1, 1);
    // The auto column needs the first child's width, while that child's height depends on the auto
    // row. The unbounded pass finds the width 25, the auto row then settles at 15, and the stretch
    // row gets 100 - 15 = 85. The child's last offer therefore pairs an infinite width with a
    // height of 85.
    controls_test::lay_out(g.ui, g.grid, {100.0f, 100.0f}, {100.0f, 100.0f});
    EXPECT_EQ(g.get().columns.get()[0].actual_size, 25.0f);
    EXPECT_EQ(g.get().rows.get()[1].actual_size, 15.0f);
    EXPECT_EQ(ui_test::probe(g.ui, waiting).last_measure_offer, glm::vec2(kGridInf, 85.0f));
    EXPECT_EQ(g.cell(waiting), "(0, 0, 25, 85)");
  }
}

TEST(Grid, WithoutRowsOrColumnsItIsAPlainContainer) {
  // One empty list is enough to turn cell layout off, even though a column exists. Row and column
  // numbers are then ignored, so a child at (3, 3) is no error and is offered the full room.
  GridFixture g({}, {GridDimension::strict(10.0f)});
  const Handle<UiNode> a = g.child({30.0f, 5.0f}, 3, 3);
  g.child({10.0f, 50.0f}, 0, 0);
  controls_test::lay_out(g.ui, g.grid, {200.0f, 100.0f}, {200.0f, 100.0f});
  EXPECT_EQ(ui_test::probe(g.ui, a).last_measure_offer, glm::vec2(200.0f, 100.0f));
  // The desired size takes the largest width and the largest height separately: 30 from the first
  // child and 50 from the second.
  EXPECT_EQ(g.ui.node(g.grid).widget().desired_size, glm::vec2(30.0f, 50.0f));
  EXPECT_EQ(g.cell(a), "(0, 0, 200, 100)");
}

TEST(Grid, ChildrenOutsideTheGridAreLoggedOnEveryPassAndLeftAlone) {
  // The listener is added before the grid exists, so it is in place for both passes.
  auto log = Log::add_listener();
  GridFixture g({GridDimension::strict(10.0f), GridDimension::strict(10.0f), GridDimension::strict(10.0f)},
                {GridDimension::strict(10.0f)});
  const Handle<UiNode> lost = g.child({5.0f, 5.0f}, 5, 0);
  const Handle<UiNode> wide = g.child({5.0f, 5.0f}, 0, 2);
  for (int pass = 0; pass < 2; ++pass) {
    // Each round starts with an invalid measure so that the children are gone through again. A
    // round both measures and arranges, yet adds one line per misplaced child, which makes four
    // lines after two rounds.
    g.ui.node(g.grid).widget().invalidate_measure();
    g.ui.measure_node(g.grid, glm::vec2(100.0f));
    g.ui.arrange_node(g.grid, Rect<f32>(0.0f, 0.0f, 100.0f, 100.0f));
  }
  std::vector<std::string> errors;
  while (auto m = log->try_recv()) {
    if (m->level == LogLevel::Error) errors.push_back(m->text);
  }
  const std::string row_line = "Node row out of bounds: torvu_ui::test::Probe row:5, column:0\n";
  const std::string column_line = "Node column out of bounds: torvu_ui::test::Probe row:0, column:2\n";
  EXPECT_EQ(errors, (std::vector<std::string>{row_line, column_line, row_line, column_line}));
  // The misplaced child is skipped before its own measuring starts, and its neighbour below is
  // likewise never arranged.
  EXPECT_EQ(ui_test::probe(g.ui, lost).measure_calls, 0);
  EXPECT_FALSE(g.ui.node(wide).widget().arrange_valid);
}

TEST(Grid, EqualRowListsChangeNothingBorderRequestsRepaintOnly) {
  UserInterface ui(glm::vec2(800.0f, 600.0f));
  const Handle<UiNode> grid = GridBuilder(WidgetBuilder()).add_row(GridDimension::strict(10.0f)).build(BuildContext(ui));
  ui_test::link(ui, grid, ui.root_canvas);
  // One full update settles the layout first, so that `measure_valid` is true before the messages
  // are sent and a later false value must come from them.
  ui.update(ui.screen_size, 0.0f);
  // This is a copy of the current rows, equal in value to what the grid already holds.
  const std::vector<GridDimension> same = ui.try_get_of<Grid>(grid)->rows.get();
  ui.send(grid, GridMessage(GridMessage::Rows{same}));
  EXPECT_EQ(controls_test::drain_of<GridMessage>(ui).size(), 1u);  // the request, no answer
  EXPECT_TRUE(ui.node(grid).widget().measure_valid);

  ui.send(grid, GridMessage(GridMessage::DrawBorder{false}));
  ui_test::drain(ui);
  EXPECT_TRUE(ui.node(grid).widget().measure_valid);
  EXPECT_FALSE(ui.node(grid).widget().visual_valid);

  // A list that differs in value, 20 in place of 10, does replace the rows and makes the grid
  // measure again.
  ui.send(grid, GridMessage(GridMessage::Rows{{GridDimension::strict(20.0f)}}));
  ui_test::drain(ui);
  EXPECT_FALSE(ui.node(grid).widget().measure_valid);
  EXPECT_EQ(ui.try_get_of<Grid>(grid)->rows.get()[0].desired_size, 20.0f);
}

TEST(Grid, DimensionsReadBackAndUnknownSizeModesAreRefused) {
  UserInterface ui(glm::vec2(800.0f, 600.0f));
  const Handle<UiNode> h = GridBuilder(WidgetBuilder())
                               .add_row(GridDimension::strict(12.0f))
                               .add_column(GridDimension::stretch())
                               .add_column(GridDimension::automatic())
                               .draw_border(true)
                               .with_border_thickness(3.0f)
                               .build(BuildContext(ui));
  // Works on a copy of the node, so the broken size mode written further down does not touch the
  // grid in the interface.
  Grid source = *ui.try_get_of<Grid>(h);
  Visitor writer;
  ASSERT_TRUE(source.visit("Grid", writer).has_value());
  Visitor reader = ui_test::reader_of(writer, false);
  Grid read;
  ASSERT_TRUE(read.visit("Grid", reader).has_value());
  EXPECT_EQ(read.rows.get(), source.rows.get());
  EXPECT_EQ(read.columns.get(), source.columns.get());
  EXPECT_TRUE(read.draw_border.get());
  EXPECT_EQ(read.border_thickness.get(), 3.0f);

  // A dimension with an unknown mode fails to read; inside the grid the rows then keep their value.
  source.rows.get_mut()[0].size_mode = static_cast<SizeMode>(3);
  Visitor bad_writer;
  // Writing does not check the mode, so the bad value gets into the data. It is stored twice:
  // alone under "Row" to see the error itself, and within the grid to see how the grid handles it.
  ASSERT_TRUE(source.rows.get_mut()[0].visit("Row", bad_writer).has_value());
  ASSERT_TRUE(source.visit("Grid", bad_writer).has_value());
  Visitor bad_reader = ui_test::reader_of(bad_writer, false);
  GridDimension refused;
  const VisitResult result = refused.visit("Row", bad_reader);
  ASSERT_FALSE(result.has_value());
  EXPECT_NE(result.error().to_string().find("Unknown ID for type `SizeMode`: `3`"), std::string::npos);
  Grid kept;
  // The row of 7 differs from the saved 12, so finding it unchanged afterwards shows that the
  // failed read did not replace the list, although the grid's own visit reports success.
  kept.rows.get_mut().push_back(GridDimension::strict(7.0f));
  ASSERT_TRUE(kept.visit("Grid", bad_reader).has_value());
  EXPECT_EQ(kept.rows.get(), std::vector<GridDimension>{GridDimension::strict(7.0f)});
}

}  // namespace
}  // namespace torvu
