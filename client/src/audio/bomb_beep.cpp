/*
 * Renders a 35-second countdown into one mono buffer by mixing in copies of a short beep that come
 * faster and higher towards the end. build_bomb_beep_track loads the beep, checks that it is a
 * non-empty mono buffer held in memory, and copies out its samples and rate.
 * render_bomb_beep_track turns those into the track, which is then wrapped as an embedded
 * resource. Load failures, an unsuitable beep and a rejected buffer are returned as text.
 */
#include "client/audio/bomb_beep.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "torvu-core/task_pool.hpp"
#include "torvu-resource/manager.hpp"
#include "torvu-sound/buffer.hpp"

namespace varlen::client {

namespace bomb_countdown_cpp {
constexpr double kBeepStep = 0.0001;  // seconds of the schedule's clock
}  // namespace bomb_countdown_cpp

BeepTrack render_bomb_beep_track(std::span<const game::f32> beep, game::usize rate) {
  using namespace bomb_countdown_cpp;
  using game::f32;
  using game::f64;
  using game::usize;
  const usize length = beep.size();
  // The extra beep length leaves room for a beep that starts just before 35 s to ring out.
  const usize n = length + static_cast<usize>(std::ceil(35.0 * static_cast<f64>(rate)));
  BeepTrack track;
  track.samples.assign(n, 0.0f);
  std::vector<f32>& o = track.samples;
  // The phase starts full, so the first beep falls on step 0, at time zero.
  f64 u = 1.0;
  // Stepped in whole steps so that 350 000 of them end exactly at 35 s.
  for (usize step = 0;; ++step) {
    const f64 t = static_cast<f64>(step) * kBeepStep;
    if (!(t < 35.0)) break;
    const f64 v = std::clamp((35.0 - t) / 35.0, 0.0, 1.0);
    // The divisor is the current beep interval in seconds: 1 at the start, 0.575 half way and 0.15
    // at the end.
    u += kBeepStep / (0.85 * v + 0.15);
    if (u < 1.0) continue;
    // Subtracting 1 instead of resetting to 0 carries the overshoot into the next interval, so the
    // rounding to steps doesn't add up.
    u -= 1.0;
    const auto start = static_cast<usize>(std::floor(t * static_cast<f64>(rate)));
    // Rises with the square of the elapsed share: 1.0 at the start, 1.075 half way and close to
    // 1.3 at the end.
    const f64 pitch = 1.0 + 0.3 * (1.0 - v) * (1.0 - v);
    track.beep_starts.push_back(start);
    for (usize i = 0;; ++i) {
      // Reads the beep at a fractional position and blends the two samples around it. A pitch
      // above 1 advances faster, so the copy is both higher and shorter.
      const f64 x = static_cast<f64>(i) * pitch;
      const auto k = static_cast<usize>(std::floor(x));
      const auto f = static_cast<f32>(x - static_cast<f64>(k));
      // The blend needs sample k + 1, so it stops before the last one. A beep of fewer than two
      // samples adds nothing.
      if (k + 1 >= length || start + i >= n) break;
      o[start + i] = std::clamp(o[start + i] + (1.0f - f) * beep[k] + f * beep[k + 1], -1.0f, 1.0f);
    }
  }
  return track;
}

std::expected<torvu::Resource<torvu::sound::SoundBuffer>, std::string> build_bomb_beep_track(
    const torvu::ResourceManager& resources) {
  using game::f32;
  using game::usize;
  const std::string path(kBombBeepPath);
  const auto resource = resources.request<torvu::sound::SoundBuffer>(path);
  // Blocks the calling thread until the beep has loaded or failed.
  if (auto waited = torvu::block_on(resource.wait()); !waited)
    return std::unexpected(fmt::format("bomb beep track: failed to load {}: {}", path, waited.error().debug()));
  std::vector<f32> beep;
  usize rate = 0;
  {
    // The data reference is held only within this block; the copies let the long render run
    // without it.
    const auto data = resource.data_ref();
    if (data->is_streaming())
      return std::unexpected(fmt::format("bomb beep track: {} loaded as streaming buffer, expected generic", path));
    if (data->channel_count() != 1)
      return std::unexpected(fmt::format("bomb beep track: {} must be mono (build enforces this for all oggs)", path));
    if (data->samples().empty())
      return std::unexpected(fmt::format("bomb beep track: {} decoded to zero samples", path));
    beep.assign(data->samples().begin(), data->samples().end());
    rate = data->sample_rate();
  }
  // A silent beep (what a process nobody hears loads) renders 35 s of silence: one frame of it
  // sounds the same and holds 6 MB less.
  if (std::ranges::all_of(beep, [](f32 s) { return s == 0.0f; })) {
    auto silent = torvu::sound::GenericBuffer::create(torvu::sound::DataSource::raw(rate, 1, {0.0f}));
    if (!silent) return std::unexpected(fmt::format("bomb beep track: raw buffer rejected: {}", silent.error().debug()));
    return torvu::Resource<torvu::sound::SoundBuffer>::new_embedded(torvu::sound::SoundBuffer(std::move(*silent)));
  }
  BeepTrack track = render_bomb_beep_track(beep, rate);
  auto buffer = torvu::sound::GenericBuffer::create(torvu::sound::DataSource::raw(rate, 1, std::move(track.samples)));
  if (!buffer) return std::unexpected(fmt::format("bomb beep track: raw buffer rejected: {}", buffer.error().debug()));
  return torvu::Resource<torvu::sound::SoundBuffer>::new_embedded(torvu::sound::SoundBuffer(std::move(*buffer)));
}

}  // namespace varlen::client
