// The nested-object definitions: the 113 members and their registration, the group a field is
// shown as, synchronisation in place, the wrapping of nested change reports, and the faults of
// the program that stop it.
#include <unordered_set>

#include <gtest/gtest.h>

#include "torvu-ui/text_box.hpp"
#include "inspector/inspector_test_support.hpp"
#include "torvu-ui/check_box.hpp"
#include "torvu-ui/expander.hpp"
#include "torvu-ui/inspector/editors/inspectable_members.hpp"
#include "torvu-ui/numeric/numeric_up_down.hpp"

namespace torvu {
namespace inspectable_editors_test {

using inspector_test::Broken;

// Its three rows fail to build, so a synchronisation of any object that contains a Triple returns
// errors, also in tests that are about something else.
struct Triple {
  Broken a;
  Broken b;
  Broken c;
  TORVU_REFLECT(Triple, "inspectable_test::Triple", "torvu-ui", TORVU_FIELD(a), TORVU_FIELD(b), TORVU_FIELD(c))
};

// Puts one more record between Holder and a GridDimension, so that a change of the dimension has
// two nested layers to climb.
struct Middle {
  GridDimension dimension = GridDimension::strict(5.0f);
  TORVU_REFLECT(Middle, "inspectable_test::Middle", "torvu-ui", TORVU_FIELD(dimension).display_name("Dimension"))
};

// One field for each case: column is a record one layer down, middle holds a second layer, triple
// brings the errors, and locked is the read-only one.
struct Holder {
  GridDimension column = GridDimension::strict(40.0f);
  Middle middle;
  Triple triple;
  Thickness locked = Thickness::uniform(1.0f);
  TORVU_REFLECT(Holder, "inspectable_test::Holder", "torvu-ui",
                TORVU_FIELD(column).display_name("Column").doc(" The column."),
                TORVU_FIELD(middle).display_name("Middle"), TORVU_FIELD(triple).display_name("Triple"),
                TORVU_FIELD(locked).display_name("Locked").read_only())
};

}  // namespace inspectable_editors_test

// An explicit instantiation with an unqualified name has to stand in the template's own namespace,
// and the record must be complete by then. That is why the test namespace is closed above and
// opened again below.
template class InspectablePropertyEditorDefinition<inspectable_editors_test::Middle>;
template class InspectablePropertyEditorDefinition<inspectable_editors_test::Triple>;

namespace inspectable_editors_test {
namespace {

// ---- The members -------------------------------------------------------------------------------

// The members' type names in registration order.
const std::vector<std::string_view> kMemberNames{
    "torvu_ui::vec::VecEditor<f32, 2>", "torvu_ui::vec::VecEditor<f64, 2>", "torvu_ui::vec::VecEditor<i8, 2>",
    "torvu_ui::vec::VecEditor<u8, 2>", "torvu_ui::vec::VecEditor<i16, 2>", "torvu_ui::vec::VecEditor<u16, 2>",
    "torvu_ui::vec::VecEditor<i32, 2>", "torvu_ui::vec::VecEditor<u32, 2>", "torvu_ui::vec::VecEditor<i64, 2>",
    "torvu_ui::vec::VecEditor<u64, 2>", "torvu_ui::vec::VecEditor<f32, 3>", "torvu_ui::vec::VecEditor<f64, 3>",
    "torvu_ui::vec::VecEditor<i8, 3>", "torvu_ui::vec::VecEditor<u8, 3>", "torvu_ui::vec::VecEditor<i16, 3>",
    "torvu_ui::vec::VecEditor<u16, 3>", "torvu_ui::vec::VecEditor<i32, 3>", "torvu_ui::vec::VecEditor<u32, 3>",
    "torvu_ui::vec::VecEditor<i64, 3>", "torvu_ui::vec::VecEditor<u64, 3>", "torvu_ui::vec::VecEditor<f32, 4>",
    "torvu_ui::vec::VecEditor<f64, 4>", "torvu_ui::vec::VecEditor<i8, 4>", "torvu_ui::vec::VecEditor<u8, 4>",
    "torvu_ui::vec::VecEditor<i16, 4>", "torvu_ui::vec::VecEditor<u16, 4>", "torvu_ui::vec::VecEditor<i32, 4>",
    "torvu_ui::vec::VecEditor<u32, 4>", "torvu_ui::vec::VecEditor<i64, 4>", "torvu_ui::vec::VecEditor<u64, 4>",
    "torvu_ui::rect::RectEditor<f32>", "torvu_ui::rect::RectEditor<f64>", "torvu_ui::rect::RectEditor<i8>",
    "torvu_ui::rect::RectEditor<u8>", "torvu_ui::rect::RectEditor<i16>", "torvu_ui::rect::RectEditor<u16>",
    "torvu_ui::rect::RectEditor<i32>", "torvu_ui::rect::RectEditor<u32>", "torvu_ui::rect::RectEditor<i64>",
    "torvu_ui::rect::RectEditor<u64>", "torvu_ui::range::RangeEditor<f32>", "torvu_ui::range::RangeEditor<f64>",
    "torvu_ui::range::RangeEditor<i8>", "torvu_ui::range::RangeEditor<u8>", "torvu_ui::range::RangeEditor<i16>",
    "torvu_ui::range::RangeEditor<u16>", "torvu_ui::range::RangeEditor<i32>", "torvu_ui::range::RangeEditor<u32>",
    "torvu_ui::range::RangeEditor<i64>", "torvu_ui::range::RangeEditor<u64>",
    "torvu_ui::numeric::NumericUpDown<f32>", "torvu_ui::numeric::NumericUpDown<f64>",
    "torvu_ui::numeric::NumericUpDown<i8>", "torvu_ui::numeric::NumericUpDown<u8>",
    "torvu_ui::numeric::NumericUpDown<i16>", "torvu_ui::numeric::NumericUpDown<u16>",
    "torvu_ui::numeric::NumericUpDown<i32>", "torvu_ui::numeric::NumericUpDown<u32>",
    "torvu_ui::numeric::NumericUpDown<i64>", "torvu_ui::numeric::NumericUpDown<u64>", "torvu_ui::bit::BitField<i8>",
    "torvu_ui::bit::BitField<u8>", "torvu_ui::bit::BitField<i16>", "torvu_ui::bit::BitField<u16>",
    "torvu_ui::bit::BitField<i32>", "torvu_ui::bit::BitField<u32>", "torvu_ui::bit::BitField<i64>",
    "torvu_ui::bit::BitField<u64>",
    // The other widgets.
    "torvu_ui::border::Border", "torvu_ui::button::Button", "torvu_ui::canvas::Canvas",
    "torvu_ui::decorator::Decorator", "torvu_ui::dropdown_list::DropdownList", "torvu_ui::expander::Expander",
    "torvu_ui::grid::Grid", "torvu_ui::key::HotKeyEditor", "torvu_ui::image::Image",
    "torvu_ui::key::KeyBindingEditor", "torvu_ui::nine_patch::NinePatch", "torvu_ui::path::PathEditor",
    "torvu_ui::progress_bar::ProgressBar", "torvu_ui::scroll_bar::ScrollBar", "torvu_ui::scroll_panel::ScrollPanel",
    "torvu_ui::stack_panel::StackPanel", "torvu_ui::uuid::UuidEditor", "torvu_ui::vector_image::VectorImage",
    "torvu_ui::wrap_panel::WrapPanel", "torvu_ui::text::Text", "torvu_ui::text_box::TextBox", "torvu_ui::menu::Menu",
    "torvu_ui::menu::MenuItem", "torvu_ui::messagebox::MessageBox", "torvu_ui::popup::Popup",
    "torvu_ui::tab_control::TabControl", "torvu_ui::window::Window", "torvu_ui::list_view::ListView",
    "torvu_ui::list_view::ListViewItem", "torvu_ui::tree::Tree", "torvu_ui::tree::TreeRoot",
    // The records.
    "torvu_ui::widget::Widget", "torvu_ui::grid::GridDimension", "torvu_ui::Thickness",
    "torvu_ui::brush::GradientPoint", "torvu_ui::formatted_text::FormattedText", "torvu_ui::formatted_text::run::Run",
    "torvu_ui::formatted_text::run::RunSet", "torvu_ui::formatted_text::Position",
    "torvu_ui::style::StylePropertyContainer", "torvu_ui::RcUiNodeHandle",
    "std::shared_ptr<torvu_core::sync::Locked<torvu_ui::RcUiNodeHandleInner>>", "torvu_ui::RcUiNodeHandleInner",
    "torvu_ui::absm::EventAction", "torvu_math::SmoothAngle"};

// Walks the type list and kMemberNames in step, with row as the shared position. A member added,
// removed or moved in one has to be changed at the same place in the other, and the counts of 113
// with them.
TEST(InspectableMembers, EveryMemberIsRegisteredOnceUnderItsOwnType) {
  // 68 numeric instances (30 vectors, 10 rectangles, 10 ranges, 10 number fields, 8 bit fields),
  // 31 other widgets and 14 records make 113.
  ASSERT_EQ(kMemberNames.size(), 113u);
  const auto registry = PropertyEditorDefinitionContainer::shared_default_editors();
  const auto other = PropertyEditorDefinitionContainer::shared_default_editors();
  std::unordered_set<TypeId> keys;
  usize row = 0;
  for_each_type(inspectable_members::All{}, [&]<class T>() {
    SCOPED_TRACE(kMemberNames[row]);
    EXPECT_EQ(type_name_v<T>, kMemberNames[row]);
    const InspectablePropertyEditorDefinition<T> member;
    EXPECT_EQ(member.debug(), "InspectablePropertyEditorDefinition\n");
    // The class name has 35 characters and the line break is the 36th.
    EXPECT_EQ(member.debug().size(), 36u);
    EXPECT_EQ(member.value_type_id(), TypeId::of<T>());
    // The set drops duplicates, so 113 keys at the end mean that no type is listed twice.
    keys.insert(member.value_type_id());
    const auto found = registry->definition_of(TypeId::of<T>());
    // ASSERT leaves this lambda alone, before row moves on. After such a failure the following
    // types are compared with names one row behind, so the first failure is the one to read.
    ASSERT_NE(found, nullptr);
    // The registry answers with a base pointer; the cast proves that the entry is this very
    // instance of the template and not another definition stored under the same type.
    EXPECT_NE(dynamic_cast<const InspectablePropertyEditorDefinition<T>*>(found.get()), nullptr);
    // Each registry has definition objects of its own.
    EXPECT_NE(found, other->definition_of(TypeId::of<T>()));
    ++row;
  });
  EXPECT_EQ(row, 113u);
  EXPECT_EQ(keys.size(), 113u);
  // A polymorphic class is never empty, so it is the second half that counts here: the size of one
  // pointer leaves room for the virtual table pointer and for no data member. The definition
  // therefore carries no state between calls.
  static_assert(std::is_empty_v<InspectablePropertyEditorDefinition<Widget>> ||
                sizeof(InspectablePropertyEditorDefinition<Widget>) == sizeof(void*));
}

// ---- A user interface with an inspector over a Holder ------------------------------------------

std::shared_ptr<PropertyEditorDefinitionContainer> holder_registry() {
  // The test registry is extended with the two records declared in this file, so that middle and
  // triple are shown through the definition under test.
  auto registry = inspector_test::test_registry();
  registry->insert(InspectablePropertyEditorDefinition<Middle>{});
  registry->insert(InspectablePropertyEditorDefinition<Triple>{});
  return registry;
}

// An interface with one inspector over a Holder, already linked and drained. The members are
// initialised before the constructor's body runs, which needs the registry and the holder in
// place; tests change holder directly and then call sync().
struct Fixture {
  UserInterface ui{glm::vec2(800.0f, 600.0f)};
  std::shared_ptr<PropertyEditorDefinitionContainer> registry = holder_registry();
  Holder holder;
  Handle<UiNode> inspector;
  std::vector<PropertyChanged> posted;

  Fixture() {
    BuildContext ctx(ui);
    InspectorContext context = InspectorContext::from_object(InspectorContextArgs{
        .object = ReflectRef::of(holder), .ctx = ctx, .definition_container = registry, .name_column_width = 120.0f});
    inspector = InspectorBuilder(WidgetBuilder()).with_context(std::move(context)).build(ctx);
    // EXPECT rather than ASSERT, because ASSERT returns from the function with a value expression
    // and cannot be used in a constructor.
    EXPECT_TRUE(ui.link_nodes(inspector, ui.root_canvas).has_value());
    // Building and linking may leave messages in the queue. They are drained and forgotten here,
    // so a test starts with an empty queue and an empty posted.
    pump();
    posted.clear();
  }
  const Inspector& widget() const { return *ui.try_get_of<Inspector>(inspector); }
  // Looks among the outer inspector's rows only. A row of a nested inspector is reached through
  // nested() and the context of the inspector found there.
  const ContextEntry& entry(std::string_view name) const {
    const ContextEntry* found = widget().context.find_property_editor(name);
    EXPECT_NE(found, nullptr) << name;
    return *found;
  }
  const Inspector& nested(std::string_view name) const { return *ui.try_get_of<Inspector>(entry(name).editor); }
  // Draining the queue also carries reports upward: a report posted by an inner inspector leads to
  // one from the outer inspector while this loop runs, and the loop goes on until nothing is left.
  void pump() {
    while (auto m = ui.poll_message()) {
      // Reports of the nested inspectors pass through here too. Keeping just the outer one's makes
      // a single edit count as one entry, however deep it was made.
      if (m->destination() != inspector || m->direction() != MessageDirection::FromWidget) continue;
      if (const InspectorMessage* report = m->data<InspectorMessage>()) {
        if (const auto* changed = report->as<InspectorMessage::PropertyChanged>()) posted.push_back(changed->changed);
      }
    }
  }
  // Reads the holder as it is now. The result is there at once, but the widgets are to be looked
  // at after pump(), when the requests have been delivered.
  SyncResult sync() { return widget().context.sync(ReflectRef::of(holder), ui, 0, false, nullptr, ""); }
  // Calls `f` with the field `name` of the holder.
  template <class F>
  void with_field(std::string_view name, F&& f) {
    // The match is on the field's name ("column"), not its display name ("Column"). With no match
    // f is not called, and none of the assertions inside it run.
    ReflectRef::of(holder).fields_ref([&](std::span<const FieldRef> fields) {
      for (const FieldRef& field : fields) {
        if (field.descriptor->name == name) f(field);
      }
    });
  }
};

TEST(InspectableBuild, AGroupWithTheNameOnItsCheckBoxOverANestedInspectorOneLayerDeeper) {
  Fixture f;
  const ContextEntry& row = f.entry("column");
  EXPECT_EQ(row.value_type_id, TypeId::of<GridDimension>());
  const Expander* expander = f.ui.try_get_of<Expander>(row.container);
  ASSERT_NE(expander, nullptr);
  // The row has two handles: container is the whole group, placed in the layout, and editor is the
  // nested inspector inside it, which takes part in synchronisation and reports.
  EXPECT_EQ(expander->content.get(), row.editor);
  EXPECT_TRUE(expander->is_expanded.get());
  const Inspector& nested = f.nested("column");
  // The same registry object is passed down, not a copy, so nested records find the definitions
  // that were added for the test.
  EXPECT_EQ(nested.context.definition_container, f.registry);
  EXPECT_EQ(nested.context.name_column_width, 120.0f);

  // The nested rows continue the field's path; their names are indented one layer deeper.
  ASSERT_EQ(nested.context.entries.size(), 4u);
  EXPECT_EQ(nested.context.entries[0].name, "size_mode");
  // The name stays local to its record while the path is counted from the outer object:
  // "desired_size" against "column.desired_size".
  EXPECT_EQ(nested.context.entries[1].path, "column.desired_size");
  const Handle<UiNode> title = f.ui.node(nested.context.entries[1].container).children()[0];
  // The indent is 2 at the field's own layer, as the check box below shows, and 22 one layer down:
  // 20 for the layer.
  EXPECT_EQ(f.ui.node(title).widget().margin.get().left, 22.0f);

  // The check box: the field's layer, the display name; the only thing in the header.
  const Handle<UiNode> check_box = expander->expander.get();
  ASSERT_NE(f.ui.try_get_of<CheckBox>(check_box), nullptr);
  EXPECT_EQ(f.ui.node(check_box).widget().margin.get().left, 2.0f);
  // Walks the expander's own tree: its first child is the outer grid, and the first child of that
  // is the header.
  const Handle<UiNode> outer_grid = f.ui.node(row.container).children()[0];
  const Handle<UiNode> header = f.ui.node(outer_grid).children()[0];
  // A single child means that the display name is part of the check box; a separate title in the
  // header would show the name twice.
  ASSERT_EQ(f.ui.node(header).children().size(), 1u);
  EXPECT_EQ(f.ui.node(header).children()[0], check_box);
  const Grid* header_grid = f.ui.try_get_of<Grid>(header);
  ASSERT_NE(header_grid, nullptr);
  ASSERT_EQ(header_grid->columns.get().size(), 2u);
  // The 120 is the fixture's name column width, so the header's columns line up with those of the
  // plain rows; the second column takes the rest.
  EXPECT_EQ(header_grid->columns.get()[0], GridDimension::strict(120.0f));
  EXPECT_EQ(header_grid->columns.get()[1].size_mode, SizeMode::Stretch);

  // Made in order: the nested rows, the inspector, the check box, the expander.
  EXPECT_LT(nested.context.entries.back().container.index(), row.editor.index());
  EXPECT_LT(row.editor.index(), check_box.index());
  EXPECT_LT(check_box.index(), row.container.index());

  // A read-only field's nested inspector is disabled; the others are not.
  EXPECT_FALSE(f.ui.node(f.entry("locked").editor).widget().enabled.get());
  EXPECT_TRUE(f.ui.node(row.editor).widget().enabled.get());
}

// Calls the definition of Thickness directly on a field that holds a GridDimension, a pairing that
// a lookup by the field's type would not make.
TEST(InspectableBuild, AValueOfAnotherTypeIsACastErrorThatBuildsAndSendsNothing) {
  Fixture f;
  const usize nodes = f.ui.nodes().alive_count();
  f.with_field("column", [&](const FieldRef& field) {
    BuildContext ctx(f.ui);
    const CreateInstanceResult built = InspectablePropertyEditorDefinition<Thickness>().create_instance(
        PropertyEditorBuildContext{.build_ctx = ctx, .property = field, .definition_container = f.registry});
    ASSERT_FALSE(built.has_value());
    // The error names the field, then the type the definition wanted, then the type the field has.
    EXPECT_EQ(built.error(),
              InspectorError(CastError{"column", TypeId::of<Thickness>(), TypeId::of<GridDimension>()}));
    const CreateMessageResult message =
        InspectablePropertyEditorDefinition<Thickness>().create_message(PropertyEditorMessageContext{
            .editor = f.entry("column").editor, .ui = f.ui, .property = field, .definition_container = f.registry});
    ASSERT_FALSE(message.has_value());
    EXPECT_EQ(message.error(),
              InspectorError(CastError{"column", TypeId::of<Thickness>(), TypeId::of<GridDimension>()}));
  });
  EXPECT_EQ(f.ui.nodes().alive_count(), nodes);
  // The fixture left the queue empty, so a message found here could come only from the two failed
  // calls.
  EXPECT_FALSE(f.ui.poll_message().has_value());
}

// ---- Synchronisation ---------------------------------------------------------------------------

TEST(InspectableSync, TheNestedRowsFollowInPlace) {
  Fixture f;
  const ContextEntry& row = f.entry("column");
  // A copy, not a reference: it has to keep the state from before the synchronisation for the
  // comparison further down.
  const InspectorContext before = f.nested("column").context;
  const Handle<UiNode> desired = before.entries[1].editor;
  f.holder.column.desired_size = 64.0f;
  // Counted after the value is changed and just before the synchronisation, so the difference is
  // what the synchronisation itself adds or removes.
  const usize nodes = f.ui.nodes().alive_count();
  const SyncResult synced = f.sync();
  // The triple's rows failed when built: its nested pass reports them, as one group.
  ASSERT_FALSE(synced.has_value());
  f.pump();
  EXPECT_EQ(f.ui.nodes().alive_count(), nodes);
  // The number field does take the new value, yet no change is reported: a synchronised value must
  // not come back to the host as if the user had edited it.
  EXPECT_TRUE(f.posted.empty());
  // The handle was taken before the synchronisation, so finding 64 instead of 40 behind it shows
  // that the old widget was updated and not replaced.
  EXPECT_EQ(f.ui.try_get_of<NumericUpDown<f32>>(desired)->value.get(), 64.0f);
  // The widget's own context is as it was built.
  EXPECT_EQ(f.nested("column").context, before);
  EXPECT_EQ(f.entry("column").editor, row.editor);
}

TEST(InspectableSync, ThreeNestedErrorsComeBackAsOneGroupInOrder) {
  Fixture f;
  const SyncResult synced = f.sync();
  ASSERT_FALSE(synced.has_value());
  // The holder has four fields and just triple fails. Its three errors arrive as one entry of the
  // outer list; passed on unwrapped, they would make three.
  ASSERT_EQ(synced.error().size(), 1u);
  const auto* group = std::get_if<InspectorError::Group>(&synced.error()[0].value);
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->errors.size(), 3u);
  // The kind matters as well as the number: for a row that could not be built, synchronisation
  // answers OutOfSync.
  for (const InspectorError& error : group->errors) EXPECT_NE(std::get_if<InspectorError::OutOfSync>(&error.value), nullptr);
}

// ---- Change reports ----------------------------------------------------------------------------

TEST(InspectableTranslate, OnlyTheNestedInspectorsChangeReports) {
  // The fixture supplies a real handle for the messages. They are given straight to
  // translate_message and not sent, so no inspector acts on them.
  Fixture f;
  const Handle<UiNode> nested = f.entry("column").editor;
  const PropertyChanged inner{"desired_size", FieldAction::object(inspector::Value::of(3.0f))};
  const InspectablePropertyEditorDefinition<GridDimension> member;
  const auto translate = [&](const UiMessage& message) {
    return member.translate_message(PropertyEditorTranslationContext{.name = "column", .message = message});
  };
  const std::optional<PropertyChanged> wrapped =
      translate(UiMessage::from_widget(nested, InspectorMessage(InspectorMessage::PropertyChanged{inner})));
  ASSERT_TRUE(wrapped.has_value());
  // The outer name comes from the translation context and the reported change is kept whole inside
  // it: "column" wraps "desired_size" with the value 3.
  EXPECT_EQ(wrapped->name, "column");
  ASSERT_NE(wrapped->action.inspectable_action(), nullptr);
  EXPECT_EQ(wrapped->action.inspectable_action()->name, "desired_size");
  EXPECT_EQ(wrapped->action.inspectable_action()->action.debug(), inner.action.debug());

  // Three near misses: the right payload going to the widget, a different message of the nested
  // inspector, and the report of another kind of widget. Each has to give no change, or the host
  // would be told of edits that did not happen.
  EXPECT_FALSE(translate(UiMessage::to_widget(nested, InspectorMessage(InspectorMessage::PropertyChanged{inner}))));
  EXPECT_FALSE(translate(UiMessage::from_widget(nested, InspectorMessage(InspectorMessage::CopyValue{"column"}))));
  EXPECT_FALSE(translate(UiMessage::from_widget(nested, CheckBoxMessage(CheckBoxMessage::Check{true}))));
}

// Follows one edit from the innermost inspector: "desired_size" = 9 is wrapped as "dimension" by
// the middle inspector and then as "middle" by the outer one. The names read from the outside in,
// which is the order in which a host descends to the field.
TEST(InspectableTranslate, TwoLayersAreTwoWrappersEachNamedAtItsLayer) {
  Fixture f;
  const Inspector& middle = f.nested("middle");
  const ContextEntry* dimension = middle.context.find_property_editor("dimension");
  ASSERT_NE(dimension, nullptr);
  // What the innermost inspector posts when its desired size is edited.
  f.ui.post(dimension->editor, InspectorMessage(InspectorMessage::PropertyChanged{
                                   PropertyChanged{"desired_size", FieldAction::object(inspector::Value::of(9.0f))}}));
  f.pump();
  // The reports of the two inner inspectors went through the same queue, but pump() leaves them
  // out, so one edit is one entry.
  ASSERT_EQ(f.posted.size(), 1u);
  EXPECT_EQ(f.posted[0].name, "middle");
  const PropertyChanged* second = f.posted[0].action.inspectable_action();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->name, "dimension");
  const PropertyChanged* third = second->action.inspectable_action();
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->name, "desired_size");
  // The end of the chain carries the value itself, where the layers above carry another change.
  ASSERT_NE(third->action.object_value(), nullptr);
  EXPECT_EQ(*third->action.object_value()->downcast<f32>(), 9.0f);
}

// ---- Faults of the program ---------------------------------------------------------------------

TEST(InspectableDeathTest, SynchronisingAnEditorThatIsNoInspectorStops) {
  // In this style the child process runs the test binary afresh up to the death statement instead
  // of going on from a plain fork, which matters if threads are running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The statement runs in the child process, so it builds a fixture of its own and the parent's
  // state is untouched. Here the handle is valid but leads to a check box, so it is the type test
  // that stops the program.
  EXPECT_DEATH(
      {
        Fixture f;
        const Handle<UiNode> check_box = f.ui.try_get_of<Expander>(f.entry("column").container)->expander.get();
        f.with_field("column", [&](const FieldRef& field) {
          (void)InspectablePropertyEditorDefinition<GridDimension>().create_message(
              PropertyEditorMessageContext{.editor = check_box, .ui = f.ui, .property = field});
        });
      },
      "Must be Inspector!");
  // Here the handle's node has been removed, so the lookup itself fails, with a different message
  // from the case above. The text is matched as a regular expression, hence the escaped
  // parentheses.
  EXPECT_DEATH(
      {
        Fixture f;
        const Handle<UiNode> nested = f.entry("column").editor;
        f.ui.remove_node(nested);
        f.with_field("column", [&](const FieldRef& field) {
          (void)InspectablePropertyEditorDefinition<GridDimension>().create_message(
              PropertyEditorMessageContext{.editor = nested, .ui = f.ui, .property = field});
        });
      },
      "called `Result::unwrap\\(\\)` on an `Err` value");
}

}  // namespace
}  // namespace inspectable_editors_test
}  // namespace torvu
