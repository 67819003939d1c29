#include "torvu-impl/scene/mesh/cluster_occlusion.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_access.hpp>
#include <glm/matrix.hpp>

#include "torvu-impl/scene/render_data.hpp"

namespace torvu {

namespace cluster_occlusion_cpp {

constexpr f32 kFar = std::numeric_limits<f32>::infinity();

bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace cluster_occlusion_cpp

std::optional<ElementRange> cluster_draw_range(std::vector<TriangleRun> runs, usize kept_clusters,
                                               usize cluster_count) {
  if (kept_clusters == cluster_count) return ElementRange::full();
  std::ranges::sort(runs, {}, &TriangleRun::begin);
  std::vector<TriangleRun> merged;
  for (const TriangleRun& run : runs) {
    if (!merged.empty() && run.begin <= merged.back().end) {
      merged.back().end = std::max(merged.back().end, run.end);
    } else {
      merged.push_back(run);
    }
  }
  const auto gap = [&](usize i) { return merged[i + 1].begin - merged[i].end; };
  while (merged.size() > kMaxClusterRuns) {
    usize narrowest = 0;
    for (usize i = 1; i + 1 < merged.size(); ++i)
      if (gap(i) < gap(narrowest)) narrowest = i;
    merged[narrowest].end = merged[narrowest + 1].end;
    merged.erase(merged.begin() + static_cast<std::ptrdiff_t>(narrowest) + 1);
  }
  std::vector<ElementRange::Specific> drawn;
  for (const TriangleRun& run : merged)
    if (run.end > run.begin) drawn.push_back({run.begin, run.end - run.begin});
  if (drawn.empty()) return std::nullopt;
  return ElementRange::several(std::move(drawn));
}

void ClusterOcclusion::add_solid(glm::vec3 centre, f32 radius) {
  for (const Ball& known : solids_)
    if (known.centre == centre && known.radius == radius) return;
  solids_.push_back({centre, radius});
}

std::optional<ElementRange> ClusterOcclusion::kept_range(const Candidate& candidate,
                                                         const std::vector<bool>& kept) const {
  struct Kept {
    f32 nearest;
    TriangleRun run;
  };
  std::vector<Kept> order;
  for (usize k = 0; k < candidate.clusters.size() && k < kept.size(); ++k) {
    if (!kept[k]) continue;
    const Cluster& c = candidate.clusters[k];
    const usize begin = std::min<usize>(c.first_triangle, candidate.triangle_count);
    order.push_back({usable_ ? nearest(c.centre, c.radius) : 0.0f,
                     {begin, std::min<usize>(begin + c.triangle_count, candidate.triangle_count)}});
  }
  const usize count = order.size();
  const auto in_triangle_order = [&] {
    std::vector<TriangleRun> runs;
    runs.reserve(order.size());
    for (const Kept& k : order) runs.push_back(k.run);
    return cluster_draw_range(std::move(runs), count, candidate.cluster_count);
  };
  if (!usable_ || count == candidate.cluster_count || count == 0) return in_triangle_order();
  std::ranges::stable_sort(order, {}, &Kept::nearest);
  std::vector<ElementRange::Specific> drawn;
  for (const Kept& k : order) {
    if (k.run.end <= k.run.begin) continue;
    if (!drawn.empty() && drawn.back().offset + drawn.back().count == k.run.begin) {
      drawn.back().count += k.run.end - k.run.begin;
    } else {
      drawn.push_back({k.run.begin, k.run.end - k.run.begin});
    }
  }
  if (drawn.size() > kMaxOrderedClusterRuns) return in_triangle_order();
  if (drawn.empty()) return std::nullopt;
  return ElementRange::several(std::move(drawn));
}

ClusterOcclusion::ClusterOcclusion(const ObserverView& view)
    : perspective_(view.projection_matrix[3][3] == 0.0f),
      view_(view.view_matrix),
      projection_(view.projection_matrix),
      view_projection_(view.projection_matrix * view.view_matrix),
      eye_(view.translation) {}

void ClusterOcclusion::prepare() {
  using cluster_occlusion_cpp::finite;
  const f32 det = glm::determinant(view_projection_);
  if (!(std::abs(det) > 0.0f) || !std::isfinite(det)) return;
  const glm::mat4 inverse = glm::inverse(view_projection_);
  // The unprojected homogeneous point is linear in x and y: each is the corner's plus steps.
  const glm::vec4 near_origin = inverse * glm::vec4(grid_lo_, -1.0f, 1.0f);
  const glm::vec4 far_origin = inverse * glm::vec4(grid_lo_, 1.0f, 1.0f);
  corners_.reserve((kCells + 1) * (kCells + 1));
  const glm::vec2 span = grid_hi_ - grid_lo_;
  for (usize j = 0; j <= kCells; ++j) {
    const glm::vec4 row = inverse[1] * (span.y * static_cast<f32>(j) / static_cast<f32>(kCells));
    for (usize i = 0; i <= kCells; ++i) {
      const glm::vec4 step = inverse[0] * (span.x * static_cast<f32>(i) / static_cast<f32>(kCells)) + row;
      const glm::vec4 n = near_origin + step;
      const glm::vec4 f = far_origin + step;
      const glm::vec3 near = glm::vec3(n) / n.w;
      const glm::vec3 far = glm::vec3(f) / f.w;
      const glm::vec3 along = far - near;
      const f32 length = glm::length(along);
      if (!finite(near) || !finite(far) || !(length > 0.0f) || !std::isfinite(length)) return;
      corners_.push_back({perspective_ ? eye_ : near, along / length});
      if (perspective_) near_reach_ = std::max(near_reach_, glm::distance(near, eye_));
    }
  }
  // An orthographic view's rays are parallel, starting on its near plane.
  forward_ = corners_.front().direction;
  if (!perspective_) eye_ = corners_.front().origin;
  // Where a normalised device coordinate along an axis equals a value, the view's points satisfy
  // one linear equation: the planes through the eye (or along the parallel rays) between cells.
  const auto sides = [&](int axis, std::vector<glm::vec4>& planes) {
    planes.reserve(kCells + 1);
    const glm::vec4 along = glm::row(view_projection_, axis);
    const glm::vec4 w = glm::row(view_projection_, 3);
    for (usize i = 0; i <= kCells; ++i) {
      const f32 at = grid_lo_[axis] + span[axis] * static_cast<f32>(i) / static_cast<f32>(kCells);
      const glm::vec4 plane = along - at * w;
      const f32 length = glm::length(glm::vec3(plane));
      if (!(length > 0.0f) || !std::isfinite(length)) return false;
      planes.push_back(plane / length);
    }
    return true;
  };
  if (!sides(0, columns_) || !sides(1, rows_)) return;
  usable_ = std::isfinite(near_reach_);
}

f32 ClusterOcclusion::nearest(glm::vec3 centre, f32 radius) const {
  return (perspective_ ? glm::distance(centre, eye_) : glm::dot(centre - eye_, forward_)) - radius;
}

std::optional<ClusterOcclusion::Cells> ClusterOcclusion::footprint(glm::vec3 centre, f32 radius) const {
  const std::optional<Box> box = ndc_box(centre, radius);
  if (!box) return std::nullopt;
  return cells_of(*box);
}

ClusterOcclusion::Cells ClusterOcclusion::cells_of(const Box& box) const {
  // The grid covers every box the view met; rounding may still place an edge a hair outside.
  const glm::vec2 span = grid_hi_ - grid_lo_;
  const auto cell = [&](f32 ndc, usize axis) {
    const f32 at = std::floor((ndc - grid_lo_[axis]) / span[axis] * static_cast<f32>(kCells));
    return std::min(static_cast<usize>(std::max(at, 0.0f)), kCells - 1);
  };
  return Cells{cell(box.lo.x, 0), cell(box.lo.y, 1), cell(box.hi.x, 0), cell(box.hi.y, 1)};
}

std::optional<ClusterOcclusion::Box> ClusterOcclusion::outline_box(glm::vec3 centre, f32 radius) const {
  const glm::mat4& p = projection_;
  if (!perspective_) {
    // An affine projection: the outline is the ball's circle across the view, whose extent along
    // each of the projection's rows is the row's length times the radius.
    const glm::mat4& m = view_projection_;
    if (m[0][3] != 0.0f || m[1][3] != 0.0f || m[2][3] != 0.0f || m[3][3] != 1.0f) return std::nullopt;
    const glm::vec2 at(m * glm::vec4(centre, 1.0f));
    const glm::vec2 half(radius * glm::length(glm::vec3(m[0][0], m[1][0], m[2][0])),
                         radius * glm::length(glm::vec3(m[0][1], m[1][1], m[2][1])));
    return Box{at - half, at + half};
  }
  // A perspective projection whose x and y depend only on their own view axis and the depth.
  if (p[2][3] != -1.0f || p[0][3] != 0.0f || p[1][3] != 0.0f || p[1][0] != 0.0f || p[0][1] != 0.0f ||
      p[3][0] != 0.0f || p[3][1] != 0.0f)
    return std::nullopt;
  // The radius is the same in the view's space only when the view does not scale.
  for (int axis = 0; axis < 3; ++axis)
    if (!(std::abs(glm::length(glm::vec3(view_[axis])) - 1.0f) < 1e-4f)) return std::nullopt;
  // Seen from the eye, the ball's outline spans between the planes through the eye tangent to it;
  // along x they are x = s z for the two roots of (c.x - s z)^2 = r^2 (1 + s^2), z the depth.
  const glm::vec3 c(view_ * glm::vec4(centre, 1.0f));
  const f32 depth = -c.z;
  const f32 r2 = radius * radius;
  const f32 ahead = depth * depth - r2;
  if (!(depth > radius) || !(ahead > 0.0f)) return std::nullopt;
  const auto span = [&](f32 across, f32 scale, f32 shift) {
    const f32 root = radius * std::sqrt(across * across + ahead);
    const f32 a = scale * (across * depth - root) / ahead - shift;
    const f32 b = scale * (across * depth + root) / ahead - shift;
    return glm::vec2(std::min(a, b), std::max(a, b));
  };
  const glm::vec2 x = span(c.x, p[0][0], p[2][0]);
  const glm::vec2 y = span(c.y, p[1][1], p[2][1]);
  return Box{{x[0], y[0]}, {x[1], y[1]}};
}

std::optional<ClusterOcclusion::Box> ClusterOcclusion::ndc_box(glm::vec3 centre, f32 radius) const {
  glm::vec2 lo(std::numeric_limits<f32>::max());
  glm::vec2 hi(std::numeric_limits<f32>::lowest());
  if (const std::optional<Box> outline = outline_box(centre, radius)) {
    // What rounding may take from the outline is given back.
    const glm::vec2 grow = 1e-5f * (glm::abs(outline->lo) + glm::abs(outline->hi)) + 1e-6f;
    lo = outline->lo - grow;
    hi = outline->hi + grow;
  } else {
    // The box around the ball holds it, so the box of its projected corners holds the ball's.
    for (int corner = 0; corner < 8; ++corner) {
      const glm::vec3 p = centre + glm::vec3(corner & 1 ? radius : -radius, corner & 2 ? radius : -radius,
                                             corner & 4 ? radius : -radius);
      const glm::vec4 clip = view_projection_ * glm::vec4(p, 1.0f);
      if (!(clip.w > 1e-6f)) return std::nullopt;
      const glm::vec2 ndc = glm::vec2(clip) / clip.w;
      lo = glm::min(lo, ndc);
      hi = glm::max(hi, ndc);
    }
  }
  if (!std::isfinite(lo.x + lo.y + hi.x + hi.y)) return std::nullopt;
  if (!(hi.x >= -1.0f && hi.y >= -1.0f && lo.x <= 1.0f && lo.y <= 1.0f)) return std::nullopt;
  return Box{glm::clamp(lo, -1.0f, 1.0f), glm::clamp(hi, -1.0f, 1.0f)};
}

bool ClusterOcclusion::behind(const std::vector<f32>& depth, const Cells& cells, glm::vec3 centre, f32 radius) const {
  const f32 reach = perspective_ ? glm::distance(centre, eye_) : glm::dot(centre - eye_, forward_);
  const f32 nearest = reach - radius;
  // A ball the near plane may cut is open towards the eye.
  if (!(nearest > near_reach_) || !std::isfinite(reach)) return false;
  // What rounding may take from the surfaces' distances and the ball's distances to the cells'
  // sides is given back.
  const f32 margin = 1e-4f * (1.0f + reach + radius);
  const f32 slack = 1e-4f * (1.0f + reach + radius);
  // How far the centre lies beyond the side of each column and row of the cells that it lies
  // outside of, and that side's outward normal; the grid's own edges hold every ball's outline.
  struct Side {
    f32 beyond = 0.0f;
    glm::vec3 normal{0.0f};
  };
  const glm::vec4 at(centre, 1.0f);
  const auto outside = [&](const std::vector<glm::vec4>& planes, usize i) {
    Side side;
    if (i > 0 && -glm::dot(planes[i], at) > side.beyond) side = {-glm::dot(planes[i], at), -glm::vec3(planes[i])};
    if (i + 1 < kCells && glm::dot(planes[i + 1], at) > side.beyond)
      side = {glm::dot(planes[i + 1], at), glm::vec3(planes[i + 1])};
    return side;
  };
  std::array<Side, kCells> across{};
  std::array<Side, kCells> up{};
  for (usize x = cells.x0; x <= cells.x1; ++x) across[x] = outside(columns_, x);
  for (usize y = cells.y0; y <= cells.y1; ++y) up[y] = outside(rows_, y);
  // The distance from the centre to the part of space within both a column's and a row's sides,
  // which holds every ray through their cell: past the two sides' edge it is the distance to
  // that edge, else to the farther side.
  const auto off_cell = [&](const Side& a, const Side& b) {
    const f32 far_side = std::max(a.beyond, b.beyond);
    if (!(a.beyond > 0.0f && b.beyond > 0.0f)) return far_side;
    const f32 c = glm::dot(a.normal, b.normal);
    const f32 sine2 = 1.0f - c * c;
    if (!(sine2 > 1e-3f)) return far_side;
    if (!(a.beyond > c * b.beyond && b.beyond > c * a.beyond)) return far_side;
    const f32 edge2 = (a.beyond * a.beyond + b.beyond * b.beyond - 2.0f * c * a.beyond * b.beyond) / sine2;
    return std::max(far_side, std::sqrt(std::max(edge2, 0.0f)));
  };
  const f32 r2 = radius * radius;
  for (usize y = cells.y0; y <= cells.y1; ++y) {
    for (usize x = cells.x0; x <= cells.x1; ++x) {
      const f32 surface = depth[y * kCells + x] + margin;
      // No ray meets the ball nearer than its nearest point.
      if (surface < nearest) continue;
      const f32 off = off_cell(across[x], up[y]) - slack;
      if (off >= radius) continue;
      if (!(off > 0.0f)) return false;
      // Along a ray passing `off` from the centre, the ball begins where the ray, as far as its
      // foot nearest the centre, less the half chord; the farther the ray passes, the later.
      const f32 off2 = off * off;
      const f32 foot = perspective_ ? std::sqrt(std::max(reach * reach - off2, 0.0f)) : reach;
      if (!(surface < foot - std::sqrt(r2 - off2))) return false;
    }
  }
  return true;
}

void ClusterOcclusion::fill(std::vector<f32>& depth, const Ball& ball) const {
  using cluster_occlusion_cpp::kFar;
  // A ball the near plane may cut is open towards the eye.
  if (!(nearest(ball.centre, ball.radius) > near_reach_)) return;
  const std::optional<Cells> cells = footprint(ball.centre, ball.radius);
  if (!cells) return;
  const usize w = cells->x1 - cells->x0 + 2;
  const usize h = cells->y1 - cells->y0 + 2;
  // Where each corner's ray enters the ball; the nearer surface along the rays within a cell is
  // farthest at one of its corners (the entry grows with the angle or offset from the centre),
  // and a cell whose corners all meet the ball lies within its convex outline.
  std::vector<f32> entry(w * h, kFar);
  const f32 r2 = ball.radius * ball.radius;
  for (usize y = 0; y < h; ++y) {
    for (usize x = 0; x < w; ++x) {
      const Ray& ray = corners_[(cells->y0 + y) * (kCells + 1) + cells->x0 + x];
      const glm::vec3 to = ball.centre - ray.origin;
      const f32 b = glm::dot(to, ray.direction);
      const f32 d = r2 - (glm::dot(to, to) - b * b);
      if (!(d >= 0.0f)) continue;
      const f32 s = b - std::sqrt(d);
      if (s > 0.0f) entry[y * w + x] = s;
    }
  }
  for (usize y = 0; y + 1 < h; ++y) {
    for (usize x = 0; x + 1 < w; ++x) {
      const f32 farthest = std::max({entry[y * w + x], entry[y * w + x + 1], entry[(y + 1) * w + x],
                                     entry[(y + 1) * w + x + 1]});
      f32& cell = depth[(cells->y0 + y) * kCells + cells->x0 + x];
      cell = std::min(cell, farthest);
    }
  }
}

std::vector<std::vector<bool>> ClusterOcclusion::seen() {
  using cluster_occlusion_cpp::kFar;
  std::vector<std::vector<bool>> out;
  out.reserve(candidates_.size());
  for (const Candidate& c : candidates_) out.emplace_back(c.clusters.size(), true);
  // The grid's rays only for a view that met clusters.
  if (candidates_.empty()) return out;
  // Nearest first: a body can hide only what lies wholly beyond its own nearest point.
  struct Item {
    f32 nearest;
    usize candidate;  // of candidates_, or candidates_.size() + i for solids_[i]
    usize cluster;
    std::optional<Box> box;  // of a cluster
  };
  std::vector<Item> items;
  // The grid spans only the part of the view the clusters and solids cover: a cloud far off or
  // small in a wide view (a sun's cascade) gets cells as fine as one that fills the view, fine
  // enough for its puffs to hide one another.
  std::optional<Box> covered;
  const auto cover = [&](const std::optional<Box>& box) {
    if (box) covered = covered ? Box{glm::min(covered->lo, box->lo), glm::max(covered->hi, box->hi)} : *box;
  };
  for (usize i = 0; i < solids_.size(); ++i) {
    items.push_back({0.0f, candidates_.size() + i, 0, std::nullopt});
    cover(ndc_box(solids_[i].centre, solids_[i].radius));
  }
  for (usize c = 0; c < candidates_.size(); ++c)
    for (usize k = 0; k < candidates_[c].clusters.size(); ++k) {
      const Cluster& cluster = candidates_[c].clusters[k];
      items.push_back({0.0f, c, k, ndc_box(cluster.centre, cluster.radius)});
      cover(items.back().box);
    }
  // Nothing in view: nothing to hide.
  if (!covered) return out;
  if (corners_.empty()) {
    grid_lo_ = covered->lo;
    grid_hi_ = glm::max(covered->hi, covered->lo + 1e-6f);
    prepare();
  }
  if (!usable_) return out;
  // Distances once the grid placed an orthographic view's eye.
  for (Item& item : items) {
    const bool solid = item.candidate >= candidates_.size();
    const glm::vec3 centre = solid ? solids_[item.candidate - candidates_.size()].centre
                                   : candidates_[item.candidate].clusters[item.cluster].centre;
    const f32 radius = solid ? solids_[item.candidate - candidates_.size()].radius
                             : candidates_[item.candidate].clusters[item.cluster].radius;
    item.nearest = nearest(centre, radius);
  }
  std::ranges::sort(items, {}, &Item::nearest);
  std::vector<f32> depth(kCells * kCells, kFar);
  for (const Item& item : items) {
    if (!std::isfinite(item.nearest)) continue;
    if (item.candidate >= candidates_.size()) {
      fill(depth, solids_[item.candidate - candidates_.size()]);
      continue;
    }
    const Cluster& cluster = candidates_[item.candidate].clusters[item.cluster];
    if (item.box) {
      if (behind(depth, cells_of(*item.box), cluster.centre, cluster.radius)) {
        out[item.candidate][item.cluster] = false;
        continue;
      }
    }
    if (cluster.solid_radius > 0.0f) fill(depth, {cluster.centre, cluster.solid_radius});
  }
  return out;
}

}  // namespace torvu
