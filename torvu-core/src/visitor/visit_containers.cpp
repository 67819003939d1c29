/*
 * Formats the user-kind errors for container and shared-value failures; these helpers only build
 * the error, and returning it is up to the caller.
 */
#include "torvu-core/visitor/visit_containers.hpp"

#include <fmt/format.h>

namespace torvu::visitor_detail {

// The quoted limit is 2^32 - 1, the largest u32, while count is a usize and can exceed it.
VisitError too_many_entries(std::string_view name, usize count) {
  return VisitError::user(fmt::format("{} has {} entries; at most 4294967295 can be saved", name, count));
}

VisitError static_array_too_small(u32 stored, usize capacity) {
  return VisitError::user(fmt::format("Not enough space in static array, got {}, needed {}!", stored, capacity));
}

}  // namespace torvu::visitor_detail

#include "torvu-core/visitor/visit_shared.hpp"

namespace torvu::visitor_detail {

VisitError empty_shared_value(std::string_view name) {
  return VisitError::user(fmt::format("shared value {} is empty and cannot be saved", name));
}

}  // namespace torvu::visitor_detail
