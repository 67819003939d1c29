#pragma once

// `ResourceIo` over the local file system. Stateless: every call goes straight to the
// operating system on the thread that makes it (or drives its task), and any number of
// threads may share one instance. Failed system calls come back as `FileError::Io` with the
// system's error unchanged; only `canonicalize_path` composes messages of its own.
//
// Not final: a test or a tool may override a capability and keep the rest.
#include "torvu-resource/resource_io.hpp"

namespace torvu {

class FsResourceIo : public ResourceIo {
 public:
  bool can_read_directories() const override { return true; }
  bool can_write() const override { return true; }

  Task<Result<Bytes>> load_file(std::filesystem::path path) const override;
  // Creates or truncates the file (0666 before the process mask) and writes every byte;
  // folders are not created.
  Task<Result<void>> write_file(std::filesystem::path path, Bytes bytes) const override;
  Result<void> write_file_sync(const std::filesystem::path& path, std::span<const u8> bytes) const override;
  Result<void> write_file_atomic_sync(const std::filesystem::path& path,
                                      std::span<const u8> bytes) const override;
  // 0777 before the mask; an existing folder is success.
  Result<void> create_dir_all_sync(const std::filesystem::path& path) const override;
  // The system's rename: an existing destination is replaced, no copy across file systems.
  Task<Result<void>> move_file(std::filesystem::path source, std::filesystem::path dest) const override;
  Task<Result<void>> delete_file(std::filesystem::path path) const override;
  Result<void> delete_file_sync(const std::filesystem::path& path) const override;
  // The source must be a regular file (links followed); the destination is created or
  // truncated and gets the source's permission bits.
  Task<Result<void>> copy_file(std::filesystem::path source, std::filesystem::path dest) const override;
  // Relative paths are normalised lexically ("." dropped, ".." removes the previous component,
  // a ".." with nothing before it fails with "Path may not start with .."); absolute paths are
  // resolved through their folder and made relative to the working directory, which they must
  // lie inside.
  Result<std::filesystem::path> canonicalize_path(const std::filesystem::path& path) const override;
  // Children in the order the system lists them, "." and ".." left out, unreadable entries
  // skipped; no descent.
  Task<Result<PathSequence>> read_directory(std::filesystem::path path) const override;
  // Pre-order walk from `path` (depth 0) down to `max_depth`; never fails: whatever cannot be
  // read is skipped, so a missing start yields nothing. Symbolic links below the start are
  // reported, not followed. One folder is open at a time.
  Task<Result<PathSequence>> walk_directory(std::filesystem::path path, usize max_depth) const override;
  // A reader with an 8 KiB buffer over the file opened read-only.
  Task<Result<std::unique_ptr<FileReader>>> file_reader(std::filesystem::path path) const override;
  // Refuses names holding "/" or NUL; an empty name is valid.
  bool is_valid_file_name(std::string_view name) const override;
  Task<bool> exists(std::filesystem::path path) const override;
  bool exists_sync(const std::filesystem::path& path) const override;
  Task<bool> is_file(std::filesystem::path path) const override;
  Task<bool> is_dir(std::filesystem::path path) const override;
};

}  // namespace torvu
