// The other numeric fields, the composite widgets and the vector editors: each table answers as the
// general builder's.
#include "widget_tables.hpp"

namespace torvu::widget_tables_test {
namespace {

TEST(WidgetTables, MiddleThirdAnswersAsTheGeneralBuilders) {
  expect_general_answers_of<kFirstSplit, kSecondSplit>(BuiltWidgetTypes{});
}

}  // namespace
}  // namespace torvu::widget_tables_test
