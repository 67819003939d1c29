#pragma once

// Shared by the voice tests: tones, correlation, Opus packets of a tone, an injected clock.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <span>
#include <vector>

#include "client/voice/voice_encoder.hpp"
#include "game/scalars.hpp"
#include "game/voice.hpp"

namespace varlen::client::voice_test {

using game::f32;
using game::usize;
using Instant = std::chrono::steady_clock::time_point;
using namespace std::chrono_literals;

inline constexpr Instant kT0 = Instant(std::chrono::seconds(1000));

inline const game::VoiceChannel kTeam{game::VoiceChannel::Team{}};
inline game::VoiceChannel spatial_at(glm::vec3 p) { return {game::VoiceChannel::Spatial{p}}; }

// `n` samples of a sine of `hz` at 48 kHz, amplitude `amp` (16-bit scale), from sample `from`.
inline std::vector<std::int16_t> tone(usize n, f32 hz = 440.0f, f32 amp = 8000.0f, usize from = 0) {
  std::vector<std::int16_t> s(n);
  for (usize i = 0; i < n; ++i)
    s[i] =
        static_cast<std::int16_t>(amp * std::sin(2.0 * std::numbers::pi * hz * double(from + i) / 48000.0));
  return s;
}

// Normalised correlation of two equally long signals.
template <class A, class B>
double correlation(std::span<const A> a, std::span<const B> b) {
  double ab = 0, aa = 0, bb = 0;
  for (usize i = 0; i < std::min(a.size(), b.size()); ++i) {
    ab += double(a[i]) * double(b[i]);
    aa += double(a[i]) * double(a[i]);
    bb += double(b[i]) * double(b[i]);
  }
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
}

// The best correlation of `b` against `a` over lags 0..max_lag (b late).
template <class A, class B>
double best_correlation(std::span<const A> a, std::span<const B> b, usize max_lag, usize* lag_out = nullptr) {
  double best = -1;
  for (usize lag = 0; lag <= max_lag && lag < b.size(); ++lag) {
    const usize n = std::min(a.size(), b.size() - lag);
    const double c = correlation<A, B>(a.subspan(0, n), b.subspan(lag, n));
    if (c > best) {
      best = c;
      if (lag_out) *lag_out = lag;
    }
  }
  return best;
}

// One Opus packet per 20 ms of the tone.
inline std::vector<std::vector<game::u8>> tone_packets(usize frames, f32 hz = 440.0f, f32 amp = 8000.0f) {
  VoiceEncoder encoder;
  std::vector<std::vector<game::u8>> packets;
  for (usize f = 0; f < frames; ++f) {
    const auto pcm = tone(960, hz, amp, f * 960);
    const auto n = encoder.encode(pcm);
    const auto bytes = encoder.packet(static_cast<usize>(n));
    packets.emplace_back(bytes.begin(), bytes.end());
  }
  return packets;
}

}  // namespace varlen::client::voice_test
