// The definitions of numbers, vectors, rotations, matrices, ranges and rectangles: one walk over
// all 110 (keys, debug texts, builds, requests, reports, cast errors), the descriptor numbers each
// family takes, and what differs between the families.
#include <gtest/gtest.h>

#include <bit>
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
  TypeId key;
  std::string name;
  std::optional<UiMessage> request;
};

TEST(ValueEditors, EveryFamilyIsRegisteredBuildsRequestsAndTranslatesItsOwnValue) {
  const auto registry = PropertyEditorDefinitionContainer::shared_default_editors();
  std::vector<Made> made;
  std::unordered_set<TypeId> keys;
  UserInterface ui(glm::vec2(400.0f, 300.0f));
  for_each_type(value_editors::Families{}, [&]<class Family>() {
    using Value = typename Family::Value;
    using Definition = ValueEditorDefinition<Family>;
    const std::string scalar(ScalarTraits<typename Family::Scalar>::name);
    SCOPED_TRACE(std::string(Family::kName) + " " + scalar + " " + std::string(type_name_v<Value>));
    keys.insert(TypeId::of<Value>());

    const auto definition = registry->definition_of(TypeId::of<Value>());
    ASSERT_NE(definition, nullptr);
    ASSERT_NE(dynamic_cast<const Definition*>(definition.get()), nullptr);
    EXPECT_EQ(definition->value_type_id(), TypeId::of<Value>());
    EXPECT_EQ(definition->debug(), std::string(Family::kName) + " { phantom: " + scalar + " }");

    // Built from the field's value: the editor's handle, nothing else.
    const Value shown = Samples<Family>::shown();
    const OwnedField<Value> field("field", shown);
    const Handle<UiNode> editor = build(ui, *definition, field.ref());
    ASSERT_TRUE(editor.is_some());
    EXPECT_EQ(ui.node(editor).object().reflect().type_id(), TypeId::of<typename Samples<Family>::Editor>());

    // The request for another value: ToWidget to the editor, full cycle, flags 0, bubbling.
    const OwnedField<Value> changed("field", Samples<Family>::changed());
    CreateMessageResult request =
        definition->create_message(PropertyEditorMessageContext{.editor = editor, .ui = ui, .property = changed.ref()});
    ASSERT_TRUE(request.has_value());
    ASSERT_TRUE(request->has_value());
    const UiMessage& m = **request;
    EXPECT_EQ(m.destination(), editor);
    EXPECT_EQ(m.direction(), MessageDirection::ToWidget);
    EXPECT_EQ(m.delivery(), MessageDelivery::FullCycle);
    EXPECT_EQ(m.routing(), MessageRouting::BubbleUp);
    EXPECT_EQ(m.flags(), 0u);
    EXPECT_FALSE(m.handled());

    // The same payload as the editor's report becomes the whole value under the field's name; as a
    // request it is nothing.
    const UiMessage report = UiMessage(m).with_direction(MessageDirection::FromWidget);
    const auto translated = definition->translate_message(PropertyEditorTranslationContext{.name = "a.b", .message = report});
    ASSERT_TRUE(translated.has_value());
    EXPECT_EQ(translated->name, "a.b");
    const Value* value = translated->action.object_value()->template downcast<Value>();
    ASSERT_NE(value, nullptr);
    EXPECT_TRUE(Samples<Family>::same(*value, Samples<Family>::changed())) << translated->action.debug();
    EXPECT_FALSE(definition->translate_message(PropertyEditorTranslationContext{.name = "a.b", .message = m}));

    // A field of another type: the cast error names it and both types; nothing is built or sent.
    const OwnedField<bool> wrong("wrong", true);
    const u32 nodes = ui.nodes().alive_count();
    const InspectorError expected(CastError{"wrong", TypeId::of<Value>(), TypeId::of<bool>()});
    BuildContext ctx(ui);
    const CreateInstanceResult refused =
        definition->create_instance(PropertyEditorBuildContext{.build_ctx = ctx, .property = wrong.ref()});
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), expected);
    const CreateMessageResult unsent =
        definition->create_message(PropertyEditorMessageContext{.editor = editor, .ui = ui, .property = wrong.ref()});
    ASSERT_FALSE(unsent.has_value());
    EXPECT_EQ(unsent.error(), expected);
    EXPECT_EQ(ui.nodes().alive_count(), nodes);

    made.push_back({TypeId::of<Value>(), std::string(Family::kName) + "/" + std::string(type_name_v<Value>), std::move(m)});
  });
  ASSERT_EQ(made.size(), 110u);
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
    EXPECT_NE(a.definition_of(key).get(), b.definition_of(key).get());
  });
  const std::unordered_set<TypeId> keys{
      NumericPropertyEditorDefinition<i32>{}.value_type_id(),  NumericPropertyEditorDefinition<u32>{}.value_type_id(),
      NumericPropertyEditorDefinition<isize>{}.value_type_id(), RangePropertyEditorDefinition<i32>{}.value_type_id(),
      RectPropertyEditorDefinition<i32>{}.value_type_id(),     (VecPropertyEditorDefinition<i32, 3>{}.value_type_id()),
      TypeId::of<std::optional<i32>>(),                        TypeId::of<std::optional<Rect<i32>>>()};
  EXPECT_EQ(keys.size(), 8u);
  EXPECT_EQ(NumericPropertyEditorDefinition<i32>{}.value_type_id(), TypeId::of<i32>());
  EXPECT_EQ(RangePropertyEditorDefinition<u32>{}.value_type_id(), TypeId::of<Range<u32>>());
}

// ---- Descriptor numbers ------------------------------------------------------------------------

enum class Bound { Min, Max, Step };

template <NumericScalar T>
struct Conversion {
  Bound bound;
  f64 x;
  T expected;
};

template <NumericScalar T>
bool same_bits(T a, T b) {
  if constexpr (ScalarTraits<T>::is_float) {
    return (std::isnan(a) && std::isnan(b)) || std::bit_cast<std::conditional_t<sizeof(T) == 4, u32, u64>>(a) ==
                                                   std::bit_cast<std::conditional_t<sizeof(T) == 4, u32, u64>>(b);
  } else {
    return a == b;
  }
}

FieldDescriptor with_bound(Bound bound, f64 x) {
  FieldDescriptor d;
  d.name = "number";
  (bound == Bound::Min ? d.minimum : bound == Bound::Max ? d.maximum : d.step) = x;
  return d;
}

// The number as the numeric, the vector (every component) and the matrix (every element)
// definitions take it.
template <NumericScalar T>
void check_conversions(const std::vector<Conversion<T>>& cases) {
  UserInterface ui(glm::vec2(400.0f, 300.0f));
  for (const Conversion<T>& c : cases) {
    SCOPED_TRACE(std::string(ScalarTraits<T>::name) + " bound " + std::to_string(int(c.bound)) + " x " +
                 std::to_string(c.x));
    const FieldDescriptor descriptor = with_bound(c.bound, c.x);
    const auto pick = [&](T min, T max, T step) { return c.bound == Bound::Min ? min : c.bound == Bound::Max ? max : step; };

    const OwnedField<T> number(descriptor, T(0));
    const auto* cell = ui.try_get_of<NumericUpDown<T>>(build(ui, NumericPropertyEditorDefinition<T>{}, number.ref()));
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(same_bits(pick(cell->min_value.get(), cell->max_value.get(), cell->step.get()), c.expected));

    const OwnedField<glm::vec<2, T>> vector(descriptor, glm::vec<2, T>(T(0)));
    const auto* row =
        ui.try_get_of<VecEditor<T, 2>>(build(ui, VecPropertyEditorDefinition<T, 2>{}, vector.ref()));
    ASSERT_NE(row, nullptr);
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(same_bits(pick(row->min[i], row->max[i], row->step[i]), c.expected));

    const OwnedField<glm::mat<3, 3, T>> matrix(descriptor, glm::mat<3, 3, T>(T(0)));
    const auto* grid =
        ui.try_get_of<MatrixEditor<3, 3, T>>(build(ui, MatrixPropertyEditorDefinition<3, 3, T>{}, matrix.ref()));
    ASSERT_NE(grid, nullptr);
    for (int col = 0; col < 3; ++col)
      for (int r = 0; r < 3; ++r)
        EXPECT_TRUE(same_bits(pick(grid->min[col][r], grid->max[col][r], grid->step[col][r]), c.expected));
  }
}

TEST(ValueEditorDescriptors, IntegersTruncateInRangeAndTakeTheDefaultOutside) {
  const f64 nan = std::numeric_limits<f64>::quiet_NaN();
  check_conversions<u8>({{Bound::Min, -0.5, 0}, {Bound::Max, 300.0, 255}, {Bound::Step, 0.5, 0},
                         {Bound::Min, 300.0, 0}, {Bound::Max, 255.9, 255}, {Bound::Step, -1.0, 1}});
  check_conversions<i8>({{Bound::Max, 127.9, 127}, {Bound::Min, -200.0, -128}, {Bound::Min, 300.0, -128},
                         {Bound::Min, -128.9, -128}, {Bound::Max, 128.0, 127}});
  check_conversions<i16>({{Bound::Step, 0.5, 0}, {Bound::Step, nan, 1}});
  check_conversions<u16>({{Bound::Min, nan, 0}, {Bound::Max, nan, 65535}});
  check_conversions<i32>({{Bound::Max, 10.9, 10}, {Bound::Min, -10.9, -10}, {Bound::Max, -3e9, 2147483647},
                          {Bound::Min, -2147483648.5, -2147483647 - 1}, {Bound::Min, -2147483649.0, -2147483647 - 1}});
  check_conversions<u32>({{Bound::Min, -0.5, 0}, {Bound::Min, -1.0, 0}, {Bound::Max, 5e9, 4294967295u},
                          {Bound::Max, 4294967295.5, 4294967295u}});
  const f64 two63 = 9223372036854775808.0;
  const i64 i64_min = std::numeric_limits<i64>::min();
  const i64 i64_max = std::numeric_limits<i64>::max();
  check_conversions<i64>({{Bound::Max, two63, i64_max}, {Bound::Min, two63, i64_min}, {Bound::Min, -two63, i64_min},
                          {Bound::Max, -two63, i64_min}});
  check_conversions<isize>({{Bound::Max, two63, std::numeric_limits<isize>::max()}, {Bound::Max, -two63, i64_min}});
  check_conversions<u64>({{Bound::Max, 18446744073709551616.0, std::numeric_limits<u64>::max()},
                          {Bound::Max, 18446744073709549568.0, 18446744073709549568ull}});
  check_conversions<usize>({{Bound::Min, -1.0, 0}, {Bound::Step, 3.0, 3}});
}

TEST(ValueEditorDescriptors, FloatsTakeTheNearestValueAndKeepNaN) {
  const f32 inf = std::numeric_limits<f32>::infinity();
  check_conversions<f32>({{Bound::Max, 1e39, inf}, {Bound::Min, -1e300, -inf}, {Bound::Max, 1e300, inf},
                          {Bound::Min, std::numeric_limits<f64>::quiet_NaN(), std::numeric_limits<f32>::quiet_NaN()},
                          {Bound::Step, 0.1, 0.1f}});
  check_conversions<f64>({{Bound::Step, 0.001, 0.001}, {Bound::Min, -1e300, -1e300}});
}

TEST(ValueEditorDescriptors, WithoutNumbersEveryFamilyTakesTheWholeRangeAndStepOne) {
  UserInterface ui(glm::vec2(400.0f, 300.0f));
  const FieldDescriptor plain = with_bound(Bound::Min, 0.0);
  FieldDescriptor none = plain;
  none.minimum.reset();
  const OwnedField<i64> number(none, 5);
  const auto* cell = ui.try_get_of<NumericUpDown<i64>>(build(ui, NumericPropertyEditorDefinition<i64>{}, number.ref()));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->min_value.get(), std::numeric_limits<i64>::min());
  EXPECT_EQ(cell->max_value.get(), std::numeric_limits<i64>::max());
  EXPECT_EQ(cell->step.get(), 1);
  EXPECT_EQ(cell->precision.get(), 3u);
  const OwnedField<glm::mat<4, 4, u8>> matrix(none, glm::mat<4, 4, u8>(u8(1)));
  const auto* grid =
      ui.try_get_of<MatrixEditor<4, 4, u8>>(build(ui, MatrixPropertyEditorDefinition<4, 4, u8>{}, matrix.ref()));
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->min, (glm::mat<4, 4, u8>(u8(0))));
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(grid->max[c], (glm::vec<4, u8>(u8(255))));
    EXPECT_EQ(grid->step[c], (glm::vec<4, u8>(u8(1))));
  }
  const OwnedField<glm::vec<3, f64>> vector(none, glm::vec<3, f64>(0.0));
  const auto* row = ui.try_get_of<VecEditor<f64, 3>>(build(ui, VecPropertyEditorDefinition<f64, 3>{}, vector.ref()));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->min, (glm::vec<3, f64>(std::numeric_limits<f64>::lowest())));
  EXPECT_EQ(row->max, (glm::vec<3, f64>(std::numeric_limits<f64>::max())));
  EXPECT_EQ(row->step, (glm::vec<3, f64>(1.0)));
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
    EXPECT_EQ(*(*request)->data<NumericUpDownMessage<i32>>(), NumericUpDownMessage<i32>(NumericUpDownMessage<i32>::Value{c.value}));
  }
}

TEST(NumericValueEditor, OnlyValueReportsAreEdits) {
  const NumericPropertyEditorDefinition<f32> definition;
  const auto translate = [&](NumericUpDownMessage<f32> payload) {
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
  glm::mat<2, 2, f32> rows(0.0f);
  rows[0][0] = 1.0f, rows[1][0] = 2.0f, rows[0][1] = 3.0f, rows[1][1] = 4.0f;  // rows (1, 2) and (3, 4)
  const OwnedField<glm::mat<2, 2, f32>> matrix(d, rows);
  const auto* grid =
      ui.try_get_of<MatrixEditor<2, 2, f32>>(build(ui, MatrixPropertyEditorDefinition<2, 2, f32>{}, matrix.ref()));
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->value, rows);
  EXPECT_EQ(grid->min, (glm::mat<2, 2, f32>(glm::vec2(10.0f), glm::vec2(10.0f))));
  EXPECT_EQ(grid->max, (glm::mat<2, 2, f32>(glm::vec2(5.0f), glm::vec2(5.0f))));
  EXPECT_EQ(grid->widget.margin.get(), Thickness::uniform(1.0f));
  for (const Handle<NumericUpDown<f32>> cell : grid->fields) {
    const auto* c = ui.try_get_of<NumericUpDown<f32>>(cell.transmute<UiNode>());
    EXPECT_EQ(c->precision.get(), 3u);
    EXPECT_EQ(c->value.get(), 5.0f);  // cells start clamped: at the upper bound
    EXPECT_TRUE(ui.try_get_of<TextBox>(c->field.get().transmute<UiNode>())->editable.get());
  }
  EXPECT_TRUE(grid->widget.enabled.get());

  const OwnedField<glm::vec<3, i32>> vector(d, glm::vec<3, i32>(1, -2, 3));
  const auto* row = ui.try_get_of<VecEditor<i32, 3>>(build(ui, VecPropertyEditorDefinition<i32, 3>{}, vector.ref()));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->value, (glm::vec<3, i32>(1, -2, 3)));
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
  const OwnedField<Range<i32>> range(d, Range<i32>{5, 3});
  const Handle<UiNode> range_editor = build(ui, RangePropertyEditorDefinition<i32>{}, range.ref());
  const auto* r = ui.try_get_of<RangeEditor<i32>>(range_editor);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->value.get(), (Range<i32>{5, 3}));
  EXPECT_EQ(r->widget.margin.get(), Thickness());
  const auto* start = ui.try_get_of<NumericUpDown<i32>>(r->start.get().transmute<UiNode>());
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
  EXPECT_EQ(e->widget.margin.get(), Thickness());
}

// ---- Descriptors that would stop the program -------------------------------------------------

// A step that converts below zero (or to NaN) for the scalar a definition edits stops the
// program when the row is built. Descriptors are program data: no registered reflected type may
// ship one. Walks every registered widget type and every value the inspector edits, field by
// field, into nested records.
using StepCheck = bool (*)(f64);

struct Stepped {
  f32 good = 0.0f;
  i32 bad = 0;
  InheritableVariable<glm::vec<2, f64>> hidden{glm::dvec2(0.0)};
  TORVU_REFLECT(Stepped, "value_editors_test::Stepped", "torvu-ui", TORVU_FIELD(good).step(0.5),
                TORVU_FIELD(bad).step(-2.0), TORVU_FIELD(hidden).step(-0.5))
};

// The type an editor is looked up by: an inheritable variable's inner value's.
TypeId edited_type(ReflectRef value) {
  TypeId id = value.type_id();
  value.as_inheritable_variable([&](std::optional<ReflectInheritableVariableRef> variable) {
    if (variable) id = variable->inner_value_ref().type_id();
  });
  return id;
}
template <class Family>
bool step_is_usable(f64 step) {
  using T = typename Family::Scalar;
  const std::optional<T> converted = ScalarTraits<T>::from_f64(step);
  return !converted || is_usable_step(*converted);
}

void walk_steps(ReflectRef value, const std::unordered_map<TypeId, StepCheck>& checks, std::string path,
                std::vector<std::string>& bad, usize depth) {
  if (depth > 16) return;
  value.fields_ref([&](std::span<const FieldRef> fields) {
    for (const FieldRef& field : fields) {
      const std::string at = path + "." + std::string(field.name());
      const auto check = checks.find(edited_type(field.value.field_value_as_reflect()));
      if (field.descriptor->step && check != checks.end() && !check->second(*field.descriptor->step)) {
        bad.push_back(at + " step " + std::to_string(*field.descriptor->step));
      }
      walk_steps(field.value.field_value_as_reflect(), checks, at, bad, depth + 1);
    }
  });
}

TEST(ValueEditorDescriptors, NoRegisteredTypeDeclaresAStepItsEditorRefuses) {
  std::unordered_map<TypeId, StepCheck> checks;
  for_each_type(value_editors::Families{}, [&]<class Family>() {
    if constexpr (Family::kName == "NumericPropertyEditorDefinition" || Family::kName == "VecPropertyEditorDefinition" ||
                  Family::kName == "MatrixPropertyEditorDefinition") {
      checks[TypeId::of<typename Family::Value>()] = &step_is_usable<Family>;
    }
  });
  ASSERT_EQ(checks.size(), 84u);  // numbers, vectors and matrices read the step

  // The walk finds a bad step where there is one, also inside an inheritable variable.
  std::vector<std::string> found;
  walk_steps(ReflectRef::of(Stepped{}), checks, "Stepped", found, 0);
  EXPECT_EQ(found, (std::vector<std::string>{"Stepped.bad step -2.000000", "Stepped.hidden step -0.500000"}));

  std::vector<std::string> bad;
  usize walked = 0;
  UserInterface ui(glm::vec2(100.0f, 100.0f));
  WidgetConstructorContainer widgets = new_widget_constructor_container();
  for (const auto& [uuid, entry] : *widgets.map()) {
    const UiNode node = entry.default_constructor();
    walk_steps(node.object().reflect(), checks, std::string(node->type_name()), bad, 0);
    ++walked;
  }
  EXPECT_GT(walked, 100u);
  for_each_type(inspector::ValueFamily{}, [&]<class V>() {
    if constexpr (std::is_default_constructible_v<V>) {
      const V value{};
      walk_steps(ReflectRef::of(value), checks, std::string(type_name_v<V>), bad, 0);
    }
  });
  EXPECT_TRUE(bad.empty()) << testing::PrintToString(bad);
}

}  // namespace
}  // namespace torvu::value_editors_test
