// The test binary's entry. With VARLEN_CONFIG_TEST_CHILD set it runs one of the modes below
// instead of the tests, so that tests can watch exits, the environment and files written by a
// process of its own:
//   parse      ClientConfig::from_args, then the record's debug text on stdout
//   export     the audio-device export alone, then the two variables on stdout
//   entry      the start-up steps of this library in the entry's order (audio-device export,
//              command line, settings load, stats load), then the exported variables on stdout
//   save-loop  loads the settings, then saves a changing record until killed
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "client/config/client_config.hpp"
#include "client/config/local_stats.hpp"
#include "client/config/settings.hpp"
#include "config_test_support.hpp"

namespace {

using namespace varlen::client;

void print_variable(const char* name) {
  const char* value = std::getenv(name);
  std::printf("%s=%s\n", name, value != nullptr ? value : "<unset>");
}

int run_child_mode(std::string_view mode, int argc, char** argv) {
  if (mode == "parse") {
    const ClientConfig config = ClientConfig::from_args(argc, argv);
    std::printf("%s\n", config.debug().c_str());
    return 0;
  }
  if (mode == "export") {
    export_audio_devices();
    print_variable("PULSE_SINK");
    print_variable("PULSE_SOURCE");
    return 0;
  }
  if (mode == "entry") {
    export_audio_devices();
    const ClientConfig config = ClientConfig::from_args(argc, argv);
    const GameSettings settings = GameSettings::load();
    const LocalStats stats = LocalStats::load();
    print_variable("PULSE_SINK");
    print_variable("PULSE_SOURCE");
    return 0;
  }
  if (mode == "save-loop") {
    GameSettings settings = GameSettings::load();
    for (unsigned i = 0;; ++i) {
      settings.fov.value = static_cast<float>(60 + i % 60);
      settings.player_name = "Player " + std::to_string(i);
      settings.save();
    }
  }
  std::fprintf(stderr, "unknown child mode %.*s\n", static_cast<int>(mode.size()), mode.data());
  return 64;
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* mode = std::getenv(varlen::client::config_test::kChildModeVariable)) {
    return run_child_mode(mode, argc, argv);
  }
  testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
