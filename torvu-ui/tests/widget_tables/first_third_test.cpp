// The plain widgets, the numeric fields and the first editors: each table answers as the general builder's.
#include "widget_tables.hpp"

namespace torvu::widget_tables_test {
namespace {

TEST(WidgetTables, FirstThirdAnswersAsTheGeneralBuilders) {
  expect_general_answers_of<0, kFirstSplit>(BuiltWidgetTypes{});
}

}  // namespace
}  // namespace torvu::widget_tables_test
