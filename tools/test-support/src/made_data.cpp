/*
 * Fills a folder with the chosen parts, by copying them from the set the build made or, when that
 * set is incomplete, by having `write_data_set` generate them. One path list drives two passes:
 * the first looks for every file in the made set, the second copies them in list order and records
 * each size. Since the check ends before the first copy, a fallback never leaves a mix of copied
 * and generated parts.
 */
#include "varlen-tools-test/made_data.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <system_error>

namespace varlen::tools::test {

namespace fs = std::filesystem;

const fs::path& made_data_dir() {
  static const fs::path dir(VARLEN_MADE_DATA_DIR);
  return dir;
}

std::expected<std::vector<DataFile>, std::string> place_data_set_from(const fs::path& made, const fs::path& root,
                                                                      std::span<const DataPart> parts) {
  const std::vector<std::string> paths = data_set_paths(parts);
  std::error_code ec;
  for (const std::string& path : paths) {
    if (!fs::is_regular_file(made / path, ec)) {
      std::fprintf(stderr, "made data set at %s lacks %s: generating the parts here instead\n", made.c_str(),
                   path.c_str());
      return write_data_set(root, parts);
    }
  }
  std::vector<DataFile> placed;
  placed.reserve(paths.size());
  for (const std::string& path : paths) {
    const fs::path to = root / path;
    fs::create_directories(to.parent_path(), ec);
    // The error code decides, not the return value: `create_directories` also returns false when
    // the folder is already there.
    if (ec) return std::unexpected(fmt::format("cannot create {}: {}", to.parent_path().string(), ec.message()));
    // Without `overwrite_existing`, a file left from an earlier placing would be an error.
    fs::copy_file(made / path, to, fs::copy_options::overwrite_existing, ec);
    if (ec) return std::unexpected(fmt::format("cannot copy {} to {}: {}", path, to.string(), ec.message()));
    const auto size = fs::file_size(to, ec);
    if (ec) return std::unexpected(fmt::format("cannot read the size of {}: {}", to.string(), ec.message()));
    placed.push_back({path, static_cast<usize>(size)});
  }
  return placed;
}

std::expected<std::vector<DataFile>, std::string> place_data_set(const fs::path& root,
                                                                 std::span<const DataPart> parts) {
  return place_data_set_from(made_data_dir(), root, parts);
}

}  // namespace varlen::tools::test
