// The in-game HUD at 1920 × 1080: one step (the refresh of every area plus the UI's routing and
// layout of what it queued) with 10 players and a full kill feed (goal: at most 0.4 ms), with the
// messages queued per step as a counter, the same with the drawing and without the layout, and a
// whole build plus teardown (goal: at most 15 ms); a step with the scoreboard open over 20 players
// (goal: at most 1.2 ms) and the match recap's text for 10 players (goal: at most 40 µs).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "bench_headless.hpp"
#include "client/app/game_steps.hpp"
#include "client/app/game_struct.hpp"
#include "client/hud/game/hud_build.hpp"
#include "client/hud/hud_widgets.hpp"
#include "client/hud/match_recap.hpp"
#include "client/ui/ui_container.hpp"
#include "client/ui/ui_host.hpp"
#include "client/ui/ui_widgets.hpp"
#include "varlen-tools/data_set.hpp"

namespace bench_support {
torvu::usize route_and_count(torvu::UserInterface& ui);
void route_and_layout(torvu::UserInterface& ui);
}

namespace client_hud_bench {

using namespace varlen;

constexpr glm::vec2 kScreen{1920, 1080};

// The generated HUD font in a folder of its own, the working directory while it lives.
struct FontFolder {
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::path root = std::filesystem::temp_directory_path() / ("varlen-hud-bench-" + std::to_string(::getpid()));
  FontFolder() {
    const tools::DataPart parts[] = {tools::DataPart::Fonts};
    (void)tools::write_data_set(root / "data", parts);
    std::filesystem::current_path(root);
  }
  ~FontFolder() {
    std::filesystem::current_path(previous);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
};

struct HudWorld {
  FontFolder fonts;
  bench_support::Headless e;
  client::Game g;

  HudWorld() {
    e.engine.user_interfaces.spawn(std::make_unique<client::UserInterfaceHost>(kScreen));
    g.settings = client::GameSettings::make_default();
    g.player = client::PlayerController::local(4000);
    g.connection.my_player_id = game::PlayerId(1);
    g.match.game_phase = client::GamePhase::Playing;
    g.roster.local_team = game::Team::Red;
    g.match.round_attacker_team = game::Team::Red;
    g.controls.buy_menu_open = true;
    for (game::u32 i = 2; i <= 11; ++i) {
      game::protocol::NetworkPlayer p;
      p.id = game::PlayerId(i);
      p.name = "player" + std::to_string(i);
      p.team = i % 2 ? game::Team::Red : game::Team::Blue;
      g.remote.remote_players[p.id] = p;
    }
    g.notices.kill_feed_entries.resize(8);
    for (client::KillFeedEntry& entry : g.notices.kill_feed_entries) {
      entry.text = "player2 [Rifle] player3";
      entry.spans = {{{0, 7}, torvu::Color{220, 80, 80, 255}}, {{16, 23}, torvu::Color{100, 150, 255, 255}}};
      entry.time_remaining = 1e9f;
    }
  }
  client::UserInterfaceHost& host() { return client::ui_container::first_mut(e.engine.user_interfaces); }
  void build() {
    auto context = e.context();
    g.create_hud(context);
    g.hud.hud_created = true;
  }
  void teardown() {
    for (const client::WidgetHandle w : g.hud.hud_handles) client::remove_widget(host().user_interface(), w);
    g.hud.hud_handles.clear();
    client::forget_hud_widgets(g);
    g.hud.hud_created = false;
    host().update(kScreen, 0.0f);
  }
};

// After a refresh, what the UI does with its queue, by benchmark.
enum class Then { Layout, Draw, Route };

void run_steps(benchmark::State& state, Then then) {
  HudWorld w;
  w.build();
  w.host().update(kScreen, 0.0f);
  auto context = w.e.context();
  torvu::UserInterface& ui = w.host().user_interface();
  w.g.update_hud_content(context);
  const torvu::usize messages = bench_support::route_and_count(ui);
  for (auto _ : state) {
    w.g.update_hud_content(context);
    if (then == Then::Layout) bench_support::route_and_layout(ui);
    if (then == Then::Draw) w.host().update(kScreen, context.dt);
    if (then == Then::Route) bench_support::route_and_count(ui);
  }
  // The first step queues every value; a step of the same state queues only what changed.
  w.g.update_hud_content(context);
  state.counters["messages_repeated_step"] = static_cast<double>(bench_support::route_and_count(ui));
  state.counters["messages_per_step"] = static_cast<double>(messages);
  state.counters["widgets"] = static_cast<double>(w.g.hud.hud_handles.size());
}

// One step: the refresh with the routing and layout of its messages, as the goal counts it.
void BM_HudStep(benchmark::State& state) { run_steps(state, Then::Layout); }
BENCHMARK(BM_HudStep)->Unit(benchmark::kMicrosecond);

// The same step with the UI's whole update, the draw list included.
void BM_HudStepAndDraw(benchmark::State& state) { run_steps(state, Then::Draw); }
BENCHMARK(BM_HudStepAndDraw)->Unit(benchmark::kMicrosecond);

// The refresh and the routing of its messages alone.
void BM_HudRefreshOnly(benchmark::State& state) { run_steps(state, Then::Route); }
BENCHMARK(BM_HudRefreshOnly)->Unit(benchmark::kMicrosecond);

// The scoreboard held open: ten rows a side, with money, pings, ranks and one kick tally.
void BM_HudStepScoreboard(benchmark::State& state) {
  HudWorld w;
  w.g.config.player_name = "rookie";
  w.g.controls.buy_menu_open = false;
  for (game::u32 i = 12; i <= 20; ++i) {
    game::protocol::NetworkPlayer p;
    p.id = game::PlayerId(i);
    p.name = "player" + std::to_string(i);
    p.team = i % 2 ? game::Team::Red : game::Team::Blue;
    w.g.remote.remote_players[p.id] = p;
  }
  for (auto& [id, p] : w.g.remote.remote_players) {
    p.score = static_cast<float>(id.value % 7);
    p.ping_ms = static_cast<game::u16>(20 + id.value);
    p.ranks.comp = {id.value * 3, 1000};
    p.is_alive = true;
    w.g.roster.peer_money[id] = 800 + 100 * id.value;
  }
  w.g.roster.kick_tallies[game::PlayerId(3)] = {3, 8};
  w.g.controls.tab_held = true;
  w.build();
  w.host().update(kScreen, 0.0f);
  auto context = w.e.context();
  torvu::UserInterface& ui = w.host().user_interface();
  w.g.update_hud_content(context);
  bench_support::route_and_layout(ui);
  // The cursor on the first red row's skill cell: the player card is up every step.
  const float cw = client::hud_measured_width(ui, w.g.hud.scoreboard_red_col_header) / 84.0f;
  w.g.controls.cursor_screen_pos = {420.0f + 38.0f + 81.0f * cw, 210.0f + 162.0f + 5.0f};
  for (auto _ : state) {
    w.g.update_hud_content(context);
    bench_support::route_and_layout(ui);
  }
  state.counters["tooltip"] = client::hud_measured_width(ui, w.g.hud.scoreboard_tooltip) > 0.0f ? 1.0 : 0.0;
  state.counters["rows"] = static_cast<double>(w.g.hud.scoreboard_row_hits.size() + 1);
}
BENCHMARK(BM_HudStepScoreboard)->Unit(benchmark::kMicrosecond);

void BM_FormatMatchRecap(benchmark::State& state) {
  std::vector<game::protocol::MatchStatLine> lines(10);
  for (game::u32 i = 0; i < lines.size(); ++i) {
    game::protocol::MatchStatLine& l = lines[i];
    l.name = "player" + std::to_string(i);
    l.team = i % 2 ? game::Team::Red : game::Team::Blue;
    l.kills = 5 + i * 2;
    l.deaths = 14 - i;
    l.assists = i % 4;
    l.rating = 0.6f + 0.1f * static_cast<float>(i);
    l.career_rating = 1.0f;
    l.adr = 50.0f + 5.0f * static_cast<float>(i);
    l.kast = 0.7f;
    l.hs_pct = 0.4f;
    l.opening_kills = i % 3;
  }
  for (auto _ : state) benchmark::DoNotOptimize(client::format_match_recap(lines, game::Team::Red, 13, 9));
}
BENCHMARK(BM_FormatMatchRecap)->Unit(benchmark::kMicrosecond);

void BM_HudBuildAndTeardown(benchmark::State& state) {
  HudWorld w;
  w.build();  // the font is loaded once and kept
  w.teardown();
  for (auto _ : state) {
    w.build();
    w.teardown();
  }
}
BENCHMARK(BM_HudBuildAndTeardown)->Unit(benchmark::kMillisecond);

}  // namespace client_hud_bench
