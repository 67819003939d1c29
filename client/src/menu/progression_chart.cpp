/*
 * Turns a series of values into a list of labels, lines and a square that draw a chart; nothing is
 * drawn here. plan_progression_chart drops non-finite values, frame_of fixes the padded value
 * range, and the grid, trend and curve builders all place their values through that one frame, so
 * they line up. Every offset and thickness is multiplied by the scale, while the rectangle is
 * taken as already scaled. The builders need at least one value, which the early return for an
 * empty series guarantees.
 */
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

// Where the chart's values go: its rectangle, the points' lowest and highest value, the range
// padded around them, and the screen row of a value.
struct ChartFrame {
  f32 scale;
  f64 s, x, y, w, h, right, bottom;
  f64 vmin, vmax, lo, hi, range;
  f32 thin;
  // Screen rows grow downwards, so the fraction is flipped: lo lands on y + h, the bottom edge,
  // and hi on y, the top.
  f64 row_of(f64 value) const { return y + (1.0 - (value - lo) / range) * h; }
};

// Needs a non-empty series, since the minimum and maximum are dereferenced. Padding is 12% of the
// spread but at least 0.03: values from 0.9 to 1.1 would get 0.024, so 0.03 is used and the range
// becomes 0.87 to 1.13. A flat series still gets a range 0.06 high. The floor on range guards the
// division in row_of when values are so large that the padding is lost to rounding.
ChartFrame frame_of(const std::vector<f64>& v, ChartRect rect, f32 scale) {
  const auto [min_it, max_it] = std::ranges::minmax_element(v);
  const f64 vmin = *min_it, vmax = *max_it;
  const f64 pad = std::max((vmax - vmin) * 0.12, 0.03);
  const f64 lo = vmin - pad, hi = vmax + pad;
  return ChartFrame{.scale = scale,
                    .s = scale,
                    .x = rect.x,
                    .y = rect.y,
                    .w = rect.w,
                    .h = rect.h,
                    .right = f64{rect.x} + f64{rect.w},
                    .bottom = f64{rect.y} + f64{rect.h},
                    .vmin = vmin,
                    .vmax = vmax,
                    .lo = lo,
                    .hi = hi,
                    .range = std::max(hi - lo, 0.0001),
                    .thin = std::max(scale, 1.0f)};
}

// The four value labels, then the four lines; the line at 1.0 when the range holds it.
void add_grid(std::vector<ChartItem>& items, const ChartFrame& f) {
  ChartImage grid{{}, kGrid};
  for (int k = 0; k < kGridLines; ++k) {
    // The 3.0 is kGridLines - 1, which puts the first line on the top edge and the last on the
    // bottom; change them together. With a range of 0.87 to 1.13 the labels read 1.13, 1.04, 0.96
    // and 0.87.
    const f64 row = f.y + k / 3.0 * f.h;
    items.push_back(
        ChartLabel{fmt::format("{:.2f}", f.hi - k / 3.0 * f.range), at(f.x - 44.0 * f.s, row - 7.0 * f.s), kLabel});
    grid.primitives.push_back(ChartLine{at(f.x, row), at(f.right, row), f.thin});
  }
  items.push_back(std::move(grid));

  if (f.lo < 1.0 && f.hi > 1.0) {
    items.push_back(ChartImage{{ChartLine{at(f.x, f.row_of(1.0)), at(f.right, f.row_of(1.0)), f.thin}}, kReference});
    items.push_back(ChartLabel{"1.0", at(f.right + 4.0 * f.s, f.row_of(1.0) - 7.0 * f.s), kReferenceLabel});
  }
}

// Least-squares trend over the point indices, dashed.
ChartImage trend_image(const std::vector<f64>& v, const ChartFrame& f) {
  const f32 scale = f.scale;
  const usize n = v.size();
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
  // A single point makes the denominator 0, so the slope becomes 0 and the trend is a flat line
  // through it. For values 1, 2, 3 the sums are 3, 6, 8 and 5, the denominator is 6, and both
  // slope and intercept come out as 1.
  const f64 slope = std::abs(denominator) < 1e-6 ? 0.0 : (count * siv - si * sv) / denominator;
  const f64 intercept = (sv - slope * si) / count;
  const f64 span = n == 1 ? 1.0 : count - 1.0;
  const auto trend_at = [&](f64 t) { return at(f.x + t * f.w, f.row_of(intercept + slope * t * span)); };
  ChartImage trend{{}, kTrend};
  // The width is cut into 14 parts, twice kDashes, and every even one is drawn. The last dash
  // therefore ends at 13/14 of the width.
  for (int k = 0; k < kDashes; ++k)
    trend.primitives.push_back(
        ChartLine{trend_at(2.0 * k / 14.0), trend_at((2.0 * k + 1.0) / 14.0), std::max(1.5f * scale, 1.0f)});
  return trend;
}

// A Catmull-Rom curve through the points, kept inside the range, and a square on the last one.
ChartImage curve_image(const std::vector<f64>& v, const ChartFrame& f) {
  const f32 scale = f.scale;
  const usize n = v.size();
  const f64 count = static_cast<f64>(n);
  ChartImage curve{{}, kCurve};
  if (n >= 2) {
    const f32 thick = std::max(2.0f * scale, 1.0f);
    glm::vec2 previous = at(f.x, f.row_of(v[0]));
    for (usize i = 0; i + 1 < n; ++i) {
      // The first and last values stand in for the neighbours missing at the ends.
      const f64 p0 = v[i == 0 ? 0 : i - 1], p1 = v[i], p2 = v[i + 1], p3 = v[std::min(i + 2, n - 1)];
      for (int j = 1; j <= kCurveSteps; ++j) {
        const f64 t = static_cast<f64>(j) / kCurveSteps;
        // The cubic can overshoot its points, so it is clamped to the padded range to stay inside
        // the rectangle. At t = 1 it yields exactly p2, so each piece starts where the one before
        // ended.
        const f64 value = std::clamp(0.5 * (2.0 * p1 + (p2 - p0) * t + (2.0 * p0 - 5.0 * p1 + 4.0 * p2 - p3) * t * t +
                                            (-p0 + 3.0 * p1 - 3.0 * p2 + p3) * t * t * t),
                                     f.lo, f.hi);
        const glm::vec2 next = at(f.x + (static_cast<f64>(i) + t) / (count - 1.0) * f.w, f.row_of(value));
        curve.primitives.push_back(ChartLine{previous, next, thick});
        previous = next;
      }
    }
  }
  const f64 side = 6.0 * f.s;
  // A single value has no horizontal extent, so its square sits in the middle of the chart.
  const glm::vec2 centre = n == 1 ? at(f.x + 0.5 * f.w, f.row_of(v[0])) : at(f.right, f.row_of(v[n - 1]));
  curve.primitives.push_back(
      ChartSquare{centre - glm::vec2(static_cast<f32>(side / 2.0)), static_cast<f32>(side)});
  return curve;
}

}  // namespace progression_chart_cpp

std::vector<ChartItem> plan_progression_chart(const std::vector<ChartPoint>& points, ChartRect rect, game::f32 scale) {
  using namespace progression_chart_cpp;
  // A `null` in stats.json reads back as NaN; such points have no place on the chart.
  std::vector<f64> v;
  v.reserve(points.size());
  for (const ChartPoint& p : points)
    if (std::isfinite(p.value)) v.push_back(p.value);
  // Counts the finite values, so the "ago" and "games" captions leave out the dropped points.
  const usize n = v.size();
  std::vector<ChartItem> items;
  if (n == 0) return items;

  const ChartFrame f = frame_of(v, rect, scale);
  add_grid(items, f);
  items.push_back(trend_image(v, f));
  items.push_back(curve_image(v, f));

  items.push_back(ChartLabel{n == 1 ? std::string("start") : fmt::format("{} ago", n - 1),
                             at(f.x, f.bottom + 4.0 * f.s), kLabel});
  items.push_back(ChartLabel{"now", at(f.right - 30.0 * f.s, f.bottom + 4.0 * f.s), kLabel});
  items.push_back(ChartLabel{fmt::format("now {:.2f}   high {:.2f}   low {:.2f}   {} games", v[n - 1], f.vmax, f.vmin, n),
                             at(f.x - 44.0 * f.s, f.bottom + 20.0 * f.s), kLabel});
  return items;
}

}  // namespace varlen::client
