#include "torvu-math/triangle_definition.hpp"

#include <gtest/gtest.h>

namespace torvu {
namespace {

TEST(TriangleDefinition, DebugTextIsTheTupleForm) {
  const TriangleDefinition t{{0, 1, 4294967295u}};
  EXPECT_EQ(t.debug(), "TriangleDefinition([0, 1, 4294967295])");
  EXPECT_EQ(t.debug(true),
            "TriangleDefinition(\n    [\n        0,\n        1,\n        4294967295,\n    ],\n)");
  EXPECT_EQ(t[2], 4294967295u);
}

}  // namespace
}  // namespace torvu
