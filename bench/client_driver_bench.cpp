// The client's per-step driver: what one Playing step costs around an idle game loop (goal: the
// driver's own share at most 20 µs), and one push-to-talk frame encoded with Opus and sent
// (goal: at most 0.5 ms).
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cmath>

#include "bench_headless.hpp"
#include "client/app/game_steps.hpp"
#include "client/app/game_struct.hpp"
#include "client/net/network_client.hpp"
#include "client/ui/ui_host.hpp"
#include "client/voice/game/voice_send.hpp"
#include "client/voice/voice_capture.hpp"
#include "client/voice/voice_encoder.hpp"
#include "game/protocol/network_socket.hpp"

namespace client_driver_bench {

using namespace varlen;
namespace proto = game::protocol;

// A playing record with no scene, connection or HUD: the game loop finds nothing due.
struct IdlePlaying {
  bench_support::Headless e;
  client::Game g;
  IdlePlaying() {
    e.engine.user_interfaces.spawn(std::make_unique<client::UserInterfaceHost>(glm::vec2(1280, 720)));
    const client::Instant now = std::chrono::steady_clock::now();
    g.run_services.monotonic_clock = [now] { return now; };
    g.initialized = true;
    g.game_state = client::GameState::Playing;
    g.prediction.last_physics_time = now;
  }
};

// The whole step: voice, clock, screen state (the idle game loop), crosshair, capture, timing.
void BM_DriverStepPlaying(benchmark::State& state) {
  IdlePlaying p;
  auto context = p.e.context();
  for (auto _ : state) {
    p.g.update(context);
    benchmark::DoNotOptimize(p.g.prediction.elapsed_time);
  }
}
BENCHMARK(BM_DriverStepPlaying);

// The idle game loop alone: the driver's share is the step above less this.
void BM_DriverIdleGameLoop(benchmark::State& state) {
  IdlePlaying p;
  auto context = p.e.context();
  for (auto _ : state) {
    p.g.game_update(context);
    benchmark::DoNotOptimize(p.g.frame_stats.frame_count);
  }
}
BENCHMARK(BM_DriverIdleGameLoop);

// A held push-to-talk key with one 20 ms frame waiting: Opus at 24 kbit/s, the message encoded,
// compressed and sent to a loopback socket nobody reads (the kernel drops what overflows).
void BM_VoiceFrameEncodeAndSend(benchmark::State& state) {
  auto server = proto::NetworkSocket::bind("127.0.0.1:0");
  auto client = client::NetworkClient::connect(fmt::format("127.0.0.1:{}", server->local_address().port()),
                                               "P", game::Team::Spectator, "id", "mac", false);
  if (!server || !client) {
    state.SkipWithError("no loopback socket");
    return;
  }
  client::Game g;
  g.network = std::make_shared<client::NetworkClient>(std::move(*client));
  auto channel = std::make_shared<client::VoiceFrameChannel>();
  g.controls.ptt_held = true;
  g.voice.voice_capture.emplace(client::VoiceCapture(channel));
  g.voice.voice_encoder.emplace();
  client::VoiceFrameSamples speech(client::kVoiceFrameSamples);
  for (game::usize i = 0; i < speech.size(); ++i)
    speech[i] =
        static_cast<std::int16_t>(6000.0 * std::sin(0.031 * double(i)) + 2000.0 * std::sin(0.17 * double(i)));
  for (auto _ : state) {
    state.PauseTiming();
    channel->try_send(speech);
    state.ResumeTiming();
    client::pump_voice_send(g);
  }
  state.counters["frames"] = static_cast<double>(g.voice.voice_seq);
}
BENCHMARK(BM_VoiceFrameEncodeAndSend)->Unit(benchmark::kMicrosecond);

}  // namespace client_driver_bench
