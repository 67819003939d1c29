#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "torvu-core/types.hpp"

namespace torvu {
namespace io {

// Failure of a file helper: an operating-system I/O error, or a text set by the reporter.
class FileError {
 public:
  enum class Kind : u8 { Io, Custom };

  static FileError io(std::error_code code) { return FileError(Kind::Io, code, {}); }
  // An I/O error of the given kind with a message of its own in place of the system's text.
  static FileError io(std::error_code code, std::string message) {
    return FileError(Kind::Io, code, std::move(message));
  }
  static FileError custom(std::string text) { return FileError(Kind::Custom, {}, std::move(text)); }

  Kind kind() const { return kind_; }
  std::error_code code() const { return code_; }
  // "Io error: {}" with the system's text, or the custom text alone.
  std::string to_string() const;
  std::string debug() const;

 private:
  FileError(Kind kind, std::error_code code, std::string text)
      : kind_(kind), code_(code), text_(std::move(text)) {}
  Kind kind_;
  std::error_code code_;
  std::string text_;
};

// The display text of an operating-system error: its message and " (os error N)".
std::string io_error_text(std::error_code code);

// The whole content of a file; no partial content on failure.
std::expected<std::vector<u8>, FileError> load_file(const std::filesystem::path& path);
// The bytes of a regular file of at most `max_bytes`. Opened without blocking, so that a pipe or a
// device under that name can neither hold the caller nor feed it forever. A folder fails with the
// I/O error EISDIR; anything else that is no regular file with the text "not a regular file", a
// longer file with "larger than {max_bytes} bytes".
std::expected<std::string, FileError> read_regular_file(const std::filesystem::path& path, usize max_bytes);
// Metadata tests that follow symbolic links; any error counts as absent.
bool exists(const std::filesystem::path& path);
bool is_dir(const std::filesystem::path& path);
bool is_file(const std::filesystem::path& path);

}  // namespace io

// Every backslash becomes a forward slash, whatever the platform's separator.
std::filesystem::path replace_slashes(const std::filesystem::path& path);
// Equal ignoring case: same UTF-8 byte length, and each pair of characters equal after the
// full Unicode lower-case mapping.
bool cmp_strings_case_insensitive(std::string_view a, std::string_view b);

}  // namespace torvu
