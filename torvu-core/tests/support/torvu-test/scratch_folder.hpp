#pragma once

// Throw-away folders for tests that write files: unique per process and per use, so that tests
// running side by side (CTest runs each in its own process) never meet in one folder.
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace torvu::test {

// A fresh, empty "<prefix>-<pid>-<n>" under the system's temporary folder, removed with all it
// holds when this goes.
class ScratchFolder {
 public:
  explicit ScratchFolder(std::string_view prefix) {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            (std::string(prefix) + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A scratch folder that is the working directory while this lives; the earlier one comes back
// before the folder goes.
class ScratchWorkingFolder {
 public:
  explicit ScratchWorkingFolder(std::string_view prefix)
      : previous_(std::filesystem::current_path()), folder_(prefix) {
    std::filesystem::current_path(folder_.path());
  }
  ~ScratchWorkingFolder() {
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
  }
  ScratchWorkingFolder(const ScratchWorkingFolder&) = delete;
  ScratchWorkingFolder& operator=(const ScratchWorkingFolder&) = delete;

  const std::filesystem::path& path() const { return folder_.path(); }

 private:
  std::filesystem::path previous_;
  ScratchFolder folder_;
};

}  // namespace torvu::test
