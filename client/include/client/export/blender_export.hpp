#pragma once

// A `.blend` map becomes a GLB by running Blender: its `build.py` regenerates the `.blend` when
// newer, then the project's export script writes (and light-bakes) the GLB into the maps folder
// and names it on its output. Blender is "blender" on PATH, run with PYTHONUNBUFFERED=1.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/scalars.hpp"

namespace varlen::client::host_map {

struct BakeOptions {
  bool skip_bake = false;
  bool fast_bake = false;
  std::optional<game::usize> workers{};
  bool no_bake_gpu = false;
};

// A path as Blender and the server get it: bytes that are not UTF-8 as U+FFFD.
std::string path_text(const std::filesystem::path& path);
// "no bake", "fast bake (1 sample, noisy preview)" or "full bake (RAM-aware auto worker count)".
std::string_view bake_label(const BakeOptions& bake);
// Blender's arguments for the export of `blend` by `script` into `maps_dir`.
std::vector<std::string> export_arguments(const std::filesystem::path& blend,
                                          const std::filesystem::path& script,
                                          const std::filesystem::path& maps_dir, const BakeOptions& bake);
// An exit as "Some(code)", or "None" when a signal ended the process.
std::string exit_value_text(std::optional<int> code);
// The first "Exported: <path>" line of `transcript` whose path exists.
std::optional<std::filesystem::path> exported_path(std::string_view transcript);

// Runs `build.py` beside `blend` through Blender when it is newer than `blend` or `blend` is
// missing; then `blend` must exist.
std::expected<void, std::string> maybe_rerun_builder(const std::filesystem::path& blend);
// data/scripts/export_blender.py beside the executable, else under the working directory.
std::expected<std::filesystem::path, std::string> export_script(const std::filesystem::path& exe_dir);
// data/maps beside the executable when it exists, else data/maps under the working directory when
// that exists, else data/maps beside the executable, created.
std::expected<std::filesystem::path, std::string> map_output_dir(const std::filesystem::path& exe_dir);
// Exports `blend`, echoing Blender's output line by line; the GLB the script reported.
std::expected<std::filesystem::path, std::string> export_blend_to_glb(const std::filesystem::path& blend,
                                                                      const BakeOptions& bake,
                                                                      const std::filesystem::path& exe_dir);

}  // namespace varlen::client::host_map
