// The five styled definitions: keys, lookups of the value definition, the wrapper around what it
// builds, value requests to the inner editor, and the two kinds of change records.
#include <gtest/gtest.h>

#include "inspector/styled_test_support.hpp"
#include "torvu-core/type_list.hpp"
#include "torvu-texture/texture.hpp"
#include "torvu-ui/grid.hpp"

namespace torvu::styled_definitions_test {
namespace {

using namespace styled_test;

using StyledKinds = TypeList<f32, Thickness, Color, Brush, TextureResource>;

// Hands out one function-local static definition per value type, so a templated lambda can reach
// it by type alone. It comes back as the base class, so the tests call through the same virtual
// interface the inspector uses.
template <class T>
const PropertyEditorDefinition& member() {
  static const StyledPropertyEditorDefinition<T> definition;
  return definition;
}

// Bundles what create_instance takes. The environment stays null unless a test passes one, and
// then the wrapper is built without a target style.
PropertyEditorBuildContext build_context(BuildContext& ctx, const FieldRef& field,
                                         std::shared_ptr<PropertyEditorDefinitionContainer> registry,
                                         std::shared_ptr<EditorEnvironment> environment = nullptr) {
  return PropertyEditorBuildContext{.build_ctx = ctx,
                                    .property = field,
                                    .environment = std::move(environment),
                                    .definition_container = std::move(registry),
                                    .base_path = "a.b"};
}

// The editor handle goes in unchanged, so a test can pass the wrapper, its inner editor, a stale
// handle or a null one and see how create_message reacts.
PropertyEditorMessageContext message_context(UserInterface& ui, Handle<UiNode> editor, const FieldRef& field,
                                             std::shared_ptr<PropertyEditorDefinitionContainer> registry) {
  return PropertyEditorMessageContext{
      .editor = editor, .ui = ui, .property = field, .definition_container = std::move(registry)};
}

TEST(StyledDefinitions, EachKindIsKeyedByItsStyledPropertyAndRegisteredByDefault) {
  const auto defaults = PropertyEditorDefinitionContainer::shared_default_editors();
  // The ASSERT macros inside the lambda return from the lambda and not from the test, so a failure
  // for one kind still lets the next kind run. SCOPED_TRACE names the kind in the output.
  for_each_type(StyledKinds{}, [&]<class T>() {
    SCOPED_TRACE(std::string(type_name_v<StyledProperty<T>>));
    EXPECT_EQ(member<T>().value_type_id(), TypeId::of<StyledProperty<T>>());
    EXPECT_EQ(member<T>().debug(), "StyledPropertyEditorDefinition\n");
    // The registry holds its own instance, so it is compared by debug text and not by address.
    // That text is the same for all five kinds; the type id used as the key is what tells them
    // apart.
    const auto registered = defaults->definition_of(TypeId::of<StyledProperty<T>>());
    ASSERT_NE(registered, nullptr);
    EXPECT_EQ(registered->debug(), "StyledPropertyEditorDefinition\n");
  });
  // The default set carries no texture editor: the styled texture has nothing to wrap.
  EXPECT_EQ(defaults->definition_of(TypeId::of<TextureResource>()), nullptr);
}

TEST(StyledDefinitions, AnEmptyRegistryCastsFirstInBuildingAndLooksUpFirstInRequests) {
  const StyledRecord record;
  // "plain" is a bare f32, which is the wrong type even for the f32 kind, because that definition
  // expects StyledProperty<f32>.
  const FieldRef wrong = field_of(record, "plain");
  auto empty = std::make_shared<PropertyEditorDefinitionContainer>();
  for_each_type(StyledKinds{}, [&]<class T>() {
    SCOPED_TRACE(std::string(type_name_v<StyledProperty<T>>));
    Screen1280 s;
    BuildContext ctx(s.ui);
    // Counted before the first attempt, so the check after both failures shows that neither left
    // widgets behind.
    const usize nodes = s.ui.nodes().alive_count();

    // Two things are wrong at once here: the field has the wrong type and the registry is empty.
    // Getting a CastError and not "No editor!" is what proves that the cast comes first.
    const CreateInstanceResult cast = member<T>().create_instance(build_context(ctx, wrong, empty));
    ASSERT_FALSE(cast.has_value());
    const CastError* mismatch = cast.error().template as<CastError>();
    ASSERT_NE(mismatch, nullptr);
    EXPECT_EQ(mismatch->property_name, "plain");
    EXPECT_EQ(mismatch->expected_type_id, TypeId::of<StyledProperty<T>>());
    EXPECT_EQ(mismatch->actual_type_id, TypeId::of<f32>());

    const StyledProperty<T> right;
    // Keeps the descriptor of "plain" but points the value at a real StyledProperty<T>, so the
    // cast succeeds and the lookup is the one step left to fail. The reference holds the address
    // of right, which must therefore stay alive through the call.
    const FieldRef right_field{wrong.descriptor, FieldValueRef(&right, &reflect_vtable<StyledProperty<T>>)};
    const CreateInstanceResult missing = member<T>().create_instance(build_context(ctx, right_field, empty));
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().debug(), "Custom(\"No editor!\")");
    EXPECT_EQ(s.ui.nodes().alive_count(), nodes);

    // The request looks up before it reads the field: a wrong value still gives "No editor!".
    const CreateMessageResult request = member<T>().create_message(message_context(s.ui, Handle<UiNode>(), wrong, empty));
    ASSERT_FALSE(request.has_value());
    EXPECT_EQ(request.error().debug(), "Custom(\"No editor!\")");
    // A null registry has to be answered like an empty one, with the same error and without being
    // dereferenced.
    const auto null_registry = member<T>().create_message(message_context(s.ui, Handle<UiNode>(), wrong, nullptr));
    EXPECT_EQ(null_registry.error().debug(), "Custom(\"No editor!\")");
  });
}

TEST(StyledDefinitions, TheTextureKindIsWrappedOnceATextureDefinitionIsThere) {
  StyledRecord record;
  const FieldRef field = field_of(record, "texture");
  Screen1280 s;
  BuildContext ctx(s.ui);
  // Without the texture probe the field's cast succeeds, but there is no definition for
  // TextureResource to build the inner editor, so the wrapper is refused as well.
  const CreateInstanceResult before = member<TextureResource>().create_instance(build_context(ctx, field, probe_registry()));
  ASSERT_FALSE(before.has_value());
  EXPECT_EQ(before.error().debug(), "Custom(\"No editor!\")");

  const auto registry = probe_registry(/*with_texture=*/true);
  const CreateInstanceResult built = member<TextureResource>().create_instance(build_context(ctx, field, registry));
  ASSERT_TRUE(built.has_value());
  ASSERT_NE(built->as_simple(), nullptr);
  const StyledPropertyEditor* wrapper = s.ui.try_get_of<StyledPropertyEditor>(built->editor());
  ASSERT_NE(wrapper, nullptr);
  // The wrapper records the type of the value inside the styled property, not
  // StyledProperty<TextureResource>. The selector later uses this type to pick the style entries
  // it lists.
  EXPECT_EQ(wrapper->target_type_id, TypeId::of<TextureResource>());
  EXPECT_NE(s.ui.try_get_of<Text>(wrapper->inner_editor), nullptr);
  // The value definition's own error comes back unchanged.
  const CreateMessageResult refused = member<TextureResource>().create_message(
      message_context(s.ui, built->editor(), field, registry));
  // TextureProbe refuses every message request, so this error can come from nowhere but the inner
  // definition, reached after the lookup and the wrapper check have passed.
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().debug(), "Custom(\"texture probe refuses\")");
}

TEST(StyledDefinitions, TheValueDefinitionSeesTheStyledFieldsDescriptorOverTheValue) {
  StyledRecord record;
  // Both the value and the binding differ from what StyledRecord starts with (12 and no name), so
  // the checks below can't pass on defaults.
  record.size = StyledProperty<f32>(42.0f, ImmutableString("Global.Font.Size"));
  const FieldRef field = field_of(record, "size");
  auto registry = probe_registry();
  NumberProbe probe;
  // The registry already has a NumberProbe from probe_registry. This one takes over for f32, and
  // its copies share the seen_names list, so the local probe can tell what the registered one was
  // built for.
  registry->insert(probe);
  Screen1280 s;
  BuildContext ctx(s.ui);
  const CreateInstanceResult built = member<f32>().create_instance(build_context(ctx, field, registry));
  ASSERT_TRUE(built.has_value());
  // One entry means the inner editor was built once. The name is "size", taken from the styled
  // field's descriptor, and not "property", the member that holds the value.
  ASSERT_EQ(*probe.seen_names, (std::vector<std::string>{"size"}));

  // Simple stays Simple, holding the wrapper; the wrapper holds the numeric field.
  ASSERT_NE(built->as_simple(), nullptr);
  const StyledPropertyEditor& wrapper = *s.ui.try_get_of<StyledPropertyEditor>(built->editor());
  const NumericUpDown<f32>* number = s.ui.try_get_of<NumericUpDown<f32>>(wrapper.inner_editor);
  ASSERT_NE(number, nullptr);
  EXPECT_EQ(number->value.get(), 42.0f);
  EXPECT_EQ(wrapper.style_property_name.as_str(), "Global.Font.Size");
  // The widget tree is wrapper, then grid, then the value editor's root followed by the bind
  // button. For a simple editor the root and the inner editor are the same node.
  const Handle<UiNode> grid = s.ui.node(built->editor()).children()[0];
  EXPECT_EQ(s.ui.node(grid).children()[0], wrapper.inner_editor);

  // The request goes to the numeric field, with the value alone.
  const CreateMessageResult request = member<f32>().create_message(message_context(s.ui, built->editor(), field, registry));
  // The result is an optional message inside an expected, so both layers are checked before the
  // message is read.
  ASSERT_TRUE(request.has_value() && request->has_value());
  // NumberProbe addresses whatever editor its context names. The context above named the wrapper,
  // so this destination shows that the styled definition swapped in the inner editor before
  // passing the request on.
  EXPECT_EQ((*request)->destination(), wrapper.inner_editor);
  EXPECT_EQ((*request)->direction(), MessageDirection::ToWidget);
  EXPECT_EQ(*(*request)->data<NumericUpDownMessage<f32>>(), NumericUpDownMessage<f32>(NumericUpDownMessage<f32>::Value{42.0f}));
}

TEST(StyledDefinitions, AWholeRowBecomesAWholeRowOfTheWrapperHoldingTheRow) {
  StyledRecord record;
  const FieldRef field = field_of(record, "back");
  const auto registry = probe_registry();
  Screen1280 s;
  BuildContext ctx(s.ui);
  const CreateInstanceResult built = member<Brush>().create_instance(build_context(ctx, field, registry));
  ASSERT_TRUE(built.has_value());
  const PropertyEditorInstance::Custom* custom = built->as_custom();
  ASSERT_NE(custom, nullptr);
  // BrushRowProbe returns two different handles, the row and the editor inside it. The wrapper
  // takes in the whole row, so container and editor both become the wrapper.
  EXPECT_EQ(custom->container, custom->editor);
  const StyledPropertyEditor& wrapper = *s.ui.try_get_of<StyledPropertyEditor>(custom->editor);
  // The row sits in the wrapper's grid; value requests go to the bare editor inside it.
  const Handle<UiNode> grid = s.ui.node(custom->editor).children()[0];
  // The grid's first cell holds the row, whose children are the label at 0 and the editor at 1.
  // The inner editor must be the one at 1, because requests sent to the row would miss it.
  const Handle<UiNode> row = s.ui.node(grid).children()[0];
  EXPECT_NE(s.ui.try_get_of<StackPanel>(row), nullptr);
  EXPECT_EQ(s.ui.node(row).children()[1], wrapper.inner_editor);
  EXPECT_NE(s.ui.try_get_of<Text>(wrapper.inner_editor), nullptr);
  // The bind button stands next to the row as the grid's second child, not inside the row.
  EXPECT_EQ(s.ui.node(grid).children()[1], wrapper.bind.transmute<UiNode>());
}

TEST(StyledDefinitions, TheTargetStyleIsWhatTheEnvironmentOffersAsAnOptionalStyle) {
  StyledRecord record;
  const FieldRef field = field_of(record, "size");
  const auto registry = probe_registry();
  auto wrong = std::make_shared<StyleEnvironment>(default_style().resource);
  // The environment now answers a query for the optional style with a reference to an f32. The
  // definition must check the type of the answer and not just that there is one, or it would read
  // a number as a style.
  wrong->wrong_type = true;
  struct Case {
    const char* what;
    std::shared_ptr<EditorEnvironment> environment;
    bool has_style;
  };
  // The first four cases fail to give a style at different points: no object to ask, no answer, an
  // answer of the wrong type, and a correct answer that is empty.
  const Case cases[] = {
      {"no environment", nullptr, false},
      {"an environment offering nothing", std::make_shared<EditorEnvironment>(), false},
      {"another type under the identity", wrong, false},
      {"an empty optional", environment_with(std::nullopt), false},
      {"a style", environment_with(default_style().resource), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Screen1280 s;
    BuildContext ctx(s.ui);
    const CreateInstanceResult built = member<f32>().create_instance(build_context(ctx, field, registry, c.environment));
    // A missing or unusable style does not fail the build; the editor is still created, just
    // without a target style.
    ASSERT_TRUE(built.has_value());
    const StyledPropertyEditor& wrapper = *s.ui.try_get_of<StyledPropertyEditor>(built->editor());
    EXPECT_EQ(wrapper.target_style.has_value(), c.has_style);
    if (c.has_style) {
      EXPECT_EQ(*wrapper.target_style, default_style().resource);
    }
  }
}

TEST(StyledDefinitions, ARequestForAnythingButAStyledEditorIsAnErrorAndSendsNothing) {
  StyledRecord record;
  const FieldRef field = field_of(record, "size");
  const auto registry = probe_registry();
  Screen1280 s;
  BuildContext ctx(s.ui);
  const CreateInstanceResult built = member<f32>().create_instance(build_context(ctx, field, registry));
  ASSERT_TRUE(built.has_value());
  const Handle<UiNode> inner = s.ui.try_get_of<StyledPropertyEditor>(built->editor())->inner_editor;
  const Handle<UiNode> dead = TextBuilder(WidgetBuilder()).build(ctx);
  // The node is built and then removed, which leaves a handle that is not null but no longer
  // refers to a live widget.
  s.ui.remove_node(dead);
  // Drains what building and removing queued, so the empty pump at the end speaks for the requests
  // alone.
  s.pump();
  // A live widget of another type, a stale handle and a null handle must all end in the same
  // error.
  for (const Handle<UiNode> editor : {inner, dead, Handle<UiNode>()}) {
    const CreateMessageResult request = member<f32>().create_message(message_context(s.ui, editor, field, registry));
    ASSERT_FALSE(request.has_value());
    EXPECT_EQ(request.error().debug(), "Custom(\"Property editor is not StyledPropertyEditor!\")");
  }
  EXPECT_TRUE(s.pump().empty());
}

TEST(StyledDefinitions, BindsBecomeNameChangesAndValueReportsPropertyChanges) {
  const auto registry = probe_registry();
  const auto empty = std::make_shared<PropertyEditorDefinitionContainer>();
  // No user interface stands behind this handle. Translation works from the message alone, so the
  // handle needn't refer to a real node.
  const Handle<UiNode> somewhere(7, 1);
  const StyledPropertyEditorMessage bind(StyledPropertyEditorMessage::BindProperty{ImmutableString("Global.Font.Size")});
  // From any direction or destination, and without consulting the registry.
  for (const UiMessage& message : {UiMessage::from_widget(somewhere, bind), UiMessage::to_widget(Handle<UiNode>(), bind)}) {
    for (const auto& r : {registry, empty}) {
      const std::optional<PropertyChanged> changed = member<f32>().translate_message(
          PropertyEditorTranslationContext{.name = "a.b", .message = message, .definition_container = r});
      ASSERT_TRUE(changed.has_value());
      // The path is the caller's "a.b" with ".name" appended, so the change lands in the binding
      // and leaves the value alone.
      EXPECT_EQ(changed->name, "a.b.name");
      ASSERT_NE(changed->action.object_value(), nullptr);
      EXPECT_EQ(*changed->action.object_value()->downcast<ImmutableString>(), ImmutableString("Global.Font.Size"));
    }
  }

  const UiMessage report =
      UiMessage::from_widget(somewhere, NumericUpDownMessage<f32>(NumericUpDownMessage<f32>::Value{14.0f}));
  const auto value = member<f32>().translate_message({.name = "a.b", .message = report, .definition_container = registry});
  ASSERT_TRUE(value.has_value());
  // The value goes to the sibling member: "a.b" becomes "a.b.property", with the 14 from the inner
  // definition untouched.
  EXPECT_EQ(value->name, "a.b.property");
  EXPECT_EQ(*value->action.object_value()->downcast<f32>(), 14.0f);
  // No value definition, or one that does not take the message: no change.
  EXPECT_FALSE(member<f32>().translate_message({.name = "a.b", .message = report, .definition_container = empty}));
  // This has the same payload as the report above but travels to the widget. NumberProbe accepts
  // reports from the widget only, so a value being shown is not mistaken for an edit.
  const UiMessage request = UiMessage::to_widget(somewhere, NumericUpDownMessage<f32>(NumericUpDownMessage<f32>::Value{14.0f}));
  EXPECT_FALSE(member<f32>().translate_message({.name = "a.b", .message = request, .definition_container = registry}));
  EXPECT_EQ(bind.debug(), "BindProperty(\"Global.Font.Size\")");
}

}  // namespace
}  // namespace torvu::styled_definitions_test
