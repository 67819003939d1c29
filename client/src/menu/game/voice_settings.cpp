/*
 * Changes the voice input settings and keeps the capture in step: a new gain, held within 0 to 4,
 * reaches an existing capture at once, while a different device discards it.
 */
#include "client/menu/game/voice_settings.hpp"

#include "client/app/game_struct.hpp"

namespace varlen::client {

void set_voice_input_gain(Game& game, game::f32 gain) {
  const game::f32 kept = gain > 0.0f ? std::min(gain, 4.0f) : 0.0f;  // NaN too
  game.settings.voice_input_gain = kept;
  if (game.voice_capture) game.voice_capture->set_gain(kept);
}

void choose_voice_input_device(Game& game, std::optional<std::string> device) {
  if (device == game.settings.voice_input_device) return;
  game.settings.voice_input_device = std::move(device);
  game.voice_capture.reset();
}

}  // namespace varlen::client
