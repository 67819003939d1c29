// Vector and matrix editors read back from saved user interfaces: what a loaded editor takes from
// its cells, cell lists of another length than the editor's, and the members no registry entry
// can rebuild.
#include <gtest/gtest.h>

#include "vec/editor_fixture.hpp"

namespace torvu {
namespace {

using editor_test::EditorUi;
using editor_test::Lines;

// `ui` saved and read back into a new interface, with the widget registry.
std::unique_ptr<UserInterface> saved_and_read(UserInterface& ui) {
  Visitor writer;
  EXPECT_TRUE(ui.visit("Ui", writer).has_value());
  Visitor reader = ui_test::reader_of(writer);
  auto read = std::make_unique<UserInterface>(ui.screen_size);
  const auto result = read->visit("Ui", reader);
  EXPECT_TRUE(result.has_value()) << result.error().to_string();
  return read;
}

std::vector<std::string> answers_of(UserInterface& ui, Handle<UiNode> editor) {
  std::vector<std::string> out;
  while (auto m = ui.poll_message()) {
    if (m->is_from(editor) && m->payload().fmt().starts_with("Value([")) out.push_back(m->payload().fmt());
  }
  return out;
}

TEST(LoadedEditors, ALoadedVectorEditorTakesItsValueAndBoundsFromItsCells) {
  UserInterface ui(glm::vec2(300.0f, 100.0f));
  const Handle<UiNode> h = VecEditorBuilder<f32, 3>(WidgetBuilder{})
                               .with_value({1.0f, 2.0f, 3.0f})
                               .with_min(glm::vec3(0.0f))
                               .with_max(glm::vec3(10.0f))
                               .build(BuildContext(ui));
  ui_test::link(ui, h, ui.root_canvas);
  answers_of(ui, h);
  std::unique_ptr<UserInterface> read = saved_and_read(ui);
  // The saved form holds no vectors: as read, they are the default instance's zeros.
  const auto* loaded = read->try_get_of<VecEditor<f32, 3>>(h);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->value, glm::vec3(0.0f));

  // Cell 1 typed (its text box holds "5" and commits it): the answer keeps the other components as
  // saved, and bounds apply.
  const Handle<UiNode> box = read->try_get_of<NumericUpDown<f32>>(loaded->fields[1].transmute<UiNode>())
                                 ->field.get()
                                 .transmute<UiNode>();
  read->send_handled(box, TextMessage(TextMessage::Text{"5"}));
  read->post(box, TextMessage(TextMessage::Text{"5"}));
  EXPECT_EQ(answers_of(*read, h), (std::vector<std::string>{"Value([[1.0, 5.0, 3.0]])"}));
  read->send(h, VecEditorMessage<f32, 3>({glm::vec3(1.0f, 50.0f, 3.0f)}));
  answers_of(*read, h);
  const auto* after = read->try_get_of<VecEditor<f32, 3>>(h);
  EXPECT_EQ(after->value, glm::vec3(1.0f, 10.0f, 3.0f));
  EXPECT_EQ(after->max, glm::vec3(10.0f));
  EXPECT_EQ(after->step, glm::vec3(1.0f));
}

TEST(LoadedEditors, ALoadedMatrixEditorTakesItsValueFromItsCells) {
  EditorUi<MatrixEditor<2, 2, i32>, i32> e(
      MatrixEditorBuilder<2, 2, i32>(WidgetBuilder{}).with_value(glm::mat<2, 2, i32>(1, 3, 2, 4)));
  // Read back in place, as a default instance would be.
  Visitor writer;
  ASSERT_TRUE(e.get().visit("Editor", writer).has_value());
  MatrixEditor<2, 2, i32>& editor = e.get();
  editor.value = editor.min = editor.max = glm::mat<2, 2, i32>(0);
  Visitor reader = ui_test::reader_of(writer);
  ASSERT_TRUE(editor.visit("Editor", reader).has_value());
  EXPECT_EQ(e.commit(1, "9"),
            (Lines{"To cell1 Value(9)", "From cell1 Value(9)", "To self Value([[1, 3], [9, 4]])",
                   "To cell1 Value(9)", "From self Value([[1, 3], [9, 4]])"}));
  EXPECT_EQ(e.get().value, (glm::mat<2, 2, i32>(1, 3, 9, 4)));
  EXPECT_EQ(e.get().max[1][0], std::numeric_limits<i32>::max());
  EXPECT_EQ(e.get().min[0][1], std::numeric_limits<i32>::min());
}

TEST(LoadedEditors, ACellListOfAnotherLengthIsWalkedOnlyWhereBothHaveCells) {
  // Shorter than N: the component without a cell stays as it is.
  EditorUi<VecEditor<i32, 3>, i32> shorter(VecEditorBuilder<i32, 3>(WidgetBuilder{}).with_value({1, 2, 3}));
  shorter.get().fields.pop_back();
  EXPECT_EQ(shorter.request(glm::ivec3(7, 8, 9)),
            (Lines{"To self Value([[7, 8, 9]])", "To cell0 Value(7)", "To cell1 Value(8)",
                   "From self Value([[7, 8, 9]])", "From cell0 Value(7)", "From cell1 Value(8)",
                   "To self Value([[7, 8, 3]])", "To self Value([[7, 8, 3]])"}));
  EXPECT_EQ(shorter.get().value, glm::ivec3(7, 8, 3));

  // Longer than N: the surplus cells neither report nor receive.
  EditorUi<VecEditor<i32, 2>, i32> longer(VecEditorBuilder<i32, 2>(WidgetBuilder{}).with_value({1, 2}));
  const Handle<UiNode> extra =
      NumericUpDownBuilder<i32>(WidgetBuilder{}).build(BuildContext(longer.ui)).transmute<UiNode>();
  ui_test::link(longer.ui, extra, longer.get().widget.children.back());
  longer.get().fields.push_back(extra.transmute<NumericUpDown<i32>>());
  longer.drain();
  EXPECT_EQ(longer.type_into(2, 40), (Lines{"To cell2 Value(40)", "From cell2 Value(40)"}));
  EXPECT_EQ(longer.request(glm::ivec2(5, 2)),
            (Lines{"To self Value([[5, 2]])", "To cell0 Value(5)", "From self Value([[5, 2]])",
                   "From cell0 Value(5)", "To self Value([[5, 2]])"}));

  // A matrix editor with more cells than elements: nothing is written past the matrix.
  EditorUi<MatrixEditor<2, 2, f32>, f32> matrix(MatrixEditorBuilder<2, 2, f32>(WidgetBuilder{}));
  for (int i = 0; i < 3; ++i) {
    const Handle<UiNode> surplus =
        NumericUpDownBuilder<f32>(WidgetBuilder{}).build(BuildContext(matrix.ui)).transmute<UiNode>();
    ui_test::link(matrix.ui, surplus, matrix.get().widget.children.back());
    matrix.get().fields.push_back(surplus.transmute<NumericUpDown<f32>>());
  }
  matrix.drain();
  EXPECT_EQ(matrix.type_into(5, 3.0f), (Lines{"To cell5 Value(3.0)", "From cell5 Value(3.0)"}));
  EXPECT_EQ(matrix.request(glm::mat2(2.0f)).size(), 8u);
  EXPECT_EQ(matrix.get().value, glm::mat2(2.0f));
  EXPECT_EQ(matrix.cell_widget(4).value.get(), 0.0f);
}

TEST(LoadedEditors, NoRegistryEntryRebuildsAPointerSizedVectorEditorOrAnyMatrixEditor) {
  // Each alone (the pointer-sized cells have no entry either).
  const auto refused = [](auto editor, Uuid uuid) {
    UserInterface ui(glm::vec2(100.0f));
    ui_test::link(ui, ui.add_node(UiNode(std::move(editor))), ui.root_canvas);
    Visitor writer;
    EXPECT_TRUE(ui.visit("Ui", writer).has_value());
    Visitor reader = ui_test::reader_of(writer);
    UserInterface read(glm::vec2(100.0f));
    const auto result = read.visit("Ui", reader);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().to_string(),
              "user defined error: Unknown widget type uuid " + uuid.to_string() + "!");
  };
  refused(VecEditor<isize, 2>(), VecEditor<isize, 2>::kTypeUuid);
  refused(VecEditor<usize, 4>(), VecEditor<usize, 4>::kTypeUuid);
  refused(MatrixEditor<3, 3, f32>(), MatrixEditor<3, 3, f32>::kTypeUuid);
  refused(MatrixEditor<2, 2, i8>(), MatrixEditor<4, 4, i8>::kTypeUuid);
}

}  // namespace
}  // namespace torvu
