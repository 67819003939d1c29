#pragma once

// Saving a file whole or not at all: the content goes to a hidden temporary file beside the
// target, which then takes the target's place by a rename, so that a failed save (a crash, a
// kill, a full disk) leaves either the old content or the new, never a torn or empty file.
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

#include "torvu-core/types.hpp"

namespace torvu::io {

struct ReplaceFileOptions {
  // The new file's permission bits whatever the umask; none: 0666 before the umask.
  std::optional<unsigned> mode;
  // A replaced regular file keeps its own permission bits (they win over `mode`).
  bool keep_permissions = false;
  // An existing file that is not writable is left as it is, as a write in place would leave it.
  bool refuse_read_only = false;
  // The content, and then the rename with the folder's entry, reach the disk before returning.
  bool sync = false;
};

enum class ReplaceFileStep : u8 { Check, Create, Write, Replace };

struct ReplaceFileError {
  ReplaceFileStep step = ReplaceFileStep::Check;
  int error = 0;  // errno
  // The temporary file for Create and Write, the target for Check and Replace.
  std::filesystem::path path;
};

// On failure the temporary file is removed and the target is as it was.
std::expected<void, ReplaceFileError> replace_file(const std::filesystem::path& path,
                                                   std::span<const u8> bytes,
                                                   const ReplaceFileOptions& options = {});
std::expected<void, ReplaceFileError> replace_file(const std::filesystem::path& path, std::string_view text,
                                                   const ReplaceFileOptions& options = {});

}  // namespace torvu::io
