// The matrix editors and the editor families after them, to the end of the list: each table answers
// as the general builder's.
#include "widget_tables.hpp"

namespace torvu::widget_tables_test {
namespace {

TEST(WidgetTables, LastThirdAnswersAsTheGeneralBuilders) {
  expect_general_answers_of<kSecondSplit, kBuiltCount>(BuiltWidgetTypes{});
}

}  // namespace
}  // namespace torvu::widget_tables_test
