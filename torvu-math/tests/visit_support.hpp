#pragma once

#include "torvu-test/visit_support.hpp"

namespace torvu::math_visit_test {

using test_util::error_text;
using test_util::field_layout;
using test_util::find_node;
using test_util::read_text;
using test_util::reread;
using test_util::round_trip;

}  // namespace torvu::math_visit_test
