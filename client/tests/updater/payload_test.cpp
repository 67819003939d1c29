#include "client/updater/payload.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>

#include "torvu-test/expect_panic.hpp"
#include "updater_test_support.hpp"

namespace varlen::client::updater {
namespace {

using namespace std::chrono_literals;
using Kind = PayloadEntryCheck::Kind;
using testing::make_zip;
using testing::read_file;
using testing::snapshot_root;
using testing::TempDir;
using testing::write_file;
using testing::ZipEntry;
namespace fs = std::filesystem;

// ---- Entry checks ------------------------------------------------------------------------------

TEST(PayloadEntryCheck, AcceptsOnlyEntriesThatStayInsideAndWriteThroughNoLink) {
  struct Entry {
    std::string_view path;
    Kind kind;
    std::string_view target;
    std::expected<std::string, std::string> expected;
  };
  struct Case {
    std::string_view name;
    std::vector<Entry> entries;  // checked in order by one checker
  };
  const auto ok = [](std::string_view p) { return std::expected<std::string, std::string>(std::string(p)); };
  const auto no = [](std::string_view why) {
    return std::expected<std::string, std::string>(std::unexpected(std::string(why)));
  };
  const std::vector<Case> cases = {
      {"ordinary entries, normalised",
       {{"linux/", Kind::Directory, "", ok("linux")},
        {"linux/./bin//tool", Kind::File, "", ok("linux/bin/tool")},
        {"./", Kind::Directory, "", ok("")},
        {"linux/lib/libx.so", Kind::Symlink, "libx.so.1", ok("linux/lib/libx.so")},
        {"linux/bin/lib", Kind::Symlink, "../lib", ok("linux/bin/lib")},
        {"linux/share/here", Kind::Symlink, "./.", ok("linux/share/here")}}},
      {"escaping paths",
       {{"/etc/passwd", Kind::File, "", no("/etc/passwd is not a relative path")},
        {"linux/../../x", Kind::File, "", no("linux/../../x leaves the payload")},
        {"linux/a/..", Kind::Directory, "", no("linux/a/.. leaves the payload")},
        {"linux/dev", Kind::Other, "", no("linux/dev is not a file, folder or link")},
        {"", Kind::File, "", no(" is not a relative path")}}},
      {"a link, then a write through it",
       {{"linux/x", Kind::Symlink, "sub", ok("linux/x")},
        {"linux/x/.bashrc", Kind::File, "", no("linux/x/.bashrc lies under the link linux/x")},
        {"linux/x", Kind::File, "", no("linux/x lies under the link linux/x")},
        {"linux/./x/deeper/", Kind::Directory, "", no("linux/./x/deeper/ lies under the link linux/x")}}},
      {"link targets leaving the installation",
       {{"linux/home", Kind::Symlink, "/home/u", no("link linux/home points outside the payload: /home/u")},
        {"linux/up", Kind::Symlink, "..", no("link linux/up points outside the payload: ..")},
        {"linux/a/up", Kind::Symlink, "../../linux",
         no("link linux/a/up points outside the payload: ../../linux")},
        {"linux/empty", Kind::Symlink, "", no("link linux/empty points outside the payload: ")},
        {"top", Kind::Symlink, "..", no("link top points outside the payload: ..")}}},
      {"targets through other links",
       {{"linux/x/y", Kind::Symlink, ".", ok("linux/x/y")},
        // Lexically linux/, really the root's parent: refused.
        {"linux/q", Kind::Symlink, "x/y/../..", no("link linux/q passes through a link: x/y/../..")},
        {"linux/p", Kind::Symlink, "a/b/../..", ok("linux/p")},
        // A link made later where an accepted target passes through.
        {"linux/a/b", Kind::Symlink, ".", no("linux/a/b replaces a folder a link passes through")},
        {"linux/self", Kind::Symlink, "self/..", no("link linux/self passes through a link: self/..")}}},
  };
  for (const Case& c : cases) {
    PayloadEntryCheck check;
    for (const Entry& e : c.entries) {
      EXPECT_EQ(check.check(e.path, e.kind, e.target), e.expected) << c.name << ": " << e.path;
    }
  }
}

// ---- Extraction ----------------------------------------------------------------------------------

class ExtractPayload : public ::testing::Test {
 protected:
  TempDir dir;
  fs::path zip = dir.path() / "payload.zip";
  fs::path target = dir.path() / "extract";

  std::expected<void, std::string> extract(const std::vector<ZipEntry>& entries, u64 cap = 1 << 20) {
    write_file(zip, make_zip(entries));
    return extract_payload(zip, target, cap);
  }
};

TEST_F(ExtractPayload, RecreatesFoldersFilesAndLinksWithMaskedModes) {
  const std::string big(300000, 'z');
  ASSERT_TRUE(
      extract({ZipEntry::folder("linux/", 0750), ZipEntry::file("linux/varlen", "#!/bin/sh\n", 04755),
               ZipEntry::file("linux/data/deep/big.bin", big, 0600),
               ZipEntry{"linux/data/packed.txt", ZipEntry::Kind::File, std::string(50, 'a'), 0644, true},
               ZipEntry::link("linux/run", "varlen"), ZipEntry::folder("linux/locked/", 0500),
               ZipEntry::file("linux/locked/inside", "x", 0444)}));
  std::map<std::string, std::string> got = snapshot_root(target);
  EXPECT_TRUE(got["linux/data/deep/big.bin"] == big + " [600]");  // not printed: 300 kB
  got.erase("linux/data/deep/big.bin");
  EXPECT_EQ(got, (std::map<std::string, std::string>{
                     {"linux", "<folder> [750]"},
                     {"linux/varlen", "#!/bin/sh\n [755]"},  // setuid dropped
                     {"linux/data", "<folder> [755]"},
                     {"linux/data/deep", "<folder> [755]"},
                     {"linux/data/packed.txt", std::string(50, 'a') + " [644]"},
                     {"linux/run", "-> varlen"},
                     {"linux/locked", "<folder> [500]"},
                     {"linux/locked/inside", "x [444]"},
                 }));
  fs::permissions(target / "linux" / "locked", fs::perms(0700));  // so the temp folder can go
}

TEST_F(ExtractPayload, NeverWritesOutsideTheTarget) {
  const fs::path home = dir.path() / "home";
  fs::create_directories(home);
  write_file(home / ".bashrc", "mine");
  const std::string outside = fs::relative(home, target / "linux").string();  // "../../home"
  struct Case {
    std::string_view name;
    std::vector<ZipEntry> entries;
    std::string_view error;
  };
  const std::vector<Case> cases = {
      {"link to an absolute folder, then through it",
       {ZipEntry::link("linux/x", home.string()), ZipEntry::file("linux/x/.bashrc", "owned")},
       "link linux/x points outside the payload: "},
      {"link to a relative outside folder, then through it",
       {ZipEntry::link("linux/x", outside), ZipEntry::file("linux/x/.bashrc", "owned")},
       "link linux/x points outside the payload: "},
      {"link inside, then through it",
       {ZipEntry::link("linux/x", "."), ZipEntry::file("linux/x/.bashrc", "owned")},
       "linux/x/.bashrc lies under the link linux/x"},
      {"dot-dot path",
       {ZipEntry::file("linux/../../home/.bashrc", "owned")},
       "linux/../../home/.bashrc leaves"},
      {"absolute path", {ZipEntry::file((home / ".bashrc").string(), "owned")}, "is not a relative path"},
  };
  for (const Case& c : cases) {
    fs::remove_all(target);
    const std::expected<void, std::string> got = extract(c.entries);
    ASSERT_FALSE(got.has_value()) << c.name;
    EXPECT_TRUE(got.error().starts_with("extracting payload: ")) << got.error();
    EXPECT_NE(got.error().find(c.error), std::string::npos) << c.name << ": " << got.error();
    EXPECT_EQ(read_file(home / ".bashrc"), "mine") << c.name;
    EXPECT_FALSE(fs::exists(dir.path() / ".bashrc")) << c.name;
  }
}

TEST_F(ExtractPayload, StopsBeyondTheSizeCap) {
  // 1 MB of zeros deflates to about a kilobyte: the cap is what stops a zip bomb.
  const ZipEntry bomb{"linux/zeros", ZipEntry::Kind::File, std::string(1 << 20, '\0'), 0644, true};
  EXPECT_EQ(extract({bomb}, 100000),
            std::unexpected(std::string("extracting payload: more than 100000 bytes extracted")));
  fs::remove_all(target);
  EXPECT_TRUE(extract({bomb}, 1 << 20).has_value());  // exactly the cap is allowed
}

TEST_F(ExtractPayload, BrokenZipsAreErrors) {
  write_file(zip, "this is not a zip file at all, only some text");
  const std::expected<void, std::string> not_zip = extract_payload(zip, target, 1000);
  ASSERT_FALSE(not_zip.has_value());
  EXPECT_TRUE(not_zip.error().starts_with("reading payload: ")) << not_zip.error();

  const std::expected<void, std::string> missing = extract_payload(dir.path() / "none.zip", target, 1000);
  EXPECT_EQ(missing, std::unexpected(std::string("opening payload: No such file or directory")));

  // Cut inside the second entry's data: the first is extracted, then the reader fails.
  std::string cut =
      make_zip({ZipEntry::file("linux/a", "aaaa"), ZipEntry::file("linux/b", std::string(4000, 'b'))});
  cut.resize(cut.size() / 2);
  write_file(zip, cut);
  fs::remove_all(target);
  const std::expected<void, std::string> truncated = extract_payload(zip, target, 100000);
  ASSERT_FALSE(truncated.has_value());
  EXPECT_TRUE(truncated.error().starts_with("reading payload: ") ||
              truncated.error().starts_with("extracting payload: "))
      << truncated.error();
}

TEST(CheckNewInstallation, WantsTheLayoutTheExecutableAndNoReservedEntry) {
  TempDir dir;
  const fs::path extract = dir.path();
  EXPECT_EQ(check_new_installation(extract, "varlen"),
            std::unexpected(std::string("payload has no `linux/` directory — wrong zip layout")));
  fs::create_directories(extract / "elsewhere");
  fs::create_directory_symlink("elsewhere", extract / "linux");
  EXPECT_EQ(check_new_installation(extract, "varlen"),
            std::unexpected(std::string("payload has no `linux/` directory — wrong zip layout")));
  fs::remove(extract / "linux");
  fs::create_directories(extract / "linux");
  EXPECT_EQ(check_new_installation(extract, "varlen"),
            std::unexpected(std::string("payload has no `linux/varlen`")));
  fs::create_directories(extract / "linux" / "varlen");
  EXPECT_EQ(check_new_installation(extract, "varlen"),
            std::unexpected(std::string("payload has no `linux/varlen`")));
  fs::remove(extract / "linux" / "varlen");
  write_file(extract / "linux" / "varlen", "new");
  EXPECT_EQ(check_new_installation(extract, "varlen"), extract / "linux");
  for (const std::string_view reserved : {".varlen-old", ".varlen-update"}) {
    write_file(extract / "linux" / reserved, "");
    EXPECT_EQ(check_new_installation(extract, "varlen"),
              std::unexpected("payload holds reserved entry linux/" + std::string(reserved)));
    fs::remove(extract / "linux" / reserved);
  }
}

// ---- Swap ----------------------------------------------------------------------------------------

class SwapIntoPlace : public ::testing::Test {
 protected:
  TempDir dir;
  fs::path root = dir.path() / "root";
  fs::path fresh = dir.path() / "new";

  void SetUp() override {
    write_file(root / "varlen", "old build");
    write_file(root / "data" / "a.txt", "old a");
    write_file(root / "keep.txt", "keep");
    write_file(root / ".varlen-old" / "stale", "from before");
    write_file(fresh / "varlen", "new build");
    write_file(fresh / "data" / "b.txt", "new b");
    write_file(fresh / "fresh.txt", "fresh");
  }
};

TEST_F(SwapIntoPlace, MovesTheOldAsideAndTheNewIn) {
  swap_into_place(root, fresh);
  EXPECT_EQ(read_file(root / "varlen"), "new build");
  EXPECT_EQ(read_file(root / "data" / "b.txt"), "new b");
  EXPECT_FALSE(fs::exists(root / "data" / "a.txt"));
  EXPECT_EQ(read_file(root / "fresh.txt"), "fresh");
  EXPECT_EQ(read_file(root / "keep.txt"), "keep");
  EXPECT_EQ(read_file(root / ".varlen-old" / "varlen"), "old build");
  EXPECT_EQ(read_file(root / ".varlen-old" / "data" / "a.txt"), "old a");
  EXPECT_FALSE(fs::exists(root / ".varlen-old" / "fresh.txt"));  // nothing to move aside
  EXPECT_FALSE(fs::exists(root / ".varlen-old" / "stale"));      // the earlier one is gone
  EXPECT_TRUE(fs::is_empty(fresh));
}

TEST_F(SwapIntoPlace, AFailingRenameRestoresTheRoot) {
  // Every entry's two renames; the failing one is the k-th call.
  const std::map<std::string, std::string> before = snapshot_root(root);
  for (int failing = 1; failing <= 5; ++failing) {
    SCOPED_TRACE(failing);
    fs::remove_all(dir.path());
    SetUp();
    int calls = 0;
    std::string message;
    const RenameFn flaky = [&](const fs::path& from, const fs::path& to) {
      if (++calls == failing) return std::make_error_code(std::errc::io_error);
      return rename_path(from, to);
    };
    {
      torvu::test_util::ScopedPanicCatcher catcher;
      try {
        swap_into_place(root, fresh, flaky);
      } catch (const torvu::PanicError& e) {
        message = e.message;
      }
    }
    EXPECT_TRUE(message.starts_with("update: moving ") || message.starts_with("update: installing "))
        << message;
    EXPECT_NE(message.find("Input/output error"), std::string::npos) << message;
    std::map<std::string, std::string> after = snapshot_root(root);
    std::erase_if(after, [](const auto& entry) { return entry.first.starts_with(".varlen-old"); });
    std::map<std::string, std::string> expected = before;
    std::erase_if(expected, [](const auto& entry) { return entry.first.starts_with(".varlen-old"); });
    EXPECT_EQ(after, expected);
  }
}

TEST_F(SwapIntoPlace, UnreadableNewFolderStopsTheProgram) {
  EXPECT_PANIC(swap_into_place(root, dir.path() / "missing"),
               "update: reading " + (dir.path() / "missing").string() + ": No such file or directory");
  EXPECT_EQ(read_file(root / "varlen"), "old build");
}

// ---- Lock ----------------------------------------------------------------------------------------

TEST(InstallLock, OneHolderAtATime) {
  TempDir dir;
  std::expected<InstallLock, std::string> first = InstallLock::try_acquire(dir.path());
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(InstallLock::try_acquire(dir.path()),
            std::unexpected("another update is running in " + dir.path().string()));
  first->release();
  EXPECT_TRUE(InstallLock::try_acquire(dir.path()).has_value());
  EXPECT_TRUE(InstallLock::try_acquire(dir.path() / "none").error().starts_with("locking "));
}

// ---- Download ------------------------------------------------------------------------------------

TEST(DownloadPayload, ReportsProgressOncePerMillionBytesInWholeChunks) {
  testing::HttpsFixture server;
  TempDir dir;
  std::string body(5'000'000, '\0');
  for (usize i = 0; i < body.size(); ++i) body[i] = static_cast<char>((i * 2654435761u) >> 13);
  server.serve_body("/p", body);
  const Manifest manifest{"v", "h", testing::sha256_hex(body), body.size()};
  std::vector<std::string> lines;
  const std::expected<void, std::string> got = download_payload(
      server.base_url() + "/p", manifest, dir.path() / "payload.zip",
      [&lines](const UpdateMsg& m) { lines.push_back(install_blocking_line(m)); },
      UpdateTransport{server.ca_file().string()});
  ASSERT_TRUE(got.has_value()) << got.error();
  // 256 KiB chunks: a report after every fourth (1,048,576 bytes), none for the last 805,696.
  EXPECT_EQ(lines, (std::vector<std::string>{"[UPDATE] downloading 21%\n", "[UPDATE] downloading 42%\n",
                                             "[UPDATE] downloading 63%\n", "[UPDATE] downloading 84%\n"}));
  EXPECT_EQ(read_file(dir.path() / "payload.zip"), body);
  struct stat st {};
  ::stat((dir.path() / "payload.zip").c_str(), &st);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
}

TEST(DownloadPayload, StopsAsSoonAsMoreThanAnnouncedArrived) {
  testing::HttpsFixture server;
  TempDir dir;
  server.serve_body("/p", std::string(20'000'000, 'x'));
  const Manifest manifest{"v", "h", "s", 1000};
  const std::expected<void, std::string> got =
      download_payload(server.base_url() + "/p", manifest, dir.path() / "payload.zip", nullptr,
                       UpdateTransport{server.ca_file().string()});
  ASSERT_FALSE(got.has_value());
  u64 received = 0;
  ASSERT_EQ(std::sscanf(got.error().c_str(), "size mismatch: got %llu bytes, manifest says 1000", &received),
            1)
      << got.error();
  EXPECT_GT(received, 1000u);
  EXPECT_LT(received, 1'000'000u);
  EXPECT_LE(fs::file_size(dir.path() / "payload.zip"), 1000u);  // nothing beyond the announced size written
}

}  // namespace
}  // namespace varlen::client::updater
