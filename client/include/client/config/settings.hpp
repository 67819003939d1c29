#pragma once

// The player's persisted settings (`settings.json` in the working directory): the display and
// device fields the start-up reads and the crosshair loadout.
#include <optional>
#include <string>
#include <utility>

#include "client/config/crosshair_config.hpp"
#include "game/scalars.hpp"

namespace varlen::client {

using game::f32;
using game::u32;

// Stored in `settings.json` by name.
enum class WindowMode : game::u8 { Windowed, Borderless, Exclusive };
enum class VsyncMode : game::u8 { Off, On, Adaptive };

struct GameSettings {
  std::pair<u32, u32> resolution{1920, 1080};
  WindowMode window_mode = WindowMode::Borderless;
  std::optional<u32> monitor_index;
  u32 fps_cap = 1000;
  VsyncMode vsync = VsyncMode::Off;
  bool fxaa = true;
  f32 master_volume = 0.5f;
  std::optional<std::string> voice_input_device;
  std::optional<std::string> audio_output_device;
  CrosshairLoadout crosshair;

  // The settings of `settings.json` in the working directory; the defaults when it is missing
  // or unreadable. Never fails.
  static GameSettings load();
};

}  // namespace varlen::client
