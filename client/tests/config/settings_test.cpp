#include "client/config/settings.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace varlen::client {
namespace settings_test {

class SettingsFolder : public ::testing::Test {
 protected:
  SettingsFolder() {
    previous_ = std::filesystem::current_path();
    dir_ = std::filesystem::temp_directory_path() / ("varlen-settings-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
  }
  ~SettingsFolder() override {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir_);
  }
  void write(std::string_view text) { std::ofstream("settings.json", std::ios::binary) << text; }

 private:
  std::filesystem::path previous_, dir_;
};

TEST_F(SettingsFolder, DisplaySettingsComeFromTheFileAndDefaultsOtherwise) {
  GameSettings missing = GameSettings::load();
  EXPECT_EQ(missing.window_mode, WindowMode::Borderless);
  EXPECT_EQ(missing.resolution, (std::pair<u32, u32>{1920, 1080}));
  EXPECT_EQ(missing.fps_cap, 1000u);

  write(
      R"({"window_mode":"Exclusive","resolution":[1280,720],"monitor_index":1,"fps_cap":20000,"vsync":"Adaptive",
            "fxaa":false,"audio_output_device":"alsa_output.x"})");
  const GameSettings read = GameSettings::load();
  EXPECT_EQ(read.window_mode, WindowMode::Exclusive);
  EXPECT_EQ(read.resolution, (std::pair<u32, u32>{1280, 720}));
  EXPECT_EQ(read.monitor_index, 1u);
  EXPECT_EQ(read.fps_cap, 20000u);
  EXPECT_EQ(read.vsync, VsyncMode::Adaptive);
  EXPECT_FALSE(read.fxaa);
  EXPECT_EQ(read.audio_output_device, "alsa_output.x");

  write("{}");  // an absent window mode is Windowed, unlike the default
  EXPECT_EQ(GameSettings::load().window_mode, WindowMode::Windowed);
  write("[1, 2");
  EXPECT_EQ(GameSettings::load().window_mode, WindowMode::Borderless);
}

}  // namespace settings_test
}  // namespace varlen::client
