/*
 * Exercises whole-file replacement in a scratch folder: one success, then two targets that must be
 * refused.
 */
#include "torvu-texture/replace_file.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

namespace torvu::replace_file_test {
namespace {

TEST(ReplaceFile, TheTargetIsReplacedWholeOrLeftAsItWas) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("torvu-replace-file-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::filesystem::path path = dir / "file.txt";
  std::ofstream(path) << "old content";
  // The new text is shorter than the 11 old bytes, so a size of 3 also rules out an old tail left
  // behind it.
  ASSERT_TRUE(replace_file_contents(path, std::string_view("new")));
  EXPECT_EQ(io::load_file(path)->size(), 3u);
  // A target that cannot be replaced (a folder) keeps what it was, and no temporary is left.
  std::filesystem::create_directories(dir / "folder" / "inside");
  EXPECT_FALSE(replace_file_contents(dir / "folder", std::string_view("x")));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "folder"));
  EXPECT_FALSE(replace_file_contents(dir / "missing" / "file.txt", std::string_view("x")));
  // The iterator is not recursive: it sees `file.txt` and `folder`, but not `inside`.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 2);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace torvu::replace_file_test
