#include "torvu-impl/physics/ray_tree.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <numeric>

#include <glm/common.hpp>

namespace torvu::physics {

namespace ray_tree_cpp {

constexpr u32 kLeafSize = 2;
constexpr u32 kBins = 12;
// Past this depth every split halves the items, which bounds the depth for any input.
constexpr u32 kMedianDepth = 24;
static_assert(kMedianDepth + 32 < RayTree::kMaxDepth);

RayBox empty_box() {
  constexpr f32 big = std::numeric_limits<f32>::max();
  return RayBox{glm::vec3(big), glm::vec3(-big)};
}

void grow(RayBox& box, const RayBox& other) {
  box.low = glm::min(box.low, other.low);
  box.high = glm::max(box.high, other.high);
}

f32 half_area(const RayBox& box) {
  const glm::vec3 d = glm::max(box.high - box.low, glm::vec3(0.0f));
  return d.x * d.y + d.y * d.z + d.z * d.x;
}

// The binary tree the build makes first: an inner node's first child follows it.
struct BinaryNode {
  RayBox box;
  // An inner node: its second child; a leaf: its first item slot.
  u32 next = 0;
  // 0 for an inner node.
  u32 count = 0;
};

struct TreeBuilder {
  std::span<const RayBox> boxes;
  std::vector<glm::vec3> centers;
  std::vector<BinaryNode>& nodes;
  std::vector<u32>& items;

  // Builds the node over items [first, last) and its subtree.
  void build(u32 first, u32 last, u32 depth) {
    const u32 index = static_cast<u32>(nodes.size());
    nodes.emplace_back();
    RayBox bounds = empty_box();
    RayBox center_bounds{glm::vec3(std::numeric_limits<f32>::max()), glm::vec3(-std::numeric_limits<f32>::max())};
    for (u32 i = first; i < last; ++i) {
      grow(bounds, boxes[items[i]]);
      center_bounds.low = glm::min(center_bounds.low, centers[items[i]]);
      center_bounds.high = glm::max(center_bounds.high, centers[items[i]]);
    }
    nodes[index].box = bounds;
    const u32 count = last - first;
    if (count <= kLeafSize) {
      nodes[index].next = first;
      nodes[index].count = count;
      return;
    }
    const u32 middle = split(first, last, depth, center_bounds);
    build(first, middle, depth + 1);
    nodes[index].next = static_cast<u32>(nodes.size());
    build(middle, last, depth + 1);
  }

  // Reorders items [first, last) into two non-empty runs and answers where the second begins.
  u32 split(u32 first, u32 last, u32 depth, const RayBox& center_bounds) {
    const glm::vec3 extent = center_bounds.high - center_bounds.low;
    int axis = extent.x >= extent.y && extent.x >= extent.z ? 0 : (extent.y >= extent.z ? 1 : 2);
    const u32 half = first + (last - first) / 2;
    const auto median = [&] {
      std::nth_element(items.begin() + first, items.begin() + half, items.begin() + last,
                       [&](u32 a, u32 b) { return centers[a][axis] < centers[b][axis]; });
      return half;
    };
    // All centres in one point: any halving is as good as another.
    if (!(extent[axis] > 0.0f)) return half;
    if (depth >= kMedianDepth) return median();

    // Binned surface-area split: the cut between bins with the least expected cost.
    std::array<RayBox, kBins> bin_boxes;
    bin_boxes.fill(empty_box());
    std::array<u32, kBins> bin_counts{};
    const f32 scale = static_cast<f32>(kBins) / extent[axis];
    const f32 low = center_bounds.low[axis];
    const auto bin_of = [&](u32 item) {
      const f32 at = (centers[item][axis] - low) * scale;
      return at > 0.0f ? static_cast<u32>(std::min(at, static_cast<f32>(kBins - 1))) : 0u;
    };
    for (u32 i = first; i < last; ++i) {
      const u32 bin = bin_of(items[i]);
      grow(bin_boxes[bin], boxes[items[i]]);
      ++bin_counts[bin];
    }
    std::array<f32, kBins> right_cost{};
    RayBox right = empty_box();
    u32 right_count = 0;
    for (u32 bin = kBins - 1; bin > 0; --bin) {
      grow(right, bin_boxes[bin]);
      right_count += bin_counts[bin];
      right_cost[bin] = half_area(right) * static_cast<f32>(right_count);
    }
    RayBox left = empty_box();
    u32 left_count = 0;
    f32 best_cost = std::numeric_limits<f32>::max();
    u32 best_bin = 0;
    for (u32 bin = 0; bin + 1 < kBins; ++bin) {
      grow(left, bin_boxes[bin]);
      left_count += bin_counts[bin];
      if (left_count == 0 || left_count == last - first) continue;
      const f32 cost = half_area(left) * static_cast<f32>(left_count) + right_cost[bin + 1];
      if (cost < best_cost) {
        best_cost = cost;
        best_bin = bin;
      }
    }
    if (best_cost == std::numeric_limits<f32>::max()) return median();
    const auto cut = std::partition(items.begin() + first, items.begin() + last,
                                    [&](u32 item) { return bin_of(item) <= best_bin; });
    const auto middle = static_cast<u32>(cut - items.begin());
    return middle == first || middle == last ? median() : middle;
  }
};

void set_lane(RayTree::Node& node, u32 lane, const BinaryNode& kid, u32 child) {
  node.low_x[lane] = kid.box.low.x;
  node.low_y[lane] = kid.box.low.y;
  node.low_z[lane] = kid.box.low.z;
  node.high_x[lane] = kid.box.high.x;
  node.high_y[lane] = kid.box.high.y;
  node.high_z[lane] = kid.box.high.z;
  node.child[lane] = child;
  node.count[lane] = kid.count;
}

// Four-wide nodes from the binary tree: each takes the children of its binary node and splits
// the largest inner ones among them until it has four.
struct Collapser {
  const std::vector<BinaryNode>& binary;
  std::vector<RayTree::Node>& nodes;

  u32 collapse(u32 inner) {
    std::array<u32, 4> kids{inner + 1, binary[inner].next, 0, 0};
    u32 n = 2;
    while (n < 4) {
      int widest = -1;
      for (u32 i = 0; i < n; ++i)
        if (binary[kids[i]].count == 0 &&
            (widest < 0 || half_area(binary[kids[i]].box) > half_area(binary[kids[widest]].box)))
          widest = static_cast<int>(i);
      if (widest < 0) break;
      const u32 split = kids[widest];
      kids[widest] = split + 1;
      kids[n++] = binary[split].next;
    }
    const auto index = static_cast<u32>(nodes.size());
    nodes.emplace_back();
    nodes[index].lanes = n;
    for (u32 lane = 0; lane < n; ++lane) {
      const BinaryNode& kid = binary[kids[lane]];
      // Collapsing may grow the node list: the lane is written afterwards.
      const u32 child = kid.count != 0 ? kid.next : collapse(kids[lane]);
      set_lane(nodes[index], lane, kid, child);
    }
    return index;
  }
};

}  // namespace ray_tree_cpp

RayTree::RayTree(std::span<const RayBox> boxes) {
  if (boxes.empty()) return;
  items_.resize(boxes.size());
  std::iota(items_.begin(), items_.end(), 0u);
  std::vector<glm::vec3> centers(boxes.size());
  for (usize i = 0; i < boxes.size(); ++i) centers[i] = 0.5f * (boxes[i].low + boxes[i].high);
  std::vector<ray_tree_cpp::BinaryNode> binary;
  binary.reserve(2 * boxes.size());
  ray_tree_cpp::TreeBuilder builder{boxes, std::move(centers), binary, items_};
  builder.build(0, static_cast<u32>(boxes.size()), 0);
  if (binary[0].count != 0) {
    // A single leaf: a root with one lane.
    Node& root = nodes_.emplace_back();
    root.lanes = 1;
    ray_tree_cpp::set_lane(root, 0, binary[0], binary[0].next);
    return;
  }
  nodes_.reserve(binary.size() / 2 + 1);
  ray_tree_cpp::Collapser{binary, nodes_}.collapse(0);
}

}  // namespace torvu::physics
