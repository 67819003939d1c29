#pragma once

// The generated data set for tests, made once by the build (every part, by the data tool) instead
// of once per test process: a test places the parts it needs into a folder of its own, copied from
// that set, and so can change its copy freely. The set is made again whenever the data tool
// changes, so a copy holds what `write_data_set` would write.
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "varlen-tools/data_set.hpp"

namespace varlen::tools::test {

// The build's made data set (the data/ folder the data tool wrote).
const std::filesystem::path& made_data_dir();

// Puts the parts' files under `root` as `write_data_set(root, parts)` does and returns the same
// list: copied from the made set when it holds every one of them, else written by the generator
// (a note on stderr says why, since that costs seconds per process).
std::expected<std::vector<DataFile>, std::string> place_data_set(const std::filesystem::path& root,
                                                                 std::span<const DataPart> parts = kAllDataParts);

// The same from a given made set (the tests of the fallback point it elsewhere).
std::expected<std::vector<DataFile>, std::string> place_data_set_from(const std::filesystem::path& made,
                                                                      const std::filesystem::path& root,
                                                                      std::span<const DataPart> parts);

}  // namespace varlen::tools::test
