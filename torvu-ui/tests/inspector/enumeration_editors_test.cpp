// The editors of values with alternatives: the thirteen enumerations' functions, the expander
// row they build, the pick and edit transcripts, synchronisation, the editor's reflected and
// saved forms, and the mends (an index past the alternatives, a read-only field's list, two
// rebuilds queued before either was applied).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>

#include "torvu-ui/text_box.hpp"
#include "inspector/enumeration_table_support.hpp"
#include "inspector/inspector_test_support.hpp"
#include "torvu-core/visitor/visitor.hpp"
#include "torvu-core/visitor/visitor_node.hpp"
#include "torvu-ui/dropdown_list.hpp"
#include "torvu-ui/expander.hpp"
#include "torvu-ui/inspector/editors/enumeration_impl.hpp"
#include "torvu-ui/inspector/editors/enumeration_members.hpp"
#include "torvu-ui/widget_identity.hpp"
#include "ui_test_support.hpp"

namespace torvu {
namespace enumeration_editors_test {

using inspector_test::Broken;

// A variant whose first case holds two fields without a working editor: its nested
// synchronisation fails twice.
class Probe {
 public:
  struct Pair {
    Broken first;
    Broken second;
    friend bool operator==(const Pair&, const Pair&) = default;
    TORVU_REFLECT_CASE(Pair, "Pair", TORVU_FIELD(first), TORVU_FIELD(second))
  };
  struct Empty {
    friend bool operator==(const Empty&, const Empty&) = default;
    TORVU_REFLECT_CASE(Empty, "Empty")
  };
  // std::variant starts with its first alternative, so a default Shapes already holds Pair and its
  // two failing fields without any setup.
  std::variant<Pair, Empty> cases_;
  friend bool operator==(const Probe&, const Probe&) = default;
  TORVU_REFLECT_VARIANT(Probe, "enumeration_test::Probe", "torvu-ui", cases_)
};

// The record behind Fixture. The declaration order counts: tests that hand a definition the wrong
// field take fields[1] and expect it to be the brush. `locked` repeats the type of `orientation`
// with read_only(), so those two rows can be compared for the effect of that flag.
struct Shapes {
  Orientation orientation = Orientation::Vertical;
  Brush brush;
  StyleProperty style;
  Orientation locked = Orientation::Horizontal;
  Probe probe;
  TORVU_REFLECT(Shapes, "enumeration_test::Shapes", "torvu-ui", TORVU_FIELD(orientation).display_name("Orientation"),
                TORVU_FIELD(brush).display_name("Brush").doc(" The fill."), TORVU_FIELD(style).display_name("Style"),
                TORVU_FIELD(locked).display_name("Locked").read_only(), TORVU_FIELD(probe).display_name("Probe"))
};

}  // namespace enumeration_editors_test

// An explicit specialisation has to be declared before anything instantiates the primary template
// for the same type, so this one stands ahead of the two class instantiations below.
template <>
struct EnumEditorIdentity<enumeration_editors_test::Probe> {
  // The reflected name of the value type goes between the angle brackets, as in the Brush editor's
  // name checked further down.
  static constexpr std::string_view type_name =
      "torvu_ui::inspector::editors::enumeration::EnumPropertyEditor<enumeration_test::Probe>";
  static constexpr Uuid uuid = uuid_literal("5b8e0a4c-3d0f-4e8a-9d61-2f7c1b9e4a30");
};
// Probe exists only in this test, so the editor and its definition are instantiated for it in this
// unit.
template class EnumPropertyEditor<enumeration_editors_test::Probe>;
template class EnumPropertyEditorDefinition<enumeration_editors_test::Probe>;

namespace inspector {
// Declared ahead of make(), which takes its address: that use would otherwise instantiate the
// primary template's clone, and specialising it afterwards is ill-formed.
template <>
ReflectBox ValueOf<enumeration_editors_test::Probe>::clone(const void* value);
template <>
Value ValueOf<enumeration_editors_test::Probe>::make(enumeration_editors_test::Probe value) {
  // The value moves into a type-erased box, and the clone function travels with it so that a later
  // copy can be made without knowing the type.
  return Value(ReflectBox::make<enumeration_editors_test::Probe>(std::move(value)),
               &ValueOf<enumeration_editors_test::Probe>::clone);
}
template <>
ReflectBox ValueOf<enumeration_editors_test::Probe>::clone(const void* value) {
  // The cast is unchecked, so `value` must point to a Probe. The result is a new box with a copy;
  // the source stays with its owner.
  return ReflectBox::make<enumeration_editors_test::Probe>(*static_cast<const enumeration_editors_test::Probe*>(value));
}
}  // namespace inspector

namespace enumeration_editors_test {
namespace {

// ---- The thirteen members ----------------------------------------------------------------------

TEST(EnumerationMembers, NamesIndicesAndIdentities) {
  // One row for each type of EnumerationEditorValues, in that list's order, and within a row the
  // names in index order. A type added to the list needs its row at the same position, because the
  // loop below pairs them by `row` alone.
  const std::vector<std::vector<std::string>> names{
      {"Stretch", "Left", "Center", "Right"},
      {"Stretch", "Top", "Center", "Bottom"},
      {"Vertical", "Horizontal"},
      {"Default", "ContextMenu", "Help", "Pointer", "Progress", "Wait", "Cell", "Crosshair", "Text", "VerticalText",
       "Alias", "Copy", "Move", "NoDrop", "NotAllowed", "Grab", "Grabbing", "EResize", "NResize", "NeResize",
       "NwResize", "SResize", "SeResize", "SwResize", "WResize", "EwResize", "NsResize", "NeswResize", "NwseResize",
       "ColResize", "RowResize", "AllScroll", "ZoomIn", "ZoomOut"},
      {"NoWrap", "Letter", "Word"},
      {"Immediate", "LostFocus", "LostFocusPlusEnter", "Changed"},
      {"Strict", "Auto", "Stretch"},
      {"Stretch", "Tile"},
      {"MouseEnter", "MouseLeave", "MouseMove", "MouseDown", "MouseUp", "MouseWheel", "KeyDown", "KeyUp", "Focus",
       "Unfocus", "TouchStarted", "TouchEnded", "TouchMoved", "TouchCancelled", "DoubleTap"},
      {"Solid", "LinearGradient", "RadialGradient"},
      {"Number", "Thickness", "Color", "Brush", "Texture"},
      {"Triangle", "Line", "Circle", "WireCircle", "Rectangle", "RectangleFilled"},
      {"Weight", "Rule", "Index", "SamplingPoint"},
  };
  const auto registry = PropertyEditorDefinitionContainer::shared_default_editors();
  usize row = 0;
  for_each_type(EnumerationEditorValues{}, [&]<class T>() {
    SCOPED_TRACE(std::string(type_name_v<T>));
    const EnumPropertyEditorDefinition<T> definition;
    EXPECT_EQ(definition.functions.variant_names(), names[row]);
    EXPECT_EQ(definition.debug(), "EnumPropertyEditorDefinition");
    for (usize i = 0; i < names[row].size(); ++i) {
      // A round trip: the index makes a value, and the value must give back the index and the
      // name. For Orientation, 1 makes Horizontal, whose index is 1 and whose name is names[2][1].
      const T made = definition.functions.make_variant(i);
      EXPECT_EQ(definition.functions.variant_index(made), i);
      EXPECT_EQ(NamesTable<T>::name_of(made), names[row][i]);
      // The saved alternative number ("Id") is the index.
      if constexpr (std::is_enum_v<T>) {
        // Plain enumerations have no id(), so their underlying number is compared. Renumbering the
        // enumerators would change what an already saved number means.
        EXPECT_EQ(static_cast<usize>(made), i);
      } else {
        EXPECT_EQ(made.id(), i);
      }
    }
    // Registered once under the type's own identity.
    const auto found = registry->definition_of(TypeId::of<T>());
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->debug(), "EnumPropertyEditorDefinition");
    EXPECT_EQ(found->value_type_id(), TypeId::of<T>());
    // The table the editors view the field through, taken from the unit that makes it, is the
    // type's own.
    EXPECT_EQ(&EnumValueTable<T>::get(), &reflect_vtable<T>);
    // The editor type's name and UUID are its identity row's.
    const WidgetIdentity* identity = find_widget_identity(type_name_v<EnumPropertyEditor<T>>);
    ASSERT_NE(identity, nullptr);
    EXPECT_EQ(EnumPropertyEditor<T>::kTypeUuid.to_string(), identity->uuid);
    // Agrees with the load at the end of ReflectedSavedAndQueried, where a saved editor's UUID is
    // reported as unknown.
    EXPECT_FALSE(identity->registered);
    EXPECT_EQ(EnumPropertyEditor<T>().debug(), "EnumPropertyEditor\n");
    ++row;
  });
  // The per-type checks say nothing when the loop runs too few times, so the number of visited
  // types is checked as well.
  EXPECT_EQ(row, 13u);
}

TEST(EnumerationMembers, PayloadsOfTheMadeAlternatives) {
  const EnumPropertyEditorDefinition<Brush> brush;
  // Alternatives are made with neutral payloads: white for the colour, zero vectors for the points
  // and no gradient stops.
  EXPECT_EQ(brush.functions.make_variant(0), Brush::solid(Color::opaque(255, 255, 255)));
  EXPECT_EQ(brush.functions.make_variant(1), Brush::linear_gradient(glm::vec2(0.0f), glm::vec2(0.0f), {}));
  EXPECT_EQ(brush.functions.make_variant(2), Brush::radial_gradient(glm::vec2(0.0f), {}));
  // The index is the alternative's, whatever it carries.
  std::vector<GradientPoint> stops(5, GradientPoint{0.5f, Color::opaque(1, 2, 3)});
  EXPECT_EQ(brush.functions.variant_index(Brush::linear_gradient(glm::vec2(1.0f), glm::vec2(2.0f), stops)), 1u);
  EXPECT_EQ(brush.functions.variant_index(Brush::solid(Color::opaque(9, 9, 9))), 0u);

  const EnumPropertyEditorDefinition<StyleProperty> style;
  EXPECT_EQ(style.functions.make_variant(0), StyleProperty(0.0f));
  EXPECT_EQ(style.functions.make_variant(1), StyleProperty(Thickness::uniform(0.0f)));
  EXPECT_EQ(style.functions.make_variant(2), StyleProperty(Color::opaque(255, 255, 255)));
  EXPECT_EQ(style.functions.make_variant(3), StyleProperty(Brush::solid(Color::opaque(255, 255, 255))));
  // Only the outer alternative counts: the brush inside is a radial gradient, index 2 among
  // brushes, yet the property answers 3 for Brush.
  EXPECT_EQ(style.functions.variant_index(StyleProperty(Brush::radial_gradient(glm::vec2(0.0f), {}))), 3u);
  // "Texture": a new embedded, loaded default texture, another resource each time.
  const StyleProperty first = style.functions.make_variant(4);
  const StyleProperty second = style.functions.make_variant(4);
  const TextureResource* a = first.get<TextureResource>();
  const TextureResource* b = second.get<TextureResource>();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->kind(), ResourceKind::Embedded);
  EXPECT_TRUE(a->is_ok());
  EXPECT_NE(a->resource_uuid(), b->resource_uuid());
  // Two nil UUIDs would already fail the comparison above; this one also rules out a nil UUID on
  // the first resource alone.
  EXPECT_NE(a->resource_uuid(), Uuid());
  {
    const auto texture = a->data_ref();
    EXPECT_EQ(texture->kind, TextureKind::rectangle(0, 0));
    EXPECT_TRUE(texture->bytes.empty());
    EXPECT_EQ(texture->pixel_kind, TexturePixelKind::RGBA8);
    EXPECT_EQ(texture->max_level, 1000u);
    EXPECT_EQ(texture->anisotropy, 16.0f);
  }

  const EnumPropertyEditorDefinition<Primitive> primitive;
  const Primitive circle = primitive.functions.make_variant(2);
  // get_if gives null for another alternative, so index 2 is shown to be Circle before its fields
  // are read.
  const auto* made_circle = std::get_if<Primitive::Circle>(&circle.cases());
  ASSERT_NE(made_circle, nullptr);
  EXPECT_EQ(made_circle->segments, 0u);
  EXPECT_EQ(made_circle->radius, 0.0f);

  const EnumPropertyEditorDefinition<ui::EventKind> event;
  // Events that carry a button or a key are made with the left button and KeyCode::Unknown, while
  // variant_index below ignores which button or key is held.
  EXPECT_EQ(event.functions.make_variant(3), ui::EventKind(ui::EventKind::MouseDown{MouseButton::left()}));
  EXPECT_EQ(event.functions.make_variant(6), ui::EventKind(ui::EventKind::KeyDown{KeyCode::Unknown}));
  EXPECT_EQ(event.functions.variant_index(ui::EventKind(ui::EventKind::KeyUp{KeyCode::KeyA})), 7u);
  EXPECT_EQ(event.functions.variant_index(ui::EventKind(ui::EventKind::MouseUp{MouseButton::right()})), 4u);

  const EnumPropertyEditorDefinition<machine::Parameter> parameter;
  EXPECT_EQ(parameter.functions.make_variant(3), machine::Parameter::sampling_point(glm::vec2(0.0f)));

  // By name: the whole name, case-sensitive.
  EXPECT_EQ(NamesTable<SizeMode>::value_of("Stretch"), SizeMode::Stretch);
  // The same text is index 2 in SizeMode and index 0 here: each type looks it up in its own table.
  EXPECT_EQ(NamesTable<HorizontalAlignment>::value_of("Stretch"), HorizontalAlignment::Stretch);
  EXPECT_EQ(NamesTable<SizeMode>::value_of("stretch"), std::nullopt);
  EXPECT_EQ(NamesTable<SizeMode>::value_of("Stretc"), std::nullopt);
  // A lookup by name makes the alternative afresh, so its payload is the default one.
  EXPECT_EQ(NamesTable<ui::EventKind>::value_of("KeyUp"), ui::EventKind(ui::EventKind::KeyUp{KeyCode::Unknown}));
}

// GoogleTest runs suites whose names end in DeathTest first, and EXPECT_DEATH runs its statement
// in a child process. The indices are the first ones past the end: 4 with four alignments and 3
// with three brushes. The editor has to test an index before it gets this far;
// AnIndexPastTheAlternativesIsIgnored covers that.
TEST(EnumerationMembersDeathTest, AnIndexPastTheAlternativesStops) {
  const EnumPropertyEditorDefinition<HorizontalAlignment> alignment;
  EXPECT_DEATH(alignment.functions.make_variant(4), "index out of bounds: the len is 4 but the index is 4");
  const EnumPropertyEditorDefinition<Brush> brush;
  EXPECT_DEATH(brush.functions.make_variant(3), "index out of bounds: the len is 3 but the index is 3");
}

// ---- A user interface with an inspector over Shapes --------------------------------------------

// Sees every message the interface routes (sync-only ones too, which polling does not return)
// and writes those for the named widgets as "To/From <who> <payload>[ flags:N][ sync]".
class TranscriptRecorder final : public ControlOf<TranscriptRecorder> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("7d2f6a18-9c4b-4e0d-8a53-1b6e2c9f7d40");
  // `names` decides what is recorded, by destination handle, and gives the label used in the line;
  // `lines` keeps the order in which the messages were seen.
  struct Log {
    std::unordered_map<Handle<UiNode>, std::string> names;
    std::vector<std::string> lines;
  };
  Widget widget;
  // Held through a shared pointer because the recorder moves into the user interface while the
  // fixture goes on reading the log.
  std::shared_ptr<Log> log = std::make_shared<Log>();

  TranscriptRecorder() = default;
  explicit TranscriptRecorder(Widget base) : widget(std::move(base)) {}
  // The lookup goes by destination. A widget's own reports carry its handle there too, so naming a
  // widget records both the requests made to it and the reports it makes, but not the requests it
  // sends to others.
  void preview_message(const UserInterface&, UiMessage& m) override {
    const auto named = log->names.find(m.destination());
    if (named == log->names.end()) return;
    std::string payload = m.payload().fmt();
    // The text of an inspector context is cut to one word, so that a transcript can be compared
    // without spelling out the content.
    if (payload.starts_with("Context(")) payload = "Context";
    // Flags show only when they are non-zero and the sync mark only for sync-only delivery: a
    // Variant(0) request sent that way to the widget labelled editor becomes "To editor Variant(0)
    // sync".
    log->lines.push_back(fmt::format("{} {} {}{}{}", m.direction() == MessageDirection::ToWidget ? "To" : "From",
                                     named->second, payload,
                                     m.flags() != 0 ? fmt::format(" flags:{}", m.flags()) : "",
                                     m.delivery() == MessageDelivery::SyncOnly ? " sync" : ""));
  }
  VisitResult visit(std::string_view name, Visitor& visitor) override { return widget.visit(name, visitor); }
  TORVU_REFLECT(TranscriptRecorder, "enumeration_test::TranscriptRecorder", "torvu-ui", TORVU_FIELD(widget))
};

// Only what the default registry edits.
struct Panel {
  Orientation orientation = Orientation::Vertical;
  Brush brush;
  StyleProperty style;
  TORVU_REFLECT(Panel, "enumeration_test::Panel", "torvu-ui", TORVU_FIELD(orientation).display_name("Orientation"),
                TORVU_FIELD(brush).display_name("Brush"), TORVU_FIELD(style).display_name("Style"))
};

// Adds the definition for Probe, which the last row of Shapes needs; its functions come from the
// type's names table.
std::shared_ptr<PropertyEditorDefinitionContainer> probe_registry() {
  auto registry = inspector_test::test_registry();
  registry->insert(EnumPropertyEditorDefinition<Probe>(names_table_functions<Probe>()));
  return registry;
}

// Member order is initialisation order and matters here: the initialiser of `log` adds a node to
// `ui`, and `names` and `transcript` bind to fields of the Log that `log` keeps alive. A test sets
// `shapes` first, then calls build(), and fills `names` after that, when the handles exist.
template <class Record>
struct BasicFixture {
  UserInterface ui{glm::vec2(800.0f, 600.0f)};
  std::shared_ptr<PropertyEditorDefinitionContainer> registry =
      std::is_same_v<Record, Shapes> ? probe_registry() : PropertyEditorDefinitionContainer::shared_default_editors();
  Record shapes;
  Handle<UiNode> inspector;
  std::vector<PropertyChanged> posted;
  // What was routed to or from the widgets named here.
  std::shared_ptr<TranscriptRecorder::Log> log = [this] {
    TranscriptRecorder recorder(WidgetBuilder().with_preview_messages(true).build(BuildContext(ui)));
    // Copied before the move below, which leaves the recorder's own pointer empty.
    auto shared = recorder.log;
    ui.add_node(UiNode(std::move(recorder)));
    return shared;
  }();
  std::unordered_map<Handle<UiNode>, std::string>& names = log->names;
  std::vector<std::string>& transcript = log->lines;

  InspectorContext build_context(const Record& object) {
    BuildContext ctx(ui);
    return InspectorContext::from_object(InspectorContextArgs{
        .object = ReflectRef::of(object), .ctx = ctx, .definition_container = registry, .name_column_width = 120.0f});
  }
  // Building can queue messages, so they are pumped and dropped and a test starts from an empty
  // record. There is no update here and thus no layout: a test that clicks calls settle() first.
  void build() {
    inspector = InspectorBuilder(WidgetBuilder()).with_context(build_context(shapes)).build(BuildContext(ui));
    EXPECT_TRUE(ui.link_nodes(inspector, ui.root_canvas).has_value());
    pump();
    posted.clear();
    transcript.clear();
  }
  const Inspector& widget() const { return *ui.try_get_of<Inspector>(inspector); }
  const ContextEntry& entry(std::string_view name) const {
    const ContextEntry* found = widget().context.find_property_editor(name);
    EXPECT_NE(found, nullptr) << name;
    return *found;
  }
  template <class T>
  const EnumPropertyEditor<T>& editor(std::string_view name) const {
    const auto* found = ui.try_get_of<EnumPropertyEditor<T>>(entry(name).editor);
    EXPECT_NE(found, nullptr) << name;
    return *found;
  }
  const DropdownList& selector(Handle<UiNode> handle) const { return *ui.try_get_of<DropdownList>(handle); }
  // Polling is what routes the queue, so messages that widgets send while handling others are
  // drained by the same loop. Only change records reported by the outer inspector are kept; a
  // nested inspector's reports fail the destination test.
  void pump() {
    while (auto m = ui.poll_message()) {
      if (m->destination() != inspector || m->direction() != MessageDirection::FromWidget) continue;
      if (const InspectorMessage* report = m->data<InspectorMessage>()) {
        if (const auto* changed = report->as<InspectorMessage::PropertyChanged>()) posted.push_back(changed->changed);
      }
    }
  }
  // The rows the nested inspector shows (one per field, with or without an editor).
  usize nested_rows(Handle<Inspector> nested) const {
    return ui.node(ui.try_get_of<Inspector>(nested)->context.stack_panel).children().size();
  }
  void sync() {
    const SyncResult result = widget().context.sync(ReflectRef::of(shapes), ui, 0, false, nullptr, "");
    // Shapes cannot synchronise without an error because of its probe field, so a failure is
    // accepted as long as it lists at least one.
    EXPECT_TRUE(result.has_value() || !result.error().empty());
  }
  // Three rounds, because what one round's messages change is laid out only by the next update.
  void settle() {
    for (int i = 0; i < 3; ++i) {
      ui.update(ui.screen_size, 0.0f);
      pump();
    }
  }
  // Settles after each input event, so that hover, press and release are handled in turn. The
  // target must have been laid out already, since the cursor goes to a point where it is drawn.
  void click(Handle<UiNode> target) {
    ui.process_os_event(UiInputEvent::CursorMoved{inspector_test::drawn_point(ui, target)});
    settle();
    ui.process_os_event(UiInputEvent::MouseInput{MouseButton::left(), ButtonState::Pressed});
    settle();
    ui.process_os_event(UiInputEvent::MouseInput{MouseButton::left(), ButtonState::Released});
    settle();
  }
};
using Fixture = BasicFixture<Shapes>;

// ---- Building ----------------------------------------------------------------------------------

TEST(EnumerationEditorBuild, AnExpanderWithTheListInItsHeaderAndTheEditorBeneath) {
  Fixture f;
  // Set before build(), so the list must start on index 1 and the nested inspector on the three
  // fields of a linear gradient.
  f.shapes.brush = Brush::linear_gradient(glm::vec2(1.0f), glm::vec2(2.0f), {});
  f.build();
  const ContextEntry& row = f.entry("brush");
  const auto& editor = f.editor<Brush>("brush");
  const Expander* expander = f.ui.try_get_of<Expander>(row.container);
  ASSERT_NE(expander, nullptr);
  EXPECT_EQ(expander->content.get(), row.editor);
  EXPECT_TRUE(expander->is_expanded.get());

  // The list: one option per name, the value's alternative selected, column 1, margin (0, 1, 0, 1).
  const DropdownList& list = f.selector(editor.variant_selector);
  EXPECT_EQ(list.items.get().size(), 3u);
  EXPECT_EQ(list.selection.get(), std::optional<usize>(1));
  EXPECT_TRUE(list.close_on_selection.get());
  EXPECT_EQ(list.widget.column.get(), 1u);
  EXPECT_EQ(list.widget.margin.get(), Thickness::left_top_right_bottom(0.0f, 1.0f, 0.0f, 1.0f));
  EXPECT_TRUE(list.widget.enabled.get());

  // Nodes in build order: the options, the list, the nested inspector, the editor, the check
  // box, the expander.
  const Handle<UiNode> check_box = expander->expander.get();
  // Only the relative order is compared, so another node created between two of these steps does
  // not break the chain.
  EXPECT_LT(list.items.get().back().index(), editor.variant_selector.index());
  EXPECT_LT(editor.variant_selector.index(), editor.inspector.index());
  EXPECT_LT(editor.inspector.index(), row.editor.index());
  EXPECT_LT(row.editor.index(), check_box.index());
  EXPECT_LT(check_box.index(), row.container.index());
  // Two units at the outermost layer; the nested check box below has 12, so one layer deeper adds
  // 10.
  EXPECT_EQ(f.ui.node(check_box).widget().margin.get().left, 2.0f);

  // The editor: one child (the nested inspector, one layer deeper, the caller's registry).
  EXPECT_EQ(editor.widget.children, std::vector<Handle<UiNode>>{Handle<UiNode>(editor.inspector)});
  EXPECT_TRUE(editor.widget.preview_messages);
  EXPECT_EQ(editor.definition_container, f.registry);
  // The editor keeps the layer of the rows it contains, not its own: its row is at layer 0, so 1
  // is stored, and the brush editor inside the style's editor stores 2.
  EXPECT_EQ(editor.layer_index, 1u);
  EXPECT_EQ(editor.name_column_width, 120.0f);
  EXPECT_EQ(editor.base_path, "brush");
  const Inspector* nested = f.ui.try_get_of<Inspector>(editor.inspector);
  ASSERT_NE(nested, nullptr);
  EXPECT_EQ(nested->context.definition_container, f.registry);
  // From, To and Stops (shown without an editor of their own in this registry).
  EXPECT_EQ(f.nested_rows(editor.inspector), 3u);

  // A nested row of the style's brush: its check box is indented one layer deeper.
  Fixture g;
  // A StyleProperty that holds a brush puts one enumeration editor inside another. The one field
  // of that alternative is listed as "Brush@0", the alternative's name and the position within it.
  g.shapes.style = StyleProperty(Brush());
  g.build();
  const auto& style = g.editor<StyleProperty>("style");
  const Inspector* style_nested = g.ui.try_get_of<Inspector>(style.inspector);
  // Stops here if the count is wrong, since entries[0] below needs an element.
  ASSERT_EQ(style_nested->context.entries.size(), 1u);
  const ContextEntry& inner = style_nested->context.entries[0];
  EXPECT_EQ(inner.name, "Brush@0");
  const Expander* inner_expander = g.ui.try_get_of<Expander>(inner.container);
  ASSERT_NE(inner_expander, nullptr);
  EXPECT_EQ(g.ui.node(inner_expander->expander.get()).widget().margin.get().left, 12.0f);
  EXPECT_EQ(g.ui.try_get_of<EnumPropertyEditor<Brush>>(inner.editor)->layer_index, 2u);
}

TEST(EnumerationEditorBuild, AValueOfAnotherTypeIsACastErrorAndBuildsNothing) {
  Fixture f;
  f.build();
  // Compared again at the end: the type check has to come before the first node is added, or a
  // refused build would leave nodes behind that no row uses.
  const usize before = f.ui.nodes().alive_count();
  // ASSERT inside the lambda leaves only the lambda, so the flag shows that the callback ran to
  // its end.
  bool called = false;
  ReflectRef::of(f.shapes).fields_ref([&](std::span<const FieldRef> fields) {
    // "brush" read as an Orientation.
    BuildContext ctx(f.ui);
    const CreateInstanceResult result = EnumPropertyEditorDefinition<Orientation>().create_instance(
        PropertyEditorBuildContext{.build_ctx = ctx, .property = fields[1], .definition_container = f.registry});
    ASSERT_FALSE(result.has_value());
    // The error carries the field's name, the type the definition wanted and the type it met, in
    // this order.
    EXPECT_EQ(result.error(), InspectorError(CastError{"brush", TypeId::of<Orientation>(), TypeId::of<Brush>()}));
    called = true;
  });
  EXPECT_TRUE(called);
  EXPECT_EQ(f.ui.nodes().alive_count(), before);
}

// ---- Picks and edits ---------------------------------------------------------------------------

TEST(EnumerationEditorTranscript, APickIsOneRequestOneRebuildOneAnswerOneRecord) {
  Fixture f;
  f.build();
  const auto& editor = f.editor<Orientation>("orientation");
  const Handle<UiNode> self = f.entry("orientation").editor;
  f.names = {{editor.variant_selector, "list"}, {self, "editor"}, {Handle<UiNode>(editor.inspector), "nested"}};
  // What the list does when the user picks item 1.
  f.ui.send(editor.variant_selector, DropdownListMessage(DropdownListMessage::Selection{1}));
  f.pump();
  // The request changes the list, the list reports it, the editor previews that report and sends
  // itself Variant(1), replaces the nested context and only then answers. The answer is what
  // translate_message turns into the record below, with index 1 made into Horizontal.
  EXPECT_EQ(f.transcript, (std::vector<std::string>{"To list Selection(Some(1))", "From list Selection(Some(1))",
                                                    "To editor Variant(1)", "To nested Context",
                                                    "From editor Variant(1)"}));
  ASSERT_EQ(f.posted.size(), 1u);
  EXPECT_EQ(f.posted[0].name, "orientation");
  ASSERT_EQ(f.posted[0].action.kind(), FieldAction::Kind::ObjectAction);
  EXPECT_EQ(f.posted[0].action.debug(), "ObjectAction(ObjectValue { value: Horizontal })");
}

TEST(EnumerationEditorTranscript, WhatIsNoPick) {
  Fixture f;
  f.build();
  const auto& editor = f.editor<Orientation>("orientation");
  const auto& other = f.editor<Brush>("brush");
  const Handle<UiNode> list = editor.variant_selector;
  // preview_message is called directly below instead of routing the messages, so the queue holds
  // nothing but what the editor itself sends.
  auto& mutable_editor = *f.ui.try_get_of_mut<EnumPropertyEditor<Orientation>>(f.entry("orientation").editor);
  const auto selection = [](std::optional<usize> index) {
    return DropdownListMessage(DropdownListMessage::Selection{index});
  };
  // Each message differs from a pick in one respect: the flags 255 that synchronisation uses, an
  // empty selection, the direction, another editor's list, another generation of the same index,
  // and another kind of message. Each must leave the queue empty.
  UiMessage cases[] = {
      UiMessage::from_widget(list, selection(1)).with_flags(255),
      UiMessage::from_widget(list, selection(std::nullopt)),
      UiMessage::to_widget(list, selection(1)),
      UiMessage::from_widget(other.variant_selector, selection(1)),
      UiMessage::from_widget(Handle<UiNode>(list.index(), list.generation() + 1), selection(1)),
      UiMessage::from_widget(list, DropdownListMessage(DropdownListMessage::Open{})),
  };
  for (UiMessage& message : cases) {
    SCOPED_TRACE(message.payload().fmt());
    mutable_editor.preview_message(f.ui, message);
    EXPECT_FALSE(f.ui.poll_message().has_value());
  }
  // The same message without any of those differences, which shows that the cases above were
  // refused for their difference and not for some other reason.
  UiMessage pick = UiMessage::from_widget(list, selection(1));
  mutable_editor.preview_message(f.ui, pick);
  const auto sent = f.ui.poll_message();
  ASSERT_TRUE(sent.has_value());
  EXPECT_EQ(sent->payload().fmt(), "Variant(1)");
  EXPECT_EQ(sent->destination(), f.entry("orientation").editor);
  EXPECT_EQ(sent->direction(), MessageDirection::ToWidget);
  EXPECT_EQ(sent->flags(), 0u);
}

TEST(EnumerationEditorTranscript, RequestsAndReportsThatRebuildNothing) {
  Fixture f;
  f.build();
  const Handle<UiNode> self = f.entry("orientation").editor;
  const auto& editor = f.editor<Orientation>("orientation");
  f.names = {{self, "editor"}, {Handle<UiNode>(editor.inspector), "nested"}};
  // Sync-only: rebuilt, not answered, no record.
  f.ui.send_message(UiMessage::to_widget(self, EnumPropertyEditorMessage(EnumPropertyEditorMessage::Variant{0}))
                        .with_delivery(MessageDelivery::SyncOnly));
  f.pump();
  // Index 0 is the alternative already shown and the content is replaced all the same: a request
  // is not compared with the present state. Without an answer from the editor there is nothing to
  // translate, so no record follows.
  EXPECT_EQ(f.transcript, (std::vector<std::string>{"To editor Variant(0) sync", "To nested Context"}));
  EXPECT_TRUE(f.posted.empty());
  f.transcript.clear();
  // A report sent as such, and a record sent as a request: nothing happens.
  f.ui.post(self, EnumPropertyEditorMessage(EnumPropertyEditorMessage::Variant{5}));
  f.ui.send(self, EnumPropertyEditorMessage(EnumPropertyEditorMessage::PropertyChanged{
                      PropertyChanged{"x", FieldAction::object(inspector::Value::of(true))}}));
  f.pump();
  // The two lines are the messages sent here themselves. No context goes to the nested inspector,
  // and index 5, past Orientation's two alternatives, gives no record.
  EXPECT_EQ(f.transcript.size(), 2u);
  EXPECT_TRUE(f.posted.empty());
}

TEST(EnumerationEditorTranscript, AnEditInsideTheAlternativeIsRelayedAndWrapped) {
  Fixture f;
  f.build();
  const auto& editor = f.editor<Brush>("brush");
  const Handle<UiNode> self = f.entry("brush").editor;
  // The nested inspector stays unnamed, so the one expected line is the editor's relay and the
  // reports posted below do not show.
  f.names = {{self, "editor"}};
  // What the nested inspector posts for its "Solid@0" row.
  const PropertyChanged inner{"Solid@0", FieldAction::object(inspector::Value::of(Color::opaque(1, 2, 3)))};
  f.ui.post(editor.inspector, InspectorMessage(InspectorMessage::PropertyChanged{inner}));
  // Any other report of the nested inspector is not relayed.
  f.ui.post(editor.inspector, InspectorMessage(InspectorMessage::CopyValue{"x"}));
  f.pump();
  ASSERT_EQ(f.transcript.size(), 1u);
  EXPECT_TRUE(f.transcript[0].starts_with("From editor PropertyChanged(PropertyChanged { name: \"Solid@0\""))
      << f.transcript[0];
  ASSERT_EQ(f.posted.size(), 1u);
  // The record names the outer field and wraps the inner one, so an owner reads the path from
  // outside in: brush, then Solid@0.
  EXPECT_EQ(f.posted[0].name, "brush");
  ASSERT_EQ(f.posted[0].action.kind(), FieldAction::Kind::InspectableAction);
  EXPECT_EQ(f.posted[0].action.debug(), FieldAction::inspectable(inner).debug());
}

TEST(EnumerationEditorTranslate, OnlyTheEditorsOwnReports) {
  const EnumPropertyEditorDefinition<Orientation> definition;
  const auto translate = [&](const UiMessage& message) {
    return definition.translate_message(PropertyEditorTranslationContext{.name = "field", .message = message});
  };
  // No user interface stands behind this handle. The definition is given just a field name and a
  // message, so it has to decide from the message's direction and payload.
  const Handle<UiNode> self(3, 1);
  EXPECT_FALSE(translate(UiMessage::to_widget(self, EnumPropertyEditorMessage(EnumPropertyEditorMessage::Variant{1}))));
  EXPECT_FALSE(translate(UiMessage::from_widget(self, DropdownListMessage(DropdownListMessage::Selection{1}))));
  // The record's name comes from the context and its value from the index: 0 makes Vertical.
  const auto record =
      translate(UiMessage::from_widget(self, EnumPropertyEditorMessage(EnumPropertyEditorMessage::Variant{0})));
  ASSERT_TRUE(record);
  EXPECT_EQ(record->name, "field");
  EXPECT_EQ(record->action.debug(), "ObjectAction(ObjectValue { value: Vertical })");
}

TEST(EnumerationEditorMessage, DebugTexts) {
  EXPECT_EQ(EnumPropertyEditorMessage(EnumPropertyEditorMessage::Variant{12}).debug(), "Variant(12)");
  // The flag asks for the multi-line form, which indents the index by four spaces and ends it with
  // a comma.
  EXPECT_EQ(EnumPropertyEditorMessage(EnumPropertyEditorMessage::Variant{12}).debug(true), "Variant(\n    12,\n)");
  const PropertyChanged changed{"a", FieldAction::object(inspector::Value::of(true))};
  EXPECT_EQ(EnumPropertyEditorMessage(EnumPropertyEditorMessage::PropertyChanged{changed}).debug(),
            "PropertyChanged(" + changed.debug() + ")");
}

// ---- Synchronisation ---------------------------------------------------------------------------

TEST(EnumerationEditorSync, SameAlternativeInPlaceAnotherRebuilt) {
  Fixture f;
  f.build();
  const auto& editor = f.editor<Brush>("brush");
  const Handle<UiNode> list = editor.variant_selector;
  const Handle<UiNode> nested(editor.inspector);
  f.names = {{list, "list"}, {nested, "nested"}};
  // The same alternative with another colour: nothing for the list or the nested inspector.
  f.shapes.brush = Brush::solid(Color::opaque(1, 2, 3));
  // The list already selects the solid alternative, so the selection and the nested context stay,
  // and only the rows within have anything to update.
  f.sync();
  f.pump();
  EXPECT_TRUE(f.transcript.empty());
  // Another alternative: the list first (flags 255), then the new content; the list's answer
  // is no pick.
  f.shapes.brush = Brush::radial_gradient(glm::vec2(1.0f), {});
  f.sync();
  f.pump();
  // The flags 255 travel with the selection and come back on the list's report, where the editor's
  // preview drops it as in WhatIsNoPick. Without them the synchronisation would come back as a
  // pick and post a record.
  EXPECT_EQ(f.transcript,
            (std::vector<std::string>{"To list Selection(Some(2)) flags:255", "To nested Context sync",
                                      "From list Selection(Some(2)) flags:255"}));
  EXPECT_TRUE(f.posted.empty());
  EXPECT_EQ(f.selector(list).selection.get(), std::optional<usize>(2));
  // A radial gradient has a centre and stops, so two rows; the single child checked next shows
  // that the former panel is gone.
  EXPECT_EQ(f.nested_rows(editor.inspector), 2u);
  EXPECT_EQ(f.ui.node(nested).children().size(), 1u);
}

TEST(EnumerationEditorSync, NoSelectionRebuildsAndAWrongTypeSendsNothing) {
  Fixture f;
  f.build();
  const auto& editor = f.editor<Orientation>("orientation");
  const Handle<UiNode> list = editor.variant_selector;
  // Clears the selection without a message. The value is still Vertical, index 0, but an empty
  // selection does not equal 0, so synchronisation treats it as another alternative.
  f.ui.try_get_of_mut<DropdownList>(list)->selection.replace_and_mark(std::nullopt);
  f.names = {{list, "list"}, {Handle<UiNode>(editor.inspector), "nested"}};
  f.sync();
  f.pump();
  EXPECT_EQ(f.transcript, (std::vector<std::string>{"To list Selection(Some(0)) flags:255", "To nested Context sync",
                                                    "From list Selection(Some(0)) flags:255"}));
  f.transcript.clear();

  // The orientation row's definition given the brush field: a cast error, nothing sent.
  const auto definition = f.registry->definition_of(TypeId::of<Orientation>());
  ReflectRef::of(f.shapes).fields_ref([&](std::span<const FieldRef> fields) {
    const CreateMessageResult result = definition->create_message(PropertyEditorMessageContext{
        .editor = f.entry("orientation").editor, .ui = f.ui, .property = fields[1]});
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), InspectorError(CastError{"brush", TypeId::of<Orientation>(), TypeId::of<Brush>()}));
  });
  f.pump();
  // The queue was pumped just before, so a message sent ahead of the type check would show up
  // here.
  EXPECT_TRUE(f.transcript.empty());
}

TEST(EnumerationEditorSync, NestedErrorsComeBackAsOneGroupInOrder) {
  Fixture f;
  f.build();
  const auto& editor = f.editor<Probe>("probe");
  const Inspector& nested = *f.ui.try_get_of<Inspector>(editor.inspector);
  // The nested inspector is synchronised by itself first, one layer deeper, to obtain the two
  // errors that the outer result must contain. The comparison then needs no copy of their content
  // written out here.
  const SyncResult direct = nested.context.sync(ReflectRef::of(f.shapes.probe), f.ui, 1, false, nullptr, "");
  ASSERT_FALSE(direct.has_value());
  ASSERT_EQ(direct.error().size(), 2u);
  // Clears what the direct call queued, so that it does not mix with the outer synchronisation.
  f.pump();
  const SyncResult result = f.widget().context.sync(ReflectRef::of(f.shapes), f.ui, 0, false, nullptr, "");
  ASSERT_FALSE(result.has_value());
  // One element for the outer inspector, not two: the probe row's errors come back inside a group
  // in their own order, and the other four rows add none.
  EXPECT_EQ(result.error(), (std::vector<InspectorError>{InspectorError(InspectorError::Group{direct.error()})}));
}

// ---- The editor widget's own forms -------------------------------------------------------------

TEST(EnumerationEditorWidget, ReflectedSavedAndQueried) {
  Fixture f;
  f.build();
  const auto& editor = f.editor<Brush>("brush");
  const ReflectRef view = ReflectRef::of(editor);
  EXPECT_EQ(view.type_name(), "torvu_ui::inspector::editors::enumeration::EnumPropertyEditor<torvu_ui::brush::Brush>");
  EXPECT_EQ(view.doc(), "");
  std::vector<std::string> fields;
  view.fields_ref([&](std::span<const FieldRef> list) {
    for (const FieldRef& field : list) fields.push_back(fmt::format("{}|{}", field.descriptor->name, field.descriptor->display_name));
  });
  // The registry, layer index, column width and base path are members of the editor too, but
  // reflection does not list them.
  EXPECT_EQ(fields, (std::vector<std::string>{"widget|Widget", "variant_selector|Variant Selector", "inspector|Inspector"}));
  ASSERT_EQ(view.query_derived_types().size(), 1u);
  EXPECT_EQ(view.query_derived_types()[0], TypeId::of<UiNode>());
  const UiNode& node = f.ui.node(f.entry("brush").editor);
  EXPECT_EQ(node.query_component<EnumPropertyEditor<Brush>>(), &editor);
  // The editor contains a Widget, yet a query for it finds nothing: containing a type is not the
  // same as answering for it.
  EXPECT_EQ(node.query_component<Widget>(), nullptr);
  EXPECT_EQ(node.query_component<EnumPropertyEditor<Orientation>>(), nullptr);
  // The summary drops the leading torvu_ui:: from the type name but keeps it within the angle
  // brackets.
  EXPECT_TRUE(node->summary().starts_with(fmt::format(
      "{}:{} <inspector::editors::enumeration::EnumPropertyEditor<torvu_ui::brush::Brush>> 1 child",
      f.entry("brush").editor.index(), f.entry("brush").editor.generation())))
      << node->summary();

  // A copy names the same widgets and shares the registry.
  const auto shares = f.registry.use_count();
  // The count is read just before this copy, because other holders share the registry and their
  // number does not matter here; the copy must add exactly one.
  const EnumPropertyEditor<Brush> copy = editor;
  EXPECT_EQ(copy.variant_selector, editor.variant_selector);
  EXPECT_EQ(copy.inspector, editor.inspector);
  EXPECT_EQ(f.registry.use_count(), shares + 1);

  // Saved: the three regions in order, nothing for the hidden fields.
  EnumPropertyEditor<Brush> saved = editor;
  Visitor writer;
  ASSERT_TRUE(saved.visit("Editor", writer).has_value());
  // The root's first child is the region "Editor" that visit() opened, and its children are the
  // regions of the three fields.
  const VisitorNode& region = writer.node(writer.node(writer.root_node_handle()).children.at(0));
  std::vector<std::string> regions;
  for (const VisitorNodeHandle child : region.children) regions.emplace_back(writer.node(child).name.view());
  EXPECT_EQ(regions, (std::vector<std::string>{"Widget", "VariantSelector", "Inspector"}));
  EXPECT_TRUE(region.fields.empty());

  // A saved user interface holding an editor reads back with an error, no stop.
  UserInterface saved_ui(glm::vec2(100.0f));
  // Saving such an editor succeeds. Reading has to make a widget from the saved UUID and finds
  // none for this one, which must come back as an error value and not end the process.
  saved_ui.add_node(UiNode(EnumPropertyEditor<Orientation>()));
  Visitor ui_writer;
  ASSERT_TRUE(saved_ui.visit("Ui", ui_writer).has_value());
  Visitor ui_reader = ui_test::reader_of(ui_writer);
  UserInterface read_ui(glm::vec2(100.0f));
  const auto loaded = read_ui.visit("Ui", ui_reader);
  ASSERT_FALSE(loaded.has_value());
  EXPECT_EQ(loaded.error().to_string(), "user defined error: Unknown widget type uuid " +
                                            EnumPropertyEditor<Orientation>::kTypeUuid.to_string() + "!");
}

// Every editor type's table lists, finds, writes, copies and releases the same fields at the same
// places as the general builder's table made from the editor's own declarations would: the
// thirteen members and a type made here.
TEST(EnumerationEditorWidget, EveryEditorTypesTableAnswersAsItsDeclaredFieldsDo) {
  using enumeration_table_test::table_answers;
  using enumeration_table_test::typed_table;
  for_each_type(type_list_concat<EnumPropertyEditorTypes, TypeList<EnumPropertyEditor<Probe>>>{}, [&]<class E>() {
    SCOPED_TRACE(std::string(type_name_v<E>));
    const std::vector<std::string> answers = table_answers<E>(reflect_vtable<E>);
    // Both tables answer the same questions and the texts are compared whole, so a field that one
    // of them finds elsewhere shows up as a differing line.
    EXPECT_EQ(answers, table_answers<E>(typed_table<E>()));
    // Two equal but empty lists would pass the comparison, so two of the lines are looked for by
    // their text.
    EXPECT_NE(std::find(answers.begin(), answers.end(), "after 3 4"), answers.end());
    EXPECT_NE(std::find(answers.begin(), answers.end(), "set functions true true"), answers.end());
  });
}

// Editors live in blocks of their own: copies of each kind are whole editors, a block freed is
// handed to the next editor of its size (the regions do not grow with rebuilds), and each block
// starts a cache line, so the preview's fields share one line.
TEST(EnumerationEditorWidget, EditorsOfEveryKindAreMadeCopiedAndFreedInTheirOwnBlocks) {
  Fixture f;
  f.build();
  // One editor of each of three kinds, still owned by their nodes. The pointers stay usable
  // because the test adds no node to the interface and removes none.
  const Control* originals[] = {&f.ui.node(f.entry("orientation").editor).object(),
                                &f.ui.node(f.entry("brush").editor).object(),
                                &f.ui.node(f.entry("style").editor).object()};
  const auto copies = [&] {
    std::vector<std::unique_ptr<Control>> made;
    for (const Control* original : originals) made.push_back(original->clone_boxed());
    return made;
  };
  std::vector<std::unique_ptr<Control>> first = copies();
  std::set<const void*> first_blocks;
  for (usize i = 0; i < first.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(first[i]->id(), originals[i]->id());
    EXPECT_EQ(first[i]->type_name(), originals[i]->type_name());
    // A copy refers to the same child handles; the children are not copied with it.
    EXPECT_EQ(first[i]->widget().children, originals[i]->widget().children);
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first[i].get()) % 64, 0u);
#endif
    first_blocks.insert(first[i].get());
  }
  // Freed before the second batch is made; otherwise that batch could not get the same blocks.
  first.clear();
  std::vector<std::unique_ptr<Control>> second = copies();
#if !defined(__SANITIZE_ADDRESS__)
  // Compared as sets, so the order in which freed blocks are handed out again does not matter.
  // AddressSanitizer builds skip this, as that tool holds freed memory back to catch late use.
  std::set<const void*> second_blocks;
  for (const auto& copy : second) second_blocks.insert(copy.get());
  EXPECT_EQ(second_blocks, first_blocks);
#endif
  // An editor boxed as a value and dropped goes back the same way.
  AnyBox boxed = Control::into_any(std::move(second[0]));
  EXPECT_EQ(boxed.type_id(), originals[0]->as_any().id);
}

// ---- Mends -------------------------------------------------------------------------------------

TEST(EnumerationEditorMends, AnIndexPastTheAlternativesIsIgnored) {
  Fixture f;
  f.build();
  const auto& editor = f.editor<Orientation>("orientation");
  const Handle<UiNode> self = f.entry("orientation").editor;
  f.names = {{self, "editor"}, {Handle<UiNode>(editor.inspector), "nested"}};
  // The list stores 7 and reports it as a pick; the editor's request is then ignored.
  f.ui.send(editor.variant_selector, DropdownListMessage(DropdownListMessage::Selection{7}));
  // Sent once more directly, without the list, so the check in the editor is shown not to depend
  // on where the request came from.
  f.ui.send(self, EnumPropertyEditorMessage(EnumPropertyEditorMessage::Variant{7}));
  f.pump();
  // The first line is the list's report turned into a request, the second the direct request.
  // Neither is followed by a context for the nested inspector or by an answer, and make_variant,
  // which stops the process past the end, is not reached.
  EXPECT_EQ(f.transcript, (std::vector<std::string>{"To editor Variant(7)", "To editor Variant(7)"}));
  EXPECT_TRUE(f.posted.empty());
  // A report with the index makes no record either.
  EXPECT_FALSE(EnumPropertyEditorDefinition<Orientation>().translate_message(PropertyEditorTranslationContext{
      .name = "orientation",
      .message = UiMessage::from_widget(self, EnumPropertyEditorMessage(EnumPropertyEditorMessage::Variant{7}))}));
}

TEST(EnumerationEditorMends, AReadOnlyFieldsListIsDisabled) {
  Fixture f;
  f.build();
  const auto& locked = f.editor<Orientation>("locked");
  EXPECT_FALSE(f.ui.node(f.entry("locked").editor).widget().enabled.get());
  // The list sits in the expander's header, outside the editor widget, so disabling the editor
  // does not reach it and it has to be disabled itself.
  EXPECT_FALSE(f.selector(locked.variant_selector).widget.enabled.get());
  // The same type in a writable field, which ties the disabled list to read_only() and not to this
  // kind of editor in general.
  EXPECT_TRUE(f.selector(f.editor<Orientation>("orientation").variant_selector).widget.enabled.get());
}

TEST(EnumerationEditorMends, TwoRebuildsQueuedBeforeEitherLeaveOnePanel) {
  Fixture f;
  f.build();
  const auto& editor = f.editor<Brush>("brush");
  const Handle<UiNode> nested(editor.inspector);
  f.shapes.brush = Brush::radial_gradient(glm::vec2(0.0f), {});
  f.sync();
  f.shapes.brush = Brush::linear_gradient(glm::vec2(0.0f), glm::vec2(0.0f), {});
  // Nothing was pumped since the first call, so the list still selects index 0. Both calls find
  // another alternative, 2 and then 1, and both queue a rebuild.
  f.sync();
  f.pump();
  // One panel, the shown context's. (The list's own echo of its first change through its list
  // view may still land last and pick that alternative again: what is shown stays consistent.)
  const Inspector& shown = *f.ui.try_get_of<Inspector>(nested);
  ASSERT_EQ(f.ui.node(nested).children().size(), 1u);
  EXPECT_EQ(f.ui.node(nested).children()[0], shown.context.stack_panel);
  const std::optional<usize> selected = f.selector(editor.variant_selector).selection.get();
  ASSERT_TRUE(selected.has_value());
  // Three rows for the linear gradient at index 1, two for the radial one at index 2. Either is
  // accepted, so long as the rows match the selected option.
  EXPECT_EQ(f.nested_rows(editor.inspector), *selected == 1 ? 3u : 2u);
}

// ---- End to end ----------------------------------------------------------------------------------

TEST(EnumerationEditorEndToEnd, APickWithTheMouseIsOneRecordAndApplyingItSyncsQuietly) {
  BasicFixture<Panel> f;
  f.build();
  // build() computes no layout, and the clicks below need drawn positions.
  f.settle();
  const auto& editor = f.editor<Orientation>("orientation");
  const Handle<UiNode> list = editor.variant_selector;
  f.click(list);
  // Clicked only after the list has been opened, when the option is on screen; index 1 is
  // Horizontal.
  const Handle<UiNode> horizontal = f.selector(list).items.get().at(1);
  f.click(horizontal);
  ASSERT_EQ(f.posted.size(), 1u);
  EXPECT_EQ(f.posted[0].name, "orientation");
  ASSERT_NE(f.posted[0].action.object_value(), nullptr);
  EXPECT_EQ(*f.posted[0].action.object_value()->downcast<Orientation>(), Orientation::Horizontal);
  EXPECT_EQ(f.selector(list).selection.get(), std::optional<usize>(1));

  // The owner applies it and synchronises: no record, no node.
  inspector::Value value = f.posted[0].action.object_value()->clone_box();
  // The box is moved into set_field, hence the clone above: the posted record keeps its own value.
  ReflectMut::of(f.shapes).set_field("orientation", std::move(value).into_box_reflect(),
                                     [](SetFieldResult result) { EXPECT_TRUE(result.has_value()); });
  EXPECT_EQ(f.shapes.orientation, Orientation::Horizontal);
  f.posted.clear();
  const usize nodes = f.ui.nodes().alive_count();
  // The list already selects Horizontal from the pick, so synchronisation finds the right
  // alternative shown and builds nothing new.
  f.sync();
  f.settle();
  EXPECT_TRUE(f.posted.empty());
  EXPECT_EQ(f.ui.nodes().alive_count(), nodes);
}

}  // namespace
}  // namespace enumeration_editors_test
}  // namespace torvu
