// The names the enumeration editors of all 45 edited types answer, from the library's two type
// lists.
#include <gtest/gtest.h>

#include "field_rows/library_copy.hpp"
#include "field_rows/unpinned.hpp"
#include "torvu-test/field_rows.hpp"
#include "torvu-ui/inspector/editors/enumeration_members.hpp"
#include "torvu-ui/inspector/editors/enumeration_optional.hpp"
#include "torvu-ui/inspector/mod.hpp"

namespace torvu::ui_enumeration_field_rows_test {
namespace {
using namespace field_rows;

template <class T>
TypeRow enumeration_row() {
  return {type_name_v<EnumPropertyEditor<T>>,
          &unlisted_copy<EnumPropertyEditor<T>>,
          {typed("widget", type_name_v<Widget>), typed("variant_selector", type_name_v<Handle<UiNode>>),
           typed("inspector", type_name_v<Handle<Inspector>>)},
          {},
          // The edited value and the editor's own state are no fields.
          {"value", "editor_definition", "definition_container", "environment", "layer_index", "filter",
           "name_column_width", "context", "Some@0", "None@0"}};
}

TEST(UiInspectorFieldRows, EnumerationEditorsOfAllEditedTypesAnswerOneTable) {
  std::vector<TypeRow> rows;
  for_each_type(EnumerationEditorValues{}, [&]<class T>() { rows.push_back(enumeration_row<T>()); });
  for_each_type(OptionalEditorElements{}, [&]<class E>() { rows.push_back(enumeration_row<std::optional<E>>()); });
  EXPECT_EQ(rows.size(), EnumerationEditorValues::size + OptionalEditorElements::size);
  check_rows(unpinned(std::move(rows)));
}

}  // namespace
}  // namespace torvu::ui_enumeration_field_rows_test
