// A precision written by name into a numeric field or a scroll bar: stored as given, while the
// text shows a bounded number of places. A unit apart from the editors' rows, as it needs a live
// interface and the numeric field's fixture.
#include <gtest/gtest.h>

#include "field_rows/library_copy.hpp"
#include "numeric/numeric_field_fixture.hpp"
#include "torvu-ui/numeric/numeric_up_down.hpp"
#include "torvu-ui/scroll_bar.hpp"

namespace torvu::ui_editor_field_rows_test {
namespace {
using namespace field_rows;

// A precision written by name is stored as given; the text shows a bounded number of places.
TEST(UiEditorFieldRows, APrecisionSetByNameIsKeptAndItsTextBounded) {
  const usize huge = usize(1) << 62;
  numeric_test::Field<f64> number(NumericUpDownBuilder<f64>(WidgetBuilder()).with_value(0.25));
  number.get().reflect_mut().set_field("precision", make_reflect_box(huge),
                                       [](SetFieldResult result) { EXPECT_TRUE(result); });
  number.request(NumericUpDownMessage<f64>::Value{0.5});
  EXPECT_EQ(number.get().precision.get(), huge);
  EXPECT_EQ(number.text().size(), 2 + kMaxTextPrecision);

  UserInterface ui(glm::vec2(400.0f, 300.0f));
  const Handle<UiNode> bar = ScrollBarBuilder(WidgetBuilder()).show_value(true).with_max(10.0f).build(BuildContext(ui));
  library_reflect(*ui.try_get_of_mut<ScrollBar>(bar))
      .set_field("value_precision", make_reflect_box(huge),
                 [](SetFieldResult result) { EXPECT_TRUE(result); });
  ui.send(bar, ScrollBarMessage(ScrollBarMessage::Value{2.5f}));
  while (ui.poll_message()) {
  }
  const ScrollBar& shown = *ui.try_get_of<ScrollBar>(bar);
  EXPECT_EQ(shown.value_precision.get(), huge);
  EXPECT_EQ(editors_test::shown_text(ui, shown.value_text.get()), "2.5000000000000000");
}

}  // namespace
}  // namespace torvu::ui_editor_field_rows_test
