#pragma once

// The skill-progression chart as texts and line pictures in screen coordinates: a grid with value
// labels, the 1.0 reference level when in range, a dashed least-squares trend, a Catmull-Rom curve
// with an end marker, time labels and a summary. Planned here, built by `build_chart_widgets`.
#include <string>
#include <variant>
#include <vector>

#include <glm/vec2.hpp>

#include "game/scalars.hpp"
#include "torvu-core/color.hpp"

namespace varlen::client {

// One point of a progression chart: the value drawn and its time stamp.
struct ChartPoint {
  game::f32 value = 0.0f;
  game::u64 ts_unix = 0;
  friend bool operator==(const ChartPoint&, const ChartPoint&) = default;
};

struct ChartRect {
  game::f32 x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
};

struct ChartLabel {
  std::string text;
  glm::vec2 position{0.0f};
  torvu::Color color;
};
struct ChartLine {
  glm::vec2 begin{0.0f}, end{0.0f};
  game::f32 thickness = 0.0f;
};
struct ChartSquare {
  glm::vec2 min{0.0f};
  game::f32 side = 0.0f;
};
using ChartPrimitive = std::variant<ChartLine, ChartSquare>;
// A full-screen picture of one colour.
struct ChartImage {
  std::vector<ChartPrimitive> primitives;
  torvu::Color color;
};
using ChartItem = std::variant<ChartLabel, ChartImage>;

// The chart's widgets in building order. Non-finite values are left out first; without a point
// left nothing is built. The range and positions are computed in double precision.
std::vector<ChartItem> plan_progression_chart(const std::vector<ChartPoint>& points, ChartRect rect,
                                              game::f32 scale);

}  // namespace varlen::client
