/*
 * Runs the file-system resource IO on real files: path canonicalisation, folder walks, existence
 * queries, writes and streaming reads. The tests use relative paths and expect them to resolve
 * inside the scratch directory, so that directory has to be the working directory. Asynchronous
 * calls return tasks that do their work when block_on drives them, while the _sync variants act at
 * once.
 */
#include "torvu-resource/fs_resource_io.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "resource_test_support.hpp"

namespace torvu {
namespace {

using Path = std::filesystem::path;

class FsResourceIoTest : public resource_testing::ScratchDirTest {
 protected:
  FsResourceIo io;

  // The file system promises no order for directory entries, so listings are sorted before they
  // are compared.
  static std::vector<Path> sorted(std::vector<Path> paths) {
    std::sort(paths.begin(), paths.end());
    return paths;
  }
};

TEST_F(FsResourceIoTest, AnswersBothCapabilities) {
  EXPECT_TRUE(io.can_read_directories());
  EXPECT_TRUE(io.can_write());
}

TEST_F(FsResourceIoTest, CanonicalizesRelativePathsLexically) {
  struct Case {
    const char* path;
    const char* expected;  // null: fails with "Path may not start with .."
  };
  // Relative paths are worked out from the text alone, so missing folders are fine. In
  // "a/./b/../c" the dot is dropped and ".." removes b, which leaves "a/c". In "a/../.." the first
  // ".." removes a, and the second has nothing left to remove, so the call fails. An invalid UTF-8
  // byte comes out as the replacement character.
  const Case cases[] = {
      {"", "."},
      {"a/./b/../c", "a/c"},
      {"a/..", "."},
      {"./data//textures/wall.png", "data/textures/wall.png"},
      {"missing/folder/file.png", "missing/folder/file.png"},
      {"a\\..\\b", "a/../b"},  // backslashes are converted after the normalisation
      {"data/small/r00001.txt", "data/small/r00001.txt"},
      {"data/small/", "data/small"},
      {"data/.", "data"},
      {".hidden/..x/a..", ".hidden/..x/a.."},
      {"a/b/..", "a"},
      {"d\xc3\xa9j\xc3\xa0/x", "d\xc3\xa9j\xc3\xa0/x"},
      {"bad\xff/x", "bad\xef\xbf\xbd/x"},
      {"../a", nullptr},
      {"a/../..", nullptr},
  };
  for (const Case& c : cases) {
    auto result = io.canonicalize_path(c.path);
    if (c.expected) {
      ASSERT_TRUE(result) << c.path << ": " << result.error().to_string();
      EXPECT_EQ(result->native(), c.expected) << c.path;
    } else {
      ASSERT_FALSE(result) << c.path;
      EXPECT_EQ(result.error().kind(), io::FileError::Kind::Custom);
      EXPECT_EQ(result.error().to_string(), "Path may not start with ..") << c.path;
    }
  }
}

TEST_F(FsResourceIoTest, CanonicalizesAbsolutePathsAgainstTheWorkingDirectory) {
  std::filesystem::create_directories("data/textures");
  // Only the folder exists, not the file. An absolute path is resolved through its parent, so a
  // name can be canonicalised before anything is written there.
  auto inside = io.canonicalize_path(root() / "data/textures/not_yet.png");
  ASSERT_TRUE(inside) << inside.error().to_string();
  EXPECT_EQ(inside->native(), "data/textures/not_yet.png");

  auto root_path = io.canonicalize_path("/");
  ASSERT_FALSE(root_path);
  EXPECT_EQ(root_path.error().to_string(), "Io error: Invalid path: /");

  // Here the parent is missing as well, and the error names that folder rather than the file.
  const Path missing = root() / "nowhere/file.png";
  auto no_parent = io.canonicalize_path(missing);
  ASSERT_FALSE(no_parent);
  EXPECT_EQ(no_parent.error().kind(), io::FileError::Kind::Io);
  EXPECT_TRUE(no_parent.error().to_string().starts_with("Io error: Unable to canonicalize '" + (root() / "nowhere").native() +
                                                         "'. Reason: "))
      << no_parent.error().to_string();

  // The parent exists, so resolving it works. The failure comes one step later, when the working
  // directory cannot be stripped from the front.
  auto outside = io.canonicalize_path(root().parent_path() / "elsewhere.png");
  ASSERT_FALSE(outside);
  EXPECT_EQ(outside.error().to_string(), "Io error: unable to strip prefix from '" +
                                             (root().parent_path() / "elsewhere.png").native() +
                                             "'! Reason: prefix not found");
}

TEST_F(FsResourceIoTest, WalksInPreOrderDownToTheDepthWithoutFollowingLinks) {
  write("top/a.txt", "a");
  write("top/sub/b.txt", "b");
  write("top/sub/deep/c.txt", "c");
  write("elsewhere/hidden.txt", "h");
  // The link leads to a folder with a file in it. If the walk followed links, that file would turn
  // up below "top/link".
  std::filesystem::create_directory_symlink(root() / "elsewhere", "top/link");

  const auto walk = [&](usize depth) {
    auto sequence = block_on(io.walk_directory("top", depth));
    // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot be used in a
    // lambda that returns one.
    EXPECT_TRUE(sequence);
    return std::move(*sequence).collect();
  };
  // Depth 0 gives just the start folder and depth 1 adds its direct entries. Depth 10 is more than
  // this tree has, so it gives everything.
  EXPECT_EQ(walk(0), std::vector<Path>{"top"});
  EXPECT_EQ(sorted(walk(1)), sorted({"top", "top/a.txt", "top/sub", "top/link"}));
  const std::vector<Path> all = walk(10);
  EXPECT_EQ(sorted(all), sorted({"top", "top/a.txt", "top/sub", "top/sub/b.txt", "top/sub/deep",
                                 "top/sub/deep/c.txt", "top/link"}));
  // Pre-order: every folder comes before its contents.
  const auto at = [&](const Path& p) { return std::find(all.begin(), all.end(), p) - all.begin(); };
  EXPECT_LT(at("top/sub"), at("top/sub/b.txt"));
  EXPECT_LT(at("top/sub/deep"), at("top/sub/deep/c.txt"));

  // A missing start folder gives an empty walk, not an error, whereas read_directory reports an Io
  // error for it.
  auto missing = block_on(io.walk_directory("absent", 3));
  ASSERT_TRUE(missing);
  EXPECT_TRUE(std::move(*missing).collect().empty());
}

TEST_F(FsResourceIoTest, ReadsOneFolderLevel) {
  write("folder/x", "");
  std::filesystem::create_directories("folder/inner");
  std::filesystem::create_directories("empty");
  auto listing = block_on(io.read_directory("folder"));
  ASSERT_TRUE(listing);
  // Entries come back with the folder in front, not as bare names.
  EXPECT_EQ(sorted(std::move(*listing).collect()), sorted({"folder/x", "folder/inner"}));

  auto empty = block_on(io.read_directory("empty"));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(std::move(*empty).collect().empty());

  auto missing = block_on(io.read_directory("absent"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), io::FileError::Kind::Io);
}

TEST_F(FsResourceIoTest, ExistenceQueriesNeverFail) {
  write("file.txt", "x");
  // The link itself exists but its target does not. The queries follow links, so all of them
  // answer false for it.
  std::filesystem::create_symlink(root() / "gone", "dangling");
  struct Case {
    const char* path;
    bool exists, is_file, is_dir;
  };
  // "file.txt/inner" treats a file as a folder, which the system reports as an error; the query
  // must turn that into a plain false.
  const Case cases[] = {
      {"file.txt", true, true, false}, {".", true, false, true}, {"dangling", false, false, false},
      {"absent", false, false, false}, {"file.txt/inner", false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(io.exists_sync(c.path), c.exists) << c.path;
    EXPECT_EQ(block_on(io.exists(c.path)), c.exists) << c.path;
    EXPECT_EQ(block_on(io.is_file(c.path)), c.is_file) << c.path;
    EXPECT_EQ(block_on(io.is_dir(c.path)), c.is_dir) << c.path;
  }
}

TEST_F(FsResourceIoTest, WritesReadsCopiesMovesAndDeletes) {
  ASSERT_TRUE(block_on(io.write_file("out.bin", {1, 2, 3})));
  auto bytes = block_on(io.load_file("out.bin"));
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, (std::vector<u8>{1, 2, 3}));

  auto missing = block_on(io.load_file("absent.bin"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code(), std::errc::no_such_file_or_directory);

  // Folders are not created by writes.
  EXPECT_FALSE(block_on(io.write_file("no/folder/out.bin", {1})));
  ASSERT_TRUE(io.create_dir_all_sync("no/folder"));
  // The repeat checks that folders which already exist are no error.
  ASSERT_TRUE(io.create_dir_all_sync("no/folder"));
  EXPECT_TRUE(io.write_file_sync("no/folder/out.bin", std::vector<u8>{9}));

  ::chmod("out.bin", 0640);
  // The old content is longer than the three bytes copied over it, so a copy that did not truncate
  // would leave a tail behind.
  write("copy.bin", "old longer content");
  ASSERT_TRUE(block_on(io.copy_file("out.bin", "copy.bin")));
  EXPECT_EQ(read("copy.bin"), std::string("\x01\x02\x03"));
  struct stat info{};
  ASSERT_EQ(::stat("copy.bin", &info), 0);
  // The mask removes the file type bits from st_mode. The copy must take on the source's mode even
  // though the destination already existed.
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_FALSE(block_on(io.copy_file(".", "folder_copy")));

  ASSERT_TRUE(block_on(io.move_file("copy.bin", "moved.bin")));
  EXPECT_FALSE(io.exists_sync("copy.bin"));
  ASSERT_TRUE(block_on(io.delete_file("moved.bin")));
  EXPECT_FALSE(io.exists_sync("moved.bin"));
  // The file is already gone, and deleting a missing file is a failure.
  EXPECT_FALSE(io.delete_file_sync("moved.bin"));
}

// A task that is created and dropped without being driven must not leave a file behind.
TEST_F(FsResourceIoTest, UndrivenWriteTouchesNothing) {
  { auto task = io.write_file("never.bin", {1}); }
  EXPECT_FALSE(io.exists_sync("never.bin"));
}

TEST_F(FsResourceIoTest, AtomicWriteReplacesTheFileWholeAndLeavesNoTemporary) {
  write("folder/registry", "old");
  const std::string text = "new content";
  ASSERT_TRUE(io.write_file_atomic_sync("folder/registry", std::span(reinterpret_cast<const u8*>(text.data()), text.size())));
  EXPECT_EQ(read("folder/registry"), text);
  // No bytes at all still have to produce a file.
  ASSERT_TRUE(io.write_file_atomic_sync("plain", std::span<const u8>()));
  EXPECT_TRUE(io.exists_sync("plain"));
  // A leftover temporary next to the target would show up as a second entry in this listing.
  auto entries = block_on(io.read_directory("folder"));
  ASSERT_TRUE(entries);
  EXPECT_EQ(std::move(*entries).collect(), std::vector<Path>{"folder/registry"});
  EXPECT_FALSE(io.write_file_atomic_sync("absent/registry", std::span<const u8>()));
}

TEST_F(FsResourceIoTest, FileReaderStreams) {
  std::string content(20000, 'x');
  // The repeating alphabet makes a wrong offset visible as wrong text. Offset 19996 is 26 * 769 +
  // 2, so the last four bytes read "cdef".
  for (usize i = 0; i < content.size(); ++i) content[i] = static_cast<char>('a' + i % 26);
  write("big.txt", content);
  auto opened = block_on(io.file_reader("big.txt"));
  ASSERT_TRUE(opened);
  FileReader& reader = **opened;
  u8 head[10];
  ASSERT_TRUE(reader.read_exact(head));
  EXPECT_EQ(std::string(head, head + 10), content.substr(0, 10));
  EXPECT_EQ(reader.byte_len(), 20000u);
  EXPECT_EQ(reader.stream_position(), 10u);
  EXPECT_EQ(reader.stream_len(), 20000u);
  // Asking for the length must not move the reader, even if finding it needs a seek to the end.
  EXPECT_EQ(reader.stream_position(), 10u);
  ASSERT_TRUE(reader.seek(FileReader::SeekFrom::End, -4));
  EXPECT_EQ(reader.read_to_string(), content.substr(19996));
  ASSERT_TRUE(reader.rewind());
  auto all = reader.read_to_end();
  ASSERT_TRUE(all);
  EXPECT_EQ(all->size(), 20000u);
  // The reader stands at the end after read_to_end, so ten more bytes cannot be had and the exact
  // read fails.
  EXPECT_FALSE(reader.read_exact(head));
  EXPECT_FALSE(block_on(io.file_reader("absent")));
}

TEST_F(FsResourceIoTest, ValidFileNames) {
  EXPECT_TRUE(io.is_valid_file_name("wall.png"));
  EXPECT_TRUE(io.is_valid_file_name(""));
  EXPECT_FALSE(io.is_valid_file_name("a/b"));
  // The length is given explicitly because a plain literal would end at the zero byte and leave
  // just "a", a valid name.
  EXPECT_FALSE(io.is_valid_file_name(std::string_view("a\0b", 3)));
}

}  // namespace
}  // namespace torvu
