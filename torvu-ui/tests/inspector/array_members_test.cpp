// The fixed-array definitions of the 16-, 32- and 64-bit integers and the floats: every member's
// key, texts and missing-element name; rows built, refreshed and translated over a probe element
// definition for all eight element types; a registry written from another thread while arrays
// build and refresh; and an inspector over arrays of the real numeric editors driven by the
// keyboard.
#include <gtest/gtest.h>

// The value editors' support first: the inspector's reads the text box's header through it.
#include "inspector/value_editors_test_support.hpp"

#include <array>
#include <atomic>
#include <chrono>
#include <future>
#include <unordered_set>
#include <thread>

#include "inspector/inspector_test_support.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-ui/check_box.hpp"
#include "torvu-ui/expander.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/inspector/editors/array.hpp"
#include "torvu-ui/stack_panel.hpp"
#include "ui_test_support.hpp"

namespace torvu::inspector_array_members_test {
namespace {

using value_editors_test::OwnedField;

// An empty tag that only carries a type list; for_each_type deduces the list from the argument, so
// no value of a listed type is made here. WideTypes holds the eight wider types, AllTypes adds
// isize, usize, i8 and u8, twelve in all.
template <class... T>
struct Types {};
using WideTypes = Types<i16, u16, i32, u32, i64, u64, f32, f64>;
using AllTypes = Types<isize, usize, i8, u8, i16, u16, i32, u32, i64, u64, f32, f64>;

// Calls f(std::type_identity<T>{}) for each type of the list.
template <class... T, class F>
void for_each_type(Types<T...>, F&& f) {
  (f(std::type_identity<T>{}), ...);
}

// A payload of the probe's own: the element a request was made for.
struct ProbeValue {
  // Filled by the probe with the number of refresh requests recorded since the list was last
  // cleared, counted from zero. It equals the array index only when a refresh starts from an empty
  // list.
  usize element = 0;
  friend bool operator==(const ProbeValue&, const ProbeValue&) = default;
  std::string debug() const { return "ProbeValue(" + std::to_string(element) + ")"; }
};

// What the probe was asked.
struct Asked {
  // Owned copies of the texts, so that a record can still be read after the call that handed them
  // over has returned.
  std::string name, display_name, path, doc;
  usize layer = 0;
  // The default handle in a build record, because the element has no editor yet; in a refresh
  // record it is the editor the array asked about.
  Handle<UiNode> editor;
  const void* value = nullptr;  // where the element's value was read
};
struct ProbeRecords {
  // The lengths of these two lists also steer the probe: they decide when fail_at strikes and
  // which number a ProbeValue gets. A test that relies on either must clear the list before the
  // next build or refresh.
  std::vector<Asked> built, synced;
  std::vector<std::string> translated_names;
};

// Stands in for an element type's definition: builds Simple or Custom rows, records each
// context, fails at a chosen element, and may look the registry up again while it runs.
class ProbeElement final : public PropertyEditorDefinition {
 public:
  // Simple gives the array one handle for the whole element. Custom gives two different ones, a
  // container and an editor inside it, so a mix-up between them shows.
  enum class Shape { Simple, Custom };
  TypeId element;
  Shape shape = Shape::Simple;
  // A zero-based position in the list of requests since its last clear, not an array index, and it
  // applies to builds and refreshes alike. With 3, requests 0 to 2 succeed and the fourth fails.
  std::optional<usize> fail_at;
  // When set, each build or refresh of an element goes back to the registry before doing anything
  // else, and reports "lost" if its own definition is no longer found.
  bool look_up_again = false;
  // Shared, because the registry holds its own copy of the probe while the test reads the records
  // through another pointer.
  std::shared_ptr<ProbeRecords> records = std::make_shared<ProbeRecords>();

  explicit ProbeElement(TypeId type) : element(type) {}
  std::string debug() const override { return "ProbeElement"; }
  TypeId value_type_id() const override { return element; }
  // The order is lookup, record, failure, widgets. A request that fails therefore leaves a record
  // but no node of its own, so nodes left over after a failed build can only come from the array
  // or from earlier elements.
  CreateInstanceResult create_instance(PropertyEditorBuildContext ctx) const override {
    if (look_up_again && ctx.definition_container->definition_of(element) == nullptr) {
      return std::unexpected(InspectorError::custom("lost"));
    }
    records->built.push_back(asked(ctx.property, ctx.base_path, ctx.layer_index, {}));
    // The request is already recorded here, so the fourth one compares 4 - 1 = 3. An empty fail_at
    // compares unequal to every number, so a probe without one does not fail.
    if (fail_at == records->built.size() - 1) return std::unexpected(InspectorError::custom("element fails"));
    if (shape == Shape::Simple) {
      return PropertyEditorInstance::simple(TextBoxBuilder(WidgetBuilder()).build(ctx.build_ctx));
    }
    // Built from the inside out, since a parent takes its child's handle: text box, then the panel
    // that is the editor, then the panel that is the container.
    const Handle<UiNode> inner = TextBoxBuilder(WidgetBuilder()).build(ctx.build_ctx);
    const Handle<UiNode> editor = StackPanelBuilder(WidgetBuilder().with_child(inner)).build(ctx.build_ctx);
    const Handle<UiNode> container = StackPanelBuilder(WidgetBuilder().with_child(editor)).build(ctx.build_ctx);
    return PropertyEditorInstance::custom(container, editor);
  }
  // Mirrors create_instance with the other list. The message goes to the editor handle from the
  // context, so its destination shows which handle the array passed down.
  CreateMessageResult create_message(PropertyEditorMessageContext ctx) const override {
    if (look_up_again && ctx.definition_container->definition_of(element) == nullptr) {
      return std::unexpected(InspectorError::custom("lost"));
    }
    records->synced.push_back(asked(ctx.property, ctx.base_path, ctx.layer_index, ctx.editor));
    if (fail_at == records->synced.size() - 1) return std::unexpected(InspectorError::custom("element fails"));
    // Full cycle and flagged: the array must send it sync-only with the flags kept.
    return UiMessage::to_widget(ctx.editor, ProbeValue{records->synced.size() - 1}).with_flags(7);
  }
  // The name is recorded before anything is declined, so a test can count how often the array
  // asked. Only a ProbeValue coming from a widget is translated; anything else gives nullopt.
  std::optional<PropertyChanged> translate_message(PropertyEditorTranslationContext ctx) const override {
    records->translated_names.push_back(std::string(ctx.name));
    const ProbeValue* probe = ctx.message.data<ProbeValue>();
    if (probe == nullptr || ctx.message.direction() != MessageDirection::FromWidget) return std::nullopt;
    // The name "inner" must not reach the caller, since the array reports the change under its own
    // name. The number travels as a u32, which is the type the tests downcast to.
    return PropertyChanged{"inner", FieldAction::object(inspector::Value::of(static_cast<u32>(probe->element)))};
  }

 private:
  // The value is kept as an address and not read, which lets a test compare it with the address of
  // the array element itself.
  static Asked asked(const FieldRef& property, std::string_view path, usize layer, Handle<UiNode> editor) {
    const FieldDescriptor& d = *property.descriptor;
    return Asked{std::string(d.name), std::string(d.display_name), std::string(path), std::string(d.doc), layer,
                 editor, property.value.field_value_as_any_ref().ptr};
  }
};

// Every request the interface routes, with the fields a refresh must keep.
struct SeenRequest {
  // Copied out while the message is being routed, because the message itself is not kept.
  Handle<UiNode> destination;
  MessageDelivery delivery;
  u64 flags;
  bool probe;
};
// A widget that watches the traffic of the whole interface: it sees messages in the preview phase
// and notes the requests without changing or handling them.
class RequestRecorder final : public ControlOf<RequestRecorder> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("5b7e2c14-9a3d-4f61-8e0b-2d6c9f1a7e35");
  Widget widget;
  // Shared, because the recorder is moved into a node of the interface while the harness goes on
  // reading the list.
  std::shared_ptr<std::vector<SeenRequest>> seen = std::make_shared<std::vector<SeenRequest>>();

  RequestRecorder() = default;
  explicit RequestRecorder(Widget base) : widget(std::move(base)) {}
  // Reports from widgets are skipped, so the list holds requests only, in the order they were
  // routed.
  void preview_message(const UserInterface&, UiMessage& message) override {
    if (message.direction() != MessageDirection::ToWidget) return;
    seen->push_back({message.destination(), message.delivery(), message.flags(),
                     message.data<ProbeValue>() != nullptr});
  }
  VisitResult visit(std::string_view name, Visitor& visitor) override { return widget.visit(name, visitor); }
  TORVU_REFLECT(RequestRecorder, "inspector_array_members_test::RequestRecorder", "torvu-ui", TORVU_FIELD(widget))
};

// Only the two names and the doc are set; the rest of the descriptor keeps its defaults. The
// leading space in the documented variant is deliberate test data, as the tooltip is expected to
// show it untrimmed.
FieldDescriptor values_descriptor(std::string_view doc) {
  FieldDescriptor d;
  d.name = "values";
  d.display_name = "Values";
  d.doc = doc;
  return d;
}
const FieldDescriptor kValues = values_descriptor("");
const FieldDescriptor kDocumentedValues = values_descriptor(" Per bone.");

// One interface with a recorder in it, a registry that starts without any definition, and one
// record store shared by every probe added. Tests that need an element definition have to add it
// themselves.
struct ArrayHarness {
  UserInterface ui{glm::vec2(800.0f, 600.0f)};
  std::shared_ptr<PropertyEditorDefinitionContainer> registry = std::make_shared<PropertyEditorDefinitionContainer>();
  std::shared_ptr<ProbeRecords> records = std::make_shared<ProbeRecords>();
  std::shared_ptr<std::vector<SeenRequest>> seen;

  ArrayHarness() {
    RequestRecorder recorder(WidgetBuilder().with_preview_messages(true).build(BuildContext(ui)));
    // Taken before the recorder is moved into the tree; afterwards this pointer is the harness's
    // way to the list.
    seen = recorder.seen;
    ui.add_node(UiNode(std::move(recorder)));
  }
  template <class T>
  void add_probe(ProbeElement::Shape shape = ProbeElement::Shape::Simple, std::optional<usize> fail_at = {}) {
    // A second call for the same type replaces the earlier probe under that key, which is how
    // tests switch the shape or add a failure halfway through.
    ProbeElement probe(TypeId::of<T>());
    probe.shape = shape;
    probe.fail_at = fail_at;
    probe.records = records;
    registry->insert(std::move(probe));
  }
  CreateInstanceResult build(const PropertyEditorDefinition& definition, const FieldRef& field, usize layer,
                             std::string base_path) {
    // Everything is returned as it came, errors included. The column width of 150 is the one the
    // row checks look for in the header.
    BuildContext ctx(ui);
    return definition.create_instance(PropertyEditorBuildContext{.build_ctx = ctx,
                                                                 .property = field,
                                                                 .definition_container = registry,
                                                                 .layer_index = layer,
                                                                 .name_column_width = 150.0f,
                                                                 .base_path = std::move(base_path)});
  }
  CreateMessageResult sync(const PropertyEditorDefinition& definition, const FieldRef& field, Handle<UiNode> editor,
                           usize layer = 1) {
    // The base path "rig" differs from the field name "values" on purpose: a refreshed element
    // must have the path "rig[2]" but the name "values[2]", so using one for the other is noticed.
    return definition.create_message(PropertyEditorMessageContext{.editor = editor,
                                                                  .ui = ui,
                                                                  .property = field,
                                                                  .definition_container = registry,
                                                                  .layer_index = layer,
                                                                  .base_path = "rig"});
  }
  // Routes what is queued; the requests seen, forgotten.
  std::vector<SeenRequest> routed() {
    // The loop needs no body: polling routes each message, and the recorder sees it on the way. It
    // ends once the queue is empty.
    while (ui.poll_message()) {
    }
    std::vector<SeenRequest> out = std::move(*seen);
    // A moved-from vector is valid but its content is unspecified, so it is emptied explicitly
    // before the next round of recording.
    seen->clear();
    return out;
  }
  // Requires a handle to a live ArrayEditor, as the result of the lookup is dereferenced
  // unchecked.
  const ArrayEditor& editor(Handle<UiNode> h) const { return *ui.try_get_of<ArrayEditor>(h); }
  // The handles refreshes should address, in element order. For a Custom item this is the editor,
  // not the container that sits in the panel.
  std::vector<Handle<UiNode>> item_editors(Handle<UiNode> h) const {
    std::vector<Handle<UiNode>> out;
    for (const array::Item& item : editor(h).items) out.push_back(item.editor_instance.editor());
    return out;
  }
};

// Order and repeats are kept, so comparing the result with the element handles checks at once that
// every item got exactly one request, in sequence, and nobody else got any.
std::vector<Handle<UiNode>> destinations(const std::vector<SeenRequest>& seen) {
  std::vector<Handle<UiNode>> out;
  for (const SeenRequest& s : seen) out.push_back(s.destination);
  return out;
}

// The tooltip text of the first widget at or under `widget` that has one (a toggle's title).
std::string tooltip_text(const UserInterface& ui, Handle<UiNode> widget) {
  // A widget's own tooltip wins over those of its children. The text is expected in the first
  // child of the tooltip node.
  const std::optional<RcUiNodeHandle>& tooltip = ui.node(widget).widget().tooltip;
  if (tooltip) return inspector_test::text_of(ui, ui.node(tooltip->handle()).children()[0]);
  for (const Handle<UiNode> child : ui.node(widget).children()) {
    if (std::string found = tooltip_text(ui, child); found != "<none>") return found;
  }
  return "<none>";
}

// ---- Every member -------------------------------------------------------------------------------

template <class T, usize... Lengths, class F>
void for_each_length(std::index_sequence<Lengths...>, F&& f) {
  (f(ArrayPropertyEditorDefinition<T, Lengths + 1>{}, TypeId::of<std::array<T, Lengths + 1>>()), ...);
}

TEST(ArrayMembers, EveryMemberIsRegisteredUnderItsOwnArrayTypeWithItsElementsTexts) {
  const std::shared_ptr<PropertyEditorDefinitionContainer> defaults =
      PropertyEditorDefinitionContainer::shared_default_editors();
  // Lives across all element types, so a key shared by two members is caught even when their
  // element types differ.
  std::unordered_set<TypeId> keys;
  usize members = 0;
  for_each_type(AllTypes{}, [&]<class T>(std::type_identity<T>) {
    const std::string element(ScalarTraits<T>::name);
    const std::string compact = "ArrayPropertyEditorDefinition { phantom: PhantomDataSendSync(PhantomData<" + element +
                                ">) }";
    for_each_length<T>(std::make_index_sequence<16>{}, [&](const auto& member, TypeId key) {
      SCOPED_TRACE(member.debug() + " " + std::to_string(keys.size()));
      ++members;
      EXPECT_EQ(member.value_type_id(), key);
      // insert reports false for a key already present, which makes this the check that no two
      // array types share an identifier.
      EXPECT_TRUE(keys.insert(key).second);
      const std::shared_ptr<const PropertyEditorDefinition> found = defaults->definition_of(key);
      // Inside the lambda this leaves only the current call. The other members are still checked,
      // and the total is not disturbed because the member was counted above.
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(found->value_type_id(), key);
      EXPECT_EQ(found->debug(), compact);
      EXPECT_EQ(member.debug(true), "ArrayPropertyEditorDefinition {\n    phantom: PhantomDataSendSync(\n        "
                                    "PhantomData<" + element + ">,\n    ),\n}");
    });
    // Without the element's definition a build names the element type.
    ArrayHarness h;
    // The fresh harness has an empty registry, so the build must fail for want of the element's
    // definition, not because of the value, whose type matches.
    const std::array<T, 2> value{};
    const OwnedField<std::array<T, 2>> field(kValues, value);
    // Counted before the build, so the later comparison shows that the failed build left no node
    // behind.
    const usize before = h.ui.nodes().alive_count();
    const CreateInstanceResult built = h.build(ArrayPropertyEditorDefinition<T, 2>{}, field.ref(), 0, "values");
    ASSERT_FALSE(built.has_value());
    EXPECT_EQ(built.error().debug(), InspectorError::custom("Missing property editor of type " + element).debug());
    EXPECT_EQ(h.ui.nodes().alive_count(), before);
  });
  // Twelve element types times the lengths 1 to 16 gives 12 * 16 = 192.
  EXPECT_EQ(members, 192u);
  // The element types' own numeric definitions are there too.
  for_each_type(WideTypes{}, [&]<class T>(std::type_identity<T>) {
    EXPECT_NE(defaults->definition_of(TypeId::of<T>()), nullptr) << ScalarTraits<T>::name;
  });
}

// ---- Building -----------------------------------------------------------------------------------

template <class T, usize N>
void check_row(ArrayHarness& h, usize layer, ProbeElement::Shape shape) {
  SCOPED_TRACE(std::string(ScalarTraits<T>::name) + "; " + std::to_string(N) + " at layer " + std::to_string(layer) +
               (shape == ProbeElement::Shape::Custom ? " custom" : " simple"));
  // Replaces the probe that an earlier row registered for this type, which may have had the other
  // shape.
  h.add_probe<T>(shape);
  // The harness is shared by all rows, so old records must go first; otherwise record i would not
  // belong to element i.
  h.records->built.clear();
  // Layer 0 is a top-level field with an empty base path and no doc; layer 2 is nested and documented.
  const std::string base = layer == 0 ? "" : "obj.values";
  std::array<T, N> value{};
  const OwnedField<std::array<T, N>> field(layer == 0 ? kValues : kDocumentedValues, value);
  const CreateInstanceResult built = h.build(ArrayPropertyEditorDefinition<T, N>{}, field.ref(), layer, base);
  ASSERT_TRUE(built.has_value()) << built.error().debug();
  const PropertyEditorInstance::Custom* row = built->as_custom();
  ASSERT_NE(row, nullptr);
  const Expander* expander = h.ui.try_get_of<Expander>(row->container);
  ASSERT_NE(expander, nullptr);
  const ArrayEditor* editor = h.ui.try_get_of<ArrayEditor>(row->editor);
  ASSERT_NE(editor, nullptr);
  // The two handles of the row are tied together: the container is the expander, and the editor is
  // exactly what it shows when open.
  EXPECT_EQ(expander->content.get(), row->editor);
  EXPECT_TRUE(expander->is_expanded.get());

  // The toggle: indented by the row's layer, checked, its tooltip the name and the doc.
  const Handle<UiNode> toggle = expander->expander.get();
  // Ten units for each layer plus 2: the left margin is 2 at layer 0 and 10 * 2 + 2 = 22 at layer
  // 2.
  EXPECT_EQ(h.ui.node(toggle).widget().margin.get(),
            Thickness::left_top_right_bottom(10.0f * static_cast<f32>(layer) + 2.0f, 1.0f, 4.0f, 1.0f));
  EXPECT_EQ(h.ui.try_get_of<CheckBox>(toggle)->checked.get(), std::optional<bool>(true));
  // Without a doc the title is the display name alone; with one, a blank line separates the two
  // and the doc's leading space stays.
  EXPECT_EQ(tooltip_text(h.ui, toggle), layer == 0 ? "Values" : "Values\n\n Per bone.");
  const Handle<UiNode> header_row = h.ui.node(toggle).parent();
  const Grid* header = h.ui.try_get_of<Grid>(header_row);
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->columns.get().at(0).size_mode, SizeMode::Strict);
  EXPECT_EQ(header->columns.get().at(0).desired_size, 150.0f);
  EXPECT_EQ(h.ui.node(header_row).children().size(), 1u);  // no header beside the toggle

  // The editor, its panel last, the elements named by index and three layers deeper.
  EXPECT_EQ(editor->widget.margin.get(), Thickness::uniform(1.0f));
  // Items, recorded requests and panel children must all number N before the loop indexes them
  // side by side; a fatal check stops the row here instead of reading past an end.
  ASSERT_EQ(editor->items.size(), N);
  ASSERT_EQ(h.records->built.size(), N);
  const Handle<UiNode> panel = editor->widget.children.back();
  ASSERT_NE(h.ui.try_get_of<StackPanel>(panel), nullptr);
  ASSERT_EQ(h.ui.node(panel).children().size(), N);
  for (usize i = 0; i < N; ++i) {
    const Asked& asked = h.records->built[i];
    const std::string index = "[" + std::to_string(i) + "]";
    EXPECT_EQ(asked.name, "values" + index);
    EXPECT_EQ(asked.display_name, "Values" + index);
    EXPECT_EQ(asked.path, base + index);
    EXPECT_EQ(asked.doc, layer == 0 ? "" : " Per bone.");
    // A build goes three layers down, so a row at layer 2 asks for its elements at layer 5. A
    // refresh goes down only one, which check_refreshes tests separately.
    EXPECT_EQ(asked.layer, layer + 3);
    const PropertyEditorInstance& instance = editor->items[i].editor_instance;
    if (const auto* custom = instance.as_custom()) {
      EXPECT_EQ(h.ui.node(panel).children()[i], custom->container);
      // The array indents Simple elements only. A Custom container keeps its default margin, and
      // the missing flag shows that the margin was not even written with the same value.
      EXPECT_EQ(h.ui.node(custom->container).widget().margin.get(), Thickness{});
      EXPECT_FALSE(h.ui.node(custom->container).widget().margin.flags().contains(VariableFlags::NEED_SYNC));
    } else {
      const Widget& element = h.ui.node(instance.editor()).widget();
      EXPECT_EQ(h.ui.node(panel).children()[i], instance.editor());
      // The toggle's rule of 10 per layer plus 2, applied four layers below the row: 10 * 4 + 2 =
      // 42 for layer 0 and 10 * 6 + 2 = 62 for layer 2.
      EXPECT_EQ(element.margin.get(), Thickness::left_top_right_bottom(layer == 0 ? 42.0f : 62.0f, 1.0f, 4.0f, 1.0f));
      // The margin is set on a widget that is already built, and both flags must record that as a
      // local change still to be synced.
      EXPECT_TRUE(element.margin.flags().contains(VariableFlags::MODIFIED | VariableFlags::NEED_SYNC));
    }
  }
}

TEST(ArrayMembers, ARowIsAnOpenExpanderAroundOneEditorPerElement) {
  ArrayHarness h;
  for_each_type(WideTypes{}, [&]<class T>(std::type_identity<T>) {
    // Lengths 1, 5 and 16 cover the shortest, a middle and the longest array, the middle one with
    // Custom elements. All rows are built in the same interface, so they also must not disturb
    // each other.
    for (const usize layer : {usize{0}, usize{2}}) {
      check_row<T, 1>(h, layer, ProbeElement::Shape::Simple);
      check_row<T, 5>(h, layer, ProbeElement::Shape::Custom);
      check_row<T, 16>(h, layer, ProbeElement::Shape::Simple);
    }
  });
}

TEST(ArrayMembers, AValueOfAnotherArrayTypeIsACastErrorAndBuildsNothing) {
  ArrayHarness h;
  // Both element definitions are present, so a failure below cannot be blamed on a missing one.
  h.add_probe<i16>();
  h.add_probe<i64>();
  // The error carries the field's name, then the array type the member stands for, then the type
  // the field really holds.
  const auto expect_cast_error = [&](const PropertyEditorDefinition& member, const FieldRef& field, TypeId expected) {
    const usize before = h.ui.nodes().alive_count();
    const CreateInstanceResult built = h.build(member, field, 0, "values");
    ASSERT_FALSE(built.has_value());
    EXPECT_EQ(built.error().debug(), InspectorError(CastError{"values", expected, field.value.type_id()}).debug());
    EXPECT_EQ(h.ui.nodes().alive_count(), before);
  };
  // Three near misses: one element too few twice, at length 4 for 5 and 15 for 16, and the right
  // length and element size with the other signedness.
  const OwnedField<std::array<i16, 4>> short_row(kValues, {});
  const OwnedField<std::array<i64, 15>> one_less(kValues, {});
  const OwnedField<std::array<u64, 16>> other_sign(kValues, {});
  expect_cast_error(ArrayPropertyEditorDefinition<i16, 5>{}, short_row.ref(), TypeId::of<std::array<i16, 5>>());
  expect_cast_error(ArrayPropertyEditorDefinition<i64, 16>{}, one_less.ref(), TypeId::of<std::array<i64, 16>>());
  expect_cast_error(ArrayPropertyEditorDefinition<i64, 16>{}, other_sign.ref(), TypeId::of<std::array<i64, 16>>());
  // The type of the value is checked before any element is asked for.
  EXPECT_TRUE(h.records->built.empty());
}

TEST(ArrayMembers, AFailingElementTakesTheEditorsBuiltBeforeItAlong) {
  for_each_type(WideTypes{}, [&]<class T>(std::type_identity<T>) {
    for (const ProbeElement::Shape shape : {ProbeElement::Shape::Simple, ProbeElement::Shape::Custom}) {
      SCOPED_TRACE(ScalarTraits<T>::name);
      ArrayHarness h;
      // Of six elements, 0 to 2 are built and the one at 3 fails, so three finished editors have
      // to be taken down again.
      h.add_probe<T>(shape, 3);
      const OwnedField<std::array<T, 6>> field(kValues, {});
      const usize before = h.ui.nodes().alive_count();
      // The second attempt must fail in the same way. Clearing the records at the end of each
      // round makes fail_at count from zero again.
      for (int rebuild = 0; rebuild < 2; ++rebuild) {
        const CreateInstanceResult built = h.build(ArrayPropertyEditorDefinition<T, 6>{}, field.ref(), 0, "values");
        ASSERT_FALSE(built.has_value());
        EXPECT_EQ(built.error().debug(), InspectorError::custom("element fails").debug());
        EXPECT_EQ(h.ui.nodes().alive_count(), before);
        h.records->built.clear();
      }
    }
  });
}

TEST(ArrayMembers, ABuilderWithoutACollectionLooksNothingUp) {
  ArrayHarness h;  // the registry has no element definition at all
  for_each_type(WideTypes{}, [&]<class T>(std::type_identity<T>) {
    BuildContext ctx(h.ui);
    // Without a collection there are no elements to look a definition up for, so the empty
    // registry is no error here, unlike in a build with a value. The result is an editor without
    // items.
    const auto built = ArrayEditorBuilder<T>(WidgetBuilder())
                           .with_definition_container(h.registry)
                           .build(ctx, kValues, "values", false, 150.0f);
    ASSERT_TRUE(built.has_value()) << built.error().debug();
    EXPECT_TRUE(h.editor(*built).items.empty());
  });
}

TEST(ArrayMembers, NestingDepthAtTheTopOfItsTypeStops) {
  // The panic must surface as an exception for EXPECT_THROW to see it. The previous handler is
  // kept because the handler is shared by the whole process.
  const PanicHandler previous = set_panic_handler(&throwing_panic_handler);
  ArrayHarness h;
  h.add_probe<f32>();
  const OwnedField<std::array<f32, 2>> field(kValues, {});
  // Adding one to the maximum already overflows. One below the maximum survives a single step but
  // not the three that lead down to the elements, so both calls must stop.
  const usize top = std::numeric_limits<usize>::max();
  EXPECT_THROW(h.build(ArrayPropertyEditorDefinition<f32, 2>{}, field.ref(), top, "values"), PanicError);
  EXPECT_THROW(h.build(ArrayPropertyEditorDefinition<f32, 2>{}, field.ref(), top - 1, "values"), PanicError);
  // Reached whatever the outcome above, since EXPECT_THROW does not leave the test; later tests
  // then get their own handler back.
  set_panic_handler(previous);
  EXPECT_TRUE(h.records->built.empty());
}

// ---- Refreshing ---------------------------------------------------------------------------------

template <class T>
void check_refreshes() {
  SCOPED_TRACE(ScalarTraits<T>::name);
  using Member = ArrayPropertyEditorDefinition<T, 4>;
  ArrayHarness h;
  h.add_probe<T>();
  const OwnedField<std::array<T, 4>> field(kValues, {});
  const CreateInstanceResult row = h.build(Member{}, field.ref(), 0, "values");
  ASSERT_TRUE(row.has_value());
  const Handle<UiNode> editor = row->editor();
  const std::vector<Handle<UiNode>> elements = h.item_editors(editor);
  // Throws away whatever the build queued, so that the next call returns requests of the refresh
  // only.
  h.routed();

  // Every item: requests sync-only with the element definition's flags, one layer deeper, named
  // by index, and no message of the array's own.
  CreateMessageResult synced = h.sync(Member{}, field.ref(), editor, 1);
  ASSERT_TRUE(synced.has_value());
  // Success and a message are separate things: the outer result is fine while the optional inside
  // is empty, because the items' requests were already queued directly.
  EXPECT_FALSE(synced->has_value());
  ASSERT_EQ(h.records->synced.size(), 4u);
  EXPECT_EQ(h.records->synced[2].name, "values[2]");
  EXPECT_EQ(h.records->synced[2].display_name, "Values[2]");
  EXPECT_EQ(h.records->synced[2].path, "rig[2]");
  EXPECT_EQ(h.records->synced[2].layer, 2u);
  const std::vector<SeenRequest> seen = h.routed();
  // Exact equality: one request per element, in element order, and none to the array editor.
  EXPECT_EQ(destinations(seen), elements);
  for (const SeenRequest& s : seen) {
    // The probe answers with a full-cycle message, so sync-only delivery has to come from the
    // array, while the flags value 7 has to survive it.
    EXPECT_EQ(s.delivery, MessageDelivery::SyncOnly);
    EXPECT_EQ(s.flags, 7u);
    EXPECT_TRUE(s.probe);
  }

  // Three items for four elements: the first three; five items: the first four.
  const Handle<UiNode> extra = TextBoxBuilder(WidgetBuilder()).build(BuildContext(h.ui));
  // Building the spare text box may queue messages of its own; they must not be counted as part of
  // the next refresh.
  h.routed();
  ArrayEditor& mutable_editor = *h.ui.try_get_of_mut<ArrayEditor>(editor);
  // A copy of the item list, needed because the next step cuts off the fourth item and a later one
  // puts it back.
  const std::vector<array::Item> original = mutable_editor.items;
  mutable_editor.items.resize(3);
  ASSERT_TRUE(h.sync(Member{}, field.ref(), editor).has_value());
  EXPECT_EQ(destinations(h.routed()), (std::vector<Handle<UiNode>>(elements.begin(), elements.begin() + 3)));
  mutable_editor.items = original;
  // The fifth item has no matching element in the array of four. Its text box must receive
  // nothing, which shows that the shorter of the two lists decides.
  mutable_editor.items.push_back(array::Item{PropertyEditorInstance::simple(extra)});
  ASSERT_TRUE(h.sync(Member{}, field.ref(), editor).has_value());
  EXPECT_EQ(destinations(h.routed()), elements);

  // No items: nothing asked or sent.
  mutable_editor.items.clear();
  // The refreshes above left their records here; without clearing them, the check for no requests
  // would fail on old entries.
  h.records->synced.clear();
  ASSERT_TRUE(h.sync(Member{}, field.ref(), editor).has_value());
  EXPECT_TRUE(h.records->synced.empty());
  EXPECT_TRUE(h.routed().empty());
}

TEST(ArrayMembers, ARefreshSendsEachItemItsRequestSyncOnly) {
  for_each_type(WideTypes{}, []<class T>(std::type_identity<T>) { check_refreshes<T>(); });
}

// Past index 9 the element texts grow by a digit: every element of a 16-element refresh, twice
// over the same editor, is named by its own index and reads its own element in place.
TEST(ArrayMembers, ARefreshNamesEveryElementByIndexAcrossTheDigitStep) {
  ArrayHarness h;
  h.add_probe<u16>();
  const OwnedField<std::array<u16, 16>> field(kValues, {});
  const CreateInstanceResult row = h.build(ArrayPropertyEditorDefinition<u16, 16>{}, field.ref(), 0, "values");
  ASSERT_TRUE(row.has_value());
  const std::vector<Handle<UiNode>> elements = h.item_editors(row->editor());
  h.routed();
  for (int pass = 0; pass < 2; ++pass) {
    // Each pass starts from an empty list, so that record i is element i in the second pass too.
    h.records->synced.clear();
    ASSERT_TRUE(h.sync(ArrayPropertyEditorDefinition<u16, 16>{}, field.ref(), row->editor()).has_value());
    ASSERT_EQ(h.records->synced.size(), 16u);
    for (usize i = 0; i < 16; ++i) {
      SCOPED_TRACE("pass " + std::to_string(pass) + ", element " + std::to_string(i));
      const Asked& asked = h.records->synced[i];
      const std::string index = "[" + std::to_string(i) + "]";
      EXPECT_EQ(asked.name, "values" + index);
      EXPECT_EQ(asked.display_name, "Values" + index);
      EXPECT_EQ(asked.path, "rig" + index);
      EXPECT_EQ(asked.editor, elements[i]);
      // Compares addresses, not values: all elements are zero, so only the address can tell that
      // the right element was read, and that it was not read from a copy.
      EXPECT_EQ(asked.value, &field.value[i]);
    }
    EXPECT_EQ(destinations(h.routed()), elements);
  }
}

TEST(ArrayMembers, ARefreshFailsOnTheEditorFirstThenTheValueThenAnElement) {
  ArrayHarness h;
  h.add_probe<u32>(ProbeElement::Shape::Custom);
  const OwnedField<std::array<u32, 4>> field(kValues, {});
  // One element shorter than the member expects; it is used both with the wrong widget and with
  // the right one.
  const OwnedField<std::array<u32, 3>> shorter(kValues, {});
  const CreateInstanceResult row = h.build(ArrayPropertyEditorDefinition<u32, 4>{}, field.ref(), 0, "values");
  ASSERT_TRUE(row.has_value());
  const Handle<UiNode> editor = row->editor();
  const std::vector<Handle<UiNode>> elements = h.item_editors(editor);
  h.routed();
  const std::string not_an_array = InspectorError::custom("Property editor is not ArrayEditor!").debug();

  // A widget of another type with a value of another type: the widget's kind is reported.
  const Handle<UiNode> text_box = TextBoxBuilder(WidgetBuilder()).build(BuildContext(h.ui));
  // Both the widget and the value are wrong here, so the error that comes back shows which check
  // runs first.
  CreateMessageResult result = h.sync(ArrayPropertyEditorDefinition<u32, 4>{}, shorter.ref(), text_box);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().debug(), not_an_array);
  // The array editor with a value of another length.
  result = h.sync(ArrayPropertyEditorDefinition<u32, 4>{}, shorter.ref(), editor);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().debug(),
            InspectorError(CastError{"values", TypeId::of<std::array<u32, 4>>(), TypeId::of<std::array<u32, 3>>()})
                .debug());
  // Neither failure got as far as an element, so nothing was asked and nothing queued.
  EXPECT_TRUE(h.records->synced.empty());
  EXPECT_TRUE(h.routed().empty());

  // Custom items are addressed by their editor, never their container.
  ASSERT_TRUE(h.sync(ArrayPropertyEditorDefinition<u32, 4>{}, field.ref(), editor).has_value());
  ASSERT_EQ(h.records->synced.size(), 4u);
  for (usize i = 0; i < 4; ++i) EXPECT_EQ(h.records->synced[i].editor, elements[i]);
  EXPECT_EQ(destinations(h.routed()), elements);

  // An element failing at 2 of 4: its error, with 0 and 1 already queued.
  h.add_probe<u32>(ProbeElement::Shape::Custom, 2);
  // Needed for fail_at to work: with the four old records left in, the next request would be
  // number 4 and position 2 would never come up.
  h.records->synced.clear();
  result = h.sync(ArrayPropertyEditorDefinition<u32, 4>{}, field.ref(), editor);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().debug(), InspectorError::custom("element fails").debug());
  // A failed refresh is not rolled back. The requests queued before the failing element are still
  // delivered, and the element after it is not asked.
  EXPECT_EQ(destinations(h.routed()), (std::vector<Handle<UiNode>>{elements[0], elements[1]}));

  // No element definition: success, nothing sent.
  h.registry = std::make_shared<PropertyEditorDefinitionContainer>();
  // A missing definition is treated differently by the two operations: a build reports it as an
  // error, a refresh quietly does nothing.
  result = h.sync(ArrayPropertyEditorDefinition<u32, 4>{}, field.ref(), editor);
  ASSERT_TRUE(result.has_value());
  EXPECT_FALSE(result->has_value());
  EXPECT_TRUE(h.routed().empty());
}

TEST(ArrayMembers, ARefreshOfARemovedRowFailsLikeAnotherWidgetAndSendsNothing) {
  ArrayHarness h;
  h.add_probe<f64>();
  const OwnedField<std::array<f64, 3>> field(kValues, {});
  const CreateInstanceResult row = h.build(ArrayPropertyEditorDefinition<f64, 3>{}, field.ref(), 0, "values");
  ASSERT_TRUE(row.has_value());
  h.routed();
  // Removing the container takes the array editor inside it away too, so the row's editor handle
  // is stale from here on.
  h.ui.remove_node(row->as_custom()->container);
  h.routed();
  // The slot taken again by another widget, and an empty slot.
  for (int pass = 0; pass < 2; ++pass) {
    // The first pass meets the emptied slot. The text box built at the end of that pass may take
    // it over, and the second pass checks that the old handle still does not count as an array
    // editor.
    const CreateMessageResult result = h.sync(ArrayPropertyEditorDefinition<f64, 3>{}, field.ref(), row->editor());
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().debug(), InspectorError::custom("Property editor is not ArrayEditor!").debug());
    EXPECT_TRUE(h.records->synced.empty());
    EXPECT_TRUE(h.routed().empty());
    TextBoxBuilder(WidgetBuilder()).build(BuildContext(h.ui));
    h.routed();
  }
}

// ---- Translating --------------------------------------------------------------------------------

TEST(ArrayMembers, AnItemsReportIsAnItemChangeOfTheArray) {
  ArrayHarness h;
  h.add_probe<i64>();
  // Made-up handles are enough, as translating works on the message and the registry and no
  // interface is passed in.
  const Handle<UiNode> array_editor(40, 1);
  const Handle<UiNode> element(41, 1);
  // Wraps an element's message the way the array editor reports it. The two directions are
  // independent: one belongs to the wrapper, the other to the inner message.
  const auto item = [&](usize index, UiMessage inner, MessageDirection direction = MessageDirection::FromWidget) {
    return UiMessage(array_editor, ArrayEditorMessage(ArrayEditorMessage::ItemChanged{index, std::move(inner)}),
                     direction);
  };
  const auto translate = [&](const PropertyEditorDefinition& member, const UiMessage& message) {
    return member.translate_message(
        PropertyEditorTranslationContext{.name = "values", .message = message, .definition_container = h.registry});
  };
  // Turns each outcome into one text, so a failed comparison says how far the change got. A full
  // match reads "values[3] = 9": the array's name, the item's index and the probe's number.
  const auto item_change = [](const std::optional<PropertyChanged>& changed) -> std::string {
    if (!changed) return "none";
    const CollectionAction* action = changed->action.collection_action();
    if (action == nullptr) return "not a collection action";
    const auto* item_changed = action->as<CollectionAction::ItemChanged>();
    if (item_changed == nullptr) return "not an item change";
    return changed->name + "[" + std::to_string(item_changed->index) + "] = " +
           std::to_string(*item_changed->action.object_value()->downcast<u32>());
  };
  const ArrayPropertyEditorDefinition<i64, 4> four;
  const ArrayPropertyEditorDefinition<i64, 16> sixteen;
  // Through the interface pointer, so that the same cases run for a short and a long member.
  for (const PropertyEditorDefinition* member : std::initializer_list<const PropertyEditorDefinition*>{&four, &sixteen}) {
    SCOPED_TRACE(member->debug());
    h.records->translated_names.clear();
    EXPECT_EQ(item_change(translate(*member, item(3, UiMessage::from_widget(element, ProbeValue{9})))), "values[3] = 9");
    // Exactly one entry, and an empty one: the element is asked once, and it is given no name of
    // its own.
    EXPECT_EQ(h.records->translated_names, (std::vector<std::string>{""}));
    // An index beyond the array is passed on as it came.
    EXPECT_EQ(item_change(translate(*member, item(40, UiMessage::from_widget(element, ProbeValue{2})))),
              "values[40] = 2");
    // The wrapper as a request, another payload, an element declining.
    EXPECT_EQ(item_change(translate(*member, item(3, UiMessage::from_widget(element, ProbeValue{9}),
                                                  MessageDirection::ToWidget))),
              "none");
    // A bare ProbeValue not wrapped in an item change is not the array's business, even though the
    // probe would accept it.
    EXPECT_EQ(item_change(translate(*member, UiMessage::from_widget(array_editor, ProbeValue{9}))), "none");
    // The wrapper is a proper report, but the inner message is a request; the probe declines it
    // and the array must pass that on as no change.
    EXPECT_EQ(item_change(translate(*member, item(3, UiMessage::to_widget(element, ProbeValue{9})))), "none");
  }
  // No element definition: none.
  h.registry = std::make_shared<PropertyEditorDefinitionContainer>();
  EXPECT_EQ(item_change(translate(four, item(3, UiMessage::from_widget(element, ProbeValue{9})))), "none");
}

// ---- Threads ------------------------------------------------------------------------------------

TEST(ArrayMembers, InsertingFromAnotherThreadNeverWaitsOnABuildOrARefresh) {
  auto finished = std::async(std::launch::async, [] {
    ArrayHarness h;
    ProbeElement probe(TypeId::of<u16>());
    // Each element looks the registry up again in the middle of the array's own work. If the array
    // held a registry lock across that call, a waiting writer could block the nested lookup and
    // both threads would stand still.
    probe.look_up_again = true;
    probe.records = h.records;
    // Inserts a copy, because the writer thread goes on inserting the same probe.
    h.registry->insert(probe);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
      // Other types' definitions, and the probe again under its own key.
      while (!stop.load()) {
        h.registry->insert(ProbeElement(TypeId::of<u8>()));
        // Replaces the very definition the other thread may be using at that moment, so a build
        // must keep its definition alive by itself.
        h.registry->insert(probe);
      }
    });
    const OwnedField<std::array<u16, 16>> field(kValues, {});
    // Failures are collected in a flag instead of leaving early: the writer has to be stopped and
    // joined first, since destroying a thread that is still joinable ends the program.
    bool all_fine = true;
    for (int round = 0; round < 50 && all_fine; ++round) {
      const CreateInstanceResult row = h.build(ArrayPropertyEditorDefinition<u16, 16>{}, field.ref(), 0, "values");
      all_fine = row.has_value() && h.sync(ArrayPropertyEditorDefinition<u16, 16>{}, field.ref(), row->editor())
                                        .has_value();
      // Takes the row down again so that the interface does not grow over the fifty rounds.
      if (row) h.ui.remove_node(row->as_custom()->container);
      h.routed();
    }
    // Must come before the join, as the writer loops until it sees the flag.
    stop = true;
    writer.join();
    return all_fine;
  });
  ASSERT_EQ(finished.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_TRUE(finished.get());
}

// ---- End to end ---------------------------------------------------------------------------------

struct Rig {
  // Four arrays of different element types and lengths, 37 elements in all, with starting values
  // that differ enough for the checks to tell them apart.
  std::array<i16, 3> offsets{-1, 0, 1};
  std::array<u32, 16> counts{};
  std::array<i64, 2> stamps{10, 20};
  std::array<f64, 16> weights{};

  TORVU_REFLECT(Rig, "inspector_array_members_test::Rig", "torvu-ui", TORVU_FIELD(offsets).display_name("Offsets"),
                TORVU_FIELD(counts).display_name("Counts"), TORVU_FIELD(stamps).display_name("Stamps"),
                TORVU_FIELD(weights).display_name("Weights"))
};

struct RigInspector {
  // Extra tall, since four open arrays put 37 elements under each other and the test clicks at a
  // point where one is drawn.
  UserInterface ui{glm::vec2(800.0f, 2400.0f)};
  Rig rig;
  Handle<UiNode> inspector;
  // The property changes the inspector itself reported, in order; settle fills the list and the
  // tests clear it between steps.
  std::vector<PropertyChanged> posted;

  RigInspector() {
    // Steps of a half, so weights[2] starts at 1.0, which the typing test relies on.
    for (usize i = 0; i < rig.weights.size(); ++i) rig.weights[i] = static_cast<f64>(i) * 0.5;
    BuildContext ctx(ui);
    InspectorContext context = InspectorContext::from_object(
        InspectorContextArgs{.object = ReflectRef::of(rig),
                             .ctx = ctx,
                             .definition_container = PropertyEditorDefinitionContainer::shared_default_editors()});
    inspector = InspectorBuilder(WidgetBuilder()).with_context(std::move(context)).build(ctx);
    EXPECT_TRUE(ui.link_nodes(inspector, ui.root_canvas).has_value());
    // Lets the new inspector come to rest; anything posted meanwhile is then dropped, so a test
    // starts with an empty list.
    settle();
    posted.clear();
  }
  const InspectorContext& context() const { return ui.try_get_of<Inspector>(inspector)->context; }
  // Found through the inspector's own entry for the field. An index beyond the items throws, while
  // an unknown field name is not handled.
  Handle<UiNode> element(std::string_view field, usize index) const {
    return ui.try_get_of<ArrayEditor>(context().find_property_editor(field)->editor)->items.at(index)
        .editor_instance.editor();
  }
  // Every round updates the interface and then drains the queue, so messages sent while draining
  // can still take effect in the next update. Polling also routes messages that the filter skips.
  void settle() {
    for (int i = 0; i < 3; ++i) {
      ui.update(ui.screen_size, 0.0f);
      while (auto message = ui.poll_message()) {
        if (message->destination() != inspector || message->direction() != MessageDirection::FromWidget) continue;
        if (const auto* m = message->data<InspectorMessage>()) {
          if (const auto* changed = m->as<InspectorMessage::PropertyChanged>()) posted.push_back(changed->changed);
        }
      }
    }
  }
  void sync() {
    // Fatal checks leave only this helper, not the calling test. The interface is settled
    // afterwards, so a change wrongly posted by a refresh is already in the list when the caller
    // looks.
    ASSERT_TRUE(context().sync(ReflectRef::of(rig), ui, 0, false, nullptr, "").has_value());
    settle();
  }
  // Text goes with the press and not with the release, as one typed character must arrive once.
  // Settling after each key lets the box process it before the next one comes.
  void key(KeyCode code, std::string text = {}) {
    ui.process_os_event(UiInputEvent::KeyboardInput{code, ButtonState::Pressed, std::move(text)});
    ui.process_os_event(UiInputEvent::KeyboardInput{code, ButtonState::Released, ""});
    settle();
  }
  // Readable forms for failure messages only.
  std::vector<std::string> posted_texts() const {
    std::vector<std::string> out;
    for (const PropertyChanged& p : posted) out.push_back(p.name + " " + p.action.debug());
    return out;
  }
};

TEST(ArrayMembersEndToEnd, ATypedElementIsOneItemChangeAndRefreshesPostNone) {
  RigInspector f;
  // Element 2 of the weights holds 1.0 before the edit. The checks that follow make sure that each
  // array got the numeric editor of its own element type.
  const auto* cell = f.ui.try_get_of<NumericUpDown<f64>>(f.element("weights", 2));
  ASSERT_NE(cell, nullptr);
  EXPECT_NE(f.ui.try_get_of<NumericUpDown<i16>>(f.element("offsets", 2)), nullptr);
  EXPECT_NE(f.ui.try_get_of<NumericUpDown<u32>>(f.element("counts", 15)), nullptr);
  EXPECT_NE(f.ui.try_get_of<NumericUpDown<i64>>(f.element("stamps", 1)), nullptr);

  const Handle<UiNode> box(cell->field.get());
  // The button events carry no position, so the cursor has to be placed over the box first for the
  // click to reach it.
  f.ui.process_os_event(UiInputEvent::CursorMoved{inspector_test::drawn_point(f.ui, box)});
  f.settle();
  f.ui.process_os_event(UiInputEvent::MouseInput{MouseButton::left(), ButtonState::Pressed});
  f.ui.process_os_event(UiInputEvent::MouseInput{MouseButton::left(), ButtonState::Released});
  f.settle();
  f.key(KeyCode::End);
  // Deletes back from the end, with more presses than the short number needs; the surplus ones
  // find an empty box.
  for (int i = 0; i < 12; ++i) f.key(KeyCode::Backspace);
  f.key(KeyCode::Digit7, "7");
  f.key(KeyCode::Enter);

  // Clicking, twelve deletions, a digit and Enter add up to a single change, so nothing is posted
  // for the states in between. The check is fatal because the lines after it read the first entry.
  ASSERT_EQ(f.posted.size(), 1u) << testing::PrintToString(f.posted_texts());
  EXPECT_EQ(f.posted[0].name, "weights");
  const auto* item = f.posted[0].action.collection_action()->as<CollectionAction::ItemChanged>();
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->index, 2u);
  EXPECT_EQ(*item->action.object_value()->downcast<f64>(), 7.0);
  // The inspector reports an edit but does not write it: the object still has its old 1.0 until
  // the host applies the change.
  EXPECT_EQ(f.rig.weights[2], 1.0);

  // The host applies the change and refreshes: nothing more is posted.
  f.rig.weights[2] = 7.0;
  // Drops the edit just checked, so that an empty list afterwards speaks for the refresh alone.
  f.posted.clear();
  f.sync();
  EXPECT_TRUE(f.posted.empty()) << testing::PrintToString(f.posted_texts());

  // A change made elsewhere shows in its element and is not taken for an edit.
  f.rig.weights[1] = -3.25;
  f.rig.offsets[0] = 42;
  // Refreshes two arrays whose values were changed behind the inspector's back. The editors must
  // take over -3.25 and 42 without reporting them as edits, or a host applying every report would
  // loop.
  f.sync();
  EXPECT_TRUE(f.posted.empty()) << testing::PrintToString(f.posted_texts());
  EXPECT_EQ(f.ui.try_get_of<NumericUpDown<f64>>(f.element("weights", 1))->value.get(), -3.25);
  EXPECT_EQ(f.ui.try_get_of<NumericUpDown<i16>>(f.element("offsets", 0))->value.get(), 42);
}

}  // namespace
}  // namespace torvu::inspector_array_members_test
