#include "torvu-resource/import_options.hpp"

#include <fmt/format.h>

#include "torvu-core/log.hpp"
#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-resource/meta.hpp"
#include "torvu-resource/resource_path.hpp"

namespace torvu {

std::filesystem::path import_options_path(const std::filesystem::path& resource_path) {
  return append_side_file_extension(resource_path, "options");
}

namespace import_options_detail {

namespace {

// The operating system's own text of an I/O failure, without the "Io error: " of its display.
std::string options_failure_text(const io::FileError& error) {
  std::string text = error.to_string();
  constexpr std::string_view kIoPrefix = "Io error: ";
  if (error.kind() == io::FileError::Kind::Io && std::string_view(text).starts_with(kIoPrefix)) {
    text.erase(0, kIoPrefix.size());
  }
  return text;
}

}  // namespace

bool write_options_text(const std::expected<std::string, NotationError>& text, const std::filesystem::path& path,
                        ResourceIo& io) {
  if (!text) {
    Log::err(fmt::format("Operation failed! Reason: {}", text.error().to_string()));
    return false;
  }
  const std::span<const u8> bytes(reinterpret_cast<const u8*>(text->data()), text->size());
  if (auto written = io.write_file_atomic_sync(path, bytes); !written) {
    Log::err(fmt::format("Operation failed! Reason: {}", options_failure_text(written.error())));
    return false;
  }
  return true;
}

bool write_options_text(const std::expected<std::string, NotationError>& text, const std::filesystem::path& path) {
  static FsResourceIo local;
  return write_options_text(text, path, local);
}

std::optional<std::string> options_text_or_log(const std::filesystem::path& options_path,
                                               std::expected<std::vector<u8>, io::FileError> loaded) {
  if (!loaded) {
    const io::FileError& error = loaded.error();
    const bool not_found =
        error.kind() == io::FileError::Kind::Io && error.code() == std::errc::no_such_file_or_directory;
    if (!not_found) {
      Log::warn(fmt::format("Unable to load options file {}, fallback to defaults! Reason: {}",
                            resource_path::quoted(options_path), error.to_string()));
    }
    return std::nullopt;
  }
  return std::string(loaded->begin(), loaded->end());
}

void log_malformed_options(const std::filesystem::path& options_path, const NotationError& error) {
  Log::warn(fmt::format("Malformed options file {}, fallback to defaults! Reason: {}",
                        resource_path::quoted(options_path), error.to_string()));
}

std::optional<NotationValue> read_options_value(const std::filesystem::path& options_path, std::string_view text) {
  auto value = read_notation(text, NotationReadOptions{.nesting_limit = kNotationDefaultNestingLimit, .require_end = true});
  if (!value) {
    log_malformed_options(options_path, value.error());
    return std::nullopt;
  }
  return std::move(*value);
}

}  // namespace import_options_detail
}  // namespace torvu
