/*
 * Checks which map paths from a server are accepted, how map files are hashed, and how ping
 * samples are taken and smoothed. The path and hash tests run on real files in a temporary working
 * directory, because the paths they pass are relative to it. The remaining tests only pass values
 * in and compare results.
 */
#include "client/net/join_rules.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>

namespace varlen::client {
namespace {

namespace fs = std::filesystem;

// A temporary working directory with data/maps/ and a file outside data/.
class MapFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    // The process id keeps test processes running side by side apart; remove_all clears what an
    // earlier run with the same id left behind.
    root_ = fs::temp_directory_path() / ("varlen-join-rules-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "data/maps/yard");
    fs::current_path(root_);
    write("data/maps/yard/map_baked.glb", "glTF");
    write("data/maps/x.txt", "text");
    write("outside.glb", "glTF");
  }
  void TearDown() override {
    // Step out first, so that the process is not left in a deleted working directory.
    fs::current_path(previous_);
    fs::remove_all(root_);
  }
  static void write(const fs::path& path, std::string_view bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are written before a
    // test reads them.
    std::ofstream(path, std::ios::binary) << bytes;
  }
  fs::path previous_, root_;
};

TEST_F(MapFolder, OnlyARegularGlbFileInsideTheDataFolderIsAccepted) {
  ASSERT_EQ(::mkfifo("data/maps/x.glb", 0600), 0);
  {
    // Sparse: 600 MiB without writing them.
    std::ofstream big("data/maps/big.glb", std::ios::binary);
    // 600 << 20 is 629,145,600; one byte written at offset 629,145,599 makes the file exactly that
    // long.
    big.seekp((600ll << 20) - 1);
    big.put('\0');
  }
  // The link's own name passes every rule on the text of a path; only following it shows that the
  // target lies outside data/.
  fs::create_symlink(root_ / "outside.glb", "data/maps/link.glb");
  fs::create_directories("data/maps/dir.glb");
  struct Case {
    std::string path;
    const char* reason;  // empty: accepted
  };
  // Each refused path is paired with a part of its message, so a refusal for another reason fails
  // the case.
  const Case cases[] = {
      {"data/maps/yard/map_baked.glb", ""},
      {"../x.glb", "not under data/maps/"},
      {"data/maps/../../outside.glb", "'.' or '..'"},
      {"data/maps/./yard/map_baked.glb", "'.' or '..'"},
      {"data/maps//yard/map_baked.glb", "empty"},
      {"/etc/passwd.glb", "absolute"},
      {(root_ / "data/maps/yard/map_baked.glb").string(), "absolute"},
      {"data/maps/x.txt", "does not end in .glb"},
      {"data\\maps\\yard\\map_baked.glb", "backslash"},
      {"", "empty"},
      {"data/maps/missing.glb", "not here"},
      {"data/maps/x.glb", "not a regular file"},
      {"data/maps/dir.glb", "not a regular file"},
      {"data/maps/big.glb", "more than"},
      {"data/maps/link.glb", "out of data/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto checked = validate_server_map_path(c.path);
    if (*c.reason == '\0') {
      ASSERT_TRUE(checked) << checked.error();
      EXPECT_EQ(*checked, c.path);
    } else {
      ASSERT_FALSE(checked);
      EXPECT_NE(checked.error().find(c.reason), std::string::npos) << checked.error();
    }
  }
}

TEST_F(MapFolder, TheHashIsTheFilesSha256AndAFifoOrAnOversizedFileIsRefusedAtOnce) {
  write("data/maps/abc.glb", "abc");
  auto hash = sha256_file("data/maps/abc.glb");
  ASSERT_TRUE(hash) << hash.error();
  // The known SHA-256 of "abc" starts with ba7816bf and ends with ad, so both ends of the digest
  // are checked.
  EXPECT_EQ(hex_short(*hash), "ba7816bf");
  EXPECT_EQ((*hash)[31], 0xad);

  ASSERT_EQ(::mkfifo("data/maps/pipe.glb", 0600), 0);
  auto pipe = sha256_file("data/maps/pipe.glb");
  ASSERT_FALSE(pipe);
  EXPECT_EQ(pipe.error(), "not a regular file");
  // A limit of 2 is one below the three bytes of "abc", which reaches the size refusal without a
  // large file.
  auto limited = sha256_file("data/maps/abc.glb", 2);
  ASSERT_FALSE(limited);
  EXPECT_NE(limited.error().find("more than"), std::string::npos);
  auto missing = sha256_file("data/maps/none.glb");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "No such file or directory");
}

TEST(HexShort, TheFirstFourBytesInLowerCaseHex) {
  Sha256 a{};
  a[0] = 0x00, a[1] = 0x0a, a[2] = 0xff, a[3] = 0x10;
  Sha256 b = a;
  b[4] = 0x99;
  // The two hashes differ only after byte 3, so equal short forms do not mean equal hashes.
  b[31] = 0x01;
  EXPECT_EQ(hex_short(a), "000aff10");
  EXPECT_EQ(hex_short(b), hex_short(a));
}

TEST(Ping, SamplesAreSmoothedByFifthsAndTheLast30Kept) {
  struct Case {
    const char* name;
    std::vector<u32> samples;
    u32 smoothed;
  };
  // A later sample counts one fifth: 50 then 100 gives (4 × 50 + 100) / 5 = 60, and 50 then 52
  // gives 252 / 5, cut to 50. The first is not blended with the starting 0, which would give 10.
  const Case cases[] = {
      {"first sample taken as it is", {50}, 50},
      {"50 then 100", {50, 100}, 60},
      {"rounded down", {50, 52}, 50},
      // 4 × 4e9 overflows 32 bits; the figure stays between the two.
      {"large figures in 64 bits", {4'000'000'000u, 4'000'000'005u}, 4'000'000'001u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    u32 ping = 0;
    std::deque<u32> history;
    for (u32 s : c.samples) record_ping_sample(ping, history, s);
    EXPECT_EQ(ping, c.smoothed);
    EXPECT_EQ(history, std::deque<u32>(c.samples.begin(), c.samples.end()));
  }

  u32 ping = 0;
  std::deque<u32> history;
  // The 31st sample pushes out the oldest, leaving 2 to 31.
  for (u32 i = 1; i <= 31; ++i) record_ping_sample(ping, history, i);
  ASSERT_EQ(history.size(), 30u);
  EXPECT_EQ(history.front(), 2u);
  EXPECT_EQ(history.back(), 31u);
}

TEST(Ping, ASampleIsTheAgeOfTheEchoHeldTo32Bits) {
  EXPECT_EQ(pong_sample_ms(10'050, 10'000), 50u);
  // Unsigned subtraction would wrap here to a huge age instead of 0.
  EXPECT_EQ(pong_sample_ms(10'000, 10'050), 0u) << "an echo from the future";
  EXPECT_EQ(pong_sample_ms(1ull << 40, 1), 0xFFFF'FFFFu) << "a far echo saturates";
}

}  // namespace
}  // namespace varlen::client
