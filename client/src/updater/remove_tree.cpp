// Removal of the update folders. A payload decides their shape, so the walk may meet any depth and
// any mode: it keeps a handful of folders open (never one descriptor per level), climbs back
// through "..", checked against the folder it came down from, and opens every folder to its
// owner before it lists and empties it.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "client/updater/payload.hpp"

namespace varlen::client::updater {

namespace fs = std::filesystem;

namespace {

// Folders further up than this are closed and opened again through ".." when the walk returns.
constexpr usize kOpenFoldersKept = 16;
constexpr mode_t kOwnerAll = S_IRWXU;

struct Level {
  std::string name;  // in the folder above; empty for the top
  dev_t dev = 0;
  ino_t ino = 0;
  DIR* listing = nullptr;  // none while closed to save descriptors
};

std::error_code errno_code(int error) { return std::error_code(error, std::system_category()); }

// Opens a folder for listing, first making it readable, writable and searchable by its owner.
std::expected<int, std::error_code> open_folder(int parent, const char* name, const struct stat& st) {
  if ((st.st_mode & kOwnerAll) != kOwnerAll &&
      ::fchmodat(parent, name, (st.st_mode & 07777) | kOwnerAll, 0) != 0)
    return std::unexpected(errno_code(errno));
  const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::unexpected(errno_code(errno));
  return fd;
}

std::expected<DIR*, std::error_code> list_fd(int fd) {
  DIR* listing = ::fdopendir(fd);
  if (listing == nullptr) {
    const int error = errno;
    ::close(fd);
    return std::unexpected(errno_code(error));
  }
  return listing;
}

void close_level(Level& level) {
  if (level.listing != nullptr) ::closedir(level.listing);
  level.listing = nullptr;
}

}  // namespace

std::error_code remove_tree(const fs::path& path) {
  struct stat top {};
  if (::lstat(path.c_str(), &top) != 0) return errno == ENOENT ? std::error_code() : errno_code(errno);
  if (!S_ISDIR(top.st_mode)) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return errno_code(errno);
    return {};
  }

  std::vector<Level> stack;
  const auto fail = [&stack](std::error_code ec) {
    for (Level& level : stack) close_level(level);
    return ec;
  };
  {
    std::expected<int, std::error_code> fd = open_folder(AT_FDCWD, path.c_str(), top);
    if (!fd) return fd.error();
    std::expected<DIR*, std::error_code> listing = list_fd(*fd);
    if (!listing) return listing.error();
    stack.push_back(Level{{}, top.st_dev, top.st_ino, *listing});
  }

  while (!stack.empty()) {
    Level& here = stack.back();
    if (here.listing == nullptr) return fail(errno_code(EBADF));
    const int here_fd = ::dirfd(here.listing);
    errno = 0;
    const dirent* entry = ::readdir(here.listing);
    if (entry != nullptr) {
      const std::string_view name(entry->d_name);
      if (name == "." || name == "..") continue;
      struct stat st {};
      if (::fstatat(here_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) continue;
        return fail(errno_code(errno));
      }
      if (!S_ISDIR(st.st_mode)) {
        if (::unlinkat(here_fd, entry->d_name, 0) != 0 && errno != ENOENT) return fail(errno_code(errno));
        continue;
      }
      std::expected<int, std::error_code> fd = open_folder(here_fd, entry->d_name, st);
      if (!fd) return fail(fd.error());
      std::expected<DIR*, std::error_code> listing = list_fd(*fd);
      if (!listing) return fail(listing.error());
      stack.push_back(Level{std::string(name), st.st_dev, st.st_ino, *listing});
      if (stack.size() > kOpenFoldersKept) close_level(stack[stack.size() - kOpenFoldersKept - 1]);
      continue;
    }
    if (errno != 0) return fail(errno_code(errno));

    // `here` is empty: remove it from the folder above, opened again through ".." when closed.
    if (stack.size() == 1) {
      close_level(here);
      stack.pop_back();
      if (::rmdir(path.c_str()) != 0 && errno != ENOENT) return errno_code(errno);
      return {};
    }
    Level& above = stack[stack.size() - 2];
    if (above.listing == nullptr) {
      const int fd = ::openat(here_fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0) return fail(errno_code(errno));
      struct stat st {};
      if (::fstat(fd, &st) != 0 || st.st_dev != above.dev || st.st_ino != above.ino) {
        ::close(fd);
        return fail(errno_code(ESTALE));  // moved while the walk was below it
      }
      std::expected<DIR*, std::error_code> listing = list_fd(fd);
      if (!listing) return fail(listing.error());
      above.listing = *listing;
    }
    const std::string name = std::move(here.name);
    close_level(here);
    stack.pop_back();
    if (::unlinkat(::dirfd(stack.back().listing), name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
      return fail(errno_code(errno));
  }
  return {};
}

}  // namespace varlen::client::updater
