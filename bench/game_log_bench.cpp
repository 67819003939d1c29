// The game log's cost per line: one the filter drops (a relaxed load and a compare; goal at most
// 5 ns) and one formatted and handed to a sink that discards it (goal at most 1 µs).
#include <benchmark/benchmark.h>

#include "game/log.hpp"

namespace game_log_bench {

using namespace varlen::game;

class NullSink final : public log::Sink {
 public:
  void line(log::Level, std::string_view, std::string_view message) override {
    benchmark::DoNotOptimize(message.data());
  }
};

void BM_GameLogFilteredOut(benchmark::State& state) {
  log::set_filter(log::Filter());  // info
  int value = 7;
  for (auto _ : state) {
    VLOG_DEBUG("client::game_net", "resent {} reliable messages to {}", value, "127.0.0.1:27015");
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_GameLogFilteredOut);

void BM_GameLogToNullSink(benchmark::State& state) {
  log::set_filter(*log::Filter::parse("warn,server::dispatch=info"));
  NullSink sink;
  log::Sink* previous = log::set_sink(&sink);
  int value = 7;
  for (auto _ : state) {
    VLOG_INFO("server::dispatch", "ClientReady from player {}: BaselineSnapshot sent ({} bytes)", value,
              1234);
  }
  log::set_sink(previous);
  log::set_filter(log::Filter());
}
BENCHMARK(BM_GameLogToNullSink);

}  // namespace game_log_bench
