#pragma once

// Writing a whole file so that a crash, a kill or a full disk leaves either the old content or the
// new one, never a torn file.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace varlen::client::config_file {

// Writes `bytes` to a unique temporary file beside `path` (created with `mode`, whatever the
// umask), flushes it to disk, renames it over `path` and flushes the folder. On failure the
// temporary file is removed and the text of the system's error is returned. An existing file
// that is not writable is left alone (the permission error is returned).
std::expected<void, std::string> replace_file(const std::filesystem::path& path, std::string_view bytes,
                                              unsigned mode);

// Far above any settings or statistics file the game writes (some 100 KB with 500 voice overrides).
inline constexpr std::size_t kMaxTextFileSize = 16u << 20;

// The whole regular file as text; the system's error text, "not a regular file", "larger than
// ... bytes", or "stream did not contain valid UTF-8".
std::expected<std::string, std::string> read_text_file(const std::filesystem::path& path);

}  // namespace varlen::client::config_file
