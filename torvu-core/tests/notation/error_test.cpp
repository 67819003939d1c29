/*
 * Pins the short and the debug text of notation errors, with and without a position, first on
 * errors built by hand and then on one returned by the reader.
 */
#include "torvu-core/notation/error.hpp"

#include <gtest/gtest.h>

#include "torvu-core/notation/reader.hpp"

namespace torvu {
namespace notation_error_test {

TEST(NotationError, DisplayAndDebugForms) {
  // The last two numbers are printed as line and column; the first appears in neither form.
  const NotationError placed(NotationErrorCode::MissingField, "missing field `stream`", NotationPosition{0, 3, 14});
  EXPECT_EQ(placed.to_string(), "3:14: missing field `stream`");
  EXPECT_EQ(placed.debug(), "NotationError { code: MissingField, line: 3, column: 14, message: \"missing field `stream`\" }");

  // Writer errors belong to no place in a text: the message alone, as callers quote it.
  const NotationError unplaced(NotationErrorCode::InvalidPath, "path contains invalid UTF-8 characters");
  EXPECT_EQ(unplaced.to_string(), "path contains invalid UTF-8 characters");
  EXPECT_EQ(unplaced.debug(), "NotationError { code: InvalidPath, message: \"path contains invalid UTF-8 characters\" }");

  // Lines and columns count from 1: four blanks, `resource_id: ` and `"x" ` fill columns 1 to 21,
  // so the unexpected quote is at 22.
  const auto read = read_notation("(\n    resource_id: \"x\" \"y\",\n)");
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().debug(),
            "NotationError { code: UnexpectedCharacter, line: 2, column: 22, message: \"expected ',' or ')' "
            "after the field `resource_id`, found '\\\"'\" }");
}

}  // namespace notation_error_test
}  // namespace torvu
