// A joined client's step under a hostile server, beside a normal step: the datagrams of one 60 Hz
// frame (three snapshots at 192 Hz, plus what the attack adds) from the socket through decode,
// envelope rule, check and handlers, then the frame's pose pass. Goal: the worst attack step at
// most twice the normal one. Each case also counts the warning lines the step wrote.
//
// Then whole frames on the lit yard, drawn at 640x360 on llvmpipe: the snapshots a 192 Hz server
// sent while the last frame took its time, the client's step (messages, due ticks, characters,
// effects, sound), the scene's update, the posing hooks and the drawing, the GPU finished (the
// server's making of its snapshots is left out of the time: in a match it is another process). A
// match's crowd (10 players, 4 grenades, 6 weapons on the ground) beside a crowd at each limit the
// client accepts and at all of them. Goal: a frame at any limit at most twice the match's.
#include <benchmark/benchmark.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>

#include "bench_joined.hpp"
#include "client/app/game_map_stages.hpp"
#include "client/app/game_struct.hpp"
#include "client/net/game/snapshot_messages.hpp"
#include "client/net/network_client.hpp"
#include "client/ui/ui_host.hpp"
#include "game/log.hpp"
#include "game/protocol/list_limits.hpp"
#include "game/protocol/network_socket.hpp"
#include "game/protocol/server_message.hpp"
#include "hostile_crowd.hpp"
#include "renderer_bench_support.hpp"
#include "torvu-impl/scene/model.hpp"
#include "torvu-impl/scene/scene.hpp"

namespace client_hostile_bench {

using namespace varlen;
using torvu::f32;
using torvu::f64;
using torvu::u16;
using torvu::u32;
using torvu::u64;
using torvu::u8;
namespace proto = game::protocol;
namespace SM = proto::server_messages;
using game::WeaponType;

// Counts the warnings instead of printing them.
struct CountedLog final : game::log::Sink {
  std::atomic<u64> warnings{0};
  game::log::Sink* previous = nullptr;
  CountedLog() {
    game::log::set_filter(*game::log::Filter::parse("warn"));
    previous = game::log::set_sink(this);
  }
  ~CountedLog() override {
    game::log::set_sink(previous);
    game::log::set_filter(game::log::Filter{});
  }
  // VARLEN_BENCH_SHOW_WARNINGS=1 shows them as well.
  bool show = std::getenv("VARLEN_BENCH_SHOW_WARNINGS") != nullptr;
  void line(game::log::Level level, std::string_view target, std::string_view message) override {
    if (level != game::log::Level::Warn) return;
    ++warnings;
    if (show) std::fprintf(stderr, "WARN %.*s: %.*s\n", static_cast<int>(target.size()), target.data(),
                           static_cast<int>(message.size()), message.data());
  }
};

proto::NetworkPlayer player(u32 id, u64 tick) {
  proto::NetworkPlayer p;
  p.id = game::PlayerId(id);
  p.name = "Player" + std::to_string(id);
  p.team = id % 2 == 0 ? game::Team::Red : game::Team::Blue;
  p.position = {static_cast<float>(id % 100), 0.0f, static_cast<float>(tick % 100) * 0.03f};
  p.velocity = {0.0f, 0.0f, 5.0f};
  p.health = 100.0f;
  p.is_alive = true;
  p.acked_client_tick = game::Tick(tick);
  return p;
}

// A match's snapshot: 10 players, 4 grenades, 6 dropped weapons.
SM::GameState snapshot(u64 tick, u32 players = 10, u32 extras = 4) {
  SM::GameState s;
  s.tick = game::Tick(tick);
  for (u32 id = 1; id <= players; ++id) s.players.push_back(player(id, tick));
  for (u32 g = 0; g < extras; ++g) {
    proto::NetworkGrenade grenade;
    grenade.id = 100 + g;
    grenade.grenade_type = static_cast<u8>(7 + g % 4);
    grenade.position = {1.0f, 2.0f, static_cast<float>(g % 50)};
    s.grenades.push_back(grenade);
    s.dropped_weapons.push_back(proto::NetworkDroppedWeapon{.id = g, .weapon_type = 5});
  }
  return s;
}

std::vector<u8> datagram(const proto::ServerMessage& m) {
  return proto::NetworkSocket::serialize_message(m).value();
}

struct Joined : bench_support::JoinedClient {
  u64 tick = 1000;

  // One frame: what the client received, handled, and the remote players posed.
  void step() {
    auto context = headless.context();
    game.receive_and_process_server_messages(context);
    client::snapshot_messages::advance_remote_interpolation(game.interp, game.remote, game.remote_anims, game.connection,
                                                            client::NetClock::now(), /*frame_update=*/true,
                                                            game.config.net_sim_trace);
  }
};

// What an attack adds to a frame's three snapshots; built once, sent every frame.
using Attack = std::function<std::vector<std::vector<u8>>(Joined&)>;

void run(benchmark::State& state, const Attack& attack) {
  CountedLog log;
  Joined j;
  j.send(datagram(snapshot(j.tick)));
  j.step();
  const std::vector<std::vector<u8>> extra = attack ? attack(j) : std::vector<std::vector<u8>>{};
  const u64 before = log.warnings;
  u64 steps = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (const std::vector<u8>& bytes : extra) j.send(bytes);
    for (int i = 0; i < 3; ++i) j.send(datagram(snapshot(j.tick += 1)));
    state.ResumeTiming();
    j.step();
    ++steps;
  }
  state.counters["warnings_per_step"] =
      static_cast<double>(log.warnings - before) / static_cast<double>(steps);
  state.counters["remote_players"] = static_cast<double>(j.game.remote.remote_players.size());
  benchmark::DoNotOptimize(j.game.interp.latest_server_tick);
}

void BM_StepNormal(benchmark::State& state) { run(state, nullptr); }

void BM_StepCrowdOf2000(benchmark::State& state) {
  run(state,
      [](Joined& j) { return std::vector<std::vector<u8>>{datagram(snapshot(j.tick + 2, 2000, 2000))}; });
}

void BM_StepMapVoteOf10000(benchmark::State& state) {
  run(state, [](Joined&) {
    return std::vector<std::vector<u8>>{
        datagram(SM::MapVoteStart{std::vector<std::string>(10'000, "yard"), 30})};
  });
}

void BM_StepChatOf64KiB(benchmark::State& state) {
  run(state, [](Joined&) {
    return std::vector<std::vector<u8>>{
        datagram(SM::Chat{game::PlayerId(4), std::string(65'536, 'n'), std::string(65'536, 'x'), false})};
  });
}

void BM_StepLastTick(benchmark::State& state) {
  run(state, [](Joined&) {
    return std::vector<std::vector<u8>>{datagram(snapshot(std::numeric_limits<u64>::max()))};
  });
}

void BM_StepBadEntry(benchmark::State& state) {
  run(state, [](Joined& j) {
    SM::GameState s = snapshot(j.tick + 1);
    s.players[3].health = std::numeric_limits<f32>::quiet_NaN();
    return std::vector<std::vector<u8>>{datagram(s), datagram(s), datagram(s)};
  });
}

void BM_StepUnknownIds(benchmark::State& state) {
  run(state, [](Joined&) {
    std::vector<std::vector<u8>> out;
    for (u32 i = 0; i < 3; ++i) {
      out.push_back(datagram(SM::GlassBreak{65535, {0, 0}, {0, 0, 0}, 1}));
      out.push_back(datagram(
          SM::CookGrenadeDropped{game::PlayerId(4), static_cast<u8>(WeaponType::HE), 77, {1, 0, 1}, 2.0f}));
    }
    return out;
  });
}

void BM_StepStuffedInventory(benchmark::State& state) {
  run(state, [](Joined& j) {
    game::WeaponInventory stuffed;
    stuffed.utility.assign(10'000, game::Weapon::full(WeaponType::Flashbang));
    return std::vector<std::vector<u8>>{
        datagram(SM::InventoryUpdate{game::PlayerId(1), game::Tick(j.tick + 1), stuffed, {}})};
  });
}

#define HOSTILE_STEP(name) \
  BENCHMARK(name)->Unit(benchmark::kMicrosecond)->Repetitions(3)->ReportAggregatesOnly()
HOSTILE_STEP(BM_StepNormal);
HOSTILE_STEP(BM_StepCrowdOf2000);
HOSTILE_STEP(BM_StepMapVoteOf10000);
HOSTILE_STEP(BM_StepChatOf64KiB);
HOSTILE_STEP(BM_StepLastTick);
HOSTILE_STEP(BM_StepBadEntry);
HOSTILE_STEP(BM_StepUnknownIds);
HOSTILE_STEP(BM_StepStuffedInventory);
#undef HOSTILE_STEP

// ---- Whole frames ----

namespace limits = proto::list_limits;
constexpr std::string_view kYard = "data/maps/yard/map_baked.glb";
constexpr glm::uvec2 kFrameSize{640, 360};

// The generated data a client plays with, made once for the process; the working directory
// while it lives.
struct FrameData {
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("varlen-hostile-frame-bench-" + std::to_string(::getpid()));
  bool made = false;
  FrameData() {
    static constexpr tools::DataPart kParts[] = {tools::DataPart::Maps,   tools::DataPart::Characters,
                                                 tools::DataPart::Weapons, tools::DataPart::Sounds,
                                                 tools::DataPart::Hrir,   tools::DataPart::Shaders};
    std::filesystem::remove_all(root);
    made = tools::write_data_set(root / "data", kParts).has_value();
    std::filesystem::current_path(root);
  }
  ~FrameData() {
    std::filesystem::current_path(previous);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
};

FrameData& frame_data() {
  static FrameData data;
  // Another set may have taken the working directory since: this set's files are found in its own.
  std::filesystem::current_path(data.root);
  return data;
}

// A client in play on the yard, its plug-in started as the executor starts it, joined to a
// socket that plays the server, drawn by its own renderer.
struct PlayingFrame : bench_support::JoinedClient {
  std::optional<torvu::renderer_bench::BenchRenderer> bench;
  bench_support::HostileCrowd crowd;
  std::optional<SM::GameState> last_sent;
  std::chrono::steady_clock::time_point last_frame = std::chrono::steady_clock::now();
  std::string error;
  u64 server_tick = 1000;
  u64 snapshots_sent = 0;

  PlayingFrame(benchmark::State& state, bench_support::HostileCrowd c) : crowd(c) {
    if (!frame_data().made) {
      error = "the data set was not written";
      return;
    }
    headless.load_registry();
    headless.engine.user_interfaces.spawn(std::make_unique<client::UserInterfaceHost>(glm::vec2(kFrameSize)));
    game.settings = client::GameSettings::make_default();
    game.roster.local_team = game::Team::Red;
    auto context = headless.context();
    (void)game.init(std::nullopt, context);
    game.initialized = true;
    auto model = headless.engine.resource_manager.request<torvu::Model>(std::string(kYard));
    (void)torvu::block_on(model.wait());
    game.map_join.pending_map_load = model;
    if (auto done = client::finish_map_load_for_client(game, headless.engine.scenes, headless.engine.resource_manager,
                                                       kYard);
        !done) {
      error = done.error().message;
      return;
    }
    game.game_state = client::GameState::Playing;
    game.player.state.is_alive = true;
    game.player.state.position = game::WorldPos(crowd.kStart);
    game.player.state.yaw = crowd.kStartYaw;
    bench = torvu::renderer_bench::make_bench_renderer(state, kFrameSize);
    if (!bench) return;
    if (!bench->renderer->set_quality_settings(client::client_quality_settings(true))) {
      error = "quality settings not taken";
      return;
    }
    auto color = bench->server->create_2d_render_target("Screen", torvu::PixelKind::RGBA8, kFrameSize.x, kFrameSize.y)
                     .value();
    bench->renderer->set_back_buffer(
        bench->server->create_frame_buffer(std::nullopt, {torvu::Attachment::color(color)}).value());
  }
  ~PlayingFrame() {
    game.audio.preloaded_sound_buffers.clear();
    game.audio.bomb_beep_track.reset();
  }

  // What a 192 Hz server sent since the last frame (one at least, a second's worth at most).
  void send_due_snapshots() {
    const auto now = std::chrono::steady_clock::now();
    const f64 seconds = std::chrono::duration<f64>(now - last_frame).count();
    last_frame = now;
    const u64 due = std::clamp<u64>(static_cast<u64>(seconds * 192.0), 1, 192);
    for (u64 i = 0; i < due; ++i) {
      SM::GameState s = crowd.snapshot(++server_tick, last_sent ? &*last_sent : nullptr);
      send(datagram(s));
      s.pos_frames.clear();
      last_sent = std::move(s);
    }
    snapshots_sent += due;
  }

  // Milliseconds of the last frame and its parts: the client's step, the scene's update with the
  // posing around it, the drawing. The snapshots the server built for it are not the client's.
  f64 frame_ms = 0.0, step_ms = 0.0, scene_ms = 0.0, draw_ms = 0.0;

  // One frame as the executor runs it: the step, the scenes' update, the posing after it, and the
  // drawing with its preparation; first the snapshots due, unless the caller sent them.
  void frame(bool send = true) {
    using Ms = std::chrono::duration<f64, std::milli>;
    if (send) send_due_snapshots();
    auto context = headless.context();
    context.dt = 1.0f / 192.0f;
    const auto start = std::chrono::steady_clock::now();
    (void)game.update(context);
    const auto stepped = std::chrono::steady_clock::now();
    headless.engine.resource_manager.update(context.dt);
    for (auto [handle, scene] : headless.engine.scenes.pool.iter_with_handles())
      if (scene.enabled.get()) scene.update(glm::vec2(kFrameSize), context.dt, {});
    (void)game.post_update(context);
    (void)game.before_rendering(context);
    const auto updated = std::chrono::steady_clock::now();
    (void)bench->renderer->render_frame(headless.engine.scenes.pool, game.prediction.elapsed_time, false);
    bench->server->finish();
    const auto drawn = std::chrono::steady_clock::now();
    frame_ms = Ms(drawn - start).count();
    step_ms = Ms(stepped - start).count();
    scene_ms = Ms(updated - stepped).count();
    draw_ms = Ms(drawn - updated).count();
  }
};

void run_frames(benchmark::State& state, bench_support::HostileCrowd crowd) {
  frame_data();
  CountedLog log;
  PlayingFrame p(state, crowd);
  if (!p.error.empty()) {
    state.SkipWithError(p.error.c_str());
    return;
  }
  if (!p.bench) return;
  // The characters, models and shaders of the crowd are made in the first frames.
  for (int i = 0; i < 20; ++i) p.frame();
  const u64 warnings = log.warnings, snapshots = p.snapshots_sent;
  const u64 maps = p.bench->renderer->redrawn_shadow_maps();
  std::vector<f64> frames, steps, scenes, draws;
  for (auto _ : state) {
    // The server's making of the snapshots is another process's work in a real match.
    state.PauseTiming();
    p.send_due_snapshots();
    state.ResumeTiming();
    p.frame(/*send=*/false);
    frames.push_back(p.frame_ms);
    steps.push_back(p.step_ms);
    scenes.push_back(p.scene_ms);
    draws.push_back(p.draw_ms);
  }
  const f64 n = static_cast<f64>(frames.size());
  state.counters["median_ms"] = torvu::renderer_bench::median_of(frames);
  state.counters["step_ms"] = torvu::renderer_bench::median_of(steps);
  state.counters["scene_ms"] = torvu::renderer_bench::median_of(scenes);
  state.counters["draw_ms"] = torvu::renderer_bench::median_of(draws);
  state.counters["snapshots_per_frame"] = static_cast<f64>(p.snapshots_sent - snapshots) / n;
  state.counters["warnings_per_frame"] = static_cast<f64>(log.warnings - warnings) / n;
  state.counters["shadow_maps_drawn_per_frame"] =
      static_cast<f64>(p.bench->renderer->redrawn_shadow_maps() - maps) / n;
  state.counters["remote_players"] = static_cast<f64>(p.game.remote.remote_players.size());
  state.counters["grenades"] = static_cast<f64>(p.game.grenade.grenades.size());
  state.counters["ground_guns"] = static_cast<f64>(p.game.ground.ground_guns.size());
  const auto& drawn = p.bench->renderer->statistics().geometry;
  state.counters["draws"] = static_cast<f64>(drawn.draw_calls);
  state.counters["triangles"] = static_cast<f64>(drawn.triangles);
  // Then five frames pass by pass: "<pass>_ms", "<pass>_draws" and "<pass>_tris" of the one whose
  // passes took the median total.
  p.bench->renderer->set_pass_timing(true);
  std::vector<torvu::FramePassTimes> timed;
  for (int i = 0; i < 5; ++i) {
    p.frame();
    timed.push_back(p.bench->renderer->pass_times());
  }
  p.bench->renderer->set_pass_timing(false);
  std::ranges::sort(timed, {}, &torvu::FramePassTimes::total);
  const torvu::FramePassTimes& middle = timed[timed.size() / 2];
  static constexpr std::pair<torvu::FramePass, std::string_view> kPasses[] = {
      {torvu::FramePass::GBuffer, "gbuffer"},         {torvu::FramePass::DirectionalShadow, "sun_shadow"},
      {torvu::FramePass::SpotShadow, "spot_shadow"},  {torvu::FramePass::PointShadow, "point_shadow"},
      {torvu::FramePass::Lighting, "lighting"},       {torvu::FramePass::Forward, "forward"},
      {torvu::FramePass::PostProcess, "post"},        {torvu::FramePass::Interface, "ui"},
  };
  for (const auto& [pass, name] : kPasses) {
    state.counters[std::string(name) + "_ms"] = middle[pass] * 1e3;
    state.counters[std::string(name) + "_draws"] = static_cast<f64>(middle.drawn_by(pass).draw_calls);
    state.counters[std::string(name) + "_tris"] = static_cast<f64>(middle.drawn_by(pass).triangles);
  }
}

void BM_FrameMatch(benchmark::State& state) { run_frames(state, {}); }
void BM_FramePlayersAtLimit(benchmark::State& state) {
  run_frames(state, {.players = static_cast<u32>(limits::kMaxPlayers)});
}
void BM_FrameGrenadesAtLimit(benchmark::State& state) {
  run_frames(state, {.grenades = static_cast<u32>(limits::kMaxGrenades)});
}
void BM_FrameWeaponsAtLimit(benchmark::State& state) {
  run_frames(state, {.weapons = static_cast<u32>(limits::kMaxDroppedWeapons)});
}
void BM_FrameUnknownWeaponsAtLimit(benchmark::State& state) {
  run_frames(state, {.weapons = static_cast<u32>(limits::kMaxDroppedWeapons), .unknown_weapons = true});
}
void BM_FrameAllLimits(benchmark::State& state) {
  run_frames(state, {.players = static_cast<u32>(limits::kMaxPlayers),
                     .grenades = static_cast<u32>(limits::kMaxGrenades),
                     .weapons = static_cast<u32>(limits::kMaxDroppedWeapons)});
}

#define HOSTILE_FRAME(name) BENCHMARK(name)->Unit(benchmark::kMillisecond)->Iterations(15)
HOSTILE_FRAME(BM_FrameMatch);
HOSTILE_FRAME(BM_FramePlayersAtLimit);
HOSTILE_FRAME(BM_FrameGrenadesAtLimit);
HOSTILE_FRAME(BM_FrameWeaponsAtLimit);
HOSTILE_FRAME(BM_FrameUnknownWeaponsAtLimit);
HOSTILE_FRAME(BM_FrameAllLimits);
#undef HOSTILE_FRAME

}  // namespace client_hostile_bench
