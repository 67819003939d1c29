/*
 * Makes relative "data/..." paths resolve by moving the process to the executable's folder when
 * the working directory has no data/ folder. It has to run before code that opens such paths, and
 * it panics if neither place has the folder. A separate switch reads an environment variable for
 * input tracing.
 */
#include "game/data_root.hpp"

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include <fmt/format.h>

#include "torvu-core/panic.hpp"

namespace varlen::game {
namespace {

// The debug form of a path: quoted, with quotes and backslashes escaped.
std::string quoted(const std::filesystem::path& path) {
  std::string out = "\"";
  for (char c : path.string()) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// A failed lookup counts as "not a directory" and does not throw.
bool is_dir(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

}  // namespace

void chdir_to_data_root() {
  // The working directory wins over the executable's folder when both hold data/.
  if (is_dir("data")) return;
  std::error_code ec;
  // The /proc link is specific to Linux.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) torvu::panic(fmt::format("cannot resolve current executable path: {}", ec.message()));
  if (!exe.has_parent_path())
    torvu::panic(fmt::format("executable path {} has no parent directory", quoted(exe)));
  const std::filesystem::path dir = exe.parent_path();
  if (is_dir(dir / "data")) {
    std::filesystem::current_path(dir, ec);
    if (ec)
      torvu::panic(fmt::format("cannot chdir to executable directory {}: {}", quoted(dir), ec.message()));
    return;
  }
  std::error_code cwd_error;
  const std::filesystem::path cwd = std::filesystem::current_path(cwd_error);
  const std::string cwd_text = cwd_error ? "None" : "Some(" + quoted(cwd) + ")";
  torvu::panic(fmt::format(
      "data/ directory not found in the working directory ({}) or next to the executable ({}) — run from the "
      "game folder or keep data/ beside the binary",
      cwd_text, quoted(dir)));
}

bool input_trace_enabled() {
  // Read once, on the first call; later changes to the variable have no effect.
  static const bool enabled = [] {
    const char* value = std::getenv("VARLEN_INPUT_TRACE");
    return value != nullptr && std::string_view(value) == "1";
  }();
  return enabled;
}

}  // namespace varlen::game
