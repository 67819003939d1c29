// An inspector over a record of numbers, vectors, a rotation, a matrix, a range and a rectangle,
// driven through the user interface's input: one typed edit gives one change record carrying the
// whole new value, the owner's applied change synchronises back silently, and a read-only field
// cannot be edited.
#include <gtest/gtest.h>

// The value editors' support first: the inspector's reads the text box's header through it.
#include "inspector/value_editors_test_support.hpp"
#include "inspector/driven_inspector.hpp"

namespace torvu::value_editors_e2e_test {
namespace {


struct Shapes {
  f32 ratio = 0.5f;
  glm::vec3 position{1.0f, 2.0f, 3.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::mat2 transform{1.0f};
  Range<i32> span{0, 10};
  Rect<f32> area{0.0f, 0.0f, 10.0f, 20.0f};
  i32 locked = 3;

  TORVU_REFLECT(Shapes, "value_editors_test::Shapes", "torvu-ui",
                TORVU_FIELD(ratio).display_name("Ratio").min(0.0).max(1.0).step(0.1).precision(2),
                TORVU_FIELD(position).display_name("Position").min(-100.0).max(100.0),
                TORVU_FIELD(rotation).display_name("Rotation"), TORVU_FIELD(transform).display_name("Transform"),
                TORVU_FIELD(span).display_name("Span"), TORVU_FIELD(area).display_name("Area"),
                TORVU_FIELD(locked).display_name("Locked").read_only())
};

struct ShapesInspector : inspector_test::DrivenInspector {
  std::shared_ptr<PropertyEditorDefinitionContainer> registry = PropertyEditorDefinitionContainer::shared_default_editors();
  Shapes shapes;

  ShapesInspector() : DrivenInspector(glm::vec2(800.0f, 600.0f)) { show(ReflectRef::of(shapes), registry); }
  void apply(const PropertyChanged& changed) {
    inspector::Value value = changed.action.object_value()->clone_box();
    ReflectMut::of(shapes).set_field(changed.name, std::move(value).into_box_reflect(),
                                     [](SetFieldResult result) { EXPECT_TRUE(result.has_value()); });
  }
  std::vector<std::string> posted_texts() const {
    std::vector<std::string> out;
    for (const PropertyChanged& p : posted) out.push_back(p.name + " " + p.action.debug());
    return out;
  }
};

TEST(ValueEditorsEndToEnd, ATypedEditIsOneRecordAndTheAppliedValueSyncsBackSilently) {
  ShapesInspector f;
  ASSERT_TRUE(f.context().sync(ReflectRef::of(f.shapes), f.ui, 0, true, nullptr, "").has_value());
  f.settle();
  EXPECT_TRUE(f.posted.empty()) << testing::PrintToString(f.posted_texts());

  f.type_into<f32>(f.editor("ratio"), "0.75");
  ASSERT_EQ(f.posted.size(), 1u) << testing::PrintToString(f.posted_texts());
  EXPECT_EQ(f.posted[0].name, "ratio");
  EXPECT_EQ(*f.posted[0].action.object_value()->downcast<f32>(), 0.75f);
  f.apply(f.posted[0]);
  f.posted.clear();

  // One component of the vector: the record carries the whole vector.
  const auto* row = f.ui.try_get_of<VecEditor<f32, 3>>(f.editor("position"));
  ASSERT_NE(row, nullptr);
  f.type_into<f32>(Handle<UiNode>(row->fields[1]), "-5");
  ASSERT_EQ(f.posted.size(), 1u) << testing::PrintToString(f.posted_texts());
  EXPECT_EQ(f.posted[0].name, "position");
  EXPECT_EQ(*f.posted[0].action.object_value()->downcast<glm::vec3>(), glm::vec3(1.0f, -5.0f, 3.0f));
  f.apply(f.posted[0]);
  f.posted.clear();
  EXPECT_EQ(f.shapes.ratio, 0.75f);
  EXPECT_EQ(f.shapes.position, glm::vec3(1.0f, -5.0f, 3.0f));

  // Synchronising the applied values (and everything else) posts nothing further.
  ASSERT_TRUE(f.context().sync(ReflectRef::of(f.shapes), f.ui, 0, true, nullptr, "").has_value());
  f.settle();
  EXPECT_TRUE(f.posted.empty()) << testing::PrintToString(f.posted_texts());
  EXPECT_EQ(f.ui.try_get_of<NumericUpDown<f32>>(f.editor("ratio"))->value.get(), 0.75f);

  // A change made elsewhere shows up in its editor, again without records.
  f.shapes.span = Range<i32>{4, 2};
  ASSERT_TRUE(f.context().sync(ReflectRef::of(f.shapes), f.ui, 0, true, nullptr, "").has_value());
  f.settle();
  EXPECT_TRUE(f.posted.empty()) << testing::PrintToString(f.posted_texts());
  EXPECT_EQ(f.ui.try_get_of<RangeEditor<i32>>(f.editor("span"))->value.get(), (Range<i32>{4, 2}));
}

TEST(ValueEditorsEndToEnd, AReadOnlyFieldsEditorIsDisabledAndIgnoresInput) {
  ShapesInspector f;
  const Handle<UiNode> locked = f.editor("locked");
  EXPECT_FALSE(f.ui.node(locked).widget().enabled.get());
  EXPECT_TRUE(f.ui.node(f.editor("ratio")).widget().enabled.get());
  f.type_into<i32>(locked, "9");
  EXPECT_TRUE(f.posted.empty()) << testing::PrintToString(f.posted_texts());
  EXPECT_EQ(f.ui.try_get_of<NumericUpDown<i32>>(locked)->value.get(), 3);
}

}  // namespace
}  // namespace torvu::value_editors_e2e_test
