#pragma once

// Saving a file whole or not at all: the content goes to a temporary file beside the target,
// which then takes the target's place by a rename, so that a failed save never leaves a torn
// or empty file where a good one stood.
#include <expected>
#include <filesystem>
#include <span>
#include <string_view>

#include "torvu-core/io.hpp"
#include "torvu-core/types.hpp"

namespace torvu {

// New files get the permission bits 0666 before the process's file-creation mask.
std::expected<void, io::FileError> replace_file_contents(const std::filesystem::path& path,
                                                         std::span<const u8> bytes);
std::expected<void, io::FileError> replace_file_contents(const std::filesystem::path& path, std::string_view text);

}  // namespace torvu
