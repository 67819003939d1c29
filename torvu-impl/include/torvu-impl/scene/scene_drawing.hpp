#pragma once

// The debug lines of a scene: coloured world-space segments that debugging code and the nodes'
// `debug_draw` append and the renderer draws on top of the scene. Never saved.
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "torvu-core/color.hpp"
#include "torvu-core/reflect/glm.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-core/types.hpp"

namespace torvu {

struct Line {
  glm::vec3 begin{0.0f};
  glm::vec3 end{0.0f};
  Color color;

  friend bool operator==(const Line&, const Line&) = default;

  TORVU_REFLECT(Line, "torvu_impl::scene::debug::Line", "torvu-impl", TORVU_FIELD(begin), TORVU_FIELD(end),
                TORVU_FIELD(color))
};

class SceneDrawingContext {
 public:
  // In the order they were added.
  std::vector<Line> lines;

  void add_line(const Line& line) { lines.push_back(line); }
  // The owner of the scene decides when the list is emptied (usually once per frame).
  void clear_lines() { lines.clear(); }

  // The outline of a cone along the local Y axis, centred on the origin: apex at height / 2,
  // base circle of `radius` at -height / 2, 16 segments; with `cap` the base is drawn as a fan
  // as well. 48 lines, 96 with the cap; all green.
  void draw_cone(const glm::mat4& transform, f32 radius, f32 height, bool cap);
  // A circle of `radius` in the local XY plane around the origin: 30 green lines.
  void draw_circle(const glm::mat4& transform, f32 radius);

  TORVU_REFLECT(SceneDrawingContext, "torvu_impl::scene::debug::SceneDrawingContext", "torvu-impl",
                TORVU_FIELD(lines))
};

}  // namespace torvu
