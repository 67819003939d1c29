// The descriptor numbers the definitions of numbers, vectors and matrices take (bounds and steps
// converted to each scalar), and the check that no registered type declares a step its editor
// would refuse.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "inspector/value_editors_test_support.hpp"

namespace torvu::value_editors_test {
namespace {

// ---- Descriptor numbers ------------------------------------------------------------------------

enum class Bound { Min, Max, Step };

// One case: the descriptor number to set, its f64 value, and the T that all three editors must
// then hold. The brace lists below rely on this field order: {Bound::Max, 300.0, 255} for u8 means
// a maximum of 300 ends up as 255.
template <NumericScalar T>
struct Conversion {
  Bound bound;
  f64 x;
  T expected;
};

// Stricter than == for floats, as 0.0 and -0.0 differ here, and looser for NaN, as two NaNs match
// whatever their payload. Without the NaN clause a bound expected to stay NaN could not be checked
// by value.
template <NumericScalar T>
bool same_bits(T a, T b) {
  if constexpr (ScalarTraits<T>::is_float) {
    return (std::isnan(a) && std::isnan(b)) ||
           std::bit_cast<std::conditional_t<sizeof(T) == 4, u32, u64>>(a) ==
               std::bit_cast<std::conditional_t<sizeof(T) == 4, u32, u64>>(b);
  } else {
    return a == b;
  }
}

// Sets one of the three numbers and leaves the other two as a fresh descriptor has them, so a case
// tests a single conversion at a time.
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
    // Callers hand over all three converted numbers and only the one the case set is compared;
    // what the other two became is not looked at here.
    const auto pick = [&](T min, T max, T step) {
      return c.bound == Bound::Min ? min : c.bound == Bound::Max ? max : step;
    };

    const OwnedField<T> number(descriptor, T(0));
    const auto* cell =
        ui.try_get_of<NumericUpDown<T>>(build(ui, NumericPropertyEditorDefinition<T>{}, number.ref()));
    // A failed ASSERT leaves this function only, so the remaining cases of this list are skipped
    // while the calling test goes on with its next scalar.
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(same_bits(pick(cell->min_value.get(), cell->max_value.get(), cell->step.get()), c.expected));

    const OwnedField<glm::vec<2, T>> vector(descriptor, glm::vec<2, T>(T(0)));
    const auto* row =
        ui.try_get_of<VecEditor<T, 2>>(build(ui, VecPropertyEditorDefinition<T, 2>{}, vector.ref()));
    ASSERT_NE(row, nullptr);
    for (int i = 0; i < 2; ++i)
      EXPECT_TRUE(same_bits(pick(row->min[i], row->max[i], row->step[i]), c.expected));

    const OwnedField<glm::mat<3, 3, T>> matrix(descriptor, glm::mat<3, 3, T>(T(0)));
    const auto* grid = ui.try_get_of<MatrixEditor<3, 3, T>>(
        build(ui, MatrixPropertyEditorDefinition<3, 3, T>{}, matrix.ref()));
    ASSERT_NE(grid, nullptr);
    // glm indexes a matrix by column first, so the bounds are read as [col][r] too.
    for (int col = 0; col < 3; ++col)
      for (int r = 0; r < 3; ++r)
        EXPECT_TRUE(same_bits(pick(grid->min[col][r], grid->max[col][r], grid->step[col][r]), c.expected));
  }
}

// The fraction is dropped before the range is judged: 255.9 becomes 255 and -0.5 becomes 0, both
// in range for u8. A number still outside is not clamped to the nearer end but replaced by the
// default for its role, so a u8 minimum of 300 gives 0, not 255, and a step of -1 gives 1. A step
// of 0.5 truncates to 0 and stays 0, since 0 is in range.
TEST(ValueEditorDescriptors, IntegersTruncateInRangeAndTakeTheDefaultOutside) {
  const f64 nan = std::numeric_limits<f64>::quiet_NaN();
  check_conversions<u8>({{Bound::Min, -0.5, 0},
                         {Bound::Max, 300.0, 255},
                         {Bound::Step, 0.5, 0},
                         {Bound::Min, 300.0, 0},
                         {Bound::Max, 255.9, 255},
                         {Bound::Step, -1.0, 1}});
  check_conversions<i8>({{Bound::Max, 127.9, 127},
                         {Bound::Min, -200.0, -128},
                         {Bound::Min, 300.0, -128},
                         {Bound::Min, -128.9, -128},
                         {Bound::Max, 128.0, 127}});
  // NaN has no integer value, so it counts as outside: the step falls back to 1, and the minimum
  // and maximum below to the ends of the type.
  check_conversions<i16>({{Bound::Step, 0.5, 0}, {Bound::Step, nan, 1}});
  check_conversions<u16>({{Bound::Min, nan, 0}, {Bound::Max, nan, 65535}});
  // The maximum of -3e9 tells default from clamp: clamping would give the lowest i32, the default
  // is the highest. The lowest value is spelled -2147483647 - 1 because the literal 2147483648
  // does not fit a 32-bit int.
  check_conversions<i32>({{Bound::Max, 10.9, 10},
                          {Bound::Min, -10.9, -10},
                          {Bound::Max, -3e9, 2147483647},
                          {Bound::Min, -2147483648.5, -2147483647 - 1},
                          {Bound::Min, -2147483649.0, -2147483647 - 1}});
  check_conversions<u32>({{Bound::Min, -0.5, 0},
                          {Bound::Min, -1.0, 0},
                          {Bound::Max, 5e9, 4294967295u},
                          {Bound::Max, 4294967295.5, 4294967295u}});
  // The highest i64 is 2^63 - 1, which f64 cannot hold; converted, it rounds up to 2^63. A range
  // test written as x <= f64(max) would therefore admit 2^63, and casting that is undefined. At
  // the other end -2^63 is exactly the lowest i64, so it is in range and is kept even as a
  // maximum.
  const f64 two63 = 9223372036854775808.0;
  const i64 i64_min = std::numeric_limits<i64>::min();
  const i64 i64_max = std::numeric_limits<i64>::max();
  check_conversions<i64>({{Bound::Max, two63, i64_max},
                          {Bound::Min, two63, i64_min},
                          {Bound::Min, -two63, i64_min},
                          {Bound::Max, -two63, i64_min}});
  check_conversions<isize>(
      {{Bound::Max, two63, std::numeric_limits<isize>::max()}, {Bound::Max, -two63, i64_min}});
  // The first number is 2^64, just outside, and gives the default. The second is 2^64 - 2048, the
  // largest f64 below it, and must convert exactly.
  check_conversions<u64>({{Bound::Max, 18446744073709551616.0, std::numeric_limits<u64>::max()},
                          {Bound::Max, 18446744073709549568.0, 18446744073709549568ull}});
  check_conversions<usize>({{Bound::Min, -1.0, 0}, {Bound::Step, 3.0, 3}});
}

// Floats have no default for large numbers: 1e39 is beyond the f32 maximum of about 3.4e38 and
// becomes infinity. NaN passes through, unlike in the integer cases, and 0.1 must be the very bits
// of 0.1f.
TEST(ValueEditorDescriptors, FloatsTakeTheNearestValueAndKeepNaN) {
  const f32 inf = std::numeric_limits<f32>::infinity();
  check_conversions<f32>(
      {{Bound::Max, 1e39, inf},
       {Bound::Min, -1e300, -inf},
       {Bound::Max, 1e300, inf},
       {Bound::Min, std::numeric_limits<f64>::quiet_NaN(), std::numeric_limits<f32>::quiet_NaN()},
       {Bound::Step, 0.1, 0.1f}});
  check_conversions<f64>({{Bound::Step, 0.001, 0.001}, {Bound::Min, -1e300, -1e300}});
}

TEST(ValueEditorDescriptors, WithoutNumbersEveryFamilyTakesTheWholeRangeAndStepOne) {
  UserInterface ui(glm::vec2(400.0f, 300.0f));
  const FieldDescriptor plain = with_bound(Bound::Min, 0.0);
  FieldDescriptor none = plain;
  // Taking the minimum out again leaves a descriptor with a name and none of the three numbers.
  none.minimum.reset();
  const OwnedField<i64> number(none, 5);
  const auto* cell =
      ui.try_get_of<NumericUpDown<i64>>(build(ui, NumericPropertyEditorDefinition<i64>{}, number.ref()));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->min_value.get(), std::numeric_limits<i64>::min());
  EXPECT_EQ(cell->max_value.get(), std::numeric_limits<i64>::max());
  EXPECT_EQ(cell->step.get(), 1);
  EXPECT_EQ(cell->precision.get(), 3u);
  const OwnedField<glm::mat<4, 4, u8>> matrix(none, glm::mat<4, 4, u8>(u8(1)));
  const auto* grid = ui.try_get_of<MatrixEditor<4, 4, u8>>(
      build(ui, MatrixPropertyEditorDefinition<4, 4, u8>{}, matrix.ref()));
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->min, (glm::mat<4, 4, u8>(u8(0))));
  // Checked column by column because a matrix built from one scalar fills only its diagonal. For
  // the minimum above that makes no difference, as the zeros off the diagonal are the expected
  // value too.
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(grid->max[c], (glm::vec<4, u8>(u8(255))));
    EXPECT_EQ(grid->step[c], (glm::vec<4, u8>(u8(1))));
  }
  const OwnedField<glm::vec<3, f64>> vector(none, glm::vec<3, f64>(0.0));
  const auto* row =
      ui.try_get_of<VecEditor<f64, 3>>(build(ui, VecPropertyEditorDefinition<f64, 3>{}, vector.ref()));
  ASSERT_NE(row, nullptr);
  // The lower end of a float is lowest(); min() would be the smallest positive normal number.
  EXPECT_EQ(row->min, (glm::vec<3, f64>(std::numeric_limits<f64>::lowest())));
  EXPECT_EQ(row->max, (glm::vec<3, f64>(std::numeric_limits<f64>::max())));
  EXPECT_EQ(row->step, (glm::vec<3, f64>(1.0)));
}

// ---- Descriptors that would stop the program -------------------------------------------------

// A step that converts below zero (or to NaN) for the scalar a definition edits stops the
// program when the row is built. Descriptors are program data: no registered reflected type may
// ship one. Walks every registered widget type and every value the inspector edits, field by
// field, into nested records.
using StepCheck = bool (*)(f64);

// Sample for the walk's own check: one step that passes and two that must be reported, the second
// on a field whose own type is the variable and not the vector inside it.
struct Stepped {
  f32 good = 0.0f;
  i32 bad = 0;
  InheritableVariable<glm::vec<2, f64>> hidden{glm::dvec2(0.0)};
  TORVU_REFLECT(Stepped, "value_editors_test::Stepped", "torvu-ui", TORVU_FIELD(good).step(0.5),
                TORVU_FIELD(bad).step(-2.0), TORVU_FIELD(hidden).step(-0.5))
};

// The type an editor is looked up by: an inheritable variable's inner value's.
TypeId edited_type(ReflectRef value) {
  // Stays the value's own type when the callback gets no variable. The callback writes to this
  // local, so it has to run before the function returns.
  TypeId id = value.type_id();
  value.as_inheritable_variable([&](std::optional<ReflectInheritableVariableRef> variable) {
    if (variable) id = variable->inner_value_ref().type_id();
  });
  return id;
}
template <class Family>
bool step_is_usable(f64 step) {
  using T = typename Family::Scalar;
  // No converted value means the editor falls back to its default step of 1, so that passes: -1.0
  // is accepted for u8 but refused for i32, where it converts to -1.
  const std::optional<T> converted = ScalarTraits<T>::from_f64(step);
  return !converted || is_usable_step(*converted);
}

void walk_steps(ReflectRef value, const std::unordered_map<TypeId, StepCheck>& checks, std::string path,
                std::vector<std::string>& bad, usize depth) {
  // The root is depth 0 and each field adds one. The cap ends the recursion if records lead back
  // to one another; fields of values deeper than 16 are not examined.
  if (depth > 16) return;
  value.fields_ref([&](std::span<const FieldRef> fields) {
    for (const FieldRef& field : fields) {
      const std::string at = path + "." + std::string(field.name());
      // Only types with an entry are judged. A step on another type is passed over, yet the walk
      // still goes into that field's value below, because a record without a check can hold
      // numbers that have one.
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
    // Has to be if constexpr: step_is_usable needs the family's Scalar, and the discarded branch
    // is not instantiated for the other families.
    if constexpr (Family::kName == "NumericPropertyEditorDefinition" ||
                  Family::kName == "VecPropertyEditorDefinition" ||
                  Family::kName == "MatrixPropertyEditorDefinition") {
      checks[TypeId::of<typename Family::Value>()] = &step_is_usable<Family>;
    }
  });
  // Assigning to an existing key would replace its check, so the count also shows that no two of
  // these families share a value type.
  ASSERT_EQ(checks.size(), 84u);  // numbers, vectors and matrices read the step

  // The walk finds a bad step where there is one, also inside an inheritable variable.
  std::vector<std::string> found;
  walk_steps(ReflectRef::of(Stepped{}), checks, "Stepped", found, 0);
  EXPECT_EQ(found, (std::vector<std::string>{"Stepped.bad step -2.000000", "Stepped.hidden step -0.500000"}));

  std::vector<std::string> bad;
  // Counted so that an empty or nearly empty container cannot let the test pass without having
  // looked at anything.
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
    // Value types without a default constructor are left out, as there is no value to walk.
    if constexpr (std::is_default_constructible_v<V>) {
      // Boxed as the inspector boxes it, with the library's table.
      const inspector::Value value = inspector::Value::of(V{});
      walk_steps(value.reflect(), checks, std::string(type_name_v<V>), bad, 0);
    }
  });
  // Offenders are gathered over both loops and printed together, each with its path and step, so
  // one run names them all.
  EXPECT_TRUE(bad.empty()) << testing::PrintToString(bad);
}

}  // namespace
}  // namespace torvu::value_editors_test
