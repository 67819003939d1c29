#pragma once

// The player's output device acting on the running game: the output reopened on it.
#include <memory>
#include <optional>
#include <string>

#include "client/audio/game_audio_output.hpp"
#include "client/state/optional_box.hpp"

namespace torvu::sound {
class SoundEngine;
}  // namespace torvu::sound

namespace varlen::client {

class AudioIo;

// Stops `output`, then opens a new one for `engine` on `device` (the system's default when none)
// through `io`, or the system's own audio when `io` is null. A failure is logged and leaves no
// output; without an engine (before the plugin's start) nothing is done.
void restart_audio_output(const std::shared_ptr<torvu::sound::SoundEngine>& engine,
                          OptionalBox<GameAudioOutput>& output, const std::optional<std::string>& device,
                          AudioIo* io);

}  // namespace varlen::client
