/*
 * Checks that a visitor saved to disk yields the same bytes as its in-memory forms, and that a
 * save which cannot finish leaves the target alone. The fixture creates one temporary directory
 * per test process before a test and deletes it afterwards, so the tests can count its entries to
 * spot stray files. The second test goes from a plain replacement to three failing targets in
 * turn: an unwritable folder, a missing folder and a directory.
 */
#include "torvu-core/visitor/visitor_file.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "torvu-core/io.hpp"
#include "torvu-core/visitor/visitor_node.hpp"

namespace torvu {
namespace visitor_file_test {

namespace fs = std::filesystem;

class VisitorFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run at the same time out of each other's directory.
    dir_ = fs::temp_directory_path() / ("torvu-visitor-file-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  static std::string content(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The empty braces become the end iterator; only direct children count, so a folder with files
  // in it adds one.
  usize entries() const { return static_cast<usize>(std::distance(fs::directory_iterator(dir_), {})); }
  fs::path dir_;
};

TEST_F(VisitorFileTest, SavesWriteWhatTheMemoryFormsHold) {
  Visitor visitor;
  u32 health = 100;
  ASSERT_TRUE(torvu::visit("Health", health, visitor));
  ASSERT_TRUE(save_ascii_to_file(visitor, dir_ / "a.txt"));
  EXPECT_EQ(content(dir_ / "a.txt"), visitor.save_ascii_to_string());
  ASSERT_TRUE(save_binary_to_file(visitor, dir_ / "a.bin"));
  const auto bytes = io::load_file(dir_ / "a.bin").value();
  EXPECT_EQ(bytes, visitor.save_binary_to_vec().value());
  const auto loaded = Visitor::load_from_memory(std::span<const u8>(bytes)).value();
  EXPECT_EQ(loaded.node(loaded.root_node_handle()).fields.size(), 1u);
  EXPECT_EQ(entries(), 2u);  // no temporary files left behind
}

TEST_F(VisitorFileTest, ReplacesTheTargetWholeAndKeepsItWhenSavingFails) {
  const fs::path target = dir_ / "scene.txt";
  std::ofstream(target) << "old content";
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
  Visitor visitor;
  ASSERT_TRUE(save_ascii_to_file(visitor, target));
  EXPECT_EQ(content(target), "QXTN:0;\n__ROOT__[]{}\n");
  EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);

  // The target's folder cannot take the temporary file: the old file stays as it was.
  const fs::path locked_dir = dir_ / "locked";
  fs::create_directories(locked_dir);
  std::ofstream(locked_dir / "keep.bin") << "precious";
  fs::permissions(locked_dir, fs::perms::owner_read | fs::perms::owner_exec);
  const auto failed = save_binary_to_file(visitor, locked_dir / "keep.bin");
  // Restored before any assertion can return early; otherwise remove_all in TearDown could not
  // empty the folder.
  fs::permissions(locked_dir, fs::perms::owner_all);
  // Root bypasses permission bits, so the save may succeed there.
  if (::geteuid() != 0) {
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind(), VisitError::Kind::Io);
    EXPECT_EQ(content(locked_dir / "keep.bin"), "precious");
  }

  const auto missing = save_ascii_to_file(visitor, dir_ / "no" / "such" / "dir.txt");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().to_string(), "io error: No such file or directory (os error 2)");
  // A directory in the way is not replaced.
  fs::create_directories(dir_ / "taken");
  std::ofstream(dir_ / "taken" / "inside") << "x";
  EXPECT_FALSE(save_ascii_to_file(visitor, dir_ / "taken"));
  EXPECT_TRUE(fs::is_directory(dir_ / "taken"));
  // scene.txt, locked and taken; a leftover temporary file would make four.
  EXPECT_EQ(entries(), 3u);
}

}  // namespace visitor_file_test
}  // namespace torvu
