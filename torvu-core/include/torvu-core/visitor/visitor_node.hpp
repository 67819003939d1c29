#pragma once

#include <string>
#include <vector>

#include "torvu-core/visitor/field.hpp"
#include "torvu-core/visitor/field_list.hpp"
#include "torvu-core/visitor/visitor.hpp"

namespace torvu {

// One region of a visitor's tree.
struct VisitorNode {
  VisitorName name;                         // "__ROOT__" for the root of a new visitor
  FieldList fields;                         // in the order they were added
  std::vector<VisitorNodeHandle> children;  // in the order they were added
  VisitorNodeHandle parent;                 // none for the root

  VisitorNode() = default;
  explicit VisitorNode(VisitorName node_name) : name(std::move(node_name)) {}

  // The first field of that name, or null.
  const Field* find_field(std::string_view field_name) const;
  Field* find_field(std::string_view field_name);
};

}  // namespace torvu
