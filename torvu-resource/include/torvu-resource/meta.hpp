#pragma once

// The metadata side file that keeps a resource's UUID next to the resource, so that the UUID
// stays the same from run to run and from machine to machine.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "torvu-core/io.hpp"
#include "torvu-core/notation/error.hpp"
#include "torvu-core/task_pool.hpp"
#include "torvu-core/uuid.hpp"
#include "torvu-resource/resource_io.hpp"

namespace torvu {

// The content of a ".meta" side file.
struct ResourceMetadata {
  // The resource's UUID, the key of its registry entry.
  Uuid resource_id;

  friend bool operator==(const ResourceMetadata&, const ResourceMetadata&) = default;

  // A record with a fresh random (version 4) UUID.
  static ResourceMetadata new_with_random_id();

  // "data/textures/wall.png" -> "data/textures/wall.png.meta".
  static std::filesystem::path side_file_path(const std::filesystem::path& resource_path);

  // The 60-byte text the system writes: "(\n    resource_id: \"<uuid>\",\n)".
  std::string to_text() const;

  // Reads a side file: the record name `ResourceMetadata` may stand before "(", fields other
  // than `resource_id` are ignored, a missing `resource_id` is an error and only blanks and
  // comments may follow the record. The bytes must be UTF-8.
  static std::expected<ResourceMetadata, NotationError> from_text(std::string_view text);

  // `from_text` for bytes read from a file, the failure as the file error the refresh reports:
  // "Unable to deserialize the resource metadata. Reason: {}" with the reader's debug text.
  static std::expected<ResourceMetadata, io::FileError> from_bytes(std::string_view bytes);

  // Reads and parses the side file at `path` when the task is driven.
  static Task<std::expected<ResourceMetadata, io::FileError>> load_async(std::filesystem::path path,
                                                                          SharedResourceIo io);
  // Writes the side file at `path`, replacing it atomically, when the task is driven.
  Task<std::expected<void, io::FileError>> save_async(std::filesystem::path path, SharedResourceIo io) const;
};

// The side file of `resource_path` with `extension` appended after the file name's own
// extension: "a/wall.png" -> "a/wall.png.<extension>", "a/notes" -> "a/notes.<extension>",
// "a/file." -> "a/file..<extension>". A path without a final name (empty, or ending in "..")
// comes back unchanged.
std::filesystem::path append_side_file_extension(const std::filesystem::path& resource_path,
                                                 std::string_view extension);

}  // namespace torvu
