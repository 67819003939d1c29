#pragma once

// The game's own audio output stream on the chosen device. The stream cannot be shared, so a
// present output cannot be copied: copying one stops the program.
namespace varlen::client {

class GameAudioOutput {
 public:
  GameAudioOutput() = default;
  GameAudioOutput(const GameAudioOutput&);
  GameAudioOutput& operator=(const GameAudioOutput&);
  GameAudioOutput(GameAudioOutput&&) noexcept = default;
  GameAudioOutput& operator=(GameAudioOutput&&) noexcept = default;
};

}  // namespace varlen::client
