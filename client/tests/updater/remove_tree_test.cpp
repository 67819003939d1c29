// The removal against a payload that races it: the stat calls and mode changes of this test
// binary are wrapped at link time (see client/CMakeLists.txt), so that a test can put a link in
// place of a folder right after the removal looked at it, as a process racing it would, and see
// every mode the removal sets.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "client/updater/payload.hpp"
#include "updater_test_support.hpp"

namespace varlen::client::updater::testing {
namespace {

// Runs after every successful stat, with the folder and name asked (AT_FDCWD and the path for a
// path); set by one test at a time.
std::function<void(int dir, const char* name, const struct stat& st)> g_after_stat;
std::vector<mode_t> g_modes_set;

}  // namespace
}  // namespace varlen::client::updater::testing

namespace remove_tree_wrap = varlen::client::updater::testing;

extern "C" {
int __real_fstatat(int dir, const char* name, struct stat* st, int flags);
int __real_lstat(const char* path, struct stat* st);
int __real_fchmod(int fd, mode_t mode);
int __real_chmod(const char* path, mode_t mode);
int __real_fchmodat(int dir, const char* name, mode_t mode, int flags);

int __wrap_fstatat(int dir, const char* name, struct stat* st, int flags) {
  const int result = __real_fstatat(dir, name, st, flags);
  if (result == 0 && remove_tree_wrap::g_after_stat) remove_tree_wrap::g_after_stat(dir, name, *st);
  return result;
}
int __wrap_lstat(const char* path, struct stat* st) {
  const int result = __real_lstat(path, st);
  if (result == 0 && remove_tree_wrap::g_after_stat) remove_tree_wrap::g_after_stat(AT_FDCWD, path, *st);
  return result;
}
int __wrap_fchmod(int fd, mode_t mode) {
  remove_tree_wrap::g_modes_set.push_back(mode);
  return __real_fchmod(fd, mode);
}
int __wrap_chmod(const char* path, mode_t mode) {
  remove_tree_wrap::g_modes_set.push_back(mode);
  return __real_chmod(path, mode);
}
int __wrap_fchmodat(int dir, const char* name, mode_t mode, int flags) {
  remove_tree_wrap::g_modes_set.push_back(mode);
  return __real_fchmodat(dir, name, mode, flags);
}
}

namespace varlen::client::updater::testing {
namespace {

namespace fs = std::filesystem;

mode_t mode_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(__real_lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

struct Hooks {
  Hooks() { g_modes_set.clear(); }
  ~Hooks() {
    g_after_stat = nullptr;
    g_modes_set.clear();
  }
};

TEST(RemoveTree, ALinkSwappedInForAFolderAfterItsStatIsRemovedAndItsTargetKeepsItsMode) {
  struct Case {
    std::string_view name;
    std::string_view swapped;  // under the top; empty: the top itself
    std::string_view target;   // under the outside folder
  };
  const std::vector<Case> cases = {
      {"a folder inside, for a link to a file", "sub", "secret.txt"},
      {"a folder inside, for a link to a folder", "sub", "vault"},
      {"a folder two down, for a link to a file", "sub/deeper", "secret.txt"},
      {"the top, for a link to a file", "", "secret.txt"},
      {"the top, for a link to a folder", "", "vault"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path top = dir.path() / "staging", outside = dir.path() / "outside",
                   moved = dir.path() / "moved";
    write_file(outside / "secret.txt", "mine");
    write_file(outside / "vault" / "kept.txt", "kept");
    ::chmod((outside / "secret.txt").c_str(), 0600);
    ::chmod((outside / "vault").c_str(), 0500);
    write_file(top / "sub" / "deeper" / "a.txt", "a");
    write_file(top / "sub" / "b.txt", "b");
    // Closed to the owner and carrying the special bits: the removal changes their modes.
    for (const fs::path& folder : {top / "sub" / "deeper", top / "sub", top}) ::chmod(folder.c_str(), 06555);
    const fs::path swapped = c.swapped.empty() ? top : top / c.swapped;

    Hooks hooks;
    bool swapped_once = false;
    g_after_stat = [&](int at, const char* name, const struct stat& st) {
      if (swapped_once || !S_ISDIR(st.st_mode) || fs::path(name).filename() != swapped.filename()) return;
      // Away with the folder, a link in its place.
      swapped_once = true;
      const int parent = ::open(swapped.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      ASSERT_GE(parent, 0);
      (void)at;
      ASSERT_EQ(::renameat(parent, swapped.filename().c_str(), AT_FDCWD, moved.c_str()), 0)
          << std::strerror(errno);
      ASSERT_EQ(::symlinkat((outside / c.target).c_str(), parent, swapped.filename().c_str()), 0);
      ::close(parent);
    };
    const std::error_code ec = remove_tree(top);
    g_after_stat = nullptr;
    EXPECT_TRUE(swapped_once);
    EXPECT_EQ(ec, std::error_code()) << ec.message();
    EXPECT_FALSE(fs::exists(fs::symlink_status(top)));
    EXPECT_EQ(mode_of(outside / "secret.txt"), 0600u);
    EXPECT_EQ(mode_of(outside / "vault"), 0500u);
    EXPECT_EQ(read_file(outside / "secret.txt"), "mine");
    EXPECT_EQ(read_file(outside / "vault" / "kept.txt"), "kept");
    for (const mode_t mode : g_modes_set) EXPECT_EQ(mode & 07000, 0u) << std::oct << mode;
    ::chmod((outside / "vault").c_str(), 0700);
  }
}

TEST(RemoveTree, GivesItsOwnerEveryRightButNeverTheSpecialBits) {
  TempDir dir;
  const fs::path top = dir.path() / "staging";
  const std::vector<std::pair<std::string_view, mode_t>> folders = {{"setuid", 04555}, {"setgid", 02500},
                                                                    {"sticky", 01500}, {"all", 07000},
                                                                    {"plain", 0555},   {"open", 0700}};
  for (const auto& [name, mode] : folders) {
    write_file(top / name / "f.txt", "x");
    ::chmod((top / name).c_str(), mode);
  }
  Hooks hooks;
  EXPECT_EQ(remove_tree(top), std::error_code());
  EXPECT_FALSE(fs::exists(fs::symlink_status(top)));
  EXPECT_EQ(g_modes_set.size(), folders.size() - 1) << "the open one needs no change";
  for (const mode_t mode : g_modes_set) {
    EXPECT_EQ(mode & 07000, 0u) << std::oct << mode;
    EXPECT_EQ(mode & 0700, 0700u) << std::oct << mode;
  }
}

}  // namespace
}  // namespace varlen::client::updater::testing
