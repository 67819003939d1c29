#pragma once

// How bots find their way: a grid of 1 m columns over the map, each holding the floors found in
// it from the top down (several under bridges, balconies and stairs), and distance fields over
// it toward named goals whose gradient is the way to walk. The grid is built once per client by
// casting rays into the map; per bot tick only `FlowField::sample` runs (one column scan).
#include <array>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "client/bot/nav_scene.hpp"
#include "game/scalars.hpp"

namespace varlen::client::bot {

using game::i32;
using game::u32;
using game::u8;
using game::usize;

// One floor of one column.
struct NavNode {
  f32 floor_y = 0.0f;
  bool walkable = false;
  // Metres to the nearest blocked edge (1.0 per orthogonal step, 1.4 per diagonal one); 2.5
  // when none is reachable; 0 for a node that is not walkable.
  f32 clearance = 0.0f;
  // Bit k: the neighbour in direction k is reached only over a step, not a slope.
  u8 riser_mask = 0;
  // Bit k: that step is low enough to jump and the space above it is free.
  u8 jump_mask = 0;

  friend bool operator==(const NavNode&, const NavNode&) = default;
};

struct NeighborOffset {
  i32 dc = 0;  // column step along x
  i32 dr = 0;  // row step along z
};

// The eight neighbour directions; bit k of the masks belongs to direction k. 0 to 3 are
// orthogonal, 4 to 7 diagonal.
inline constexpr std::array<NeighborOffset, 8> NEIGHBORS = {
    {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}}};
static_assert(NEIGHBORS.size() == 8, "NEIGHBORS has exactly 8 entries");
inline constexpr std::array<u8, 8> kOppositeNeighbor = {1, 0, 3, 2, 7, 6, 5, 4};

// The direction k of an offset; any other offset stops the program.
u8 neighbor_bit(i32 dc, i32 dr);

// How a bot leaves its node toward the goal (one byte on the wire of the tick's context).
enum class FlowAction : u8 { Walk = 0, Drop = 1, Jump = 2 };

// "Walk", "Drop", "Jump".
std::string_view flow_action_name(FlowAction action);

// Refusals of `NavGrid::build`. A grid without bounds may come with later markers, so the tick
// tries again; one that is too large stays too large.
enum class NavBuildError : u8 { NoBounds, TooLarge };

// The most columns a grid may have (2048 × 2048): a stray vertex far out must not make the
// build cast rays for hours and hold gigabytes of nodes.
inline constexpr usize kMaxNavColumns = 4'194'304;

// What the build found, as the statistics line reports it.
struct NavBuildStats {
  usize multilayer_columns = 0;
  usize walkable_nodes_before_prune = 0;
  usize walkable_nodes = 0;
  usize largest_component = 0;
  usize components_removed = 0;
  usize riser_edges = 0;
  usize jump_edges = 0;
  usize no_floor = 0;
  usize no_headroom = 0;
  usize wall_adjacent = 0;
  usize in_kill = 0;
  usize non_floor_hits = 0;
};

struct NodeLoc {
  usize col = 0;
  usize row = 0;
  usize level = 0;  // place in the column, 0 for the highest floor
  friend bool operator==(const NodeLoc&, const NodeLoc&) = default;
};

struct NavGrid {
  // Column by column; within a column the highest floor first, at most 6.
  std::vector<NavNode> nodes;
  // cols × rows + 1 entries: column c holds nodes[column_offsets[c] .. column_offsets[c + 1]].
  std::vector<u32> column_offsets;
  usize cols = 0;
  usize rows = 0;
  f32 origin_x = 0.0f;
  f32 origin_z = 0.0f;
  f32 cell_size = 1.0f;
  // The scanned box (the map's bounds padded), and the counts of the build.
  torvu::AxisAlignedBoundingBox bounds;
  NavBuildStats stats;

  // Scans the map. Logs the warning for a refusal and, at Info, the statistics line.
  static std::expected<NavGrid, NavBuildError> build(const NavScene& scene, const NavMarkers& markers);

  // The walkable node under a position: in its column the highest floor at most 0.5 m above the
  // position, else the lowest one above it; none off the grid or over no walkable node.
  std::optional<usize> node_at(glm::vec3 position) const;

  usize column_count() const { return cols * rows; }
  std::span<const NavNode> column(usize c) const {
    return {nodes.data() + column_offsets[c], nodes.data() + column_offsets[c + 1]};
  }
  // The "NavGrid sample stats: ..." line.
  std::string stats_line() const;
};

// The column (col, row) and level of a node.
NodeLoc node_loc(const NavGrid& grid, usize node);

// The largest climb of a step in direction k that still counts as a walk (1.19 cells, times √2
// diagonally).
f32 rise_limit(usize k, f32 cell_size);

// What one search did, for the benchmarks.
struct FlowSearchStats {
  usize queue_pushes = 0;
};

inline constexpr u32 kUnreachable = 0xFFFF'FFFFu;

// The field toward one goal; each list runs parallel to `NavGrid::nodes`.
struct FlowField {
  std::vector<u32> distances;   // path cost to the goal, `kUnreachable` when there is none
  std::vector<glm::vec3> flow;  // unit horizontal steering direction, or zero
  std::vector<FlowAction> action;

  static FlowField compute(const NavGrid& grid, glm::vec3 goal, FlowSearchStats* stats = nullptr);

  // Steering direction and step kind at a position; none off the grid, over no reachable node,
  // or where the field has no direction.
  std::optional<std::pair<glm::vec3, FlowAction>> sample(const NavGrid& grid, glm::vec3 position) const;
  // The distance of the node under a position, none off the grid or when unreachable.
  std::optional<u32> distance_at(const NavGrid& grid, glm::vec3 position) const;
};

// Fields by goal name: "red_spawn" and "blue_spawn" (toward the mean of that side's spawns, only
// when it has one) and "bomb_red_{i}", "bomb_blue_{i}" toward each bomb-site marker.
using FlowFieldCache = std::map<std::string, FlowField, std::less<>>;

// The mean of the points; the origin for none.
glm::vec3 marker_centroid(std::span<const glm::vec3> points);

FlowFieldCache compute_goal_fields(const NavGrid& grid, const NavMarkers& markers);

}  // namespace varlen::client::bot
