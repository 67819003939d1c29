// Removal of the update folders. A payload decides their shape, so the walk may meet any depth and
// any mode: it keeps a handful of folders open (never one descriptor per level), climbs back
// through "..", checked against the folder it came down from, and opens every folder to its
// owner before it lists and empties it. Folders are opened without following links and their
// modes changed through the descriptor, never by name: a link put in place of a folder between
// its stat and its open is removed as the link it is, and nothing outside the tree changes.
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

// What a folder's owner is given before it is listed and emptied: every right, and never the
// set-user, set-group or sticky bits, whatever the payload left there.
mode_t owner_mode(const struct stat& st) { return (st.st_mode & 0777) | kOwnerAll; }

// A folder opened for listing, and what it is.
struct OpenFolder {
  int fd = -1;
  struct stat st {};
};

// Opens the folder `name` in `parent` for listing, never through a link (ELOOP or ENOTDIR when
// the entry is not a folder, or not any more), and gives its owner every right through the
// descriptor: what the name points to after the open never matters.
std::expected<OpenFolder, std::error_code> open_folder(int parent, const char* name) {
  OpenFolder open;
  open.fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (open.fd < 0 && errno == EACCES) {
    // Closed to reading by its owner: held as a place only, its mode changed through the
    // descriptor's entry in /proc (a place takes no fchmod), then opened through the place.
    const int place = ::openat(parent, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (place < 0) return std::unexpected(errno_code(errno));
    struct stat st {};
    const std::string through = "/proc/self/fd/" + std::to_string(place);
    if (::fstat(place, &st) != 0 || ::chmod(through.c_str(), owner_mode(st)) != 0) {
      const int error = errno;
      ::close(place);
      return std::unexpected(errno_code(error));
    }
    open.fd = ::openat(place, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int error = errno;
    ::close(place);
    errno = error;
  }
  if (open.fd < 0) return std::unexpected(errno_code(errno));
  if (::fstat(open.fd, &open.st) != 0 ||
      ((open.st.st_mode & kOwnerAll) != kOwnerAll && ::fchmod(open.fd, owner_mode(open.st)) != 0)) {
    const int error = errno;
    ::close(open.fd);
    return std::unexpected(errno_code(error));
  }
  return open;
}

// The entry was a folder when it was read but is something else now (a link put in its place).
bool no_folder_any_more(const std::error_code& ec) {
  return ec == errno_code(ELOOP) || ec == errno_code(ENOTDIR);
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

// One entry of the folder on top of `stack`, by its name in `here_fd`: anything but a folder is
// removed; a folder is opened and pushed, to be emptied next, unless it turned into something else
// since its stat (then that is removed).
std::error_code take_entry(std::vector<Level>& stack, int here_fd, const char* name) {
  struct stat st {};
  if (::fstatat(here_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? std::error_code() : errno_code(errno);
  const auto remove_entry = [&] {
    return ::unlinkat(here_fd, name, 0) == 0 || errno == ENOENT ? std::error_code() : errno_code(errno);
  };
  if (!S_ISDIR(st.st_mode)) return remove_entry();
  std::expected<OpenFolder, std::error_code> folder = open_folder(here_fd, name);
  if (!folder && no_folder_any_more(folder.error())) return remove_entry();
  if (!folder) return folder.error();
  std::expected<DIR*, std::error_code> listing = list_fd(folder->fd);
  if (!listing) return listing.error();
  stack.push_back(Level{std::string(name), folder->st.st_dev, folder->st.st_ino, *listing});
  if (stack.size() > kOpenFoldersKept) close_level(stack[stack.size() - kOpenFoldersKept - 1]);
  return {};
}

// The folder above an emptied one, listed again through ".." when it was closed, once its device
// and inode show it is still the folder the walk came down from.
std::error_code reopen_above(Level& above, int here_fd) {
  if (above.listing != nullptr) return {};
  const int fd = ::openat(here_fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno_code(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_dev != above.dev || st.st_ino != above.ino) {
    ::close(fd);
    return errno_code(ESTALE);  // moved while the walk was below it
  }
  std::expected<DIR*, std::error_code> listing = list_fd(fd);
  if (!listing) return listing.error();
  above.listing = *listing;
  return {};
}

}  // namespace

std::error_code remove_tree(const fs::path& path) {
  const auto remove_entry = [&path] {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return errno_code(errno);
    return std::error_code();
  };
  struct stat top {};
  if (::fstatat(AT_FDCWD, path.c_str(), &top, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? std::error_code() : errno_code(errno);
  if (!S_ISDIR(top.st_mode)) return remove_entry();

  std::vector<Level> stack;
  const auto fail = [&stack](std::error_code ec) {
    for (Level& level : stack) close_level(level);
    return ec;
  };
  {
    std::expected<OpenFolder, std::error_code> folder = open_folder(AT_FDCWD, path.c_str());
    if (!folder) return no_folder_any_more(folder.error()) ? remove_entry() : folder.error();
    std::expected<DIR*, std::error_code> listing = list_fd(folder->fd);
    if (!listing) return listing.error();
    stack.push_back(Level{{}, folder->st.st_dev, folder->st.st_ino, *listing});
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
      if (const std::error_code ec = take_entry(stack, here_fd, entry->d_name)) return fail(ec);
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
    if (const std::error_code ec = reopen_above(stack[stack.size() - 2], here_fd)) return fail(ec);
    const std::string name = std::move(here.name);
    close_level(here);
    stack.pop_back();
    if (::unlinkat(::dirfd(stack.back().listing), name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
      return fail(errno_code(errno));
  }
  return {};
}

}  // namespace varlen::client::updater
