// The scenario runner's hot paths: its per-tick work with nine remote players (the speed and
// position samples, nine observed poses and the two reconciliation figures, no line printed;
// goal at most 5 µs), the assertions over 100 000 frame times with a frame-time spike check (goal
// at most 2 ms), and the pose matrix over 6 000 samples and 11 poses (goal at most 5 ms).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>

#include "client/scenario/test_input.hpp"

namespace scenario_harness_bench {

using namespace varlen;
using client::TestInputPlayer;
using client::TestScenario;
namespace assertion = client::assertion;

TestInputPlayer runner_with(std::vector<client::TestAssertion> checks) {
  TestScenario s{"bench", "", {}, std::move(checks), std::nullopt, "data/maps/_tests/test_netcode/map.glb", false};
  client::test_input::InputFrame idle;
  idle.duration_ticks = 1920;
  s.frames.push_back(idle);
  TestInputPlayer r = TestInputPlayer::for_scenario(std::move(s), 0);
  r.frame_index = 1;  // the script has ended
  return r;
}

// The checks print their lines: into /dev/null while measured.
class QuietStdout {
 public:
  QuietStdout() : saved_(::dup(STDOUT_FILENO)) {
    std::fflush(stdout);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::close(null);
  }
  ~QuietStdout() {
    std::fflush(stdout);
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
  }

 private:
  int saved_;
};

void BM_RunnerTickNineRemotes(benchmark::State& state) {
  TestInputPlayer r = runner_with({});
  r.is_grounded = true;
  const auto start = std::chrono::steady_clock::now();
  game::u64 tick = 0;
  for (auto _ : state) {
    ++tick;
    const auto at = start + std::chrono::microseconds(5208 * tick);
    const game::f32 t = static_cast<game::f32>(tick) * 0.0052083335f;
    r.record_event(client::SpeedSample{5.0f + 0.2f * static_cast<game::f32>(tick % 2)});
    r.record_event(client::PositionSample{glm::vec3(std::sin(t), 0.0f, std::cos(t))});
    for (game::u32 id = 2; id <= 10; ++id) {
      const game::f32 phase = t + static_cast<game::f32>(id);
      r.record_event(client::PoseObserved{game::PlayerId(id), glm::vec3(std::sin(phase) * 4.0f, 0.0f, phase),
                                          game::AnimationState::Running, at, std::fmod(phase * 30.0f, 360.0f),
                                          0.1f * std::sin(phase), 0.0f, id % 3 == 0});
    }
    r.record_event(client::ReconcileSnapCount{0});
    r.record_event(client::ReconcileCorrection{0.0f});
    benchmark::DoNotOptimize(r.max_speed_observed);
  }
  state.counters["pose_samples"] = static_cast<double>(r.remote_pose_series.begin()->second.size());
}
BENCHMARK(BM_RunnerTickNineRemotes);

void BM_CheckFrameTimeSpike100k(benchmark::State& state) {
  TestInputPlayer r = runner_with({assertion::Connected{}, assertion::MaxFrameTimeSpike{3.0f}});
  r.connected = true;
  r.current_tick = 192 * 600;
  r.frame_times.reserve(100'000);
  for (game::u32 i = 0; i < 100'000; ++i)
    r.frame_times.push_back(1.0f / 144.0f + 0.0004f * static_cast<game::f32>((i * 7919u) % 13u));
  QuietStdout quiet;
  for (auto _ : state) benchmark::DoNotOptimize(r.check_assertions());
}
BENCHMARK(BM_CheckFrameTimeSpike100k)->Unit(benchmark::kMicrosecond);

void BM_PoseMatrix6000x11(benchmark::State& state) {
  std::vector<client::ExpectedPose> cells;
  const client::PitchBucket pitches[] = {client::PitchBucket::Up, client::PitchBucket::Level,
                                         client::PitchBucket::Down};
  for (int i = 0; i < 11; ++i)
    cells.push_back({"cell", i % 2 == 0, pitches[i % 3], static_cast<game::f32>(i * 30 - 150), 10.0f});
  TestInputPlayer r = runner_with({assertion::PoseMatrixCovered{cells}});
  auto& series = r.remote_pose_series[game::PlayerId(2)];
  series.reserve(6000);
  for (game::u32 i = 0; i < 6000; ++i) {
    client::test_input::PoseSample s;
    s.tick = i;
    const bool settling = i < 200;
    s.anim_state = settling ? game::AnimationState::Idle : game::AnimationState::Walking;
    s.body_yaw_deg = settling ? 90.0f : std::fmod(static_cast<game::f32>(i) * 0.37f, 360.0f) - 180.0f;
    s.aim_pitch = settling ? 0.0f : 0.6f * std::sin(static_cast<game::f32>(i) * 0.01f);
    s.is_crouching = !settling && (i / 300) % 2 == 1;
    series.push_back(s);
  }
  QuietStdout quiet;
  for (auto _ : state) benchmark::DoNotOptimize(r.check_assertions());
}
BENCHMARK(BM_PoseMatrix6000x11)->Unit(benchmark::kMicrosecond);

}  // namespace scenario_harness_bench
