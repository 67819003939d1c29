// Every member of the vector and matrix editor families: its type name, type UUID and whether the
// widget registry can make it, and the registry entries of those it can.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <glm/gtc/type_ptr.hpp>

#include "torvu-ui/constructor.hpp"
#include "torvu-ui/matrix/matrix_editor.hpp"
#include "torvu-ui/user_interface.hpp"
#include "torvu-ui/vec/vec_editor.hpp"

namespace torvu {
namespace {

// Runs the same checks on each type of two type lists, VecEditorTypes and MatrixEditorTypes, by
// handing a templated lambda to for_each_type. The Member specialisations work out the expected
// name and registry status from the template arguments. The first test compares them with the
// editor itself, the identity table and the widget registry. The second test numbers two editors
// with fill, copies and swaps them, and compares the results part by part with expect_parts.
template <class E>
struct Member;
template <NumericScalar T, usize N>
struct Member<VecEditor<T, N>> {
  static std::string name() {
    return fmt::format("torvu_ui::vec::VecEditor<{}, {}>", ScalarTraits<T>::name, N);
  }
  // Goes by type identity: if isize were an alias of another scalar, that scalar would count as
  // unregistered too.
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
    // Counted ahead of the first ASSERT, which returns from this lambda alone: a type that fails
    // is still counted and the walk goes on to the next.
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
    // For VecEditor<f32, 3> this cuts "torvu_ui::vec::" from the full name, and the comparison
    // then swaps "VecEditor" for "Vec Editor", giving "Vec Editor<f32, 3>".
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

// The node's copy, the reflected copy and the reflected set each take every part of the editor: its
// widget, cells, every element of the value, bounds and step, and the loaded flag.
template <class E>
void fill(E& editor, std::string_view name, usize base, bool loaded) {
  using T = typename decltype(E::value)::value_type;
  editor.widget.name = ImmutableString(name);
  const std::array<T*, 4> parts{glm::value_ptr(editor.value), glm::value_ptr(editor.min),
                                glm::value_ptr(editor.max), glm::value_ptr(editor.step)};
  // Counts scalars for vectors and matrices alike, 3 for a three-component vector and 4 for a 2x2
  // matrix, so the flat pointers above can be filled by one loop.
  constexpr usize kElements = sizeof(editor.value) / sizeof(T);
  for (usize part = 0; part < 4; ++part) {
    // The step of 20 keeps the parts apart for up to 16 elements. The highest number, with base 2
    // in a 4x4 matrix, is 2 + 60 + 15 = 77, which still fits i8.
    for (usize i = 0; i < kElements; ++i) parts[part][i] = static_cast<T>(base + 20 * part + i);
  }
  editor.take_from_cells = loaded;
}

template <class E>
void expect_parts(const E& got, const E& want, std::string_view what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(got.widget.name, want.widget.name);
  EXPECT_EQ(got.fields, want.fields);
  EXPECT_EQ(got.value, want.value);
  EXPECT_EQ(got.min, want.min);
  EXPECT_EQ(got.max, want.max);
  EXPECT_EQ(got.step, want.step);
  EXPECT_EQ(got.take_from_cells, want.take_from_cells);
}

TEST(EditorMembers, EachCopiesAndSwapsEveryPart) {
  const auto check = [&]<class E>() {
    SCOPED_TRACE(Member<E>::name());
    using Cell = typename decltype(E::fields)::value_type;
    E first;
    fill(first, "first", 1, true);
    // There is no interface here, so the handles are only compared, never resolved. The two lists
    // also differ in length.
    first.fields = {Cell(4, 1), Cell(5, 2)};
    E second;
    fill(second, "second", 2, false);
    second.fields = {Cell(7, 3)};
    // Kept as the reference, because the set below overwrites first.
    const E first_kept = first;
    const E second_kept = second;

    // Called through the base class, as a holder of a Control would; the cast below then proves
    // that the copy has the full editor type.
    const std::unique_ptr<Control> node_copy = static_cast<const Control&>(first).clone_boxed();
    ASSERT_NE(node_copy, nullptr);
    const E* node_copied = dynamic_cast<const E*>(node_copy.get());
    ASSERT_NE(node_copied, nullptr);
    expect_parts(*node_copied, first_kept, "node copy");

    std::optional<ReflectBox> reflected_copy = ReflectRef::of(first).try_clone_box();
    ASSERT_TRUE(reflected_copy.has_value());
    auto reflected = std::move(*reflected_copy).into_any().template downcast<E>();
    ASSERT_TRUE(reflected.has_value());
    expect_parts(**reflected, first_kept, "reflected copy");

    // A successful set returns the former contents in a box, so both sides of the exchange can be
    // checked.
    SetResult taken = ReflectMut::of(first).set(make_reflect_box(E(second)));
    ASSERT_TRUE(taken.has_value());
    expect_parts(first, second_kept, "after set");
    auto previous = std::move(*taken).into_any().template downcast<E>();
    ASSERT_TRUE(previous.has_value());
    expect_parts(**previous, first_kept, "given back");
  };
  for_each_type(VecEditorTypes{}, check);
  for_each_type(MatrixEditorTypes{}, check);
}

}  // namespace
}  // namespace torvu
