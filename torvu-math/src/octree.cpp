#include "torvu-math/octree.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "math_debug_text.hpp"
#include "torvu-math/triangle_definition.hpp"
#include "torvu-core/panic.hpp"

namespace torvu {

// A triangle's own bounding box as the overlap test reads it: centre and half extent per axis,
// each padded to four lanes (the fourth 0) so that one vector holds all three axes.
struct alignas(16) OctreeTriangleBox {
  std::array<f32, 4> centre;
  std::array<f32, 4> half;
};

namespace {

constexpr f32 octree_epsilon = std::numeric_limits<f32>::epsilon();

// The box from the corners' per-axis minimum and maximum, taken as `std::min({a, b, c})` and
// `std::max({a, b, c})` do (the first of equals, NaN kept where it comes first).
OctreeTriangleBox octree_triangle_box(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) {
  OctreeTriangleBox out;
#if defined(__SSE2__)
  // minps(x, y) is x < y ? x : y, as one step of the initializer-list minimum.
  const __m128 pa = _mm_setr_ps(a.x, a.y, a.z, 0.0f), pb = _mm_setr_ps(b.x, b.y, b.z, 0.0f),
               pc = _mm_setr_ps(c.x, c.y, c.z, 0.0f);
  const __m128 lo = _mm_min_ps(pc, _mm_min_ps(pb, pa));
  const __m128 hi = _mm_max_ps(pc, _mm_max_ps(pb, pa));
  const __m128 half_lane = _mm_set1_ps(0.5f);
  _mm_store_ps(out.centre.data(), _mm_mul_ps(_mm_add_ps(lo, hi), half_lane));
  _mm_store_ps(out.half.data(), _mm_mul_ps(_mm_sub_ps(hi, lo), half_lane));
#else
  for (int axis = 0; axis < 3; ++axis) {
    const f32 lo = std::min({a[axis], b[axis], c[axis]});
    const f32 hi = std::max({a[axis], b[axis], c[axis]});
    out.centre[axis] = (lo + hi) * 0.5f;
    out.half[axis] = (hi - lo) * 0.5f;
  }
  out.centre[3] = 0.0f;
  out.half[3] = 0.0f;
#endif
  return out;
}

// The octants a triangle overlaps, from which halves of each axis it is separated from. Bit a of
// the code: separated from the lower half of axis a (x, y, z); bit 3 + a: from the upper half.
// Octant k takes the upper half in x when bit 0 of k is set, in y for bit 2 and in z for bit 1.
constexpr std::array<u8, 64> kOctreeCodeMask = [] {
  constexpr std::array<u32, 3> upper_half = {0b10101010, 0b11110000, 0b11001100};  // x, y, z
  std::array<u8, 64> out{};
  for (u32 code = 0; code < 64; ++code) {
    u32 mask = 0xFF;
    for (u32 axis = 0; axis < 3; ++axis) {
      if (code & (1u << axis)) mask &= upper_half[axis];
      if (code & (8u << axis)) mask &= ~upper_half[axis];
    }
    out[code] = static_cast<u8>(mask);
  }
  return out;
}();
// A code's octants one to a byte (octant k in byte k): summing these counts eight octants in one
// register, as long as no octant passes 255 between flushes.
constexpr std::array<u64, 64> kOctreeCodeBytes = [] {
  std::array<u64, 64> out{};
  for (u32 code = 0; code < 64; ++code)
    for (u32 k = 0; k < 8; ++k) out[code] |= static_cast<u64>((kOctreeCodeMask[code] >> k) & 1u) << (8 * k);
  return out;
}();
constexpr usize kOctreeCountRun = 255;

// The lower and upper halves of a box on each axis, [min, c] and [c, max], as centre and half
// extent, laid out as the triangle boxes are.
struct OctreeHalves {
  alignas(16) std::array<f32, 4> lower_centre{}, lower_half{}, upper_centre{}, upper_half{};
};

OctreeHalves octree_halves(const AxisAlignedBoundingBox& box, const glm::vec3& c) {
  OctreeHalves out;
  for (int axis = 0; axis < 3; ++axis) {
    out.lower_centre[axis] = (box.min[axis] + c[axis]) * 0.5f;
    out.lower_half[axis] = (c[axis] - box.min[axis]) * 0.5f;
    out.upper_centre[axis] = (c[axis] + box.max[axis]) * 0.5f;
    out.upper_half[axis] = (box.max[axis] - c[axis]) * 0.5f;
  }
  return out;
}

// Separating-axis tests of a triangle's box against both halves of every axis (touching
// overlaps): the code of `kOctreeCodeMask`.
struct OctreeSeparation {
#if defined(__SSE2__)
  explicit OctreeSeparation(const OctreeHalves& h)
      : lower_centre(_mm_load_ps(h.lower_centre.data())),
        lower_half(_mm_load_ps(h.lower_half.data())),
        upper_centre(_mm_load_ps(h.upper_centre.data())),
        upper_half(_mm_load_ps(h.upper_half.data())) {}
  u32 code(const OctreeTriangleBox& t) const {
    const __m128 centre = _mm_load_ps(t.centre.data()), half = _mm_load_ps(t.half.data());
    const __m128 sign = _mm_set1_ps(-0.0f);
    // The padding lanes compare 0 > 0: never separated.
    const __m128 lower = _mm_cmpgt_ps(_mm_andnot_ps(sign, _mm_sub_ps(centre, lower_centre)),
                                      _mm_add_ps(half, lower_half));
    const __m128 upper = _mm_cmpgt_ps(_mm_andnot_ps(sign, _mm_sub_ps(centre, upper_centre)),
                                      _mm_add_ps(half, upper_half));
    return static_cast<u32>(_mm_movemask_ps(lower) | (_mm_movemask_ps(upper) << 3));
  }
  __m128 lower_centre, lower_half, upper_centre, upper_half;
#else
  explicit OctreeSeparation(const OctreeHalves& h) : halves(h) {}
  u32 code(const OctreeTriangleBox& t) const {
    u32 out = 0;
    for (u32 axis = 0; axis < 3; ++axis) {
      const f32 centre = t.centre[axis], half = t.half[axis];
      out |= static_cast<u32>(std::fabs(centre - halves.lower_centre[axis]) > half + halves.lower_half[axis])
             << axis;
      out |= static_cast<u32>(std::fabs(centre - halves.upper_centre[axis]) > half + halves.upper_half[axis])
             << (axis + 3);
    }
    return out;
  }
  OctreeHalves halves;
#endif
};

AxisAlignedBoundingBox octree_octant(const AxisAlignedBoundingBox& box, const glm::vec3& c, usize k) {
  AxisAlignedBoundingBox out;
  const bool upper[3] = {(k & 1) != 0, (k & 4) != 0, (k & 2) != 0};  // x, y, z
  for (int axis = 0; axis < 3; ++axis) {
    out.min[axis] = upper[axis] ? c[axis] : box.min[axis];
    out.max[axis] = upper[axis] ? box.max[axis] : c[axis];
  }
  return out;
}

constexpr usize kOctreeMaxCopies = 4;

}  // namespace

Octree::Octree() : Octree(std::span<const OctreeTriangle>{}) {}

// A list of triangle positions that grows without clearing what it adds: the build writes every
// slot it takes before reading it.
class OctreeScratchList {
 public:
  u32* data() { return data_.get(); }
  usize size() const { return size_; }
  void resize(usize size) {
    if (size > capacity_) grow(size);
    size_ = size;
  }
  void reserve(usize capacity) {
    if (capacity > capacity_) grow(capacity);
  }
  void clear() { size_ = 0; }

 private:
  void grow(usize wanted) {
    const usize capacity = std::max(wanted, 2 * capacity_);
    auto data = std::make_unique_for_overwrite<u32[]>(capacity);
    if (size_ > 0) std::memcpy(data.get(), data_.get(), size_ * sizeof(u32));
    data_ = std::move(data);
    capacity_ = capacity;
  }
  std::unique_ptr<u32[]> data_;
  usize size_ = 0;
  usize capacity_ = 0;
};


// The build's working memory: every list of the boxes being split lies in one buffer, a child's
// lists above its parent's, so only leaves allocate lists of their own.
struct OctreeBuild {
  std::vector<OctreeTriangleBox> box_store;
  std::span<const OctreeTriangleBox> boxes;  // the building thread's `box_store`
  OctreeScratchList lists;
  std::vector<u8> masks;  // the octants of each triangle of the box being split
  // A fan-out's octants, each with its own build and nodes, kept as the lists are.
  std::vector<OctreeBuild> octants;
  std::array<std::vector<OctreeNode>, 8> parts;
};

namespace {

// One per thread and kept between builds: the working lists of a large mesh would otherwise be
// fresh pages, zeroed by the kernel, on every build. A huge build gives its memory back.
OctreeBuild& octree_scratch() {
  thread_local OctreeBuild build;
  return build;
}
constexpr usize kOctreeScratchKept = usize{1} << 20;  // triangles
// From this many triangles the root's octants are built on threads of their own.
constexpr usize kOctreeFanOut = usize{1} << 14;

// The boxes of the triangles and, grown by every corner in order, the bounds of them all.
template <class Corners>
AxisAlignedBoundingBox octree_boxes(usize count, Corners corners, std::vector<OctreeTriangleBox>& boxes) {
  boxes.resize(count);
#if defined(__SSE2__)
  // As `add_point`: glm::min(m, p) is p < m ? p : m, which is minps(p, m); likewise max.
  __m128 lo = _mm_set1_ps(std::numeric_limits<f32>::max()), hi = _mm_set1_ps(-std::numeric_limits<f32>::max());
  for (usize i = 0; i < count; ++i) {
    const OctreeTriangle t = corners(i);
    for (const glm::vec3& p : t) {
      const __m128 point = _mm_setr_ps(p.x, p.y, p.z, 0.0f);
      lo = _mm_min_ps(point, lo);
      hi = _mm_max_ps(point, hi);
    }
    boxes[i] = octree_triangle_box(t[0], t[1], t[2]);
  }
  alignas(16) std::array<f32, 4> lo_lanes, hi_lanes;
  _mm_store_ps(lo_lanes.data(), lo);
  _mm_store_ps(hi_lanes.data(), hi);
  return AxisAlignedBoundingBox::from_min_max({lo_lanes[0], lo_lanes[1], lo_lanes[2]},
                                              {hi_lanes[0], hi_lanes[1], hi_lanes[2]});
#else
  AxisAlignedBoundingBox bounds;
  for (usize i = 0; i < count; ++i) {
    const OctreeTriangle t = corners(i);
    for (const glm::vec3& p : t) bounds.add_point(p);
    boxes[i] = octree_triangle_box(t[0], t[1], t[2]);
  }
  return bounds;
#endif
}

}  // namespace

Octree::Octree(std::span<const OctreeTriangle> triangles) {
  // Each triangle's box once, not once per octant it is tested against.
  OctreeBuild& scratch = octree_scratch();
  const AxisAlignedBoundingBox bounds = octree_boxes(
      triangles.size(),
      [&](usize i) { return triangles[i]; },
      scratch.box_store);
  build(bounds, triangles.size());
}

Octree::Octree(std::span<const TriangleDefinition> triangles, std::span<const glm::vec3> vertices) {
  OctreeBuild& scratch = octree_scratch();
  const AxisAlignedBoundingBox bounds = octree_boxes(
      triangles.size(),
      [&](usize i) {
        const TriangleDefinition& t = triangles[i];
        return OctreeTriangle{vertices[t[0]], vertices[t[1]], vertices[t[2]]};
      },
      scratch.box_store);
  build(bounds, triangles.size());
}

void Octree::build(AxisAlignedBoundingBox bounds, usize count) {
  if (count > 0) bounds.inflate(octree_epsilon);
  OctreeBuild& scratch = octree_scratch();
  scratch.boxes = scratch.box_store;
  scratch.masks.resize(count);
  scratch.lists.clear();
  scratch.lists.reserve(4 * count);
  scratch.lists.resize(count);
  u32* all = scratch.lists.data();
  for (usize i = 0; i < count; ++i) all[i] = static_cast<u32>(i);
  // A flat mesh makes about two nodes for every three triangles; a guess too small only grows.
  nodes_.reserve(1 + count * 3 / 4);
  // The root has no parent to compare with: pass a count it cannot equal.
  const bool fan_out = count >= kOctreeFanOut && std::thread::hardware_concurrency() > 1;
  root_ = build_recursive(nodes_, scratch, bounds, 0, count, count + 1, 0, fan_out);
  if (count > kOctreeScratchKept) scratch = OctreeBuild{};
}

usize Octree::build_recursive(std::vector<OctreeNode>& nodes, OctreeBuild& build,
                              const AxisAlignedBoundingBox& box, usize first, usize count, usize parent_count,
                              usize depth, bool fan_out) {
  const auto make_leaf = [&] {
    const u32* list = build.lists.data() + first;
    nodes.push_back(OctreeLeaf{std::vector<u32>(list, list + count), box});
    return nodes.size() - 1;
  };
  if (count <= MAX_LEAF_TRIANGLES || count == parent_count || depth >= MAX_DEPTH) return make_leaf();
  const glm::vec3 c = box.center();
  const OctreeSeparation separation(octree_halves(box, c));
  // Each triangle's octants as a bit mask: an octant is the product of one half per axis, so
  // six half tests decide all eight. The octants' counts come from how many triangles got each
  // of the 64 codes.
  std::array<usize, 8> counts{};
  {
    const u32* list = build.lists.data() + first;
    u8* masks = build.masks.data();
    const auto add_bytes = [&](u64 bytes) {
      for (usize k = 0; k < 8; ++k) counts[k] += (bytes >> (8 * k)) & 0xFF;
    };
    for (usize run = 0; run < count; run += kOctreeCountRun) {
      const usize end = std::min(count, run + kOctreeCountRun);
      u64 bytes = 0;
      for (usize i = run; i < end; ++i) {
        const u32 code = separation.code(build.boxes[list[i]]);
        masks[i] = kOctreeCodeMask[code];
        bytes += kOctreeCodeBytes[code];
      }
      add_bytes(bytes);
    }
  }
  usize dealt = 0;
  for (const usize n : counts) dealt += n;
  // Triangles that overlap most octants are not separated by the split, only copied: when the
  // children would hold more than four times the box's triangles, the box stays a leaf. Without
  // this, triangles fanned around one vertex are copied into every level down to the depth limit
  // (110 of them made 2 million nodes); a flat mesh, doubled by the split across its plane, is
  // still split.
  if (dealt > kOctreeMaxCopies * count) return make_leaf();

  // The children's lists, in the list's order, one after another above this one.
  const usize base = build.lists.size();
  std::array<usize, 8> starts{};
  for (usize k = 1; k < 8; ++k) starts[k] = starts[k - 1] + counts[k - 1];
  build.lists.resize(base + dealt);
  {
    u32* out = build.lists.data() + base;
    const u32* in = build.lists.data() + first;
    const u8* masks = build.masks.data();
    std::array<usize, 8> fill = starts;
    // Neighbouring triangles mostly fall in the same one or two octants: a run of one mask
    // writes through positions held in registers, and the table is touched when the mask
    // changes.
    u32 run_mask = 0x100;  // no mask
    bool two = false;
    usize ka = 0, kb = 0, pa = fill[0], pb = 0;
    for (usize i = 0; i < count; ++i) {
      const u32 index = in[i];
      const u32 mask = masks[i];
      if (mask != run_mask) {
        fill[ka] = pa;
        if (two) fill[kb] = pb;
        // One octant, two, or the rare others (none, or across two split planes).
        const u32 rest = mask & (mask - 1);
        if (mask == 0 || (rest & (rest - 1)) != 0) {
          for (u32 m = mask; m != 0; m &= m - 1) out[fill[std::countr_zero(m)]++] = index;
          run_mask = 0x100;
          two = false;
          pa = fill[ka];
          continue;
        }
        run_mask = mask;
        ka = static_cast<usize>(std::countr_zero(mask));
        pa = fill[ka];
        two = rest != 0;
        if (two) {
          kb = static_cast<usize>(std::countr_zero(rest));
          pb = fill[kb];
        }
      }
      out[pa++] = index;
      if (two) out[pb++] = index;
    }
  }
  std::array<usize, 8> leaves{};
  if (fan_out) {
    // Each octant's subtree on a thread of its own, then laid out in octant order as the
    // sequential build appends them: the same nodes at the same positions.
    if (build.octants.size() < 8) build.octants.resize(8);
    std::array<std::vector<OctreeNode>, 8>& parts = build.parts;
    std::array<usize, 8> roots{};
    const auto run = [&](usize k) {
      OctreeBuild& own = build.octants[k];
      parts[k].clear();
      parts[k].reserve(1 + counts[k] * 3 / 4);
      own.boxes = build.boxes;
      own.lists.clear();
      own.lists.reserve(4 * counts[k]);
      own.lists.resize(counts[k]);
      std::memcpy(own.lists.data(), build.lists.data() + base + starts[k], counts[k] * sizeof(u32));
      own.masks.resize(counts[k]);
      roots[k] = build_recursive(parts[k], own, octree_octant(box, c, k), 0, counts[k], count, depth + 1, false);
    };
    {
      std::vector<std::jthread> workers;
      workers.reserve(8);
      for (usize k = 0; k < 8; ++k) workers.emplace_back(run, k);
    }
    usize total = 1;
    for (const auto& part : parts) total += part.size();
    nodes.reserve(nodes.size() + total);
    for (usize k = 0; k < 8; ++k) {
      const usize offset = nodes.size();
      for (OctreeNode& node : parts[k]) {
        if (auto* branch = std::get_if<OctreeBranch>(&node))
          for (usize& child : branch->leaves) child += offset;
        nodes.push_back(std::move(node));
      }
      parts[k].clear();
      leaves[k] = offset + roots[k];
    }
  } else {
    for (usize k = 0; k < 8; ++k) {
      leaves[k] = build_recursive(nodes, build, octree_octant(box, c, k), base + starts[k], counts[k], count,
                                  depth + 1, false);
      build.lists.resize(base + dealt);
    }
  }
  build.lists.resize(base);
  nodes.push_back(OctreeBranch{box, leaves});
  return nodes.size() - 1;
}

template <class Hit>
void Octree::collect(std::vector<u32>& out, Hit hit) const {
  out.clear();
  // Depth first; each level below the root adds at most seven pending siblings.
  constexpr usize stack_capacity = 8 * (MAX_DEPTH + 1);
  std::array<usize, stack_capacity> stack;
  usize top = 0;
  stack[top++] = root_;
  while (top > 0) {
    const OctreeNode& node = nodes_[stack[--top]];
    if (const auto* leaf = std::get_if<OctreeLeaf>(&node)) {
      if (!leaf->indices.empty() && hit(leaf->bounds)) {
        out.insert(out.end(), leaf->indices.begin(), leaf->indices.end());
      }
      continue;
    }
    const auto& branch = std::get<OctreeBranch>(node);
    if (!hit(branch.bounds)) continue;
    if (top + 8 > stack_capacity) panic("octree deeper than its depth limit");
    for (usize k = 8; k-- > 0;) stack[top++] = branch.leaves[k];
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

void Octree::point_query(const glm::vec3& point, std::vector<u32>& out) const {
  collect(out, [&](const AxisAlignedBoundingBox& box) { return box.is_contains_point(point); });
}

void Octree::ray_query(const Ray& ray, std::vector<u32>& out) const {
  collect(out, [&](const AxisAlignedBoundingBox& box) { return ray.box_intersection(box).has_value(); });
}

std::string OctreeLeaf::debug(bool alternate) const {
  using namespace math_debug_text;
  std::vector<std::string> items;
  items.reserve(indices.size());
  for (const u32 i : indices) items.push_back(std::to_string(i));
  return struct_text("Leaf", {{"indices", list_text(items, alternate)}, {"bounds", bounds.debug(alternate)}},
                     alternate);
}

std::string OctreeBranch::debug(bool alternate) const {
  using namespace math_debug_text;
  std::string items[8];
  for (usize k = 0; k < 8; ++k) items[k] = std::to_string(leaves[k]);
  return struct_text("Branch", {{"bounds", bounds.debug(alternate)}, {"leaves", list_text(items, alternate)}},
                     alternate);
}

std::string Octree::debug(bool alternate) const {
  using namespace math_debug_text;
  std::vector<std::string> items;
  items.reserve(nodes_.size());
  for (const auto& node : nodes_) {
    items.push_back(std::visit([&](const auto& n) { return n.debug(alternate); }, node));
  }
  return struct_text("Octree", {{"nodes", list_text(items, alternate)}, {"root", std::to_string(root_)}},
                     alternate);
}

}  // namespace torvu
