// The front end at 1280 × 720: one refresh of the main page (goal: at most 0.15 ms) and a whole
// build of the menu widgets with the career page and two 50-point charts, with its removal
// (goal: at most 10 ms).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "bench_headless.hpp"
#include "client/app/game_struct.hpp"
#include "client/menu/menu_widgets.hpp"
#include "client/ui/ui_container.hpp"
#include "client/ui/ui_host.hpp"

namespace client_menu_bench {

using namespace varlen;

constexpr glm::vec2 kScreen{1280, 720};

struct MenuWorld {
  bench_support::Headless e;
  client::Game g;

  MenuWorld() {
    e.engine.user_interfaces.spawn(std::make_unique<client::UserInterfaceHost>(kScreen));
    g.settings = client::GameSettings::make_default();
    g.menu_scene_built = true;
    client::LocalStats& s = g.local_stats;
    s.career.matches = 120;
    s.career.wins = 61;
    s.career.kd = 1.1f;
    for (int i = 0; i < 80; ++i)
      s.rating_history.push_back({1.0f + 0.2f * std::sin(i * 0.3f), 0.0f, static_cast<game::u64>(i)});
    for (game::u8 id = 0; id < 12; ++id) s.weapons.push_back({id, 10u + id, 500.0f, 0, 0, 3});
    s.maps = {{"Dust two", 40, 20, 300, 250, 12.0f, 3000.0f, 40.0f}, {"Yard", 20, 9, 120, 130, 5.0f, 1400.0f, 20.0f}};
  }
  torvu::UserInterface& ui() { return client::ui_container::first_mut(e.engine.user_interfaces).user_interface(); }
  // Routes what the menus queued.
  void drain() {
    client::UserInterfaceHost& host = client::ui_container::first_mut(e.engine.user_interfaces);
    while (host.queued_message_count() > 0) (void)host.route_next_message();
  }
};

void BM_MenuRefreshMainPage(benchmark::State& state) {
  MenuWorld w;
  w.g.construct_menu_user_interface(w.ui());
  w.drain();
  for (auto _ : state) {
    w.g.refresh_menu_display_text(w.ui(), w.e.engine.graphics_context);
    w.drain();
  }
  state.counters["lines"] = static_cast<double>(w.g.menu_line_actions.size());
}
BENCHMARK(BM_MenuRefreshMainPage)->Unit(benchmark::kMicrosecond);

void BM_MenuBuildWithCareerPage(benchmark::State& state) {
  MenuWorld w;
  for (auto _ : state) {
    w.g.construct_menu_user_interface(w.ui());
    state.PauseTiming();
    for (const client::WidgetHandle h : w.g.menu_handles) client::menu_send_remove(w.ui(), h);
    w.drain();
    state.ResumeTiming();
  }
  state.counters["widgets"] = static_cast<double>(w.g.menu_handles.size());
}
BENCHMARK(BM_MenuBuildWithCareerPage)->Unit(benchmark::kMillisecond);

}  // namespace client_menu_bench
