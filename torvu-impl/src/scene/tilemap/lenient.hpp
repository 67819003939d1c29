#pragma once

// Members that later file versions added are read leniently: a missing one keeps its value
// silently, a broken one keeps what it held when it failed and is warned about, naming where.
#include <fmt/format.h>

#include "torvu-core/log.hpp"
#include "torvu-core/visitor/visitor_node.hpp"

namespace torvu::tilemap::lenient {

// Whether the current region holds a child region or a field of that name.
inline bool has_member(Visitor& visitor, std::string_view name) {
  const VisitorNode& node = visitor.current_node();
  if (node.find_field(name) != nullptr) return true;
  for (const VisitorNodeHandle child : node.children) {
    if (visitor.node(child).name == name) return true;
  }
  return false;
}

// Writing: the member's visit as it is. Reading: never fails.
template <class F>
VisitResult visit_optional(std::string_view name, Visitor& visitor, F&& visit_member) {
  if (!visitor.is_reading()) return visit_member();
  if (!has_member(visitor, name)) return {};
  if (auto read = visit_member(); !read) {
    Log::warn(fmt::format("{} > {} could not be read and keeps what it held: {}", visitor.breadcrumbs(), name,
                          read.error().to_string()));
  }
  return {};
}

}  // namespace torvu::tilemap::lenient
