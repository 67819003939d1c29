/*
 * Checks the debug text of a flag set and that inserting or removing flags leaves the other bits
 * alone.
 */
#include "torvu-core/variable/variable_flags.hpp"

#include <gtest/gtest.h>

namespace variable_flags_test {
using torvu::u8;
using torvu::VariableFlags;

TEST(VariableFlags, DebugTextNamesTheSetBits) {
  struct Case {
    u8 bits;
    const char* text;
  };
  // An unnamed bit adds only a separator: 6 gives `SYNC|`, while 4 alone gives empty text.
  const Case cases[] = {{0, "NONE"},  {1, "MOD"},  {2, "SYNC"}, {3, "MOD|SYNC"},
                        {6, "SYNC|"}, {5, "MOD|"}, {4, ""},     {0xFF, "MOD|SYNC|"}};
  for (const Case& c : cases) EXPECT_EQ(VariableFlags{c.bits}.debug(), c.text) << int(c.bits);
}

TEST(VariableFlags, InsertAndRemoveLeaveOtherBits) {
  VariableFlags flags{0xF0};
  flags.insert(VariableFlags::MODIFIED | VariableFlags::NEED_SYNC);
  EXPECT_EQ(flags.bits, 0xF3);
  flags.remove(VariableFlags::MODIFIED);
  EXPECT_EQ(flags.bits, 0xF2);
  EXPECT_TRUE(flags.contains(VariableFlags::NEED_SYNC));
  // `contains` wants all the bits asked for, and 0xF2 has just one of these two.
  EXPECT_FALSE(flags.contains(VariableFlags::MODIFIED | VariableFlags::NEED_SYNC));
}

}  // namespace variable_flags_test
