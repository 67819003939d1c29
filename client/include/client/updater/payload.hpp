#pragma once

// The steps of an install, each on its own: the lock on the install root, the streamed and
// checked download, the extraction with its entry checks, the check of the new installation, the
// swap with its rollback and the relaunch. `download_and_install` runs them in this order.
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <utility>
#include <vector>

#include "client/updater/updater.hpp"

namespace varlen::client::updater {

// A non-blocking exclusive flock on the install root, held by an install from before the staging
// folder is cleared until just before the relaunch. The descriptor is not inherited.
class InstallLock {
 public:
  // Failure: "another update is running in {}" when held elsewhere, else "locking {}: {}".
  static std::expected<InstallLock, std::string> try_acquire(const std::filesystem::path& root);

  InstallLock(InstallLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  InstallLock& operator=(InstallLock&& other) noexcept;
  InstallLock(const InstallLock&) = delete;
  InstallLock& operator=(const InstallLock&) = delete;
  ~InstallLock() { release(); }

  void release();

 private:
  explicit InstallLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// Streams the payload at `url` into `file` (created with 0o666 before the umask) while hashing
// it: progress at most once per 1,000,000 bytes and once per tenth of the payload, the request
// stopped as soon as more than `manifest.bytes` arrived, then the size and the checksum compared.
// On any failure the file is removed.
std::expected<void, std::string> download_payload(std::string_view url, const Manifest& manifest,
                                                  const std::filesystem::path& file,
                                                  const ProgressSink& progress,
                                                  const UpdateTransport& transport);

// Removes `path` with everything below it, whatever its depth (a few descriptors, never one per
// level) and whatever the modes of its folders (each is opened to its owner first). A link is
// removed, never followed; a path that does not exist is no error.
std::error_code remove_tree(const std::filesystem::path& path);

// Whether the file system of `folder` has room for `bytes` more; failure: "not enough free space
// at {}: …" or "checking free space at {}: {}".
std::expected<void, std::string> check_free_space(const std::filesystem::path& folder, u64 bytes);

// The checks every zip entry passes, in archive order, before anything is written for it. Paths
// are the entry's names inside the zip, '/'-separated. An accepted entry is relative, has no ".."
// part and lies neither at nor below a link an earlier entry made. A link's target is relative
// and, resolved from the link's folder, stays inside the top folder the link is installed with
// (`linux/`), passing through no other link. A payload is a program and its data: an entry nested
// deeper than `kMaxDepth` folders, or more than `kMaxEntries` entries, is refused.
class PayloadEntryCheck {
 public:
  enum class Kind { File, Directory, Symlink, Other };
  static constexpr usize kMaxDepth = 32;
  static constexpr usize kMaxEntries = 65536;

  // The entry's path with empty and "." parts dropped ("" for the target folder itself), or the
  // reason it is refused.
  std::expected<std::string, std::string> check(std::string_view path, Kind kind,
                                                std::string_view link_target = {});

 private:
  std::unordered_set<std::string> links_;   // normalised paths of the links accepted so far
  std::unordered_set<std::string> walked_;  // folders the accepted links' targets pass through
  usize entries_ = 0;                       // checked so far
};

// Extracts the zip `zip` into `target` (created): folders (0755), files (0755 when the zip marks
// them executable, else 0644: nothing setuid or writable by others), relative links that stay inside; nothing
// is ever written through a link, and more than `size_cap` extracted bytes stop it. Failures: "opening
// payload: {}", "reading payload: {}", "extracting payload: {}".
std::expected<void, std::string> extract_payload(const std::filesystem::path& zip,
                                                 const std::filesystem::path& target, u64 size_cap);

// The extracted payload's `linux/` folder, once it is a real folder holding no reserved entry and
// a regular file named `executable_name`.
std::expected<std::filesystem::path, std::string> check_new_installation(
    const std::filesystem::path& extract_dir, std::string_view executable_name);

// Whether every rename of the swap is allowed: the root, and each folder that would move in or
// aside, writable. Failure: "cannot install: {}: {}" with the path and the system error.
std::expected<void, std::string> check_swap_possible(const std::filesystem::path& root,
                                                     const std::filesystem::path& new_dir);

using RenameFn =
    std::function<std::error_code(const std::filesystem::path& from, const std::filesystem::path& to)>;
std::error_code rename_path(const std::filesystem::path& from, const std::filesystem::path& to);

// Moves each entry of `new_dir` into `root`, the root's entry of the same name first into
// `root/.varlen-old`. On a failure every entry moved so far goes back, the new ones placed are
// removed, and the program stops through the fatal handler with the step's message.
void swap_into_place(const std::filesystem::path& root, const std::filesystem::path& new_dir,
                     const RenameFn& rename = rename_path);

// Starts `executable` with `args` in `working_dir`, the environment plus VARLEN_UPDATED=1; returns
// its process id, or the system's error text.
std::expected<int, std::string> spawn_relaunch(const std::filesystem::path& executable,
                                               const std::vector<std::string>& args,
                                               const std::filesystem::path& working_dir);
// Waits for `pid`; its exit status, or 128 + the signal that ended it.
int wait_for_exit(int pid);

}  // namespace varlen::client::updater
