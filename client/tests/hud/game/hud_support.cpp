/*
 * Generates the HUD fonts once per process in a temporary directory and copies them into each
 * caller's working directory. The process id in the name keeps parallel test processes apart.
 */
#include "hud/game/hud_support.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <mutex>

#include "varlen-tools/data_set.hpp"

namespace varlen::client::hud_test {

void add_fonts(const std::filesystem::path& root) {
  static std::once_flag once;
  static std::filesystem::path made;
  std::call_once(once, [] {
    made = std::filesystem::temp_directory_path() / ("varlen-hud-fonts-" + std::to_string(::getpid()));
    const tools::DataPart parts[] = {tools::DataPart::Fonts};
    auto written = tools::write_data_set(made / "data", parts);
    EXPECT_TRUE(written) << (written ? "" : written.error());
    // Registered after `made` is constructed, so it runs before that path is destroyed; the
    // error_code overload reports a failed removal without throwing.
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(made, ec);
    });
  });
  std::filesystem::copy(made / "data", root / "data",
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}

}  // namespace varlen::client::hud_test
