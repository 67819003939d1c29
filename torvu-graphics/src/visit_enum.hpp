#pragma once

// The object-tree form shared by the enumerations of this library: a region holding the u32
// "Id"; an unknown number fails and leaves the value as it was.
#include "torvu-core/visitor/visit_variant.hpp"

namespace torvu::graphics_detail {

using torvu::visit_enum_id;

}  // namespace torvu::graphics_detail
