// Every member of the range, rectangle and bit-field families: its names, type UUID, reflection,
// copies, component queries and whether the widget registry can make it, and what its registry
// entry makes.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "torvu-test/table_answers.hpp"
#include "torvu-ui/bit/bit_field.hpp"
#include "torvu-ui/constructor.hpp"
#include "torvu-ui/numeric/numeric_up_down.hpp"
#include "torvu-ui/range.hpp"
#include "torvu-ui/rect.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu::scalar_editor_members_test {
namespace {

// The expected answers for one member, written out by hand for the test below. The general
// template has no body, so a type without a specialisation fails to compile and is not skipped.
template <class E>
struct Member;
template <NumericScalar T>
struct Member<RangeEditor<T>> {
  static constexpr std::string_view path = "torvu_ui::range::RangeEditor";
  static constexpr std::string_view group = "Range";
  static constexpr std::string_view variant = "Range Editor";
  static constexpr std::string_view built_name = "Range Editor";
  // The pointer-sized scalars have an identity but no registry entry, so the test expects to find
  // them by name yet not in the widget container.
  static constexpr bool registered = !std::is_same_v<T, isize> && !std::is_same_v<T, usize>;
  static constexpr std::string_view scalar = ScalarTraits<T>::name;
  static std::vector<std::string_view> fields() { return {"widget", "value", "start", "end"}; }
  // A built range editor has both of its number fields. A default-made one need not, which is why
  // this is asked only of the node that the variant built.
  static bool complete(const RangeEditor<T>& e) { return !e.start.get().is_none() && !e.end.get().is_none(); }
};
template <NumericScalar T>
struct Member<RectEditor<T>> {
  static constexpr std::string_view path = "torvu_ui::rect::RectEditor";
  static constexpr std::string_view group = "Rect";
  static constexpr std::string_view variant = "Rect Editor";
  // Empty on purpose: the rectangle editor's variant leaves its node unnamed, while the range
  // editor's names its node.
  static constexpr std::string_view built_name = "";
  static constexpr bool registered = !std::is_same_v<T, isize> && !std::is_same_v<T, usize>;
  static constexpr std::string_view scalar = ScalarTraits<T>::name;
  // The order matters, because the comparison is element by element: here the two row handles come
  // before the value.
  static std::vector<std::string_view> fields() { return {"widget", "position", "size", "value"}; }
  static bool complete(const RectEditor<T>& e) { return !e.position.get().is_none() && !e.size.get().is_none(); }
};
template <BitFieldScalar T>
struct Member<BitField<T>> {
  static constexpr std::string_view path = "torvu_ui::bit::BitField";
  static constexpr std::string_view group = "Bit";
  static constexpr std::string_view variant = "Bit Field";
  static constexpr std::string_view built_name = "";
  static constexpr bool registered = true;
  // The bit field's scalar name comes from the reflector and not from ScalarTraits, which the two
  // editors use.
  static constexpr std::string_view scalar = Reflector<T>::type_name_text;
  static std::vector<std::string_view> fields() { return {"widget", "value"}; }
  // A bit field has no handles to inspect, so the starting value of zero is all there is to check.
  static bool complete(const BitField<T>& f) { return f.value == T(0); }
};

// The names are gathered into a vector because the field list is lent only for the length of the
// callback.
template <class E>
std::vector<std::string_view> field_names(const E& widget) {
  std::vector<std::string_view> names;
  ReflectRef::of(widget).fields_ref([&](std::span<const FieldRef> fields) {
    for (const FieldRef& f : fields) names.push_back(f.descriptor->name);
  });
  return names;
}

TEST(ScalarEditorMembers, EachNamesItselfReflectsCopiesAndIsRegisteredOrNot) {
  WidgetConstructorContainer registry = new_widget_constructor_container();
  usize members = 0;
  usize registered = 0;
  // Called once for each member type. An ASSERT in here ends the check for that type alone and the
  // remaining types still run. `members` is raised before the first ASSERT, so it counts every
  // type visited.
  const auto check = [&]<class E>() {
    using M = Member<E>;
    const std::string name = fmt::format("{}<{}>", M::path, M::scalar);
    SCOPED_TRACE(name);
    ++members;
    E widget;
    EXPECT_EQ(widget.type_name(), name);
    EXPECT_EQ(ReflectRef::of(widget).type_name(), name);
    EXPECT_EQ(ReflectRef::of(widget).assembly_name(), "torvu-ui");
    // The identity table is searched by the full name with its scalar, so two members that differ
    // only in the scalar need separate rows with their own UUIDs.
    const WidgetIdentity* row = find_widget_identity(name);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(widget.id().to_string(), row->uuid);
    EXPECT_EQ(row->registered, M::registered);

    // Reflection: the fields in order, UiNode the one derived type.
    EXPECT_EQ(field_names(widget), M::fields());
    const auto derived = ReflectRef::of(widget).query_derived_types();
    ASSERT_EQ(derived.size(), 1u);
    EXPECT_EQ(derived[0], TypeId::of<UiNode>());
    // Components: the widget itself only, not its base.
    EXPECT_NE(widget.query_component_ref(TypeId::of<E>()), std::nullopt);
    EXPECT_EQ(widget.query_component_ref(TypeId::of<Widget>()), std::nullopt);
    // The same query goes to every member and may succeed for one of them. A bit field of another
    // scalar must not answer as `BitField<i8>`.
    EXPECT_EQ(widget.query_component_mut(TypeId::of<BitField<i8>>()).has_value(),
              (std::is_same_v<E, BitField<i8>>));
    // Copies; `set` takes its own type and hands back any other.
    std::unique_ptr<Control> copy = widget.clone_boxed();
    EXPECT_EQ(copy->id(), E::kTypeUuid);
    ASSERT_TRUE(ReflectRef::of(widget).try_clone_box().has_value());
    ReflectBox own = *ReflectRef::of(widget).try_clone_box();
    EXPECT_TRUE(ReflectMut::of(widget).set(std::move(own)).has_value());
    // The foreign value must never be of the type under test: `BitField<u8>` serves for all
    // members except `BitField<u8>` itself, which gets `BitField<i8>`.
    ReflectBox other = std::is_same_v<E, BitField<u8>> ? make_reflect_box(BitField<i8>()) : make_reflect_box(BitField<u8>());
    const auto refused = ReflectMut::of(widget).set(std::move(other));
    ASSERT_FALSE(refused.has_value());
    EXPECT_NE(refused.error().type_id(), TypeId::of<E>());

    auto map = registry.map();
    const auto entry = map->find(E::kTypeUuid);
    const bool held = entry != map->end();
    EXPECT_EQ(held, M::registered);
    // Members that are not registered are finished here, since the rest examines the registry
    // entry.
    if (!held) return;
    ++registered;
    EXPECT_EQ(entry->second.group, M::group);
    EXPECT_EQ(entry->second.assembly_name, "torvu-ui");
    ASSERT_EQ(entry->second.variants.size(), 1u);
    EXPECT_EQ(entry->second.variants[0].name, fmt::format("{}<{}>", M::variant, M::scalar));

    // The variant builds a complete widget, twice two nodes; the default instance is a shell.
    UserInterface ui(glm::vec2(100.0f));
    // Building twice in one interface must give two separate nodes, so the constructor may not
    // hand out a shared one.
    const auto made = entry->second.variants[0].constructor(ui);
    const auto again = entry->second.variants[0].constructor(ui);
    ASSERT_NE(made.as_handle(), nullptr);
    ASSERT_NE(again.as_handle(), nullptr);
    EXPECT_NE(*made.as_handle(), *again.as_handle());
    const UiNode& node = ui.node(*made.as_handle());
    EXPECT_EQ(node.name(), M::built_name);
    ASSERT_NE(node.template cast<E>(), nullptr);
    EXPECT_TRUE(M::complete(*node.template cast<E>()));
    const UiNode fresh = entry->second.default_constructor();
    ASSERT_NE(fresh.template cast<E>(), nullptr);
    // The default instance is not in any interface, so its widget has no handle yet.
    EXPECT_EQ(fresh.widget().handle, Handle<UiNode>::NONE);
  };
  for_each_type(RangeEditorTypes{}, check);
  for_each_type(RectEditorTypes{}, check);
  for_each_type(BitFieldTypes{}, check);
  EXPECT_EQ(members, 32u);
  // The four missing from the 32 are isize and usize in the range family and again in the
  // rectangle family.
  EXPECT_EQ(registered, 28u);
}

// Each member's table lists, finds, writes, copies and releases its fields as the table the
// general builder makes from the member's own declaration would.
TEST(ScalarEditorMembers, EachTableAnswersAsItsDeclaredFieldsDo) {
  using table_answers::record_answers;
  using table_answers::typed_record_table;
  for_each_type(type_list_concat<RangeEditorTypes, RectEditorTypes, BitFieldTypes>{}, [&]<class E>() {
    SCOPED_TRACE(std::string(type_name_v<E>));
    // The answers are compared and not the tables' addresses, so the two tables may be separate
    // objects as long as they behave alike.
    EXPECT_EQ(record_answers<E>(reflect_vtable<E>), record_answers<E>(typed_record_table<E>()));
  });
}

TEST(ScalarEditorMembers, MessagesOfOneScalarTypeAreNotAnothers) {
  const UiMessage range = UiMessage::to_widget(Handle<UiNode>(1, 1), RangeEditorMessage<u32>(RangeEditorMessage<u32>::Value{{1, 2}}));
  EXPECT_NE(range.data<RangeEditorMessage<u32>>(), nullptr);
  // i32 has the same size as u32 and the value would fit, but payloads are matched by exact type,
  // so the lookup gives null.
  EXPECT_EQ(range.data<RangeEditorMessage<i32>>(), nullptr);
  EXPECT_EQ(range.data<RangeEditorMessage<usize>>(), nullptr);
  const UiMessage bits = UiMessage::to_widget(Handle<UiNode>(1, 1), BitFieldMessage<i8>(BitFieldMessage<i8>::Value{1}));
  EXPECT_EQ(bits.data<BitFieldMessage<u8>>(), nullptr);
  // The two messages go to different nodes and one payload is a clone, yet they compare equal:
  // only the content of the payload counts, not its destination or address.
  EXPECT_TRUE(bits.payload().compare(*UiMessage::to_widget(Handle<UiNode>(2, 1), BitFieldMessage<i8>(BitFieldMessage<i8>::Value{1})).payload().clone_box()));
  EXPECT_FALSE(bits.payload().need_perform_layout());
}

}  // namespace
}  // namespace torvu::scalar_editor_members_test
