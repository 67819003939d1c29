#include "torvu-resource/import_options.hpp"

#include <fmt/format.h>

#include "torvu-core/log.hpp"
#include "torvu-resource/meta.hpp"

namespace torvu {

std::filesystem::path import_options_path(const std::filesystem::path& resource_path) {
  return append_side_file_extension(resource_path, "options");
}

namespace import_options_detail {

std::optional<std::string> options_text_or_log(const std::filesystem::path& options_path,
                                               std::expected<std::vector<u8>, io::FileError> loaded) {
  if (!loaded) {
    const io::FileError& error = loaded.error();
    const bool not_found =
        error.kind() == io::FileError::Kind::Io && error.code() == std::errc::no_such_file_or_directory;
    if (!not_found) {
      Log::warn(fmt::format("Unable to load options file {}, fallback to defaults! Reason: {}",
                            notation_quoted(options_path.native()), error.to_string()));
    }
    return std::nullopt;
  }
  return std::string(loaded->begin(), loaded->end());
}

void log_malformed_options(const std::filesystem::path& options_path, const NotationError& error) {
  Log::warn(fmt::format("Malformed options file {}, fallback to defaults! Reason: {}",
                        notation_quoted(options_path.native()), error.to_string()));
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
