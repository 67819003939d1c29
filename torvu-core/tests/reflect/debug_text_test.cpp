/*
 * Checks the debug text of single values and the indented alternate form of nested ones.
 */
#include "torvu-core/reflect/debug_text.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "fixtures.hpp"

namespace debug_text_test {
using namespace torvu;
using namespace reflect_fixtures;

TEST(DebugText, LeafValues) {
  struct Case {
    std::string actual;
    const char* expected;
  };
  // Holds a quote, a backslash followed by the letter n, a real newline, a tab and the control
  // character 1. In the output the backslash is doubled while the newline becomes a single `\n`,
  // so the two stay distinct.
  const std::string tricky = std::string("q\"b\\n\n\t") + '\x01';
  // Whole floats keep a ".0" so that they differ from integers, and 1e-7 is written with an
  // exponent.
  const Case cases[] = {
      {ReflectRef::of(f32{2.5f}).debug(), "2.5"},
      {ReflectRef::of(f32{100.0f}).debug(), "100.0"},
      {ReflectRef::of(f64{0.1}).debug(), "0.1"},
      {ReflectRef::of(f64{1e-7}).debug(), "1e-7"},
      {ReflectRef::of(std::numeric_limits<f32>::quiet_NaN()).debug(), "NaN"},
      {ReflectRef::of(-std::numeric_limits<f64>::infinity()).debug(), "-inf"},
      {ReflectRef::of(i8{-5}).debug(), "-5"},
      {ReflectRef::of(u8{200}).debug(), "200"},
      {ReflectRef::of(std::numeric_limits<u64>::max()).debug(), "18446744073709551615"},
      {ReflectRef::of(std::numeric_limits<isize>::min()).debug(), "-9223372036854775808"},
      {ReflectRef::of(true).debug(), "true"},
      {ReflectRef::of(U'\'').debug(), "'\\''"},
      {ReflectRef::of(std::monostate{}).debug(), "()"},
      {ReflectRef::of(tricky).debug(), "\"q\\\"b\\\\n\\n\\t\\u{1}\""},
      {ReflectRef::of(ImmutableString("interned")).debug(), "\"interned\""},
      {ReflectRef::of(std::filesystem::path("a/b.txt")).debug(), "\"a/b.txt\""},
      {ReflectRef::of(InheritableVariable<f32>(2.5f)).debug(), "2.5 (flags:MOD)"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected);
}

TEST(DebugText, NestedAlternateFormsIndentAlong) {
  std::vector<Rgba> colors{Rgba{1, 2, 3, 4}};
  // Indentation adds up by level: four spaces for the element, eight for its fields. Every entry
  // ends with a comma, even the last.
  EXPECT_EQ(ReflectRef::of(colors).debug(true),
            "[\n    Color {\n        r: 1,\n        g: 2,\n        b: 3,\n        a: 4,\n    },\n]");
  // With no elements there is nothing to indent, so the alternate form stays on one line.
  std::vector<u32> empty;
  EXPECT_EQ(ReflectRef::of(empty).debug(true), "[]");
}

}  // namespace debug_text_test
