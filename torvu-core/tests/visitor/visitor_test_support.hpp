#pragma once

#include "torvu-test/visit_support.hpp"

namespace torvu::visitor_support {

using test_util::error_text;
using test_util::read_text;
using test_util::reread;
using test_util::round_trip;

}  // namespace torvu::visitor_support
