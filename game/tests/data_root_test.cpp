#include "game/data_root.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace varlen::game {
namespace data_root_test {

// Started elsewhere, the program moves to the folder of its executable when data/ is there.
TEST(DataRoot, MovesToTheExecutableFolderWhenDataIsBesideIt) {
  const std::filesystem::path previous = std::filesystem::current_path();
  const std::filesystem::path exe_dir = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  const bool made_data = std::filesystem::create_directory(exe_dir / "data");
  const std::filesystem::path elsewhere =
      std::filesystem::temp_directory_path() / ("varlen-root-" + std::to_string(::getpid()));
  std::filesystem::create_directories(elsewhere);
  std::filesystem::current_path(elsewhere);

  chdir_to_data_root();
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(exe_dir));

  // With data/ in the working directory nothing changes.
  std::filesystem::create_directories(elsewhere / "data");
  std::filesystem::current_path(elsewhere);
  chdir_to_data_root();
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(elsewhere));

  std::filesystem::current_path(previous);
  std::filesystem::remove_all(elsewhere);
  if (made_data) std::filesystem::remove(exe_dir / "data");
}

}  // namespace data_root_test
}  // namespace varlen::game

namespace varlen::game {
namespace data_root_test {

// The switch is read once per process, so each value is tried in a child of its own.
TEST(InputTraceDeathTest, OnlyExactlyOneSwitchesItOn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* value;
    int status;  // 0: on
  };
  for (const Case c : {Case{"1", 0}, Case{"1 ", 1}, Case{"true", 1}, Case{"", 1}, Case{nullptr, 1}}) {
    EXPECT_EXIT(
        {
          if (c.value) {
            ::setenv("VARLEN_INPUT_TRACE", c.value, 1);
          } else {
            ::unsetenv("VARLEN_INPUT_TRACE");
          }
          std::exit(input_trace_enabled() ? 0 : 1);
        },
        ::testing::ExitedWithCode(c.status), "")
        << (c.value ? c.value : "(unset)");
  }
}

}  // namespace data_root_test
}  // namespace varlen::game
