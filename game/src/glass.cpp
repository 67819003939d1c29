/*
 * Turns the breakable window meshes of a loaded map into flat pane records, each with a centre, a
 * normal, two in-plane axes and handles to its mesh and collider. The geometry is worked out from
 * each mesh's axis-aligned box, so panes lie along the coordinate axes. A second step builds a
 * pane a new collider from its mesh and stores the handle back in the record. The debug texts
 * print these records.
 */
#include "game/glass.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "float_text.hpp"
#include "game/protocol/list_limits.hpp"
#include "game/scene_loader.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-impl/physics/collider/collider.hpp"
#include "torvu-impl/physics/rigidbody/rigid_body.hpp"
#include "torvu-impl/scene/graph.hpp"

namespace varlen::game {
namespace glass_detail {

glm::vec3 axis(int a) {
  glm::vec3 v{0.0f};
  v[a] = 1.0f;
  return v;
}

std::string vec_text(glm::vec3 v) {
  return "[" + text::debug(v.x) + ", " + text::debug(v.y) + ", " + text::debug(v.z) + "]";
}

}  // namespace glass_detail

using namespace glass_detail;

// Reads four parallel lists where index i means the same pane. Unequal lengths are a programming
// error and panic; too many panes or a badly shaped one is a fault of the map and comes back as an
// error.
std::expected<GlassRegistry, MapError> GlassRegistry::from_loaded_handles(const LoadedMapHandles& h) {
  const usize n = h.glass_window_breakable_mesh_handles.size();
  if (h.glass_window_breakable_collider_handles.size() != n || h.glass_window_breakable_aabbs.size() != n ||
      h.glass_window_breakable_raw_names.size() != n)
    torvu::panic(fmt::format(
        "FATAL: glass_window_breakable_* parallel vecs in LoadedMapHandles disagree: mesh_handles={} "
        "collider_handles={} aabbs={} raw_names={}. scene_loader bug.",
        n, h.glass_window_breakable_collider_handles.size(), h.glass_window_breakable_aabbs.size(),
        h.glass_window_breakable_raw_names.size()));
  // Panes are named by u16 ids, and a client takes a snapshot of so many and no more.
  if (n > protocol::list_limits::kMaxGlassPanes)
    return std::unexpected(MapError{fmt::format("the map has {} breakable glass panes, more than the {} a match can hold",
                                                n, protocol::list_limits::kMaxGlassPanes)});
  GlassRegistry registry;
  registry.panes.reserve(n);
  for (usize i = 0; i < n; ++i) {
    const Aabb& box = h.glass_window_breakable_aabbs[i];
    const glm::vec3 half = (box.max - box.min) / 2.0f;
    GlassPane pane;
    // The id equals the pane's index in `panes`; the limit checked above is what keeps the cast to
    // u16 from wrapping.
    pane.id = static_cast<u16>(i);
    pane.raw_name = h.glass_window_breakable_raw_names[i];
    pane.origin = (box.min + box.max) / 2.0f;
    // The thinnest axis is the normal (ties: x, then y, then z).
    const int normal = half.x <= half.y && half.x <= half.z ? 0 : half.y <= half.z ? 1 : 2;
    // These are the two axes left over, in ascending order: normal 0 gives 1 and 2, normal 1 gives
    // 0 and 2, normal 2 gives 0 and 1.
    const int a = normal == 0 ? 1 : 0;
    const int b = normal == 2 ? 1 : 2;
    // Of the two others the larger is basis_x; on a tie z with normal x, else x.
    int bx = half[a] > half[b] ? a : half[b] > half[a] ? b : (normal == 0 ? 2 : 0);
    const int by = bx == a ? b : a;
    // The three vectors always point along the positive axes, so they do not always form a
    // right-handed set.
    pane.normal = axis(normal);
    pane.basis_x = axis(bx);
    pane.basis_y = axis(by);
    pane.half_extents = {half[bx], half[by]};
    // Full thickness, while half_extents holds halves. A box of 2 by 1 by 0.02 has halves (1, 0.5,
    // 0.01): the normal is z, basis_x is x, half_extents are (1, 0.5) and thickness is 0.02.
    pane.thickness = 2.0f * half[normal];
    const f32 longest = std::max(pane.half_extents.x, pane.half_extents.y);
    // Full thickness is held against half of a half-extent, a quarter of the longest side: a pane
    // 2 long must be thinner than 0.5. A box of zero size fails too, since 0 >= 0.
    if (pane.thickness >= 0.5f * longest)
      return std::unexpected(
          MapError{fmt::format("FATAL: glass_window_breakable mesh '{}' has AABB shape that doesn't read as "
                               "a thin pane: thickness={:.3f} m "
                               "vs longest in-plane half-extent={:.3f} m. Glass panes must be flat "
                               "(thickness < ~50% of longest in-plane "
                               "half-extent); rebuild the mesh in Blender as a thin axis-aligned box.",
                               pane.raw_name, pane.thickness, longest)});
    pane.mesh_handle = h.glass_window_breakable_mesh_handles[i];
    pane.collider_handle = h.glass_window_breakable_collider_handles[i];
    registry.panes.push_back(std::move(pane));
  }
  return registry;
}

// Builds a new static body with a triangle-mesh collider under it. Nothing is removed here, and
// the pane's previous collider handle is overwritten.
bool rebuild_pane_collider(torvu::Graph& graph, GlassPane& pane) {
  const NodeHandle body = torvu::RigidBodyBuilder(torvu::BaseBuilder().with_name(
                                                      fmt::format("GlassPane_{}_body_round_reset", pane.id)))
                              .with_body_type(torvu::RigidBodyType::Static)
                              .build(graph);
  // The shape is taken from the pane's mesh node, so mesh_handle must still name a node in the
  // graph.
  const NodeHandle collider =
      torvu::ColliderBuilder(
          torvu::BaseBuilder().with_name(fmt::format("GlassPane_{}_collider_round_reset", pane.id)))
          .with_shape(torvu::ColliderShape::trimesh({torvu::GeometrySource{pane.mesh_handle}}))
          .with_friction(0.3f)
          .with_collision_groups(
              torvu::InteractionGroups{torvu::BitMask{kGlassMemberships}, torvu::BitMask{kGlassFilter}})
          .with_solver_groups(torvu::InteractionGroups::all())
          .build(graph);
  // Stored before linking, so the pane refers to the new collider even when the result is false.
  pane.collider_handle = collider;
  // The collider belongs to the body by being its child; false means that link failed.
  return graph.link_nodes(collider, body).has_value();
}

std::string GlassPane::debug() const {
  return fmt::format(
      "GlassPane {{ id: {}, raw_name: \"{}\", origin: {}, basis_x: {}, basis_y: {}, normal: {}, "
      "half_extents: [{}, {}], "
      "thickness: {}, mesh_handle: [Idx: {}; Gen: {}], collider_handle: [Idx: {}; Gen: {}], alive: {} }}",
      id, raw_name, vec_text(origin), vec_text(basis_x), vec_text(basis_y), vec_text(normal),
      text::debug(half_extents.x), text::debug(half_extents.y), text::debug(thickness), mesh_handle.index(),
      mesh_handle.generation(), collider_handle.index(), collider_handle.generation(), alive);
}

// The separator goes before each pane except the first, so an empty registry prints as
// "GlassRegistry { panes: [] }".
std::string GlassRegistry::debug() const {
  std::string out = "GlassRegistry { panes: [";
  for (usize i = 0; i < panes.size(); ++i) out += (i ? ", " : "") + panes[i].debug();
  return out + "] }";
}

}  // namespace varlen::game
