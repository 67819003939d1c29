// The settings and statistics files: encoding, the strict load, the worst repair and the
// statistics encoding, at the sizes their caps allow.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "client/config/local_stats.hpp"
#include "client/config/settings.hpp"
#include "game/json.hpp"
#include "game/log.hpp"

namespace client_config_bench {

using namespace varlen::client;
namespace json = varlen::game::json;
namespace log = varlen::game::log;
namespace fs = std::filesystem;

// The voice-override cap's worth of players and a full shelf of saved crosshairs.
GameSettings large_settings() {
  GameSettings settings = GameSettings::make_default();
  for (int i = 0; i < 500; ++i)
    settings.voice_player_overrides[fmt::format("{:016x}-{:016x}", 0x5eed0000 + i, i * 7919)] = {
        i % 3 == 0, 0.25f + i % 7 * 0.25f};
  for (int i = 0; i < 20; ++i) {
    CrosshairConfig c;
    c.gap = static_cast<float>(i) - 5.0f;
    c.color = {static_cast<varlen::game::u8>(i * 12), 200, 40, 255};
    settings.crosshair.saved.emplace_back(fmt::format("saved {}", i), c);
  }
  for (int i = 0; i < 5; ++i) settings.remember_recent_server(fmt::format("192.0.2.{}:27015", i));
  return settings;
}

class NullSink final : public log::Sink {
 public:
  void line(log::Level, std::string_view, std::string_view) override {}
};

// A working folder holding `text` as settings.json, for the scope of one benchmark.
class SettingsFolder {
 public:
  explicit SettingsFolder(const std::string& text) {
    std::string pattern = (fs::temp_directory_path() / "varlen-config-bench-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
    previous_ = fs::current_path();
    fs::current_path(dir_);
    std::ofstream(dir_ / "settings.json", std::ios::binary) << text;
    previous_sink_ = log::set_sink(&sink_);
  }
  ~SettingsFolder() {
    log::set_sink(previous_sink_);
    fs::current_path(previous_);
    fs::remove_all(dir_);
  }

 private:
  fs::path dir_;
  fs::path previous_;
  NullSink sink_;
  log::Sink* previous_sink_ = nullptr;
};

void BM_SettingsEncode(benchmark::State& state) {
  const GameSettings settings = large_settings();
  for (auto _ : state) benchmark::DoNotOptimize(settings_file_text(settings));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(settings_file_text(settings).size()));
}
BENCHMARK(BM_SettingsEncode)->Unit(benchmark::kMicrosecond);

// Read, parse, decode and check a file that needs nothing: no write follows.
void BM_SettingsStrictLoad(benchmark::State& state) {
  SettingsFolder folder(settings_file_text(large_settings()));
  for (auto _ : state) benchmark::DoNotOptimize(GameSettings::load());
}
BENCHMARK(BM_SettingsStrictLoad)->Unit(benchmark::kMicrosecond);

// Every key but the two large ones drifted: each is tried against the whole record. Writes are
// off, so every iteration repairs the same file.
void BM_SettingsWorstRepair(benchmark::State& state) {
  json::Value drifted = to_json(large_settings());
  for (json::Member& m : drifted.as_object_mut())
    if (m.first != "crosshair" && m.first != "voice_player_overrides")
      m.second = json::Value::object({{"drift", json::Value::boolean(true)}});
  SettingsFolder folder(drifted.dump(2));
  disable_settings_writes();
  for (auto _ : state) benchmark::DoNotOptimize(GameSettings::load());
}
BENCHMARK(BM_SettingsWorstRepair)->Unit(benchmark::kMillisecond);

void BM_LocalStatsEncode(benchmark::State& state) {
  LocalStats stats;
  stats.player_name = "Bench";
  for (int i = 0; i < 12; ++i)
    stats.weapons.push_back({static_cast<varlen::game::u8>(i), 100u + i, 5000.5f, 900, 300, 40});
  varlen::game::protocol::MatchStatLine line;
  line.kills = 20;
  line.rating = 1.1f;
  for (int i = 0; i < 30; ++i) stats.map_stat(fmt::format("Map {}", i)).add_match(line, i % 2 == 0);
  for (int i = 0; i < 200; ++i) stats.append_rating_point({1.0f + i * 0.01f, 1.05f, 1700000000u + i});
  stats.last_match = line;
  for (auto _ : state) benchmark::DoNotOptimize(local_stats_file_text(stats));
}
BENCHMARK(BM_LocalStatsEncode)->Unit(benchmark::kMicrosecond);

}  // namespace client_config_bench
