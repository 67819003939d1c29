/*
 * Reopens the game audio output on the chosen device, through the given AudioIo or, when that is
 * null, the default one. The outcome shows only in the log and in whether output holds a value.
 */
#include "client/audio/game/output_restart.hpp"

#include "client/audio/audio_io.hpp"
#include "game/log.hpp"
#include "torvu-sound/engine.hpp"

namespace varlen::client {

namespace output_restart_cpp {

constexpr std::string_view kTarget = "client::game_audio";

}  // namespace output_restart_cpp

void restart_audio_output(const std::shared_ptr<torvu::sound::SoundEngine>& engine,
                          OptionalBox<GameAudioOutput>& output, const std::optional<std::string>& device,
                          AudioIo* io) {
  using output_restart_cpp::kTarget;
  // This check comes before the reset, so a call without an engine leaves a running output
  // untouched.
  if (!engine) {
    VLOG_WARN(kTarget, "restart_audio_output called before plugin_init wired the engine — ignored");
    return;
  }
  auto shared = std::make_shared<torvu::sound::SoundEngine>(*engine);
  // The old device is released before the new one opens: never two streams at once.
  output.reset();
  auto started = io ? GameAudioOutput::start(*io, std::move(shared), device)
                    : GameAudioOutput::start(std::move(shared), device);
  // The old output is already gone here, so a failed start leaves output empty until a later
  // restart succeeds.
  if (!started) {
    VLOG_WARN(kTarget, "game-audio output restart failed: {}", started.error().to_string());
    return;
  }
  VLOG_INFO(kTarget, "game-audio output restarted on '{}'", game::log::escape(started->device_name()));
  output.emplace(std::move(*started));
}

}  // namespace varlen::client
