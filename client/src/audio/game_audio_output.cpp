#include "client/audio/game_audio_output.hpp"

#include "torvu-core/panic.hpp"

namespace varlen::client {

GameAudioOutput::GameAudioOutput(const GameAudioOutput&) {
  torvu::panic(
      "not implemented: GameAudioOutput cannot be cloned: the audio output stream cannot be shared between "
      "copies");
}

GameAudioOutput& GameAudioOutput::operator=(const GameAudioOutput& other) {
  if (this != &other) *this = GameAudioOutput(other);
  return *this;
}

}  // namespace varlen::client
