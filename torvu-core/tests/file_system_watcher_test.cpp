#include "torvu-core/file_system_watcher.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace torvu {
namespace {

using namespace std::chrono_literals;

class FileSystemWatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("torvu-watch-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "textures");
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  static void write(const std::filesystem::path& path, std::string_view text) { std::ofstream(path) << text; }
  // Waits (bounded) for an event about `path` of `kind`, skipping others.
  static bool saw(FileSystemWatcher& watcher, const std::filesystem::path& path, FileSystemEvent::Kind kind) {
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
  write(root_ / "maps" / "arena.glb", "c");
  EXPECT_TRUE(saw(**watcher, root_ / "maps" / "arena.glb", FileSystemEvent::Kind::Created));
  std::filesystem::remove(root_ / "maps" / "arena.glb");
  EXPECT_TRUE(saw(**watcher, root_ / "maps" / "arena.glb", FileSystemEvent::Kind::Removed));
}

TEST_F(FileSystemWatcherTest, ANonRecursiveWatcherIgnoresSubfolders) {
  auto watcher = FileSystemWatcher::create(root_, false);
  ASSERT_TRUE(watcher);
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

}  // namespace
}  // namespace torvu
