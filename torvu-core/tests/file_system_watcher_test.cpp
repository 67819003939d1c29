/*
 * Runs the watcher against real folders in the system's temporary directory. Each test creates a
 * watcher, changes files, and then either takes events from its queue with a time limit or lets a
 * handler receive them. Since events arrive from another thread, the tests wait for them instead
 * of expecting them at once. Covered are recursive and flat watching, skipped folders, a missing
 * root, overflow and the handler form.
 */
#include "torvu-core/file_system_watcher.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>
#include <vector>

namespace torvu {
namespace {

using namespace std::chrono_literals;

class FileSystemWatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep tests that run at the same time out of each other's
    // folders. Whatever an earlier run left there is removed first.
    root_ = std::filesystem::temp_directory_path() /
            ("torvu-watch-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "textures");
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  // The stream is a temporary, so the file is closed by the end of the statement and the change is
  // complete on return.
  static void write(const std::filesystem::path& path, std::string_view text) { std::ofstream(path) << text; }
  // Waits (bounded) for an event about `path` of `kind`, skipping others.
  static bool saw(FileSystemWatcher& watcher, const std::filesystem::path& path, FileSystemEvent::Kind kind) {
    // Events passed over here are gone, so a test has to ask for them in the order they happen.
    // The five seconds start anew for each event.
    while (auto event = watcher.recv_timeout(5s)) {
      if (event->path == path && event->kind == kind) return true;
    }
    return false;
  }

  std::filesystem::path root_;
};

TEST_F(FileSystemWatcherTest, ReportsChangesBelowTheRootIncludingNewFolders) {
  auto watcher = FileSystemWatcher::create(root_, true);
  ASSERT_TRUE(watcher) << watcher.error().text;
  write(root_ / "textures" / "wall.png", "a");
  EXPECT_TRUE(saw(**watcher, root_ / "textures" / "wall.png", FileSystemEvent::Kind::Created));
  write(root_ / "textures" / "wall.png", "b");
  EXPECT_TRUE(saw(**watcher, root_ / "textures" / "wall.png", FileSystemEvent::Kind::Modified));

  std::filesystem::create_directories(root_ / "maps");
  EXPECT_TRUE(saw(**watcher, root_ / "maps", FileSystemEvent::Kind::Created));
  // This folder did not exist when the watcher was created, so the event shows that new folders
  // are picked up while it runs.
  write(root_ / "maps" / "arena.glb", "c");
  EXPECT_TRUE(saw(**watcher, root_ / "maps" / "arena.glb", FileSystemEvent::Kind::Created));
  std::filesystem::remove(root_ / "maps" / "arena.glb");
  EXPECT_TRUE(saw(**watcher, root_ / "maps" / "arena.glb", FileSystemEvent::Kind::Removed));
}

TEST_F(FileSystemWatcherTest, SkippedFoldersAreNeitherWatchedNorWalked) {
  std::filesystem::create_directories(root_ / ".scratch" / "old");
  auto watcher = FileSystemWatcher::create_skipping(root_, {".scratch"});
  ASSERT_TRUE(watcher) << watcher.error().text;
  // One there before the watcher, one made while it runs, and one deeper down: all skipped.
  write(root_ / ".scratch" / "old" / "a.txt", "a");
  std::filesystem::create_directories(root_ / "maps" / ".scratch" / "deep");
  // Also takes the event for maps off the queue, which is why maps is not among the paths allowed
  // below.
  EXPECT_TRUE(saw(**watcher, root_ / "maps", FileSystemEvent::Kind::Created));
  write(root_ / "maps" / ".scratch" / "deep" / "b.txt", "b");
  write(root_ / "maps" / "arena.glb", "c");
  std::vector<std::filesystem::path> seen;
  while (auto event = (*watcher)->recv_timeout(500ms)) seen.push_back(event->path);
  ASSERT_FALSE(seen.empty());
  for (const std::filesystem::path& path : seen) {
    // The skipped folder itself may be reported, because its parent is watched; nothing inside it
    // may be.
    EXPECT_TRUE(path == root_ / "maps" / ".scratch" || path == root_ / "maps" / "arena.glb") << path;
  }
  EXPECT_EQ(seen.back(), root_ / "maps" / "arena.glb");
}

TEST_F(FileSystemWatcherTest, ANonRecursiveWatcherIgnoresSubfolders) {
  auto watcher = FileSystemWatcher::create(root_, false);
  ASSERT_TRUE(watcher);
  // Written first, so if subfolders were watched its event would arrive ahead of the one for
  // top.txt and fail the path check.
  write(root_ / "textures" / "ignored.png", "a");
  write(root_ / "top.txt", "b");
  auto event = (*watcher)->recv_timeout(5s);
  ASSERT_TRUE(event);
  EXPECT_EQ(event->path, root_ / "top.txt");
}

TEST_F(FileSystemWatcherTest, AMissingFolderIsAnError) {
  auto watcher = FileSystemWatcher::create(root_ / "absent", true);
  ASSERT_FALSE(watcher);
  EXPECT_EQ(watcher.error().text, "Not a directory: " + (root_ / "absent").string());
}

// More events than the kernel's or the watcher's queue holds, none drained meanwhile: what could
// not be kept is one rescan event of the watched directory, never a silent loss.
TEST_F(FileSystemWatcherTest, AFloodEndsInOneRescanEvent) {
  auto watcher = FileSystemWatcher::create(root_, false);
  ASSERT_TRUE(watcher);
  // Each file is a creation and a close after writing: more than the queue's limit in all.
  const usize files = FileSystemWatcher::kMaxQueuedEvents / 2 + 1000;
  // Two events per file make about 2000 more than the limit, and nothing is received until the
  // loop is done.
  for (usize i = 0; i < files; ++i) {
    const int fd = ::open((root_ / ("f" + std::to_string(i))).c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
  // Whichever queue overflowed first, a rescan of the root comes (the watcher's own is last).
  bool rescanned = false;
  while (!rescanned) {
    auto event = (*watcher)->recv_timeout(2s);
    // Two seconds without an event end the loop, so a missing rescan fails the test instead of
    // hanging it.
    if (!event) break;
    if (event->rescan) {
      rescanned = true;
      EXPECT_EQ(event->path, root_);
    }
  }
  EXPECT_TRUE(rescanned);
}

TEST_F(FileSystemWatcherTest, AHandlerIsCalledOnTheWatchersThread) {
  std::atomic<bool> seen{false};
  std::atomic<bool> other_thread{false};
  const std::thread::id test_thread = std::this_thread::get_id();
  // The handler refers to the locals above; the watcher is declared after them and so is destroyed
  // before them.
  auto watcher = FileSystemWatcher::create_with_handler(root_, true, [&](FileSystemEvent event) {
    if (event.path != root_ / "textures" / "a.png" || event.kind != FileSystemEvent::Kind::Created) return;
    other_thread = std::this_thread::get_id() != test_thread;
    // Set last, so once the waiting loop sees it, other_thread already has its final value.
    seen = true;
  });
  ASSERT_TRUE(watcher);
  write(root_ / "textures" / "a.png", "a");
  for (int round = 0; round < 5000 && !seen; ++round) std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(seen);
  EXPECT_TRUE(other_thread);
  // Events given to a handler do not show up in the queue as well.
  EXPECT_FALSE((*watcher)->try_recv());
}

}  // namespace
}  // namespace torvu
