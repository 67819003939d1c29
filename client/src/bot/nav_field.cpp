/*
 * Builds a walking grid over a map by casting rays into its scene, then computes flow fields over
 * that grid that lead toward chosen goals. NavGrid::build finds the bounds, and GridBuilder fills
 * one shared NavGrid in four passes that must run in order: floors, risers, pruning, clearance.
 * FlowField::compute snaps a goal to a node, and FlowBuilder spreads costs outward from it, turns
 * them into directions and actions, then marks the run-ups of jumps. The same forward_step rule
 * judges steps in pruning, clearance and flow, so what counts as connected agrees between them. A
 * field's arrays run parallel to the grid's nodes, so a field is meaningful only with the grid it
 * was computed from.
 */
#include "client/bot/nav_field.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>
#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include "game/log.hpp"
#include "torvu-core/panic.hpp"

namespace varlen::client::bot {
namespace nav_field_detail {

using game::f64;
using game::i64;

constexpr const char* kTickTarget = "client::game_tick_loop";
constexpr const char* kNavTarget = "client::nav_field";

constexpr f32 kCellSize = 1.0f;
// Counts the nodes stored, walkable or not; surfaces rejected for their slope or for lack of
// headroom do not use up a slot.
constexpr usize kMaxNodesPerColumn = 6;
// Padding of the map's box: 2 m around in x and z, 3 m below and above.
constexpr f32 kPadXz = 2.0f;
constexpr f32 kPadY = 3.0f;
// A floor's surface normal must point at least this far up.
constexpr f32 kMinFloorNormalY = 0.5f;
// Room a standing player needs above a floor, and how far around it must be free of walls.
constexpr f32 kHeadroom = 1.7f;
// Just short of half a cell, so from a column's centre the wall rays stay inside that column.
constexpr f32 kWallReach = 0.45f;
constexpr f32 kWallRayHeight = 0.9f;
constexpr f32 kKillRayHeight = 1.9f;
constexpr f32 kKillRayLength = 2.0f;
// How far under a found floor the next downward ray starts, so that it does not hit the same
// surface again.
constexpr f32 kBelowFloor = 0.05f;
// A climb above this is a step (riser) unless the midpoint finds a slope; up to
// `kMaxJumpRise` it can be jumped.
constexpr f32 kRiserMin = 0.48f;
// Lower than the orthogonal rise limit of 1.19 m, so a riser between the two, say 1.1 m, is marked
// but cannot be jumped and blocks the way up.
constexpr f32 kMaxJumpRise = 1.0047539f;
// How far the ground midway between two columns may lie from their mean height and still count as
// a slope.
constexpr f32 kSlopeTolerance = 0.25f;
constexpr f32 kMaxDrop = 6.0f;
// Serves both as the clearance of nodes that no obstacle distance reaches and as the threshold
// below which narrow places are penalised, so open floor carries no penalty.
constexpr f32 kOpenClearance = 2.5f;
constexpr f32 kDiagonal = 0.70710677f;

// The diagonals are scaled to unit length so that the reach is the same in all eight directions.
constexpr std::array<glm::vec3, 8> kWallRays = {{{1.0f, 0.0f, 0.0f},
                                                 {-1.0f, 0.0f, 0.0f},
                                                 {0.0f, 0.0f, 1.0f},
                                                 {0.0f, 0.0f, -1.0f},
                                                 {kDiagonal, 0.0f, kDiagonal},
                                                 {kDiagonal, 0.0f, -kDiagonal},
                                                 {-kDiagonal, 0.0f, kDiagonal},
                                                 {-kDiagonal, 0.0f, -kDiagonal}}};
constexpr glm::vec3 kDown{0.0f, -1.0f, 0.0f};
constexpr glm::vec3 kUp{0.0f, 1.0f, 0.0f};

// Relies on the neighbour table listing the four orthogonal directions first, as 0 to 3, and the
// diagonals after them.
bool is_diagonal(usize k) { return k >= 4; }

// Compares before adding, so the sum cannot wrap round to a small cost that would look like a
// short way.
u32 sat_add(u32 a, u32 b) { return a > kUnreachable - b ? kUnreachable : a + b; }

enum class StepKind : u8 { Walk, Drop, Jump, Blocked };

// Costs are in tenths of a cell: 10 for a straight walk and 14 for a diagonal one, close to 10
// times the square root of two. A straight jump costs 20, as much as two walked cells, so a detour
// by one extra cell ties with it.
u32 step_cost(StepKind kind, usize k) {
  const bool diagonal = is_diagonal(k);
  switch (kind) {
    case StepKind::Walk:
      return diagonal ? 14 : 10;
    case StepKind::Drop:
      return diagonal ? 17 : 12;
    case StepKind::Jump:
      return diagonal ? 28 : 20;
    case StepKind::Blocked:
      break;
  }
  return kUnreachable;
}

// Blocked would come out as Walk here; best_step drops blocked steps before their kind gets this
// far.
FlowAction action_of(StepKind kind) {
  switch (kind) {
    case StepKind::Drop:
      return FlowAction::Drop;
    case StepKind::Jump:
      return FlowAction::Jump;
    default:
      return FlowAction::Walk;
  }
}

// The forward rule: from n in direction k onto m.
StepKind forward_step(const NavNode& n, const NavNode& m, usize k, f32 lim) {
  // The rule depends on the direction of travel. With a straight limit of 1.19 m, a rise of 0.9 m
  // is a Jump or Blocked where the riser bit is set, and a Walk where it is not. Going down the
  // same 0.9 m is a Walk, going down 3 m is a Drop, and going up 3 m or down 7 m is Blocked.
  const f32 rise = m.floor_y - n.floor_y;
  const u8 bit = static_cast<u8>(1u << k);
  if (rise > kRiserMin && rise <= lim && (n.riser_mask & bit) != 0)
    return (n.jump_mask & bit) != 0 ? StepKind::Jump : StepKind::Blocked;
  // Must come after the riser test, since a marked riser also lies within the limit and would
  // otherwise pass as a walk.
  if (std::abs(rise) <= lim) return StepKind::Walk;
  if (rise >= -kMaxDrop && rise < 0.0f) return StepKind::Drop;
  return StepKind::Blocked;
}

// Two walkable nodes of neighbouring columns belong together when either can step onto the other.
bool linked(const NavNode& n, const NavNode& m, usize k) {
  // Uses the constant cell size, which build also stores in the grid, so this limit equals the one
  // the flow search derives from the grid.
  const f32 lim = rise_limit(k, kCellSize);
  return forward_step(n, m, k, lim) != StepKind::Blocked ||
         forward_step(m, n, kOppositeNeighbor[k], lim) != StepKind::Blocked;
}

// A grid being walked: column arithmetic shared by the build passes and the flow search.
struct GridWalk {
  // A reference, so walkability and masks changed by a pass are seen at once by the walk it holds.
  const NavGrid& grid;

  // Works in signed numbers because stepping left from column 0 or up from row 0 would wrap in an
  // unsigned type. Gives nothing past the grid's edge.
  std::optional<usize> neighbour_column(usize c, usize k) const {
    const i64 col = static_cast<i64>(c % grid.cols) + NEIGHBORS[k].dc;
    const i64 row = static_cast<i64>(c / grid.cols) + NEIGHBORS[k].dr;
    if (col < 0 || row < 0 || col >= static_cast<i64>(grid.cols) || row >= static_cast<i64>(grid.rows))
      return std::nullopt;
    return static_cast<usize>(row) * grid.cols + static_cast<usize>(col);
  }
  // The nodes of all columns lie in one array, and column c owns the range from its offset up to
  // the next column's offset; equal offsets mean an empty column.
  usize begin(usize c) const { return grid.column_offsets[c]; }
  usize end(usize c) const { return grid.column_offsets[c + 1]; }

  // A diagonal is considered only past a corner with a walkable floor near `y` in one of the two
  // orthogonal columns beside both.
  bool corner_open(usize c, usize k, f32 y) const {
    if (!is_diagonal(k)) return true;
    const f32 near = kOrthogonalRise * grid.cell_size;
    const i64 col = static_cast<i64>(c % grid.cols);
    const i64 row = static_cast<i64>(c / grid.cols);
    const auto side_has_floor = [&](i64 sc, i64 sr) {
      if (sc < 0 || sr < 0 || sc >= static_cast<i64>(grid.cols) || sr >= static_cast<i64>(grid.rows))
        return false;
      const usize s = static_cast<usize>(sr) * grid.cols + static_cast<usize>(sc);
      for (usize i = begin(s); i < end(s); ++i)
        if (grid.nodes[i].walkable && std::abs(grid.nodes[i].floor_y - y) <= near) return true;
      return false;
    };
    // The two side columns share either the row or the column of the start. For a diagonal of +1,
    // +1 these are the one at +1, 0 and the one at 0, +1; one good floor among them is enough.
    return side_has_floor(col + NEIGHBORS[k].dc, row) || side_has_floor(col, row + NEIGHBORS[k].dr);
  }

  static constexpr f32 kOrthogonalRise = 1.19f;
};

// Which column each node lies in, for the passes that walk nodes rather than columns.
std::vector<u32> column_of_nodes(const NavGrid& grid) {
  std::vector<u32> column(grid.nodes.size());
  for (usize c = 0; c < grid.column_count(); ++c)
    for (u32 i = grid.column_offsets[c]; i < grid.column_offsets[c + 1]; ++i) column[i] = static_cast<u32>(c);
  return column;
}

// ---- Building ---------------------------------------------------------------------------------

bool box_is_finite(const torvu::AxisAlignedBoundingBox& box) {
  return std::isfinite(box.min.x) && std::isfinite(box.min.y) && std::isfinite(box.min.z) &&
         std::isfinite(box.max.x) && std::isfinite(box.max.y) && std::isfinite(box.max.z);
}

// Grown from nothing: the corners stay infinite until a box or point is added.
struct Bounds {
  // The inverted start values let the first box or point replace both corners without a special
  // case.
  glm::vec3 min{std::numeric_limits<f32>::infinity()};
  glm::vec3 max{-std::numeric_limits<f32>::infinity()};
  void add(glm::vec3 lo, glm::vec3 hi) {
    min = glm::min(min, lo);
    max = glm::max(max, hi);
  }
  bool empty() const { return !box_is_finite(torvu::AxisAlignedBoundingBox::from_min_max(min, max)); }
};

// Solid meshes decide the box where at least one of them is finite; the markers are a fallback and
// are not merged in. Non-finite boxes are skipped because a single one would spoil the whole
// extent.
std::optional<Bounds> map_bounds(const NavScene& scene, const NavMarkers& markers) {
  std::vector<torvu::AxisAlignedBoundingBox> boxes;
  scene.collect_solid_mesh_boxes(boxes);
  Bounds bounds;
  for (const auto& box : boxes)
    if (box_is_finite(box)) bounds.add(box.min, box.max);
  if (!bounds.empty()) return bounds;
  for (const auto* list : {&markers.spawns_red, &markers.spawns_blue, &markers.bomb_zone_red_positions,
                           &markers.bomb_zone_blue_positions})
    for (const glm::vec3& p : *list) bounds.add(p, p);
  if (!bounds.empty()) return bounds;
  return std::nullopt;
}

// The order of the passes matters. Risers are sought between nodes the scan found walkable,
// pruning needs the riser and jump masks to judge links, and clearance must see the walkability
// that pruning leaves. Nodes are appended in scan alone; later passes change them in place, so
// indices and offsets stay valid.
class GridBuilder {
 public:
  GridBuilder(const NavScene& scene, NavGrid& grid) : scene_(scene), grid_(grid) {}

  void scan() {
    // Starts half a metre outside the box, which build has already padded, so the topmost surface
    // lies below the first ray's origin.
    const f32 top = grid_.bounds.max.y + 0.5f;
    const f32 bottom = grid_.bounds.min.y - 0.5f;
    const bool kill_zone = scene_.has_kill_zone();
    NavBuildStats& s = grid_.stats;
    grid_.column_offsets.reserve(grid_.column_count() + 1);
    // The leading zero gives the array one entry more than there are columns, which lets the last
    // column's end be read like the others.
    grid_.column_offsets.push_back(0);
    for (usize row = 0; row < grid_.rows; ++row) {
      for (usize col = 0; col < grid_.cols; ++col) {
        const f32 x = grid_.origin_x + (static_cast<f32>(col) + 0.5f) * grid_.cell_size;
        const f32 z = grid_.origin_z + (static_cast<f32>(row) + 0.5f) * grid_.cell_size;
        const usize first = grid_.nodes.size();
        f32 h = top;
        // Walks down through the layers of one column. With floors at 3 and 0, the first ray finds
        // 3, the next starts at 2.95 and finds 0. The nodes of a column are therefore stored from
        // the highest floor to the lowest.
        while (h > bottom && grid_.nodes.size() - first < kMaxNodesPerColumn) {
          const auto floor = scene_.cast_ray({x, h, z}, kDown, h - bottom);
          if (!floor) break;
          const f32 y = h - floor->distance;
          // Has to move down before the rejections below, since their continue would otherwise
          // cast the same ray again and never get past the surface.
          h = y - kBelowFloor;
          if (floor->normal.y < kMinFloorNormalY) {
            ++s.non_floor_hits;
            continue;
          }
          // Starts 0.1 m above the floor so as not to hit it, which makes the free height needed
          // 1.8 m above the floor.
          if (scene_.cast_ray({x, y + 0.1f, z}, kUp, kHeadroom)) {
            ++s.no_headroom;
            continue;
          }
          NavNode node;
          node.floor_y = y;
          node.walkable = true;
          for (const glm::vec3& d : kWallRays) {
            if (scene_.cast_ray({x, y + kWallRayHeight, z}, d, kWallReach)) {
              // A floor too close to a wall is still stored, only as not walkable, so it counts
              // toward the column's limit and shows in the node total.
              node.walkable = false;
              ++s.wall_adjacent;
              break;
            }
          }
          if (node.walkable && kill_zone &&
              scene_.ray_hits_kill_zone({x, y + kKillRayHeight, z}, kDown, kKillRayLength)) {
            // The ray runs from 1.9 m above the floor to 0.1 m below it, so a kill zone lying
            // flush with the floor is met as well.
            node.walkable = false;
            ++s.in_kill;
          }
          grid_.nodes.push_back(node);
        }
        const usize found = grid_.nodes.size() - first;
        // Also counts columns where surfaces were hit but each was rejected, not just columns with
        // nothing beneath them.
        if (found == 0) ++s.no_floor;
        if (found > 1) ++s.multilayer_columns;
        // Checked before the narrowing cast below, because offsets and the queues of later passes
        // hold node indices as u32.
        if (grid_.nodes.size() > std::numeric_limits<u32>::max())
          torvu::panic("nav grid node count overflows u32");
        grid_.column_offsets.push_back(static_cast<u32>(grid_.nodes.size()));
      }
    }
  }

  // Looks from each walkable node up to its neighbours and sets a riser bit where the climb is a
  // sharp step and not a slope, and a jump bit where that step can be jumped. The bits belong to
  // the lower node and are kept per direction, not per target node.
  void mark_risers() {
    const GridWalk walk{grid_};
    NavBuildStats& s = grid_.stats;
    for (usize c = 0; c < grid_.column_count(); ++c) {
      const glm::vec2 centre = column_centre(c);
      for (usize i = walk.begin(c); i < walk.end(c); ++i) {
        NavNode& n = grid_.nodes[i];
        if (!n.walkable) continue;
        const f32 y = n.floor_y;
        for (usize k = 0; k < 8; ++k) {
          const auto nc = walk.neighbour_column(c, k);
          if (!nc) continue;
          const f32 lim = rise_limit(k, kCellSize);
          // The lowest floor that counts as a climb stands for the whole direction, even if the
          // neighbouring column has several in range.
          std::optional<f32> step;
          for (usize j = walk.begin(*nc); j < walk.end(*nc); ++j) {
            const NavNode& m = grid_.nodes[j];
            const f32 rise = m.floor_y - y;
            if (m.walkable && rise > kRiserMin && rise <= lim && (!step || m.floor_y < *step))
              step = m.floor_y;
          }
          if (!step) continue;
          const f32 t = *step;
          const glm::vec2 mid = (centre + column_centre(*nc)) * 0.5f;
          const f32 start = t + 0.5f;
          // Probes the ground halfway between the columns, from 0.5 m above the upper floor to 0.3
          // m below the lower one. For floors at 0 and 0.8 the mean is 0.4: a ramp is hit near 0.4
          // and passes as a slope, while a step is hit at 0 or 0.8, which is 0.4 off and beyond
          // the tolerance. A ray that hits nothing leaves the edge a riser.
          if (const auto ground = scene_.cast_ray({mid.x, start, mid.y}, kDown, start - (y - 0.3f))) {
            if (std::abs((start - ground->distance) - (y + t) * 0.5f) <= kSlopeTolerance) continue;
          }
          const u8 bit = static_cast<u8>(1u << k);
          n.riser_mask |= bit;
          ++s.riser_edges;
          // The ceiling is tested above the lower floor, where the jump starts, and must leave
          // standing room at the height of the upper floor.
          if (t - y <= kMaxJumpRise &&
              !scene_.cast_ray({centre.x, y + 0.1f, centre.y}, kUp, (t - y) + kHeadroom)) {
            n.jump_mask |= bit;
            ++s.jump_edges;
          }
        }
      }
    }
  }

  // Keeps the largest connected group of walkable nodes and makes the rest unwalkable, so goals
  // and positions do not snap to islands such as roofs. Links count when either direction works,
  // so a ledge one can merely drop from stays in the group.
  void prune() {
    const GridWalk walk{grid_};
    const std::vector<u32> column = column_of_nodes(grid_);
    constexpr u32 kNoLabel = kUnreachable;
    std::vector<u32> label(grid_.nodes.size(), kNoLabel);
    std::vector<usize> sizes;
    std::vector<u32> queue;
    queue.reserve(grid_.nodes.size());
    for (usize start = 0; start < grid_.nodes.size(); ++start) {
      if (!grid_.nodes[start].walkable || label[start] != kNoLabel) continue;
      const u32 id = static_cast<u32>(sizes.size());
      sizes.push_back(0);
      queue.clear();
      queue.push_back(static_cast<u32>(start));
      label[start] = id;
      for (usize head = 0; head < queue.size(); ++head) {
        const u32 u = queue[head];
        ++sizes[id];
        const NavNode& n = grid_.nodes[u];
        for (usize k = 0; k < 8; ++k) {
          const auto nc = walk.neighbour_column(column[u], k);
          if (!nc || !walk.corner_open(column[u], k, n.floor_y)) continue;
          for (usize j = walk.begin(*nc); j < walk.end(*nc); ++j) {
            const NavNode& m = grid_.nodes[j];
            if (!m.walkable || label[j] != kNoLabel || !linked(n, m, k)) continue;
            // Labelled when queued, not when taken out, so a node enters the queue once and the
            // reserved size is enough.
            label[j] = id;
            queue.push_back(static_cast<u32>(j));
          }
        }
      }
    }
    NavBuildStats& s = grid_.stats;
    s.walkable_nodes_before_prune = 0;
    for (const NavNode& n : grid_.nodes) s.walkable_nodes_before_prune += n.walkable ? 1 : 0;
    u32 best = kNoLabel;
    // With groups of equal size the later one wins. If nothing is walkable, best stays unset and
    // the largest size is reported as 0.
    for (u32 id = 0; id < sizes.size(); ++id)
      if (best == kNoLabel || sizes[id] >= sizes[best]) best = id;
    s.largest_component = best == kNoLabel ? 0 : sizes[best];
    for (usize i = 0; i < grid_.nodes.size(); ++i) {
      if (grid_.nodes[i].walkable && label[i] != best) {
        grid_.nodes[i].walkable = false;
        // Counts nodes taken out, not groups, which is why the subtraction below gives the
        // walkable nodes that remain.
        ++s.components_removed;
      }
    }
    s.walkable_nodes = s.walkable_nodes_before_prune - s.components_removed;
  }

  // Gives each walkable node its rough distance in cells to the nearest obstacle or edge, by
  // spreading outward from the nodes beside one in the same 10 and 14 steps as walking costs.
  void compute_clearance() {
    const GridWalk walk{grid_};
    const std::vector<u32> column = column_of_nodes(grid_);
    std::vector<u32> value(grid_.nodes.size(), kUnreachable);
    std::vector<u32> queue;
    for (usize i = 0; i < grid_.nodes.size(); ++i) {
      const NavNode& n = grid_.nodes[i];
      if (!n.walkable) continue;
      u32 seed = kUnreachable;
      for (usize k = 0; k < 8; ++k) {
        const auto nc = walk.neighbour_column(column[i], k);
        // A direction is blocked when it leaves the grid or when its column has no walkable node
        // linked to this one. A node blocked in a straight direction starts at 10, one blocked
        // only diagonally at 14.
        bool blocked = true;
        if (nc)
          for (usize j = walk.begin(*nc); j < walk.end(*nc) && blocked; ++j)
            blocked = !(grid_.nodes[j].walkable && linked(n, grid_.nodes[j], k));
        if (blocked) seed = std::min(seed, is_diagonal(k) ? 14u : 10u);
      }
      if (seed != kUnreachable) {
        value[i] = seed;
        queue.push_back(static_cast<u32>(i));
      }
    }
    for (usize head = 0; head < queue.size(); ++head) {
      const u32 u = queue[head];
      const NavNode& n = grid_.nodes[u];
      for (usize k = 0; k < 8; ++k) {
        const auto nc = walk.neighbour_column(column[u], k);
        if (!nc) continue;
        const f32 lim = rise_limit(k, kCellSize);
        const u8 bit = static_cast<u8>(1u << k);
        const u32 next = sat_add(value[u], is_diagonal(k) ? 14u : 10u);
        // Spreads across steps within the rise limit and does not climb a marked riser. A node may
        // be queued again when a shorter value turns up, and it stops once nothing improves.
        for (usize j = walk.begin(*nc); j < walk.end(*nc); ++j) {
          const NavNode& m = grid_.nodes[j];
          if (!m.walkable) continue;
          const f32 rise = m.floor_y - n.floor_y;
          const bool riser = rise > kRiserMin && rise <= lim && (n.riser_mask & bit) != 0;
          if (std::abs(rise) > lim || riser || next >= value[j]) continue;
          value[j] = next;
          queue.push_back(static_cast<u32>(j));
        }
      }
    }
    for (usize i = 0; i < grid_.nodes.size(); ++i) {
      NavNode& n = grid_.nodes[i];
      if (!n.walkable) continue;
      // Back from tenths to cells: a node at an edge gets 1.0, the next one inward 2.0. Where the
      // spread never arrived, the place counts as open.
      n.clearance = value[i] == kUnreachable ? kOpenClearance : static_cast<f32>(value[i]) / 10.0f;
    }
  }

 private:
  glm::vec2 column_centre(usize c) const {
    return {grid_.origin_x + (static_cast<f32>(c % grid_.cols) + 0.5f) * grid_.cell_size,
            grid_.origin_z + (static_cast<f32>(c / grid_.cols) + 0.5f) * grid_.cell_size};
  }

  // Both are references, so the scene and the grid must outlive the builder.
  const NavScene& scene_;
  NavGrid& grid_;
};

// The passes that fill one goal's field over a built grid, in order: the distances, each node's
// direction and step, the jumps' run-ups.
class FlowBuilder {
 public:
  FlowBuilder(const NavGrid& grid, FlowField& field)
      : grid_(grid),
        field_(field),
        walk_{grid},
        column_(column_of_nodes(grid)),
        next_node_(grid.nodes.size(), kNoNext) {}

  // Label-correcting search from the goal outward; returns how many nodes were queued. A distance
  // is the cost of the way from a node to the goal, so each step is judged as the bot would take
  // it: from the node farther from the goal onto the nearer one. (Judged the other way round, the
  // floor below a ledge near the goal got a short distance through a drop it cannot climb, and
  // bots walked into the ledge.)
  usize spread_from(usize start) {
    // Penalties are charged to the node a step leaves from, so crossing a narrow node costs extra
    // whichever step follows.
    const std::vector<u32> penalty = narrow_penalties();
    std::vector<u32> queue;
    queue.reserve(grid_.nodes.size());
    // Relies on the distances being filled with kUnreachable beforehand; the goal's zero is what
    // the other distances grow from.
    field_.distances[start] = 0;
    queue.push_back(static_cast<u32>(start));
    for (usize head = 0; head < queue.size(); ++head) {
      const u32 u = queue[head];
      const NavNode& n = grid_.nodes[u];
      if (!n.walkable) continue;
      for (usize k = 0; k < 8; ++k) {
        const auto nc = walk_.neighbour_column(column_[u], k);
        if (!nc || !walk_.corner_open(column_[u], k, n.floor_y)) continue;
        const std::optional<Arrival> from = nearest_arrival(n, *nc, k);
        if (!from) continue;
        const u32 next = sat_add(sat_add(field_.distances[u], from->cost), penalty[from->node]);
        // A strict comparison, so a node is queued again only for a real improvement and the
        // search comes to an end.
        if (next < field_.distances[from->node]) {
          field_.distances[from->node] = next;
          queue.push_back(static_cast<u32>(from->node));
        }
      }
    }
    return queue.size();
  }

  // Every reached node's steering direction (down the distances' gradient, else toward its best
  // step) and the kind of its best step.
  void steer() {
    // Needs the final distances, since both the gradient and the best step compare neighbours. The
    // direction may come from the gradient while the action comes from the best step, so the two
    // need not refer to the same neighbour.
    for (usize i = 0; i < grid_.nodes.size(); ++i) {
      const NavNode& n = grid_.nodes[i];
      if (!n.walkable || field_.distances[i] == kUnreachable) continue;
      const std::optional<glm::vec3> downhill = gradient_direction(i);
      if (downhill) field_.flow[i] = *downhill;
      const std::optional<BestStep> step = best_step(i);
      if (!step) continue;
      // Kept for announce_jumps, which has to know where each walk lands.
      next_node_[i] = step->node;
      field_.action[i] = action_of(step->kind);
      if (!downhill) {
        const NeighborOffset d = NEIGHBORS[step->direction];
        field_.flow[i] = glm::normalize(glm::vec3(static_cast<f32>(d.dc), 0.0f, static_cast<f32>(d.dr)));
      }
    }
  }

  // One node early: a walk onto a node that must jump becomes the jump's run-up.
  void announce_jumps() {
    // Reads from a copy so that a jump is announced one node back and no farther. For A to B to C
    // with a jump at C, B becomes a jump; without the copy A could follow in the same pass.
    const std::vector<FlowAction> before = field_.action;
    for (usize i = 0; i < before.size(); ++i)
      if (before[i] == FlowAction::Walk && next_node_[i] != kNoNext && before[next_node_[i]] == FlowAction::Jump)
        field_.action[i] = FlowAction::Jump;
  }

 private:
  static constexpr usize kNoNext = std::numeric_limits<usize>::max();

  // A node of a neighbouring column that can step onto the node being spread from, and that step's
  // cost.
  struct Arrival {
    usize node;
    u32 cost;
  };
  // A reached node's cheapest way on toward the goal: the direction, the node it lands on, the
  // kind of step.
  struct BestStep {
    usize direction;
    usize node;
    StepKind kind;
  };

  // Narrow places cost more, rising to 14 where a node's clearance is one cell.
  std::vector<u32> narrow_penalties() const {
    std::vector<u32> penalty(grid_.nodes.size(), 0);
    // With 1 m cells the span is 1.5: clearance 1.0 gives 14, 1.4 gives 10, 2.0 gives 5, and 2.5
    // or more gives 0. The lower bound of 0.01 keeps the division valid for large cells.
    const f32 span = std::max(kOpenClearance - grid_.cell_size, 0.01f);
    for (usize i = 0; i < grid_.nodes.size(); ++i) {
      const NavNode& n = grid_.nodes[i];
      if (n.walkable && n.clearance < kOpenClearance)
        penalty[i] =
            static_cast<u32>(std::round(std::clamp((kOpenClearance - n.clearance) / span, 0.0f, 1.0f) * 14.0f));
    }
    return penalty;
  }

  // Of column `c`, in direction `k` from `n`, the node nearest in height whose step onto `n` is not
  // blocked (the cheaper step between two as near).
  std::optional<Arrival> nearest_arrival(const NavNode& n, usize c, usize k) const {
    const f32 lim = rise_limit(k, grid_.cell_size);
    std::optional<Arrival> best;
    f32 best_near = 0.0f;
    for (usize j = walk_.begin(c); j < walk_.end(c); ++j) {
      const NavNode& m = grid_.nodes[j];
      if (!m.walkable) continue;
      // The step is judged from the neighbour onto n, hence the opposite direction. For n at the
      // foot of a 3 m ledge, a node on top arrives by a Drop at cost 12; for n on top, the node at
      // the foot is Blocked.
      const StepKind kind = forward_step(m, n, kOppositeNeighbor[k], lim);
      if (kind == StepKind::Blocked) continue;
      const f32 near = std::abs(m.floor_y - n.floor_y);
      const u32 cost = step_cost(kind, k);
      if (!best || near < best_near || (near == best_near && cost < best->cost)) {
        best = Arrival{j, cost};
        best_near = near;
      }
    }
    return best;
  }

  // The distance of the reached node in direction `k` that node `i` can step onto, nearest in
  // height; `i`'s own where there is none.
  u32 distance_toward(usize i, usize k) const {
    const NavNode& n = grid_.nodes[i];
    const u32 own = field_.distances[i];
    const auto nc = walk_.neighbour_column(column_[i], k);
    // Falling back to the node's own distance makes a missing side neutral: it neither pulls nor
    // pushes, and the other side alone decides that axis.
    if (!nc) return own;
    const f32 lim = rise_limit(k, grid_.cell_size);
    std::optional<usize> best;
    for (usize j = walk_.begin(*nc); j < walk_.end(*nc); ++j) {
      const NavNode& m = grid_.nodes[j];
      if (!m.walkable || field_.distances[j] == kUnreachable) continue;
      if (forward_step(n, m, k, lim) == StepKind::Blocked) continue;
      if (!best || std::abs(m.floor_y - n.floor_y) < std::abs(grid_.nodes[*best].floor_y - n.floor_y)) best = j;
    }
    return best ? field_.distances[*best] : own;
  }

  // Down the distances' gradient over the four orthogonal neighbours (+x, −x, +z, −z are
  // directions 1, 0, 3, 2); none where it is flat.
  std::optional<glm::vec3> gradient_direction(usize i) const {
    const auto signed_difference = [](u32 a, u32 b) {
      // Widened to signed 64 bits first, because subtracting a larger u32 from a smaller one would
      // wrap.
      return static_cast<f32>(static_cast<i64>(a) - static_cast<i64>(b));
    };
    const f32 gx = signed_difference(distance_toward(i, 1), distance_toward(i, 0)) / (2.0f * grid_.cell_size);
    const f32 gz = signed_difference(distance_toward(i, 3), distance_toward(i, 2)) / (2.0f * grid_.cell_size);
    const f32 g = std::sqrt(gx * gx + gz * gz);
    // The negated test also catches a NaN, so the division below does not run on one.
    if (!(g > 1e-6f)) return std::nullopt;
    // With 50 toward +x and 40 toward −x, the x gradient is 5 and the direction points to −x,
    // where the goal is nearer.
    return glm::vec3(-gx / g, 0.0f, -gz / g);
  }

  // The cheapest step on from node `i`, judging in each direction only the first reached node of
  // the column it can step onto.
  std::optional<BestStep> best_step(usize i) const {
    const NavNode& n = grid_.nodes[i];
    std::optional<BestStep> best;
    u32 best_total = kUnreachable;
    for (usize k = 0; k < 8; ++k) {
      const auto nc = walk_.neighbour_column(column_[i], k);
      if (!nc) continue;
      const f32 lim = rise_limit(k, grid_.cell_size);
      for (usize j = walk_.begin(*nc); j < walk_.end(*nc); ++j) {
        const NavNode& m = grid_.nodes[j];
        if (!m.walkable || field_.distances[j] == kUnreachable) continue;
        const StepKind kind = forward_step(n, m, k, lim);
        if (kind == StepKind::Blocked) continue;
        const u32 total = sat_add(field_.distances[j], step_cost(kind, k));
        // On equal totals the earlier direction is kept, which puts straight steps ahead of
        // diagonal ones.
        if (!best || total < best_total) {
          best_total = total;
          best = BestStep{k, j, kind};
        }
        // Ends the column after its first usable node. In a grid from build, columns run from top
        // to bottom, so this is the highest floor that can be stepped onto.
        break;
      }
    }
    return best;
  }

  const NavGrid& grid_;
  FlowField& field_;
  const GridWalk walk_;
  // Looked up once for all nodes, so that moving from a node to its neighbours needs no search
  // through the offsets.
  const std::vector<u32> column_;
  std::vector<usize> next_node_;
};

}  // namespace nav_field_detail

using namespace nav_field_detail;

// Returns the bit's position from 0 to 7, not the mask; the masks are tested with 1 shifted left
// by it. An offset outside the table, such as 0, 0, ends in a panic.
u8 neighbor_bit(i32 dc, i32 dr) {
  for (usize k = 0; k < NEIGHBORS.size(); ++k)
    if (NEIGHBORS[k].dc == dc && NEIGHBORS[k].dr == dr) return static_cast<u8>(k);
  torvu::panic("(dc, dr) must be one of the 8 NEIGHBORS offsets");
}

std::string_view flow_action_name(FlowAction action) {
  switch (action) {
    case FlowAction::Walk:
      return "Walk";
    case FlowAction::Drop:
      return "Drop";
    case FlowAction::Jump:
      return "Jump";
  }
  return "Walk";
}

// A diagonal covers more ground, so it may rise more at the same steepness: for 1 m cells 1.19 m
// straight and about 1.68 m diagonally.
f32 rise_limit(usize k, f32 cell_size) {
  const f32 orthogonal = GridWalk::kOrthogonalRise * cell_size;
  return is_diagonal(k) ? orthogonal * 1.4142135f : orthogonal;
}

// Fails with NoBounds where neither meshes nor markers give a finite box, and with TooLarge before
// any ray is cast. A 20 m wide map becomes 24 columns after padding, and a part cell at the far
// side is rounded up to a whole one.
std::expected<NavGrid, NavBuildError> NavGrid::build(const NavScene& scene, const NavMarkers& markers) {
  const std::optional<Bounds> found = map_bounds(scene, markers);
  if (!found) {
    VLOG_WARN(kTickTarget, "Nav grid skipped: no spawn / bomb markers to seed AABB");
    return std::unexpected(NavBuildError::NoBounds);
  }
  NavGrid grid;
  grid.bounds.min = found->min - glm::vec3(kPadXz, kPadY, kPadXz);
  grid.bounds.max = found->max + glm::vec3(kPadXz, kPadY, kPadXz);
  grid.origin_x = grid.bounds.min.x;
  grid.origin_z = grid.bounds.min.z;
  grid.cell_size = kCellSize;
  // In f64: a far-out vertex can make the counts too large for any integer.
  const f64 cols =
      std::max(std::ceil(static_cast<f64>(grid.bounds.max.x - grid.bounds.min.x) / kCellSize), 1.0);
  const f64 rows =
      std::max(std::ceil(static_cast<f64>(grid.bounds.max.z - grid.bounds.min.z) / kCellSize), 1.0);
  // Written as a negated comparison so that a NaN product is refused too, before the casts to
  // integers.
  if (!(cols * rows <= static_cast<f64>(kMaxNavColumns))) {
    VLOG_WARN(kTickTarget, "Nav grid skipped: {:.0f}×{:.0f} columns exceed the limit", cols, rows);
    return std::unexpected(NavBuildError::TooLarge);
  }
  grid.cols = static_cast<usize>(cols);
  grid.rows = static_cast<usize>(rows);

  GridBuilder builder(scene, grid);
  builder.scan();
  builder.mark_risers();
  builder.prune();
  builder.compute_clearance();
  // Asked first so that the line is not formatted when its level is off.
  if (game::log::enabled(game::log::Level::Info, kNavTarget))
    game::log::write(game::log::Level::Info, kNavTarget, grid.stats_line());
  return grid;
}

std::string NavGrid::stats_line() const {
  const NavBuildStats& s = stats;
  return fmt::format(
      "NavGrid sample stats: cols={}×{} columns={} multilayer_columns={} nodes={} "
      "walkable_nodes_before_prune={} "
      "walkable_nodes={} largest_component={} components_removed={} riser_edges={} jump_edges={} no_floor={} "
      "no_headroom={} wall_adjacent={} in_kill={} non_floor_hits={}",
      cols, rows, column_count(), s.multilayer_columns, nodes.size(), s.walkable_nodes_before_prune,
      s.walkable_nodes, s.largest_component, s.components_removed, s.riser_edges, s.jump_edges, s.no_floor,
      s.no_headroom, s.wall_adjacent, s.in_kill, s.non_floor_hits);
}

// Picks the highest walkable floor up to 0.5 m above the position, else the lowest one over it.
// With floors at 0 and 3, a height of 1 gives 0, 2.6 gives 3, and −2 gives 0. Nothing is returned
// off the grid or in a column without a walkable floor.
std::optional<usize> NavGrid::node_at(glm::vec3 position) const {
  const f32 dx = position.x - origin_x;
  const f32 dz = position.z - origin_z;
  if (dx < 0.0f || dz < 0.0f) return std::nullopt;
  // Truncation that saturates and reads NaN as 0.
  const auto cell = [this](f32 d) -> usize {
    const f32 v = d / cell_size;
    if (!(v >= 1.0f)) return 0;
    // Casting a value this large to an integer would be undefined; the maximum instead fails the
    // range check below.
    if (v >= 1.8446744e19f) return std::numeric_limits<usize>::max();
    return static_cast<usize>(v);
  };
  const usize col = cell(dx);
  const usize row = cell(dz);
  if (col >= cols || row >= rows) return std::nullopt;
  const usize c = row * cols + col;
  std::optional<usize> below, above;
  for (usize i = column_offsets[c]; i < column_offsets[c + 1]; ++i) {
    const NavNode& n = nodes[i];
    if (!n.walkable) continue;
    if (n.floor_y <= position.y + 0.5f) {
      if (!below || n.floor_y > nodes[*below].floor_y) below = i;
    } else if (!above || n.floor_y < nodes[*above].floor_y) {
      above = i;
    }
  }
  return below ? below : above;
}

NodeLoc node_loc(const NavGrid& grid, usize node) {
  // Finds the first offset beyond the node and steps back one, which also skips empty columns.
  // With offsets 0, 2, 2, 5, node 2 lies in column 2, not in the empty column 1. The node must be
  // a valid index.
  const auto it = std::upper_bound(grid.column_offsets.begin(), grid.column_offsets.end(), node);
  const usize c = static_cast<usize>(it - grid.column_offsets.begin()) - 1;
  return {c % grid.cols, c / grid.cols, node - grid.column_offsets[c]};
}

// ---- Flow fields --------------------------------------------------------------------------------

FlowField FlowField::compute(const NavGrid& grid, glm::vec3 goal, FlowSearchStats* stats) {
  FlowField field;
  const usize count = grid.nodes.size();
  field.distances.assign(count, kUnreachable);
  field.flow.assign(count, glm::vec3(0.0f));
  field.action.assign(count, FlowAction::Walk);
  const auto start = grid.node_at(goal);
  // A goal with no walkable floor in its column yields a field in which nothing is reachable, and
  // the search stats are left untouched.
  if (!start) return field;
  FlowBuilder builder(grid, field);
  const usize pushes = builder.spread_from(*start);
  if (stats != nullptr) stats->queue_pushes = pushes;
  builder.steer();
  builder.announce_jumps();
  return field;
}

std::optional<std::pair<glm::vec3, FlowAction>> FlowField::sample(const NavGrid& grid,
                                                                  glm::vec3 position) const {
  const auto i = grid.node_at(position);
  if (!i || distances[*i] == kUnreachable) return std::nullopt;
  const glm::vec3 f = flow[*i];
  // A zero direction means there is nowhere to steer, so it is reported like an unreached node and
  // the caller never gets a vector it cannot normalise.
  if (f.x * f.x + f.y * f.y + f.z * f.z < 1e-6f) return std::nullopt;
  return std::pair{f, action[*i]};
}

// The result is a cost, not metres: 10 for each straight walked cell, plus the dearer steps and
// the penalties for narrow places.
std::optional<u32> FlowField::distance_at(const NavGrid& grid, glm::vec3 position) const {
  const auto i = grid.node_at(position);
  if (!i || distances[*i] == kUnreachable) return std::nullopt;
  return distances[*i];
}

glm::vec3 marker_centroid(std::span<const glm::vec3> points) {
  glm::vec3 sum(0.0f);
  for (const glm::vec3& p : points) sum += p;
  // Dividing by at least 1 makes an empty list give the origin and not NaN; the callers here check
  // for emptiness first.
  return sum / static_cast<f32>(std::max<usize>(points.size(), 1));
}

// One field per spawn side, aimed at the middle of its markers, and one per bomb zone, keyed by
// its index in the list. A goal that cannot be placed on the grid still gets its entry, so finding
// a key does not mean the goal can be reached.
FlowFieldCache compute_goal_fields(const NavGrid& grid, const NavMarkers& markers) {
  FlowFieldCache cache;
  if (!markers.spawns_red.empty())
    cache.emplace("red_spawn", FlowField::compute(grid, marker_centroid(markers.spawns_red)));
  if (!markers.spawns_blue.empty())
    cache.emplace("blue_spawn", FlowField::compute(grid, marker_centroid(markers.spawns_blue)));
  for (usize i = 0; i < markers.bomb_zone_red_positions.size(); ++i)
    cache.emplace(fmt::format("bomb_red_{}", i),
                  FlowField::compute(grid, markers.bomb_zone_red_positions[i]));
  for (usize i = 0; i < markers.bomb_zone_blue_positions.size(); ++i)
    cache.emplace(fmt::format("bomb_blue_{}", i),
                  FlowField::compute(grid, markers.bomb_zone_blue_positions[i]));
  return cache;
}

}  // namespace varlen::client::bot
