#pragma once

#include "torvu-test/visit_support.hpp"

namespace torvu::visitor_support {

using testing::error_text;
using testing::read_text;
using testing::reread;
using testing::round_trip;

}  // namespace torvu::visitor_support
