// The names the collection editors of the default set's 15 element types answer, from the
// library's element list (a new element type gets its row without a test edit).
#include <gtest/gtest.h>

#include "field_rows/library_copy.hpp"
#include "field_rows/unpinned.hpp"
#include "torvu-test/field_rows.hpp"
#include "torvu-texture/texture.hpp"  // style values name their texture handles' type
#include "torvu-ui/inspector/editors/array.hpp"
#include "torvu-ui/inspector/editors/collection_members.hpp"

namespace torvu::ui_collection_field_rows_test {
namespace {
using namespace field_rows;

template <class T>
TypeRow collection_row() {
  return {type_name_v<CollectionEditor<T>>,
          &library_copy<CollectionEditor<T>>,
          {typed("widget", type_name_v<Widget>), typed("add", type_name_v<Handle<Button>>),
           typed("items", type_name_v<std::vector<collection::Item>>),
           typed("panel", type_name_v<Handle<StackPanel>>)},
          {},
          {"remove", "editor_instance", "layer_index", "linked_rows", "name"}};
}

// One row per element type of the default set (inside a test body, `Run` names gtest's member).
std::vector<TypeRow> collection_rows() {
  std::vector<TypeRow> rows;
#define TORVU_COLLECTION_ROW(T) rows.push_back(collection_row<T>());
  TORVU_COLLECTION_EDITOR_ELEMENTS(TORVU_COLLECTION_ROW)
#undef TORVU_COLLECTION_ROW
  return rows;
}

TEST(UiInspectorFieldRows, CollectionEditorsOfEveryElementTypeAnswerOneTable) {
  check_rows(unpinned(collection_rows()));

  // "items" takes a list of rows of any length, and no list of array rows.
  CollectionEditor<glm::dmat4> editor;
  editor.items.resize(2);
  library_reflect(editor).set_field("items", make_reflect_box(std::vector<collection::Item>(5)),
                                   [](SetFieldResult result) {
                                     ASSERT_TRUE(result);
                                     EXPECT_EQ((*result)->as_any_raw().downcast<std::vector<collection::Item>>()->size(), 2u);
                                   });
  library_reflect(editor).set_field("items", make_reflect_box(std::vector<array::Item>(1)), [](SetFieldResult result) {
    ASSERT_FALSE(result);
    EXPECT_EQ(std::get<FieldSetError::WrongValueType>(result.error().error).type_name,
              type_name_v<std::vector<collection::Item>>);
  });
  EXPECT_EQ(editor.items.size(), 5u);
}

}  // namespace
}  // namespace torvu::ui_collection_field_rows_test
