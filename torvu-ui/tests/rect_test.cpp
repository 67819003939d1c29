// The rectangle editor: requests and row edits as transcripts, the rows kept showing the stored
// rectangle, NaN and negative numbers, the row layout, the saved form, and a cell typed through
// the keyboard.
#include "torvu-ui/rect.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "editors_test_support.hpp"
#include "pointer_test_support.hpp"
#include "scalar_editor_fixture.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/numeric/numeric_up_down.hpp"
#include "torvu-ui/text.hpp"

namespace torvu::rect_test {
namespace {

using scalar_editor_test::Lines;

// The same payload serves both directions: sent to the editor it is a request, posted from the
// editor it is the editor's own report. The caller's choice of send or post decides which.
template <class T>
RectEditorMessage<T> rect_message(Rect<T> r) {
  return RectEditorMessage<T>(typename RectEditorMessage<T>::Value{r});
}
// One half of the rectangle, as a row carries it: position or size, depending on which row it is
// sent to or posted from.
template <class T>
VecEditorMessage<T, 2> row_message(glm::vec<2, T> v) {
  return VecEditorMessage<T, 2>(typename VecEditorMessage<T, 2>::Value{v});
}

// One rectangle editor on the scalar fixture, with its two rows named in the transcripts. `start`
// drains and drops whatever building queued, so the first transcript of a test begins with that
// test's own message.
template <class T>
struct RectUi : scalar_editor_test::EditorUi {
  explicit RectUi(Rect<T> value) {
    // Numeric cell messages are left out on purpose, so a transcript shows the editor and its rows
    // but not the cells below them.
    kept = {TypeId::of<RectEditorMessage<T>>(), TypeId::of<VecEditorMessage<T, 2>>()};
    start(RectEditorBuilder<T>(WidgetBuilder()).with_value(value).build(BuildContext(ui)));
    // The rows can be named only after `start`, because `position()` and `size()` look the editor
    // up through `h`, which `start` sets.
    names.emplace_back(position(), "pos");
    names.emplace_back(size(), "size");
  }
  RectEditor<T>& get() { return *ui.try_get_of_mut<RectEditor<T>>(h); }
  Handle<UiNode> position() { return get().position.get().template transmute<UiNode>(); }
  Handle<UiNode> size() { return get().size.get().template transmute<UiNode>(); }
  // Cell k of a row, and the value it holds.
  Handle<UiNode> cell(Handle<UiNode> row, usize k) {
    return ui.try_get_of<VecEditor<T, 2>>(row)->fields.at(k).template transmute<UiNode>();
  }
  T shown(Handle<UiNode> row, usize k) { return ui.try_get_of<NumericUpDown<T>>(cell(row, k))->value.get(); }

  Lines request(Rect<T> r) { return send(h, rect_message(r)); }
  // Cell k of `row` takes `v` (as typing it would) and reports it.
  Lines type_into(Handle<UiNode> row, usize k, T v) {
    // This goes to the cell and not to the row, so the row has to work out its own new vector. The
    // cell's message is not a kept type, and the transcript therefore begins with the row's.
    return send(cell(row, k), NumericUpDownMessage<T>(typename NumericUpDownMessage<T>::Value{v}));
  }
};

// ---- Row edits and requests ------------------------------------------------------------------------

TEST(RectEditorRows, ARowEditBecomesARequestForTheWholeRectangleAnsweredOnce) {
  // Typing 5 as x makes the row ask itself for [5, 2] and report it. The editor joins that half
  // with its stored size [3, 4] into a request to itself, then refreshes both rows and answers.
  // The refreshes are sync-only and the rows do not report them, which keeps the exchange from
  // starting again.
  RectUi<i32> e(Rect<i32>(1, 2, 3, 4));
  EXPECT_EQ(e.type_into(e.position(), 0, 5),
            (Lines{"To pos Value([[5, 2]])", "From pos Value([[5, 2]])",
                   "To self Value(Rect { position: [[5, 2]], size: [[3, 4]] })", "To pos Value([[5, 2]]) sync",
                   "To size Value([[3, 4]]) sync", "From self Value(Rect { position: [[5, 2]], size: [[3, 4]] })"}));
  EXPECT_EQ(e.get().value.get(), Rect<i32>(5, 2, 3, 4));
  // A freshly built editor carries MODIFIED alone, as the building test below checks, so NEED_SYNC
  // comes from the edit.
  EXPECT_EQ(e.get().value.flags(), VariableFlags::MODIFIED | VariableFlags::NEED_SYNC);
  // A row reporting the half the editor holds: nothing follows.
  EXPECT_EQ(e.post(e.size(), row_message<i32>({3, 4})), (Lines{"From size Value([[3, 4]])"}));
  // An equal rectangle leaves only the request itself in the transcript: no row refresh and no
  // answer.
  EXPECT_EQ(e.request(Rect<i32>(5, 2, 3, 4)), (Lines{"To self Value(Rect { position: [[5, 2]], size: [[3, 4]] })"}));
}

TEST(RectEditorRows, AStoredRectangleIsShownInBothRowsSoTheNextRowEditKeepsIt) {
  RectUi<i32> e(Rect<i32>(1, 2, 3, 4));
  e.request(Rect<i32>(5, 6, 7, 8));
  // One cell of each row is read, the second of position and the first of size, so a request that
  // refreshed just one row would fail here.
  EXPECT_EQ(e.shown(e.position(), 1), 6);
  EXPECT_EQ(e.shown(e.size(), 0), 7);
  // x typed: the request carries the stored y, not the row's old one.
  const Lines lines = e.type_into(e.position(), 0, 9);
  // Counting one line instead of comparing the whole transcript ties the test to the answer, which
  // must come exactly once, and not to the row traffic around it.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "From self Value(Rect { position: [[9, 6]], size: [[7, 8]] })"),
            1)
      << ::testing::PrintToString(lines);
  EXPECT_EQ(e.get().value.get(), Rect<i32>(9, 6, 7, 8));
}

TEST(RectEditorRows, MessagesNotForThisEditorChangeNothing) {
  RectUi<i32> e(Rect<i32>(1, 2, 3, 4));
  // Another T; its own answer; a request travelling to a row; a report of another vector editor.
  e.send(e.h, rect_message(Rect<u32>(9, 9, 9, 9)));
  e.post(e.h, rect_message(Rect<i32>(9, 9, 9, 9)));
  e.send(e.size(), row_message<i32>({9, 9}));
  const Handle<UiNode> stranger = VecEditorBuilder<i32, 2>(WidgetBuilder()).build(BuildContext(e.ui));
  // The stranger hangs below the editor just as the rows do and reports the same message type, so
  // only its handle tells it apart from them.
  ui_test::link(e.ui, stranger, e.h);
  e.post(stranger, row_message<i32>({9, 9}));
  EXPECT_EQ(e.get().value.get().position, glm::ivec2(1, 2));
  // The size does become 9, 9: the row accepts the request sent to it and reports the new value,
  // and that report is an ordinary row edit. The position is the half that shows whether one of
  // the whole-rectangle messages was wrongly taken.
  EXPECT_EQ(e.get().value.get().size, glm::ivec2(9, 9));
}

TEST(RectEditorValues, NothingIsClampedNanIsAChangeEveryTimeMinusZeroIsNot) {
  RectUi<i32> e(Rect<i32>(0, 0, 0, 0));
  // A negative width is stored and shown as given; neither the editor nor the row raises it to
  // zero.
  e.request(Rect<i32>(0, 0, -3, 1));
  EXPECT_EQ(e.get().value.get(), Rect<i32>(0, 0, -3, 1));
  EXPECT_EQ(e.shown(e.size(), 0), -3);

  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  RectUi<f32> f(Rect<f32>(0.0f, 0.0f, 1.0f, 1.0f));
  // NaN differs from itself, so from the second round on the request still counts as a change
  // although the stored x is already NaN. Repeating it shows that the exchange ends each time and
  // does not echo between editor and rows.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    // The fixture fails a pass that does not settle.
    const Lines lines = f.request(Rect<f32>(nan, 0.0f, 1.0f, 1.0f));
    // At least one answer is asked for and not exactly one, because a NaN never compares equal and
    // may be answered more than once.
    EXPECT_GE(std::count(lines.begin(), lines.end(),
                         "From self Value(Rect { position: [[NaN, 0.0]], size: [[1.0, 1.0]] })"),
              1)
        << ::testing::PrintToString(lines);
    EXPECT_TRUE(std::isnan(f.get().value.get().x()));
  }
  // This puts finite numbers back first. The next request then differs only in the sign of y's
  // zero, and since -0.0 equals 0.0 it gets no answer.
  f.request(Rect<f32>(2.0f, 0.0f, 1.0f, 1.0f));
  EXPECT_EQ(f.request(Rect<f32>(2.0f, -0.0f, 1.0f, 1.0f)),
            (Lines{"To self Value(Rect { position: [[2.0, -0.0]], size: [[1.0, 1.0]] })"}));
}

// ---- Building ------------------------------------------------------------------------------------

TEST(RectEditorBuilding, TwoLabelledRowsLabelColumnSeventyIndentTen) {
  // Pins the size of the whole built tree, labels, rows and cells included, so a change to what
  // the builder makes shows up here as a different count.
  EXPECT_EQ(scalar_editor_test::nodes_built(
                [](const BuildContext& ctx) { RectEditorBuilder<u32>(WidgetBuilder()).build(ctx); }),
            58u);

  pointer_test::PointerUi p(glm::vec2(400.0f, 200.0f));
  const Handle<UiNode> h = RectEditorBuilder<u32>(WidgetBuilder().with_width(300.0f))
                               .with_value(Rect<u32>(1, 2, 3, 4))
                               .build(BuildContext(p.ui));
  ui_test::link(p.ui, h, p.ui.root_canvas);
  // Screen bounds come from layout, so the editor has to be linked and the interface settled
  // before they are read.
  p.settle();
  const auto& editor = *p.ui.try_get_of<RectEditor<u32>>(h);
  // A value given to the builder is not an edit: the flags hold MODIFIED without NEED_SYNC.
  EXPECT_EQ(editor.value.flags(), VariableFlags::MODIFIED);
  EXPECT_EQ(editor.position.flags(), VariableFlags::MODIFIED);
  const f32 left = p.ui.node(h).widget().screen_bounds().x();
  const char* labels[] = {"Position", "Size"};
  usize row = 0;
  for (const Handle<VecEditor<u32, 2>> vec : {editor.position.get(), editor.size.get()}) {
    SCOPED_TRACE(labels[row]);
    // Each vector editor sits in a grid of its own, whose first child is the label. That grid's
    // row number places it in the editor: 0 for Position, 1 for Size.
    const Handle<UiNode> row_grid = p.ui.node(vec.transmute<UiNode>()).widget().parent;
    const Widget& grid = p.ui.node(row_grid).widget();
    EXPECT_EQ(grid.row.get(), row);
    EXPECT_EQ(editors_test::shown_text(p.ui, grid.children[0]), labels[row]);
    EXPECT_EQ(grid.screen_bounds().x(), left + 10.0f);
    // The indent of 10 plus the label column of 70 puts the vector editor 80 from the editor's
    // left edge.
    EXPECT_EQ(p.ui.node(vec.transmute<UiNode>()).widget().screen_bounds().x(), left + 80.0f);
    ++row;
  }
  const auto* position = p.ui.try_get_of<VecEditor<u32, 2>>(editor.position.get());
  // The rows span the whole range of the scalar, so for u32 they limit nothing.
  EXPECT_EQ(position->min, glm::uvec2(0));
  EXPECT_EQ(position->max, glm::uvec2(std::numeric_limits<u32>::max()));
  EXPECT_EQ(position->value, glm::uvec2(1, 2));
}

TEST(RectEditorSaving, WidgetThenBothRowHandlesThenTheRectangle) {
  RectUi<i16> e(Rect<i16>(-1, 2, 30, 40));
  const std::string saved = editors_test::saved_ascii(e.get(), "Editor");
  const usize tail = saved.find("\t\tPosition[Flags");
  ASSERT_NE(tail, std::string::npos) << saved;
  // Row handles get their index from the node pool, so the expected text takes it from the live
  // editor and does not fix a number.
  const auto index = [&](Handle<UiNode> row) { return std::to_string(row.index()); };
  EXPECT_EQ(saved.substr(tail),
            "\t\tPosition[Flags<u8:1>]\n\t\t{\n\t\t\tValue[Index<u32:" + index(e.position()) +
                ">Generation<u32:1>]{}\n\t\t}\n"
                "\t\tSize[Flags<u8:1>]\n\t\t{\n\t\t\tValue[Index<u32:" + index(e.size()) +
                ">Generation<u32:1>]{}\n\t\t}\n"
                "\t\tValue[Flags<u8:1>]\n\t\t{\n\t\t\tValue[X<i16:-1>Y<i16:2>W<i16:30>H<i16:40>]{}\n\t\t}\n\t}\n}\n");

  Visitor writer;
  ASSERT_TRUE(e.get().visit("Editor", writer).has_value());
  Visitor reader = ui_test::reader_of(writer);
  // The reading editor is default-made and belongs to no interface, so its rectangle and handles
  // can only have come from the saved data.
  RectEditor<i16> read;
  ASSERT_TRUE(read.visit("Editor", reader).has_value());
  EXPECT_EQ(read.value.get(), Rect<i16>(-1, 2, 30, 40));
  EXPECT_EQ(read.size.get(), e.get().size.get());
  EXPECT_EQ(rect_message(Rect<u8>(1, 2, 3, 4)).debug(), "Value(Rect { position: [[1, 2]], size: [[3, 4]] })");
}

// The editor's debug text: its widget and both row handles through reflection, then the
// rectangle in its own form, plain and alternate.
TEST(RectEditorSaving, DebugTextNamesTheFieldsInOrderAndWritesTheRectangleItself) {
  RectEditor<i16> e;
  e.value = InheritableVariable<Rect<i16>>(Rect<i16>(-1, 2, 30, 40));
  const std::string plain = e.debug();
  EXPECT_TRUE(plain.starts_with("RectEditor { widget: ")) << plain;
  const usize position = plain.find(", position: ");
  // Searching from `position` onward checks the order as well: a size written before the position
  // is not found.
  const usize size = plain.find(", size: ", position);
  ASSERT_NE(position, std::string::npos) << plain;
  ASSERT_NE(size, std::string::npos) << plain;
  EXPECT_TRUE(plain.ends_with(", value: Rect { position: [[-1, 2]], size: [[30, 40]] } }")) << plain;

  const std::string alternate = e.debug(true);
  EXPECT_TRUE(alternate.starts_with("RectEditor {\n    widget: ")) << alternate;
  EXPECT_NE(alternate.find("\n    value: Rect {\n"), std::string::npos) << alternate;
  EXPECT_NE(alternate, plain);
}

// ---- End to end ----------------------------------------------------------------------------------

TEST(RectEditorEndToEnd, ACellTypedThroughTheKeyboardAfterARequestKeepsTheOtherThreeNumbers) {
  pointer_test::PointerUi p(glm::vec2(400.0f, 200.0f));
  const Handle<UiNode> h = RectEditorBuilder<u32>(WidgetBuilder().with_width(300.0f)).build(BuildContext(p.ui));
  ui_test::link(p.ui, h, p.ui.root_canvas);
  p.settle();
  // The request comes before the typing, so the cells must already show 10, 20, 30 and 40 when the
  // width is edited.
  p.ui.send(h, rect_message(Rect<u32>(10, 20, 30, 40)));
  p.settle();

  // The width cell's text box: click into it, replace its text and press Enter.
  const auto& editor = *p.ui.try_get_of<RectEditor<u32>>(h);
  const auto* size_row = p.ui.try_get_of<VecEditor<u32, 2>>(editor.size.get());
  const auto* width = p.ui.try_get_of<NumericUpDown<u32>>(size_row->fields[0]);
  const Handle<UiNode> box = width->field.get().transmute<UiNode>();
  EXPECT_EQ(editors_test::shown_text(p.ui, box), "30");
  p.click_at(p.centre_of(box));
  // The press carries the typed text and the release carries none, so a character is entered once.
  const auto key = [&](KeyCode code, std::string text = "") {
    p.ui.process_os_event(UiInputEvent::KeyboardInput{code, ButtonState::Pressed, text});
    p.ui.process_os_event(UiInputEvent::KeyboardInput{code, ButtonState::Released, ""});
  };
  // End puts the caret behind "30", two backspaces empty the box, two fives make "55" and Enter
  // commits it.
  key(KeyCode::End);
  key(KeyCode::Backspace);
  key(KeyCode::Backspace);
  key(KeyCode::Digit5, "5");
  key(KeyCode::Digit5, "5");
  key(KeyCode::Enter);
  std::vector<std::string> answers;
  // Handling a message can queue work for a later update, so several passes are run and each is
  // polled until empty. Only the editor's own reports are collected.
  for (int i = 0; i < 4; ++i) {
    p.ui.update(p.ui.screen_size, 0.0f);
    while (auto m = p.ui.poll_message()) {
      if (m->is_from(h) && m->data<RectEditorMessage<u32>>() != nullptr) answers.push_back(m->payload().fmt());
    }
  }
  // There is a single answer for the whole edit: the emptied box and the lone "5" on the way to
  // "55" are not reported.
  EXPECT_EQ(answers, (std::vector<std::string>{"Value(Rect { position: [[10, 20]], size: [[55, 40]] })"}));
}

}  // namespace
}  // namespace torvu::rect_test
