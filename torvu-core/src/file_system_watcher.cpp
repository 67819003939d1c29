/*
 * Reports changes below a directory using Linux inotify. Creation opens the inotify descriptor and
 * an eventfd for stopping, registers the watches, and then starts a thread that turns raw records
 * into FileSystemEvents. push passes each event to the handler, on that thread, or without a
 * handler queues it under mutex_ for try_recv and recv_timeout. A watch covers a single directory,
 * so recursion means one watch per subdirectory, and directories_ maps each watch descriptor back
 * to its path.
 */
#include "torvu-core/file_system_watcher.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

#include <fmt/format.h>

namespace torvu {

namespace {
// IN_ONLYDIR makes the call fail if the path is no longer a directory by the time it is watched.
constexpr u32 kWatcherMask = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                           IN_DELETE_SELF | IN_ONLYDIR;

WatcherError watcher_errno_error(std::string_view what, int error) {
  return WatcherError{fmt::format("{}: {}", what, std::strerror(error))};
}
}  // namespace

std::string WatcherError::debug() const { return fmt::format("WatcherError {{ text: {:?} }}", text); }

std::expected<std::shared_ptr<FileSystemWatcher>, WatcherError> FileSystemWatcher::create(
    const std::filesystem::path& root, bool recursive) {
  return create_with_handler(root, recursive, nullptr);
}

std::expected<std::shared_ptr<FileSystemWatcher>, WatcherError> FileSystemWatcher::create_skipping(
    const std::filesystem::path& root, std::vector<std::string> skipped) {
  return create_with(root, true, nullptr, std::move(skipped));
}

std::expected<std::shared_ptr<FileSystemWatcher>, WatcherError> FileSystemWatcher::create_with_handler(
    const std::filesystem::path& root, bool recursive, Handler handler) {
  return create_with(root, recursive, std::move(handler), {});
}

std::expected<std::shared_ptr<FileSystemWatcher>, WatcherError> FileSystemWatcher::create_with(
    const std::filesystem::path& root, bool recursive, Handler handler, std::vector<std::string> skipped) {
  std::error_code error;
  if (!std::filesystem::is_directory(root, error)) {
    return std::unexpected(WatcherError{fmt::format("Not a directory: {}", root.string())});
  }
  const int inotify_fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (inotify_fd < 0) return std::unexpected(watcher_errno_error("inotify_init1", errno));
  const int stop_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (stop_fd < 0) {
    // Saved first because close may overwrite errno.
    const int saved = errno;
    close(inotify_fd);
    return std::unexpected(watcher_errno_error("eventfd", saved));
  }
  // From here the watcher owns both descriptors and its destructor closes them, so the later error
  // return needs no cleanup.
  std::shared_ptr<FileSystemWatcher> watcher(new FileSystemWatcher(inotify_fd, stop_fd, root, recursive));
  watcher->handler_ = std::move(handler);
  watcher->skipped_ = std::move(skipped);
  errno = 0;
  watcher->add_watch(root, recursive);
  // The map is empty only if the root itself couldn't be watched; subdirectories that fail are
  // tolerated.
  if (watcher->directories_.empty()) {
    return std::unexpected(watcher_errno_error(fmt::format("Unable to watch {}", root.string()), errno));
  }
  // Started last, so the handler, the skip list and the first watches are in place before the
  // thread reads them. It captures a raw pointer because a shared_ptr would keep the watcher alive
  // and its destructor would never run to stop the thread.
  watcher->thread_ = std::thread([raw = watcher.get()] { raw->run(); });
  return watcher;
}

FileSystemWatcher::FileSystemWatcher(int inotify_fd, int stop_fd, std::filesystem::path root, bool recursive)
    : inotify_fd_(inotify_fd), stop_fd_(stop_fd), root_(std::move(root)), recursive_(recursive) {}

// The order matters: the write wakes poll, the join waits for run to return, and only then are the
// descriptors it uses closed.
FileSystemWatcher::~FileSystemWatcher() {
  const u64 one = 1;
  [[maybe_unused]] const auto written = write(stop_fd_, &one, sizeof(one));
  if (thread_.joinable()) thread_.join();
  close(inotify_fd_);
  close(stop_fd_);
}

// Compares just the last path component, exactly, so a listed name is skipped at any depth.
bool FileSystemWatcher::is_skipped(const std::filesystem::path& directory) const {
  const std::string name = directory.filename().string();
  for (const std::string& skipped : skipped_)
    if (name == skipped) return true;
  return false;
}

void FileSystemWatcher::add_watch(const std::filesystem::path& directory, bool with_subdirectories) {
  if (directory != root_ && is_skipped(directory)) return;
  // The watch is set before the children are listed, so a subdirectory created in between shows up
  // in the listing, in an event, or in both.
  const int wd = inotify_add_watch(inotify_fd_, directory.c_str(), kWatcherMask);
  if (wd < 0) return;
  // No lock is needed: the map is filled before the thread starts and afterwards touched by that
  // thread alone.
  directories_[wd] = directory;
  if (!with_subdirectories) return;
  std::error_code error;
  // Links are not followed: a link to a parent would otherwise be walked for ever.
  for (auto it = std::filesystem::directory_iterator(directory, error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    if (it->is_directory(error) && !it->is_symlink(error)) add_watch(it->path(), true);
  }
}

void FileSystemWatcher::push(FileSystemEvent event) {
  if (handler_) {
    handler_(std::move(event));
    return;
  }
  {
    std::lock_guard lock(mutex_);
    if (events_.size() >= kMaxQueuedEvents) {
      // One rescan past the limit stands for everything dropped until the queue drains.
      if (events_.back().rescan) return;
      // The marker goes in past the limit, so the queue can hold kMaxQueuedEvents + 1 entries.
      event = FileSystemEvent{FileSystemEvent::Kind::Modified, root_, true};
    }
    events_.push_back(std::move(event));
  }
  // Notified after the lock is released, so the woken receiver doesn't block on it at once.
  available_.notify_one();
}

void FileSystemWatcher::run() {
  // Aligned because the bytes are read in place as inotify_event records.
  alignas(inotify_event) char buffer[16 * 1024];
  pollfd fds[2] = {{inotify_fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
  for (;;) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Stopping is checked before reading, so records still pending at that point are dropped.
    if (fds[1].revents != 0) return;
    const ssize_t length = read(inotify_fd_, buffer, sizeof(buffer));
    if (length <= 0) continue;
    for (ssize_t offset = 0; offset + static_cast<ssize_t>(sizeof(inotify_event)) <= length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
      // Records vary in length: a fixed header plus event->len bytes of padded name. The offset
      // moves on before any `continue` below, or the loop would repeat the same record.
      offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      // Tested before the lookup because an overflow record carries no valid watch descriptor.
      // Events were lost, so a rescan of the root is requested.
      if (event->mask & IN_Q_OVERFLOW) {
        push(FileSystemEvent{FileSystemEvent::Kind::Modified, root_, true});
        continue;
      }
      auto directory = directories_.find(event->wd);
      if (directory == directories_.end()) continue;
      if (event->mask & (IN_IGNORED | IN_DELETE_SELF)) {
        // The entry stays until IN_IGNORED, the kernel's notice that the watch is gone.
        if (event->mask & IN_IGNORED) directories_.erase(directory);
        continue;
      }
      std::filesystem::path path = directory->second;
      if (event->len > 0) path /= event->name;
      // A directory created in or moved into the tree has no watch yet, so it and its
      // subdirectories are added now.
      if ((event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO)) && recursive_) add_watch(path, true);
      // Writes keep this default. A rename inside the tree arrives as Removed for the old path and
      // Created for the new one.
      FileSystemEvent::Kind kind = FileSystemEvent::Kind::Modified;
      if (event->mask & (IN_CREATE | IN_MOVED_TO)) kind = FileSystemEvent::Kind::Created;
      if (event->mask & (IN_DELETE | IN_MOVED_FROM)) kind = FileSystemEvent::Kind::Removed;
      push(FileSystemEvent{kind, std::move(path)});
    }
  }
}

// Returns at once, with nothing if the queue is empty, which it remains when a handler is set.
std::optional<FileSystemEvent> FileSystemWatcher::try_recv() {
  std::lock_guard lock(mutex_);
  if (events_.empty()) return std::nullopt;
  FileSystemEvent event = std::move(events_.front());
  events_.pop_front();
  return event;
}

std::optional<FileSystemEvent> FileSystemWatcher::recv_timeout(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // The predicate lets an event already queued return without waiting and ignores spurious
  // wakeups.
  if (!available_.wait_for(lock, timeout, [&] { return !events_.empty(); })) return std::nullopt;
  FileSystemEvent event = std::move(events_.front());
  events_.pop_front();
  return event;
}

}  // namespace torvu
