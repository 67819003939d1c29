#include "torvu-ui/file_browser/platform.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <thread>

#include "file_browser_test_support.hpp"

namespace torvu {
namespace {

using namespace file_browser_test;
using namespace std::chrono_literals;

TEST(Mounts, DevicesOnlyInFileOrderWithEscapesUndone) {
  const std::string table =
      "proc /proc proc rw 0 0\n"
      "/dev/sda1 / ext4 rw,relatime 0 0\n"
      "tmpfs /tmp tmpfs rw 0 0\n"
      "/dev/sdb1 /media/usb\\040stick vfat rw 0 0\n"
      "/dev/mapper/home /home ext4 rw 0 0\n"
      "garbage\n"
      "/dev/sdc1 /odd\\134name\\999 ext4 rw 0 0";
  std::vector<std::string> points;
  for (const Disk& d : parse_mounts(table)) points.push_back(d.mount_point.string());
  EXPECT_EQ(points, (std::vector<std::string>{"/", "/media/usb stick", "/home", "/odd\\name\\999"}));
  EXPECT_TRUE(parse_mounts("").empty());
}

TEST(Mounts, TheSystemTableReadsAsAbsoluteMountPoints) {
  for (const Disk& d : SystemDisks().disks()) EXPECT_TRUE(d.mount_point.is_absolute()) << d.mount_point;
}

TEST(UserDirs, TheDesktopLineNamesTheFolder) {
  const std::filesystem::path home = "/home/u";
  struct Case {
    const char* text;
    std::optional<std::filesystem::path> desktop;
  };
  const Case cases[] = {
      {"# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\nXDG_DESKTOP_DIR=\"$HOME/Bureau\"\n", home / "Bureau"},
      {"  XDG_DESKTOP_DIR=\"/srv/desk\"", std::filesystem::path("/srv/desk")},
      {"XDG_DESKTOP_DIR=\"$HOME\"", home},
      {"XDG_DESKTOP_DIR=\"$HOME/My \\\"Desk\\\"\"", home / "My \"Desk\""},
      {"XDG_DESKTOP_DIR=\"relative\"", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_user_dirs_desktop(c.text, home), c.desktop) << c.text;
}

class UserFoldersTest : public FileScratch {};

// In a child process, so that the environment of the others is left alone.
TEST_F(UserFoldersTest, HomeFromTheEnvironmentElseThePasswordDatabase) {
  const std::filesystem::path home = folder("home");
  folder("home/Desktop");
  touch("home/.config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Werk\"\n");
  EXPECT_EXIT(
      {
        ::setenv("HOME", home.c_str(), 1);
        ::unsetenv("XDG_CONFIG_HOME");
        const auto folders = SystemUserFolders().folders();
        const bool from_file = folders && folders->home == home && folders->desktop == home / "Werk";
        std::filesystem::remove(home / ".config/user-dirs.dirs");
        const auto fallback = SystemUserFolders().folders();
        const bool existing = fallback && fallback->desktop == home / "Desktop";
        ::unsetenv("HOME");
        const auto looked_up = find_home_folder();
        std::_Exit(from_file && existing && looked_up && looked_up->is_absolute() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

class SystemWatcherTest : public FileScratch {};

TEST_F(SystemWatcherTest, WatchesRecursivelyAndUnwatchesByDroppingTheWatch) {
  folder("sub");
  std::mutex mutex;
  std::vector<std::string> seen;
  auto watcher = make_system_fs_watcher([&](const std::expected<FsWatchEvent, WatcherError>& event) {
    if (!event || event->kind != FsWatchEvent::Kind::Create) return;
    const std::lock_guard lock(mutex);
    for (const auto& p : event->paths) seen.push_back(p.filename().string());
  });
  ASSERT_TRUE(watcher);
  ASSERT_TRUE((*watcher)->watch(at(""), true));
  const auto saw = [&](const std::string& name) {
    for (int round = 0; round < 2000; ++round) {
      {
        const std::lock_guard lock(mutex);
        if (std::find(seen.begin(), seen.end(), name) != seen.end()) return true;
      }
      std::this_thread::sleep_for(1ms);
    }
    return false;
  };
  touch("sub/deep.txt");
  EXPECT_TRUE(saw("deep.txt"));
  // By components; the watch's thread has ended when it returns, so nothing later can arrive.
  ASSERT_TRUE((*watcher)->unwatch(at("") / ""));
  touch("sub/late.txt");
  const std::lock_guard lock(mutex);
  EXPECT_EQ(std::find(seen.begin(), seen.end(), "late.txt"), seen.end());
  EXPECT_FALSE((*watcher)->unwatch(at("")));
  EXPECT_FALSE((*watcher)->watch(at("missing"), true));
}

}  // namespace
}  // namespace torvu
