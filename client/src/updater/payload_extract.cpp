// Extraction of the payload zip. libarchive only reads: every folder, file and link is made here
// with *at calls on descriptors opened with O_NOFOLLOW, so no write ever passes through a link,
// whatever the entries say, and the checks of `PayloadEntryCheck` refuse the rest first.
#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "client/updater/payload.hpp"

namespace varlen::client::updater {

namespace fs = std::filesystem;

namespace {

std::vector<std::string_view> split_entry_path(std::string_view path) {
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    const usize slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    if (!part.empty() && part != ".") parts.push_back(part);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return parts;
}

std::string join_entry_path(const std::vector<std::string_view>& parts, usize count) {
  std::string out;
  for (usize i = 0; i < count; ++i) {
    if (i > 0) out += '/';
    out += parts[i];
  }
  return out;
}

// A hostile path may run to kilobytes; the error shows its start, cut on a character boundary.
std::string shown_entry_path(std::string_view path) {
  constexpr usize kShownBytes = 96;
  if (path.size() <= kShownBytes) return std::string(path);
  usize end = kShownBytes;
  while (end > 0 && (static_cast<unsigned char>(path[end]) & 0xC0) == 0x80) --end;
  return std::string(path.substr(0, end)) + "…";
}

std::string errno_text(int error) { return std::error_code(error, std::system_category()).message(); }

class ExtractFd {
 public:
  explicit ExtractFd(int fd = -1) : fd_(fd) {}
  ExtractFd(ExtractFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  ExtractFd& operator=(ExtractFd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ExtractFd(const ExtractFd&) = delete;
  ExtractFd& operator=(const ExtractFd&) = delete;
  ~ExtractFd() { reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  // Closes and reports the error a delayed write may only show now.
  int close_checked() {
    const int rc = ::close(std::exchange(fd_, -1));
    return rc == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

struct ArchiveReadDeleter {
  void operator()(archive* a) const { archive_read_free(a); }
};

std::string archive_text(archive* a) {
  const char* text = archive_error_string(a);
  return text != nullptr ? std::string(text) : std::string("unknown zip error");
}

// Opens (and creates where missing) each folder of `parts` but the last, never following a link.
std::expected<ExtractFd, std::string> open_entry_parent(int root_fd,
                                                        const std::vector<std::string_view>& parts,
                                                        std::string_view entry) {
  ExtractFd dir(::dup(root_fd));
  if (!dir.valid()) return std::unexpected(fmt::format("{}: {}", entry, errno_text(errno)));
  for (usize i = 0; i + 1 < parts.size(); ++i) {
    const std::string name(parts[i]);
    int fd = ::openat(dir.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
      if (::mkdirat(dir.get(), name.c_str(), 0755) != 0 && errno != EEXIST) {
        return std::unexpected(fmt::format("{}: {}", entry, errno_text(errno)));
      }
      fd = ::openat(dir.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0) {
      const int error = errno;
      if (error == ELOOP || error == ENOTDIR) {
        return std::unexpected(fmt::format("{}: {} is not a folder", entry, join_entry_path(parts, i + 1)));
      }
      return std::unexpected(fmt::format("{}: {}", entry, errno_text(error)));
    }
    dir = ExtractFd(fd);
  }
  return dir;
}

}  // namespace

// ---- Entry checks ------------------------------------------------------------------------------

std::expected<std::string, std::string> PayloadEntryCheck::check(std::string_view path, Kind kind,
                                                                 std::string_view link_target) {
  if (++entries_ > kMaxEntries) return std::unexpected(fmt::format("more than {} entries", kMaxEntries));
  if (kind == Kind::Other) return std::unexpected(fmt::format("{} is not a file, folder or link", path));
  if (path.empty() || path.front() == '/')
    return std::unexpected(fmt::format("{} is not a relative path", path));
  const std::vector<std::string_view> parts = split_entry_path(path);
  if (std::ranges::find(parts, std::string_view("..")) != parts.end()) {
    return std::unexpected(fmt::format("{} leaves the payload", path));
  }
  if (parts.empty()) {
    if (kind == Kind::Directory) return std::string();
    return std::unexpected(fmt::format("{} has no name", path));
  }
  if (parts.size() > kMaxDepth) {
    return std::unexpected(
        fmt::format("{} is nested deeper than {} folders", shown_entry_path(path), kMaxDepth));
  }
  const std::string normalised = join_entry_path(parts, parts.size());

  // Nothing at or below a link made earlier: writing there would follow it.
  for (usize depth = 1; depth <= parts.size(); ++depth) {
    const std::string prefix = join_entry_path(parts, depth);
    if (links_.contains(prefix))
      return std::unexpected(fmt::format("{} lies under the link {}", path, prefix));
  }

  if (kind == Kind::Symlink) {
    const auto outside = [&] {
      return fmt::format("link {} points outside the payload: {}", path, link_target);
    };
    if (link_target.empty() || link_target.front() == '/') return std::unexpected(outside());
    // A link may not be made where an earlier link's target passes through: that target was
    // resolved lexically, as if the folder there were real.
    if (walked_.contains(normalised)) {
      return std::unexpected(fmt::format("{} replaces a folder a link passes through", path));
    }
    // Resolved from the link's folder, never above the top folder it is installed with.
    std::vector<std::string_view> at(parts.begin(), parts.end() - 1);
    const usize floor = parts.size() >= 2 ? 1 : 0;
    const std::vector<std::string_view> steps = split_entry_path(link_target);
    std::vector<std::string> passed;
    for (usize i = 0; i < steps.size(); ++i) {
      if (steps[i] == "..") {
        if (at.size() <= floor) return std::unexpected(outside());
        at.pop_back();
        continue;
      }
      at.push_back(steps[i]);
      // The last step may name a link (checked on its own); every other one must be a folder.
      if (i + 1 == steps.size()) break;
      std::string here = join_entry_path(at, at.size());
      if (links_.contains(here) || here == normalised) {
        return std::unexpected(fmt::format("link {} passes through a link: {}", path, link_target));
      }
      passed.push_back(std::move(here));
    }
    for (std::string& folder : passed) walked_.insert(std::move(folder));
    links_.insert(normalised);
  }
  return normalised;
}

namespace {

// What an entry is; a hard link, a device or anything else is `Other`, which the check refuses.
PayloadEntryCheck::Kind entry_kind(archive_entry* entry) {
  if (archive_entry_hardlink(entry) != nullptr) return PayloadEntryCheck::Kind::Other;
  switch (archive_entry_filetype(entry)) {
    case AE_IFREG:
      return PayloadEntryCheck::Kind::File;
    case AE_IFDIR:
      return PayloadEntryCheck::Kind::Directory;
    case AE_IFLNK:
      return PayloadEntryCheck::Kind::Symlink;
    default:
      return PayloadEntryCheck::Kind::Other;
  }
}

// A link entry's target, empty when the zip gives none.
const char* link_target_of(archive_entry* entry) {
  const char* link = archive_entry_symlink(entry);
  if (link == nullptr) link = archive_entry_symlink_utf8(entry);
  return link != nullptr ? link : "";
}

// A folder entry: made, or found already a folder (a file's path may have made it).
std::expected<void, std::string> make_folder(int parent, const std::string& leaf, std::string_view path) {
  if (::mkdirat(parent, leaf.c_str(), 0755) == 0) return {};
  struct stat st {};
  if (errno != EEXIST || ::fstatat(parent, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode))
    return std::unexpected(
        fmt::format("{}: {}", path, errno == EEXIST ? "exists and is not a folder" : errno_text(errno)));
  return {};
}

std::expected<void, std::string> make_link(int parent, const std::string& leaf, const char* target,
                                           std::string_view path) {
  if (::symlinkat(target, parent, leaf.c_str()) != 0) return std::unexpected(fmt::format("{}: {}", path, errno_text(errno)));
  return {};
}

// A file entry, created afresh: a second entry of one name replaces an earlier file, never a
// folder or a link.
int create_entry_file(int parent, const std::string& leaf) {
  constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::openat(parent, leaf.c_str(), kFlags, 0600);
  if (fd >= 0 || errno != EEXIST) return fd;
  struct stat st {};
  if (::fstatat(parent, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
      ::unlinkat(parent, leaf.c_str(), 0) == 0)
    return ::openat(parent, leaf.c_str(), kFlags, 0600);
  errno = EEXIST;
  return -1;
}

// A file entry's bytes, written where the zip places them, all entries together within
// `size_cap`; only the executable bit is taken from the zip: no folder closed to its owner,
// nothing setuid or writable by others.
std::expected<void, std::string> write_file(archive* a, archive_entry* entry, int parent, const std::string& leaf,
                                            std::string_view path, u64& extracted, u64 size_cap) {
  const mode_t mode = (archive_entry_perm(entry) & 0111) != 0 ? 0755 : 0644;
  const int fd = create_entry_file(parent, leaf);
  if (fd < 0) return std::unexpected(fmt::format("{}: {}", path, errno_text(errno)));
  ExtractFd file(fd);
  for (;;) {
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    const int rd = archive_read_data_block(a, &block, &size, &offset);
    if (rd == ARCHIVE_EOF) break;
    if (rd < ARCHIVE_WARN) return std::unexpected(fmt::format("{}: {}", path, archive_text(a)));
    extracted += size;
    if (extracted > size_cap) return std::unexpected(fmt::format("more than {} bytes extracted", size_cap));
    const char* bytes = static_cast<const char*>(block);
    while (size > 0) {
      const ssize_t written = ::pwrite(file.get(), bytes, size, offset);
      if (written < 0) {
        if (errno == EINTR) continue;
        return std::unexpected(fmt::format("{}: {}", path, errno_text(errno)));
      }
      bytes += written;
      size -= static_cast<size_t>(written);
      offset += written;
    }
  }
  if (::fchmod(file.get(), mode) != 0) return std::unexpected(fmt::format("{}: {}", path, errno_text(errno)));
  if (const int error = file.close_checked(); error != 0)
    return std::unexpected(fmt::format("{}: {}", path, errno_text(error)));
  return {};
}

}  // namespace

// ---- Extraction ----------------------------------------------------------------------------------

std::expected<void, std::string> extract_payload(const fs::path& zip, const fs::path& target, u64 size_cap) {
  const auto extracting = [](std::string_view why) {
    return std::unexpected(fmt::format("extracting payload: {}", why));
  };

  ExtractFd zip_fd(::open(zip.c_str(), O_RDONLY | O_CLOEXEC));
  if (!zip_fd.valid()) return std::unexpected(fmt::format("opening payload: {}", errno_text(errno)));

  std::unique_ptr<archive, ArchiveReadDeleter> reader(archive_read_new());
  if (!reader) return std::unexpected(std::string("reading payload: out of memory"));
  archive* a = reader.get();
  archive_read_support_format_zip(a);
  if (archive_read_open_fd(a, zip_fd.get(), 1 << 16) != ARCHIVE_OK) {
    return std::unexpected(fmt::format("reading payload: {}", archive_text(a)));
  }

  if (::mkdir(target.c_str(), 0755) != 0) {
    return extracting(fmt::format("creating {}: {}", target.string(), errno_text(errno)));
  }
  ExtractFd root(::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!root.valid()) return extracting(fmt::format("opening {}: {}", target.string(), errno_text(errno)));

  PayloadEntryCheck checker;
  u64 extracted = 0;
  bool first = true;
  for (;;) {
    archive_entry* entry = nullptr;
    const int r = archive_read_next_header(a, &entry);
    if (r == ARCHIVE_EOF) break;
    if (r < ARCHIVE_WARN) {
      if (first) return std::unexpected(fmt::format("reading payload: {}", archive_text(a)));
      return extracting(archive_text(a));
    }
    first = false;

    const char* name = archive_entry_pathname(entry);
    if (name == nullptr) name = archive_entry_pathname_utf8(entry);
    if (name == nullptr) return extracting("an entry has no readable name");
    const PayloadEntryCheck::Kind kind = entry_kind(entry);
    const char* link = kind == PayloadEntryCheck::Kind::Symlink ? link_target_of(entry) : nullptr;
    std::expected<std::string, std::string> path = checker.check(name, kind, link != nullptr ? link : "");
    if (!path) return extracting(path.error());
    if (path->empty()) continue;  // the target folder itself

    const std::vector<std::string_view> parts = split_entry_path(*path);
    std::expected<ExtractFd, std::string> parent = open_entry_parent(root.get(), parts, *path);
    if (!parent) return extracting(parent.error());
    const std::string leaf(parts.back());
    std::expected<void, std::string> made;
    if (kind == PayloadEntryCheck::Kind::Directory)
      made = make_folder(parent->get(), leaf, *path);
    else if (kind == PayloadEntryCheck::Kind::Symlink)
      made = make_link(parent->get(), leaf, link, *path);
    else
      made = write_file(a, entry, parent->get(), leaf, *path, extracted, size_cap);
    if (!made) return extracting(made.error());
  }

  return {};
}

}  // namespace varlen::client::updater
