/*
 * Hands out one compiled-in path by reference.
 */
#include "torvu-test/source_dir.hpp"

namespace torvu::test {

const std::filesystem::path& source_dir() {
  // Built on first call, so usable during static initialisation.
  static const std::filesystem::path dir(VARLEN_SOURCE_DIR);
  return dir;
}

}  // namespace torvu::test
