// The plain widgets and the first numeric fields: each table answers as the general builder's.
#include "widget_tables.hpp"

namespace torvu::widget_tables_test {
namespace {

TEST(WidgetTables, FirstThirdAnswersAsTheGeneralBuilders) {
  expect_general_answers_of<0, kFirstSplit>(BuiltWidgetTypes{});
}

}  // namespace
}  // namespace torvu::widget_tables_test
