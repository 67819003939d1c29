#include "updater_test_support.hpp"

#include <sys/stat.h>

#include <algorithm>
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
  while (!fs::exists(file)) {
    if (std::chrono::steady_clock::now() > until) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  RelaunchRecord record;
  std::istringstream lines(read_file(file));
  std::string line;
  while (std::getline(lines, line)) {
    const size_t tab = line.find('\t');
    const std::string key = line.substr(0, tab), value = line.substr(tab + 1);
    if (key == "argv") record.argv.push_back(value);
    if (key == "cwd") record.cwd = value;
    if (key == "env") record.env.push_back(value);
  }
  return record;
}

std::string relaunch_script(int status) {
  const fs::path self = fs::read_symlink("/proc/self/exe");
  return fmt::format("#!/bin/sh\n{}={} {}={} exec '{}' \"$@\"\n", kRecordVariable, kRecordFile,
                     kRecordStatusVariable, status, self.string());
}

std::map<std::string, std::string> snapshot_root(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path relative = it->path().lexically_relative(root);
    if (*relative.begin() == kStagingDirName) {
      if (it->is_directory() && !it->is_symlink()) it.disable_recursion_pending();
      continue;
    }
    struct stat st {};
    ::lstat(it->path().c_str(), &st);
    const std::string mode = fmt::format(" [{:o}]", st.st_mode & 07777);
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

void write_file(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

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

Manifest InstallBed::publish(const std::string& zip, std::optional<u64> bytes,
                             std::optional<std::string> sha256) {
  Manifest manifest{"v2", std::string(kPublishedHash), sha256.value_or(sha256_hex(zip)),
                    bytes.value_or(zip.size())};
  server.serve_body("/downloads/varlen-linux.zip", zip);
  server.serve_body("/downloads/manifest.txt",
                    manifest_text(manifest.version, manifest.hash, manifest.sha256, manifest.bytes));
  return manifest;
}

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
