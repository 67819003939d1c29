// List editing: the collection editor's building, routing, row swaps and saved form; the list
// definitions' three operations over a recording element definition; the fifteen members.
#include <gtest/gtest.h>

#include "editors_test_support.hpp"
#include "torvu-ui/text_box.hpp"
#include "inspector/inspector_test_support.hpp"
#include "inspector/recording_definition.hpp"
#include "torvu-graph/widget_constructor.hpp"
#include "torvu-ui/constructor.hpp"
#include "torvu-ui/expander.hpp"
#include "torvu-ui/image.hpp"
#include "torvu-ui/inspector/editors/collection_members.hpp"
#include "torvu-ui/inspector/editors/container.hpp"
#include "torvu-ui/stack_panel.hpp"
#include "ui_test_support.hpp"

namespace torvu::collection_editors_test {
namespace {

using namespace inspector_test;

// The edited object. The fields differ in the one property a case needs: four elements with a
// range and a doc text, a fixed length, no elements, read-only access, and an element type other
// than GradientPoint. Tests change the vectors in place and then call `ListUi::sync`.
struct Lists {
  std::vector<GradientPoint> points{GradientPoint{0.0f, Color{}}, GradientPoint{0.25f, Color{}},
                                    GradientPoint{0.5f, Color{}}, GradientPoint{1.0f, Color{}}};
  std::vector<GradientPoint> fixed{GradientPoint{}, GradientPoint{}};
  std::vector<GradientPoint> empty;
  std::vector<GradientPoint> locked{GradientPoint{}};
  std::vector<std::string> names{"a"};

  // The range and doc text belong to the list field, yet the building tests expect to find them on
  // each element: an element of `points` is asked for with maximum 1.0 and doc " Stops.".
  TORVU_REFLECT(Lists, "collection_editors_test::Lists", "torvu-ui",
                TORVU_FIELD(points).display_name("Points").doc(" Stops.").min(0.0).max(1.0),
                TORVU_FIELD(fixed).display_name("Fixed").fixed_collection(),
                TORVU_FIELD(empty).display_name("Empty"), TORVU_FIELD(locked).display_name("Locked").read_only(),
                TORVU_FIELD(names).display_name("Names"))
};

// Stands in for GradientPoint's definition.
using ElementRecorder = RecordingDefinition<GradientPoint>;
using Probe = RecordingProbe;

using Points = VecCollectionPropertyEditorDefinition<GradientPoint>;
using PointsEditor = CollectionEditor<GradientPoint>;

// Runs `f` inside the `fields_ref` callback, so `f` should use the field there and not keep the
// reference. A missing name fails the test, but ASSERT leaves only this helper. The caller goes
// on, which is why `build` and `sync` start from an error result.
template <class F>
void with_field(const Lists& object, std::string_view name, F&& f) {
  bool found = false;
  ReflectRef::of(object).fields_ref([&](std::span<const FieldRef> fields) {
    for (const FieldRef& field : fields) {
      if (field.name() != name) continue;
      found = true;
      f(field);
    }
  });
  ASSERT_TRUE(found) << name;
}

// Holds one UI, one object and one registry per test. The usual path is `shown` to build and
// attach an editor, then a click or a change to `object`, then `drain` or `sync` to see what comes
// out. The list definition is called directly, while its element definition is looked up in
// `registry`.
struct ListUi {
  UserInterface ui{glm::vec2(800.0f, 600.0f)};
  Lists object;
  // Must stay declared before `registry`: members are initialised in declaration order, and
  // `make_registry` reads this one. Tests set failures through `knobs` and read requests from
  // `built` and `synced`.
  ElementRecorder element;
  std::shared_ptr<PropertyEditorDefinitionContainer> registry = make_registry();

  std::shared_ptr<PropertyEditorDefinitionContainer> make_registry() const {
    auto made = std::make_shared<PropertyEditorDefinitionContainer>();
    made->insert(element);
    made->insert(Points{});
    return made;
  }
  // Calls `create_instance` on a temporary definition without looking it up, so a test can swap in
  // an empty registry and still reach the element lookup. Nothing is attached or polled here; the
  // result is preset to an error in case the field name is not found.
  CreateInstanceResult build(std::string_view field_name, usize layer = 0) {
    CreateInstanceResult result = std::unexpected(InspectorError::custom("no field"));
    with_field(object, field_name, [&](const FieldRef& field) {
      BuildContext ctx(ui);
      result = Points{}.create_instance(PropertyEditorBuildContext{.build_ctx = ctx,
                                                                   .property = field,
                                                                   .definition_container = registry,
                                                                   .layer_index = layer,
                                                                   .name_column_width = 130.0f,
                                                                   .base_path = "root"});
    });
    return result;
  }
  // Built and placed under the root canvas, its creation messages processed.
  Handle<UiNode> shown(std::string_view field_name, usize layer = 0) {
    const auto built = build(field_name, layer);
    // EXPECT is used with an explicit return because ASSERT cannot return from a function that
    // yields a value. On failure the caller gets an empty handle.
    EXPECT_TRUE(built.has_value()) << (built ? "" : built.error().debug());
    if (!built) return {};
    // The outer container goes under the canvas, while the handle returned below is the collection
    // editor inside it. Draining here clears the creation messages, so a later `drain` returns
    // only what the test itself caused.
    ui_test::link(ui, built->as_custom()->container, ui.root_canvas);
    drain();
    return built->editor();
  }
  // There are three outcomes: an error, success without a message, or success with a message that
  // the caller must send itself. The default layer is 1, not 0 as in `build`, so elements
  // synchronised by default are asked for at layer 2.
  CreateMessageResult sync(std::string_view field_name, Handle<UiNode> editor, usize layer = 1) {
    CreateMessageResult result = std::unexpected(InspectorError::custom("no field"));
    with_field(object, field_name, [&](const FieldRef& field) {
      result = Points{}.create_message(PropertyEditorMessageContext{.editor = editor,
                                                                    .ui = ui,
                                                                    .property = field,
                                                                    .definition_container = registry,
                                                                    .layer_index = layer,
                                                                    .base_path = "root"});
    });
    return result;
  }
  std::optional<PropertyChanged> translate(const UiMessage& message) {
    return Points{}.translate_message(
        PropertyEditorTranslationContext{.name = "points", .message = message, .definition_container = registry});
  }
  // The handle must name a live GradientPoint collection editor, since the pointer is dereferenced
  // unchecked. The result refers to live state, so tests that compare before and after copy the
  // items first.
  const PointsEditor& editor(Handle<UiNode> h) const { return *ui.try_get_of<PointsEditor>(h); }
  // The rows are the panel's children, read from the widget tree and not from `items`. Comparing
  // the two shows whether the editor's records and the visible tree agree.
  const std::vector<Handle<UiNode>>& rows(Handle<UiNode> h) const {
    return ui.node(Handle<UiNode>(editor(h).panel)).widget().children;
  }
  // Processes every queued message; returns what the collection editor reported.
  std::vector<UiMessage> drain() {
    std::vector<UiMessage> reports;
    while (auto message = ui.poll_message()) {
      // Requests to widgets are still processed by the poll, but they are not reports. An Items
      // swap sent to the editor therefore takes effect during `drain` without showing up in the
      // returned list.
      if (message->direction() != MessageDirection::FromWidget) continue;
      if (message->data<CollectionAction>() != nullptr || message->data<CollectionEditorMessage>() != nullptr)
        reports.push_back(std::move(*message));
    }
    return reports;
  }
  // Posts the click message directly instead of simulating the mouse. Visibility and hit testing
  // play no part, which lets a test click a hidden button.
  void click(Handle<UiNode> button) {
    ui.send_message(UiMessage::from_widget(button, ButtonMessage(ButtonMessage::Click{})));
  }
};

// The tint of the icon inside a button.
std::optional<Brush> icon_tint(const UserInterface& ui, Handle<UiNode> button) {
  // Walks the subtree with an explicit stack, because the image may sit at any depth inside the
  // button's content. The first image found decides the result; a button without one gives an
  // empty optional, which compares unequal to an expected brush.
  std::vector<Handle<UiNode>> open{button};
  while (!open.empty()) {
    const Handle<UiNode> at = open.back();
    open.pop_back();
    if (ui.try_get_of<Image>(at) != nullptr) return ui.node(at).widget().background_brush();
    for (const Handle<UiNode> child : ui.node(at).widget().children) open.push_back(child);
  }
  return std::nullopt;
}

// ---- Members ---------------------------------------------------------------------------------

template <class T>
void check_member(std::string_view uuid, const PropertyEditorDefinitionContainer& registry) {
  // Names the element type in any failure below, since one test runs this helper for many types.
  // An ASSERT here ends only the current type's check and the remaining types still run.
  SCOPED_TRACE(type_name_v<T>);
  // Definitions are keyed by the vector type, not by the element type, so the lookup and
  // `value_type_id` both use `std::vector<T>`.
  const auto definition = registry.definition_of(TypeId::of<std::vector<T>>());
  ASSERT_NE(definition, nullptr);
  EXPECT_EQ(definition->value_type_id(), TypeId::of<std::vector<T>>());
  EXPECT_EQ(definition->debug(),
            "VecCollectionPropertyEditorDefinition { phantom: PhantomData<" + std::string(type_name_v<T>) + "> }");
  const CollectionEditor<T> editor;
  EXPECT_EQ(editor.id().to_string(), uuid);
  EXPECT_EQ(editor.type_name(), "torvu_ui::inspector::editors::collection::CollectionEditor<" +
                                    std::string(type_name_v<T>) + ">");
  EXPECT_TRUE(editor.query_component_ref(TypeId::of<CollectionEditor<T>>()).has_value());
  // The negative query asks for the string editor. With T = std::string that would be the editor's
  // own type, which the line above expects to be found, so the check is compiled out for that
  // case.
  if constexpr (!std::is_same_v<T, std::string>) {
    EXPECT_FALSE(editor.query_component_ref(TypeId::of<CollectionEditor<std::string>>()).has_value());
  }
}

// The identities are written out as literals because a saved UI names its widgets by them; a
// changed value would no longer match text saved before. The path and string identities differ
// only in their last three digits, so compare whole values when editing.
TEST(CollectionMembers, FifteenListsWithTheirWidgetIdentities) {
  const auto registry = PropertyEditorDefinitionContainer::shared_default_editors();
  check_member<StylePropertyContainer>("5353f065-3889-06b2-20be-55d210d2d8e5", *registry);
  check_member<torvu::Run>("c18ecf44-f36c-060c-3bdc-2da138a80556", *registry);
  check_member<ui::EventAction>("249805a1-c356-0056-1964-51c7f52366e8", *registry);
  check_member<GridDimension>("6fe24a19-39a4-05d5-3260-296f47bd3608", *registry);
  check_member<Primitive>("4700e2aa-95f2-0f05-222a-4fcaa92b7c8d", *registry);
  check_member<GradientPoint>("d93b3ddf-593e-01f8-3548-3266ba35b661", *registry);
  check_member<std::filesystem::path>("0a7b436d-65d7-0148-27ad-e5d5692274da", *registry);
  check_member<glm::dmat4>("231c6692-6549-0b99-0637-f4afad5b8218", *registry);
  check_member<glm::dmat3>("92223b81-926f-0b82-00ef-acd0f02aeda2", *registry);
  check_member<glm::dmat2>("0c3ae385-27a6-0641-1a2e-91d9f273b496", *registry);
  check_member<glm::mat4>("8949b3df-4b78-0233-24da-7f9712875d7d", *registry);
  check_member<glm::mat3>("fb08606e-6896-0603-32b3-dd2c40dd9c8c", *registry);
  check_member<glm::mat2>("ae9cf0c9-94c2-09e1-0549-277b5bd667e5", *registry);
  check_member<ImmutableString>("7447a9d8-e119-08b5-00ea-ad9b6141d18e", *registry);
  check_member<std::string>("0a7b436d-65d7-0148-27ad-e5d569227b25", *registry);
}

template <class T>
T new_item() {
  // The proposed item is type-erased, and the downcast succeeds only if it holds exactly T. The
  // function returns a copy because `value` ends with this call.
  const inspector::Value value = collection_detail::element_type_of<T>().make_new_item();
  EXPECT_NE(value.downcast<T>(), nullptr) << type_name_v<T>;
  return *value.downcast<T>();
}

// A proposed item need not equal a default-constructed one: for Primitive it is a line, although
// the default is a triangle. The matrices are filled with zeros, so they are not identity
// matrices.
TEST(CollectionMembers, TheAddButtonProposesEachTypesEmptyValue) {
  EXPECT_EQ(new_item<GradientPoint>(), (GradientPoint{0.0f, Color::from_rgba(255, 255, 255, 255)}));
  EXPECT_EQ(new_item<Primitive>(), Primitive(Primitive::Line{}));
  EXPECT_NE(new_item<Primitive>(), Primitive());  // a default shape is a triangle
  EXPECT_EQ(new_item<ImmutableString>(), ImmutableString(""));
  EXPECT_EQ(new_item<ui::EventAction>(), ui::EventAction{});
  EXPECT_EQ(new_item<ui::EventAction>().kind.debug(), ui::EventKind().debug());
  EXPECT_EQ(new_item<glm::mat4>(), glm::mat4(0.0f));
  EXPECT_EQ(new_item<glm::dmat2>(), glm::dmat2(0.0));
  EXPECT_EQ(new_item<std::filesystem::path>(), std::filesystem::path());
  EXPECT_EQ(new_item<std::string>(), "");
}

// ---- Building --------------------------------------------------------------------------------

TEST(CollectionEditorBuilding, AnEmptyListHasNoRowsAndItsAddButtonWorks) {
  ListUi l;
  const Handle<UiNode> editor = l.shown("empty");
  ASSERT_TRUE(editor.is_some());
  EXPECT_TRUE(l.editor(editor).items.empty());
  EXPECT_TRUE(l.rows(editor).empty());
  EXPECT_TRUE(l.element.built->empty());
  l.click(l.editor(editor).add);
  // One click yields one Add carrying the proposed item. It is addressed from the editor and not
  // from the button, so a listener needs to know only the editor's handle. The editor just
  // reports; adding to the list is left to the receiver.
  const auto reports = l.drain();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].destination(), editor);
  EXPECT_EQ(reports[0].direction(), MessageDirection::FromWidget);
  const auto* add = reports[0].data<CollectionAction>()->as<CollectionAction::Add>();
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(*add->value.value.downcast<GradientPoint>(), GradientPoint{});
}

// Hiding is the only effect of a fixed length at this level. The button handlers do not check it
// again, so the two clicks still give Remove{1} and Add, in the order they were sent.
TEST(CollectionEditorBuilding, AFixedListHidesItsButtonsButAClickStillCounts) {
  ListUi l;
  const Handle<UiNode> editor = l.shown("fixed");
  const PointsEditor& e = l.editor(editor);
  ASSERT_EQ(e.items.size(), 2u);
  EXPECT_FALSE(l.ui.node(Handle<UiNode>(e.add)).widget().visibility.get());
  for (const collection::Item& item : e.items)
    EXPECT_FALSE(l.ui.node(Handle<UiNode>(item.remove)).widget().visibility.get());
  l.click(e.items[1].remove);
  l.click(e.add);
  const auto reports = l.drain();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(*reports[0].data<CollectionAction>(), CollectionAction(CollectionAction::Remove{1}));
  EXPECT_NE(reports[1].data<CollectionAction>()->as<CollectionAction::Add>(), nullptr);
}

// The index is appended to three separate texts. For i = 2 the name is "points[2]", the display
// name "Points[2]" and the path "root[2]": the path extends the base path given by the caller and
// does not include the field name.
TEST(CollectionEditorBuilding, ElementsAreNamedByIndexUnderTheListsPath) {
  ListUi l;
  ASSERT_TRUE(l.build("points").has_value());
  ASSERT_EQ(l.element.built->size(), 4u);
  for (usize i = 0; i < 4; ++i) {
    const auto& asked = (*l.element.built)[i];
    const std::string index = "[" + std::to_string(i) + "]";
    EXPECT_EQ(asked.name, "points" + index);
    EXPECT_EQ(asked.display_name, "Points" + index);
    EXPECT_EQ(asked.path, "root" + index);
    EXPECT_EQ(asked.maximum, 1.0);
    EXPECT_EQ(asked.doc, " Stops.");
  }
}

// With layer 0 the editor stores 1, its first rows are asked for at 3, and their left margin is 12
// + 10 * 3 = 42. Rows rebuilt through `sync` at the same layer are asked for at 2 and get 32. With
// layer 2 the margins are 62 and 52.
TEST(CollectionEditorBuilding, FirstBuiltRowsSitOneLayerDeeperThanRebuiltOnes) {
  for (const usize layer : {0u, 2u}) {
    ListUi l;
    const Handle<UiNode> editor = l.shown("points", layer);
    EXPECT_EQ(l.editor(editor).layer_index, layer + 1);
    for (const auto& asked : *l.element.built) EXPECT_EQ(asked.layer, layer + 3);
    // Returns the whole margin, not just its left side, so the comparisons also fix the top, right
    // and bottom values of 1, 4 and 1.
    const auto left = [&](const collection::Item& item) {
      return l.ui.node(item.editor_instance.editor()).widget().margin.get();
    };
    for (const collection::Item& item : l.editor(editor).items)
      EXPECT_EQ(left(item), Thickness::left_top_right_bottom(12.0f + 10.0f * f32(layer + 3), 1.0f, 4.0f, 1.0f));

    // The length has to differ from the editor's row count to force a rebuild; with equal lengths
    // `sync` would only push values into the existing rows. The record is cleared so that the loop
    // below sees the rebuilt rows alone.
    l.object.points.pop_back();
    l.element.built->clear();
    auto rebuilt = l.sync("points", editor, layer);
    ASSERT_TRUE(rebuilt.has_value());
    ASSERT_TRUE(rebuilt->has_value());
    for (const auto& asked : *l.element.built) EXPECT_EQ(asked.layer, layer + 2);
    // The new rows already exist as widgets when the message is returned, so their margins can be
    // read without sending it. Sending is what puts them in the panel.
    const auto& items = (*rebuilt)->data<CollectionEditorMessage>()->as<CollectionEditorMessage::Items>()->items;
    for (const collection::Item& item : items)
      EXPECT_EQ(left(item), Thickness::left_top_right_bottom(12.0f + 10.0f * f32(layer + 2), 1.0f, 4.0f, 1.0f));
  }
}

TEST(CollectionEditorBuilding, ButtonsAreSizedAndPlacedAndTheExpanderHoldsTheEditor) {
  ListUi l;
  const auto built = l.build("points");
  ASSERT_TRUE(built.has_value());
  const PointsEditor& e = l.editor(built->editor());
  const Widget& add = l.ui.node(Handle<UiNode>(e.add)).widget();
  EXPECT_EQ(add.width.get(), 18.0f);
  EXPECT_EQ(add.height.get(), 18.0f);
  EXPECT_EQ(add.column.get(), 1u);
  EXPECT_EQ(add.margin.get(), Thickness::left_top_right_bottom(1.0f, 1.0f, 2.0f, 1.0f));
  EXPECT_EQ(add.horizontal_alignment.get(), HorizontalAlignment::Right);
  const Widget& remove = l.ui.node(Handle<UiNode>(e.items[0].remove)).widget();
  EXPECT_EQ(remove.width.get(), 18.0f);
  EXPECT_EQ(remove.column.get(), 1u);
  EXPECT_EQ(remove.margin.get(), Thickness::uniform(1.0f));
  EXPECT_EQ(remove.vertical_alignment.get(), VerticalAlignment::Top);
  EXPECT_TRUE(remove.tooltip.has_value());
  EXPECT_EQ(icon_tint(l.ui, Handle<UiNode>(e.add)), Brush::solid(Color::from_rgba(0, 200, 0, 255)));
  EXPECT_EQ(icon_tint(l.ui, Handle<UiNode>(e.items[0].remove)), Brush::solid(Color::from_rgba(200, 0, 0, 255)));
  EXPECT_TRUE(add.tooltip.has_value());
  const auto* expander = l.ui.try_get_of<Expander>(built->as_custom()->container);
  ASSERT_NE(expander, nullptr);
  EXPECT_EQ(expander->content.get(), built->editor());
  // Each row is a grid of the element editor and its remove button.
  const Widget& row = l.ui.node(l.rows(built->editor())[0]).widget();
  // The order matters: the element editor is the first child and the remove button the second. The
  // routing tests rely on it when they match a row to its item through `children.front()`.
  EXPECT_EQ(row.children, (std::vector<Handle<UiNode>>{e.items[0].editor_instance.editor(),
                                                        Handle<UiNode>(e.items[0].remove)}));
}

// The type mismatch is found before any widget is made, so the node count is equal without
// draining. A failure in a row is different: there the widgets already made are removed only when
// the UI runs.
TEST(CollectionEditorBuilding, AFieldOfAnotherTypeIsACastErrorAndBuildsNothing) {
  ListUi l;
  const usize before = l.ui.nodes().alive_count();
  const auto built = l.build("names");
  ASSERT_FALSE(built.has_value());
  EXPECT_TRUE(std::holds_alternative<CastError>(built.error().value));
  EXPECT_EQ(l.ui.nodes().alive_count(), before);
}

// Failing at 2 leaves two finished rows to clean up, failing at 0 leaves none, and the third case
// fails because no definition for the element type is registered.
TEST(CollectionEditorBuilding, AFailingRowLeavesNoWidgetBehind) {
  struct Case {
    std::optional<usize> fail_at;
    bool registered;
    std::string error;
  };
  for (const Case& c : {Case{2, true, "element fails"}, Case{0, true, "element fails"},
                        Case{{}, false, "Missing property editor of type torvu_ui::brush::GradientPoint"}}) {
    // With `custom` set, the element editor sits inside a container of its own. Cleanup then has
    // to remove the container; removing just the inner editor would leave a node behind and the
    // count would differ.
    for (const bool custom : {false, true}) {
      ListUi l;
      l.element.knobs->fail_at = c.fail_at;
      l.element.knobs->custom = custom;
      // Replaces the registry that the constructor filled, so it has to happen before `build`. The
      // list definition is missing from it too, but `build` does not look that one up.
      if (!c.registered) l.registry = std::make_shared<PropertyEditorDefinitionContainer>();
      const usize before = l.ui.nodes().alive_count();
      const auto built = l.build("points");
      ASSERT_FALSE(built.has_value());
      EXPECT_EQ(built.error().debug(), InspectorError::custom(c.error).debug());
      l.drain();
      // Rows made before the failure and the add button are gone once the UI has run.
      EXPECT_EQ(l.ui.nodes().alive_count(), before) << c.error << " custom " << custom;
    }
  }
}

// Read-only disables the add button, unlike a fixed length, which hides it. The second UI is the
// control: without it the check would also pass if the button were disabled for writable lists.
TEST(CollectionEditorBuilding, AReadOnlyListCannotGrow) {
  ListUi l;
  const auto built = l.build("locked");
  ASSERT_TRUE(built.has_value());
  EXPECT_FALSE(l.ui.node(Handle<UiNode>(l.editor(built->editor()).add)).widget().is_enabled());
  ListUi writable;
  const auto open = writable.build("points");
  EXPECT_TRUE(writable.ui.node(Handle<UiNode>(writable.editor(open->editor()).add)).widget().is_enabled());
}

// ---- Routing ---------------------------------------------------------------------------------

TEST(CollectionEditorRouting, RemoveReportsTheIndexAndKeepsTheRowsUntilItemsArrives) {
  ListUi l;
  const Handle<UiNode> editor = l.shown("points");
  // Both lists are copied before the click because the accessors return references to live state.
  // The rows stay as they are since the click only reports the index. They change once the owner
  // has shortened the list and a refresh has delivered Items.
  const std::vector<collection::Item> items = l.editor(editor).items;
  const std::vector<Handle<UiNode>> rows = l.rows(editor);
  l.click(items[2].remove);
  const auto reports = l.drain();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(*reports[0].data<CollectionAction>(), CollectionAction(CollectionAction::Remove{2}));
  EXPECT_EQ(l.editor(editor).items, items);
  EXPECT_EQ(l.rows(editor), rows);
}

TEST(CollectionEditorRouting, ItemsOfEqualCountReplacesEveryRow) {
  ListUi l;
  const Handle<UiNode> editor = l.shown("points");
  const std::vector<Handle<UiNode>> old_rows = l.rows(editor);
  const usize alive = l.ui.nodes().alive_count();
  BuildContext ctx(l.ui);
  // Rows are made directly because `create_message` would not build new ones for a list of
  // unchanged length. This is how a swap with an equal count can be tested at all.
  auto fresh = collection_detail::create_items(collection_detail::element_type_of<GradientPoint>(),
                                               collection_detail::elements_of(std::span<const GradientPoint>(
                                                   l.object.points)),
                                               {.definition_container = l.registry}, FieldDescriptor{}, ctx, "p");
  ASSERT_TRUE(fresh.has_value());
  // The message gets a copy of the items, so `fresh` stays available for the comparisons. `drain`
  // returns nothing because this is a request to the editor and the swap is not reported back.
  l.ui.send(editor, CollectionEditorMessage(CollectionEditorMessage::Items{*fresh}));
  EXPECT_TRUE(l.drain().empty());
  EXPECT_EQ(l.editor(editor).items, *fresh);
  const auto& rows = l.rows(editor);
  ASSERT_EQ(rows.size(), 4u);
  for (const Handle<UiNode> old : old_rows) EXPECT_EQ(l.ui.try_get(old), nullptr);
  for (usize i = 0; i < 4; ++i)
    EXPECT_EQ(l.ui.node(rows[i]).widget().children.front(), (*fresh)[i].editor_instance.editor());
  // Four rows replaced four rows of the same build, so an equal count means the old rows were
  // removed together with their children and not merely detached.
  EXPECT_EQ(l.ui.nodes().alive_count(), alive);

  // An empty set empties the panel.
  l.ui.send(editor, CollectionEditorMessage(CollectionEditorMessage::Items{}));
  l.drain();
  EXPECT_TRUE(l.editor(editor).items.empty());
  EXPECT_TRUE(l.rows(editor).empty());
}

TEST(CollectionEditorRouting, ElementEditorMessagesAreWrappedWithTheirIndex) {
  ListUi l;
  // Must be set before `shown`, since it affects how the element editors are built. It gives each
  // item a container handle distinct from its editor handle, which the fourth case needs.
  l.element.knobs->custom = true;  // the element editors are buttons inside containers
  const Handle<UiNode> editor = l.shown("points");
  const collection::Item item = l.editor(editor).items[3];
  struct Case {
    UiMessage message;
    bool wrapped;
  };
  // Wrapping depends on the destination being an item's editor handle. Direction and delivery do
  // not matter, so value pushes to the element are wrapped as well; translation later drops those,
  // as the element definition does not take them.
  std::vector<Case> cases;
  cases.push_back({UiMessage::from_widget(item.editor_instance.editor(), Probe{1}), true});
  cases.push_back({UiMessage::to_widget(item.editor_instance.editor(), Probe{2}), true});
  cases.push_back(
      {UiMessage::from_widget(item.editor_instance.editor(), Probe{3}).with_delivery(MessageDelivery::SyncOnly), true});
  cases.push_back({UiMessage::from_widget(item.editor_instance.as_custom()->container, Probe{4}), false});
  // A click on a button that is an element's editor is neither a removal nor an element change.
  cases.push_back(
      {UiMessage::from_widget(item.editor_instance.editor(), ButtonMessage(ButtonMessage::Click{})), false});
  for (Case& c : cases) {
    SCOPED_TRACE(c.message.debug());
    // Kept as a copy because the original is moved into the queue, while its payload and direction
    // are still needed for the comparison.
    const UiMessage sent = c.message;
    l.ui.send_message(std::move(c.message));
    const auto reports = l.drain();
    if (!c.wrapped) {
      EXPECT_TRUE(reports.empty());
      continue;
    }
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].destination(), editor);
    EXPECT_EQ(reports[0].delivery(), MessageDelivery::FullCycle);
    const auto* changed = reports[0].data<CollectionEditorMessage>()->as<CollectionEditorMessage::ItemChanged>();
    ASSERT_NE(changed, nullptr);
    EXPECT_EQ(changed->index, 3u);
    EXPECT_EQ(changed->message.data<Probe>()->element, sent.data<Probe>()->element);
    EXPECT_EQ(changed->message.direction(), sent.direction());
    // The inner message keeps its direction but not its delivery: the third case is sent as
    // SyncOnly and arrives inside the wrapper as FullCycle.
    EXPECT_EQ(changed->message.delivery(), MessageDelivery::FullCycle);
  }
}

// Two refreshes after a length change before the UI runs: only the last rows stay.
TEST(CollectionEditorRouting, TwoSwapsBeforeTheUiRunsLeaveOnlyTheLastRows) {
  // The same change refreshed once, and twice before the UI runs.
  ListUi once;
  ListUi twice;
  for (ListUi* l : {&once, &twice}) {
    const Handle<UiNode> editor = l->shown("points");
    l->object.points.pop_back();
    // On the second pass the editor still holds four rows, because the first message is only
    // queued. The length differs again, so another three rows are built, and the second swap has
    // to remove the three placed by the first.
    for (int pass = 0; pass < (l == &once ? 1 : 2); ++pass) {
      auto message = l->sync("points", editor);
      ASSERT_TRUE(message.has_value() && message->has_value());
      l->ui.send_message(std::move(**message));
    }
    l->drain();
    EXPECT_EQ(l->rows(editor).size(), 3u);
    EXPECT_EQ(l->editor(editor).items.size(), 3u);
    for (usize i = 0; i < l->rows(editor).size(); ++i)
      EXPECT_EQ(l->ui.node(l->rows(editor)[i]).widget().children.front(),
                l->editor(editor).items[i].editor_instance.editor());
  }
  // The first refresh's rows are gone too.
  EXPECT_EQ(twice.ui.nodes().alive_count(), once.ui.nodes().alive_count());
}

// Without a panel the new rows have nowhere to go, so they are removed. The editor still takes
// over the new items, whose handles then name dead widgets. The count is unchanged because the old
// rows stay under their stack panel.
TEST(CollectionEditorRouting, ASwapWithoutAPanelDropsTheNewRowsAndKeepsRunning) {
  ListUi l;
  const Handle<UiNode> editor = l.shown("points");
  l.ui.try_get_of_mut<PointsEditor>(editor)->panel = Handle<StackPanel>();  // as a loaded editor may be
  const usize alive = l.ui.nodes().alive_count();
  l.object.points.pop_back();
  auto message = l.sync("points", editor);
  ASSERT_TRUE(message.has_value() && message->has_value());
  // Copied before the message is moved into the queue; a reference into the message would not be
  // valid for the checks that follow.
  const auto items = (*message)->data<CollectionEditorMessage>()->as<CollectionEditorMessage::Items>()->items;
  l.ui.send_message(std::move(**message));
  l.drain();
  EXPECT_EQ(l.editor(editor).items, items);
  EXPECT_EQ(l.ui.nodes().alive_count(), alive);
  for (const collection::Item& item : items) EXPECT_EQ(l.ui.try_get(item.editor_instance.editor()), nullptr);
}

// ---- Translation -----------------------------------------------------------------------------

TEST(CollectionTranslation, ReportsBecomeCollectionActionsUnderTheListsName) {
  ListUi l;
  // No widget exists behind this handle. Translation works from the message and the registry
  // alone, so it needs no built editor.
  const Handle<UiNode> editor(7, 1);
  const auto remove = l.translate(UiMessage::from_widget(editor, CollectionAction(CollectionAction::Remove{1})));
  ASSERT_TRUE(remove.has_value());
  EXPECT_EQ(remove->name, "points");
  EXPECT_EQ(*remove->action.collection_action(), CollectionAction(CollectionAction::Remove{1}));

  const auto changed = l.translate(UiMessage::from_widget(
      editor, CollectionEditorMessage(CollectionEditorMessage::ItemChanged{
                  3, UiMessage::from_widget(Handle<UiNode>(9, 1), Probe{5})})));
  ASSERT_TRUE(changed.has_value());
  EXPECT_EQ(changed->name, "points");
  // The inner message is handed to the element definition, and its result is nested under the
  // index. Probe{5} on element 3 becomes an ItemChanged with index 3 and the object value 5.0,
  // still reported under the list's own name.
  const auto* item = changed->action.collection_action()->as<CollectionAction::ItemChanged>();
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->index, 3u);
  EXPECT_EQ(*item->action.object_value()->downcast<f32>(), 5.0f);

  // Requests, swaps and inner messages the element definition does not take: nothing.
  EXPECT_FALSE(l.translate(UiMessage::to_widget(editor, CollectionAction(CollectionAction::Remove{1}))));
  EXPECT_FALSE(l.translate(UiMessage::from_widget(editor, CollectionEditorMessage(CollectionEditorMessage::Items{}))));
  EXPECT_FALSE(l.translate(UiMessage::to_widget(editor, CollectionEditorMessage(CollectionEditorMessage::Items{}))));
  // The outer message is a valid report; only the inner one goes to a widget. This is the shape a
  // value pushed by a refresh takes after wrapping, and dropping it keeps a refresh from being
  // read as an edit.
  EXPECT_FALSE(l.translate(UiMessage::from_widget(
      editor, CollectionEditorMessage(CollectionEditorMessage::ItemChanged{
                  3, UiMessage::to_widget(Handle<UiNode>(9, 1), Probe{5})}))));
  // With no element definition registered the inner message cannot be translated. The result is
  // empty and not an error.
  l.registry = std::make_shared<PropertyEditorDefinitionContainer>();
  EXPECT_FALSE(l.translate(UiMessage::from_widget(
      editor, CollectionEditorMessage(CollectionEditorMessage::ItemChanged{
                  3, UiMessage::from_widget(Handle<UiNode>(9, 1), Probe{5})}))));
}

// ---- Synchronisation -------------------------------------------------------------------------

TEST(CollectionSync, EqualLengthsPushEachElementSyncOnlyAndBuildNothing) {
  ListUi l;
  const Handle<UiNode> editor = l.shown("points");
  // The recorder is attached after the build, then drained and cleared, so that `seen` holds only
  // messages caused by the refresh.
  const auto seen = add_recorder(l.ui);
  l.drain();
  seen->clear();
  const usize alive = l.ui.nodes().alive_count();
  const auto message = l.sync("points", editor, 1);
  ASSERT_TRUE(message.has_value());
  // An empty optional is the success case here: the element messages are already queued in the UI,
  // and the caller has nothing left to send.
  EXPECT_FALSE(message->has_value());
  EXPECT_EQ(l.ui.nodes().alive_count(), alive);
  l.drain();
  std::vector<Handle<UiNode>> expected;
  for (const collection::Item& item : l.editor(editor).items) expected.push_back(item.editor_instance.editor());
  EXPECT_EQ(take_synced(seen), expected);
  ASSERT_EQ(l.element.synced->size(), 4u);
  EXPECT_EQ(l.element.synced->at(2).name, "points[2]");
  EXPECT_EQ(l.element.synced->at(2).path, "root[2]");
  EXPECT_EQ(l.element.synced->at(2).layer, 2u);

  // An empty list against no rows: nothing at all.
  const Handle<UiNode> empty = l.shown("empty");
  const auto none = l.sync("empty", empty);
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->has_value());
}

TEST(CollectionSync, AFailingElementStopsTheRefreshAfterQueuingTheEarlierOnes) {
  ListUi l;
  const Handle<UiNode> editor = l.shown("points");
  const auto seen = add_recorder(l.ui);
  l.drain();
  seen->clear();
  // Set only after the editor is built, so the build succeeds and the failure hits the refresh.
  // Elements 0 and 1 are queued and still delivered, as nothing is rolled back; the record counts
  // three because the failing call is noted too.
  l.element.knobs->fail_at = 2;
  const auto message = l.sync("points", editor);
  ASSERT_FALSE(message.has_value());
  EXPECT_EQ(message.error().debug(), InspectorError::custom("element fails").debug());
  EXPECT_EQ(l.element.synced->size(), 3u);
  l.drain();
  const auto& items = l.editor(editor).items;
  EXPECT_EQ(take_synced(seen),
            (std::vector<Handle<UiNode>>{items[0].editor_instance.editor(), items[1].editor_instance.editor()}));
}

// The lengths are 3 at build time and 2 at refresh. The rebuild replaces element synchronisation
// instead of adding to it, so no element is asked for a message, and the whole change travels in
// the one message returned.
TEST(CollectionSync, ALengthChangeReturnsOneItemsMessageAndQueuesNothing) {
  ListUi l;
  l.object.points.resize(3);
  const Handle<UiNode> editor = l.shown("points");
  l.object.points.resize(2);
  const auto message = l.sync("points", editor);
  ASSERT_TRUE(message.has_value() && message->has_value());
  const UiMessage& items = **message;
  EXPECT_EQ(items.destination(), editor);
  EXPECT_EQ(items.direction(), MessageDirection::ToWidget);
  EXPECT_EQ(items.delivery(), MessageDelivery::FullCycle);
  EXPECT_EQ(items.data<CollectionEditorMessage>()->as<CollectionEditorMessage::Items>()->items.size(), 2u);
  EXPECT_TRUE(l.element.synced->empty());
}

TEST(CollectionSync, AnEditorOfAnotherTypeIsNotACollectionEditor) {
  ListUi l;
  BuildContext ctx(l.ui);
  // The string editor has no rows and the `empty` field has no elements. The lengths would agree,
  // so only the check of the editor's type can reject it; the canvas covers a widget that is no
  // collection editor.
  const auto strings = CollectionEditorBuilder<std::string>(WidgetBuilder())
                           .with_definition_container(l.registry)
                           .build(ctx, FieldDescriptor{}, 0.0f, "p", false);
  ASSERT_TRUE(strings.has_value());
  for (const Handle<UiNode> wrong : {*strings, l.ui.root_canvas}) {
    const auto message = l.sync("empty", wrong);
    ASSERT_FALSE(message.has_value());
    EXPECT_EQ(message.error().debug(), InspectorError::custom("Property editor is not CollectionEditor!").debug());
  }
}

TEST(CollectionSync, AFailedRebuildLeavesNoRowsBehind) {
  ListUi l;
  const Handle<UiNode> editor = l.shown("points");
  const usize alive = l.ui.nodes().alive_count();
  l.object.points.pop_back();
  l.element.knobs->fail_at = 1;
  // The failed refresh sends no Items, so the editor keeps four rows against three elements and
  // each pass tries to rebuild again. Row 0 is made before element 1 fails, and repeating the pass
  // would show leftovers adding up.
  for (int pass = 0; pass < 3; ++pass) {
    l.element.built->clear();
    ASSERT_FALSE(l.sync("points", editor).has_value());
    l.drain();
    EXPECT_EQ(l.ui.nodes().alive_count(), alive);
  }
}

// ---- Saved form and records ------------------------------------------------------------------

TEST(CollectionEditorSaving, WidgetAddItemsAndPanelInOrder) {
  ListUi l;
  const Handle<UiNode> editor = l.shown("fixed");
  PointsEditor& e = *l.ui.try_get_of_mut<PointsEditor>(editor);
  const std::string saved = editors_test::saved_ascii(e, "Editor");
  EXPECT_TRUE(editors_test::keys_in_order(
      saved, {"\t\tWidget", "\t\tAdd", "\t\tItems", "\t\t\tItem0", "\t\t\t\tEditorInstance", "\t\t\t\tRemove",
              "\t\t\tItem1", "\t\tPanel"}))
      << saved;
  EXPECT_NE(saved.find("\t\tItems[Length<u32:2>]"), std::string::npos);

  // The round trip writes and reads through the same `visit`, which is why a mutable editor was
  // taken above. Handles are restored by value into a fresh editor, so they compare equal without
  // any widgets behind them.
  Visitor writer;
  ASSERT_TRUE(e.visit("Editor", writer).has_value());
  Visitor reader = ui_test::reader_of(writer);
  PointsEditor read;
  ASSERT_TRUE(read.visit("Editor", reader).has_value());
  EXPECT_EQ(read.items, e.items);
  EXPECT_EQ(read.add, e.add);
  EXPECT_EQ(read.panel, e.panel);
}

// The collection editors are not among the types a loaded UI can make: reading one back fails
// with the type named; nothing stops.
TEST(CollectionEditorSaving, AUiHoldingOneReadsBackWithAClearError) {
  ListUi l;
  l.shown("points");
  const std::string text = l.ui.save_to_string();
  ASSERT_NE(text.find(PointsEditor::kTypeUuid.to_string()), std::string::npos);
  UserInterface read(glm::vec2(10.0f));
  auto reader = Visitor::load_from_memory(text);
  ASSERT_TRUE(reader.has_value());
  // These shared objects have to be on the blackboard before the visit. The constructor container
  // is the one that decides the outcome: it has no entry for this editor's identity, so the read
  // stops with an error that names it.
  reader->blackboard().register_object(ui_test::make_manager());
  reader->blackboard().register_object(std::make_shared<UiMessageSender>(read.sender()));
  reader->blackboard().register_object(
      std::make_shared<WidgetConstructorContainer>(new_widget_constructor_container()));
  const auto result = read.visit("Ui", *reader);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().to_string(),
            "user defined error: Unknown widget type uuid " + PointsEditor::kTypeUuid.to_string() + "!");
}

TEST(CollectionEditorRecords, ReflectionAndDebugTexts) {
  PointsEditor editor;
  editor.items.push_back(collection::Item{PropertyEditorInstance::simple(Handle<UiNode>(3, 1)), Handle<Button>(4, 1)});
  std::vector<std::string> names;
  ReflectRef::of(editor).fields_ref([&](std::span<const FieldRef> fields) {
    for (const FieldRef& f : fields) names.push_back(std::string(f.name()) + "/" + std::string(f.descriptor->display_name));
  });
  // `layer_index` is missing from the reflected fields but does appear in the debug text checked
  // below. A field added to the editor may therefore need to be handled in each form separately.
  EXPECT_EQ(names, (std::vector<std::string>{"widget/Widget", "add/Add", "items/Items", "panel/Panel"}));
  EXPECT_EQ(editor.items[0].debug(),
            "Item { editor_instance: Simple { editor: [Idx: 3; Gen: 1] }, remove: [Idx: 4; Gen: 1] }");
  const std::string debug = editor.debug();
  EXPECT_TRUE(debug.starts_with("CollectionEditor { widget: ")) << debug;
  EXPECT_NE(debug.find("layer_index: 0, phantom: PhantomData<torvu_ui::brush::GradientPoint> }"), std::string::npos)
      << debug;
  const CollectionEditorMessage changed(
      CollectionEditorMessage::ItemChanged{2, UiMessage::to_widget(Handle<UiNode>(3, 1), Probe{1})});
  EXPECT_TRUE(changed.debug().starts_with("ItemChanged { index: 2, message: UiMessage(")) << changed.debug();
  EXPECT_TRUE(CollectionEditorMessage(CollectionEditorMessage::Items{}).debug().starts_with("Items([")) ;
}

}  // namespace
}  // namespace torvu::collection_editors_test
