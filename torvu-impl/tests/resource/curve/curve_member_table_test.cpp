// The member table of the curve resource's state: its one curve.
#include <gtest/gtest.h>

#include "torvu-impl/resource/curve/curve_resource.hpp"
#include "torvu-test/field_rows.hpp"

namespace torvu::curve_member_table_test {
namespace {
using namespace field_rows;

TEST(CurveMemberTables, TheCurveResourceStateConforms) {
  const TypeRow rows[] = {
      {"CurveResourceState",
       &make<CurveResourceState>,
       {{.name = "curve", .doc = " Actual curve."}},
       {},
       {"Curve", "keys", "untyped"}},
  };
  check_rows(rows);
}

}  // namespace
}  // namespace torvu::curve_member_table_test
