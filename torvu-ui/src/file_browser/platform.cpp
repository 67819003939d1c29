/*
 * Connects the file browser to the operating system: change notifications for directories, the
 * mounted disks, and the user's home and desktop folders. The two text parsers work on strings
 * alone, and the classes around them read the files and pass the text in. A file that cannot be
 * read arrives as empty text, which gives an empty disk list or moves the desktop lookup on to its
 * next fallback, while the watcher reports failure through std::expected.
 * FileBrowserPlatform::system joins the three services into one shared object.
 */
#include "torvu-ui/file_browser/platform.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "torvu-ui/file_browser/path_text.hpp"

namespace torvu {

namespace platform_cpp {

// Modified with rescan set turns into Other instead of Modify, so a handler that reacts to plain
// content changes does not take it for one. Created and Removed keep their kind and carry the flag
// beside it.
FsWatchEvent translate(FileSystemEvent event) {
  FsWatchEvent out;
  out.rescan = event.rescan;
  switch (event.kind) {
    case FileSystemEvent::Kind::Created:
      out.kind = FsWatchEvent::Kind::Create;
      break;
    case FileSystemEvent::Kind::Removed:
      out.kind = FsWatchEvent::Kind::Remove;
      break;
    case FileSystemEvent::Kind::Modified:
      out.kind = event.rescan ? FsWatchEvent::Kind::Other : FsWatchEvent::Kind::Modify;
      break;
  }
  out.paths.push_back(std::move(event.path));
  return out;
}

// Holds one FileSystemWatcher for each successful watch call. The handler sits behind a shared_ptr
// that every callback copies, so it stays alive as long as a callback that could still call it.
class SystemFsWatcher final : public FsWatcher {
 public:
  explicit SystemFsWatcher(FsWatchHandler handler) : handler_(std::make_shared<FsWatchHandler>(std::move(handler))) {}

  // A directory watched twice gets two entries, and one unwatch removes the first of them. On
  // failure no entry is stored.
  std::expected<void, WatcherError> watch(const std::filesystem::path& directory, bool recursive) override {
    auto made = FileSystemWatcher::create_with_handler(
        directory, recursive, [handler = handler_](FileSystemEvent event) { (*handler)(translate(std::move(event))); });
    if (!made) return std::unexpected(made.error());
    watches_.push_back(Watch{directory, std::move(*made)});
    return {};
  }

  // The kernel watches of one directory cannot be taken out of a running watcher's tree: the
  // watcher that holds them is dropped, which ends them all.
  std::expected<void, WatcherError> unwatch(const std::filesystem::path& directory) override {
    for (auto it = watches_.begin(); it != watches_.end(); ++it) {
      if (!same_path_components(it->directory, directory)) continue;
      watches_.erase(it);
      return {};
    }
    return std::unexpected(WatcherError{fmt::format("Not watched: {}", path_text(directory))});
  }

 private:
  struct Watch {
    std::filesystem::path directory;
    std::shared_ptr<FileSystemWatcher> watcher;
  };
  std::shared_ptr<FsWatchHandler> handler_;
  std::vector<Watch> watches_;
};

// Streams to the end instead of asking for the size first, because files under /proc report a size
// of zero. A file that cannot be opened gives the same empty string as an empty file.
std::string read_whole_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return std::move(bytes).str();
}

// "\040" and the like back to their bytes; anything else stays as written.
std::string undo_octal_escapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The bounds check sits in here, so an escape cut off by the end of the text is copied as it
    // stands.
    const auto octal = [&](std::size_t at) { return at < text.size() && text[at] >= '0' && text[at] <= '7'; };
    if (text[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
      const int value = (text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0');
      // Three octal digits can reach 511. "\040" gives 0*64 + 4*8 + 0 = 32, a space, while "\777"
      // does not fit a byte and stays as its four characters.
      if (value < 256) {
        out.push_back(static_cast<char>(value));
        i += 3;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace platform_cpp

std::expected<std::unique_ptr<FsWatcher>, WatcherError> make_system_fs_watcher(FsWatchHandler handler) {
  return std::make_unique<platform_cpp::SystemFsWatcher>(std::move(handler));
}

const std::shared_ptr<const FileBrowserPlatform>& FileBrowserPlatform::system() {
  // A function-local static is built on the first call, and once even if several threads arrive
  // together.
  static const std::shared_ptr<const FileBrowserPlatform> platform = std::make_shared<FileBrowserPlatform>(
      FileBrowserPlatform{&make_system_fs_watcher, std::make_shared<SystemUserFolders>(),
                          std::make_shared<SystemDisks>()});
  return platform;
}

// Reads one mount per line, with the source and the mount point as the first two space-separated
// fields. A "tmpfs /run ..." line is skipped because its source is not under /dev/.
std::vector<Disk> parse_mounts(std::string_view table) {
  std::vector<Disk> disks;
  std::size_t at = 0;
  while (at < table.size()) {
    std::size_t end = table.find('\n', at);
    if (end == std::string_view::npos) end = table.size();
    const std::string_view line = table.substr(at, end - at);
    at = end + 1;
    const std::size_t first_blank = line.find(' ');
    if (first_blank == std::string_view::npos) continue;
    const std::string_view source = line.substr(0, first_blank);
    std::size_t point_end = line.find(' ', first_blank + 1);
    if (point_end == std::string_view::npos) point_end = line.size();
    const std::string_view point = line.substr(first_blank + 1, point_end - first_blank - 1);
    if (!source.starts_with("/dev/") || point.empty()) continue;
    // Unescaping must follow the split: "/mnt/my\040disk" is one field, and decoding it earlier
    // would end the mount point at "/mnt/my".
    disks.push_back(Disk{platform_cpp::undo_octal_escapes(point)});
  }
  return disks;
}

std::vector<Disk> SystemDisks::disks() const { return parse_mounts(platform_cpp::read_whole_file("/proc/self/mounts")); }

// The first line that carries the key decides. If its value is neither absolute nor based on
// $HOME, the result is empty and later lines are not tried.
std::optional<std::filesystem::path> parse_user_dirs_desktop(std::string_view text, const std::filesystem::path& home) {
  constexpr std::string_view kKey = "XDG_DESKTOP_DIR=";
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (!line.starts_with(kKey)) continue;
    std::string_view value = line.substr(kKey.size());
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r')) value.remove_suffix(1);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    std::string unescaped;
    for (std::size_t i = 0; i < value.size(); ++i) {
      // A backslash gives way to the character after it; one at the very end of the value is kept.
      if (value[i] == '\\' && i + 1 < value.size()) ++i;
      unescaped.push_back(value[i]);
    }
    const std::string_view v = unescaped;
    if (v == "$HOME") return home;
    // Six characters drop "$HOME/" with its slash. Were the slash left on, the right side would be
    // an absolute path and would replace home instead of extending it.
    if (v.starts_with("$HOME/")) return home / std::string(v.substr(6));
    if (v.starts_with('/')) return std::filesystem::path(std::string(v));
    return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> find_home_folder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') return std::filesystem::path(home);
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf returns -1 when the system sets no fixed limit.
  if (size <= 0) size = 16384;
  std::vector<char> buffer(static_cast<std::size_t>(size));
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr || found->pw_dir[0] == '\0') {
    return std::nullopt;
  }
  // pw_dir points into buffer, so the path has to copy the text before this function returns.
  return std::filesystem::path(found->pw_dir);
}

std::optional<StandardFolders> SystemUserFolders::folders() const {
  std::optional<std::filesystem::path> home = find_home_folder();
  if (!home) return std::nullopt;
  StandardFolders out{*home, std::nullopt};
  std::filesystem::path config = *home / ".config";
  // A relative XDG_CONFIG_HOME is ignored and ~/.config stays in use.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') config = xdg;
  out.desktop = parse_user_dirs_desktop(platform_cpp::read_whole_file(config / "user-dirs.dirs"), *home);
  if (!out.desktop) {
    std::error_code error;
    // The fallback is taken only if the folder exists, and the error_code overload turns a failed
    // lookup into "no desktop" instead of an exception.
    if (std::filesystem::is_directory(*home / "Desktop", error)) out.desktop = *home / "Desktop";
  }
  return out;
}

}  // namespace torvu
