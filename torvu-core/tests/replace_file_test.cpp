#include "torvu-core/replace_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "torvu-test/scratch_folder.hpp"

namespace torvu::replace_file_test {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

unsigned permissions(const fs::path& path) {
  struct stat s {};
  EXPECT_EQ(::stat(path.c_str(), &s), 0);
  return s.st_mode & 07777;
}

usize entries(const fs::path& dir) {
  return static_cast<usize>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(ReplaceFile, TheNewFileTakesTheRequestedOrTheKeptPermissions) {
  const mode_t umask_before = ::umask(022);
  struct Case {
    const char* name;
    std::optional<unsigned> existing;  // none: no file yet
    std::optional<unsigned> mode;
    bool keep;
    unsigned expected;
  };
  const Case cases[] = {
      {"new, default", std::nullopt, std::nullopt, false, 0644},
      {"new, forced mode beats the umask", std::nullopt, 0666u, false, 0666},
      {"replaced, forced mode", 0644u, 0600u, false, 0600},
      {"replaced, kept", 0640u, 0600u, true, 0640},
      {"new, keep has nothing to keep", std::nullopt, 0600u, true, 0600},
  };
  for (const Case& c : cases) {
    test::ScratchFolder dir("torvu-replace-file");
    const fs::path path = dir.path() / "file.txt";
    if (c.existing) {
      std::ofstream(path) << "old";
      ::chmod(path.c_str(), *c.existing);
    }
    io::ReplaceFileOptions options;
    options.mode = c.mode;
    options.keep_permissions = c.keep;
    ASSERT_TRUE(io::replace_file(path, std::string_view("new"), options)) << c.name;
    EXPECT_EQ(read(path), "new") << c.name;
    EXPECT_EQ(permissions(path), c.expected) << c.name;
    EXPECT_EQ(entries(dir.path()), 1u) << c.name;
  }
  ::umask(umask_before);
}

TEST(ReplaceFile, AFailedReplaceLeavesTheTargetAndNoTemporary) {
  test::ScratchFolder dir("torvu-replace-file");
  fs::create_directories(dir.path() / "folder" / "inside");
  const fs::path read_only = dir.path() / "read-only.txt";
  std::ofstream(read_only) << "kept";
  ::chmod(read_only.c_str(), 0444);
  struct Case {
    fs::path path;
    io::ReplaceFileStep step;
  };
  const Case cases[] = {
      {dir.path() / "folder", io::ReplaceFileStep::Replace},
      {dir.path() / "missing" / "file.txt", io::ReplaceFileStep::Create},
  };
  for (const Case& c : cases) {
    const auto replaced = io::replace_file(c.path, std::string_view("x"));
    ASSERT_FALSE(replaced) << c.path;
    EXPECT_EQ(replaced.error().step, c.step) << c.path;
    EXPECT_NE(replaced.error().error, 0) << c.path;
  }
  EXPECT_TRUE(fs::is_directory(dir.path() / "folder" / "inside"));
  // Root may write any file: the check is the file's write permission for this process.
  if (::access(read_only.c_str(), W_OK) != 0) {
    io::ReplaceFileOptions options;
    options.refuse_read_only = true;
    const auto refused = io::replace_file(read_only, std::string_view("x"), options);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().step, io::ReplaceFileStep::Check);
  }
  EXPECT_EQ(read(read_only), "kept");
  EXPECT_EQ(entries(dir.path()), 2u);
}

}  // namespace
}  // namespace torvu::replace_file_test
