/*
 * Checks how a window mode, a monitor index and a requested size become a fullscreen request, with
 * a hand-filled monitor source in place of real displays. The tests set up the fake, call the
 * function under test and compare the whole result or just the exclusive mode unwrapped from it.
 * The attributes a window starts with come from settings and config alone, while the later
 * requests for the match and for applied settings also consult the monitors. Refresh rates are in
 * millihertz.
 */
#include "client/config/display_mode.hpp"

#include <gtest/gtest.h>

#include "game/log.hpp"
#include "torvu-test/expect_panic.hpp"

namespace varlen::client {
namespace game_display_test {

using torvu::Fullscreen;
using torvu::MonitorHandle;
using torvu::VideoMode;

// Both queries read public fields, so a test can change the displays between two calls. `current`
// is an index into `monitors`, and `at` throws when it is out of range, so a fake that was set up
// wrongly fails there instead of reading past the vector.
class FakeMonitors final : public MonitorSource {
 public:
  std::vector<MonitorHandle> monitors;
  std::optional<u32> current;
  std::vector<MonitorHandle> available_monitors() const override { return monitors; }
  std::optional<MonitorHandle> current_monitor() const override {
    if (!current) return std::nullopt;
    return monitors.at(*current);
  }
};

// The defaults let a case name just the values it compares. `native` tells apart two modes that
// are otherwise equal, and `monitor` is stored as given, so the caller must keep it in step with
// the monitor that lists the mode.
VideoMode mode(u32 w, u32 h, u32 mhz, game::u16 depth = 24, u32 monitor = 0, game::u64 native = 0) {
  return VideoMode{glm::uvec2(w, h), mhz, depth, monitor, native};
}
MonitorHandle monitor(u32 index, std::optional<std::string> name, std::vector<VideoMode> modes,
                      std::optional<glm::uvec2> size = glm::uvec2(1920, 1080)) {
  MonitorHandle m;
  m.index = index;
  m.name = std::move(name);
  m.size = size;
  m.video_modes = std::move(modes);
  return m;
}

// A borderless value fails the second check and gives a default mode, so the caller's own
// comparison still runs and reports what it expected.
VideoMode exclusive_mode(const std::optional<Fullscreen>& f) {
  EXPECT_TRUE(f);
  const auto* e = std::get_if<Fullscreen::Exclusive>(&f->value);
  EXPECT_TRUE(e);
  return e ? e->mode : VideoMode{};
}

TEST(WindowModes, ExclusivePicksTheClosestSizeThenRefreshThenDepthTheLaterOnTies) {
  struct Case {
    const char* what;
    std::vector<VideoMode> modes;
    u32 width, height;
    VideoMode chosen;
  };
  // For 1366x768 the mode 1360x768 is off by 6 in width alone, so it wins although its refresh is
  // the lowest of the three. In the last case (4000000000, 1) is off by 3999999999 in height, and
  // (1, 1) by that much in both directions. Added in 32 bits, the second pair would wrap from
  // 7999999998 to 3705032702 and look nearer, so the distance has to be computed in a wider type.
  const Case cases[] = {
      {"higher refresh at the same size",
       {mode(1920, 1080, 60000), mode(1920, 1080, 144000)},
       1920,
       1080,
       mode(1920, 1080, 144000)},
      {"closest size whatever the refresh",
       {mode(1280, 720, 240000), mode(1360, 768, 30000), mode(1440, 900, 240000)},
       1366,
       768,
       mode(1360, 768, 30000)},
      {"deeper colour",
       {mode(800, 600, 60000, 32), mode(800, 600, 60000, 16)},
       800,
       600,
       mode(800, 600, 60000, 32)},
      {"equal keys: the later",
       {mode(800, 600, 60000, 24, 0, 1), mode(800, 600, 60000, 24, 0, 2)},
       800,
       600,
       mode(800, 600, 60000, 24, 0, 2)},
      {"no overflow far away",
       {mode(4000000000u, 1, 0), mode(1, 1, 0)},
       4000000000u,
       4000000000u,
       mode(4000000000u, 1, 0)},
  };
  for (const Case& c : cases) {
    FakeMonitors fake;
    // With one monitor, no index and no current monitor, the choice falls to this monitor, so the
    // result depends on the ranking of its modes alone.
    fake.monitors = {monitor(0, "A", c.modes)};
    EXPECT_EQ(
        exclusive_mode(desired_fullscreen(fake, WindowMode::Exclusive, std::nullopt, c.width, c.height)),
        c.chosen)
        << c.what;
  }
}

TEST(WindowModes, MonitorChoiceAndItsFallbacks) {
  FakeMonitors fake;
  fake.monitors = {monitor(0, "Left", {mode(1024, 768, 60000, 24, 0)}),
                   monitor(1, "Right", {mode(800, 600, 60000, 24, 1)})};
  // The window is on "Right", so a result that names "Left" can come only from the index passed
  // in.
  fake.current = 1;
  EXPECT_FALSE(desired_fullscreen(fake, WindowMode::Windowed, 0, 800, 600));
  // In range: that monitor; past the end: where the window is.
  EXPECT_EQ(desired_fullscreen(fake, WindowMode::Borderless, 0, 1, 1),
            Fullscreen{Fullscreen::Borderless{fake.monitors[0]}});
  EXPECT_EQ(desired_fullscreen(fake, WindowMode::Borderless, 5, 1, 1),
            Fullscreen{Fullscreen::Borderless{fake.monitors[1]}});
  // The mode's own monitor number tells whose list was searched, since only "Right" offers a mode
  // marked 1.
  EXPECT_EQ(exclusive_mode(desired_fullscreen(fake, WindowMode::Exclusive, 5, 1, 1)).monitor, 1u);
  EXPECT_EQ(exclusive_mode(desired_fullscreen(fake, WindowMode::Exclusive, 0, 1, 1)).monitor, 0u);
  // Nowhere known: the first monitor.
  fake.current.reset();
  EXPECT_EQ(exclusive_mode(desired_fullscreen(fake, WindowMode::Exclusive, std::nullopt, 1, 1)).monitor, 0u);
  // Borderless does not fall back to the first monitor as exclusive does just above: it leaves the
  // monitor empty.
  EXPECT_EQ(desired_fullscreen(fake, WindowMode::Borderless, std::nullopt, 1, 1),
            Fullscreen{Fullscreen::Borderless{}});
}

TEST(WindowModes, ExclusiveLogsItsChoiceAndStopsWithoutMonitorsOrModes) {
  game::log::CaptureSink sink;
  FakeMonitors fake;
  fake.monitors = {monitor(0, std::nullopt, {mode(1920, 1080, 59940, 24)})};
  (void)desired_fullscreen(fake, WindowMode::Exclusive, std::nullopt, 1366, 768);
  // The line holds both the chosen mode and the requested size, because the two can differ as they
  // do here. A monitor without a name is logged as "unnamed", not with the numbered name the
  // monitor list gives.
  EXPECT_EQ(sink.messages(game::log::Level::Info, "client::game_display"),
            std::vector<std::string>{"Exclusive fullscreen: monitor=\"unnamed\" mode=1920x1080 @ 59940 mHz "
                                     "24-bit (requested 1366x768)"});

  // The monitor is still there and index 0 is in range, so this panic comes from the empty mode
  // list and the next one from the empty monitor list.
  fake.monitors[0].video_modes.clear();
  EXPECT_PANIC((void)desired_fullscreen(fake, WindowMode::Exclusive, 0, 1, 1),
               "monitor reports no video modes — Exclusive fullscreen requires at least one mode");
  fake.monitors.clear();
  EXPECT_PANIC((void)desired_fullscreen(fake, WindowMode::Exclusive, 0, 1, 1),
               "no monitors available — Exclusive fullscreen requires at least one display");
  // Windowed mode needs no monitor: the empty list that panics for exclusive just gives none here.
  EXPECT_FALSE(desired_fullscreen(fake, WindowMode::Windowed, 0, 1, 1));
}

TEST(WindowModes, TheMonitorListNamesUnnamedMonitorsByPosition) {
  FakeMonitors fake;
  fake.monitors = {monitor(0, "DP-1", {}), monitor(1, std::nullopt, {}, std::nullopt)};
  // The made-up name counts from 1, so the second monitor is "Monitor 2", and an unknown size is
  // listed as 0x0.
  EXPECT_EQ(monitor_list(fake), (std::vector<MonitorInfo>{{"DP-1", {1920, 1080}}, {"Monitor 2", {0, 0}}}));
}

// One settings and config pair is changed step by step, so each block depends on the values the
// blocks above it left behind.
TEST(WindowModes, StartAttributesAndTheRequestsOfMatchStartAndSettings) {
  FakeMonitors fake;
  fake.monitors = {monitor(0, "A", {mode(1920, 1080, 60000)})};
  fake.current = 0;
  GameSettings settings;
  settings.resolution = {1600, 900};
  ClientConfig config;

  settings.window_mode = WindowMode::Borderless;
  torvu::WindowAttributes a = start_window_attributes(settings, config);
  EXPECT_EQ(a.title, "VarLen");
  EXPECT_EQ(a.fullscreen, Fullscreen{Fullscreen::Borderless{}});
  EXPECT_FALSE(a.inner_size);
  EXPECT_TRUE(a.active);
  EXPECT_TRUE(a.visible);
  EXPECT_EQ(a.x11_window_type, torvu::X11WindowType::Normal);
  EXPECT_TRUE(match_start_fullscreen(fake, settings, config));

  // The override beats the saved borderless mode and the 1600x900 resolution at the start and in
  // the match. Applying the settings disregards it, so a player can still go fullscreen from
  // there.
  config.resolution_override = std::pair<u32, u32>{1280, 720};
  a = start_window_attributes(settings, config);
  EXPECT_FALSE(a.fullscreen);
  EXPECT_EQ(a.inner_size, glm::uvec2(1280, 720));
  EXPECT_FALSE(match_start_fullscreen(fake, settings, config)) << "an override stays windowed in the match";
  EXPECT_TRUE(settings_apply_fullscreen(fake, settings, config));

  config.resolution_override.reset();
  settings.window_mode = WindowMode::Exclusive;
  a = start_window_attributes(settings, config);
  EXPECT_FALSE(a.fullscreen) << "exclusive starts as a window and switches in the match";
  EXPECT_EQ(a.inner_size, glm::uvec2(1600, 900));
  EXPECT_TRUE(
      std::holds_alternative<Fullscreen::Exclusive>(match_start_fullscreen(fake, settings, config)->value));

  // The background flag outranks the window mode in all three functions, including the settings
  // request that an override does not stop.
  config.background_window = true;
  settings.window_mode = WindowMode::Borderless;
  a = start_window_attributes(settings, config);
  EXPECT_FALSE(a.fullscreen);
  EXPECT_FALSE(a.active);
  EXPECT_FALSE(a.visible) << "a host's bots are never shown";
  EXPECT_EQ(a.x11_window_type, torvu::X11WindowType::Utility);
  EXPECT_FALSE(match_start_fullscreen(fake, settings, config));
  EXPECT_FALSE(settings_apply_fullscreen(fake, settings, config));
}

}  // namespace game_display_test
}  // namespace varlen::client
