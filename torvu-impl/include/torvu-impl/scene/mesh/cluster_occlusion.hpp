#pragma once

// The clusters of one view (a cloud's puffs) hidden behind nearer solid bodies: the clusters'
// own inner balls and the solid cores drawn beside them. A view gathers every cluster it meets
// while it collects its render data, then culls them all at once, so that the puffs of one
// surface hide those of another; what is hidden is decided over a coarse grid of the view,
// conservatively: a cluster is left out only when every cell it may cover holds a solid surface
// nearer than its nearest point.
#include <optional>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "torvu-core/pool/handle.hpp"
#include "torvu-core/types.hpp"
#include "torvu-graphics/framebuffer.hpp"

namespace torvu {

class Node;
struct ObserverView;

// The triangles of `kept` (runs of a surface's `triangle_count` triangles, in triangle order,
// from `kept_clusters` of its `cluster_count` clusters) as the runs of one draw: the full range
// when every cluster is kept, none when none is; past `kMaxClusterRuns` runs the narrowest gaps
// are drawn through.
struct TriangleRun {
  usize begin;
  usize end;
};
inline constexpr usize kMaxClusterRuns = 256;
inline constexpr usize kMaxOrderedClusterRuns = 1024;
std::optional<ElementRange> cluster_draw_range(std::vector<TriangleRun> kept, usize kept_clusters,
                                               usize cluster_count);

class ClusterOcclusion {
 public:
  // One cluster of a surface, placed in the world.
  struct Cluster {
    u32 first_triangle = 0;
    u32 triangle_count = 0;
    glm::vec3 centre{0.0f};
    f32 radius = 0.0f;
    // A ball about the centre that the cluster's front faces cover from any eye outside it
    // (0: none).
    f32 solid_radius = 0.0f;
  };
  // A surface instance's clusters met by the view, in triangle order, of the `cluster_count`
  // clusters and `triangle_count` triangles of its geometry (named by `surface`).
  struct Candidate {
    Handle<Node> node;
    const void* surface = nullptr;
    usize cluster_count = 0;
    usize triangle_count = 0;
    std::vector<Cluster> clusters;
  };

  static constexpr usize kCells = 64;

  explicit ClusterOcclusion(const ObserverView& view);

  void add_candidate(Candidate candidate) { candidates_.push_back(std::move(candidate)); }
  // A solid ball drawn in the view (a cloud's core); the same ball twice counts once.
  void add_solid(glm::vec3 centre, f32 radius);
  const std::vector<Candidate>& candidates() const { return candidates_; }

  // For each candidate in order, whether each of its clusters may be seen.
  std::vector<std::vector<bool>> seen();
  // The triangles of a candidate's clusters that `kept` marks: once `seen` placed the view, the
  // nearest cluster's first, so that the depth test turns away what the nearer ones cover before
  // it is shaded (up to `kMaxOrderedClusterRuns` runs); else as `cluster_draw_range` gives them.
  std::optional<ElementRange> kept_range(const Candidate& candidate, const std::vector<bool>& kept) const;

 private:
  struct Ball {
    glm::vec3 centre;
    f32 radius;
  };
  struct Ray {
    glm::vec3 origin;
    glm::vec3 direction;
  };
  struct Cells {
    usize x0, y0, x1, y1;  // inclusive
  };
  // A rectangle of normalised device coordinates.
  struct Box {
    glm::vec2 lo;
    glm::vec2 hi;
  };

  // Along the view's rays: the distance from the eye, or in an orthographic view the depth
  // from its near plane.
  // The rays through the grid's corners.
  void prepare();
  // The view's part of the box of the ball's projection, or none when it lies outside or behind.
  std::optional<Box> ndc_box(glm::vec3 centre, f32 radius) const;
  // The box of the ball's outline itself where the projection allows it to be found exactly (an
  // orthographic one, or a perspective one with the ball wholly in front of the eye); else none.
  std::optional<Box> outline_box(glm::vec3 centre, f32 radius) const;
  // Whether every ray of the view through `cells` that meets the ball does so beyond `depth`'s
  // surface in its cell, the ball's nearest point along the cell's rays bounded from its distance
  // to the cell's sides.
  bool behind(const std::vector<f32>& depth, const Cells& cells, glm::vec3 centre, f32 radius) const;
  f32 nearest(glm::vec3 centre, f32 radius) const;
  std::optional<Cells> footprint(glm::vec3 centre, f32 radius) const;
  Cells cells_of(const Box& box) const;
  void fill(std::vector<f32>& depth, const Ball& ball) const;

  bool usable_ = false;
  bool perspective_ = true;
  glm::mat4 view_{1.0f};
  glm::mat4 projection_{1.0f};
  glm::mat4 view_projection_{1.0f};
  glm::vec3 eye_{0.0f};
  glm::vec3 forward_{0.0f, 0.0f, -1.0f};
  // How far from the eye the near plane cuts (an orthographic view: 0).
  f32 near_reach_ = 0.0f;
  // The part of the view the grid covers.
  glm::vec2 grid_lo_{-1.0f};
  glm::vec2 grid_hi_{1.0f};
  std::vector<Ray> corners_;  // (kCells + 1)^2, row by row
  // The planes between the grid's columns and between its rows, left to right and bottom to top,
  // as unit normals and offsets, each facing the cells after it.
  std::vector<glm::vec4> columns_;
  std::vector<glm::vec4> rows_;
  std::vector<Candidate> candidates_;
  std::vector<Ball> solids_;
};

}  // namespace torvu
