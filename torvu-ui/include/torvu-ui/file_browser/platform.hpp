#pragma once

// What the file widgets ask of the system, each behind an interface so that tests and hosts can
// give their own: a file-system watcher that calls a handler on a thread of its own, the user's
// standard folders, and the mounted disks.
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "torvu-core/file_system_watcher.hpp"

namespace torvu {

struct FsWatchEvent {
  enum class Kind : u8 { Create, Remove, Modify, Access, Other };
  Kind kind = Kind::Other;
  std::vector<std::filesystem::path> paths;
  // Events were lost: everything below the watched directory must be read again.
  bool rescan = false;
};

// Called on the watcher's thread, once per event or error.
using FsWatchHandler = std::function<void(std::expected<FsWatchEvent, WatcherError>)>;

class FsWatcher {
 public:
  virtual ~FsWatcher() = default;
  virtual std::expected<void, WatcherError> watch(const std::filesystem::path& directory, bool recursive) = 0;
  virtual std::expected<void, WatcherError> unwatch(const std::filesystem::path& directory) = 0;
};

using FsWatcherFactory = std::function<std::expected<std::unique_ptr<FsWatcher>, WatcherError>(FsWatchHandler)>;

struct StandardFolders {
  std::filesystem::path home;
  std::optional<std::filesystem::path> desktop;
};

class UserFolders {
 public:
  virtual ~UserFolders() = default;
  // None when the home folder cannot be found.
  virtual std::optional<StandardFolders> folders() const = 0;
};

struct Disk {
  std::filesystem::path mount_point;
};

class DisksProvider {
 public:
  virtual ~DisksProvider() = default;
  // In the system's order; empty when the system cannot tell.
  virtual std::vector<Disk> disks() const = 0;
};

// The three together, as a file browser holds them.
struct FileBrowserPlatform {
  FsWatcherFactory make_watcher;
  std::shared_ptr<const UserFolders> user_folders;
  std::shared_ptr<const DisksProvider> disks;

  // inotify, $HOME and the XDG folders, /proc/self/mounts: one shared instance.
  static const std::shared_ptr<const FileBrowserPlatform>& system();
};

// ---- The system's layers, and the pure parts of them -------------------------------------------

// A watcher over `FileSystemWatcher`, one per watched directory; unwatching drops that one.
std::expected<std::unique_ptr<FsWatcher>, WatcherError> make_system_fs_watcher(FsWatchHandler handler);

// The user's folders from the environment and the password database.
class SystemUserFolders final : public UserFolders {
 public:
  std::optional<StandardFolders> folders() const override;
};

// The disks of /proc/self/mounts.
class SystemDisks final : public DisksProvider {
 public:
  std::vector<Disk> disks() const override;
};

// The mount points of a mounts table (the /proc/self/mounts format) whose source lies under
// "/dev/", in file order, with the table's octal escapes (\040 for a blank) undone.
std::vector<Disk> parse_mounts(std::string_view table);
// The desktop folder named by XDG_DESKTOP_DIR in a user-dirs.dirs text ("$HOME/..." or an
// absolute path), or none.
std::optional<std::filesystem::path> parse_user_dirs_desktop(std::string_view text,
                                                             const std::filesystem::path& home);
// The home folder: `$HOME` when set and not empty, else the password database's entry.
std::optional<std::filesystem::path> find_home_folder();

}  // namespace torvu
