#pragma once

// A text compared with the one kept in the source tree (relative to client/tests/);
// TORVU_UPDATE_GOLDENS=1 writes the text there instead.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace varlen::client::app_test {

// The kept text, after writing `got` there when goldens are being updated.
inline std::string golden_text(const std::filesystem::path& relative, const std::string& got) {
  const std::filesystem::path file = std::filesystem::path(VARLEN_CLIENT_TESTS_DIR) / relative;
  if (std::getenv("TORVU_UPDATE_GOLDENS") != nullptr) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << got;
  }
  std::ifstream in(file, std::ios::binary);
  std::stringstream kept;
  kept << in.rdbuf();
  return kept.str();
}

}  // namespace varlen::client::app_test
