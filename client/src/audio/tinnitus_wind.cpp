/*
 * Turns a tinnitus level and a wind level into gains and a low-pass cutoff for the mix. set_level
 * stores a target, tick eases current toward it, and apply combines the result with the wind
 * level. WindAccumulator smooths a speed in update and maps it to a level from 0 to 1. Inputs are
 * checked first, because a non-finite value would stay in the smoothed state.
 */
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "client/audio/sound_class.hpp"
#include "client/audio/sound_playback.hpp"
#include "client/audio/tinnitus.hpp"
#include "client/audio/wind.hpp"
#include "torvu-core/reflect/debug_text.hpp"

namespace varlen::client {

namespace tinnitus_wind_cpp {

std::string text(f32 v) { return torvu::debug_text::f32_text(v); }

f32 wind_level_of(f32 smoothed_speed) {
  // Zero up to speed 20 and full from 40: a speed of 30 gives t = 0.5 and a level of 0.125.
  const f32 t = std::clamp((smoothed_speed - 20.0f) / 20.0f, 0.0f, 1.0f);
  return t * t * t;
}

}  // namespace tinnitus_wind_cpp

void TinnitusAccumulator::set_level(f32 level) {
  check_audio_f32("tinnitus.set_level", level);
  target = std::clamp(level, 0.0f, 1.3f);
}

void TinnitusAccumulator::tick(f32 dt) {
  check_audio_f32("tinnitus.tick.dt", dt);
  // The level rises with a time constant of 0.18 and falls with 0.02, so it fades much faster than
  // it builds.
  const f32 tau = target > current ? 0.18f : 0.02f;
  // The exponential form makes two half steps equal one whole step, so the result does not depend
  // on the frame rate.
  current += (target - current) * (1.0f - std::exp(-dt / tau));
  check_audio_f32("tinnitus.tick.current", current);
}

f32 TinnitusAccumulator::active() const {
  return std::clamp((current - threshold) / (1.0f - threshold), 0.0f, 1.0f);
}

TinnitusMix TinnitusAccumulator::apply(f32 wind_level) const {
  check_audio_f32("tinnitus.apply.wind_level", wind_level);
  const f32 w = std::clamp(wind_level, 0.0f, 1.0f);
  const f32 a = active();
  check_audio_f32("tinnitus.apply.active_level", a);
  TinnitusMix mix;
  mix.gameplay_gain = (1.0f + (max_duck - 1.0f) * a) * (1.0f - 0.5f * w);
  check_audio_f32("tinnitus.apply.gameplay_gain", mix.gameplay_gain);
  // Both cutoffs slide down from 22000 by ratio, and the lower one wins. Wind at 0.5 gives about
  // 5745.
  mix.cutoff_hz = std::min(22000.0f * std::pow(min_cutoff_hz / 22000.0f, a),
                           22000.0f * std::pow(1500.0f / 22000.0f, w));
  check_audio_f32("tinnitus.apply.cutoff_hz", mix.cutoff_hz);
  // Uses current, not active(), so ambience fades even below the threshold and is gone at one
  // third.
  const f32 fade = std::max(1.0f - 3.0f * current, 0.0f);
  const f32 x = fade * fade;
  mix.ambient_gain = (1.0f - 0.5f * w) * x;
  check_audio_f32("tinnitus.apply.ambient_gain", mix.ambient_gain);
  mix.reverb_gain = x * 4.5f * audio_mix_globals().vol_reverb;
  check_audio_f32("tinnitus.apply.reverb_gain", mix.reverb_gain);
  return mix;
}

std::string TinnitusAccumulator::debug() const {
  using tinnitus_wind_cpp::text;
  const torvu::debug_text::Field fields[] = {
      {"current", text(current)},     {"target", text(target)},
      {"threshold", text(threshold)}, {"max_duck", text(max_duck)},
      {"min_cutoff_hz", text(min_cutoff_hz)},
  };
  return torvu::debug_text::struct_text("TinnitusAccumulator", fields, false);
}

void WindAccumulator::update(f32 speed, f32 dt) {
  check_audio_f32("wind.update.speed", speed);
  check_audio_f32("wind.update.dt", dt);
  f32 tau = 0.5f;
  if (speed <= smoothed_speed) {
    const f32 drop = smoothed_speed - speed;
    // Drops up to 6 use 1.0, drops from 12 use 0.1, and a drop of 9 uses 0.55.
    tau = 1.0f - 0.9f * std::clamp((drop - 6.0f) / 6.0f, 0.0f, 1.0f);
  }
  smoothed_speed += (speed - smoothed_speed) * std::clamp(dt / tau, 0.0f, 1.0f);
  check_audio_f32("wind.update.smoothed_speed", smoothed_speed);
}

f32 WindAccumulator::level() const { return tinnitus_wind_cpp::wind_level_of(smoothed_speed); }

std::string WindAccumulator::debug() const {
  const torvu::debug_text::Field fields[] = {{"smoothed_speed", tinnitus_wind_cpp::text(smoothed_speed)}};
  return torvu::debug_text::struct_text("WindAccumulator", fields, false);
}

std::string RemoteWindState::debug() const {
  const torvu::debug_text::Field fields[] = {{"handle", handle.debug()}, {"acc", acc.debug()}};
  return torvu::debug_text::struct_text("RemoteWindState", fields, false);
}

}  // namespace varlen::client
