/*
 * Turns a .blend map into a GLB file by running Blender as a child process. The export finds its
 * script and output directory, builds the command line, reads Blender's output through a pipe
 * while echoing it, and then takes the result's path from a line of that output. A separate step
 * reruns the build.py beside a map when the .blend is missing or older, so it has to come before
 * the export to have an effect on it. Both start Blender and wait for it through the same two
 * helpers, and failures travel back as message text.
 */
#include "client/export/blender_export.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fmt/format.h>

#include "game/log.hpp"
#include "torvu-core/utf8.hpp"

extern char** environ;

namespace varlen::client::host_map {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kBlender = "blender";
constexpr std::string_view kExportScript = "data/scripts/export_blender.py";

// The install hint is added only for ENOENT, the error for a program that was not found; other
// errors would make that advice misleading.
std::string spawn_failure(int error) {
  std::string text = fmt::format("failed to spawn {}: {}", kBlender, std::strerror(error));
  if (error == ENOENT)
    text +=
        " (Blender turns .blend maps into GLB files: install it and put `blender` on PATH, or host the map's "
        ".glb)";
  return text;
}

// A running Blender with the client's environment and PYTHONUNBUFFERED=1; its standard output a
// pipe when `capture` is set.
struct BlenderRun {
  // The caller has to wait on pid, and with capture also close out. Without capture out stays -1.
  pid_t pid = -1;
  int out = -1;
};

std::expected<BlenderRun, std::string> start_blender(const std::vector<std::string>& args, bool capture) {
  std::vector<std::string> env_texts;
  // An inherited value is left out so that the one appended below is the only one. Unbuffered
  // output makes Python's prints reach the pipe as they happen instead of in late blocks.
  for (char** e = environ; e != nullptr && *e != nullptr; ++e)
    if (!std::string_view(*e).starts_with("PYTHONUNBUFFERED=")) env_texts.emplace_back(*e);
  env_texts.emplace_back("PYTHONUNBUFFERED=1");
  std::vector<std::string> argv_texts{std::string(kBlender)};
  argv_texts.insert(argv_texts.end(), args.begin(), args.end());
  // Builds the null-terminated pointer array that the spawn call expects. The pointers refer to
  // the strings' own storage, so both text vectors must stay unchanged until the spawn has
  // returned.
  auto pointers = [](std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (std::string& t : texts) out.push_back(t.data());
    out.push_back(nullptr);
    return out;
  };
  std::vector<char*> argv = pointers(argv_texts);
  std::vector<char*> envp = pointers(env_texts);

  int fds[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (capture) {
    // Close-on-exec keeps both original pipe ends out of the started program. The duplicate made
    // on standard output does not inherit the flag, so that one stays open there.
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(spawn_failure(errno));
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  }
  BlenderRun run;
  // Searches PATH for the program and returns the error number directly, so errno is not consulted
  // here.
  const int error = ::posix_spawnp(&run.pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent must give up its write end; while it is open, the read loop would never see the end
  // of the output.
  if (capture) ::close(fds[1]);
  if (error != 0) {
    if (capture) ::close(fds[0]);
    return std::unexpected(spawn_failure(error));
  }
  run.out = fds[0];
  return run;
}

// Waits for Blender; its exit code, none when a signal ended it.
std::expected<std::optional<int>, std::string> wait_blender(pid_t pid) {
  int status = 0;
  // A signal handled by this process can interrupt the wait, so EINTR only means trying again.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::unexpected(fmt::format("wait on blender: {}", std::strerror(errno)));
  }
  // A normal exit with 0 gives an optional holding 0, while death by a signal gives an empty one.
  // Callers compare with 0, and an empty optional is unequal to 0, so both failures are caught by
  // one test.
  if (WIFEXITED(status)) return std::optional<int>(WEXITSTATUS(status));
  return std::optional<int>();
}

// Uses the overload that does not throw, so a path that cannot be examined counts as absent.
bool path_exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

std::string_view trim(std::string_view text) {
  constexpr std::string_view kBlank = " \t\r\n\v\f";
  const auto first = text.find_first_not_of(kBlank);
  // Text of blanks only gives an empty view; without this return, substr would throw on npos.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

// One line of Blender's output: echoed at once, kept in the transcript.
void take_line(std::string_view line, std::string& transcript) {
  if (line.ends_with('\r')) line.remove_suffix(1);
  // A line that is not valid UTF-8 is replaced by an empty one, so it keeps its place in the
  // transcript but cannot supply the exported path.
  if (!torvu::utf8::is_valid(line)) line = {};
  std::string echoed(line);
  echoed += '\n';
  std::fwrite(echoed.data(), 1, echoed.size(), stdout);
  std::fflush(stdout);
  transcript += echoed;
}

}  // namespace

std::string path_text(const fs::path& path) { return torvu::utf8::to_lossy(path.native()); }

std::string_view bake_label(const BakeOptions& bake) {
  if (bake.skip_bake) return "no bake";
  if (bake.fast_bake) return "fast bake (1 sample, noisy preview)";
  return "full bake (RAM-aware auto worker count)";
}

// Blender stops reading options at the bare "--" and leaves the rest to the script. A full bake
// with 4 workers ends in --out-dir, the maps directory, --bake, --bake-workers 4. The worker and
// GPU switches are left out when baking is skipped.
std::vector<std::string> export_arguments(const fs::path& blend, const fs::path& script,
                                          const fs::path& maps_dir, const BakeOptions& bake) {
  std::vector<std::string> args{"--background", path_text(blend), "--python",         path_text(script),
                                "--",           "--out-dir",      path_text(maps_dir)};
  if (bake.fast_bake) {
    args.emplace_back("--fast-bake");
  } else if (!bake.skip_bake) {
    args.emplace_back("--bake");
  }
  if (!bake.skip_bake) {
    if (bake.workers) {
      args.emplace_back("--bake-workers");
      args.push_back(std::to_string(*bake.workers));
    }
    if (bake.no_bake_gpu) args.emplace_back("--no-bake-gpu");
  }
  return args;
}

std::string exit_value_text(std::optional<int> code) {
  return code ? fmt::format("Some({})", *code) : std::string("None");
}

// Returns the first announced path that exists. A line naming a missing file is passed over and
// the search goes on; a relative path is checked against the current directory.
std::optional<fs::path> exported_path(std::string_view transcript) {
  constexpr std::string_view kPrefix = "Exported: ";
  while (!transcript.empty()) {
    const auto end = transcript.find('\n');
    const std::string_view line = transcript.substr(0, end);
    // The remainder shrinks on each pass, and a last line without a newline empties it, so the
    // loop ends.
    transcript = end == std::string_view::npos ? std::string_view() : transcript.substr(end + 1);
    if (!line.starts_with(kPrefix)) continue;
    const fs::path path(std::string(trim(line.substr(kPrefix.size()))));
    if (!path.empty() && path_exists(path)) return path;
  }
  return std::nullopt;
}

std::expected<void, std::string> maybe_rerun_builder(const fs::path& blend) {
  if (!blend.has_relative_path()) return {};  // a root
  // A bare file name has no parent, so its builder is looked for in the current directory.
  const fs::path dir = blend.has_parent_path() ? blend.parent_path() : fs::path(".");
  const fs::path builder = dir / "build.py";
  struct stat builder_stat {};
  // A map without a build.py is used as it is, which counts as success.
  if (::stat(builder.c_str(), &builder_stat) != 0) return {};
  struct stat blend_stat {};
  const bool blend_readable = ::stat(blend.c_str(), &blend_stat) == 0;
  bool run = !blend_readable;
  if (!run) {
    const timespec a = builder_stat.st_mtim, b = blend_stat.st_mtim;
    // Nanoseconds decide when the seconds are equal: a builder at 100 s 5 ns is newer than a map
    // at 100 s 4 ns. Identical times do not trigger a run.
    run = a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec > b.tv_nsec);
  }
  if (!run) return {};
  VLOG_INFO(
      "client::host_map",
      "[HOST-MAP] build.py is newer than map.blend (or map.blend missing) — re-running {} to regenerate {}",
      path_text(builder), path_text(blend));
  // Nothing is captured here, so the builder's output goes to the client's own standard output.
  auto started = start_blender({"--background", "--python", path_text(builder)}, false);
  if (!started) return std::unexpected(started.error());
  auto code = wait_blender(started->pid);
  if (!code) return std::unexpected(code.error());
  if (*code != 0)
    return std::unexpected(
        fmt::format("build.py failed (exit {}). Path: {}", exit_value_text(*code), path_text(builder)));
  // An exit code of 0 is not enough, because Blender can exit with 0 although its Python script
  // raised an error.
  if (!path_exists(blend))
    return std::unexpected(
        fmt::format("build.py finished but did not produce {} — does the builder call "
                    "`bpy.ops.wm.save_as_mainfile(filepath=...)` with that exact path?",
                    path_text(blend)));
  return {};
}

std::expected<fs::path, std::string> export_script(const fs::path& exe_dir) {
  const fs::path beside = exe_dir / fs::path(std::string(kExportScript));
  if (path_exists(beside)) return beside;
  const fs::path relative{std::string(kExportScript)};
  if (path_exists(relative)) return relative;
  return std::unexpected(fmt::format("{} not found. Expected at {} or under current directory.",
                                     kExportScript, path_text(beside)));
}

// Prefers an existing directory beside the executable, then one under the current directory. Only
// when neither exists is the first created, parents included.
std::expected<fs::path, std::string> map_output_dir(const fs::path& exe_dir) {
  const fs::path beside = exe_dir / "data" / "maps";
  if (path_exists(beside)) return beside;
  const fs::path relative = fs::path("data") / "maps";
  if (path_exists(relative)) return relative;
  std::error_code ec;
  fs::create_directories(beside, ec);
  if (ec) return std::unexpected(fmt::format("failed to create {}: {}", path_text(beside), ec.message()));
  return beside;
}

std::expected<fs::path, std::string> export_blend_to_glb(const fs::path& blend, const BakeOptions& bake,
                                                         const fs::path& exe_dir) {
  auto script = export_script(exe_dir);
  if (!script) return script;
  auto maps = map_output_dir(exe_dir);
  if (!maps) return maps;
  VLOG_INFO("client::host_map",
            "[HOST-MAP] Exporting {} via Blender ({}). Cache hits skip the pipeline entirely.",
            path_text(blend), bake_label(bake));
  auto run = start_blender(export_arguments(blend, *script, *maps, bake), true);
  if (!run) return std::unexpected(run.error());

  std::string transcript, pending;
  char buffer[4096];
  while (true) {
    const ssize_t got = ::read(run->out, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // Zero means that all write ends are closed. Any other read error also ends the loop, and the
    // exit code and transcript then decide the outcome.
    if (got <= 0) break;
    pending.append(buffer, static_cast<game::usize>(got));
    game::usize start = 0;
    // A read may end in the middle of a line. After "Expor" and then "ted: a\nB", the loop passes
    // on "Exported: a" and keeps "B" for the next read.
    for (game::usize nl = pending.find('\n'); nl != std::string::npos; nl = pending.find('\n', start)) {
      take_line(std::string_view(pending).substr(start, nl - start), transcript);
      start = nl + 1;
    }
    pending.erase(0, start);
  }
  // The output may end without a newline; the remaining piece still counts as a line.
  if (!pending.empty()) take_line(pending, transcript);
  ::close(run->out);
  // Waiting comes after the pipe has been drained. In the other order Blender could block on a
  // full pipe while this process waits for it to exit, and neither would go on.
  auto code = wait_blender(run->pid);
  if (!code) return std::unexpected(code.error());
  if (*code != 0)
    return std::unexpected(fmt::format("Blender export failed (exit {}).", exit_value_text(*code)));
  auto glb = exported_path(transcript);
  if (!glb)
    return std::unexpected(
        std::string("Blender exited successfully but no 'Exported: <path>' line was printed."));
  VLOG_INFO("client::host_map", "[HOST-MAP] Exported GLB: {}", path_text(*glb));
  return *glb;
}

}  // namespace varlen::client::host_map
