// The recording mode of this test binary: started as the payload's program after an install, it
// writes down its arguments, working folder and environment and ends at once, before any test
// runs. The record appears whole (written aside, then renamed).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "updater_test_support.hpp"

extern char** environ;

namespace {

[[maybe_unused]] const bool relaunch_recorded = [] {
  namespace t = varlen::client::updater::testing;
  const char* record = std::getenv(t::kRecordVariable);
  if (record == nullptr) return false;
  std::string out;
  std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
  const std::string args((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
  for (size_t at = 0; at < args.size();) {
    const size_t end = args.find('\0', at);
    out += "argv\t" + args.substr(at, end - at) + "\n";
    at = end == std::string::npos ? args.size() : end + 1;
  }
  char cwd[4096] = {};
  if (::getcwd(cwd, sizeof cwd) != nullptr) out += std::string("cwd\t") + cwd + "\n";
  for (char** e = environ; *e != nullptr; ++e) out += std::string("env\t") + *e + "\n";
  const std::string aside = std::string(record) + ".part";
  if (FILE* f = std::fopen(aside.c_str(), "w")) {
    std::fwrite(out.data(), 1, out.size(), f);
    std::fclose(f);
    std::rename(aside.c_str(), record);
  }
  const char* status = std::getenv(t::kRecordStatusVariable);
  std::_Exit(status != nullptr ? std::atoi(status) : 0);
}();

}  // namespace
