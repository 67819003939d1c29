#pragma once

// The game's own audio output stream on the chosen device: a thread that mixes the sound
// engine's contexts block by block under the engine's lock and writes them to the device. The
// stream cannot be shared, so a present output cannot be copied: copying one stops the program.
#include <atomic>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace torvu::sound {
class SoundEngine;
}

namespace varlen::client {

struct GameAudioOutputError {
  std::string text;
  const std::string& to_string() const { return text; }
};

// The names of the playback devices: the sound server's sinks, without duplicates.
std::vector<std::string> enumerate_output_devices();

namespace output_device {
// The display name of a playback device: the sound server's description, cleaned of suffixes
// such as " Analog Stereo"; the name itself when none is found.
std::string resolve_pretty(std::string_view name);
}  // namespace output_device

class GameAudioOutput {
 public:
  GameAudioOutput() = default;
  GameAudioOutput(const GameAudioOutput&);
  GameAudioOutput& operator=(const GameAudioOutput&);
  GameAudioOutput(GameAudioOutput&&) noexcept = default;
  GameAudioOutput& operator=(GameAudioOutput&&) noexcept = default;
  // Stops the thread and closes the device.
  ~GameAudioOutput();

  // Opens `device` (none: the system's default) and starts mixing `engine` into it.
  static std::expected<GameAudioOutput, GameAudioOutputError> start(
      std::shared_ptr<torvu::sound::SoundEngine> engine, std::optional<std::string> device);

  // The name of the device the stream opened.
  const std::string& device_name() const { return device_name_; }

 private:
  struct Stream;
  std::string device_name_;
  std::shared_ptr<Stream> stream_;
};

}  // namespace varlen::client
