#pragma once

// Reports changes to the files under one directory (and, when recursive, every directory below
// it, including ones created later) from a thread of its own, through a queue that the owner
// drains when it likes, or to a handler called on that thread. Events the kernel or the queue
// could not keep are not lost silently: one event with `rescan` set stands for them.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "torvu-core/types.hpp"

namespace torvu {

struct FileSystemEvent {
  enum class Kind : u8 { Created, Modified, Removed };
  Kind kind = Kind::Modified;
  // The watched directory joined with the path below it.
  std::filesystem::path path;
  // Events were dropped (the kernel's queue overflowed, or this watcher's queue was full): what
  // is below `path`, the watched directory, must be read again.
  bool rescan = false;
};

struct WatcherError {
  std::string text;
  std::string to_string() const { return text; }
  // WatcherError { text: "..." }
  std::string debug() const;
};

class FileSystemWatcher {
 public:
  using Handler = std::function<void(FileSystemEvent)>;
  // Pending events beyond this are dropped for one rescan event: a consumer that stopped
  // draining must not make the watcher grow without end.
  static constexpr usize kMaxQueuedEvents = 65536;

  static std::expected<std::shared_ptr<FileSystemWatcher>, WatcherError> create(const std::filesystem::path& root,
                                                                                bool recursive);
  // Recursive, but folders named as one of `skipped` (anywhere below `root`) are not watched
  // and not walked: their own creation and removal are still reported.
  static std::expected<std::shared_ptr<FileSystemWatcher>, WatcherError> create_skipping(
      const std::filesystem::path& root, std::vector<std::string> skipped);
  // Events go to `handler`, on the watcher's thread, instead of the queue.
  static std::expected<std::shared_ptr<FileSystemWatcher>, WatcherError> create_with_handler(
      const std::filesystem::path& root, bool recursive, Handler handler);
  ~FileSystemWatcher();
  FileSystemWatcher(const FileSystemWatcher&) = delete;
  FileSystemWatcher& operator=(const FileSystemWatcher&) = delete;

  std::optional<FileSystemEvent> try_recv();
  // Waits up to `timeout` for an event.
  std::optional<FileSystemEvent> recv_timeout(std::chrono::milliseconds timeout);

 private:
  FileSystemWatcher(int inotify_fd, int stop_fd, std::filesystem::path root, bool recursive);
  void run();
  static std::expected<std::shared_ptr<FileSystemWatcher>, WatcherError> create_with(
      const std::filesystem::path& root, bool recursive, Handler handler, std::vector<std::string> skipped);
  bool is_skipped(const std::filesystem::path& directory) const;
  void add_watch(const std::filesystem::path& directory, bool with_subdirectories);
  void push(FileSystemEvent event);

  int inotify_fd_;
  int stop_fd_;
  std::filesystem::path root_;
  bool recursive_;
  std::vector<std::string> skipped_;
  // Watch descriptor -> directory; used by the watcher's thread only once it runs.
  std::unordered_map<int, std::filesystem::path> directories_;
  std::mutex mutex_;
  std::condition_variable available_;
  std::deque<FileSystemEvent> events_;
  Handler handler_;
  std::thread thread_;
};

}  // namespace torvu
