#pragma once

#include <string>
#include <string_view>

namespace torvu {

// An inheritable property could not take its prefab's value: the two values are of different
// types. Both names are the reflected type names of the values.
struct InheritError {
  std::string_view child_type;
  std::string_view parent_type;

  // "Child type (child) does not match parent type (parent)"
  std::string to_string() const;
};

}  // namespace torvu
