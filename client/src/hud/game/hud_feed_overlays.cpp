// What happens around the player: the kill feed, the bomb's lines and bars, and the flash, smoke
// and bomb-death veils; on the way the feed's lifetimes, the local plant and defuse times, the
// published flash strength and the bomb-death countdown are kept.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "client/hud/game/hud_refresh.hpp"
#include "client/hud/hud_values.hpp"
#include "client/hud/hud_widgets.hpp"

namespace varlen::client::hud_refresh {

namespace hud_feed_overlays_cpp {

// Each frame feed_and_overlays runs the steps in order over one Step, reading game state from
// step.game and sending changes to widgets through the Step's own methods. The values that outlive
// a frame sit in step.notices and step.out: feed entries, plant and defuse progress, flash
// strength and the bomb-death timer. bomb_timers has to run before bars, since it advances the
// local progress and returns the flags that tell bars whose progress to draw. A step whose widget
// is missing skips its drawing; the bomb, flash and bomb-death values are still updated then,
// while feed entries stop ageing without the feed's text widget.
constexpr usize kFeedLines = 5;
// Where the kill feed and the debug overlay's panel and text are built (reference pixels from
// the top), and the room left between the feed and the panel.
constexpr f32 kFeedTop = 20.0f;
constexpr f32 kOverlayTop = 35.0f;
constexpr f32 kOverlayTextTop = 42.0f;
constexpr f32 kOverlayGap = 10.0f;

// The debug overlay shares the top right with the kill feed: it goes under the feed's lines,
// as the scoreboard's blue section goes under the red rows, by the feed's height at its last
// layout.
void place_debug_overlay(const Step& step, bool feed_empty) {
  if (step.hud.overlay_bg.is_none() || step.hud.overlay_text.is_none()) return;
  const f32 scale = step.scale, W = hud_screen_size(step.ui).x;
  f32 top = kOverlayTop * scale;
  // An emptied feed may still report the height of its last layout, so that height is not read and
  // the overlay returns to its built place at once.
  if (!feed_empty) {
    const f32 h = hud_measured_height(step.ui, step.hud.kill_feed_text);
    // At scale 1 a feed 60 high gives 20 + 60 + 10 = 90, which beats 35; a height of 4 gives 34
    // and the overlay stays at 35. Heights that are not finite or at most 1 count as not laid out.
    if (std::isfinite(h) && h > 1.0f) top = std::max(top, kFeedTop * scale + h + kOverlayGap * scale);
  }
  step.set_position(step.hud.overlay_bg, {W - 385.0f * scale, top});
  // The text moves with its panel, keeping 42 - 35 = 7 reference pixels below the panel's top.
  step.set_position(step.hud.overlay_text, {W - 375.0f * scale, top + (kOverlayTextTop - kOverlayTop) * scale});
}

void kill_feed(const Step& step) {
  if (step.hud.kill_feed_text.is_none()) return;
  // The predicate also ages the entry, so it has to run exactly once per entry and frame. An entry
  // with 0.01 s left is dropped by a 0.016 s step before it is drawn.
  std::erase_if(step.notices.kill_feed_entries, [dt = step.dt](KillFeedEntry& entry) {
    entry.time_remaining -= dt;
    return entry.time_remaining <= 0.0f;
  });
  std::string text;
  std::vector<HudRun> runs;
  // Position in the joined text, counted by hud_char_count and not in bytes, as the colour runs
  // index the whole text.
  u32 c = 0;
  // Entries past the fifth are not drawn but age all the same, and move up when earlier ones
  // expire.
  for (usize i = 0; i < std::min(kFeedLines, step.notices.kill_feed_entries.size()); ++i) {
    const KillFeedEntry& entry = step.notices.kill_feed_entries[i];
    if (i > 0) {
      text += '\n';
      ++c;
    }
    // Spans count from their own entry's start, so c must still stand there. After a first entry
    // of 12 characters and the newline c is 13, and a span 0 to 3 becomes 13 to 16.
    for (const auto& [range, color] : entry.spans)
      runs.push_back({c + static_cast<u32>(range.first), c + static_cast<u32>(range.second), color});
    text += entry.text;
    c += hud_char_count(entry.text);
  }
  // Read before the text is moved from.
  const bool empty = text.empty();
  step.set_text(step.hud.kill_feed_text, std::move(text));
  step.send_runs(step.hud.kill_feed_text, runs);
  place_debug_overlay(step, empty);
}

// Which bars have an owner this frame. The followed flags stay false unless the view follows a
// player.
struct BombActs {
  bool local_plants = false, local_defuses = false, followed_plants = false, followed_defuses = false;
};

// A local bar behind the server's progress (or not a number) takes the server's; it never goes
// back for it.
f32 raised(f32 local, f32 server) { return std::isnan(local) || server > local ? server : local; }

BombActs bomb_timers(const Step& step) {
  const HudReads& game = step.game;
  const proto::BombState& bomb = game.bomb_state;
  BombActs acts;
  if (const auto me = game.connection.my_player_id) {
    if (bomb.planter_id == *me && !bomb.planted) {
      // The local bar runs on between server updates: local 0.30, server 0.50 and a step of 0.016
      // give 0.516. The cap is the same 2.0 that bars passes as full, so the fill cannot outgrow
      // its background.
      const f32 from = raised(step.out.local_plant_progress, bomb.plant_progress);
      step.out.local_plant_progress = std::min(from + step.dt, 2.0f);
      acts.local_plants = true;
    } else {
      // Back to zero as soon as the plant stops or completes, so the next one does not start from
      // old progress.
      step.out.local_plant_progress = 0.0f;
    }
    if (bomb.defuser_id == *me && bomb.planted) {
      const f32 from = raised(step.out.local_defuse_progress, bomb.defuse_progress);
      step.out.local_defuse_progress = std::min(from + step.dt, 5.0f);
      acts.local_defuses = true;
    } else {
      step.out.local_defuse_progress = 0.0f;
    }
  } else {
    step.out.local_plant_progress = step.out.local_defuse_progress = 0.0f;
  }
  // A followed player's progress is not advanced here; bars shows the server's value as it came.
  if (game.spectator_mode == SpectatorMode::FollowPlayer && game.spectated_player_id) {
    acts.followed_plants = bomb.planter_id == *game.spectated_player_id && !bomb.planted;
    acts.followed_defuses = bomb.defuser_id == *game.spectated_player_id && bomb.planted;
  }
  return acts;
}

void bomb_lines(const Step& step) {
  const HudReads& game = step.game;
  const proto::BombState& bomb = game.bomb_state;
  const bool spectator = game.local_team == game::Team::Spectator;
  if (!step.hud.bomb_timer_text.is_none()) {
    step.set_visibility(step.hud.bomb_timer_text, bomb.planted);
    if (bomb.planted) {
      const bool ours = bomb.planted_by_team == game.local_team;
      std::string_view text = "BOMB PLANTED";
      // Own team is tested first. A spectator, or a bomb with no known planting team, keeps the
      // neutral line, and the colours below split by the same cases.
      if (ours) text = "DEFEND THE BOMB";
      else if (bomb.planted_by_team && !spectator) text = "DEFUSE THE BOMB";
      step.set_text(step.hud.bomb_timer_text, std::string(text));
      torvu::Color color{255, 80, 80, 255};
      if (ours) color = {80, 220, 80, 255};
      else if (spectator || !bomb.planted_by_team) color = {255, 200, 100, 255};
      step.send_foreground(step.hud.bomb_timer_text, color);
    }
  }
  if (!step.hud.bomb_team_text.is_none()) {
    step.set_visibility(step.hud.bomb_team_text, bomb.planted);
    if (bomb.planted) {
      std::string_view text = "BOMB PLANTED";
      torvu::Color color{255, 200, 100, 255};
      if (bomb.planted_by_team == game::Team::Red) text = "Planted by RED", color = {255, 100, 100, 255};
      if (bomb.planted_by_team == game::Team::Blue) text = "Planted by BLUE", color = {100, 140, 255, 255};
      step.set_text(step.hud.bomb_team_text, std::string(text));
      step.send_foreground(step.hud.bomb_team_text, color);
    }
  }
}

void bar(const Step& step, WidgetHandle background, WidgetHandle fill, f32 value, f32 full) {
  if (background.is_none() || fill.is_none()) return;
  step.send_visibility(background, value > 0.0f);
  step.send_visibility(fill, value > 0.0f);
  // The fill leaves 4 reference pixels of the 200 free: at scale 1, progress 0.5 of 2.0 is 0.25 *
  // 196 = 49 wide.
  const f32 inner = 200.0f * step.scale - 4.0f * step.scale;
  if (value > 0.0f) step.send_width(fill, value / full * inner);
}

void bars(const Step& step, const BombActs& acts) {
  const HudReads& game = step.game;
  const f32 plant = acts.local_plants      ? step.out.local_plant_progress
                    : acts.followed_plants ? game.bomb_state.plant_progress
                                           : 0.0f;
  bar(step, step.hud.plant_progress_bg, step.hud.plant_progress_fill, plant, 2.0f);
  const f32 defuse = acts.local_defuses      ? step.out.local_defuse_progress
                     : acts.followed_defuses ? game.bomb_state.defuse_progress
                                             : 0.0f;
  bar(step, step.hud.defuse_progress_bg, step.hud.defuse_progress_fill, defuse, 5.0f);
}

void flash(const Step& step) {
  const HudReads& game = step.game;
  // Stays empty in free roam, which leaves the strength at 0.
  std::optional<PlayerId> whose;
  if (game.spectator_mode == SpectatorMode::None || game.spectator_mode == SpectatorMode::DeathCam)
    whose = game.connection.my_player_id;
  else if (game.spectator_mode == SpectatorMode::FollowPlayer)
    whose = game.spectated_player_id;
  f32 strength = 0.0f;
  if (whose && whose == game.connection.my_player_id) {
    strength = flash_strength(game.local_flash_peak, game.local_flash_duration_remaining);
  } else if (whose) {
    if (const auto found = game.remote.remote_players.find(*whose); found != game.remote.remote_players.end())
      strength = flash_strength(found->second.flash_peak, found->second.flash_duration_remaining);
  }
  // Published before the widget check, so it is kept current without an overlay, and cleared once
  // the strength is 0.
  step.out.flash_effect = strength > 0.0f ? std::optional<FlashEffect>(FlashEffect{strength}) : std::nullopt;
  if (step.hud.flash_overlay.is_none()) return;
  step.send_visibility(step.hud.flash_overlay, strength > 0.0f);
  if (strength > 0.0f) step.send_background(step.hud.flash_overlay, {0, 0, 0, hud_alpha(strength)});
}

std::vector<SmokeTintSource> smoke_sources(const HudReads& game) {
  std::vector<SmokeTintSource> sources;
  sources.reserve(game.smoke_clouds.size());
  for (const SmokeCloud& c : game.smoke_clouds) {
    std::optional<std::array<u8, 3>> tint;
    if (c.overlay_tint) tint = std::array<u8, 3>{c.overlay_tint->r, c.overlay_tint->g, c.overlay_tint->b};
    sources.push_back({c.position, c.lifetime, c.age, c.overlay_radius, tint});
  }
  return sources;
}

glm::vec3 eye_of(const HudReads& game) {
  const game::PlayerState& me = game.player.state;
  const glm::vec3 local = me.eye_position();
  switch (game.spectator_mode) {
    case SpectatorMode::None:
      return local;
    case SpectatorMode::DeathCam:
      return game.death_cam_position;
    case SpectatorMode::FreeRoam:
      return game.free_cam_position;
    case SpectatorMode::FollowPlayer:
      // The eye is taken as 1.5 above the followed player's position; with no id or no remote
      // entry the local eye is used.
      if (game.spectated_player_id)
        if (const auto found = game.remote.remote_players.find(*game.spectated_player_id);
            found != game.remote.remote_players.end())
          return found->second.position + glm::vec3(0.0f, 1.5f, 0.0f);
      return local;
  }
  return local;
}

void smoke(const Step& step) {
  const HudReads& game = step.game;
  if (step.hud.smoke_overlay.is_none()) return;
  const std::vector<SmokeTintSource> clouds = smoke_sources(game);
  const std::optional<SmokeTint> kept = strongest_smoke(eye_of(game), clouds);
  // Strengths of 0.005 or less hide the veil.
  const bool shown = kept && kept->strength > 0.005f;
  step.send_visibility(step.hud.smoke_overlay, shown);
  if (shown)
    step.send_background(step.hud.smoke_overlay,
                         {kept->tint[0], kept->tint[1], kept->tint[2], hud_alpha(kept->strength)});
}

void bomb_death(const Step& step) {
  // Taken before the countdown, so the frame that brings the timer to 0 still shows the veil, at
  // strength 0, and the next one hides it.
  const bool running = step.out.bomb_death_flash_timer > 0.0f;
  if (running) step.out.bomb_death_flash_timer = std::max(step.out.bomb_death_flash_timer - step.dt, 0.0f);
  if (step.hud.bomb_death_overlay.is_none()) return;
  step.send_visibility(step.hud.bomb_death_overlay, running);
  if (!running) return;
  const f32 timer = step.out.bomb_death_flash_timer;
  // Full strength until 0.4 s are left, then a linear fade: 0.1 s left gives 0.25.
  const f32 strength = timer > 0.4f ? 1.0f : timer / 0.4f;
  step.send_background(step.hud.bomb_death_overlay, {255, 110, 30, hud_alpha(std::min(strength, 1.0f))});
}

}  // namespace hud_feed_overlays_cpp

void feed_and_overlays(const Step& step) {
  using namespace hud_feed_overlays_cpp;
  kill_feed(step);
  const BombActs acts = bomb_timers(step);
  bomb_lines(step);
  bars(step, acts);
  flash(step);
  smoke(step);
  bomb_death(step);
}

}  // namespace varlen::client::hud_refresh
