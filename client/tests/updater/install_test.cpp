// download_and_install and the boot sequence end to end: a temp install root, the loopback HTTPS
// site, the payload's program (this binary in its recording mode). A success ends the process, so
// it runs in a child (a death test) and the parent looks at the root and the relaunch's record.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include <fmt/format.h>

#include "client/updater/payload.hpp"
#include "client/updater/updater.hpp"
#include "game/log.hpp"
#include "updater_test_support.hpp"

namespace varlen::client::updater {
namespace {

using namespace std::chrono_literals;
using game::log::CaptureSink;
using game::log::Level;
using testing::FixtureRoute;
using testing::InstallBed;
using testing::kRecordFile;
using testing::make_zip;
using testing::read_file;
using testing::snapshot_root;
using testing::write_file;
using testing::ZipEntry;
namespace fs = std::filesystem;

// Requests are counted by path, so this count tells a payload download apart from the manifest's
// own request.
constexpr std::string_view kPayloadPath = "/downloads/varlen-linux.zip";

// Waits for the record the relaunched program writes, since that program runs on its own and may
// still be starting. Its ASSERTs return from this helper only, not from the calling test.
void expect_relaunched_with(const InstallBed& bed, const std::vector<std::string>& args) {
  const std::optional<testing::RelaunchRecord> record = testing::wait_for_record(bed.root / kRecordFile);
  ASSERT_TRUE(record.has_value()) << "the payload's program never ran";
  ASSERT_FALSE(record->argv.empty());
  // The first element is the program itself and is left out of the comparison. The check for an
  // empty argv above keeps begin() + 1 valid.
  EXPECT_EQ(std::vector<std::string>(record->argv.begin() + 1, record->argv.end()), args);
  EXPECT_EQ(fs::path(record->cwd), bed.root);
  EXPECT_TRUE(record->has_env("VARLEN_UPDATED=1"));
}

// ---- Success -----------------------------------------------------------------------------------

TEST(DownloadAndInstallDeathTest, InstallsRelaunchesWithTheOriginalArgumentsAndExits) {
  InstallBed bed;
  // Leftovers of both kinds are laid out first, so the checks below can tell this run's folders
  // from earlier ones.
  write_file(bed.root / ".varlen-old" / "stale", "from an earlier install");
  write_file(bed.root / ".varlen-update" / "junk", "from a broken download");
  const Manifest manifest = bed.publish(make_zip(InstallBed::good_payload()));
  // download_and_install returns only when it fails, and a return makes the death test fail. The
  // expected text is a regular expression matched against the child's standard error, hence the
  // escaped brackets.
  EXPECT_EXIT(download_and_install(bed.server.base_url(), manifest, nullptr, bed.setup),
              ::testing::ExitedWithCode(0), "\\[EXIT\\] update installed, relaunched");

  expect_relaunched_with(bed, bed.setup.args);
  EXPECT_EQ(read_file(bed.root / "varlen"), testing::relaunch_script(0));
  EXPECT_EQ(read_file(bed.root / "data" / "a.txt"), "new a");
  EXPECT_EQ(read_file(bed.root / "fresh.txt"), "new entry");
  // An entry of the root that the payload does not name is neither removed nor moved aside.
  EXPECT_EQ(read_file(bed.root / "keep.txt"), "not in the payload");
  // The replaced entries lie aside; the entry new to the root had nothing to replace.
  EXPECT_EQ(read_file(bed.root / ".varlen-old" / "varlen"), "old build");
  EXPECT_EQ(read_file(bed.root / ".varlen-old" / "data" / "a.txt"), "old a");
  EXPECT_FALSE(fs::exists(bed.root / ".varlen-old" / "fresh.txt"));
  // The aside folder is cleared before it is filled, so it holds the entries of this replacement
  // alone.
  EXPECT_FALSE(fs::exists(bed.root / ".varlen-old" / "stale"));
  EXPECT_FALSE(fs::exists(bed.root / ".varlen-update"));
  // The child downloads from the server that lives in this process, which is why the request can
  // be counted here.
  EXPECT_EQ(bed.server.requests(std::string(kPayloadPath)), 1u);
}

// A static whose destructor runs at std::exit: an exit from the worker would run it while the main
// thread still works, and end with status 3.
struct ExitSentinel {
  // Ends the process on the spot with status 3, so the exit status alone tells whether static
  // destructors ran.
  ~ExitSentinel() { std::_Exit(3); }
};

TEST(DownloadAndInstallDeathTest, AMenuInstallEndsTheProcessFromItsWorkerWithoutDestructors) {
  InstallBed bed;
  Updater updater(bed.server.base_url(), bed.setup);
  // The process ends without waiting for the new build to finish, as a game started from the menu
  // should hand over at once.
  updater.setup.wait_for_relaunch = false;
  // The manifest and the Available status are set by hand in place of a check, so that confirming
  // has something to install.
  updater.available = bed.publish(make_zip(InstallBed::good_payload()));
  updater.status = UpdateStatus::Available{};
  EXPECT_EXIT(
      {
        static ExitSentinel sentinel;
        updater.on_menu_confirm();
        // The main thread goes on with its frames until the worker ends the process.
        for (int frame = 0; frame < 20000; ++frame) {
          // At 1 ms or more a frame, 20000 frames give the worker at least 20 s. If it never ends
          // the process, the child leaves with 4, which cannot be mistaken for the sentinel's 3 or
          // for success.
          updater.poll();
          std::this_thread::sleep_for(1ms);
        }
        std::_Exit(4);
      },
      ::testing::ExitedWithCode(0), "\\[EXIT\\] update installed, relaunched");
  expect_relaunched_with(bed, bed.setup.args);
}

// ---- Failures: nothing installed changes -------------------------------------------------------

TEST(DownloadAndInstall, FailuresLeaveTheInstallationUnchanged) {
  // A row overrides only what its failure needs; the defaults are a good payload, published as it
  // is. Designated initialisers must follow the order in which the members are declared.
  struct Case {
    std::string_view name;
    std::vector<ZipEntry> payload = InstallBed::good_payload();
    // Gets the bed by reference, so a row can also change the server's answers or the time limits
    // before the install starts.
    std::function<Manifest(InstallBed&, const std::string& zip)> publish =
        [](InstallBed& bed, const std::string& zip) { return bed.publish(zip); };
    // Worked out after publishing, because some texts hold the size or checksum of the zip, known
    // only then. It has no default, so each row must set it.
    std::function<std::string(const InstallBed&, const Manifest&, const std::string& zip)> error;
    bool starts_with = false;  // the error begins with the text (its rest is the system's)
    bool fetched = true;       // the payload was asked for
  };
  const std::vector<Case> cases = {
      {.name = "HTTP 404",
       .publish =
           [](InstallBed& bed, const std::string& zip) {
             // Publishing comes first because it puts the good payload on the server; the 404 then
             // takes over that path while the manifest stays valid.
             const Manifest m = bed.publish(zip);
             bed.server.serve_body(std::string(kPayloadPath), "gone", 404);
             return m;
           },
       .error = [](auto&, auto&, auto&) { return std::string("HTTP 404"); }},
      {.name = "stall",
       .publish =
           [](InstallBed& bed, const std::string& zip) {
             const Manifest m = bed.publish(zip);
             bed.server.serve(std::string(kPayloadPath),
                              FixtureRoute{.kind = FixtureRoute::Kind::Stall,
                                           .body = std::make_shared<const std::string>(zip),
                                           .stall_after = zip.size() / 2});
             // Shortens the wait for this bed alone, so the stall ends after 400 ms.
             bed.setup.transport.payload_timeout = 400ms;
             return m;
           },
       .error = [](auto&, auto&, auto&) { return std::string("downloading: Operation timed out after "); },
       .starts_with = true},
      {.name = "one byte less than announced",
       .publish = [](InstallBed& bed, const std::string& zip) { return bed.publish(zip, zip.size() + 1); },
       .error =
           [](auto&, const Manifest& m, const std::string& zip) {
             // The manifest promises one byte too many. A zip of 500 bytes gives "got 500 bytes,
             // manifest says 501".
             return fmt::format("size mismatch: got {} bytes, manifest says {}", zip.size(), m.bytes);
           }},
      {.name = "one byte more than announced",
       .publish = [](InstallBed& bed, const std::string& zip) { return bed.publish(zip, zip.size() - 1); },
       .error =
           [](auto&, const Manifest& m, const std::string& zip) {
             // The other direction: for 500 bytes the text reads "got 500 bytes, manifest says
             // 499". An extra byte is thus an error and is not cut off silently.
             return fmt::format("size mismatch: got {} bytes, manifest says {}", zip.size(), m.bytes);
           }},
      {.name = "checksum",
       .publish = [](InstallBed& bed,
                     const std::string& zip) { return bed.publish(zip, std::nullopt, std::string(64, '0')); },
       .error =
           [](auto&, const Manifest& m, const std::string& zip) {
             return fmt::format("checksum mismatch: got {}, manifest says {}", testing::sha256_hex(zip),
                                m.sha256);
           }},
      {.name = "checksum in upper case",
       .publish =
           [](InstallBed& bed, const std::string& zip) {
             // The digest is the right one, only in capitals, and is still refused: the comparison
             // is exact and manifests must use lower case.
             std::string upper = testing::sha256_hex(zip);
             // toupper is undefined for negative values, so the character passes through unsigned
             // char.
             for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
             return bed.publish(zip, std::nullopt, upper);
           },
       .error = [](auto&, auto&, auto&) { return std::string("checksum mismatch: got "); },
       .starts_with = true},
      {.name = "files at the top level",
       .payload = {ZipEntry::file("varlen", "#!/bin/sh\n", 0755), ZipEntry::file("data/a.txt", "new a")},
       .error = [](auto&, auto&,
                   auto&) { return std::string("payload has no `linux/` directory — wrong zip layout"); }},
      {.name = "no program of the executable's name",
       .payload = {ZipEntry::file("linux/client", "#!/bin/sh\n", 0755)},
       .error = [](auto&, auto&, auto&) { return std::string("payload has no `linux/varlen`"); }},
      {.name = "a link out of the payload, then a write through it",
       .payload = {ZipEntry::file("linux/varlen", "#!/bin/sh\n", 0755),
                   ZipEntry::link("linux/x", "../../../home"), ZipEntry::file("linux/x/.bashrc", "owned")},
       .error =
           [](auto&, auto&, auto&) {
             // The error names the link itself, so extraction stops there, before the entry that
             // would be written through it.
             return std::string("extracting payload: link linux/x points outside the payload: ../../../home");
           }},
      {.name = "a zip bomb",
       .payload = {ZipEntry::file("linux/varlen", "#!/bin/sh\n", 0755),
                   ZipEntry{"linux/zeros", ZipEntry::Kind::File, std::string(8 << 20, '\0'), 0644, true}},
       .error =
           [](auto&, const Manifest& m, auto&) {
             // The ceiling is 32 times the announced size. The 8 MiB of equal bytes exceed it as
             // long as the zip is smaller than 8388608 / 32 = 262144 bytes, which such repetitive
             // data compresses to easily.
             return fmt::format("extracting payload: more than {} bytes extracted", 32 * m.bytes);
           }},
      {.name = "the old folder inside the payload",
       .payload = {ZipEntry::file("linux/varlen", "#!/bin/sh\n", 0755),
                   ZipEntry::file("linux/.varlen-old/x", "x")},
       .error = [](auto&, auto&,
                   auto&) { return std::string("payload holds reserved entry linux/.varlen-old"); }},
      {.name = "the staging folder inside the payload",
       .payload = {ZipEntry::file("linux/varlen", "#!/bin/sh\n", 0755),
                   ZipEntry::file("linux/.varlen-update", "x")},
       .error = [](auto&, auto&,
                   auto&) { return std::string("payload holds reserved entry linux/.varlen-update"); }},
      {.name = "an announced size past the ceiling",
       .publish = [](InstallBed& bed, const std::string& zip) { return bed.publish(zip, ~u64{0}); },
       .error =
           [](auto&, auto&, auto&) {
             // ~u64{0} is the largest 64-bit value, and the limit is 2 GiB. The size is judged
             // from the manifest alone, so the payload is never requested.
             return std::string(
                 "the update is 18446744073709551615 bytes, more than the 2147483648 an update may have");
           },
       .fetched = false},
      {.name = "a base URL that is not https",
       .error = [](auto&, auto&, auto&) { return std::string("update URL must be https: http://"); },
       .starts_with = true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstallBed bed;
    // Stands outside the install root, to show that an attempt touches nothing beyond it.
    write_file(bed.dir.path() / "home" / ".bashrc", "mine");
    // A failed install must also leave the previous build's aside folder in place, so it may not
    // be cleared before the payload has proved good.
    write_file(bed.root / ".varlen-old" / "kept", "until the next start");
    const std::string zip = make_zip(c.payload);
    const Manifest manifest = c.publish(bed, zip);
    // Taken after publishing and after the leftovers are written, so that a difference found later
    // can only come from the install.
    const std::map<std::string, std::string> before = snapshot_root(bed.root);
    // The row is recognised by its name. Renamed, it would get the https address and a good
    // payload, and the successful install would end the test process.
    const std::string base = c.name.starts_with("a base URL")
                                 ? "http://127.0.0.1:" + std::to_string(bed.server.port())
                                 : bed.server.base_url();
    const std::string error = download_and_install(base, manifest, nullptr, bed.setup);
    const std::string expected = c.error(bed, manifest, zip);
    // Where the rest of a text comes from the system or varies by run, only its beginning is
    // compared.
    if (c.starts_with) {
      EXPECT_TRUE(error.starts_with(expected)) << error;
    } else {
      EXPECT_EQ(error, expected);
    }
    EXPECT_EQ(snapshot_root(bed.root), before);
    EXPECT_EQ(read_file(bed.dir.path() / "home" / ".bashrc"), "mine");
    EXPECT_FALSE(fs::exists(bed.root / kRecordFile));
    // Nothing of the attempt stays to fill the disk until the next start.
    EXPECT_FALSE(fs::exists(bed.root / ".varlen-update"));
    if (!c.fetched) {
      EXPECT_EQ(bed.server.requests(std::string(kPayloadPath)), 0u);
    }
  }
}

// Read-only folders stop an ordinary user (never root) from moving a folder to another parent
// and from emptying it: neither a payload's modes nor an earlier run's leftovers may jam updates.
TEST(DownloadAndInstall, AnOrdinaryUserInstallsAPayloadWithClosedFoldersOverAHostileLeftover) {
  InstallBed bed;
  // The install runs as another user, so the CA file is copied into the folder that is handed to
  // that user's process.
  fs::copy_file(bed.setup.transport.ca_file, bed.dir.path() / "ca.pem");
  bed.setup.transport.ca_file = (bed.dir.path() / "ca.pem").string();
  bed.setup.wait_for_relaunch = false;
  // Gives the install's own status back as the child's. If the install fails instead, the lambda
  // goes on to return 1.
  bed.setup.end_process = [](int status) { std::_Exit(status); };
  std::vector<ZipEntry> payload = InstallBed::good_payload();
  // These modes shut out their own owner or open a file to everyone. The install is expected to
  // replace them with 755 for folders and 644 for plain files, as checked at the end.
  payload.push_back(ZipEntry::folder("linux/ro/", 0555));
  payload.push_back(ZipEntry::file("linux/ro/inside.txt", "in a read-only folder", 0444));
  payload.push_back(ZipEntry::folder("linux/shut/", 0));
  payload.push_back(ZipEntry::file("linux/shared.txt", "for all to write", 0666));
  const Manifest manifest = bed.publish(make_zip(payload));
  // The child is a separate process whose variables do not come back, so its error text returns
  // through a file.
  const fs::path log = bed.dir.path() / "child.log";
  const std::optional<int> status = testing::run_as_ordinary_user(bed.dir.path(), [&] {
    // What an earlier, hostile install left: closed folders, and a chain past the open-file limit.
    const fs::path left = bed.root / ".varlen-update" / "extract" / "linux";
    // With 2000 nested folders and a limit of 256 open files, a removal that keeps one descriptor
    // open for each level would fail partway down.
    testing::make_folder_chain(left / "deep", 2000);
    write_file(left / "ro" / "x.txt", "x");
    // Closed only after its file is written; the other way round, the write itself would be
    // denied.
    fs::permissions(left / "ro", fs::perms(0555));
    // Lowers the soft and the hard limit together, so an ordinary user cannot raise it again. It
    // applies to the child only.
    const rlimit limit{256, 256};
    ::setrlimit(RLIMIT_NOFILE, &limit);
    const std::string error = download_and_install(bed.server.base_url(), manifest, nullptr, bed.setup);
    write_file(log, error);
    return 1;
  });
  // No status means that no ordinary user could be had here, so there is nothing to judge.
  if (!status) GTEST_SKIP() << testing::kNoOrdinaryUser;
  ASSERT_EQ(*status, 0) << read_file(log);
  expect_relaunched_with(bed, bed.setup.args);
  // A snapshot maps each relative path to its content, or "<folder>", followed by the mode in
  // brackets.
  std::map<std::string, std::string> got = snapshot_root(bed.root);
  EXPECT_EQ(got["ro"], "<folder> [755]");
  EXPECT_EQ(got["ro/inside.txt"], "in a read-only folder [644]");
  EXPECT_EQ(got["shut"], "<folder> [755]");
  EXPECT_EQ(got["shared.txt"], "for all to write [644]");
  EXPECT_EQ(got["varlen"], testing::relaunch_script(0) + " [755]");
  EXPECT_FALSE(fs::exists(bed.root / ".varlen-update"));
}

TEST(DownloadAndInstall, OfTwoConcurrentInstallsOneFailsOnTheLock) {
  InstallBed bed;
  const std::string zip = make_zip(InstallBed::good_payload());
  const Manifest manifest = bed.publish(zip);
  // The payload stops after 100 bytes, which keeps the first install in its download, and so in
  // possession of the lock, while the second one tries.
  bed.server.serve(std::string(kPayloadPath), FixtureRoute{.kind = FixtureRoute::Kind::Stall,
                                                           .body = std::make_shared<const std::string>(zip),
                                                           .stall_after = 100});
  UpdateSetup slow = bed.setup;
  // Frees the first install after 1.5 s. It has to fail: a success would end the test process.
  slow.transport.payload_timeout = 1500ms;
  std::string first_error;
  std::thread first(
      [&] { first_error = download_and_install(bed.server.base_url(), manifest, nullptr, slow); });
  const auto until = std::chrono::steady_clock::now() + 10s;
  // A payload request proves that the first install has passed the lock. Starting the second one
  // earlier could let it take the lock instead. The wait gives up after 10 s.
  while (bed.server.requests(std::string(kPayloadPath)) == 0 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(2ms);
  }
  const std::string second_error = download_and_install(bed.server.base_url(), manifest, nullptr, bed.setup);
  // first_error is written by the thread and may be read only after this join.
  first.join();
  EXPECT_EQ(second_error, "another update is running in " + bed.root.string());
  EXPECT_TRUE(first_error.starts_with("downloading: ")) << first_error;
  // The single request is the first install's; the second stopped at the lock before downloading.
  EXPECT_EQ(bed.server.requests(std::string(kPayloadPath)), 1u);
  EXPECT_EQ(read_file(bed.executable), "old build");
}

// ---- Boot sequence -------------------------------------------------------------------------------

TEST(BootSequence, ChecksAndOffersWithoutInstallingOnAPlainLaunch) {
  InstallBed bed;
  write_file(bed.root / ".varlen-update" / "payload.zip", "half");
  write_file(bed.root / ".varlen-old" / "varlen", "older build");
  bed.publish(make_zip(InstallBed::good_payload()));
  CaptureSink log;
  // Without a marker the sequence only checks and hands back the manifest; the markers in the
  // tests below are what make it install.
  const BootUpdate plain{.update_url = bed.server.base_url()};
  const std::optional<Manifest> pending = run_boot_sequence(plain, bed.setup);
  ASSERT_TRUE(pending.has_value());
  EXPECT_EQ(pending->hash, testing::kPublishedHash);
  EXPECT_FALSE(fs::exists(bed.root / ".varlen-update"));
  EXPECT_FALSE(fs::exists(bed.root / ".varlen-old"));
  // The staging folder goes first and the aside folder second, and the comparison holds that
  // order.
  EXPECT_EQ(
      log.messages(Level::Info, kUpdaterLogTarget),
      (std::vector<std::string>{"Removed leftover update directory " + (bed.root / ".varlen-update").string(),
                                "Removed leftover update directory " + (bed.root / ".varlen-old").string()}));
  EXPECT_EQ(bed.server.requests(std::string(kPayloadPath)), 0u);

  Updater updater(bed.server.base_url(), bed.setup);
  // An earlier failure must not hide the new offer: offering replaces the status whatever it was.
  updater.status = UpdateStatus::Failed{"earlier"};
  offer_boot_update(updater, *pending);
  EXPECT_EQ(updater.status, UpdateStatus(UpdateStatus::Available{}));
  EXPECT_EQ(updater.available, pending);
  EXPECT_TRUE(log.contains("Update available at boot: v2 (hash ba9876543210), we are 0123456789ab"));
}

// Marks a folder so that nothing in it can be removed: immutable, which only root can make it.
bool lock_folder(const fs::path& path, bool locked) {
  // The removal opens a read-only folder of its own user: only root's immutable flag holds.
  if (::geteuid() != 0) return false;
  // The flags are set through a descriptor, and O_DIRECTORY makes the open fail for anything but a
  // folder.
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  // The current flags are read first and one bit is changed, so the folder's other flags survive.
  // A file system without such flags fails here, and the result is false.
  int flags = 0;
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = locked ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
  ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  return ok;
}

TEST(BootSequence, AnUnremovableLeftoverIsAWarningAndTheCheckGoesOn) {
  InstallBed bed;
  const fs::path old = bed.root / ".varlen-old";
  // The inner folder gives the locked one an entry that cannot be taken out, so neither it nor the
  // folder above can be removed.
  fs::create_directories(old / "locked" / "inside");
  fs::create_directories(bed.root / ".varlen-update");
  bed.publish(make_zip(InstallBed::good_payload()));
  if (!lock_folder(old / "locked", true))
    GTEST_SKIP() << "only root on a file system with the immutable flag can lock a folder";
  CaptureSink log;
  const std::optional<Manifest> pending = run_boot_sequence({.update_url = bed.server.base_url()}, bed.setup);
  // Unlocked before the first check, since an ASSERT that returned early would leave a folder that
  // the bed's clean-up cannot remove either.
  lock_folder(old / "locked", false);
  EXPECT_TRUE(pending.has_value());
  const std::vector<std::string> warnings = log.messages(Level::Warn, kUpdaterLogTarget);
  // Exactly one warning: the failure on one leftover must not keep the other from being removed.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(warnings[0].starts_with(fmt::format("Could not remove {}: ", old.string()))) << warnings[0];
  EXPECT_TRUE(log.contains("Removed leftover update directory " + (bed.root / ".varlen-update").string()));
}

// A folder of the installation the user may not change (installed by someone else, or closed by
// hand) would stop the swap halfway: it is found before anything moves.
TEST(DownloadAndInstall, AnOrdinaryUserIsToldWhatCannotBeReplacedBeforeAnythingMoves) {
  InstallBed bed;
  fs::copy_file(bed.setup.transport.ca_file, bed.dir.path() / "ca.pem");
  bed.setup.transport.ca_file = (bed.dir.path() / "ca.pem").string();
  const Manifest manifest = bed.publish(make_zip(InstallBed::good_payload()));
  const fs::path log = bed.dir.path() / "child.log";
  std::map<std::string, std::string> before;
  const std::optional<int> status = testing::run_as_ordinary_user(bed.dir.path(), [&] {
    // The folder can still be read but not written, which is enough to block moving it to another
    // parent. It is closed inside the child, by the user the install runs as.
    fs::permissions(bed.root / "data", fs::perms(0555));
    before = snapshot_root(bed.root);
    const std::string error = download_and_install(bed.server.base_url(), manifest, nullptr, bed.setup);
    write_file(log, error);
    // Compared in the child, because `before` is filled there and stays empty in the parent. Both
    // the unchanged root and the absent staging folder are needed for status 0.
    return snapshot_root(bed.root) == before && !fs::exists(bed.root / ".varlen-update") ? 0 : 1;
  });
  if (!status) GTEST_SKIP() << testing::kNoOrdinaryUser;
  EXPECT_EQ(*status, 0);
  // The error names the folder that blocks the swap, so the user knows what to open.
  EXPECT_EQ(read_file(log),
            fmt::format("cannot install: {}: Permission denied", (bed.root / "data").string()));
  EXPECT_FALSE(fs::exists(bed.root / kRecordFile));
}

TEST(BootSequence, AnOrdinaryUserRemovesAHostileLeftover) {
  InstallBed bed;
  bed.publish(make_zip(InstallBed::good_payload()));
  const std::optional<int> status = testing::run_as_ordinary_user(bed.dir.path(), [&] {
    const fs::path left = bed.root / ".varlen-update" / "extract" / "linux";
    testing::make_folder_chain(left / "deep", 2000);
    write_file(left / "ro" / "x.txt", "x");
    fs::permissions(left / "ro", fs::perms(0555));
    // Closed last: with mode 0 its owner can no longer reach what is inside, so the steps above
    // would fail after it.
    fs::permissions(left, fs::perms(0));
    const rlimit limit{256, 256};
    ::setrlimit(RLIMIT_NOFILE, &limit);
    CaptureSink log;
    remove_update_leftovers(bed.root);
    // Both are required, the message and the folder being gone, so a removal that merely claims
    // success does not pass.
    const bool removed =
        log.contains("Removed leftover update directory " + (bed.root / ".varlen-update").string());
    return removed && !fs::exists(bed.root / ".varlen-update") ? 0 : 1;
  });
  if (!status) GTEST_SKIP() << testing::kNoOrdinaryUser;
  EXPECT_EQ(*status, 0);
}

TEST(BootSequence, EndsWithNothingPendingWhenTheCheckFailsOrTheBuildIsCurrent) {
  InstallBed bed;
  CaptureSink log;
  // The scenario marker would install any update found, so an empty result here comes from the
  // failed check and not from a launch that only looks.
  const BootUpdate refused{.update_url = "https://127.0.0.1:1", .test_scenario = true};
  EXPECT_EQ(run_boot_sequence(refused, bed.setup), std::nullopt);
  const std::vector<std::string> warnings = log.messages(Level::Warn, kUpdaterLogTarget);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(warnings[0].starts_with("Update check failed: Failed to connect to 127.0.0.1 port 1"))
      << warnings[0];

  // The version text plays no part in the decision: the published hash equals the running one, so
  // the build is current and nothing is downloaded.
  bed.server.serve_body("/downloads/manifest.txt",
                        testing::manifest_text("v1", testing::kRunningHash, "s", 10));
  const BootUpdate current{.update_url = bed.server.base_url(), .test_scenario = true};
  EXPECT_EQ(run_boot_sequence(current, bed.setup), std::nullopt);
  EXPECT_TRUE(log.contains("Client is up to date (0123456789ab)"));
  EXPECT_EQ(bed.server.requests(std::string(kPayloadPath)), 0u);
}

TEST(BootSequence, MarkersHoldBackTheInstallOrTheWholeCheck) {
  InstallBed bed;
  write_file(bed.root / ".varlen-old" / "varlen", "older build");
  bed.publish(make_zip(InstallBed::good_payload()));

  const BootUpdate bot{.update_url = bed.server.base_url(), .test_scenario = true, .hosted_bot = true};
  EXPECT_EQ(run_boot_sequence(bot, bed.setup), std::nullopt);
  // A hosted bot makes no request and does no clean-up either; the aside folder checked next is
  // still there.
  EXPECT_EQ(bed.server.total_requests(), 0u);
  EXPECT_TRUE(fs::exists(bed.root / ".varlen-old"));

  // Relaunched by an update: a payload whose build differs from its manifest's is not installed again.
  const BootUpdate relaunched{.update_url = bed.server.base_url(), .test_scenario = true, .updated = true};
  // The updated marker outweighs the scenario marker: the check runs and its manifest is returned,
  // but nothing is installed. Otherwise a payload that still reports an old hash would be
  // installed and relaunched without end.
  const std::optional<Manifest> pending = run_boot_sequence(relaunched, bed.setup);
  EXPECT_TRUE(pending.has_value());
  EXPECT_EQ(bed.server.requests("/downloads/manifest.txt"), 1u);
  EXPECT_EQ(bed.server.requests(std::string(kPayloadPath)), 0u);
  EXPECT_EQ(read_file(bed.executable), "old build");
}

TEST(BootSequence, AFailedInstallIsPrintedAndStartUpGoesOn) {
  InstallBed bed;
  bed.publish(make_zip(InstallBed::good_payload()));
  // Set after publishing, which would otherwise put the good payload back on this path.
  bed.server.serve_body(std::string(kPayloadPath), "gone", 404);
  const BootUpdate hosting{.update_url = bed.server.base_url(), .map_or_host = true};
  ::testing::internal::CaptureStderr();
  const std::optional<Manifest> pending = run_boot_sequence(hosting, bed.setup);
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(pending.has_value());
  // The size is printed in whole megabytes, and the small test zip comes out as 0.
  EXPECT_NE(printed.find("[UPDATE] v2 published (0 MB) — installing before launch\n"), std::string::npos)
      << printed;
  EXPECT_NE(printed.find("[UPDATE] failed: HTTP 404\n"), std::string::npos) << printed;

  // Another process installing: its folders are left alone, and start-up goes on without installing.
  bed.server.serve_body(std::string(kPayloadPath), make_zip(InstallBed::good_payload()));
  // The server now offers a good payload, so the lock taken next is the only thing that can stop
  // the install.
  write_file(bed.root / ".varlen-update" / "payload.zip", "being downloaded");
  // Held until the test ends. It keeps out a second attempt from the same process too, not just
  // from another one.
  std::expected<InstallLock, std::string> held = InstallLock::try_acquire(bed.root);
  ASSERT_TRUE(held.has_value());
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(run_boot_sequence(hosting, bed.setup).has_value());
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("[UPDATE] failed: another update is running in " +
                                                          bed.root.string()),
            std::string::npos);
  // Clean-up at boot must respect the lock as well: removing this file would pull a running
  // download from under its owner.
  EXPECT_EQ(read_file(bed.root / ".varlen-update" / "payload.zip"), "being downloaded");
}

TEST(BootSequenceDeathTest, AScenarioLaunchInstallsWaitsAndEndsWithTheNewBuildsStatus) {
  InstallBed bed;
  const Manifest manifest = bed.publish(make_zip(InstallBed::good_payload(7)));
  const BootUpdate scenario{.update_url = bed.server.base_url(), .test_scenario = true};
  // A scenario launch waits for the new build and passes on its status. The payload's program ends
  // with 7, so 7 here shows that it ran to its end.
  EXPECT_EXIT(run_boot_sequence(scenario, bed.setup), ::testing::ExitedWithCode(7),
              "\\[UPDATE\\] v2 published \\(0 MB\\) — installing before launch\n"
              "\\[UPDATE\\] installing — do not close\n"
              ".*\\[EXIT\\] update installed, relaunched");
  expect_relaunched_with(bed, bed.setup.args);
  EXPECT_EQ(read_file(bed.root / ".varlen-old" / "varlen"), "old build");
}

TEST(BootSequenceDeathTest, AMapLaunchInstallsAndEndsAtOnce) {
  InstallBed bed;
  bed.publish(make_zip(InstallBed::good_payload(7)));
  const BootUpdate map{.update_url = bed.server.base_url(), .map_or_host = true};
  // The payload's program would end with 7 here as well; the 0 shows that a map launch does not
  // wait for it.
  EXPECT_EXIT(run_boot_sequence(map, bed.setup), ::testing::ExitedWithCode(0),
              "\\[EXIT\\] update installed, relaunched");
  expect_relaunched_with(bed, bed.setup.args);
}

TEST(BootSequence, MarkersAreExactlyOne) {
  struct Case {
    const char* value;
    bool set;
  };
  // Only the exact text "1" counts. Nothing is parsed or trimmed, so "01" and "1 " with its
  // trailing blank do not set the marker.
  for (const Case c :
       {Case{"1", true}, Case{"true", false}, Case{"01", false}, Case{"1 ", false}, Case{"", false}}) {
    ::setenv("VARLEN_UPDATER_TEST_MARKER", c.value, 1);
    EXPECT_EQ(env_marker_set("VARLEN_UPDATER_TEST_MARKER"), c.set) << '"' << c.value << '"';
  }
  ::unsetenv("VARLEN_UPDATER_TEST_MARKER");
  // A variable that does not exist is a case of its own, since getenv then gives a null pointer
  // and not a text.
  EXPECT_FALSE(env_marker_set("VARLEN_UPDATER_TEST_MARKER"));
}

}  // namespace
}  // namespace varlen::client::updater
