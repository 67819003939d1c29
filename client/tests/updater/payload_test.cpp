/*
 * Runs the updater's payload stages against real files and a local HTTPS server: free-space check,
 * download, entry checks, extraction, layout check, swap into the installation, removal and
 * locking. Tests that touch the disk build a tree in their own TempDir, call one stage and then
 * compare the files left behind as well as the result. Most stages return `std::expected` with a
 * message that is compared word for word or by prefix, so rewording an error means changing it
 * here too. `swap_into_place` differs: it panics on failure, and its test catches the panic to
 * look at the restored root. The entry checker is stateful and is tested both alone, on bare
 * paths, and through `extract_payload`, which puts its own prefix before the checker's message.
 */
#include "client/updater/payload.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cstdio>
#include <functional>

#include <fmt/format.h>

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

// "linux/d/d/…/f": `parts` path parts in all.
std::string nested_path(usize parts) {
  // The "linux" and the final "f" are two of the parts, so the loop starts at 2 and adds `parts -
  // 2` folders. For 4 it yields "linux/d/d/f". Anything below 2 still gives "linux/f".
  std::string path = "linux/";
  for (usize i = 2; i < parts; ++i) path += "d/";
  return path + "f";
}
// The two paths differ by one part and so sit on either side of the limit. They follow
// `kMaxDepth`, but the 32 in the message below is literal, so a changed limit has to be changed
// there as well.
const std::string kAtDepthLimit = nested_path(PayloadEntryCheck::kMaxDepth);
const std::string kPastDepthLimit = nested_path(PayloadEntryCheck::kMaxDepth + 1);
const std::string kPastDepthLimitError = kPastDepthLimit + " is nested deeper than 32 folders";

// The checker remembers what it has accepted: links already seen, and folders that accepted link
// targets pass through. The order of entries within a case is therefore part of the test. A
// refusal does not end a case; the entries after it are still judged by the same checker.
TEST(PayloadEntryCheck, AcceptsOnlyEntriesThatStayInsideAndWriteThroughNoLink) {
  struct Entry {
    std::string_view path;
    Kind kind;
    std::string_view target;
    // On success the normalised path, without ".", doubled slashes or a trailing slash; on refusal
    // the message, which quotes the path as it was given.
    std::expected<std::string, std::string> expected;
  };
  struct Case {
    std::string_view name;
    std::vector<Entry> entries;  // checked in order by one checker
  };
  // Both helpers build the complete `std::expected`, so a single comparison covers success or
  // failure as well as the text.
  const auto ok = [](std::string_view p) { return std::expected<std::string, std::string>(std::string(p)); };
  const auto no = [](std::string_view why) {
    return std::expected<std::string, std::string>(std::unexpected(std::string(why)));
  };
  // Targets are resolved from the link's own folder and must stay below "linux", not merely inside
  // the payload. "../lib" at linux/bin/lib gives linux/lib and passes. "../../linux" at linux/a/up
  // climbs to the payload's top before coming back, and is refused. In paths, ".." is refused even
  // where it would stay inside, as in "linux/a/..". For "x/y/../..", linux/x/y is a link to ".",
  // so it really stands for linux/x; two steps up from there end above linux, although the text
  // alone suggests linux itself.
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
      {"nesting",
       {{kAtDepthLimit, Kind::File, "", ok(kAtDepthLimit)},
        {kPastDepthLimit, Kind::Directory, "", no(kPastDepthLimitError)}}},
  };
  for (const Case& c : cases) {
    // A fresh checker for each case keeps remembered links apart: linux/x is a link in one case
    // and an ordinary folder holding linux/x/y in another.
    PayloadEntryCheck check;
    for (const Entry& e : c.entries) {
      EXPECT_EQ(check.check(e.path, e.kind, e.target), e.expected) << c.name << ": " << e.path;
    }
  }
}

TEST(PayloadEntryCheck, RefusesEveryEntryPastTheLimit) {
  PayloadEntryCheck check;
  // Fills the checker exactly to its limit with distinct, valid paths, so the refusal of the next
  // entry can only come from the count. ASSERT stops at the first failure instead of printing
  // thousands.
  for (usize i = 0; i < PayloadEntryCheck::kMaxEntries; ++i) {
    ASSERT_TRUE(check.check(fmt::format("linux/{}", i), Kind::File).has_value()) << i;
  }
  EXPECT_EQ(check.check("linux/one-more", Kind::File),
            std::unexpected(std::string("more than 65536 entries")));
}

// ---- Extraction ----------------------------------------------------------------------------------

class ExtractPayload : public ::testing::Test {
 protected:
  // `dir` has to be declared first: members are initialised in declaration order, and both paths
  // below are built from it. `target` is only a name here; no folder is made for it, and
  // extraction has to cope with that.
  TempDir dir;
  fs::path zip = dir.path() / "payload.zip";
  fs::path target = dir.path() / "extract";

  // Overwrites the zip on each call but leaves `target` alone, so a test that extracts twice
  // clears it in between. The default cap is 1,048,576 bytes, well above what the small payloads
  // need.
  std::expected<void, std::string> extract(const std::vector<ZipEntry>& entries, u64 cap = 1 << 20) {
    write_file(zip, make_zip(entries));
    return extract_payload(zip, target, cap);
  }
};

TEST_F(ExtractPayload, RecreatesFoldersFilesAndLinksWithModesOfTheirKind) {
  // The modes in the zip are chosen to be unsuitable as they stand: setuid 04755 must come out as
  // 755, 0600 as 644, and folders of mode 0 or 0500 must still take the files listed after them.
  // linux/data and linux/data/deep have no entry of their own, so they must be created as parents
  // of a file.
  const std::string big(300000, 'z');
  ASSERT_TRUE(
      extract({ZipEntry::folder("linux/", 0750), ZipEntry::file("linux/varlen", "#!/bin/sh\n", 04755),
               ZipEntry::file("linux/data/deep/big.bin", big, 0600),
               ZipEntry{"linux/data/packed.txt", ZipEntry::Kind::File, std::string(50, 'a'), 0644, true},
               ZipEntry::link("linux/run", "varlen"), ZipEntry::folder("linux/locked/", 0500),
               ZipEntry::file("linux/locked/inside", "x", 0444), ZipEntry::folder("linux/shut/", 0),
               ZipEntry::file("linux/shut/tool", "t", 0777), ZipEntry::folder("linux/open/", 0777),
               ZipEntry::file("linux/open/shared.txt", "s", 0666)}));
  // Not const, because `operator[]` and `erase` need to change it. The large file is taken out so
  // that a failing comparison of the remaining map stays readable.
  std::map<std::string, std::string> got = snapshot_root(target);
  EXPECT_TRUE(got["linux/data/deep/big.bin"] == big + " [644]");  // not printed: 300 kB
  got.erase("linux/data/deep/big.bin");
  // Folders 0755, files 0755 or 0644 by the executable bit: nothing closed to the updater that
  // must move and later remove it, nothing setuid or writable by others.
  EXPECT_EQ(got, (std::map<std::string, std::string>{
                     {"linux", "<folder> [755]"},
                     {"linux/varlen", "#!/bin/sh\n [755]"},
                     {"linux/data", "<folder> [755]"},
                     {"linux/data/deep", "<folder> [755]"},
                     {"linux/data/packed.txt", std::string(50, 'a') + " [644]"},
                     {"linux/run", "-> varlen"},
                     {"linux/locked", "<folder> [755]"},
                     {"linux/locked/inside", "x [644]"},
                     {"linux/shut", "<folder> [755]"},
                     {"linux/shut/tool", "t [755]"},
                     {"linux/open", "<folder> [755]"},
                     {"linux/open/shared.txt", "s [644]"},
                 }));
}

TEST_F(ExtractPayload, RefusesAPayloadNestedTooDeep) {
  // As deep as the open-file limit once let a payload go: refused at its first entry too deep.
  std::string deep = "linux/";
  // Makes a path of 6,007 characters with the final "f". The message is expected to quote just the
  // first 96: "linux/" and 45 times "d/".
  for (int i = 0; i < 3000; ++i) deep += "d/";
  const std::expected<void, std::string> got =
      extract({ZipEntry::file("linux/varlen", "#!/bin/sh\n", 0755), ZipEntry::file(deep + "f", "x")});
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error(), "extracting payload: " + deep.substr(0, 96) + "… is nested deeper than 32 folders");
  // The depth is judged before anything is created for the entry, so not even its first folder may
  // exist. The valid linux/varlen before it may already have been written.
  EXPECT_FALSE(fs::exists(target / "linux" / "d"));
}

TEST_F(ExtractPayload, NeverWritesOutsideTheTarget) {
  const fs::path home = dir.path() / "home";
  fs::create_directories(home);
  // The bait: a file beside `target` that the escaping entries aim at. Its content tells whether
  // one of them got through.
  write_file(home / ".bashrc", "mine");
  // Computed as seen from the folder that holds the link, since a relative link target resolves
  // from there: up from linux, up from extract, then into home. `fs::relative` accepts that
  // `target` does not exist yet.
  const std::string outside = fs::relative(home, target / "linux").string();  // "../../home"
  struct Case {
    std::string_view name;
    std::vector<ZipEntry> entries;
    std::string_view error;
  };
  // The link to "." points inside, and a write through it would land in linux itself. It is
  // refused all the same, because the rule forbids writing through a link wherever it leads.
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
    // Leftovers would blur the next case: a link linux/x accepted in one payload would still be on
    // disk when the next one is extracted.
    fs::remove_all(target);
    const std::expected<void, std::string> got = extract(c.entries);
    ASSERT_FALSE(got.has_value()) << c.name;
    EXPECT_TRUE(got.error().starts_with("extracting payload: ")) << got.error();
    // Searched for rather than compared whole, because some messages go on with the temporary
    // folder's path, which changes from run to run.
    EXPECT_NE(got.error().find(c.error), std::string::npos) << c.name << ": " << got.error();
    EXPECT_EQ(read_file(home / ".bashrc"), "mine") << c.name;
    EXPECT_FALSE(fs::exists(dir.path() / ".bashrc")) << c.name;
  }
}

TEST_F(ExtractPayload, StopsBeyondTheSizeCap) {
  // 1 MB of zeros deflates to about a kilobyte: the cap is what stops a zip bomb.
  const ZipEntry bomb{"linux/zeros", ZipEntry::Kind::File, std::string(1 << 20, '\0'), 0644, true};
  // The cap counts bytes after decompression. The zip itself is far smaller than 100,000 bytes, so
  // a check of its size on disk would let this entry pass.
  EXPECT_EQ(extract({bomb}, 100000),
            std::unexpected(std::string("extracting payload: more than 100000 bytes extracted")));
  fs::remove_all(target);
  EXPECT_TRUE(extract({bomb}, 1 << 20).has_value());  // exactly the cap is allowed
}

TEST_F(ExtractPayload, BrokenZipsAreErrors) {
  // The prefixes tell the stages apart: "opening" when the file cannot be opened, "reading" when
  // its content is no zip, "extracting" for trouble with an entry.
  write_file(zip, "this is not a zip file at all, only some text");
  const std::expected<void, std::string> not_zip = extract_payload(zip, target, 1000);
  ASSERT_FALSE(not_zip.has_value());
  EXPECT_TRUE(not_zip.error().starts_with("reading payload: ")) << not_zip.error();

  const std::expected<void, std::string> missing = extract_payload(dir.path() / "none.zip", target, 1000);
  EXPECT_EQ(missing, std::unexpected(std::string("opening payload: No such file or directory")));

  // Cut inside the second entry's data: the first is extracted, then the reader fails.
  std::string cut =
      make_zip({ZipEntry::file("linux/a", "aaaa"), ZipEntry::file("linux/b", std::string(4000, 'b'))});
  // Halving also cuts off the zip's central directory, which sits at the end of the file. Whether
  // the damage shows while reading or while extracting is left open, so either prefix is accepted
  // below.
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
  // Builds the layout up step by step, checking after each step that the next missing piece is the
  // one reported. The order matters, since each step relies on what the steps before it left on
  // disk.
  TempDir dir;
  const fs::path extract = dir.path();
  EXPECT_EQ(check_new_installation(extract, "varlen"),
            std::unexpected(std::string("payload has no `linux/` directory — wrong zip layout")));
  fs::create_directories(extract / "elsewhere");
  // A link named linux that leads to a real folder gets the same answer as no folder at all, so
  // the check must look at the entry itself and not at what it points to.
  fs::create_directory_symlink("elsewhere", extract / "linux");
  EXPECT_EQ(check_new_installation(extract, "varlen"),
            std::unexpected(std::string("payload has no `linux/` directory — wrong zip layout")));
  fs::remove(extract / "linux");
  fs::create_directories(extract / "linux");
  EXPECT_EQ(check_new_installation(extract, "varlen"),
            std::unexpected(std::string("payload has no `linux/varlen`")));
  // A folder with the executable's name does not count as the executable.
  fs::create_directories(extract / "linux" / "varlen");
  EXPECT_EQ(check_new_installation(extract, "varlen"),
            std::unexpected(std::string("payload has no `linux/varlen`")));
  fs::remove(extract / "linux" / "varlen");
  write_file(extract / "linux" / "varlen", "new");
  // Success returns the linux folder, not the folder passed in.
  EXPECT_EQ(check_new_installation(extract, "varlen"), extract / "linux");
  // `.varlen-old` is where the swap puts replaced entries, so a payload entry of that name would
  // collide with it. Each file is removed again so that the next name is tested alone.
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
  // `root` plays the installation and `fresh` the new build. As in the other fixture, `dir` must
  // come first because the paths are built from it.
  TempDir dir;
  fs::path root = dir.path() / "root";
  fs::path fresh = dir.path() / "new";

  void SetUp() override {
    // Covers the three situations the swap meets at top level: varlen and data exist on both
    // sides, keep.txt only in the old root, fresh.txt only in the new build. `stale` stands for
    // the remains of an earlier update. No folders are created here because `write_file` makes the
    // parents it needs.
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
  // Top-level entries are replaced whole. The old data folder moves aside with its content instead
  // of being merged with the new one, whereas keep.txt, which the new build lacks, stays where it
  // was.
  EXPECT_FALSE(fs::exists(root / "data" / "a.txt"));
  EXPECT_EQ(read_file(root / "fresh.txt"), "fresh");
  EXPECT_EQ(read_file(root / "keep.txt"), "keep");
  EXPECT_EQ(read_file(root / ".varlen-old" / "varlen"), "old build");
  EXPECT_EQ(read_file(root / ".varlen-old" / "data" / "a.txt"), "old a");
  EXPECT_FALSE(fs::exists(root / ".varlen-old" / "fresh.txt"));  // nothing to move aside
  EXPECT_FALSE(fs::exists(root / ".varlen-old" / "stale"));      // the earlier one is gone
  // The new files are moved, not copied, so nothing remains behind.
  EXPECT_TRUE(fs::is_empty(fresh));
}

TEST_F(SwapIntoPlace, AFailingRenameRestoresTheRoot) {
  // Every entry's two renames; the failing one is the k-th call.
  const std::map<std::string, std::string> before = snapshot_root(root);
  // Five calls cover the whole swap: two each for varlen and data, moving the old aside and the
  // new in, and one for fresh.txt, which has no old counterpart. Adding an entry to `SetUp`
  // changes this count.
  for (int failing = 1; failing <= 5; ++failing) {
    SCOPED_TRACE(failing);
    // Rebuilds both trees, since the previous round moved things about. `before` stays valid
    // because `SetUp` writes the same content every time.
    fs::remove_all(dir.path());
    SetUp();
    int calls = 0;
    std::string message;
    const RenameFn flaky = [&](const fs::path& from, const fs::path& to) {
      // Only the chosen call fails. Later ones go through to the real rename, so the failure is a
      // single one and not a disk that stays broken.
      if (++calls == failing) return std::make_error_code(std::errc::io_error);
      return rename_path(from, to);
    };
    {
      // Needed for the panic to arrive as a `PanicError` that can be caught here. If the swap does
      // not panic, `message` stays empty and the prefix check below fails.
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
    // The backup folder is left out on both sides: what has to be restored is the installation,
    // not the remains of an earlier update. The prefix also drops everything inside that folder.
    std::erase_if(after, [](const auto& entry) { return entry.first.starts_with(".varlen-old"); });
    std::map<std::string, std::string> expected = before;
    std::erase_if(expected, [](const auto& entry) { return entry.first.starts_with(".varlen-old"); });
    EXPECT_EQ(after, expected);
  }
}

TEST_F(SwapIntoPlace, UnreadableNewFolderStopsTheProgram) {
  // The new folder is read before the old files are touched, so a missing one must leave the
  // installation as it was.
  EXPECT_PANIC(swap_into_place(root, dir.path() / "missing"),
               "update: reading " + (dir.path() / "missing").string() + ": No such file or directory");
  EXPECT_EQ(read_file(root / "varlen"), "old build");
}

// ---- Removal -------------------------------------------------------------------------------------

TEST(RemoveTree, RemovesWhatAHostilePayloadLeavesAsAnOrdinaryUser) {
  struct Case {
    std::string_view name;
    std::function<void(const fs::path& top, const fs::path& outside)> make;
    // Applied as both soft and hard limit just before the removal. The chain case lowers it to 64
    // for 3,000 levels, so a removal that keeps one descriptor open per level would run out.
    rlim_t open_files = 256;
  };
  const std::vector<Case> cases = {
      {"a chain of folders deeper than the open-file limit",
       [](const fs::path& top, const fs::path&) { testing::make_folder_chain(top, 3000); }, 64},
      {"folders closed to writing, reading or everything, with files in them",
       [](const fs::path& top, const fs::path&) {
         // Each mode blocks the owner differently: 0555 forbids unlinking entries, 0 forbids
         // everything, and 0300 allows changes but no listing. `remove_tree` has to open such
         // folders up before it can empty them. The top folder itself is closed to writing too.
         for (const char* name : {"ro/a.txt", "ro/sub/b.txt", "shut/c.txt", "blind/d.txt"})
           write_file(top / name, "x");
         fs::permissions(top / "ro" / "sub", fs::perms(0555));
         fs::permissions(top / "ro", fs::perms(0555));
         fs::permissions(top / "shut", fs::perms(0));
         fs::permissions(top / "blind", fs::perms(0300));
         fs::permissions(top, fs::perms(0500));
       }},
      {"links, removed and not followed",
       [](const fs::path& top, const fs::path& outside) {
         // One link to a folder and one to a file, both leading out of the tree. Had the removal
         // followed the first, keep.txt would be gone and the check after the run would fail.
         fs::create_directories(top / "sub");
         fs::create_directory_symlink(outside, top / "sub" / "out");
         fs::create_symlink(outside / "keep.txt", top / "file-link");
       }},
      {"a plain file", [](const fs::path& top, const fs::path&) { write_file(top, "x"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path top = dir.path() / "staging", outside = dir.path() / "outside";
    write_file(outside / "keep.txt", "mine");
    // Made by the ordinary user, who owns all of it as an extraction would.
    const std::optional<int> status = testing::run_as_ordinary_user(dir.path(), [&] {
      c.make(top, outside);
      const rlimit limit{c.open_files, c.open_files};
      if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return 3;
      const std::error_code ec = remove_tree(top);
      if (ec) std::fprintf(stderr, "remove_tree: %s\n", ec.message().c_str());
      // `symlink_status` looks at `top` itself, so even a dangling link left there would count as
      // not removed.
      return ec ? 1 : fs::exists(fs::symlink_status(top)) ? 2 : 0;
    });
    // GTEST_SKIP returns from the whole test, so the remaining cases and the check after the loop
    // are skipped as well.
    if (!status) GTEST_SKIP() << testing::kNoOrdinaryUser;
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(read_file(outside / "keep.txt"), "mine");
  }
  // Removing what does not exist counts as success, so callers need not look first.
  EXPECT_EQ(remove_tree(fs::path("/nonexistent/varlen-update")), std::error_code());
}

// ---- Lock ----------------------------------------------------------------------------------------

TEST(InstallLock, OneHolderAtATime) {
  TempDir dir;
  std::expected<InstallLock, std::string> first = InstallLock::try_acquire(dir.path());
  ASSERT_TRUE(first.has_value());
  // Both attempts come from the same process, so the lock has to conflict even there. A classic
  // POSIX record lock would not, as it belongs to the process.
  EXPECT_EQ(InstallLock::try_acquire(dir.path()),
            std::unexpected("another update is running in " + dir.path().string()));
  // Frees the folder while `first` is still alive, so the next attempt does not depend on its
  // destructor.
  first->release();
  EXPECT_TRUE(InstallLock::try_acquire(dir.path()).has_value());
  EXPECT_TRUE(InstallLock::try_acquire(dir.path() / "none").error().starts_with("locking "));
}

// ---- Download ------------------------------------------------------------------------------------

TEST(DownloadPayload, ReportsProgressOncePerMillionBytesAndTenthInWholeChunks) {
  testing::HttpsFixture server;
  TempDir dir;
  std::string body(5'000'000, '\0');
  // Bytes that vary with their position make a lost or misplaced chunk show up when the saved file
  // is compared with the body below.
  for (usize i = 0; i < body.size(); ++i) body[i] = static_cast<char>((i * 2654435761u) >> 13);
  server.serve_body("/p", body);
  struct Case {
    std::string_view name;
    u64 announced;
    std::vector<std::string> lines;
  };
  // The percentage is rounded, not cut off: 1,048,576 of 5,000,000 bytes is 20.97 % and prints as
  // 21. With 40,000,000 announced, 16 chunks make 4,194,304 bytes, or 10.49 %, and print as 10.
  // The body ends before a second tenth is reached.
  const std::vector<Case> cases = {
      // 256 KiB chunks: a report after every fourth (1,048,576 bytes), none for the last 805,696.
      {"as announced",
       body.size(),
       {"[UPDATE] downloading 21%\n", "[UPDATE] downloading 42%\n", "[UPDATE] downloading 63%\n",
        "[UPDATE] downloading 84%\n"}},
      // A tenth of 40 MB is 4 MB: one report, after the 16th chunk.
      {"eight times the body announced", 8 * body.size(), {"[UPDATE] downloading 10%\n"}},
      // Never a tenth: no line per megabyte saying 0%.
      {"far more announced", 2'000'000'000, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Two of the cases announce more than the server sends, so their downloads end in a size
    // mismatch. The result is dropped for that reason; only the reported lines count here.
    const Manifest manifest{"v", "h", testing::sha256_hex(body), c.announced};
    std::vector<std::string> lines;
    (void)download_payload(
        server.base_url() + "/p", manifest, dir.path() / "payload.zip",
        [&lines](const UpdateMsg& m) { lines.push_back(install_blocking_line(m)); },
        UpdateTransport{server.ca_file().string()});
    EXPECT_EQ(lines, c.lines);
  }
  // The same download with a matching size and no progress callback: passing `nullptr` is allowed.
  const Manifest manifest{"v", "h", testing::sha256_hex(body), body.size()};
  const std::expected<void, std::string> got =
      download_payload(server.base_url() + "/p", manifest, dir.path() / "payload.zip", nullptr,
                       UpdateTransport{server.ca_file().string()});
  ASSERT_TRUE(got.has_value()) << got.error();
  EXPECT_EQ(read_file(dir.path() / "payload.zip"), body);
  struct stat st {};
  ::stat((dir.path() / "payload.zip").c_str(), &st);
  // The umask can only be read by setting it, hence the second call to put it back. The finished
  // file should have the permissions of an ordinary new file, for example 0644 under a umask of
  // 022, and not those of a private temporary file.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
}

TEST(DownloadPayload, StopsAsSoonAsMoreThanAnnouncedArrived) {
  testing::HttpsFixture server;
  TempDir dir;
  server.serve_body("/p", std::string(20'000'000, 'x'));
  // The checksum is a dummy, since the size must end the download before a checksum matters.
  const Manifest manifest{"v", "h", "s", 1000};
  const std::expected<void, std::string> got =
      download_payload(server.base_url() + "/p", manifest, dir.path() / "payload.zip", nullptr,
                       UpdateTransport{server.ca_file().string()});
  ASSERT_FALSE(got.has_value());
  u64 received = 0;
  ASSERT_EQ(std::sscanf(got.error().c_str(), "size mismatch: got %llu bytes, manifest says 1000", &received),
            1)
      << got.error();
  // The size is checked as data arrives, so some excess is normal. The upper bound lies far below
  // the 20,000,000 bytes on offer and fails if the whole body is fetched first.
  EXPECT_GT(received, 1000u);
  EXPECT_LT(received, 1'000'000u);
  EXPECT_FALSE(fs::exists(dir.path() / "payload.zip"));  // a failed download leaves no file
}

TEST(DownloadPayload, AFailedDownloadLeavesNoFile) {
  testing::HttpsFixture server;
  TempDir dir;
  const std::string body(3'000'000, 'x');
  // Sends two of the three million bytes and then goes quiet, so the failure comes with a partly
  // received payload.
  server.serve("/stall", testing::FixtureRoute{.kind = testing::FixtureRoute::Kind::Stall,
                                               .body = std::make_shared<const std::string>(body),
                                               .stall_after = 2'000'000});
  server.serve_body("/short", body);
  server.serve_body("/other", body);
  struct Case {
    std::string_view path;
    Manifest manifest;
    std::string_view error;
  };
  // Each case gets one step further: the transfer breaks off, the transfer ends one byte short of
  // the announced size, and the size fits but the checksum does not. All use the same destination,
  // so a file left by one would also disturb the next.
  const std::vector<Case> cases = {
      {"/stall", {"v", "h", testing::sha256_hex(body), body.size()}, "downloading: Operation timed out"},
      {"/short", {"v", "h", testing::sha256_hex(body), body.size() + 1}, "size mismatch: got 3000000 bytes"},
      {"/other", {"v", "h", std::string(64, '0'), body.size()}, "checksum mismatch: got "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    UpdateTransport transport{server.ca_file().string()};
    // Shortened so that the stalled transfer fails quickly.
    transport.payload_timeout = 500ms;
    const std::expected<void, std::string> got = download_payload(
        server.base_url() + std::string(c.path), c.manifest, dir.path() / "payload.zip", nullptr, transport);
    ASSERT_FALSE(got.has_value());
    EXPECT_TRUE(got.error().starts_with(c.error)) << got.error();
    EXPECT_FALSE(fs::exists(dir.path() / "payload.zip"));
  }
}

TEST(CheckFreeSpace, RefusesWhatTheFolderCannotHold) {
  TempDir dir;
  struct statvfs st {};
  ASSERT_EQ(::statvfs(dir.path().c_str(), &st), 0);
  // `f_bavail` leaves out blocks reserved for root, and it counts in units of `f_frsize`, not
  // `f_bsize`. Widening it first keeps the product in 64 bits.
  const u64 free_bytes = static_cast<u64>(st.f_bavail) * st.f_frsize;
  EXPECT_TRUE(check_free_space(dir.path(), 1).has_value());
  // Far more than any free space changes between the two looks.
  const std::expected<void, std::string> short_of = check_free_space(dir.path(), free_bytes + (u64{1} << 40));
  ASSERT_FALSE(short_of.has_value());
  EXPECT_TRUE(
      short_of.error().starts_with(fmt::format("not enough free space at {}: the update needs {} bytes, ",
                                               dir.path().string(), free_bytes + (u64{1} << 40))))
      << short_of.error();
  // A folder that cannot be examined gives its own error and is not reported as lack of space.
  EXPECT_TRUE(check_free_space(dir.path() / "none", 1).error().starts_with("checking free space at "));
}

}  // namespace
}  // namespace varlen::client::updater
