#pragma once

// A path is saved as a region with the u32 "Length" and the byte blob "Data" of its portable
// text: UTF-8 (invalid sequences replaced) with forward slashes only.
#include <filesystem>

#include "torvu-core/visitor/visitor.hpp"

namespace torvu {

template <>
struct VisitTraits<std::filesystem::path> {
  static VisitResult visit(std::string_view name, std::filesystem::path& value, Visitor& visitor);
};

}  // namespace torvu
