#pragma once

// Paths as the file widgets show and compare them. A path is shown as UTF-8 text with every
// invalid sequence replaced by U+FFFD; the path itself is never rewritten, so the file system is
// always given the bytes it named.
#include <filesystem>
#include <string>

namespace torvu {

// The path's text for people: its bytes with invalid UTF-8 replaced.
std::string path_text(const std::filesystem::path& path);
// That text quoted as the messages' debug texts write it.
std::string quoted_path_text(const std::filesystem::path& path);

// Paths compared component by component, byte for byte: repeated and trailing separators and "."
// components past the first make no difference. Nothing is allocated.
bool same_path_components(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace torvu
