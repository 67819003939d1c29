// The rest of the list, to its end: each table answers as the general builder's.
#include "widget_tables.hpp"

namespace torvu::widget_tables_test {
namespace {

TEST(WidgetTables, LastThirdAnswersAsTheGeneralBuilders) {
  expect_general_answers_of<kSecondSplit, kBuiltCount>(BuiltWidgetTypes{});
}

}  // namespace
}  // namespace torvu::widget_tables_test
