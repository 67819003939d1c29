/*
 * Fits the torvu file helpers to the game's settings and statistics files, turning their errors
 * into plain text for the caller to log.
 */
#include "config/replace_file.hpp"

#include <system_error>

#include "torvu-core/io.hpp"
#include "torvu-core/replace_file.hpp"
#include "torvu-core/utf8.hpp"

namespace varlen::client::config_file {

std::expected<void, std::string> replace_file(const std::filesystem::path& path, std::string_view bytes,
                                              unsigned mode) {
  torvu::io::ReplaceFileOptions options;
  options.mode = mode;
  // A rename needs write permission on the folder, not on the file, so a read-only file has to be
  // refused explicitly.
  options.refuse_read_only = true;
  options.sync = true;
  const auto replaced = torvu::io::replace_file(path, bytes, options);
  // The bare error number gets the generic category so that io_error_text can word it.
  if (!replaced) return std::unexpected(torvu::io::io_error_text({replaced.error().error, std::generic_category()}));
  return {};
}

std::expected<std::string, std::string> read_text_file(const std::filesystem::path& path) {
  // Non-blocking, so that a FIFO under that name cannot hold the start-up.
  auto text = torvu::io::read_regular_file(path, kMaxTextFileSize);
  if (!text) {
    const torvu::io::FileError& error = text.error();
    return std::unexpected(error.kind() == torvu::io::FileError::Kind::Io ? torvu::io::io_error_text(error.code())
                                                                          : error.to_string());
  }
  // Checked here so that callers can parse the text without meeting broken byte sequences.
  if (!torvu::utf8::is_valid(*text)) return std::unexpected(std::string("stream did not contain valid UTF-8"));
  return std::move(*text);
}

}  // namespace varlen::client::config_file
