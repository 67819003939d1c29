// Every member of the vector and matrix editor families: its type name, type UUID and whether the
// widget registry can make it, and the registry entries of those it can.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "torvu-ui/constructor.hpp"
#include "torvu-ui/matrix/matrix_editor.hpp"
#include "torvu-ui/user_interface.hpp"
#include "torvu-ui/vec/vec_editor.hpp"

namespace torvu {
namespace {

template <class E>
struct Member;
template <NumericScalar T, usize N>
struct Member<VecEditor<T, N>> {
  static std::string name() {
    return fmt::format("torvu_ui::vec::VecEditor<{}, {}>", ScalarTraits<T>::name, N);
  }
  static bool registered() { return !std::is_same_v<T, isize> && !std::is_same_v<T, usize>; }
};
template <usize R, usize C, NumericScalar T>
struct Member<MatrixEditor<R, C, T>> {
  static std::string name() {
    return fmt::format("torvu_ui::matrix::MatrixEditor<{}, {}, {}>", R, C, ScalarTraits<T>::name);
  }
  static bool registered() { return false; }
};

TEST(EditorMembers, EachNamesItselfAnswersItsUuidAndIsRegisteredOrNot) {
  WidgetConstructorContainer registry = new_widget_constructor_container();
  usize members = 0;
  usize registered = 0;
  const auto check = [&]<class E>() {
    SCOPED_TRACE(Member<E>::name());
    ++members;
    const E editor;
    EXPECT_EQ(editor.type_name(), Member<E>::name());
    EXPECT_EQ(ReflectRef::of(editor).type_name(), Member<E>::name());
    const WidgetIdentity* row = find_widget_identity(Member<E>::name());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(editor.id().to_string(), row->uuid);
    EXPECT_EQ(row->registered, Member<E>::registered());
    auto map = registry.map();
    const auto entry = map->find(E::kTypeUuid);
    const bool held = entry != map->end();
    // A matrix editor's UUID is shared by its orders, and none is held.
    EXPECT_EQ(held, Member<E>::registered());
    if (!held) return;
    ++registered;
    EXPECT_EQ(entry->second.group, "Vector");
    EXPECT_EQ(entry->second.assembly_name, "torvu-ui");
    ASSERT_EQ(entry->second.variants.size(), 1u);
    const std::string variant = Member<E>::name().substr(std::string_view("torvu_ui::vec::").size());
    EXPECT_EQ(entry->second.variants[0].name,
              "Vec Editor" + variant.substr(std::string_view("VecEditor").size()));

    // The variant builds a ready editor named "Vec Editor"; the default instance is empty.
    UserInterface ui(glm::vec2(100.0f));
    const auto made = entry->second.variants[0].constructor(ui);
    ASSERT_NE(made.as_handle(), nullptr);
    const UiNode& node = ui.node(*made.as_handle());
    EXPECT_EQ(node.name(), "Vec Editor");
    EXPECT_FALSE(node.template cast<E>()->fields.empty());
    const UiNode fresh = entry->second.default_constructor();
    EXPECT_TRUE(fresh.template cast<E>()->fields.empty());
  };
  for_each_type(VecEditorTypes{}, check);
  for_each_type(MatrixEditorTypes{}, check);
  EXPECT_EQ(members, 72u);
  EXPECT_EQ(registered, 30u);
  EXPECT_EQ((MatrixEditor<2, 2, u16>::kTypeUuid), (MatrixEditor<4, 4, u16>::kTypeUuid));
  EXPECT_NE((VecEditor<u16, 2>::kTypeUuid), (VecEditor<u16, 4>::kTypeUuid));
}

}  // namespace
}  // namespace torvu
