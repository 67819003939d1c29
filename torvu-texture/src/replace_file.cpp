/*
 * Replaces a file's contents through io::replace_file and turns a failed step into one
 * io::FileError that names the step, the path and the system message; the text form passes its
 * characters on as bytes.
 */
#include "torvu-texture/replace_file.hpp"

#include <fmt/format.h>

#include "torvu-core/replace_file.hpp"

namespace torvu {

std::expected<void, io::FileError> replace_file_contents(const std::filesystem::path& path,
                                                         std::span<const u8> bytes) {
  auto replaced = io::replace_file(path, bytes);
  if (replaced) return {};
  const io::ReplaceFileError& e = replaced.error();
  const std::string_view what = e.step == io::ReplaceFileStep::Create  ? "Unable to create"
                                : e.step == io::ReplaceFileStep::Write ? "Unable to write"
                                                                       : "Unable to replace";
  // The error number is read as an errno value, which generic_category can turn into text on its
  // own.
  const std::error_code code(e.error, std::generic_category());
  return std::unexpected(io::FileError::io(code, fmt::format("{} {}: {}", what, e.path.string(), code.message())));
}

std::expected<void, io::FileError> replace_file_contents(const std::filesystem::path& path, std::string_view text) {
  return replace_file_contents(path, std::span<const u8>(reinterpret_cast<const u8*>(text.data()), text.size()));
}

}  // namespace torvu
