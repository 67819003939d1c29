/*
 * Sets up installs, payloads and folders for the updater tests and reads back what happened to
 * them. An InstallBed puts an old install next to a local server, and publish() serves a zip with
 * its manifest. snapshot_root() turns a folder into a map, so that before and after can be
 * compared. The program in good_payload() is a script that starts this test binary in its
 * recording mode, and wait_for_record() waits for the file it leaves.
 */
#include "updater_test_support.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <grp.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include <fmt/format.h>

namespace varlen::client::updater::testing {

bool RelaunchRecord::has_env(std::string_view entry) const {
  return std::ranges::find(env, entry) != env.end();
}

std::optional<RelaunchRecord> wait_for_record(const fs::path& file, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  // Existence is enough: the recorder renames the finished file into place, so it is never seen
  // half written.
  while (!fs::exists(file)) {
    if (std::chrono::steady_clock::now() > until) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  RelaunchRecord record;
  std::istringstream lines(read_file(file));
  std::string line;
  while (std::getline(lines, line)) {
    // Splits at the first tab, so a value keeps its later ones. Without a tab, npos + 1 wraps to 0
    // and both parts are the whole line, which is skipped unless it equals a key.
    const size_t tab = line.find('\t');
    const std::string key = line.substr(0, tab), value = line.substr(tab + 1);
    if (key == "argv") record.argv.push_back(value);
    if (key == "cwd") record.cwd = value;
    if (key == "env") record.env.push_back(value);
  }
  return record;
}

std::string relaunch_script(int status) {
  // Resolved here, because inside the script this link would name a different program.
  const fs::path self = fs::read_symlink("/proc/self/exe");
  return fmt::format("#!/bin/sh\n{}={} {}={} exec '{}' \"$@\"\n", kRecordVariable, kRecordFile,
                     kRecordStatusVariable, status, self.string());
}

std::map<std::string, std::string> snapshot_root(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path relative = it->path().lexically_relative(root);
    // Leaves out the staging folder with all its content, but only at the top: just the first part
    // of the path is compared.
    if (*relative.begin() == kStagingDirName) {
      if (it->is_directory() && !it->is_symlink()) it.disable_recursion_pending();
      continue;
    }
    struct stat st {};
    ::lstat(it->path().c_str(), &st);
    const std::string mode = fmt::format(" [{:o}]", st.st_mode & 07777);
    // Asked before is_directory(), which follows links and would list a link to a folder as a
    // folder.
    if (it->is_symlink()) {
      out[relative.string()] = "-> " + fs::read_symlink(it->path()).string();
    } else if (it->is_directory()) {
      out[relative.string()] = "<folder>" + mode;
    } else {
      out[relative.string()] = read_file(it->path()) + mode;
    }
  }
  return out;
}

std::optional<int> run_as_ordinary_user(const fs::path& owned, const std::function<int()>& body) {
  uid_t uid = ::geteuid();
  gid_t gid = ::getegid();
  const bool root = uid == 0;
  if (root) {
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) return std::nullopt;
    uid = nobody->pw_uid;
    gid = nobody->pw_gid;
    ::lchown(owned.c_str(), uid, gid);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(owned))
      ::lchown(entry.path().c_str(), uid, gid);
  }
  // Output still buffered would be copied into the child and could be printed twice.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    // Groups go first and the user last: once setuid() has given up root, the other two calls are
    // no longer allowed.
    if (root && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)) std::_Exit(125);
    std::_Exit(body());
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  // A child killed by signal 9 gives 137, as in a shell.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Goes down by descriptor, one short name at a time, so the depth isn't bound by the longest path
// a call accepts.
void make_folder_chain(const fs::path& top, usize depth) {
  fs::create_directories(top);
  int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (usize i = 0; i < depth && fd >= 0; ++i) {
    ::mkdirat(fd, "d", 0755);
    const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    fd = next;
  }
  if (fd < 0) return;
  const int file = ::openat(fd, "bottom.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (file >= 0) ::close(file);
  ::close(fd);
}

void write_file(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that can't be opened reads as an empty string.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

InstallBed::InstallBed() : root(dir.path() / "install"), executable(root / "varlen") {
  write_file(executable, "old build");
  fs::permissions(executable, fs::perms(0755));
  write_file(root / "data" / "a.txt", "old a");
  write_file(root / "keep.txt", "not in the payload");
  setup.build_hash = std::string(kRunningHash);
  setup.transport.ca_file = server.ca_file().string();
  setup.transport.manifest_timeout = std::chrono::seconds(3);
  setup.transport.payload_timeout = std::chrono::seconds(10);
  setup.executable = executable;
  setup.args = {"--test-scenario", "bot_ai",           "--update-url",
                server.base_url(), "--update-ca-file", server.ca_file().string()};
}

// Size and checksum come from the zip unless given; a test passes its own to make the manifest
// disagree with the payload.
Manifest InstallBed::publish(const std::string& zip, std::optional<u64> bytes,
                             std::optional<std::string> sha256) {
  Manifest manifest{"v2", std::string(kPublishedHash), sha256.value_or(sha256_hex(zip)),
                    bytes.value_or(zip.size())};
  server.serve_body("/downloads/varlen-linux.zip", zip);
  server.serve_body("/downloads/manifest.txt",
                    manifest_text(manifest.version, manifest.hash, manifest.sha256, manifest.bytes));
  return manifest;
}

// Replaces the program and data/a.txt of the InstallBed, adds fresh.txt and doesn't mention
// keep.txt.
std::vector<ZipEntry> InstallBed::good_payload(int relaunch_status) {
  return {
      ZipEntry::folder("linux/"),
      ZipEntry::file("linux/varlen", relaunch_script(relaunch_status), 0755),
      ZipEntry::folder("linux/data/"),
      ZipEntry::file("linux/data/a.txt", "new a"),
      ZipEntry::file("linux/fresh.txt", "new entry", 0600),
  };
}

}  // namespace varlen::client::updater::testing
