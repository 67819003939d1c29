// Fixed-array editing: the array editor's building, routing and saved form, the definitions'
// three operations at the corners of (T, N), and an inspector over an array field driven by the
// keyboard.
#include <gtest/gtest.h>

#include <array>

#include "editors_test_support.hpp"
#include "inspector/inspector_test_support.hpp"
#include "inspector/recording_definition.hpp"
#include "torvu-ui/expander.hpp"
#include "torvu-ui/inspector/editors/array.hpp"
#include "torvu-ui/numeric/numeric_up_down.hpp"
#include "torvu-ui/stack_panel.hpp"
#include "ui_test_support.hpp"

namespace torvu::inspector_array_test {
namespace {

using namespace inspector_test;

// `weights` carries a full set of metadata (range 1 to 200, step 2, read-only, doc text) so tests
// can see it passed on to elements. `offsets` has the same length but another element type, which
// the cast error test relies on.
struct Arrays {
  std::array<u8, 4> weights{1, 2, 3, 4};
  std::array<i8, 4> offsets{-1, 0, 1, 2};
  std::array<u8, 16> wide{};

  TORVU_REFLECT(Arrays, "inspector_array_test::Arrays", "torvu-ui",
                TORVU_FIELD(weights).display_name("Weights").doc(" Per bone.").min(1.0).max(200.0).step(2.0).read_only(),
                TORVU_FIELD(offsets).display_name("Offsets"), TORVU_FIELD(wide).display_name("Wide"))
};

// Stands in for the element definition of u8.
using ElementRecorder = RecordingDefinition<u8>;
using Probe = RecordingProbe;

// The caller keeps its recorder and reads it after the registry's copy was used. This works
// because the recorder's `built`, `synced` and `knobs` are held by pointer and shared between the
// copies, so the registry may outlive or replace its own copy freely.
std::shared_ptr<PropertyEditorDefinitionContainer> registry_with(const ElementRecorder& definition) {
  auto registry = std::make_shared<PropertyEditorDefinitionContainer>();
  registry->insert(definition);
  return registry;
}

// Calls `f` with the field of `object` named `name`.
template <class F>
void with_field(const Arrays& object, std::string_view name, F&& f) {
  // `f` runs inside the `fields_ref` callback, while the span of fields is in scope. Callers
  // therefore do all their work in the lambda and bring out only a result, not the `FieldRef`.
  bool found = false;
  ReflectRef::of(object).fields_ref([&](std::span<const FieldRef> fields) {
    for (const FieldRef& field : fields) {
      if (field.name() == name) {
        found = true;
        f(field);
      }
    }
  });
  // A failed ASSERT returns from this helper only, not from the test that called it. That is why
  // callers fill their result with an error first: an unknown field name then also fails the
  // caller's `has_value()` check.
  ASSERT_TRUE(found) << name;
}

// One fresh UI per instance, with the object whose arrays are edited. Tests that need independent
// handles or node counts create a new one, for example in each pass of a loop.
struct ArrayUi {
  UserInterface ui{glm::vec2(800.0f, 600.0f)};
  Arrays object;

  // The u8 builder over `weights`, with the given registry (none: the default set).
  std::expected<Handle<UiNode>, InspectorError> build_weights(
      std::shared_ptr<PropertyEditorDefinitionContainer> registry, usize layer = 0, bool with_collection = true) {
    // Starts as an error because a default `std::expected` would hold a value, an empty handle,
    // and look like a successful build if the field were not found.
    std::expected<Handle<UiNode>, InspectorError> result = std::unexpected(InspectorError::custom("not built"));
    with_field(object, "weights", [&](const FieldRef& field) {
      BuildContext ctx(ui);
      // Each `with_` step is called on an rvalue and hands the builder back, so the optional steps
      // below move the builder out and assign it to itself again.
      auto builder = ArrayEditorBuilder<u8>(WidgetBuilder()).with_layer_index(layer);
      if (registry) builder = std::move(builder).with_definition_container(std::move(registry));
      if (with_collection) builder = std::move(builder).with_collection(object.weights);
      // The path "body.weights" differs from the field's name "weights", so a test can tell which
      // of the two an element's path was made from.
      result = std::move(builder).build(ctx, *field.descriptor, "body.weights", false, 120.0f);
    });
    return result;
  }
  // The result of the lookup is dereferenced unchecked, so `h` must be the handle of a live
  // `ArrayEditor` in this UI. Tests call it only after asserting that the build succeeded.
  const ArrayEditor& editor(Handle<UiNode> h) const { return *ui.try_get_of<ArrayEditor>(h); }
  // The ItemChanged messages queued so far; everything else is dropped.
  std::vector<ArrayEditorMessage::ItemChanged> item_changes() {
    // Polling until the queue is empty is also what gets sent messages routed, so tests call this
    // after sending something. They also call it and ignore the result, to drop what building and
    // linking queued before the part they measure.
    std::vector<ArrayEditorMessage::ItemChanged> out;
    while (auto message = ui.poll_message()) {
      if (const auto* changed = message->data<ArrayEditorMessage>()) out.push_back(changed->value);
    }
    return out;
  }
};

// ---- Building --------------------------------------------------------------------------------

TEST(ArrayEditorBuilding, WithoutElementsTheColumnIsEmptyAndVertical) {
  // Two ways to have no elements: `false` gives the builder no collection at all, although the
  // field itself has four values, and `true` gives it an empty span. Both must end in the same
  // empty column.
  for (const bool with_collection : {false, true}) {
    ArrayUi a;
    ElementRecorder definition;
    BuildContext ctx(a.ui);
    auto built = with_collection ? ArrayEditorBuilder<u8>(WidgetBuilder())
                                       .with_definition_container(registry_with(definition))
                                       .with_collection(std::span<const u8>())
                                       .build(ctx, FieldDescriptor{}, "p", false, 0.0f)
                                 : a.build_weights(registry_with(definition), 0, false);
    ASSERT_TRUE(built.has_value());
    const ArrayEditor& editor = a.editor(*built);
    EXPECT_TRUE(editor.items.empty());
    // Guards the `back()` below, which is undefined on an empty list. The column is looked up as
    // the editor's last child.
    ASSERT_FALSE(editor.widget.children.empty());
    const auto* column = a.ui.try_get_of<StackPanel>(editor.widget.children.back());
    ASSERT_NE(column, nullptr);
    EXPECT_TRUE(column->widget.children.empty());
    EXPECT_EQ(column->orientation.get(), Orientation::Vertical);
    EXPECT_TRUE(definition.built->empty());
  }
}

TEST(ArrayEditorBuilding, WithoutARegistryTheDefaultSetBuildsNumericFields) {
  ArrayUi a;
  // The null pointer makes `build_weights` skip `with_definition_container`, which is not the same
  // as passing an empty registry: that one is used as it is and the build fails, as
  // `AMissingElementDefinitionFailsAndAddsNothing` shows.
  const auto built = a.build_weights(nullptr);
  ASSERT_TRUE(built.has_value()) << built.error().debug();
  const ArrayEditor& editor = a.editor(*built);
  ASSERT_EQ(editor.items.size(), 4u);
  // Index 2 of {1, 2, 3, 4} holds 3, so the value checked below shows that the element was read
  // from its own position and not from the front of the array.
  const auto* third = a.ui.try_get_of<NumericUpDown<u8>>(editor.items[2].editor_instance.editor());
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->value.get(), 3);
}

// The three texts have separate sources: the name comes from the field's name, the display name
// from its display name and the path from the path given to `build`, each with the index appended.
// For index 3 that gives "weights[3]", "Weights[3]" and "body.weights[3]".
TEST(ArrayEditorBuilding, ElementsAreNamedByIndexAndCarryTheArraysDescription) {
  ArrayUi a;
  ElementRecorder definition;
  const auto built = a.build_weights(registry_with(definition), 1);
  ASSERT_TRUE(built.has_value());
  ASSERT_EQ(definition.built->size(), 4u);
  const auto& first = definition.built->front();
  const auto& last = definition.built->back();
  EXPECT_EQ(first.name, "weights[0]");
  EXPECT_EQ(first.display_name, "Weights[0]");
  EXPECT_EQ(first.path, "body.weights[0]");
  EXPECT_EQ(last.name, "weights[3]");
  EXPECT_EQ(last.display_name, "Weights[3]");
  EXPECT_EQ(last.path, "body.weights[3]");
  // An element has no metadata of its own. Range, step, read-only flag and doc text are those
  // declared on the `weights` field and must be the same for each index.
  for (const auto& asked : *definition.built) {
    EXPECT_EQ(asked.layer, 3u);  // the builder's layer index + 2
    EXPECT_EQ(asked.minimum, 1.0);
    EXPECT_EQ(asked.maximum, 200.0);
    EXPECT_EQ(asked.step, 2.0);
    EXPECT_TRUE(asked.read_only);
    EXPECT_EQ(asked.doc, " Per bone.");
  }
}

TEST(ArrayEditorBuilding, SimpleElementEditorsAreIndentedByLayerCustomRowsKeepTheirMargins) {
  struct Case {
    usize layer;
    f32 left;
  };
  // The left margin follows the element's layer, which is the builder's layer plus 2: 12 + 10 * 2
  // = 32 for builder layer 0 and 12 + 10 * 3 = 42 for layer 1. The other three sides stay 4 or 1
  // at both layers.
  for (const Case c : {Case{0, 32.0f}, Case{1, 42.0f}}) {
    ArrayUi a;
    ElementRecorder definition;
    const auto built = a.build_weights(registry_with(definition), c.layer);
    ASSERT_TRUE(built.has_value());
    for (const array::Item& item : a.editor(*built).items) {
      const auto& margin = a.ui.node(item.editor_instance.editor()).widget().margin;
      EXPECT_EQ(margin.get(), Thickness::left_top_right_bottom(c.left, 1.0f, 4.0f, 1.0f));
      // Comparing the values says nothing about the margin's modified flag, so the flag is checked
      // on its own.
      EXPECT_TRUE(margin.is_modified());
    }
  }
  ArrayUi a;
  ElementRecorder definition;
  // The recorder now returns custom instances, which have a container besides the editor. Their
  // editors must keep the default margin, since the indentation applies to simple instances only.
  definition.knobs->custom = true;
  const auto built = a.build_weights(registry_with(definition));
  ASSERT_TRUE(built.has_value());
  const array::Item& item = a.editor(*built).items[0];
  EXPECT_EQ(a.ui.node(item.editor_instance.editor()).widget().margin.get(), Thickness{});
  // The column holds the custom rows' containers.
  const Handle<UiNode> column = a.editor(*built).widget.children.back();
  EXPECT_EQ(a.ui.node(column).widget().children.front(), item.editor_instance.as_custom()->container);
}

TEST(ArrayEditorBuilding, AMissingElementDefinitionFailsAndAddsNothing) {
  ArrayUi a;
  // Counted before the build, so that nodes created and then left behind by the failing build
  // would show up as a difference.
  const usize before = a.ui.nodes().alive_count();
  const auto built = a.build_weights(std::make_shared<PropertyEditorDefinitionContainer>());
  ASSERT_FALSE(built.has_value());
  // The message names the element type `u8` and not the array type, because it is the definition
  // of the element that could not be found.
  EXPECT_EQ(built.error().debug(), InspectorError::custom("Missing property editor of type u8").debug());
  EXPECT_EQ(a.ui.nodes().alive_count(), before);
}

TEST(ArrayEditorBuilding, AFailingElementLeavesNoEditorBehind) {
  ArrayUi a;
  ElementRecorder definition;
  // Indices 0 and 1 succeed and index 2 fails. The recorder notes a request before failing it,
  // which is why three requests are expected below although only two editors were made.
  definition.knobs->fail_at = 2;
  // Custom elements are tried as well because each of them brings more nodes, a container and an
  // editor with a child, and the cleanup has to take all of them away.
  for (const bool custom : {false, true}) {
    // Both passes share one recorder and its list grows with each request, so without clearing it
    // the second pass would count six requests instead of three.
    definition.built->clear();
    definition.knobs->custom = custom;
    const usize before = a.ui.nodes().alive_count();
    const auto built = a.build_weights(registry_with(definition));
    ASSERT_FALSE(built.has_value());
    EXPECT_EQ(built.error().debug(), InspectorError::custom("element fails").debug());
    EXPECT_EQ(definition.built->size(), 3u);
    // Elements 0 and 1 were built; a rebuild must not grow the pool.
    EXPECT_EQ(a.ui.nodes().alive_count(), before);
  }
}

// ---- Routing ---------------------------------------------------------------------------------

TEST(ArrayEditorRouting, MessagesToAnItemsEditorAreWrappedWhateverTheirDirection) {
  ArrayUi a;
  ElementRecorder definition;
  definition.knobs->custom = true;
  const auto built = a.build_weights(registry_with(definition));
  ASSERT_TRUE(built.has_value());
  ui_test::link(a.ui, *built, a.ui.root_canvas);
  // Drops whatever building and linking queued, so that the counts in the loop below come from the
  // sent messages alone.
  a.item_changes();
  const array::Item item = a.editor(*built).items[2];
  const Handle<UiNode> editor = item.editor_instance.editor();
  // A child inside the item's editor. A message from it has a destination other than the editor,
  // so it must not be wrapped, although it comes from within that item.
  const Handle<UiNode> inner = a.ui.node(editor).widget().children.front();

  struct Case {
    UiMessage message;
    bool wrapped;
  };
  // Wrapping depends on the destination being exactly the item's editor. Direction and the handled
  // flag make no difference, as the first three cases show. The item's container and the editor's
  // child are close by in the tree but are not matches.
  std::vector<Case> cases;
  cases.push_back({UiMessage::to_widget(editor, Probe{1}), true});
  cases.push_back({UiMessage::from_widget(editor, Probe{2}), true});
  cases.push_back({UiMessage::from_widget(editor, Probe{3}).with_handled(true), true});
  cases.push_back({UiMessage::from_widget(item.editor_instance.as_custom()->container, Probe{4}), false});
  cases.push_back({UiMessage::from_widget(inner, Probe{5}), false});
  for (Case& c : cases) {
    SCOPED_TRACE(c.message.debug());
    // The message is moved out of the case on the next line, so a copy is kept for comparing with
    // the nested message. The trace text above is taken before the move for the same reason.
    const UiMessage sent = c.message;
    a.ui.send_message(std::move(c.message));
    const auto changes = a.item_changes();
    if (!c.wrapped) {
      EXPECT_TRUE(changes.empty());
      continue;
    }
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].index, 2u);
    // The nested message must equal the sent one, handled flag included. The third case arrives
    // already handled and must be reported so; the first two must not come out as handled.
    EXPECT_EQ(changes[0].message, sent);  // handled flag and direction as routed: never marked
  }
}

// Keeps a copy of every array editor report routed (sync-only ones too, which polling consumes)
// with the delivery it was routed with; the copy's payload is a clone.
class WrapperRecorder final : public ControlOf<WrapperRecorder> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("8d2f6a3e-1c47-4b9e-a05d-7e3b9c2f6d18");
  struct Seen {
    UiMessage message;
    MessageDelivery delivery;
  };
  Widget widget;
  // Held by shared pointer because the recorder itself is moved into the UI's node pool. A test
  // copies the pointer before that move and reads the list through it afterwards.
  std::shared_ptr<std::vector<Seen>> seen = std::make_shared<std::vector<Seen>>();

  explicit WrapperRecorder(Widget base) : widget(std::move(base)) {}
  // Looks at messages while they are being routed and changes none of them. The widget must be
  // built with `with_preview_messages(true)`, as the test below does.
  void preview_message(const UserInterface&, UiMessage& message) override {
    // The delivery is read from the routed message and stored beside the copy, so the check does
    // not rest on what copying a message keeps.
    if (message.data<ArrayEditorMessage>() != nullptr) seen->push_back({UiMessage(message), message.delivery()});
  }
  VisitResult visit(std::string_view name, Visitor& visitor) override { return widget.visit(name, visitor); }
  TORVU_REFLECT(WrapperRecorder, "inspector_array_test::WrapperRecorder", "torvu-ui", TORVU_FIELD(widget))
};

TEST(ArrayEditorRouting, TheWrapperIsPostedFromTheEditorWithTheReportsDelivery) {
  for (const MessageDelivery delivery : {MessageDelivery::FullCycle, MessageDelivery::SyncOnly}) {
    ArrayUi a;
    WrapperRecorder recorder(WidgetBuilder().with_preview_messages(true).build(BuildContext(a.ui)));
    // Has to be taken before the next line, which moves the recorder into the UI and leaves this
    // local object empty.
    const auto seen = recorder.seen;
    a.ui.add_node(UiNode(std::move(recorder)));
    ElementRecorder definition;
    const auto built = a.build_weights(registry_with(definition));
    ASSERT_TRUE(built.has_value());
    ui_test::link(a.ui, *built, a.ui.root_canvas);
    a.item_changes();
    seen->clear();
    a.ui.send_message(
        UiMessage::from_widget(a.editor(*built).items[0].editor_instance.editor(), Probe{9}).with_delivery(delivery));
    // Called only to get the message and its wrapper routed. The returned list is ignored because
    // a sync-only wrapper would not be in it; the recorder sees both kinds.
    a.item_changes();
    ASSERT_EQ(seen->size(), 1u);
    const UiMessage& wrapper = seen->front().message;
    EXPECT_EQ(seen->front().delivery, delivery);
    // The wrapper is addressed to the array editor, not to the element, and comes from the widget.
    // The delivery is the one property it takes over from the report it wraps.
    EXPECT_EQ(wrapper.destination(), *built);
    EXPECT_EQ(wrapper.direction(), MessageDirection::FromWidget);
    EXPECT_EQ(wrapper.routing(), MessageRouting::Bubble);
    EXPECT_EQ(wrapper.flags(), 0u);
    EXPECT_FALSE(wrapper.handled());
    EXPECT_FALSE(wrapper.payload().need_perform_layout());
    // The nested report keeps its delivery through the clone of the payload, and an assignment.
    const ArrayEditorMessage::ItemChanged& cloned = wrapper.data<ArrayEditorMessage>()->value;
    EXPECT_EQ(cloned.message.delivery(), delivery);
    // Begins with another destination, payload and direction and with no explicit delivery, so in
    // the sync-only pass the expected delivery can only have come from the assignment.
    ArrayEditorMessage::ItemChanged assigned(0, UiMessage::to_widget(Handle<UiNode>(), Probe{0}));
    assigned = cloned;
    EXPECT_EQ(assigned.message.delivery(), delivery);
  }
}

// ---- Saved form and records ------------------------------------------------------------------

TEST(ArrayEditorSaving, ItemsAreAListOfEditorInstances) {
  ArrayUi a;
  ElementRecorder definition;
  BuildContext ctx(a.ui);
  const std::array<u8, 3> elements{1, 2, 3};
  FieldDescriptor descriptor;
  descriptor.name = "n";
  descriptor.display_name = "N";
  const auto built = ArrayEditorBuilder<u8>(WidgetBuilder())
                         .with_definition_container(registry_with(definition))
                         .with_collection(elements)
                         .build(ctx, descriptor, "n", false, 100.0f);
  ASSERT_TRUE(built.has_value());
  ArrayEditor& editor = *a.ui.try_get_of_mut<ArrayEditor>(*built);
  const std::string saved = editors_test::saved_ascii(editor, "Editor");
  const usize items = saved.find("\t\tItems[Length<u32:3>]");
  ASSERT_NE(items, std::string::npos) << saved;
  // Pool indices depend on how many nodes the build created before each editor, so they are read
  // from the live editor. The generation can be fixed at 1 because the UI is new and no slot has
  // been used twice.
  const auto index = [&](usize i) { return std::to_string(editor.items[i].editor_instance.editor().index()); };
  std::string expected = "\t\tItems[Length<u32:3>]\n\t\t{\n";
  for (usize i = 0; i < 3; ++i) {
    expected += "\t\t\tItem" + std::to_string(i) + "[]\n\t\t\t{\n\t\t\t\tEditorInstance[Id<u32:0>]\n\t\t\t\t{\n" +
                "\t\t\t\t\tEditor[Index<u32:" + index(i) + ">Generation<u32:1>]{}\n\t\t\t\t}\n\t\t\t}\n";
  }
  expected += "\t\t}\n\t}\n}\n";
  // The comparison runs to the end of the saved text, so it also requires `Items` to be the last
  // thing the editor writes.
  EXPECT_EQ(saved.substr(items), expected);

  // The same `visit` both writes and reads. Writing the editor and reading it into an empty one
  // must give back three equal items, not seven and not ten.
  Visitor writer;
  ASSERT_TRUE(editor.visit("Editor", writer).has_value());
  Visitor reader = ui_test::reader_of(writer);
  ArrayEditor read;
  read.items.resize(7);  // emptied before reading
  ASSERT_TRUE(read.visit("Editor", reader).has_value());
  EXPECT_EQ(read.items, editor.items);
}

TEST(ArrayEditorRecords, ReflectionDebugTextsAndIdentity) {
  ArrayEditor editor;
  editor.items.push_back(array::Item{PropertyEditorInstance::simple(Handle<UiNode>(3, 1))});
  EXPECT_EQ(editor.type_name(), "torvu_ui::inspector::editors::array::ArrayEditor");
  EXPECT_EQ(editor.id(), uuid_literal("5c6e4785-8e2d-441f-8478-523900394b93"));
  EXPECT_TRUE(editor.query_component_ref(TypeId::of<ArrayEditor>()).has_value());
  // The editor answers a query for its own type only. The widget it contains is not offered as a
  // component and has to be reached through the `widget` member.
  EXPECT_FALSE(editor.query_component_ref(TypeId::of<Widget>()).has_value());
  std::vector<std::string> names;
  ReflectRef::of(editor).fields_ref([&](std::span<const FieldRef> fields) {
    for (const FieldRef& f : fields) {
      names.push_back(std::string(f.name()) + "/" + std::string(f.descriptor->display_name));
    }
  });
  EXPECT_EQ(names, (std::vector<std::string>{"widget/Widget", "items/Items"}));
  EXPECT_EQ(editor.items[0].debug(), "Item { editor_instance: Simple { editor: [Idx: 3; Gen: 1] } }");
  const std::string debug = editor.debug();
  EXPECT_TRUE(debug.starts_with("ArrayEditor { widget: ")) << debug;
  EXPECT_NE(debug.find("items: [Item { editor_instance: Simple"), std::string::npos) << debug;
  const ArrayEditorMessage message(
      ArrayEditorMessage::ItemChanged{2, UiMessage::to_widget(Handle<UiNode>(3, 1), Probe{1})});
  EXPECT_TRUE(message.debug().starts_with("ItemChanged { index: 2, message: UiMessage(")) << message.debug();
  // Delivery takes no part in the comparison.
  ArrayEditorMessage sync_only = message;
  sync_only.value.message = UiMessage(message.value.message).with_delivery(MessageDelivery::SyncOnly);
  EXPECT_EQ(sync_only, message);
  // The index does take part in the comparison: the same nested message with index 3 instead of 2
  // is a different message.
  ArrayEditorMessage other_index = message;
  other_index.value.index = 3;
  EXPECT_NE(other_index, message);
}

// ---- Definitions -----------------------------------------------------------------------------

TEST(ArrayDefinitions, KeysAreTheArrayTypesAndDebugTextsNameTheElement) {
  // Lookup goes by the whole array type, so a definition serves exactly one pair of element type
  // and length. `usize` and `u64` count as different elements even if both have 64 bits, so each
  // needs a definition of its own.
  EXPECT_EQ((ArrayPropertyEditorDefinition<u8, 4>{}.value_type_id()), (TypeId::of<std::array<u8, 4>>()));
  EXPECT_NE((ArrayPropertyEditorDefinition<u8, 4>{}.value_type_id()), (TypeId::of<std::array<u8, 3>>()));
  EXPECT_NE((ArrayPropertyEditorDefinition<u8, 4>{}.value_type_id()), (TypeId::of<std::array<i8, 4>>()));
  EXPECT_NE((ArrayPropertyEditorDefinition<usize, 1>{}.value_type_id()), (TypeId::of<std::array<u64, 1>>()));
  // The text names the element type but not the length, which is 16 here.
  EXPECT_EQ((ArrayPropertyEditorDefinition<isize, 16>{}.debug()),
            "ArrayPropertyEditorDefinition { phantom: PhantomDataSendSync(PhantomData<isize>) }");
}

struct DefinitionUi {
  UserInterface ui{glm::vec2(800.0f, 600.0f)};
  Arrays object;
  ElementRecorder element;
  // Members are initialised in the order they are declared, so `element` must stay above
  // `registry` and `ui` above `seen`. Tests replace this pointer to take the element definition
  // away after a row was built.
  std::shared_ptr<PropertyEditorDefinitionContainer> registry = registry_with(element);
  std::shared_ptr<std::vector<Recorder::Seen>> seen = add_recorder(ui);

  // Creates the row through the definition, as an inspector would for the named field. The base
  // path is the plain field name, so element paths come out as "weights[3]".
  CreateInstanceResult build(const PropertyEditorDefinition& definition, std::string_view field_name,
                             usize layer = 0) {
    CreateInstanceResult result = std::unexpected(InspectorError::custom("no field"));
    with_field(object, field_name, [&](const FieldRef& field) {
      BuildContext ctx(ui);
      result = definition.create_instance(PropertyEditorBuildContext{.build_ctx = ctx,
                                                                     .property = field,
                                                                     .definition_container = registry,
                                                                     .layer_index = layer,
                                                                     .name_column_width = 130.0f,
                                                                     .base_path = std::string(field_name)});
    });
    return result;
  }
  // Uses layer 1 and the path "rig", which differ from what `build` passes by default, so that the
  // recorded requests show they were made from this context and not from values remembered since
  // the build.
  CreateMessageResult sync(const PropertyEditorDefinition& definition, std::string_view field_name,
                           Handle<UiNode> editor) {
    CreateMessageResult result = std::unexpected(InspectorError::custom("no field"));
    with_field(object, field_name, [&](const FieldRef& field) {
      result = definition.create_message(PropertyEditorMessageContext{.editor = editor,
                                                                      .ui = ui,
                                                                      .property = field,
                                                                      .definition_container = registry,
                                                                      .layer_index = 1,
                                                                      .base_path = "rig"});
    });
    return result;
  }
  // The destinations of the sync-only requests routed since the last call.
  std::vector<Handle<UiNode>> routed_sync_only() {
    // The body is empty on purpose: sync-only messages are not returned by polling, but polling is
    // what gets them routed past the recorder.
    while (ui.poll_message()) {
    }
    return take_synced(seen);
  }
};

TEST(ArrayDefinitions, TheRowIsAnExpanderAroundTheArrayEditorOneLayerDeeper) {
  DefinitionUi d;
  const CreateInstanceResult instance = d.build(ArrayPropertyEditorDefinition<u8, 4>{}, "weights", 1);
  ASSERT_TRUE(instance.has_value()) << instance.error().debug();
  const auto* custom = instance->as_custom();
  ASSERT_NE(custom, nullptr);
  const auto* expander = d.ui.try_get_of<Expander>(custom->container);
  ASSERT_NE(expander, nullptr);
  EXPECT_TRUE(expander->is_expanded.get());
  // The two handles of the custom instance are the outer and the inner part of the row: the
  // container is the expander, and its content is the array editor that messages are later
  // addressed to.
  EXPECT_EQ(expander->content.get(), custom->editor);
  const auto* editor = d.ui.try_get_of<ArrayEditor>(custom->editor);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->widget.margin.get(), Thickness::uniform(1.0f));
  EXPECT_EQ(editor->items.size(), 4u);
  // The array editor's builder gets layer 2, its elements layer 4; Simple editors indent to 52.
  EXPECT_EQ(d.element.built->front().layer, 4u);
  EXPECT_EQ(d.ui.node(editor->items[0].editor_instance.editor()).widget().margin.get().left, 52.0f);
  EXPECT_EQ(d.element.built->back().path, "weights[3]");
}

TEST(ArrayDefinitions, ATopLevelArraysElementEditorsAreIndented42) {
  DefinitionUi d;
  const CreateInstanceResult instance = d.build(ArrayPropertyEditorDefinition<u8, 4>{}, "weights", 0);
  ASSERT_TRUE(instance.has_value());
  const auto* editor = d.ui.try_get_of<ArrayEditor>(instance->editor());
  // Definition layer 0 gives the array editor's builder layer 1 and the elements layer 3, so the
  // margin is 12 + 10 * 3 = 42.
  EXPECT_EQ(d.ui.node(editor->items[1].editor_instance.editor()).widget().margin.get().left, 42.0f);
}

TEST(ArrayDefinitions, AFieldOfAnotherLengthIsACastError) {
  DefinitionUi d;
  // The element type matches `offsets` but the length does not, 3 against 4. The cast is to the
  // exact array type, so a shorter array is not accepted as a part of a longer one.
  const ArrayPropertyEditorDefinition<i8, 3> definition;
  const usize before = d.ui.nodes().alive_count();
  const CreateInstanceResult instance = d.build(definition, "offsets");
  ASSERT_FALSE(instance.has_value());
  EXPECT_EQ(instance.error().debug(),
            InspectorError(CastError{"offsets", TypeId::of<std::array<i8, 3>>(), TypeId::of<std::array<i8, 4>>()})
                .debug());
  EXPECT_EQ(d.ui.nodes().alive_count(), before);

  // create_message checks the editor first, then the value.
  const CreateInstanceResult real = d.build(ArrayPropertyEditorDefinition<u8, 4>{}, "weights");
  ASSERT_TRUE(real.has_value());
  const CreateMessageResult message = d.sync(definition, "offsets", real->editor());
  ASSERT_FALSE(message.has_value());
  EXPECT_EQ(message.error().debug(), instance.error().debug());
}

TEST(ArrayDefinitions, SynchronisingSendsEachExistingItemItsRequestSyncOnly) {
  DefinitionUi d;
  const CreateInstanceResult row = d.build(ArrayPropertyEditorDefinition<u8, 4>{}, "weights");
  ASSERT_TRUE(row.has_value());
  // Copied by value, since the editor's own list is cut to two items further down while these
  // handles are still needed for the expected results.
  const std::vector<array::Item> items = d.ui.try_get_of<ArrayEditor>(row->editor())->items;
  d.routed_sync_only();

  const CreateMessageResult message = d.sync(ArrayPropertyEditorDefinition<u8, 4>{}, "weights", row->editor());
  ASSERT_TRUE(message.has_value());
  // Success without a message: the requests go to the UI directly, one per element, and nothing is
  // left for the caller to send.
  EXPECT_FALSE(message->has_value());
  ASSERT_EQ(d.element.synced->size(), 4u);
  EXPECT_EQ(d.element.synced->at(2).name, "weights[2]");
  EXPECT_EQ(d.element.synced->at(2).display_name, "Weights[2]");
  EXPECT_EQ(d.element.synced->at(2).path, "rig[2]");
  // Synchronising asks for elements one layer below the context's, 1 + 1 = 2. Building from the
  // same layer 1 asks for layer 4, because the expander and the builder add their own steps.
  EXPECT_EQ(d.element.synced->at(2).layer, 2u);
  std::vector<Handle<UiNode>> expected;
  for (const array::Item& item : items) expected.push_back(item.editor_instance.editor());
  EXPECT_EQ(d.routed_sync_only(), expected);

  // An editor with fewer items than N: only those.
  d.ui.try_get_of_mut<ArrayEditor>(row->editor())->items.resize(2);
  d.element.synced->clear();
  ASSERT_TRUE(d.sync(ArrayPropertyEditorDefinition<u8, 4>{}, "weights", row->editor()).has_value());
  EXPECT_EQ(d.element.synced->size(), 2u);
  EXPECT_EQ(d.routed_sync_only(), (std::vector<Handle<UiNode>>{expected[0], expected[1]}));
}

TEST(ArrayDefinitions, AnElementFailingStopsTheWalkAfterTheEarlierElementsWereSent) {
  DefinitionUi d;
  const CreateInstanceResult row = d.build(ArrayPropertyEditorDefinition<u8, 4>{}, "weights");
  ASSERT_TRUE(row.has_value());
  const std::vector<array::Item> items = d.ui.try_get_of<ArrayEditor>(row->editor())->items;
  d.routed_sync_only();
  d.element.knobs->fail_at = 2;  // the registry's copy shares the knobs
  d.element.synced->clear();
  const CreateMessageResult message = d.sync(ArrayPropertyEditorDefinition<u8, 4>{}, "weights", row->editor());
  // The error does not take back what was sent: elements 0 and 1 have received their requests,
  // while 2 and 3 keep showing their old values.
  ASSERT_FALSE(message.has_value());
  EXPECT_EQ(message.error().debug(), InspectorError::custom("element fails").debug());
  EXPECT_EQ(d.routed_sync_only(),
            (std::vector<Handle<UiNode>>{items[0].editor_instance.editor(), items[1].editor_instance.editor()}));
}

TEST(ArrayDefinitions, WithoutAnElementDefinitionSynchronisingSendsNothingAndSucceeds) {
  DefinitionUi d;
  const CreateInstanceResult row = d.build(ArrayPropertyEditorDefinition<u8, 4>{}, "weights");
  ASSERT_TRUE(row.has_value());
  d.routed_sync_only();
  // Replaced after the build, since building with an empty registry fails. Synchronising treats
  // the same lack of a definition as nothing to do, so an existing row does not turn into an
  // error.
  d.registry = std::make_shared<PropertyEditorDefinitionContainer>();
  const CreateMessageResult message = d.sync(ArrayPropertyEditorDefinition<u8, 4>{}, "weights", row->editor());
  ASSERT_TRUE(message.has_value());
  EXPECT_FALSE(message->has_value());
  EXPECT_TRUE(d.routed_sync_only().empty());
}

TEST(ArrayDefinitions, AnEditorThatIsNoLiveArrayEditorFails) {
  DefinitionUi d;
  const Handle<UiNode> text = TextBoxBuilder(WidgetBuilder()).build(BuildContext(d.ui));
  const Handle<UiNode> dead = TextBoxBuilder(WidgetBuilder()).build(BuildContext(d.ui));
  // Leaves `dead` as a handle to a removed node. Together with a live node of another type and an
  // empty handle, this covers the three ways to miss an array editor, and all of them give the
  // same error.
  d.ui.remove_node(dead);
  for (const Handle<UiNode> editor : {text, dead, Handle<UiNode>()}) {
    const CreateMessageResult message = d.sync(ArrayPropertyEditorDefinition<u8, 4>{}, "weights", editor);
    ASSERT_FALSE(message.has_value());
    EXPECT_EQ(message.error().debug(), InspectorError::custom("Property editor is not ArrayEditor!").debug());
  }
  EXPECT_TRUE(d.element.synced->empty());
}

TEST(ArrayDefinitions, AnItemsEditIsAnItemChangeOfTheField) {
  DefinitionUi d;
  const ArrayPropertyEditorDefinition<u8, 16> definition;
  // A made-up handle with no node behind it. That is enough here because the translation context
  // carries only a name, a message and a registry, and no UI.
  const Handle<UiNode> array_editor(40, 1);
  const auto translate = [&](const UiMessage& message) {
    return definition.translate_message(
        PropertyEditorTranslationContext{.name = "wide", .message = message, .definition_container = d.registry});
  };
  // Builds the wrapper by hand. It has a direction of its own apart from that of the nested
  // message, so the two can be varied separately below.
  const auto item = [&](usize index, UiMessage inner, MessageDirection direction) {
    return UiMessage(array_editor, ArrayEditorMessage(ArrayEditorMessage::ItemChanged{index, std::move(inner)}),
                     direction);
  };
  const Handle<UiNode> element(41, 1);
  const std::optional<PropertyChanged> changed =
      translate(item(5, UiMessage::from_widget(element, Probe{7}), MessageDirection::FromWidget));
  ASSERT_TRUE(changed.has_value());
  EXPECT_EQ(changed->name, "wide");
  const CollectionAction* action = changed->action.collection_action();
  ASSERT_NE(action, nullptr);
  const auto* item_changed = action->as<CollectionAction::ItemChanged>();
  ASSERT_NE(item_changed, nullptr);
  EXPECT_EQ(item_changed->index, 5u);
  EXPECT_EQ(*item_changed->action.object_value()->downcast<u8>(), 7);
  // The element is translated under an empty name, since the index already says which element is
  // meant. Only the outer change carries the field's name, "wide".
  EXPECT_EQ(*d.element.translated_names, (std::vector<std::string>{""}));

  // The wrapper sent to the widget, the element declining, another message, no element definition.
  EXPECT_FALSE(translate(item(5, UiMessage::from_widget(element, Probe{7}), MessageDirection::ToWidget)));
  // Here the wrapper's direction is right, but the nested message goes to the widget, so the
  // element's definition reports no change and there is nothing to wrap.
  EXPECT_FALSE(translate(item(1, UiMessage::to_widget(element, Probe{7}), MessageDirection::FromWidget)));
  EXPECT_FALSE(translate(UiMessage::from_widget(array_editor, Probe{7})));
  // `translate` captures `d` by reference and therefore uses the new, empty registry in the next
  // call.
  d.registry = std::make_shared<PropertyEditorDefinitionContainer>();
  EXPECT_FALSE(translate(item(5, UiMessage::from_widget(element, Probe{7}), MessageDirection::FromWidget)));
}

// ---- End to end ------------------------------------------------------------------------------

struct ByteRecord {
  // Declared without the read-only flag that `weights` has, because this field must accept typing.
  std::array<u8, 4> bytes{10, 20, 30, 40};
  TORVU_REFLECT(ByteRecord, "inspector_array_test::ByteRecord", "torvu-ui",
                TORVU_FIELD(bytes).display_name("Bytes"))
};

TEST(ArrayEndToEnd, TypingIntoAnElementPostsOneItemChange) {
  UserInterface ui(glm::vec2(800.0f, 600.0f));
  ByteRecord record;
  BuildContext ctx(ui);
  InspectorContext context = InspectorContext::from_object(
      InspectorContextArgs{.object = ReflectRef::of(record),
                           .ctx = ctx,
                           .definition_container = PropertyEditorDefinitionContainer::shared_default_editors()});
  // Looked up before the next line, which moves the context into the inspector.
  const Handle<UiNode> row_editor = context.find_property_editor("bytes")->editor;
  const Handle<UiNode> inspector = InspectorBuilder(WidgetBuilder()).with_context(std::move(context)).build(ctx);
  ui_test::link(ui, inspector, ui.root_canvas);
  std::vector<InspectorMessage> posted;
  // Alternates layout and message handling, because handling one message can queue others or
  // change the layout. Only messages that come from the inspector itself are kept; those of the
  // widgets inside it are dropped.
  const auto settle = [&] {
    for (int i = 0; i < 3; ++i) {
      ui.update(ui.screen_size, 0.0f);
      while (auto message = ui.poll_message()) {
        if (message->destination() != inspector || message->direction() != MessageDirection::FromWidget) continue;
        if (const auto* m = message->data<InspectorMessage>()) posted.push_back(*m);
      }
    }
  };
  settle();
  // Forgets anything posted while the inspector was being set up, so that the count at the end
  // covers the typing only.
  posted.clear();

  const Handle<UiNode> element_editor = ui.try_get_of<ArrayEditor>(row_editor)->items[2].editor_instance.editor();
  const auto* element = ui.try_get_of<NumericUpDown<u8>>(element_editor);
  ASSERT_NE(element, nullptr);
  // The point is computed from where the text field was laid out, so the `settle()` above must
  // have run. The click that follows gives the field the keyboard focus.
  ui.process_os_event(UiInputEvent::CursorMoved{drawn_point(ui, element->field.get())});
  settle();
  ui.process_os_event(UiInputEvent::MouseInput{MouseButton::left(), ButtonState::Pressed});
  ui.process_os_event(UiInputEvent::MouseInput{MouseButton::left(), ButtonState::Released});
  settle();
  // The typed text goes with the press and the release carries none, so a character is entered
  // once. Settling after each key lets the next one act on the updated text.
  const auto key = [&](KeyCode code, std::string text = {}) {
    ui.process_os_event(UiInputEvent::KeyboardInput{code, ButtonState::Pressed, std::move(text)});
    ui.process_os_event(UiInputEvent::KeyboardInput{code, ButtonState::Released, ""});
    settle();
  };
  // Replace the shown "30" with "7".
  key(KeyCode::End);
  // With the caret at the end, the two presses turn "30" into "3" and then into an empty text.
  key(KeyCode::Backspace);
  key(KeyCode::Backspace);
  key(KeyCode::Digit7, "7");
  key(KeyCode::Enter);

  // Neither the emptied field nor the typed "7" may have posted anything by itself: five keys lead
  // to one change.
  ASSERT_EQ(posted.size(), 1u);
  const PropertyChanged& changed = posted[0].as<InspectorMessage::PropertyChanged>()->changed;
  EXPECT_EQ(changed.name, "bytes");
  const auto* item = changed.action.collection_action()->as<CollectionAction::ItemChanged>();
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->index, 2u);
  EXPECT_EQ(*item->action.object_value()->downcast<u8>(), 7);
  // The inspector only reports the edit. The record still holds 30, and writing the 7 into it is
  // left to whoever receives the message.
  EXPECT_EQ(record.bytes[2], 30);
}

}  // namespace
}  // namespace torvu::inspector_array_test
