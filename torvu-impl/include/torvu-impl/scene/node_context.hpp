#pragma once

// What a graph update hands to the nodes: its switches and the contexts of the node hooks.
#include <optional>
#include <string_view>
#include <unordered_set>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "torvu-core/pool/handle.hpp"
#include "torvu-impl/scene/bit_mask.hpp"
#include "torvu-impl/scene/physics_world.hpp"
#include "torvu-math/frustum.hpp"

namespace torvu {

class ClusterOcclusion;
class Node;
struct NodeKind;
template <class Kind>
class PolymorphicPayload;
template <class T, class P>
class Pool;
class SoundContext;

using NodeContainer = PolymorphicPayload<NodeKind>;
using NodePool = Pool<Node, NodeContainer>;

// The switches of one graph update. The engine and the game server pass everything on except
// `suspended`.
struct GraphUpdateSwitches {
  // When present, only these nodes get their per-node update; otherwise every node.
  std::optional<std::unordered_set<Handle<Node>>> only_nodes;
  // Off: both physics worlds step with a zero time step.
  bool advance_physics_time = true;
  bool step_physics2d = true;
  bool step_physics = true;
  // Count lifetimes down and remove dead nodes.
  bool remove_dead_nodes = true;
  // Skip the whole update and pause the scene's sound.
  bool suspended = false;
};

// Given to `sync_native` and the transform hooks.
struct NativeSyncContext {
  const NodePool& nodes;
  PhysicsWorld& physics;
  dim2::PhysicsWorld& physics2d;
  SoundContext& sound_context;
  // Absent when the global-transform recomputation makes the context.
  const GraphUpdateSwitches* switches = nullptr;
};

// Given to `update`. The node itself is out of the pool for the duration of the call.
struct NodeUpdateContext {
  // The size of the surface the scene is rendered to.
  glm::vec2 frame_size{1.0f, 1.0f};
  // The step length in seconds.
  f32 dt = 0.0f;
  NodePool& nodes;
  PhysicsWorld& physics;
  dim2::PhysicsWorld& physics2d;
  SoundContext& sound_context;
};

class RenderDataBundleStorageTrait;
class DynamicSurfaceCache;
class Graph;
struct ObserverView;

// Where the casters of a shadow map throw shadows that are read: a caster whose box, swept
// `length` along the light's `direction` and widened by `margin` (the texels a soft shadow
// reads around a point), stays outside `receivers` darkens nothing and is left out. With
// `bounds` (the box of everything drawn in the view), the sweep ends where it leaves them.
// A whole caster narrower than `least_caster_size` on every axis (a few of the map's texels)
// throws a shadow its filtered lookups blur into nothing, and is left out too.
struct ShadowReceivers {
  Frustum receivers;
  glm::vec3 direction{0.0f, -1.0f, 0.0f};
  f32 length = 0.0f;
  f32 margin = 0.0f;
  std::optional<AxisAlignedBoundingBox> bounds;
  f32 least_caster_size = 0.0f;

  bool reached_from(const AxisAlignedBoundingBox& box) const;
  // Whether a caster of world box `box` is under `least_caster_size` (an empty box never is).
  bool too_small_to_cast(const AxisAlignedBoundingBox& box) const;
};

// The renderer's context of one observer and one render pass: nodes push what they want drawn
// into `storage`.
struct RenderCollectContext {
  std::optional<Frustum> frustum;
  BitMask render_mask = BitMask::all();
  RenderDataBundleStorageTrait* storage = nullptr;
  const ObserverView* observer = nullptr;
  const Graph* graph = nullptr;
  std::string_view render_pass_name;
  DynamicSurfaceCache* dynamic_surface_cache = nullptr;
  f32 elapsed_time = 0.0f;
  // In a shadow pass, the view volume whose receivers it shadows (none: every caster counts).
  std::optional<ShadowReceivers> shadow_receivers{};
  // How far from the observer the pass sees anything (a point light's faces: its range); none
  // for a view bounded by its frustum alone.
  std::optional<f32> reach{};
  // Where the view gathers the clusters it meets, to leave out those nearer ones hide once all
  // are known; none draws every cluster met.
  ClusterOcclusion* cluster_occlusion = nullptr;
};
using RenderDataContext = RenderCollectContext;

// What the renderer does after collecting a node: go on into its children or skip them.
enum class RenderCollectFlow : u8 { Continue = 0, Break = 1 };

}  // namespace torvu
