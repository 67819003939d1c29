/*
 * Writes the bytes to a temporary file in the target's folder and then renames it over the target,
 * so a reader finds either the old content or the new, never half of it. The same folder keeps the
 * rename within one file system. On an early return the Temporary closes and removes what was
 * made.
 */
#include "torvu-core/replace_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "torvu-core/os_random.hpp"

namespace torvu::io {

namespace replace_file_cpp {

// Closes the descriptor and removes the temporary file unless it took the target's place.
struct Temporary {
  std::filesystem::path path;
  int fd = -1;
  // Set only once open has succeeded, so a file that another writer owns under the same name is
  // not unlinked.
  bool created = false;
  bool kept = false;
  ~Temporary() {
    if (fd >= 0) ::close(fd);
    if (created && !kept) ::unlink(path.c_str());
  }
};

// A bare name such as "a.txt" has no parent, and an empty path could not be opened as a folder.
std::filesystem::path folder_of(const std::filesystem::path& path) {
  return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

// A fresh, hidden name beside the target: two writers never share a temporary file.
std::filesystem::path temporary_name(const std::filesystem::path& path) {
  std::array<u8, 8> random{};
  fill_os_random(random);
  u64 suffix = 0;
  for (u8 b : random) suffix = (suffix << 8) | b;
  return folder_of(path) / fmt::format(".{}.{:016x}.tmp", path.filename().string(), suffix);
}

}  // namespace replace_file_cpp

std::expected<void, ReplaceFileError> replace_file(const std::filesystem::path& path,
                                                   std::span<const u8> bytes,
                                                   const ReplaceFileOptions& options) {
  using replace_file_cpp::Temporary;
  // Reads errno while building the error, before the Temporary's destructor makes calls that could
  // change it.
  const auto fail = [](ReplaceFileStep step, const std::filesystem::path& at) {
    return std::unexpected(ReplaceFileError{step, errno, at});
  };
  // Rename asks for write access to the folder, not the file, so it would replace a read-only
  // target without this check.
  if (options.refuse_read_only && ::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0)
    return fail(ReplaceFileStep::Check, path);

  Temporary temp;
  constexpr int kAttempts = 8;
  for (int i = 0; i < kAttempts && temp.fd < 0; ++i) {
    temp.path = replace_file_cpp::temporary_name(path);
    temp.fd = ::open(temp.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // Only a name already taken is worth another try with a new suffix.
    if (temp.fd < 0 && errno != EEXIST) break;
  }
  if (temp.fd < 0) return fail(ReplaceFileStep::Create, temp.path);
  temp.created = true;
  // An existing regular file's permissions win over the given mode. The fchmod below applies them
  // exactly, whereas the mode given to open is reduced by the umask.
  std::optional<unsigned> mode = options.mode;
  if (struct stat existing{};
      options.keep_permissions && ::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
    mode = existing.st_mode & 07777;
  if (mode && ::fchmod(temp.fd, *mode) != 0) return fail(ReplaceFileStep::Create, temp.path);

  usize written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(temp.fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return fail(ReplaceFileStep::Write, temp.path);
    }
    written += static_cast<usize>(n);
  }
  if (options.sync && ::fsync(temp.fd) != 0) return fail(ReplaceFileStep::Write, temp.path);
  // Gives up the descriptor before closing it, so the destructor cannot close that number a second
  // time.
  const int fd = std::exchange(temp.fd, -1);
  if (::close(fd) != 0) return fail(ReplaceFileStep::Write, temp.path);
  if (::rename(temp.path.c_str(), path.c_str()) != 0) return fail(ReplaceFileStep::Replace, path);
  temp.kept = true;
  // Syncing the folder makes the rename itself last through a crash. Failure here is not reported,
  // as the target is already replaced.
  if (options.sync) {
    const int dir = ::open(replace_file_cpp::folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
  }
  return {};
}

std::expected<void, ReplaceFileError> replace_file(const std::filesystem::path& path, std::string_view text,
                                                   const ReplaceFileOptions& options) {
  return replace_file(path, std::span<const u8>(reinterpret_cast<const u8*>(text.data()), text.size()),
                      options);
}

}  // namespace torvu::io
