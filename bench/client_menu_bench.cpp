// The front end at 1280 × 720: one refresh of the main page, of the settings page with a stored
// output and input device named from their caches, and of the crosshair editor page (goal: each at
// most 0.15 ms), and a whole build of the menu widgets with the career page and two 50-point
// charts, with its removal (goal: at most 10 ms).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "bench_headless.hpp"
#include "client/app/game_struct.hpp"
#include "client/audio/fake_audio_io.hpp"
#include "client/audio/output_devices.hpp"
#include "client/voice/voice_capture.hpp"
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
    g.menu.menu_scene_built = true;
    client::LocalStats& s = g.tallies.local_stats;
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
  void measure_refresh(benchmark::State& state) {
    for (auto _ : state) {
      g.refresh_menu_display_text(ui(), e.engine.graphics_context);
      drain();
    }
    state.counters["lines"] = static_cast<double>(g.menu.menu_line_actions.size());
  }
};

void BM_MenuRefreshMainPage(benchmark::State& state) {
  MenuWorld w;
  w.g.construct_menu_user_interface(w.ui());
  w.drain();
  w.measure_refresh(state);
}
BENCHMARK(BM_MenuRefreshMainPage)->Unit(benchmark::kMicrosecond);

void refresh_page(benchmark::State& state, client::GameState page) {
  MenuWorld w;
  client::FakeAudioIo audio;
  audio.device_list = std::vector<client::AudioDevice>{{"hw:CARD=One,DEV=0", true, true}, {"hw:CARD=Two,DEV=0", true, true}};
  client::OutputDeviceCatalog outputs{client::OutputDeviceSources{&audio, "/nonexistent/cards"}};
  client::InputDeviceCatalog inputs{client::InputDeviceSources{&audio, "/nonexistent/cards"}};
  // One instant: the caches stay warm, as they do between their once-a-second fetches.
  const auto now = std::chrono::steady_clock::now();
  w.g.run_services.monotonic_clock = [now] { return now; };
  w.g.run_services.output_devices = &outputs;
  w.g.run_services.input_devices = &inputs;
  w.g.settings.audio_output_device = "hw:CARD=One,DEV=0";
  w.g.settings.voice_input_device = "hw:CARD=Two,DEV=0";
  w.g.settings.crosshair.default_.dynamic = client::DynamicMode::ExpandAll;
  w.g.menu.crosshair_editor_message = "Preset: TINY_CYAN_DOT";
  w.g.game_state = page;
  w.g.menu.settings_selection = client::SettingsOption::MasterVolume;
  w.g.construct_menu_user_interface(w.ui());
  w.drain();
  w.measure_refresh(state);
}

void BM_MenuRefreshSettingsPage(benchmark::State& state) { refresh_page(state, client::GameState::SettingsMenu); }
BENCHMARK(BM_MenuRefreshSettingsPage)->Unit(benchmark::kMicrosecond);

void BM_MenuRefreshCrosshairEditor(benchmark::State& state) {
  refresh_page(state, client::GameState::CrosshairEditor);
}
BENCHMARK(BM_MenuRefreshCrosshairEditor)->Unit(benchmark::kMicrosecond);

void BM_MenuBuildWithCareerPage(benchmark::State& state) {
  MenuWorld w;
  for (auto _ : state) {
    w.g.construct_menu_user_interface(w.ui());
    state.PauseTiming();
    for (const client::WidgetHandle h : w.g.menu.menu_handles) client::menu_send_remove(w.ui(), h);
    w.drain();
    state.ResumeTiming();
  }
  state.counters["widgets"] = static_cast<double>(w.g.menu.menu_handles.size());
}
BENCHMARK(BM_MenuBuildWithCareerPage)->Unit(benchmark::kMillisecond);

}  // namespace client_menu_bench
