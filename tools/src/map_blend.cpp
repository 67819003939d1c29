// A .blend map made from a generated GLB by Blender itself, for hosting through the export path.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "varlen-tools/blender_script.hpp"
#include "varlen-tools/map_description.hpp"
#include "varlen-tools/map_library.hpp"

extern char** environ;

namespace varlen::tools {

std::expected<std::filesystem::path, std::string> write_map_blend(const std::filesystem::path& root,
                                                                  std::string_view map) {
  std::optional<std::string> file;
  for (const ShippedMap& shipped : shipped_maps()) {
    if (shipped.folder != map) continue;
    // The description is parsed just to learn the name of the GLB file, and a parse error matters
    // for the requested map alone.
    auto description = parse_map_description(shipped.text);
    if (!description) return std::unexpected(fmt::format("{}.map: {}", map, description.error().to_string()));
    file = std::string(description->file_name());
  }
  if (!file) return std::unexpected(fmt::format("unknown map '{}'", map));
  const std::filesystem::path folder = root / "maps" / std::string(map);
  const std::filesystem::path glb = folder / *file;
  const std::filesystem::path blend = folder / "map.blend";
  std::error_code ec;
  if (!std::filesystem::is_regular_file(glb, ec))
    return std::unexpected(fmt::format("{} is missing: the maps are written first", glb.string()));
  // Removing an older result first lets the check at the end prove that this run wrote the file.
  std::filesystem::remove(blend, ec);

  // The exit code option makes Blender report an exception in the script as a failure. Words after
  // "--" are left for the script: the GLB to read and the file to write.
  std::vector<std::string> texts{"blender",       "--background",  "--factory-startup",
                                 "--python-exit-code", "1",         "--python-expr",
                                 std::string(blender_import_script()), "--", glb.string(), blend.string()};
  std::vector<char*> argv;
  // The pointers refer to the strings in `texts`, which must stay unchanged until the process has
  // been spawned.
  for (std::string& t : texts) argv.push_back(t.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawnp searches PATH and returns its error number directly instead of setting errno.
  if (const int error = ::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ); error != 0)
    return std::unexpected(fmt::format("cannot start blender: {}{}", std::strerror(error),
                                       error == ENOENT ? " (Debian: apt-get install blender)" : ""));
  int status = 0;
  // A signal may interrupt the wait while Blender is still running, so EINTR means waiting again.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::unexpected(fmt::format("wait on blender: {}", std::strerror(errno)));
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return std::unexpected(fmt::format("blender failed ({}) making {}",
                                       WIFEXITED(status) ? fmt::format("exit {}", WEXITSTATUS(status))
                                                         : fmt::format("signal {}", WTERMSIG(status)),
                                       blend.string()));
  // A zero exit status alone does not show that the script saved anything.
  if (!std::filesystem::is_regular_file(blend, ec))
    return std::unexpected(fmt::format("blender ended well but wrote no {}", blend.string()));
  return blend;
}

}  // namespace varlen::tools
