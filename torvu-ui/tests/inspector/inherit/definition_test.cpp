/*
 * Checks how the definition for an inheritable f32 builds a row, refreshes it and translates
 * messages coming from widgets. DefinitionFixture supplies the UI, the registry and a reflected
 * object. The probe definition in that registry notes each call in a shared list, so a test can
 * tell delegated work from work done by the row's own definition. Messages take effect as the UI
 * is polled, so tests drain the queue before they read visibility or requests. The last test
 * refreshes while another thread keeps inserting into the registry.
 */
#include "torvu-ui/inspector/editors/inherit/definition.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <future>
#include <thread>

#include "inherit_test_support.hpp"
#include "torvu-ui/inspector/editors/leaf.hpp"

namespace torvu::inherit_definition_test {
namespace {

using inherit_test::ProbeDefinition;
using inherit_test::ProbeValue;
using inherit_test::Seen;
using inherit_test::Tuned;
using Definition = InheritablePropertyEditorDefinition<f32>;

// One field of a reflected object, kept for the duration of a call.
template <class F>
void with_field(const Tuned& object, std::string_view name, F&& f) {
  // The fields are lent to the callback, so f must finish with its field inside the call. A name
  // that matches no field leaves f uncalled, without an error.
  ReflectRef::of(object).fields_ref([&](std::span<const FieldRef> fields) {
    for (const FieldRef& field : fields)
      if (field.name() == name) f(field);
  });
}

struct DefinitionFixture {
  UserInterface ui{glm::vec2(400.0f, 300.0f)};
  std::shared_ptr<PropertyEditorDefinitionContainer> registry = std::make_shared<PropertyEditorDefinitionContainer>();
  std::shared_ptr<std::vector<Seen>> seen;
  // Registered on ui, so ui has to be declared above it: members are initialised in the order of
  // declaration.
  std::shared_ptr<std::vector<UiMessage>> heard = inherit_test::Heard<InheritablePropertyEditorMessage, ProbeValue>::add(ui);
  Tuned object;

  explicit DefinitionFixture(bool custom = false, bool with_probe = true) {
    ProbeDefinition probe;
    probe.custom = custom;
    // Taken before the probe is moved into the registry. The list is shared, so it also exists,
    // and stays empty, when the probe is not registered.
    seen = probe.seen;
    if (with_probe) registry->insert(std::move(probe));
  }
  CreateInstanceResult build(std::string_view field_name, bool has_parent = false) {
    // Starts as an error: if no field has the given name the lambda does not run, and the caller
    // gets out_of_sync instead of a false success.
    CreateInstanceResult result = std::unexpected(InspectorError::out_of_sync());
    BuildContext ctx(ui);
    with_field(object, field_name, [&](const FieldRef& field) {
      result = Definition().create_instance(PropertyEditorBuildContext{
          .build_ctx = ctx, .property = field, .definition_container = registry, .has_parent_object = has_parent});
    });
    return result;
  }
  // Returns the request meant for the inner editor without sending it. The Modified message for
  // the row is different: create_message queues that one on ui by itself.
  CreateMessageResult refresh(Handle<UiNode> row, std::string_view field_name, bool has_parent = false) {
    CreateMessageResult result = std::unexpected(InspectorError::out_of_sync());
    with_field(object, field_name, [&](const FieldRef& field) {
      result = Definition().create_message(PropertyEditorMessageContext{
          .editor = row, .ui = ui, .property = field, .definition_container = registry, .has_parent_object = has_parent});
    });
    return result;
  }
  std::optional<PropertyChanged> translate(const UiMessage& message) {
    return Definition().translate_message(
        PropertyEditorTranslationContext{.name = "speed", .message = message, .definition_container = registry});
  }
  const InheritablePropertyEditor* row(Handle<UiNode> h) const { return ui.try_get_of<InheritablePropertyEditor>(h); }
  bool button_visible(Handle<UiNode> h) const { return ui.node(row(h)->revert).widget().visibility.get(); }
  // Every queued request, routed, as "Modified(true) sync" lines.
  std::vector<std::string> queued() {
    while (ui.poll_message()) {
    }
    return inherit_test::take_requests(heard);
  }
};

std::string error_text(const InspectorError& e) { return e.debug(); }

TEST(InheritableDefinition, PrintsItsNameAndNamesBothTypes) {
  EXPECT_EQ(Definition().debug(), "InheritablePropertyEditorDefinition\n");
  // 35 letters of the name and the line break.
  EXPECT_EQ(Definition().debug().size(), 36u);
  EXPECT_EQ(Definition().value_type_id(), TypeId::of<InheritableVariable<f32>>());
  EXPECT_EQ(Definition().inner_type_id(), TypeId::of<f32>());
}

// ---- The modified flag at build and refresh -----------------------------------------------------

TEST(InheritableDefinition, TheButtonShowsOnlyForAModifiedValueWithAParent) {
  // shown is true just when there is a parent and MODIFIED is set. NEED_SYNC has no effect: alone
  // with a parent it gives false, together with MODIFIED it gives true.
  struct Case {
    VariableFlags flags;
    bool has_parent;
    bool shown;
  };
  const Case cases[] = {
      {VariableFlags::NONE, false, false},     {VariableFlags::MODIFIED, false, false},
      {VariableFlags::NEED_SYNC, false, false}, {VariableFlags::NONE, true, false},
      {VariableFlags::MODIFIED, true, true},    {VariableFlags::NEED_SYNC, true, false},
      {VariableFlags::MODIFIED | VariableFlags::NEED_SYNC, true, true},
  };
  for (const Case& c : cases) {
    const std::string name = fmt::format("{} parent {}", c.flags.debug(), c.has_parent);
    DefinitionFixture f;
    f.object.speed.set_flags(c.flags);
    const CreateInstanceResult built = f.build("speed", c.has_parent);
    ASSERT_TRUE(built.has_value()) << name;
    const Handle<UiNode> row = built->editor();
    while (f.ui.poll_message()) {
    }
    EXPECT_EQ(f.button_visible(row), c.shown) << name;

    // At refresh the row hears the flag first (sync-only), then the inner request is sent.
    CreateMessageResult message = f.refresh(row, "speed", c.has_parent);
    ASSERT_TRUE(message.has_value() && message->has_value()) << name;
    EXPECT_EQ((*message)->destination(), f.row(row)->inner_editor) << name;
    // The test itself puts the sync mark on the ProbeValue line; the definition has already set
    // the one on the Modified line. For MODIFIED with a parent the list reads Modified(true),
    // ProbeValue(2).
    f.ui.send_message(std::move(**message).with_delivery(MessageDelivery::SyncOnly));
    EXPECT_EQ(f.queued(), (std::vector<std::string>{fmt::format("Modified({}) sync", c.shown), "ProbeValue(2) sync"}))
        << name;
    EXPECT_EQ(f.button_visible(row), c.shown) << name;
  }
}

// ---- Failures -----------------------------------------------------------------------------------

TEST(InheritableDefinition, WithoutAnInnerDefinitionOrAVariableNothingIsBuiltOrSent) {
  // No definition of f32: the lookup fails first, even for a value of another type.
  for (const char* field : {"speed", "plain"}) {
    DefinitionFixture f(false, false);
    // Counted before the build, so a node left behind by the failure would show.
    const usize nodes = f.ui.nodes().alive_count();
    EXPECT_EQ(error_text(f.build(field).error()), "Custom(\"No editor!\")") << field;
    EXPECT_EQ(f.ui.nodes().alive_count(), nodes) << field;
    // The empty handle leads to no row and plain is not a variable, yet the answer is still "No
    // editor!": the lookup comes before both checks.
    EXPECT_EQ(error_text(f.refresh(Handle<UiNode>(), field, true).error()), "Custom(\"No editor!\")") << field;
    EXPECT_TRUE(f.queued().empty()) << field;
  }
  // With it, a value that is not an InheritableVariable<f32> is a cast error.
  DefinitionFixture f;
  const CreateInstanceResult wrong = f.build("plain");
  ASSERT_FALSE(wrong.has_value());
  const CastError* cast = wrong.error().as<CastError>();
  ASSERT_NE(cast, nullptr);
  EXPECT_EQ(cast->property_name, "plain");
  EXPECT_EQ(cast->expected_type_id, TypeId::of<InheritableVariable<f32>>());
  EXPECT_EQ(cast->actual_type_id, TypeId::of<f32>());
  // The cast comes before delegation: the probe was registered but not called.
  EXPECT_TRUE(f.seen->empty());

  const Handle<UiNode> row = f.build("speed")->editor();
  while (f.ui.poll_message()) {
  }
  // With a parent the flag is read first: nothing is sent.
  EXPECT_NE(f.refresh(row, "plain", true).error().as<CastError>(), nullptr);
  EXPECT_TRUE(f.queued().empty());
  // Without one the row is told before the value is read.
  EXPECT_NE(f.refresh(row, "plain", false).error().as<CastError>(), nullptr);
  // Without a parent the flag is false whatever the value holds, so the row can be told before the
  // cast. With a parent the flag has to come out of the variable itself.
  EXPECT_EQ(f.queued(), std::vector<std::string>{"Modified(false) sync"});
}

TEST(InheritableDefinition, ARefreshOfAnythingButItsRowIsAnErrorNotACrash) {
  DefinitionFixture f;
  const Handle<UiNode> row = f.build("speed")->editor();
  const Handle<UiNode> inner = f.row(row)->inner_editor;
  while (f.ui.poll_message()) {
  }
  const std::string expected = "Custom(\"Property editor is not InheritablePropertyEditor!\")";
  // Another widget (the inner editor itself), a handle past the pool, a removed row.
  EXPECT_EQ(error_text(f.refresh(inner, "speed", true).error()), expected);
  EXPECT_EQ(error_text(f.refresh(Handle<UiNode>(9999, 1), "speed", true).error()), expected);
  f.ui.remove_node(row);
  while (f.ui.poll_message()) {
  }
  EXPECT_EQ(error_text(f.refresh(row, "speed", true).error()), expected);
  // Covers the three refreshes together: the row is checked before the flag message is queued, so
  // no stray Modified goes to another widget.
  EXPECT_TRUE(f.queued().empty());
}

// ---- Delegation ---------------------------------------------------------------------------------

TEST(InheritableDefinition, TheInnerInstanceKindIsKeptWithTheRowInEveryPlace) {
  for (const bool custom : {false, true}) {
    DefinitionFixture f(custom);
    const CreateInstanceResult built = f.build("speed");
    ASSERT_TRUE(built.has_value());
    const Handle<UiNode> row = built->editor();
    const InheritablePropertyEditor* editor = f.row(row);
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(f.ui.try_get_of<inherit_test::ProbeField>(editor->inner_editor), nullptr);
    // The last child of the row is its grid, and the first child of the grid is what the row shows
    // beside the button.
    const Handle<UiNode> grid = editor->widget.children.back();
    const Handle<UiNode> shown = f.ui.node(grid).children()[0];
    if (custom) {
      // A custom inner instance names the row in both places, so a later refresh with the editor
      // handle reaches the row and not the inner widget.
      EXPECT_EQ(*built, PropertyEditorInstance::custom(row, row));
      EXPECT_NE(f.ui.try_get_of<StackPanel>(shown), nullptr);
      EXPECT_EQ(f.ui.node(shown).children()[0], editor->inner_editor);
    } else {
      EXPECT_EQ(*built, PropertyEditorInstance::simple(row));
      EXPECT_EQ(shown, editor->inner_editor);
    }
  }
  // The inner definition's error comes back as it is, and no row is built.
  DefinitionFixture f;
  f.registry->insert_shared(std::make_shared<InheritablePropertyEditorDefinition<bool>>());
  BuildContext ctx(f.ui);
  with_field(f.object, "flag", [&](const FieldRef& field) {
    const CreateInstanceResult failed = InheritablePropertyEditorDefinition<bool>().create_instance(
        PropertyEditorBuildContext{.build_ctx = ctx, .property = field, .definition_container = f.registry});
    EXPECT_EQ(error_text(failed.error()), "Custom(\"No editor!\")");
  });
}

TEST(InheritableDefinition, TheInnerFieldKeepsTheDescriptorAndTheContextAndPointsIntoTheVariable) {
  DefinitionFixture f;
  auto environment = std::make_shared<EditorEnvironment>();
  const FieldFilter filter = std::make_shared<const std::function<bool(ReflectRef)>>([](ReflectRef) { return true; });
  BuildContext ctx(f.ui);
  Handle<UiNode> row;
  with_field(f.object, "speed", [&](const FieldRef& field) {
    row = Definition()
              .create_instance(PropertyEditorBuildContext{.build_ctx = ctx,
                                                          .property = field,
                                                          .environment = environment,
                                                          .definition_container = f.registry,
                                                          .layer_index = 2,
                                                          .generate_property_string_values = true,
                                                          .filter = filter,
                                                          .name_column_width = 90.0f,
                                                          .base_path = "outer.speed",
                                                          .has_parent_object = true})
              ->editor();
    ASSERT_TRUE(Definition()
                    .create_message(PropertyEditorMessageContext{.editor = row,
                                                                 .ui = f.ui,
                                                                 .property = field,
                                                                 .definition_container = f.registry,
                                                                 .layer_index = 2,
                                                                 .environment = environment,
                                                                 .generate_property_string_values = true,
                                                                 .filter = filter,
                                                                 .name_column_width = 90.0f,
                                                                 .base_path = "outer",
                                                                 .has_parent_object = true})
                    .has_value());
  });
  // One record per call, in call order: index 0 is the build, index 1 the refresh.
  ASSERT_EQ(f.seen->size(), 2u);
  for (const Seen& s : *f.seen) {
    SCOPED_TRACE(s.call);
    EXPECT_EQ(s.name, "speed");
    EXPECT_EQ(s.display_name, "Speed");
    // Range, step and precision come from the outer field's declaration. A bare f32 carries none
    // of them, so they have to be handed on with the inner field.
    EXPECT_EQ(s.minimum, 0.0);
    EXPECT_EQ(s.maximum, 10.0);
    EXPECT_EQ(s.step, 0.5);
    EXPECT_EQ(s.precision, usize(2));
    // The same address, not just an equal value: the inner field refers to the f32 inside the
    // variable, and no copy is made.
    EXPECT_EQ(s.value, &f.object.speed.get());
    EXPECT_EQ(s.layer_index, 2u);
    EXPECT_EQ(s.name_column_width, 90.0f);
    EXPECT_TRUE(s.string_values);
    EXPECT_TRUE(s.has_parent_object);
    EXPECT_EQ(s.environment, environment.get());
    EXPECT_EQ(s.filter, filter.get());
  }
  // The path is handed on as given. The field name is not appended, or this would read
  // outer.speed.speed.
  EXPECT_EQ((*f.seen)[0].base_path, "outer.speed");
  EXPECT_EQ((*f.seen)[1].base_path, "outer");
  // The handle is swapped on the way: the caller names the row, the probe is given the inner
  // editor.
  EXPECT_EQ((*f.seen)[1].editor, f.row(row)->inner_editor);
  // Nothing of the context is kept.
  EXPECT_EQ(environment.use_count(), 1);
  // One means that the local variable is the sole owner again. The probe's records hold plain
  // pointers, which do not add to the count.
  EXPECT_EQ(filter.use_count(), 1);
}

TEST(InheritableDefinition, TranslatesARevertItselfAndHandsEverythingElseOn) {
  const Handle<UiNode> row(5, 1);
  const UiMessage revert = UiMessage::from_widget(row, InheritablePropertyEditorMessage::revert());
  // A request with no destination: the translation goes by the payload, not by direction or
  // handle.
  const UiMessage revert_request = UiMessage::to_widget(Handle<UiNode>(), InheritablePropertyEditorMessage::revert());
  const UiMessage modified = UiMessage::from_widget(row, InheritablePropertyEditorMessage::modified(true));
  const UiMessage edit = UiMessage::from_widget(row, ProbeValue{2.5f});
  const std::string reverted = "PropertyChanged { name: \"speed\", action: InheritableAction(Revert) }";
  for (const bool with_probe : {true, false}) {
    // A revert has to translate with the empty registry too, as it needs no inner definition. The
    // edit does need one and gives no change without it.
    DefinitionFixture f(false, with_probe);
    SCOPED_TRACE(with_probe ? "inner definition" : "empty registry");
    EXPECT_EQ(f.translate(revert)->debug(), reverted);
    EXPECT_EQ(f.translate(revert_request)->debug(), reverted);
    // A flag update is not an edit of the object, so it yields no change with or without the
    // probe.
    EXPECT_EQ(f.translate(modified), std::nullopt);
    const std::optional<PropertyChanged> changed = f.translate(edit);
    if (with_probe) {
      ASSERT_TRUE(changed.has_value());
      EXPECT_EQ(changed->debug(), "PropertyChanged { name: \"speed\", action: ObjectAction(ObjectValue { value: 2.5 }) }");
    } else {
      EXPECT_EQ(changed, std::nullopt);
    }
    // The revert never reached the inner definition; Modified and the edit did.
    EXPECT_EQ(f.seen->size(), with_probe ? 2u : 0u);
  }
}

// ---- Threads ------------------------------------------------------------------------------------

// A row inside a row: each refresh looks up twice.
struct Deep {
  InheritableVariable<InheritableVariable<f32>> value{InheritableVariable<f32>(1.0f)};
  TORVU_REFLECT(Deep, "inherit_test::Deep", "torvu-ui", TORVU_FIELD(value))
};

// Each level asks the registry for its inner definition, the second time from within the first
// call. A shared lock held over that call and taken again could block for good once a writer
// queues up between the two.
TEST(InheritableDefinition, AWriterInsertingWhileNestedRowsRefreshNeverWaitsForever) {
  using Nested = InheritablePropertyEditorDefinition<InheritableVariable<f32>>;
  DefinitionFixture f;
  // Needed by the outer level: Nested finds this definition for InheritableVariable<f32>, which in
  // turn finds the probe for f32.
  f.registry->insert(Definition());
  Deep deep;
  Handle<UiNode> row;
  BuildContext ctx(f.ui);
  ReflectRef::of(deep).fields_ref([&](std::span<const FieldRef> fields) {
    row = Nested()
              .create_instance(PropertyEditorBuildContext{.build_ctx = ctx, .property = fields[0], .definition_container = f.registry})
              ->editor();
  });
  ASSERT_NE(f.row(row), nullptr);

  std::atomic<bool> stop = false;
  // Runs apart from the main thread, which can then time the work out. The lambdas use f, deep and
  // row by reference, and the main thread leaves these alone while it waits.
  auto done = std::async(std::launch::async, [&] {
    std::thread writer([&] {
      while (!stop) f.registry->insert(ProbeDefinition());
    });
    for (int i = 0; i < 2000; ++i) {
      ReflectRef::of(deep).fields_ref([&](std::span<const FieldRef> fields) {
        (void)Nested().create_message(PropertyEditorMessageContext{
            .editor = row, .ui = f.ui, .property = fields[0], .definition_container = f.registry});
      });
      while (f.ui.poll_message()) {
      }
    }
    // Has to come before the join: the writer loops until stop is set, so joining first would wait
    // forever.
    stop = true;
    writer.join();
  });
  if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    // A refresh stuck behind the writer cannot be unstuck: report and stop rather than hang.
    ADD_FAILURE() << "a lookup waited for the writer";
    // _Exit need not flush stdio, so without this the failure text could be lost.
    std::fflush(stdout);
    // Leaving the test in the normal way would destroy done, and a future from std::async blocks
    // there until its task ends. _Exit ends the process without running destructors.
    std::_Exit(1);
  }
}

}  // namespace
}  // namespace torvu::inherit_definition_test
