#pragma once

#include "torvu-test/visit_support.hpp"

namespace torvu::math_visit_test {

using testing::error_text;
using testing::field_layout;
using testing::find_node;
using testing::read_text;
using testing::reread;
using testing::round_trip;

}  // namespace torvu::math_visit_test
