// The graph's per-step update and the recursive recomputations of global state.
#include <chrono>
#include <cmath>

#include "torvu-core/panic.hpp"
#include "torvu-impl/graph.hpp"

namespace torvu {

namespace graph_update_cpp {

// The bits combine into one mask a node: a transform and an enabled-flag message leave 1 | 4 = 5.
constexpr u8 kTransformBit = 1;
constexpr u8 kVisibilityBit = 2;
constexpr u8 kEnabledBit = 4;

u8 bit_of(NodeMessageKind kind) {
  switch (kind) {
    case NodeMessageKind::TransformChanged:
      return kTransformBit;
    case NodeMessageKind::VisibilityChanged:
      return kVisibilityBit;
    case NodeMessageKind::EnabledFlagChanged:
      return kEnabledBit;
  }
  // A kind that no case names counts as a transform change, the widest recomputation of the three
  // since it also calls into the nodes.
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
    // The stack gives back the last handle pushed, so children A, B go on as B, A and A's whole
    // subtree is visited before B. A parent is visited before its children, which lets the
    // visitors below read the parent's global value as already renewed.
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
  }
}

}  // namespace graph_update_cpp

using namespace graph_update_cpp;

// The order matters: messages first, so that the global transforms and flags are current when the
// nodes synchronise, then the physics worlds step, then the nodes update. Messages sent by node
// updates are not read until the next call.
void Graph::update(glm::vec2 frame_size, f32 dt, GraphUpdateSwitches switches) {
  // Set before the early return, so that a suspended step still pauses the sound and the next
  // running one resumes it.
  sound_context.set_paused(switches.suspended);
  if (switches.suspended) return;

  // ---- Messages: recompute only the topmost changed subtrees, once per property.
  const auto messages_start = Clock::now();
  {
    // The bits each node got messages for, and the nodes in the order of their first message.
    update_flags_.assign(pool_.record_count(), 0);
    std::vector<Handle<Node>> changed;
    NativeSyncContext context{pool_, physics, physics2d, sound_context, &switches};
    // The receiver is asked again after each batch, so that messages sent while a batch is handled
    // can still be taken in this step.
    while (message_receiver_.try_recv_all(message_batch_)) {
      while (!message_batch_.empty()) {
        const NodeMessage message = message_batch_.front();
        message_batch_.pop_front();
        auto node = pool_.try_borrow_mut(message.node);
        if (!node) continue;
        if (message.kind == NodeMessageKind::TransformChanged) (**node)->on_local_transform_changed(context);
        const u32 index = message.node.index();
        // The flags were sized before the messages were read; an index past them has no slot to
        // write.
        if (index >= update_flags_.size()) continue;
        // Zero bits mean the node's first message, so it enters the list once. Two transform
        // messages and a visibility one leave a single entry with bits 1 | 2 = 3.
        if (update_flags_[index] == 0) changed.push_back(message.node);
        update_flags_[index] |= bit_of(message.kind);
      }
    }
    // A changed node is recomputed from itself for the properties no ancestor of it changed: an
    // ancestor's recomputation covers it.
    for (const Handle<Node> handle : changed) {
      auto self = pool_.try_borrow(handle);
      if (!self) continue;
      u8 bits = update_flags_[handle.index()];
      // Climbs towards the root and stops early once no bits are left. With bits 3 here and 1 on a
      // grandparent, 3 & ~1 = 2 remains: only visibility is recomputed from this node.
      for (Handle<Node> up = (**self).parent(); bits != 0;) {
        auto parent = pool_.try_borrow(up);
        if (!parent) break;
        if (up.index() < update_flags_.size()) bits = static_cast<u8>(bits & ~update_flags_[up.index()]);
        up = (**parent).parent();
      }
      if ((bits & kTransformBit) != 0)
        update_global_transform_recursively(pool_, sound_context, physics, physics2d, handle);
      if ((bits & kVisibilityBit) != 0) update_visibility_recursively(pool_, handle);
      if ((bits & kEnabledBit) != 0) update_enabled_flag_recursively(pool_, handle);
    }
  }
  performance_statistics.hierarchical_properties_time = Clock::now() - messages_start;

  // ---- Synchronisation with the native worlds: every live node, enabled or not.
  const auto sync_start = Clock::now();
  {
    NativeSyncContext context{pool_, physics, physics2d, sound_context, &switches};
    for (u32 index = 0; index < pool_.record_count(); ++index) {
      // A record without a live node gives null.
      Node* node = pool_.object_at_mut(index);
      if (node == nullptr) continue;
      (*node)->sync_native(pool_.handle_from_index(index), context);
    }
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
    // The count is taken once: nodes whose records are appended by an update wait for the next
    // step.
    const u32 count = pool_.record_count();
    for (u32 index = 0; index < count; ++index) {
      update_node(pool_.handle_from_index(index), frame_size, switches.remove_dead_nodes, dt);
    }
  }
}

// The node is moved out of the pool while it updates, so that its update can be handed the whole
// pool without reaching itself through it.
void Graph::update_node(Handle<Node> handle, glm::vec2 frame_size, bool remove_dead_nodes, f32 dt) {
  if (!pool_.is_valid_handle(handle)) return;
  auto [ticket, node] = pool_.take_out(handle);
  // Read before the update, so a node that stops being alive during its own update is removed by a
  // later call.
  bool alive = node->is_alive();
  // A globally disabled node neither updates nor ages, yet it is still removed when it is not
  // alive.
  if (node.base().is_globally_enabled()) {
    NodeUpdateContext context{frame_size, dt, pool_, physics, physics2d, sound_context};
    node->update(context);
    if (remove_dead_nodes) {
      // A node without a lifetime does not expire. With 0.05 left and dt 0.02 the value goes 0.03,
      // 0.01, -0.01, and the third step removes the node.
      std::optional<f32>& lifetime = node.base_mut().lifetime_mut().get_value_mut_silent();
      if (lifetime) {
        *lifetime -= dt;
        // A lifetime that is not a number never runs out.
        if (!std::isnan(*lifetime) && *lifetime <= 0.0f) alive = false;
      }
    }
  }
  // The node must be back in its record before `remove_node` is given its handle.
  pool_.put_back(std::move(ticket), std::move(node));
  if (!alive && remove_dead_nodes) remove_node(handle);
}

// Starts from the stored global transform of the start node's parent, so the ancestors must be up
// to date already.
void Graph::update_global_transform_recursively(NodePool& nodes, SoundContext& sound_context, PhysicsWorld& physics,
                                                 dim2::PhysicsWorld& physics2d, Handle<Node> handle) {
  NativeSyncContext context{nodes, physics, physics2d, sound_context, nullptr};
  std::vector<Handle<Node>> stack;
  walk_down(nodes, handle, stack, [&](Handle<Node>, Node& node) {
    glm::mat4 parent_matrix(1.0f);
    if (auto parent = nodes.try_borrow(node.parent())) parent_matrix = (*parent)->base().global_transform();
    // The local matrix applies first: a local shift of 2 along x under a parent shifted by 10 ends
    // at 12. Without a live parent the global transform equals the local one.
    const glm::mat4 global = parent_matrix * node.base().local_transform().matrix();
    // Called before the new matrix is stored, so the node can still read its previous global
    // transform from its base.
    node->on_global_transform_changed(global, context);
    node.base().set_global_transform(global);
  });
}

void Graph::update_visibility_recursively(NodePool& nodes, Handle<Node> handle) {
  std::vector<Handle<Node>> stack;
  walk_down(nodes, handle, stack, [&](Handle<Node>, Node& node) {
    // The node's own flag is only read, so a child hidden by its parent shows again once the
    // parent does.
    bool visible = node.base().visibility();
    if (auto parent = nodes.try_borrow(node.parent())) visible = visible && (*parent)->base().global_visibility();
    node.base().set_global_visibility(visible);
  });
}

void Graph::update_enabled_flag_recursively(NodePool& nodes, Handle<Node> handle) {
  std::vector<Handle<Node>> stack;
  walk_down(nodes, handle, stack, [&](Handle<Node>, Node& node) {
    // `update_node` tests the result: one disabled ancestor stops the updates of its whole
    // subtree.
    bool enabled = node.base().is_enabled();
    if (auto parent = nodes.try_borrow(node.parent())) enabled = enabled && (*parent)->base().is_globally_enabled();
    node.base().set_global_enabled(enabled);
  });
}

// Takes no account of message bits: the whole subtree is walked three times, once a property.
void Graph::update_hierarchical_data_recursively(NodePool& nodes, SoundContext& sound_context, PhysicsWorld& physics,
                                                  dim2::PhysicsWorld& physics2d, Handle<Node> handle) {
  update_global_transform_recursively(nodes, sound_context, physics, physics2d, handle);
  update_enabled_flag_recursively(nodes, handle);
  update_visibility_recursively(nodes, handle);
}

}  // namespace torvu
