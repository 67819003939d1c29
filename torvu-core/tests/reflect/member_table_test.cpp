// The member tables of the core value types: colours, their HSV form, gradients and leaf values.
#include <gtest/gtest.h>

#include "torvu-core/color.hpp"
#include "torvu-core/color_gradient.hpp"
#include "torvu-core/dyn_type.hpp"
#include "torvu-core/reflect/optional.hpp"
#include "torvu-core/reflect/text.hpp"
#include "torvu-core/visitor/visitor.hpp"
#include "torvu-test/field_rows.hpp"

namespace torvu::core_member_table_test {
namespace {
using namespace field_rows;

TEST(CoreMemberTables, ColoursAndGradientsConform) {
  const TypeRow rows[] = {
      {"Color", &make<Color>, {{"r"}, {"g"}, {"b"}, {"a"}}, {}, {"R", "red", "alpha"}},
      {"Hsv", &make<Hsv>, {{"hue"}, {"saturation"}, {"brightness"}}, {}, {"Hue", "value", "r"}},
      {"ColorGradient", &make<ColorGradient>, {{"points"}}, {}, {"Points", "location"}},
      {"GradientPoint", &make<color_gradient::GradientPoint>, {{"location"}, {"color"}}, {}, {"r", "points"}},
  };
  check_rows(rows);
}

// Leaves answer "self" alone; an interned text is one of them, the empty text included.
TEST(CoreMemberTables, LeafValuesAnswerSelfAlone) {
  const TypeRow rows[] = {
      leaf_row("ImmutableString", &made<[] { return ImmutableString("door"); }>, {"Self", "door", "text", "SELF"}),
      leaf_row("ImmutableString", &made<[] { return ImmutableString(""); }>, {"Self", "self@0"}),
      leaf_row("String", &made<[] { return std::string("door"); }>, {"Self"}),
      leaf_row("f32", &made<[] { return 2.5f; }>, {"Self", "value"}),
  };
  check_rows(rows);
}

// A user-data value the engine does not know.
struct Tally final : DynTypeOf<Tally> {
  u32 count = 0;
  Uuid dyn_type_uuid() const override { return *Uuid::parse("5f0c2a9e-0b8e-4d7c-9a51-3e2d1c0b9a87"); }
  std::string debug(bool) const override { return "Tally"; }
  VisitResult visit(std::string_view name, Visitor& visitor) override {
    auto region = visitor.enter_region(name);
    if (!region) return std::unexpected(std::move(region).error());
    return torvu::visit("Count", count, visitor);
  }
  TORVU_REFLECT(Tally, "test::Tally", "torvu-core", TORVU_FIELD(count))
};

TEST(CoreMemberTables, DynamicValueHoldersConform) {
  const TypeRow rows[] = {
      // The name is capitalised; it reaches the held value itself.
      {"DynTypeWrapper",
       &made<[] { return DynTypeWrapper(std::make_unique<Tally>()); }>,
       {{"Content"}},
       {},
       {"content", "count", "0"}},
      {"DynTypeContainer", &make<DynTypeContainer>, {{"0"}}, {}, {"Content", "Some@0", "value"}},
      {"DynTypeContainer",
       &made<[] { return DynTypeContainer(std::make_unique<Tally>()); }>,
       {{"0"}},
       {},
       {"Content", "count"}},
  };
  check_rows(rows);
}

}  // namespace
}  // namespace torvu::core_member_table_test
