// The definitions of numbers, vectors, rotations, matrices, ranges and rectangles: one walk over
// all 110 (keys, debug texts, builds, requests, reports, cast errors) and what differs between the
// families. The descriptor numbers each family takes are in value_editors_descriptors_test.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "inspector/value_editors_test_support.hpp"

namespace torvu::value_editors_test {
namespace {

// ---- The table of all 110 ----------------------------------------------------------------------

// A value of each family, and the request its definition makes for it.
struct Made {
  // Taken from the value type, so it differs between families as well as between T, N and order.
  // The pair walk uses it to look the definition up again and to skip a family's own report.
  TypeId key;
  std::string name;
  // Every entry check_family adds holds a message, so the pair walk dereferences this without a
  // test.
  std::optional<UiMessage> request;
};

// One family's part of the walk, its types erased: the checks are compiled once, not per family.
struct FamilyCase {
  std::string_view family;
  // The only part of the debug text that depends on the family's type parameters; value_name
  // serves just for traces and names.
  std::string_view scalar;
  std::string_view value_name;
  TypeId key;
  // Families may share an editor type: a rotation and a three-component vector of the same T both
  // expect VecEditor<T, 3>.
  TypeId editor;
  // Lambdas without captures convert to this plain pointer, so the family's type stays in the
  // lambda's body and check_family needs no template.
  bool (*is_own_definition)(const PropertyEditorDefinition&);
  // Whether a reported value is the family's `changed()` sample; none when of another type.
  std::optional<bool> (*is_changed)(const inspector::Value&);
  // Both references point into OwnedField objects of the caller, which must outlive the call. The
  // editor is built from shown and the request made from changed, so a request that took the
  // editor's current value instead would fail is_changed.
  FieldRef shown;
  FieldRef changed;
};

// Runs one family through lookup, build, request, report and refusal. A failed ASSERT ends this
// call but not the walk: the family then adds no entry to made, and the count in the caller stops
// the test before the pair walk.
void check_family(const FamilyCase& c, const PropertyEditorDefinitionContainer& registry, UserInterface& ui,
                  std::vector<Made>& made) {
  const std::string scalar(c.scalar);
  SCOPED_TRACE(std::string(c.family) + " " + scalar + " " + std::string(c.value_name));
  const auto definition = registry.definition_of(c.key);
  ASSERT_NE(definition, nullptr);
  ASSERT_TRUE(c.is_own_definition(*definition));
  EXPECT_EQ(definition->value_type_id(), c.key);
  EXPECT_EQ(definition->debug(), std::string(c.family) + " { phantom: " + scalar + " }");

  // Built from the field's value: the editor's handle, nothing else.
  const Handle<UiNode> editor = build(ui, *definition, c.shown);
  ASSERT_TRUE(editor.is_some());
  EXPECT_EQ(ui.node(editor).object().reflect().type_id(), c.editor);

  // The request for another value: ToWidget to the editor, full cycle, flags 0, bubbling.
  CreateMessageResult request = definition->create_message(
      PropertyEditorMessageContext{.editor = editor, .ui = ui, .property = c.changed});
  // The outer layer says that no error occurred, the inner one that there is a message at all; the
  // next line dereferences both.
  ASSERT_TRUE(request.has_value());
  ASSERT_TRUE(request->has_value());
  const UiMessage& m = **request;
  EXPECT_EQ(m.destination(), editor);
  EXPECT_EQ(m.direction(), MessageDirection::ToWidget);
  EXPECT_EQ(m.delivery(), MessageDelivery::FullCycle);
  EXPECT_EQ(m.routing(), MessageRouting::Bubble);
  EXPECT_EQ(m.flags(), 0u);
  EXPECT_FALSE(m.handled());

  // The same payload as the editor's report becomes the whole value under the field's name; as a
  // request it is nothing.
  const UiMessage report = UiMessage(m).with_direction(MessageDirection::FromWidget);
  const auto translated =
      definition->translate_message(PropertyEditorTranslationContext{.name = "a.b", .message = report});
  ASSERT_TRUE(translated.has_value());
  EXPECT_EQ(translated->name, "a.b");
  ASSERT_NE(translated->action.object_value(), nullptr);
  // Empty means a value of another type, false the right type with the wrong contents; checking
  // them apart shows which one failed.
  const std::optional<bool> changed = c.is_changed(*translated->action.object_value());
  ASSERT_TRUE(changed.has_value());
  EXPECT_TRUE(*changed) << translated->action.debug();
  EXPECT_FALSE(definition->translate_message(PropertyEditorTranslationContext{.name = "a.b", .message = m}));

  // A field of another type: the cast error names it and both types; nothing is built or sent.
  const OwnedField<bool> wrong("wrong", true);
  // Counted after the successful build, so a node left behind by the refused build shows up as a
  // difference at the end.
  const u32 nodes = ui.nodes().alive_count();
  const InspectorError expected(CastError{"wrong", c.key, TypeId::of<bool>()});
  BuildContext ctx(ui);
  const CreateInstanceResult refused =
      definition->create_instance(PropertyEditorBuildContext{.build_ctx = ctx, .property = wrong.ref()});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), expected);
  const CreateMessageResult unsent = definition->create_message(
      PropertyEditorMessageContext{.editor = editor, .ui = ui, .property = wrong.ref()});
  ASSERT_FALSE(unsent.has_value());
  EXPECT_EQ(unsent.error(), expected);
  EXPECT_EQ(ui.nodes().alive_count(), nodes);

  // Reached only when every ASSERT above held. The entry has a message of its own, since request
  // ends with this call.
  made.push_back({c.key, std::string(c.family) + "/" + std::string(c.value_name), std::move(m)});
}

TEST(ValueEditors, EveryFamilyIsRegisteredBuildsRequestsAndTranslatesItsOwnValue) {
  const auto registry = PropertyEditorDefinitionContainer::shared_default_editors();
  std::vector<Made> made;
  std::unordered_set<TypeId> keys;
  // One interface holds the editors of all families and nodes pile up during the walk, so
  // check_family compares counts taken around its refused calls.
  UserInterface ui(glm::vec2(400.0f, 300.0f));
  for_each_type(value_editors::Families{}, [&]<class Family>() {
    using Value = typename Family::Value;
    keys.insert(TypeId::of<Value>());
    // These own the descriptor and the value that ref() points to, and they live until
    // check_family has returned.
    const OwnedField<Value> shown("field", Samples<Family>::shown());
    const OwnedField<Value> changed("field", Samples<Family>::changed());
    check_family(FamilyCase{.family = Family::kName,
                            .scalar = ScalarTraits<typename Family::Scalar>::name,
                            .value_name = type_name_v<Value>,
                            .key = TypeId::of<Value>(),
                            .editor = TypeId::of<typename Samples<Family>::Editor>(),
                            .is_own_definition =
                                [](const PropertyEditorDefinition& d) {
                                  // The key alone does not show which class is registered under
                                  // it; the cast gives null if another definition answers for this
                                  // value type.
                                  return dynamic_cast<const ValueEditorDefinition<Family>*>(&d) != nullptr;
                                },
                            .is_changed = [](const inspector::Value& v) -> std::optional<bool> {
                              const Value* value = v.template downcast<Value>();
                              if (value == nullptr) return std::nullopt;
                              // Uses the family's own comparison because a rotation travels as the
                              // three components of its VecEditor and comes back within a
                              // tolerance, 1e-6 for f32 and 1e-14 for f64.
                              return Samples<Family>::same(*value, Samples<Family>::changed());
                            },
                            .shown = shown.ref(),
                            .changed = changed.ref()},
                 *registry, ui, made);
  });
  // Fatal, because a short table would let the pair walk pass with families left out.
  ASSERT_EQ(made.size(), 110u);
  // No two families may have the same value type, or two definitions would compete for one key.
  EXPECT_EQ(keys.size(), 110u);
  EXPECT_GE(registry->len(), 110u + 11u);  // among the leaf definitions and the other families

  // Another family's report (another N, order or T) is nothing to a definition; a rotation and a
  // vector of three components of its T share their editor's message.
  for (const Made& own : made) {
    const auto definition = registry->definition_of(own.key);
    for (const Made& other : made) {
      if (other.key == own.key) continue;
      const UiMessage report = UiMessage(*other.request).with_direction(MessageDirection::FromWidget);
      const bool taken =
          definition->translate_message(PropertyEditorTranslationContext{.name = "x", .message = report}).has_value();
      // Knows one order, vector then rotation, for f32 and f64. The expectation calls it both ways
      // round, so four ordered pairs must be taken and the rest refused. A new family that shares
      // an editor's message with another has to be added here.
      const auto rotation_pair = [](const Made& a, const Made& b) {
        return (a.key == TypeId::of<glm::vec<3, f32>>() && b.key == TypeId::of<glm::qua<f32>>()) ||
               (a.key == TypeId::of<glm::vec<3, f64>>() && b.key == TypeId::of<glm::qua<f64>>());
      };
      EXPECT_EQ(taken, rotation_pair(own, other) || rotation_pair(other, own)) << own.name << " took " << other.name;
    }
  }
}

TEST(ValueEditors, DebugTextsNameTheScalarOnly) {
  EXPECT_EQ(NumericPropertyEditorDefinition<f32>{}.debug(), "NumericPropertyEditorDefinition { phantom: f32 }");
  // N is not part of the text, so u8 vectors of four and of two components read alike. The extra
  // parentheses keep the comma between the template arguments from splitting the macro's
  // arguments.
  EXPECT_EQ((VecPropertyEditorDefinition<u8, 4>{}.debug()), (VecPropertyEditorDefinition<u8, 2>{}.debug()));
  EXPECT_EQ((MatrixPropertyEditorDefinition<4, 4, u32>{}.debug()), "MatrixPropertyEditorDefinition { phantom: u32 }");
  EXPECT_EQ(QuatPropertyEditorDefinition<f64>{}.debug(), "QuatPropertyEditorDefinition { phantom: f64 }");
  EXPECT_EQ(RangePropertyEditorDefinition<isize>{}.debug(), "RangePropertyEditorDefinition { phantom: isize }");
  EXPECT_EQ(RectPropertyEditorDefinition<usize>{}.debug(true),
            "RectPropertyEditorDefinition {\n    phantom: usize,\n}");
}

TEST(ValueEditors, EachRegistryHasItsOwnDefinitions) {
  const PropertyEditorDefinitionContainer a = PropertyEditorDefinitionContainer::with_default_editors();
  const PropertyEditorDefinitionContainer b = PropertyEditorDefinitionContainer::with_default_editors();
  for_each_type(value_editors::Families{}, [&]<class Family>() {
    const TypeId key = TypeId::of<typename Family::Value>();
    // Compares addresses, not contents. Two null results would be equal, so a key that both
    // registries lack fails here as well.
    EXPECT_NE(a.definition_of(key).get(), b.definition_of(key).get());
  });
  // A shared id would leave the set with fewer than eight entries. The list pairs i32 and
  // Rect<i32> with their optionals, so an optional must not fall together with the type it wraps.
  const std::unordered_set<TypeId> keys{
      NumericPropertyEditorDefinition<i32>{}.value_type_id(),  NumericPropertyEditorDefinition<u32>{}.value_type_id(),
      NumericPropertyEditorDefinition<isize>{}.value_type_id(), RangePropertyEditorDefinition<i32>{}.value_type_id(),
      RectPropertyEditorDefinition<i32>{}.value_type_id(),     (VecPropertyEditorDefinition<i32, 3>{}.value_type_id()),
      TypeId::of<std::optional<i32>>(),                        TypeId::of<std::optional<Rect<i32>>>()};
  EXPECT_EQ(keys.size(), 8u);
  EXPECT_EQ(NumericPropertyEditorDefinition<i32>{}.value_type_id(), TypeId::of<i32>());
  EXPECT_EQ(RangePropertyEditorDefinition<u32>{}.value_type_id(), TypeId::of<Range<u32>>());
}

// ---- What differs between the families -------------------------------------------------------

TEST(NumericValueEditor, TakesPrecisionAndBoundsAndShowsTheValueWithinThem) {
  UserInterface ui(glm::vec2(400.0f, 300.0f));
  struct Case {
    std::optional<f64> min, max;
    std::optional<usize> precision;
    i32 value;
    i32 shown;
    usize shown_precision;
  };
  // In the last two cases the lower bound is 10 and the upper 5. The value 7 is under 10 and
  // becomes 10, which is not then tested against 5; 12 passes the lower test and is cut to 5.
  const Case cases[] = {
      {std::nullopt, std::nullopt, std::nullopt, 7, 7, 3},
      {std::nullopt, std::nullopt, 0, 7, 7, 0},  // precision 0 is a precision
      {std::nullopt, 5.0, 2, 10, 5, 2},
      {10.0, 5.0, std::nullopt, 7, 10, 3},  // crossed: the lower bound is tested first
      {10.0, 5.0, std::nullopt, 12, 5, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    FieldDescriptor d;
    d.name = "count";
    d.minimum = c.min;
    d.maximum = c.max;
    d.precision = c.precision;
    const OwnedField<i32> field(d, c.value);
    const Handle<UiNode> editor = build(ui, NumericPropertyEditorDefinition<i32>{}, field.ref());
    const auto* cell = ui.try_get_of<NumericUpDown<i32>>(editor);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->value.get(), c.shown);
    EXPECT_EQ(cell->precision.get(), c.shown_precision);
    EXPECT_EQ(cell->widget.margin.get(), Thickness::left_top_right_bottom(0.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_TRUE(ui.try_get_of<TextBox>(cell->field.get().transmute<UiNode>())->editable.get());
    // The request carries the field's value unclamped.
    const auto request = NumericPropertyEditorDefinition<i32>{}.create_message(
        PropertyEditorMessageContext{.editor = editor, .ui = ui, .property = field.ref()});
    // In the third case this is 10 while the editor shows 5, so a request must not be made from
    // what the editor displays.
    EXPECT_EQ(*(*request)->data<NumericUpDownMessage<i32>>(), NumericUpDownMessage<i32>(NumericUpDownMessage<i32>::Value{c.value}));
  }
}

// Bounds, step and precision arrive in the same message type as the value, but they describe the
// editor and not the field, so their translation is empty.
TEST(NumericValueEditor, OnlyValueReportsAreEdits) {
  const NumericPropertyEditorDefinition<f32> definition;
  const auto translate = [&](NumericUpDownMessage<f32> payload) {
    // There is no user interface in this test, so translation has to work from the message and the
    // field's name alone.
    const UiMessage m = UiMessage::from_widget(Handle<UiNode>(3, 1), std::move(payload));
    return definition.translate_message(PropertyEditorTranslationContext{.name = "ratio", .message = m});
  };
  const auto changed = translate(NumericUpDownMessage<f32>::Value{3.5f});
  ASSERT_TRUE(changed.has_value());
  EXPECT_EQ(*changed->action.object_value()->downcast<f32>(), 3.5f);
  EXPECT_FALSE(translate(NumericUpDownMessage<f32>::MinValue{1.0f}));
  EXPECT_FALSE(translate(NumericUpDownMessage<f32>::MaxValue{1.0f}));
  EXPECT_FALSE(translate(NumericUpDownMessage<f32>::Step{1.0f}));
  EXPECT_FALSE(translate(NumericUpDownMessage<f32>::Precision{1}));
}

TEST(VectorAndMatrixValueEditors, IgnorePrecisionAndReadOnlyAndKeepTheValue) {
  UserInterface ui(glm::vec2(400.0f, 300.0f));
  FieldDescriptor d;
  d.name = "m";
  d.precision = 1;
  d.read_only = true;
  d.minimum = 10.0;
  d.maximum = 5.0;  // crossed: passed on as they are
  // glm indexes by column first, so rows[1][0] is column 1 of row 0. Four distinct values make a
  // transposed copy show.
  glm::mat<2, 2, f32> rows(0.0f);
  rows[0][0] = 1.0f, rows[1][0] = 2.0f, rows[0][1] = 3.0f, rows[1][1] = 4.0f;  // rows (1, 2) and (3, 4)
  const OwnedField<glm::mat<2, 2, f32>> matrix(d, rows);
  const auto* grid =
      ui.try_get_of<MatrixEditor<2, 2, f32>>(build(ui, MatrixPropertyEditorDefinition<2, 2, f32>{}, matrix.ref()));
  ASSERT_NE(grid, nullptr);
  // The editor's value stays as given although its cells show 5, so clamping in the cells must not
  // reach back into it.
  EXPECT_EQ(grid->value, rows);
  // Built from two columns because a matrix made from one scalar has it on the diagonal only,
  // while the bound must fill all four elements.
  EXPECT_EQ(grid->min, (glm::mat<2, 2, f32>(glm::vec2(10.0f), glm::vec2(10.0f))));
  EXPECT_EQ(grid->max, (glm::mat<2, 2, f32>(glm::vec2(5.0f), glm::vec2(5.0f))));
  EXPECT_EQ(grid->widget.margin.get(), Thickness::uniform(1.0f));
  for (const Handle<NumericUpDown<f32>> cell : grid->fields) {
    const auto* c = ui.try_get_of<NumericUpDown<f32>>(cell.transmute<UiNode>());
    EXPECT_EQ(c->precision.get(), 3u);
    // The elements 1 to 4 lie under both bounds, yet the cells end at 5. The numeric editor gives
    // 10 for 7 with the same crossed bounds, so the two results must not be assumed equal.
    EXPECT_EQ(c->value.get(), 5.0f);  // cells start clamped: at the upper bound
    // The descriptor says read_only, but the cells still accept typing.
    EXPECT_TRUE(ui.try_get_of<TextBox>(c->field.get().transmute<UiNode>())->editable.get());
  }
  EXPECT_TRUE(grid->widget.enabled.get());

  const OwnedField<glm::vec<3, i32>> vector(d, glm::vec<3, i32>(1, -2, 3));
  const auto* row = ui.try_get_of<VecEditor<i32, 3>>(build(ui, VecPropertyEditorDefinition<i32, 3>{}, vector.ref()));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->value, (glm::vec<3, i32>(1, -2, 3)));
  // Unlike a matrix, a vector made from one scalar has it in each component, so this is (10, 10,
  // 10).
  EXPECT_EQ(row->min, (glm::vec<3, i32>(10)));
  EXPECT_EQ(row->widget.margin.get(), Thickness::uniform(1.0f));
  for (const Handle<NumericUpDown<i32>> cell : row->fields)
    EXPECT_EQ(ui.try_get_of<NumericUpDown<i32>>(cell.transmute<UiNode>())->precision.get(), 3u);
}

TEST(RangeAndRectValueEditors, TakeTheValueAsItIsAndNothingOfTheDescriptor) {
  UserInterface ui(glm::vec2(400.0f, 300.0f));
  FieldDescriptor d;
  d.name = "span";
  d.minimum = 0.0;
  d.maximum = 1.0;
  d.step = 0.5;
  // The end lies before the start and both lie outside the descriptor's 0 to 1, so swapping or
  // clamping would change the value.
  const OwnedField<Range<i32>> range(d, Range<i32>{5, 3});
  const Handle<UiNode> range_editor = build(ui, RangePropertyEditorDefinition<i32>{}, range.ref());
  const auto* r = ui.try_get_of<RangeEditor<i32>>(range_editor);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->value.get(), (Range<i32>{5, 3}));
  EXPECT_EQ(r->widget.margin.get(), Thickness());
  const auto* start = ui.try_get_of<NumericUpDown<i32>>(r->start.get().transmute<UiNode>());
  // A forwarded maximum would be 1 here, and a forwarded step would not be the 1 expected below,
  // since the descriptor asks for 0.5.
  EXPECT_EQ(start->max_value.get(), std::numeric_limits<i32>::max());
  EXPECT_EQ(start->step.get(), 1);
  const auto range_request = RangePropertyEditorDefinition<i32>{}.create_message(
      PropertyEditorMessageContext{.editor = range_editor, .ui = ui, .property = range.ref()});
  EXPECT_EQ((*range_request)->data<RangeEditorMessage<i32>>()->value.value, (Range<i32>{5, 3}));

  const Rect<f32> area(1.5f, 2.0f, -30.0f, 40.0f);  // a negative width is kept
  const OwnedField<Rect<f32>> rect(d, area);
  const auto* e = ui.try_get_of<RectEditor<f32>>(build(ui, RectPropertyEditorDefinition<f32>{}, rect.ref()));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->value.get(), area);
  EXPECT_EQ(e->widget.height.get(), 36.0f);
  // No margin here or on the range editor, while vectors and matrices have 1 on each side and
  // numbers 1 above and below.
  EXPECT_EQ(e->widget.margin.get(), Thickness());
}

}  // namespace
}  // namespace torvu::value_editors_test
