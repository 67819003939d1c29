#pragma once

// Saving a visitor's tree to a file. The tree goes to a temporary file in the same folder that
// then replaces the target, so a save that fails halfway never destroys the previous file.
#include <filesystem>

#include "torvu-core/visitor/visitor.hpp"

namespace torvu {

VisitResult save_ascii_to_file(const Visitor& visitor, const std::filesystem::path& path);
VisitResult save_binary_to_file(const Visitor& visitor, const std::filesystem::path& path);

}  // namespace torvu
