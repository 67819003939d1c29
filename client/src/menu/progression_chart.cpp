#include "client/menu/progression_chart.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace varlen::client {

namespace progression_chart_cpp {

using game::f32;
using game::f64;
using game::usize;

constexpr torvu::Color kLabel{150, 150, 165, 255};
constexpr torvu::Color kGrid{70, 70, 88, 255};
constexpr torvu::Color kReference{190, 150, 70, 220};
constexpr torvu::Color kReferenceLabel{190, 150, 70, 255};
constexpr torvu::Color kTrend{150, 150, 170, 255};
constexpr torvu::Color kCurve{80, 215, 135, 255};
constexpr int kGridLines = 4;
constexpr int kDashes = 7;
constexpr int kCurveSteps = 12;

glm::vec2 at(f64 x, f64 y) { return {static_cast<f32>(x), static_cast<f32>(y)}; }

}  // namespace progression_chart_cpp

std::vector<ChartItem> plan_progression_chart(const std::vector<ChartPoint>& points, ChartRect rect, game::f32 scale) {
  using namespace progression_chart_cpp;
  // A `null` in stats.json reads back as NaN; such points have no place on the chart.
  std::vector<f64> v;
  v.reserve(points.size());
  for (const ChartPoint& p : points)
    if (std::isfinite(p.value)) v.push_back(p.value);
  const usize n = v.size();
  std::vector<ChartItem> items;
  if (n == 0) return items;

  const f64 s = scale;
  const f64 x = rect.x, y = rect.y, w = rect.w, h = rect.h;
  const auto [min_it, max_it] = std::ranges::minmax_element(v);
  const f64 vmin = *min_it, vmax = *max_it;
  const f64 pad = std::max((vmax - vmin) * 0.12, 0.03);
  const f64 lo = vmin - pad, hi = vmax + pad;
  const f64 range = std::max(hi - lo, 0.0001);
  const auto Y = [&](f64 value) { return y + (1.0 - (value - lo) / range) * h; };
  const f64 right = x + w, bottom = y + h;
  const f32 thin = std::max(scale, 1.0f);

  // Grid: the four value labels, then the four lines.
  ChartImage grid{{}, kGrid};
  for (int k = 0; k < kGridLines; ++k) {
    const f64 row = y + k / 3.0 * h;
    items.push_back(ChartLabel{fmt::format("{:.2f}", hi - k / 3.0 * range), at(x - 44.0 * s, row - 7.0 * s), kLabel});
    grid.primitives.push_back(ChartLine{at(x, row), at(right, row), thin});
  }
  items.push_back(std::move(grid));

  if (lo < 1.0 && hi > 1.0) {
    items.push_back(ChartImage{{ChartLine{at(x, Y(1.0)), at(right, Y(1.0)), thin}}, kReference});
    items.push_back(ChartLabel{"1.0", at(right + 4.0 * s, Y(1.0) - 7.0 * s), kReferenceLabel});
  }

  // Least-squares trend over the point indices, dashed.
  f64 si = 0.0, sv = 0.0, siv = 0.0, sii = 0.0;
  for (usize i = 0; i < n; ++i) {
    const f64 fi = static_cast<f64>(i);
    si += fi;
    sv += v[i];
    siv += fi * v[i];
    sii += fi * fi;
  }
  const f64 count = static_cast<f64>(n);
  const f64 denominator = count * sii - si * si;
  const f64 slope = std::abs(denominator) < 1e-6 ? 0.0 : (count * siv - si * sv) / denominator;
  const f64 intercept = (sv - slope * si) / count;
  const f64 span = n == 1 ? 1.0 : count - 1.0;
  const auto trend_at = [&](f64 t) { return at(x + t * w, Y(intercept + slope * t * span)); };
  ChartImage trend{{}, kTrend};
  for (int k = 0; k < kDashes; ++k)
    trend.primitives.push_back(
        ChartLine{trend_at(2.0 * k / 14.0), trend_at((2.0 * k + 1.0) / 14.0), std::max(1.5f * scale, 1.0f)});
  items.push_back(std::move(trend));

  ChartImage curve{{}, kCurve};
  if (n >= 2) {
    const f32 thick = std::max(2.0f * scale, 1.0f);
    glm::vec2 previous = at(x, Y(v[0]));
    for (usize i = 0; i + 1 < n; ++i) {
      const f64 p0 = v[i == 0 ? 0 : i - 1], p1 = v[i], p2 = v[i + 1], p3 = v[std::min(i + 2, n - 1)];
      for (int j = 1; j <= kCurveSteps; ++j) {
        const f64 t = static_cast<f64>(j) / kCurveSteps;
        const f64 value = std::clamp(0.5 * (2.0 * p1 + (p2 - p0) * t + (2.0 * p0 - 5.0 * p1 + 4.0 * p2 - p3) * t * t +
                                            (-p0 + 3.0 * p1 - 3.0 * p2 + p3) * t * t * t),
                                     lo, hi);
        const glm::vec2 next = at(x + (static_cast<f64>(i) + t) / (count - 1.0) * w, Y(value));
        curve.primitives.push_back(ChartLine{previous, next, thick});
        previous = next;
      }
    }
  }
  const f64 side = 6.0 * s;
  const glm::vec2 centre = n == 1 ? at(x + 0.5 * w, Y(v[0])) : at(right, Y(v[n - 1]));
  curve.primitives.push_back(
      ChartSquare{centre - glm::vec2(static_cast<f32>(side / 2.0)), static_cast<f32>(side)});
  items.push_back(std::move(curve));

  items.push_back(ChartLabel{n == 1 ? std::string("start") : fmt::format("{} ago", n - 1), at(x, bottom + 4.0 * s),
                             kLabel});
  items.push_back(ChartLabel{"now", at(right - 30.0 * s, bottom + 4.0 * s), kLabel});
  items.push_back(ChartLabel{fmt::format("now {:.2f}   high {:.2f}   low {:.2f}   {} games", v[n - 1], vmax, vmin, n),
                             at(x - 44.0 * s, bottom + 20.0 * s), kLabel});
  return items;
}

}  // namespace varlen::client
