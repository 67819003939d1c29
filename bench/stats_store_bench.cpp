#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "stats/stats_handle.hpp"
#include "torvu-core/log.hpp"

namespace stats_store_bench {

using namespace varlen::stats;
namespace fs = std::filesystem;

constexpr int kRecordedMatches = 10'000;
constexpr int kPlayersPerMatch = 10;
constexpr int kPlayerPool = 1'000;

std::string client_of(int player) { return fmt::format("client-{:04}", player); }

// A line with every counter filled and five weapons in its weapon_stats text.
MatchPlayerRow bench_line(int player, int match) {
  MatchPlayerRow row;
  row.client_id = client_of(player);
  row.name = fmt::format("player {}", player);
  u32 value = static_cast<u32>(match + player);
  visit_columns(row, [&](std::string_view, auto& field) {
    using V = std::remove_cvref_t<decltype(field)>;
    if constexpr (std::is_same_v<V, u32>) {
      field = value++ % 40;
    } else if constexpr (std::is_same_v<V, f64> || std::is_same_v<V, f32>) {
      field = static_cast<V>(value++ % 400) * 0.5f;
    }
  });
  row.team = player % 2 == 0 ? "Red" : "Blue";
  row.won = (match + player) % 2 == 0;
  row.skill_rating = 0.5f + static_cast<f32>((match * 7 + player * 13) % 100) / 50.0f;
  row.weapon_stats.clear();
  for (int w = 0; w < 5; ++w) {
    row.weapon_stats += fmt::format("{}\"{}\":{{\"f\":{},\"h\":{},\"k\":{},\"d\":{},\"hs\":{}}}", w == 0 ? "{" : ",",
                                    (player + w * 3) % 30, 40 + w, 12 + w, 3 + w, 250 + w * 10, w);
  }
  row.weapon_stats += "}";
  return row;
}

Request::MatchEnded bench_match(int match) {
  Request::MatchEnded ended;
  ended.map_name = "dust";
  ended.mode = match % 2 == 0 ? "comp" : "casual";
  ended.winner = "Red";
  ended.red_score = 13;
  ended.blue_score = 9;
  ended.duration_secs = 1800.0f;
  // Ten distinct players of the pool per match, drawn in a fixed pattern.
  for (int p = 0; p < kPlayersPerMatch; ++p) ended.players.push_back(bench_line((match * 37 + p * 101) % kPlayerPool, match));
  return ended;
}

// A database of 10 000 recorded matches, built once per run in a scratch folder; the benchmarks
// reopen it with the production settings (every commit synced).
class RecordedDatabase {
 public:
  static RecordedDatabase& get() {
    static RecordedDatabase database;
    return database;
  }
  const fs::path& path() const { return path_; }
  ~RecordedDatabase() { fs::remove_all(folder_); }

 private:
  RecordedDatabase() {
    folder_ = fs::temp_directory_path() / fmt::format("varlen-stats-bench-{}", ::getpid());
    fs::remove_all(folder_);
    path_ = folder_ / "stats.sqlite";
    torvu::Log::set_level_enabled(torvu::LogLevel::Info, false);
    StatsOptions options;
    options.path = path_;
    options.sync_commits = false;  // building only
    auto handle = StatsHandle::spawn(options);
    if (!handle) throw std::runtime_error(handle.error().to_string());
    for (int m = 0; m < kRecordedMatches; ++m) handle->event(bench_match(m));
    handle->flush();
  }
  fs::path folder_;
  fs::path path_;
};

StatsHandle open_recorded() {
  auto handle = StatsHandle::spawn(RecordedDatabase::get().path());
  if (!handle) throw std::runtime_error(handle.error().to_string());
  return std::move(*handle);
}

// One finished 10-player match, 98 columns a line, in one transaction, waited for.
void BM_StatsRecordMatch(benchmark::State& state) {
  StatsHandle handle = open_recorded();
  int match = kRecordedMatches;
  for (auto _ : state) {
    handle.event(bench_match(match++));
    handle.flush();
  }
}
BENCHMARK(BM_StatsRecordMatch)->Unit(benchmark::kMillisecond);

// What a joining player costs the server: ranks in both modes, weapon lines, career, ban check,
// identity and the report marks against nine other players.
void BM_StatsConnectQueries(benchmark::State& state) {
  StatsHandle handle = open_recorded();
  int player = 0;
  for (auto _ : state) {
    const std::string client = client_of(player);
    benchmark::DoNotOptimize(handle.rank(client, "comp"));
    benchmark::DoNotOptimize(handle.rank(client, "casual"));
    benchmark::DoNotOptimize(handle.career_weapons(client, "comp"));
    benchmark::DoNotOptimize(handle.career(client, "comp"));
    benchmark::DoNotOptimize(handle.check_ban(client, "aa:bb:cc:dd:ee:ff"));
    benchmark::DoNotOptimize(handle.resolve_identity(client, "aa:bb:cc:dd:ee:ff"));
    for (int other = 1; other < kPlayersPerMatch; ++other) {
      benchmark::DoNotOptimize(handle.report_mask(client, client_of((player + other) % kPlayerPool)));
    }
    player = (player + 17) % kPlayerPool;
  }
}
BENCHMARK(BM_StatsConnectQueries)->Unit(benchmark::kMillisecond);

// The rank query alone: the one that ranks every player of the mode.
void BM_StatsRankQuery(benchmark::State& state) {
  StatsHandle handle = open_recorded();
  int player = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(handle.rank(client_of(player), "comp"));
    player = (player + 17) % kPlayerPool;
  }
}
BENCHMARK(BM_StatsRankQuery)->Unit(benchmark::kMillisecond);

}  // namespace stats_store_bench
