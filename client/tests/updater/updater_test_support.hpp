#pragma once

// What the updater's tests share: an install root in a temp folder whose "executable" is a plain
// file, a payload whose program is this test binary in its recording mode (see
// relaunch_recorder.cpp), the loopback HTTPS fixture publishing both, and a snapshot of a root's
// files to show that a failed install changed nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "client-test/updater/https_fixture.hpp"
#include "client-test/updater/zip_writer.hpp"
#include "client/updater/updater.hpp"

namespace varlen::client::updater::testing {

namespace fs = std::filesystem;

// Set by the payload's program for this binary: the file it records into, relative to its working
// folder, and the status it ends with.
inline constexpr const char* kRecordVariable = "VARLEN_UPDATER_TEST_RECORD";
inline constexpr const char* kRecordStatusVariable = "VARLEN_UPDATER_TEST_STATUS";
inline constexpr const char* kRecordFile = "relaunched.txt";

inline constexpr std::string_view kRunningHash = "0123456789ab";
inline constexpr std::string_view kPublishedHash = "ba9876543210";

struct RelaunchRecord {
  std::vector<std::string> argv;
  std::string cwd;
  std::vector<std::string> env;
  bool has_env(std::string_view entry) const;
};

// Waits (at most `limit`) for the relaunched program's record.
std::optional<RelaunchRecord> wait_for_record(const fs::path& file,
                                              std::chrono::milliseconds limit = std::chrono::seconds(10));

// A shell script that runs this test binary in its recording mode with the arguments it gets.
std::string relaunch_script(int status = 0);

// Every entry under `root` but the staging folder: relative path to a file's bytes, a link's
// target ("-> target") or "<folder>", with the permission bits.
std::map<std::string, std::string> snapshot_root(const fs::path& root);

// Runs `body` in a forked child as an ordinary user, for faults that root, whom no mode stops,
// never meets: as root the child first gives `owned` (recursively) to `nobody` and becomes it.
// The child's exit status (`body`'s value; 128 + a signal that ended it), or none when no ordinary
// user is at hand.
std::optional<int> run_as_ordinary_user(const fs::path& owned, const std::function<int()>& body);
// Why `run_as_ordinary_user` gave none, for a skip.
inline constexpr const char* kNoOrdinaryUser = "running as root with no `nobody` user to become";

// A chain of `depth` folders named "d" under `top` (made with one descriptor at a time, so the
// chain may be longer than a path can be), with a file at its bottom.
void make_folder_chain(const fs::path& top, usize depth);

void write_file(const fs::path& path, std::string_view bytes);
std::string read_file(const fs::path& path);

// An installed build and a download site, both on this machine.
class InstallBed {
 public:
  InstallBed();

  HttpsFixture server;
  TempDir dir;
  fs::path root;        // dir/install
  fs::path executable;  // root/varlen
  UpdateSetup setup;

  // Serves `zip` as the payload and a manifest for it (`bytes` and `sha256` from the zip unless
  // given); returns the manifest.
  Manifest publish(const std::string& zip, std::optional<u64> bytes = std::nullopt,
                   std::optional<std::string> sha256 = std::nullopt);

  // linux/varlen (the recording program), linux/data/a.txt replacing the installed one, and
  // linux/fresh.txt, new to the root.
  static std::vector<ZipEntry> good_payload(int relaunch_status = 0);
};

}  // namespace varlen::client::updater::testing
