// The graph's per-step update and the recursive recomputations of global state.
#include <algorithm>
#include <chrono>
#include <cmath>

#include "torvu-core/panic.hpp"
#include "torvu-impl/scene/graph.hpp"

namespace torvu {

namespace graph_update_cpp {

constexpr u8 kTransformBit = 1;
constexpr u8 kVisibilityBit = 2;
constexpr u8 kEnabledBit = 4;
// Not a message: the node heads a subtree whose transforms the caller recomputes after the update.
constexpr u8 kDeferredTransformBit = 8;
// In a slot's cover of its ancestors: the cover has been found.
constexpr u8 kCoverKnownBit = 128;

u8 bit_of(NodeMessageKind kind) {
  switch (kind) {
    case NodeMessageKind::TransformChanged:
      return kTransformBit;
    case NodeMessageKind::VisibilityChanged:
      return kVisibilityBit;
    case NodeMessageKind::EnabledFlagChanged:
      return kEnabledBit;
  }
  return kTransformBit;
}

using Clock = std::chrono::steady_clock;

// Pre-order over the subtree, children in list order; nothing below a dead handle. `visit`
// answers whether to go on into the node's children.
template <class Pool, class F>
void walk_down(Pool& nodes, Handle<Node> start, std::vector<Handle<Node>>& stack, F&& visit) {
  stack.clear();
  stack.push_back(start);
  while (!stack.empty()) {
    const Handle<Node> handle = stack.back();
    stack.pop_back();
    auto node = nodes.try_borrow_mut(handle);
    if (!node) continue;
    visit(handle, **node);
    const std::span<const Handle<Node>> children = (**node).children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
  }
}

// Stores the node's global transform, its parent's times its local matrix, once its hook saw it.
void store_global_transform(NodeTrait& object, const Base& base, const glm::mat4& parent_global,
                            NativeSyncContext& context) {
  const glm::mat4 global = parent_global * base.local_transform().matrix();
  object.on_global_transform_changed(global, context);
  base.set_global_transform(global);
}

const Base& store_global_transform(NodeTrait& object, const glm::mat4& parent_global,
                                   NativeSyncContext& context) {
  const Base& base = object.base();
  store_global_transform(object, base, parent_global, context);
  return base;
}

// A node of a chain walked up from a descendant, with its part found once.
struct ChainStep {
  NodeTrait* object;
  const Base* base;
};

// A node to recompute with the global matrix of its parent, which the walk has just stored.
struct TransformStep {
  Handle<Node> handle;
  const glm::mat4* parent_global;
};

// The walks' stack, kept between them so that they do not allocate; a walk started from inside
// another one's hook gets a stack of its own.
thread_local std::vector<TransformStep> transform_steps;
thread_local bool transform_steps_in_use = false;

// The update's list of nodes that got messages, kept between updates for its capacity; an update
// run from inside another one finds it taken and starts a list of its own.
thread_local std::vector<Handle<Node>> spare_changed_nodes;
// Its scratch for what the changed nodes' ancestors cover, kept likewise.
thread_local std::vector<u8> spare_ancestor_cover;
thread_local std::vector<u32> spare_cover_path;

// Recomputes the global transforms of the subtree at `start`, pre-order, leaving out the subtrees
// at the nodes `skip` answers true for. Each node's global is its parent's times its local matrix,
// the start's parent being its live parent, or the identity.
template <class Skip>
void propagate_global_transforms(NodePool& nodes, NativeSyncContext& context, Handle<Node> start,
                                 Skip&& skip) {
  const Node* first = nodes.live(start);
  if (first == nullptr) return;
  const glm::mat4 identity(1.0f);
  const glm::mat4* top = &identity;
  if (const Node* parent = nodes.live(first->base().parent())) top = &parent->base().global_transform();

  std::vector<TransformStep> own;
  const bool nested = transform_steps_in_use;
  std::vector<TransformStep>& stack = nested ? own : transform_steps;
  transform_steps_in_use = true;
  stack.clear();
  stack.push_back({start, top});
  while (!stack.empty()) {
    const TransformStep step = stack.back();
    stack.pop_back();
    if (skip(step.handle)) continue;
    auto node = nodes.try_borrow_mut(step.handle);
    if (!node) continue;
    const Base& base = store_global_transform((*node)->object(), *step.parent_global, context);
    const std::span<const Handle<Node>> children = base.children();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
      stack.push_back({*it, &base.global_transform()});
  }
  transform_steps_in_use = nested;
}

// Updates the live node at `handle`, which has an update or a lifetime, out of its slot for the
// time; answers whether it is to be removed.
bool update_live_node(Graph& graph, NodePool& pool, Handle<Node> handle, glm::vec2 frame_size,
                      bool remove_dead_nodes, f32 dt) {
  auto [ticket, node] = pool.take_out(handle);
  bool alive = node->is_alive();
  if (node.base().is_globally_enabled()) {
    NodeUpdateContext context{frame_size, dt, pool, graph.physics, graph.physics2d, graph.sound_context};
    node->update(context);
    if (remove_dead_nodes && node.base_mut().count_down_lifetime(dt)) alive = false;
  }
  pool.put_back(std::move(ticket), std::move(node));
  return !alive && remove_dead_nodes;
}

}  // namespace graph_update_cpp

using namespace graph_update_cpp;

void Graph::defer_global_transforms_once(Handle<Node> subtree) {
  deferred_transform_roots_.push_back(subtree);
}

void Graph::learn_slot_work(SlotWork& work, const Node& node) {
  const NodeTrait& object = node.object();
  const Base& base = object.base();
  work = SlotWork{node.stamp(),
                  &base,
                  object.syncs_native(),
                  object.updates(),
                  object.hears_local_transform(),
                  base.lifetime().get().has_value()};
}

void Graph::refresh_known_lifetimes() {
  lifetime_changes_seen_ = Base::lifetime_change_count();
  const u32 count = std::min(pool_.record_count(), static_cast<u32>(slot_work_.size()));
  for (u32 index = 0; index < count; ++index) {
    const Node* node = pool_.object_at(index);
    SlotWork& work = slot_work_[index];
    if (node != nullptr && work.knows(*node)) work.has_lifetime = work.base->lifetime().get().has_value();
  }
}

std::span<const u32> Graph::nodes_with_native_sync() {
  const u32 count = pool_.record_count();
  bool changed = native_sync_slots_stale_ || slot_work_.size() != count;
  slot_work_.resize(count);
  // The first slot from `from` on whose entry is not its node's (or, vacant, not empty). It only
  // reads, so that the pool's and the entries' places stay in registers over the common scan.
  const auto first_unknown_slot = [&pool = pool_, works = slot_work_.data()](u32 from, u32 end) {
    for (u32 index = from; index < end; ++index) {
      const Node* node = pool.object_at(index);
      if (node == nullptr ? works[index].stamp != 0 : !works[index].knows(*node))
        return index;
    }
    return end;
  };
  for (u32 index = first_unknown_slot(0, count); index < count;
       index = first_unknown_slot(index + 1, count)) {
    SlotWork& work = slot_work_[index];
    if (const Node* node = pool_.object_at(index))
      learn_slot_work(work, *node);
    else
      work = SlotWork{};
    changed = true;
  }
  if (changed) {
    native_sync_slots_.clear();
    for (u32 index = 0; index < count; ++index)
      if (slot_work_[index].syncs) native_sync_slots_.push_back(index);
    native_sync_slots_stale_ = false;
  }
  return native_sync_slots_;
}

void Graph::update(glm::vec2 frame_size, f32 dt, GraphUpdateSwitches switches) {
  sound_context.prepare_update(switches.suspended);
  if (switches.suspended) {
    deferred_transform_roots_.clear();
    return;
  }

  // ---- Messages: recompute only the topmost changed subtrees, once per property.
  const auto messages_start = Clock::now();
  {
    // The bits each node got messages for, and the nodes in the order of their first message.
    update_flags_.assign(pool_.record_count(), 0);
    std::vector<Handle<Node>> changed = std::move(spare_changed_nodes);
    changed.clear();
    NativeSyncContext context{pool_, physics, physics2d, sound_context, &switches};
    while (message_receiver_.try_recv_all(message_batch_)) {
      for (const NodeMessage message : message_batch_) {
        auto node = pool_.try_borrow_mut(message.node);
        if (!node) continue;
        const u32 index = message.node.index();
        // A posed body's bones have no hook: their entries answer without the objects.
        if (message.kind == NodeMessageKind::TransformChanged) {
          const SlotWork* work = known_work(index, **node);
          if (work == nullptr || work->hears_local_transform) (**node)->on_local_transform_changed(context);
        }
        if (index >= update_flags_.size()) continue;
        if (update_flags_[index] == 0) changed.push_back(message.node);
        update_flags_[index] |= bit_of(message.kind);
      }
      message_batch_.clear();
    }
    // The recomputation's hooks get no switches, as when callers recompute a subtree themselves.
    NativeSyncContext transform_context{pool_, physics, physics2d, sound_context, nullptr};
    bool any_deferred = false;
    for (const Handle<Node> root : deferred_transform_roots_) {
      if (!pool_.is_valid_handle(root) || root.index() >= update_flags_.size()) continue;
      update_flags_[root.index()] |= kDeferredTransformBit;
      any_deferred = true;
    }
    deferred_transform_roots_.clear();
    // What a deferred subtree covers, as far as transforms go: the same as a moved ancestor.
    const auto covered = [&](u32 index) {
      const u8 flags = update_flags_[index];
      return (flags & kDeferredTransformBit) != 0 ? static_cast<u8>(flags | kTransformBit) : flags;
    };
    const auto skip_deferred = [&](Handle<Node> node) {
      return any_deferred && node.index() < update_flags_.size() &&
             (update_flags_[node.index()] & kDeferredTransformBit) != 0;
    };
    // What the ancestors of the node at each slot cover together, once known: a posed body sends
    // a message for each of its bones, and each bone's walk up stops where another's has been.
    std::vector<u8> ancestor_cover = std::move(spare_ancestor_cover);
    ancestor_cover.assign(update_flags_.size(), 0);
    std::vector<u32> path = std::move(spare_cover_path);
    const auto ancestors_cover = [&](u32 index, const Node& self) {
      path.clear();
      u8 above = 0;
      for (Handle<Node> up = parent_at(index, self);;) {
        auto parent = pool_.try_borrow(up);
        if (!parent) break;
        if (up.index() >= update_flags_.size()) {
          up = parent_at(up.index(), **parent);
          continue;
        }
        if ((ancestor_cover[up.index()] & kCoverKnownBit) != 0) {
          above = static_cast<u8>(covered(up.index()) | ancestor_cover[up.index()]);
          break;
        }
        path.push_back(up.index());
        up = parent_at(up.index(), **parent);
      }
      // From the topmost unknown ancestor down, each one's cover is what lies above it.
      for (auto it = path.rbegin(); it != path.rend(); ++it) {
        ancestor_cover[*it] = static_cast<u8>(above | kCoverKnownBit);
        above = static_cast<u8>(above | covered(*it));
      }
      return static_cast<u8>(above & ~kCoverKnownBit);
    };
    // A changed node is recomputed from itself for the properties no ancestor of it changed: an
    // ancestor's recomputation covers it.
    for (const Handle<Node> handle : changed) {
      const Node* self = pool_.live(handle);
      if (self == nullptr) continue;
      const u8 own = update_flags_[handle.index()];
      u8 bits = static_cast<u8>(own & (kTransformBit | kVisibilityBit | kEnabledBit));
      if ((own & kDeferredTransformBit) != 0) bits = static_cast<u8>(bits & ~kTransformBit);
      if (bits != 0) bits = static_cast<u8>(bits & ~ancestors_cover(handle.index(), *self));
      if ((bits & kTransformBit) != 0)
        propagate_global_transforms(pool_, transform_context, handle, skip_deferred);
      if ((bits & kVisibilityBit) != 0) update_visibility_recursively(pool_, handle);
      if ((bits & kEnabledBit) != 0) update_enabled_flag_recursively(pool_, handle);
    }
    spare_changed_nodes = std::move(changed);
    spare_ancestor_cover = std::move(ancestor_cover);
    spare_cover_path = std::move(path);
  }
  performance_statistics.hierarchical_properties_time = Clock::now() - messages_start;

  // ---- Synchronisation with the native worlds: every live node, enabled or not.
  const auto sync_start = Clock::now();
  {
    // The hooks see the pool as const: no slot changes while the list is walked.
    NativeSyncContext context{pool_, physics, physics2d, sound_context, &switches};
    for (const u32 index : nodes_with_native_sync())
      (*pool_.object_at_mut(index))->sync_native(pool_.handle_from_index(index), context);
  }
  performance_statistics.sync_time = Clock::now() - sync_start;

  // ---- Physics: 3D, then 2D.
  if (switches.step_physics) {
    physics.update(dt, switches.advance_physics_time);
    performance_statistics.physics = physics.performance_statistics;
  }
  if (switches.step_physics2d) {
    physics2d.update(dt, switches.advance_physics_time);
    performance_statistics.physics2d = physics2d.performance_statistics;
  }

  performance_statistics.sound_update_time = sound_context.last_render_time();

  // ---- Nodes.
  if (switches.only_nodes) {
    for (const Handle<Node> handle : *switches.only_nodes)
      update_node(handle, frame_size, switches.remove_dead_nodes, dt);
  } else {
    // Each slot is looked at when it is reached: the updates before it may have changed it. The
    // nodes with nothing to do (most of them) are passed over through their slot's entry, without
    // a handle made and checked or a virtual call for each, and without reaching the node.
    const u32 count = pool_.record_count();
    if (slot_work_.size() < count) slot_work_.resize(count);
    if (lifetime_changes_seen_ != Base::lifetime_change_count()) refresh_known_lifetimes();
    // An update that may have given a lifetime to a node after it: from there on the pass reads
    // the known nodes' lifetimes themselves, and the next pass reads them all once.
    bool lifetimes_moved = false;
    // The first slot from `from` on with a node that is new to its entry or has something to do.
    // It only reads, so that the pool's and the entries' places stay in registers over the idle
    // slots; an update may move either, and the next search looks them up again.
    const auto next_slot_to_visit = [this](u32 from, u32 end, bool read_lifetimes) {
      const NodePool& pool = pool_;
      const SlotWork* const works = slot_work_.data();
      for (u32 index = from; index < end; ++index) {
        const Node* node = pool.object_at(index);
        if (node == nullptr) continue;
        const SlotWork& work = works[index];
        if (!work.knows(*node) || work.updates || work.has_lifetime) return index;
        if (read_lifetimes && work.base->lifetime().get()) return index;
      }
      return end;
    };
    for (u32 index = next_slot_to_visit(0, count, false); index < count;
         index = next_slot_to_visit(index + 1, count, lifetimes_moved)) {
      const Node* node = pool_.object_at(index);
      SlotWork& work = slot_work_[index];
      if (!work.knows(*node)) {
        learn_slot_work(work, *node);
        native_sync_slots_stale_ = true;
      }
      if (lifetimes_moved) work.has_lifetime = work.base->lifetime().get().has_value();
      if (!work.updates && !work.has_lifetime) continue;
      // The entry knows the live node, so what `update_node` would look up again is known here.
      const Handle<Node> handle = pool_.handle_from_index(index);
      if (update_live_node(*this, pool_, handle, frame_size, switches.remove_dead_nodes, dt)) remove_node(handle);
      lifetimes_moved = lifetimes_moved || lifetime_changes_seen_ != Base::lifetime_change_count();
    }
  }
}

void Graph::update_node(Handle<Node> handle, glm::vec2 frame_size, bool remove_dead_nodes, f32 dt) {
  if (!pool_.is_valid_handle(handle)) return;
  // Most nodes of a scene (pivots, meshes, colliders) have nothing to do here.
  if (const Node* idle = pool_.object_at(handle.index());
      idle != nullptr && !(*idle)->updates() && !(*idle)->base().lifetime().get())
    return;
  if (update_live_node(*this, pool_, handle, frame_size, remove_dead_nodes, dt)) remove_node(handle);
}

void Graph::update_global_transform_recursively(NodePool& nodes, SoundContext& sound_context,
                                                PhysicsWorld& physics, dim2::PhysicsWorld& physics2d,
                                                Handle<Node> handle) {
  NativeSyncContext context{nodes, physics, physics2d, sound_context, nullptr};
  propagate_global_transforms(nodes, context, handle, [](Handle<Node>) { return false; });
}

void Graph::update_global_transforms_down_to(NodePool& nodes, SoundContext& sound_context,
                                             PhysicsWorld& physics, dim2::PhysicsWorld& physics2d,
                                             Handle<Node> top, Handle<Node> handle) {
  NativeSyncContext context{nodes, physics, physics2d, sound_context, nullptr};
  thread_local std::vector<ChainStep> path;
  path.clear();
  for (Handle<Node> at = handle;;) {
    auto node = nodes.try_borrow_mut(at);
    if (!node) break;
    NodeTrait& object = (*node)->object();
    const Base& base = object.base();
    path.push_back({&object, &base});
    if (at == top) break;
    at = base.parent();
  }
  if (path.empty()) return;
  // Below the top, each node's parent is the node stored just before it.
  const glm::mat4 identity(1.0f);
  const glm::mat4* parent = &identity;
  if (const Node* up = nodes.live(path.back().base->parent())) parent = &up->base().global_transform();
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    store_global_transform(*it->object, *it->base, *parent, context);
    parent = &it->base->global_transform();
  }
}

void Graph::update_visibility_recursively(NodePool& nodes, Handle<Node> handle) {
  std::vector<Handle<Node>> stack;
  walk_down(nodes, handle, stack, [&](Handle<Node>, Node& node) {
    bool visible = node.base().visibility();
    if (auto parent = nodes.try_borrow(node.parent()))
      visible = visible && (*parent)->base().global_visibility();
    node.base().set_global_visibility(visible);
  });
}

void Graph::update_enabled_flag_recursively(NodePool& nodes, Handle<Node> handle) {
  std::vector<Handle<Node>> stack;
  walk_down(nodes, handle, stack, [&](Handle<Node>, Node& node) {
    bool enabled = node.base().is_enabled();
    if (auto parent = nodes.try_borrow(node.parent()))
      enabled = enabled && (*parent)->base().is_globally_enabled();
    node.base().set_global_enabled(enabled);
  });
}

void Graph::update_hierarchical_data_recursively(NodePool& nodes, SoundContext& sound_context,
                                                 PhysicsWorld& physics, dim2::PhysicsWorld& physics2d,
                                                 Handle<Node> handle) {
  update_global_transform_recursively(nodes, sound_context, physics, physics2d, handle);
  update_enabled_flag_recursively(nodes, handle);
  update_visibility_recursively(nodes, handle);
}

}  // namespace torvu
