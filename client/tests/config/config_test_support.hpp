#pragma once

// Shared by the configuration tests: a fresh working folder per test, files in it, and child
// processes of this test binary in one of its entry modes (config_test_main.cpp).
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace varlen::client::config_test {

// The variable that makes this binary run an entry mode instead of the tests.
inline constexpr const char* kChildModeVariable = "VARLEN_CONFIG_TEST_CHILD";

// A new temporary folder, the working directory while the object lives; removed afterwards.
class TempWorkingDir {
 public:
  TempWorkingDir();
  ~TempWorkingDir();
  TempWorkingDir(const TempWorkingDir&) = delete;
  TempWorkingDir& operator=(const TempWorkingDir&) = delete;
  const std::filesystem::path& path() const { return dir_; }

 private:
  std::filesystem::path dir_;
  std::filesystem::path previous_;
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view text);

struct ChildOptions {
  std::vector<std::pair<std::string, std::string>> set_env;
  std::vector<std::string> unset_env;
};

struct ChildOutcome {
  int status = -1;  // exit status, -1 when ended by a signal
  std::string out;
  std::string err;
};

// Runs this binary in `mode` with `args` (after the program path) in the working directory and
// waits for it, collecting both output streams.
ChildOutcome run_child(std::string_view mode, const std::vector<std::string>& args,
                       const ChildOptions& options = {});
// Starts it with its output discarded; the caller waits for the pid.
pid_t start_child(std::string_view mode, const std::vector<std::string>& args,
                  const ChildOptions& options = {});

// Whether permission bits bind this process (they do not for root).
bool permissions_apply();

}  // namespace varlen::client::config_test
