/*
 * Checks file reading, path tests, error texts and two string helpers against the real file system
 * of a POSIX machine. The IoTest cases work in a scratch folder that is made before each test and
 * removed after it, and create their input through write(). Most of the reading cases compare
 * whole contents or exact error texts, so the wording is part of what is tested. The plain Io
 * cases need no files.
 */
#include "torvu-core/io.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

namespace torvu {
namespace {

namespace fs = std::filesystem;
using io::FileError;
using io::load_file;

class IoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time out of each other's folder.
    // Tests of one process reuse the same path, one after another.
    dir_ = fs::temp_directory_path() / ("torvu-io-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Binary mode keeps the bytes as given, and an existing file is replaced. The temporary stream
  // closes at the end of its statement, so the content is on its way to the file before the path
  // is returned.
  fs::path write(const char* name, std::string_view content) {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  fs::path dir_;
};

TEST_F(IoTest, LoadFileReadsWholeContentOrReportsIo) {
  // The length 3 is needed: built from the bare literal, the string would end at the zero byte and
  // the test would lose its point.
  EXPECT_EQ(load_file(write("a.bin", std::string("x\0y", 3))).value(), (std::vector<u8>{'x', 0, 'y'}));
  EXPECT_TRUE(load_file(write("empty", "")).value().empty());

  const auto missing = load_file(dir_ / "missing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), FileError::Kind::Io);
  EXPECT_EQ(missing.error().to_string(), "Io error: No such file or directory (os error 2)");

  // A folder can often be opened for reading and fails only at the read itself, so the kind is
  // checked here and not the text.
  const auto directory = load_file(dir_);
  ASSERT_FALSE(directory);
  EXPECT_EQ(directory.error().kind(), FileError::Kind::Io);
}

// Sizes around the read's own steps: the spare byte past the size, the 64 KiB chunk of files
// whose size is unknown ahead.
TEST_F(IoTest, LoadFileReadsEveryByteWhateverTheSize) {
  for (const usize size : {usize{1}, usize{4095}, usize{65535}, usize{65536}, usize{65537}, usize{300001}}) {
    std::string content(size, '\0');
    // Neighbouring bytes differ by 131 modulo 256, so a lost, doubled or shifted byte breaks the
    // comparison. For size 1 the single byte is 0 * 131 + 1 = 1.
    for (usize i = 0; i < size; ++i) content[i] = static_cast<char>(i * 131 + size);
    const auto read = load_file(write("sized.bin", content));
    ASSERT_TRUE(read) << size;
    EXPECT_EQ(std::string(read->begin(), read->end()), content) << size;
  }
  // Files of the proc folder report no size and still have content.
  const auto status = load_file("/proc/self/status");
  ASSERT_TRUE(status);
  EXPECT_NE(std::string(status->begin(), status->end()).find("Name:"), std::string::npos);
}

// The cap of 40000 is inclusive: 40000 bytes are read, 40001 are refused. Devices and pipes are
// refused by their type, without waiting for data.
TEST_F(IoTest, ReadRegularFileTakesAPlainFileUpToTheCapAndRefusesTheRest) {
  struct Case {
    const char* name;
    fs::path path;
    std::string expected;  // the content, or the error's text
    bool read;
  };
  const fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const Case cases[] = {
      {"empty", write("empty", ""), "", true},
      {"at the cap", write("at", std::string(40000, 'a')), std::string(40000, 'a'), true},
      {"one byte over", write("over", std::string(40001, 'a')), "larger than 40000 bytes", false},
      {"a folder", dir_, "Io error: Is a directory (os error 21)", false},
      {"missing", dir_ / "missing", "Io error: No such file or directory (os error 2)", false},
      {"a device", "/dev/zero", "not a regular file", false},
      {"a pipe nobody writes", fifo, "not a regular file", false},
  };
  for (const Case& c : cases) {
    // A blocking open of the pipe would wait for a writer for good: one comes after a long while.
    std::atomic<bool> returned{false}, rescued{false};
    // Polls for up to 100 * 50 ms = 5 seconds, then opens the pipe for writing, which releases a
    // reader stuck in its open. O_NONBLOCK makes that open fail at once when there is no reader,
    // so the helper cannot hang either.
    std::thread rescue([&] {
      for (int i = 0; i < 100 && !returned; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (returned) return;
      rescued = true;
      if (const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0) ::close(fd);
    });
    const auto got = io::read_regular_file(c.path, 40000);
    // Set before the join; otherwise the helper would wait out its 5 seconds and report a rescue
    // that was not needed.
    returned = true;
    // Joined ahead of the ASSERT below, which may leave the function: destroying a thread that is
    // still joinable ends the program.
    rescue.join();
    EXPECT_FALSE(rescued) << c.name << ": waited on the file";
    ASSERT_EQ(got.has_value(), c.read) << c.name;
    EXPECT_EQ(got ? *got : got.error().to_string(), c.expected) << c.name;
  }
}

TEST_F(IoTest, EntryTestsFollowLinksAndTreatErrorsAsAbsent) {
  const fs::path file = write("f", "1");
  // The link itself exists but its target does not. Since the tests follow links, all three answer
  // false for it.
  fs::create_symlink(dir_ / "nowhere", dir_ / "dangling");
  struct Case {
    fs::path path;
    bool exists, dir, file;
  };
  const Case cases[] = {
      {file, true, false, true},
      {dir_, true, true, false},
      {dir_ / "missing", false, false, false},
      {dir_ / "dangling", false, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(io::exists(c.path), c.exists) << c.path;
    EXPECT_EQ(io::is_dir(c.path), c.dir) << c.path;
    EXPECT_EQ(io::is_file(c.path), c.file) << c.path;
  }
}

TEST(Io, FileErrorTexts) {
  EXPECT_EQ(FileError::custom("bad header").to_string(), "bad header");
  // The debug form quotes and escapes the message, while to_string gives it unchanged.
  EXPECT_EQ(FileError::custom("say \"hi\"").debug(), R"(Custom("say \"hi\""))");
}

TEST(Io, ReplaceSlashes) {
  EXPECT_EQ(replace_slashes("a\\b/c").native(), "a/b/c");
  EXPECT_EQ(replace_slashes("data/maps/x.glb").native(), "data/maps/x.glb");
  // 0xFF cannot occur in UTF-8, so it is replaced by U+FFFD, the bytes EF BF BD. native() is
  // compared to see the exact bytes.
  EXPECT_EQ(replace_slashes(fs::path(std::string("a\xff\\b"))).native(), "a\xEF\xBF\xBD/b");
}

TEST(Io, CaseInsensitiveComparison) {
  struct Case {
    std::string_view a, b;
    bool equal;
  };
  const Case cases[] = {
      {"PNG", "png", true},
      {"png", "pngs", false},
      {"", "", true},
      {"\xC3\x84", "\xC3\xA4", true},         // Ä ä
      {"\xE2\x84\xAA", "k", false},          // Kelvin sign lower-cases to k but is 3 bytes long
      {"\xC3\x84x", "\xC3\xA4y", false},
      {"gLb\xC3\x84", "GlB\xC3\xA4", true},  // an ASCII run, then a character that is not
      {"a\xC3\x84", "A\xC3\x85", false},
      {"[", "{", false},                     // 32 apart, but not letters
      {"@Z", "`z", false},
  };
  // The byte lengths must agree before letters are compared, which is why the Kelvin sign does not
  // equal "k". '[' and '{' are 0x5B and 0x7B, so folding ASCII by flipping bit 0x20 without a
  // letter check would wrongly match them.
  for (const auto& c : cases) EXPECT_EQ(cmp_strings_case_insensitive(c.a, c.b), c.equal) << c.a << " " << c.b;
}

}  // namespace
}  // namespace torvu
