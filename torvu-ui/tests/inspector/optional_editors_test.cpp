// The enumeration editors of optional values: the 32 members' alternatives and payloads, an
// optional number edited through its nested row, payloads without an editor, the node handle's
// release warning, and the mends (an index past "Some", a read-only field's list).
#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

#include "torvu-ui/text_box.hpp"
#include "inspector/enumeration_table_support.hpp"
#include "inspector/inspector_test_support.hpp"
#include "torvu-core/log.hpp"
#include "torvu-ui/dropdown_list.hpp"
#include "torvu-ui/inspector/editors/enumeration_impl.hpp"
#include "torvu-ui/inspector/editors/enumeration_optional.hpp"
#include "torvu-ui/numeric/numeric_up_down.hpp"

namespace torvu {
namespace optional_editors_test {

struct Optionals {
  std::optional<f32> value;
  std::optional<SelectionRange> selection = SelectionRange{};
  std::optional<FontResource> font = OptionalPayload<FontResource>::make();
  std::optional<bool> locked = true;
  TORVU_REFLECT(Optionals, "optional_test::Optionals", "torvu-ui", TORVU_FIELD(value).display_name("Value"),
                TORVU_FIELD(selection).display_name("Selection"), TORVU_FIELD(font).display_name("Font"),
                TORVU_FIELD(locked).display_name("Locked").read_only())
};

namespace {

// The bytes of a value, for comparing zeros bit for bit.
template <class T>
bool same_bits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

std::vector<std::string> warnings(const std::shared_ptr<LogReceiver>& log) {
  std::vector<std::string> out;
  while (auto m = log->try_recv()) {
    if (m->level == LogLevel::Warning) out.push_back(m->text);
  }
  return out;
}

TEST(OptionalMembers, AlternativesPayloadsAndKeys) {
  const auto registry = PropertyEditorDefinitionContainer::shared_default_editors();
  usize members = 0;
  for_each_type(OptionalEditorElements{}, [&]<class X>() {
    using T = std::optional<X>;
    SCOPED_TRACE(std::string(type_name_v<T>));
    const auto definition = EnumPropertyEditorDefinition<T>::new_optional();
    const EnumVariantFunctions<T>& functions = definition.functions;
    EXPECT_EQ(functions.variant_names(), (std::vector<std::string>{"None", "Some"}));
    const T absent = functions.make_variant(0);
    const T present = functions.make_variant(1);
    EXPECT_FALSE(absent.has_value());
    ASSERT_TRUE(present.has_value());
    EXPECT_EQ(functions.variant_index(absent), 0u);
    EXPECT_EQ(functions.variant_index(present), 1u);
    if constexpr (std::is_arithmetic_v<X> || std::is_same_v<X, Vector2<f32>>) {
      EXPECT_TRUE(same_bits(*present, X{}));
    } else if constexpr (requires { X{}.position; }) {
      EXPECT_TRUE(same_bits(*present, X{}));
    }
    // Registered under the optional type, not the element's.
    const auto found = registry->definition_of(TypeId::of<T>());
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->value_type_id(), TypeId::of<T>());
    EXPECT_NE(dynamic_cast<const EnumPropertyEditorDefinition<T>*>(found.get()), nullptr);
    // The table the editors view the field through, taken from the unit that makes it, is the
    // optional type's own.
    EXPECT_EQ(&EnumValueTable<T>::get(), &reflect_vtable<T>);
    // The editor type's name and UUID are its identity row's.
    const WidgetIdentity* identity = find_widget_identity(EnumEditorIdentity<T>::type_name);
    ASSERT_NE(identity, nullptr);
    EXPECT_EQ(EnumPropertyEditor<T>::kTypeUuid.to_string(), identity->uuid);
    ++members;
  });
  EXPECT_EQ(members, 32u);
}

// Each optional member's editor table answers as the general builder's table of the editor's
// declared fields would.
TEST(OptionalMembers, EditorTablesAnswerAsTheirDeclaredFieldsDo) {
  for_each_type(OptionalEditorElements{}, [&]<class X>() {
    using E = EnumPropertyEditor<std::optional<X>>;
    SCOPED_TRACE(std::string(type_name_v<E>));
    const std::vector<std::string> answers = enumeration_table_test::table_answers<E>(reflect_vtable<E>);
    EXPECT_EQ(answers, enumeration_table_test::table_answers<E>(enumeration_table_test::typed_table<E>()));
    EXPECT_NE(std::find(answers.begin(), answers.end(), "set functions true true"), answers.end());
  });
}

TEST(OptionalMembers, ParticularPayloadsAndPresentZeros) {
  const auto index_of = []<class X>(std::optional<X> value) {
    return EnumPropertyEditorDefinition<std::optional<X>>::new_optional().functions.variant_index(value);
  };
  // Present zeros, false and the first cursor are present like any other value.
  EXPECT_EQ(index_of(std::optional<bool>(false)), 1u);
  EXPECT_EQ(index_of(std::optional<char32_t>(U'\0')), 1u);
  EXPECT_EQ(index_of(std::optional<i32>(0)), 1u);
  EXPECT_EQ(index_of(std::optional<CursorIcon>(CursorIcon::Default)), 1u);
  EXPECT_EQ(index_of(std::optional<Rect<f32>>(Rect<f32>{})), 1u);
  EXPECT_EQ(index_of(std::optional<f64>()), 0u);

  const auto some = []<class X>(std::type_identity<X>) {
    return *EnumPropertyEditorDefinition<std::optional<X>>::new_optional().functions.make_variant(1);
  };
  EXPECT_EQ(some(std::type_identity<bool>{}), false);
  EXPECT_EQ(some(std::type_identity<CursorIcon>{}), CursorIcon::Default);
  EXPECT_EQ(some(std::type_identity<Brush>{}), Brush::solid(Color::opaque(255, 255, 255)));
  EXPECT_TRUE(std::signbit(some(std::type_identity<f32>{})) == false);

  // A font: embedded, loaded, without pages; each call a resource of its own.
  const FontResource font = some(std::type_identity<FontResource>{});
  const FontResource other = some(std::type_identity<FontResource>{});
  EXPECT_EQ(font.kind(), ResourceKind::Embedded);
  EXPECT_TRUE(font.is_ok());
  EXPECT_EQ(font.data_ref()->page_size, 0u);
  EXPECT_NE(font.resource_uuid(), other.resource_uuid());

  // A node handle: empty, a record of its own; letting go of it removes no node and logs the
  // no-sender warning once per record, when its last holder goes (the log keeps the line's end).
  UserInterface ui(glm::vec2(100.0f, 100.0f));
  const usize nodes = ui.nodes().alive_count();
  auto log = Log::add_listener();
  const std::string warning = "There's no message sender for shared handle 0:0. The object won't be destroyed.\n";
  {
    const RcUiNodeHandle handle = some(std::type_identity<RcUiNodeHandle>{});
    const RcUiNodeHandle second = some(std::type_identity<RcUiNodeHandle>{});
    EXPECT_EQ(handle.handle(), Handle<UiNode>::NONE);
    EXPECT_FALSE(handle.same_record(second));
    EXPECT_EQ(handle.use_count(), 1u);
    {
      const RcUiNodeHandle holder = handle;  // a second holder of the first record
      EXPECT_EQ(handle.use_count(), 2u);
    }
    EXPECT_TRUE(warnings(log).empty());
  }
  while (ui.poll_message()) {
  }
  EXPECT_EQ(ui.nodes().alive_count(), nodes);
  EXPECT_EQ(warnings(log), (std::vector<std::string>{warning, warning}));

  // A present value holding one: choosing "None" over it releases the record, with one warning.
  {
    std::optional<RcUiNodeHandle> value = some(std::type_identity<RcUiNodeHandle>{});
    value = EnumPropertyEditorDefinition<std::optional<RcUiNodeHandle>>::new_optional().functions.make_variant(0);
    EXPECT_EQ(warnings(log), (std::vector<std::string>{warning}));
  }
  EXPECT_TRUE(warnings(log).empty());

  // A blank widget's record (empty, never read) still says nothing.
  { const RcUiNodeHandle blank = RcUiNodeHandle::unattached(); }
  EXPECT_TRUE(warnings(log).empty());
}

// A blank record given a warning one through reflection takes its flag with its handle: the
// blank values handed back go silently, the record now held warns when it goes.
TEST(OptionalMembers, AReflectedExchangeMovesTheWarningWithTheRecord) {
  auto log = Log::add_listener();
  {
    RcUiNodeHandleInner held;  // a blank widget's record
    auto offered = std::make_unique<RcUiNodeHandleInner>();
    offered->warns_when_empty = true;
    {
      const SetResult previous = Reflector<RcUiNodeHandleInner>::set(held, ReflectBox(std::move(offered)));
      ASSERT_TRUE(previous.has_value());
    }
    EXPECT_TRUE(warnings(log).empty());
    EXPECT_TRUE(held.warns_when_empty);
  }
  EXPECT_EQ(warnings(log),
            (std::vector<std::string>{"There's no message sender for shared handle 0:0. The object won't be destroyed.\n"}));
}

TEST(OptionalMembersDeathTest, MakingAnAlternativePastSomeStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH((void)EnumPropertyEditorDefinition<std::optional<u8>>::new_optional().functions.make_variant(2),
               "internal error: entered unreachable code");
}

// ---- In an inspector ---------------------------------------------------------------------------

struct Fixture {
  UserInterface ui{glm::vec2(800.0f, 600.0f)};
  std::shared_ptr<PropertyEditorDefinitionContainer> registry = PropertyEditorDefinitionContainer::shared_default_editors();
  Optionals record;
  Handle<UiNode> inspector;
  std::vector<PropertyChanged> posted;

  void build() {
    BuildContext ctx(ui);
    InspectorContext context = InspectorContext::from_object(
        InspectorContextArgs{.object = ReflectRef::of(record), .ctx = ctx, .definition_container = registry});
    inspector = InspectorBuilder(WidgetBuilder()).with_context(std::move(context)).build(ctx);
    EXPECT_TRUE(ui.link_nodes(inspector, ui.root_canvas).has_value());
    pump();
    posted.clear();
  }
  const ContextEntry& entry(std::string_view name) const {
    const ContextEntry* found = ui.try_get_of<Inspector>(inspector)->context.find_property_editor(name);
    EXPECT_NE(found, nullptr) << name;
    return *found;
  }
  template <class X>
  const EnumPropertyEditor<std::optional<X>>& editor(std::string_view name) const {
    return *ui.try_get_of<EnumPropertyEditor<std::optional<X>>>(entry(name).editor);
  }
  template <class X>
  const InspectorContext& nested(std::string_view name) const {
    return ui.try_get_of<Inspector>(editor<X>(name).inspector)->context;
  }
  template <class X>
  usize nested_rows(std::string_view name) const {
    return ui.node(nested<X>(name).stack_panel).children().size();
  }
  void pump() {
    while (auto m = ui.poll_message()) {
      if (m->destination() != inspector || m->direction() != MessageDirection::FromWidget) continue;
      if (const InspectorMessage* report = m->data<InspectorMessage>()) {
        if (const auto* changed = report->as<InspectorMessage::PropertyChanged>()) posted.push_back(changed->changed);
      }
    }
  }
  void pick(Handle<UiNode> selector, usize index) {
    ui.send(selector, DropdownListMessage(DropdownListMessage::Selection{index}));
    pump();
  }
};

TEST(OptionalEditor, AnOptionalNumberPickedAndEdited) {
  Fixture f;
  f.build();
  const auto& editor = f.editor<f32>("value");
  EXPECT_EQ(f.nested_rows<f32>("value"), 0u);
  EXPECT_EQ(f.ui.try_get_of<DropdownList>(editor.variant_selector)->selection.get(), std::optional<usize>(0));

  // "Some": one row "0" for "Some@0", a numeric editor; the record carries a present +0.0.
  f.pick(editor.variant_selector, 1);
  ASSERT_EQ(f.posted.size(), 1u);
  EXPECT_EQ(f.posted[0].name, "value");
  ASSERT_NE(f.posted[0].action.object_value(), nullptr);
  const auto* made = f.posted[0].action.object_value()->downcast<std::optional<f32>>();
  ASSERT_NE(made, nullptr);
  ASSERT_TRUE(made->has_value());
  EXPECT_TRUE(same_bits(**made, 0.0f));
  ASSERT_EQ(f.nested<f32>("value").entries.size(), 1u);
  const ContextEntry& payload = f.nested<f32>("value").entries[0];
  EXPECT_EQ(payload.name, "Some@0");
  EXPECT_EQ(payload.display_name, "0");
  ASSERT_NE(f.ui.try_get_of<NumericUpDown<f32>>(payload.editor), nullptr);

  // An edit of the payload: the field's change wrapping the payload's.
  f.posted.clear();
  f.ui.send(payload.editor, NumericUpDownMessage<f32>(NumericUpDownMessage<f32>::Value{2.5f}));
  f.pump();
  ASSERT_EQ(f.posted.size(), 1u);
  EXPECT_EQ(f.posted[0].name, "value");
  const PropertyChanged* inner = f.posted[0].action.inspectable_action();
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->name, "Some@0");
  ASSERT_NE(inner->action.object_value(), nullptr);
  EXPECT_EQ(*inner->action.object_value()->downcast<f32>(), 2.5f);

  // "None": an absent value, no rows.
  f.posted.clear();
  f.pick(editor.variant_selector, 0);
  ASSERT_EQ(f.posted.size(), 1u);
  ASSERT_NE(f.posted[0].action.object_value(), nullptr);
  EXPECT_FALSE(f.posted[0].action.object_value()->downcast<std::optional<f32>>()->has_value());
  EXPECT_EQ(f.nested_rows<f32>("value"), 0u);
}

TEST(OptionalEditor, PayloadsWithoutAnEditorShowTheMissingEditorRow) {
  Fixture f;
  f.build();
  // One row each, without an editor entry; its text names the missing editor.
  EXPECT_EQ(f.nested_rows<SelectionRange>("selection"), 1u);
  EXPECT_TRUE(f.nested<SelectionRange>("selection").entries.empty());
  EXPECT_EQ(f.nested_rows<FontResource>("font"), 1u);
  EXPECT_TRUE(f.nested<FontResource>("font").entries.empty());
  const Handle<UiNode> row = f.ui.node(f.nested<SelectionRange>("selection").stack_panel).children()[0];
  ASSERT_EQ(f.ui.node(row).children().size(), 2u);
  EXPECT_EQ(inspector_test::text_of(f.ui, f.ui.node(row).children()[0]), "0");
  EXPECT_EQ(inspector_test::text_of(f.ui, f.ui.node(row).children()[1]),
            "Property Editor Is Missing For Type torvu_ui::text_box::SelectionRange!");
  // "None" empties it.
  f.pick(f.editor<SelectionRange>("selection").variant_selector, 0);
  EXPECT_EQ(f.nested_rows<SelectionRange>("selection"), 0u);
}

// ---- Mends -------------------------------------------------------------------------------------

TEST(OptionalEditorMends, AnAlternativePastSomeIsIgnoredAndAReadOnlyListIsDisabled) {
  Fixture f;
  f.build();
  const auto& editor = f.editor<f32>("value");
  const Handle<UiNode> self = f.entry("value").editor;
  const Handle<UiNode> panel = f.nested<f32>("value").stack_panel;
  // A queued pick of 2 and a request for 2: no record, no rebuild, no stop.
  f.pick(editor.variant_selector, 2);
  f.ui.send(self, EnumPropertyEditorMessage(EnumPropertyEditorMessage::Variant{2}));
  f.pump();
  EXPECT_TRUE(f.posted.empty());
  EXPECT_EQ(f.nested<f32>("value").stack_panel, panel);
  EXPECT_FALSE(EnumPropertyEditorDefinition<std::optional<f32>>::new_optional().translate_message(
      PropertyEditorTranslationContext{
          .name = "value",
          .message = UiMessage::from_widget(self, EnumPropertyEditorMessage(EnumPropertyEditorMessage::Variant{2}))}));

  // The read-only field's list is disabled, so it cannot be switched.
  EXPECT_FALSE(f.ui.node(f.editor<bool>("locked").variant_selector).widget().enabled.get());
  EXPECT_TRUE(f.ui.node(editor.variant_selector).widget().enabled.get());
}

}  // namespace
}  // namespace optional_editors_test
}  // namespace torvu
