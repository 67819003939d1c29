#pragma once

#include "torvu-core/visitor/visitor.hpp"

namespace torvu {

// A half-open span [start, end) of T; nothing orders the two ends.
template <class T>
struct Range {
  T start{};
  T end{};

  bool contains(const T& value) const { return start <= value && value < end; }
  friend bool operator==(const Range&, const Range&) = default;

  // A region holding "Start" and then "End", each in the element's own form.
  VisitResult visit(std::string_view name, Visitor& visitor) {
    auto region = visitor.enter_region(name);
    if (!region) return std::unexpected(std::move(region).error());
    TORVU_VISIT_TRY(torvu::visit("Start", start, visitor));
    return torvu::visit("End", end, visitor);
  }
};

}  // namespace torvu
