#include "client/audio/game_audio_output.hpp"

#include <alsa/asoundlib.h>

#include <fmt/format.h>

#include "client/audio/sound_server.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-core/thread_name.hpp"
#include "torvu-sound/engine.hpp"
#include "torvu-sound/hrtf.hpp"

namespace varlen::client {

namespace game_audio_output_cpp {
constexpr unsigned kOutputRate = 44100;
// The HRTF renderer mixes whole blocks of this many frames.
constexpr snd_pcm_uframes_t kBlockFrames = torvu::sound::kHrtfRenderFrames;
}  // namespace game_audio_output_cpp

struct GameAudioOutput::Stream {
  snd_pcm_t* pcm = nullptr;
  std::shared_ptr<torvu::sound::SoundEngine> engine;
  std::atomic<bool> stop{false};
  std::thread thread;

  ~Stream() {
    stop.store(true);
    if (thread.joinable()) thread.join();
    if (pcm != nullptr) snd_pcm_close(pcm);
  }

  void run() {
    torvu::set_current_thread_name("game-audio-output");
    using namespace game_audio_output_cpp;
    std::vector<float> block(kBlockFrames * 2);
    while (!stop.load()) {
      engine->state()->render_interleaved(block);
      const float* at = block.data();
      snd_pcm_uframes_t left = kBlockFrames;
      while (left > 0 && !stop.load()) {
        const snd_pcm_sframes_t written = snd_pcm_writei(pcm, at, left);
        if (written < 0) {
          if (snd_pcm_recover(pcm, static_cast<int>(written), 1) < 0) return;
          continue;
        }
        left -= static_cast<snd_pcm_uframes_t>(written);
        at += written * 2;
      }
    }
  }
};

std::vector<std::string> enumerate_output_devices() {
  return sound_server::device_names(sound_server::DeviceKind::Sink);
}

std::string output_device::resolve_pretty(std::string_view name) {
  const auto description = sound_server::device_description(sound_server::DeviceKind::Sink, name);
  return description ? sound_server::clean_description(*description) : std::string(name);
}

// A present output owns, or will own, the one output stream: no copy may share it.
GameAudioOutput::GameAudioOutput(const GameAudioOutput&) {
  torvu::panic(
      "not implemented: GameAudioOutput cannot be cloned: the audio output stream cannot be shared between "
      "copies");
}

GameAudioOutput& GameAudioOutput::operator=(const GameAudioOutput& other) {
  if (this != &other) *this = GameAudioOutput(other);
  return *this;
}

GameAudioOutput::~GameAudioOutput() = default;

std::expected<GameAudioOutput, GameAudioOutputError> GameAudioOutput::start(
    std::shared_ptr<torvu::sound::SoundEngine> engine, std::optional<std::string> device) {
  using namespace game_audio_output_cpp;
  if (!engine) return std::unexpected(GameAudioOutputError{"no sound engine"});
  const std::string name = device.value_or("default");
  auto stream = std::make_shared<Stream>();
  stream->engine = std::move(engine);
  if (const int e = snd_pcm_open(&stream->pcm, name.c_str(), SND_PCM_STREAM_PLAYBACK, 0); e < 0) {
    stream->pcm = nullptr;
    return std::unexpected(GameAudioOutputError{fmt::format("cannot open '{}': {}", name, snd_strerror(e))});
  }
  // About 0.1 s of latency: two HRTF blocks.
  if (const int e = snd_pcm_set_params(stream->pcm, SND_PCM_FORMAT_FLOAT_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 2,
                                       kOutputRate, 1, 100000);
      e < 0)
    return std::unexpected(
        GameAudioOutputError{fmt::format("cannot configure '{}': {}", name, snd_strerror(e))});
  Stream* raw = stream.get();
  stream->thread = std::thread([raw] { raw->run(); });
  GameAudioOutput output;
  output.device_name_ = name;
  output.stream_ = std::move(stream);
  return output;
}

}  // namespace varlen::client
