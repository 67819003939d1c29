// The graph's saved part, and the check that a tree read from a file is a tree.
#include <fmt/format.h>

#include <algorithm>

#include "torvu-core/log.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-impl/scene/graph.hpp"

namespace torvu {

namespace graph_visit_cpp {

VisitError damaged(std::string what) {
  return VisitError::user(fmt::format("The node tree of the graph is damaged: {}", what));
}

// A file names parents and children on both sides; they must agree, every named node must be
// there and every node must hang below a node without a parent. Anything else (a cycle above
// all, which no walk over the tree would leave) is refused before any node sees the graph.
std::optional<VisitError> check_tree(const NodePool& pool, Handle<Node> root) {
  if (pool.alive_count() != 0 && !pool.is_valid_handle(root)) {
    return damaged(fmt::format("the root {} is not a node of the graph", root));
  }
  if (auto root_node = pool.try_borrow(root); root_node && (*root_node)->parent().is_some()) {
    return damaged(fmt::format("the root {} has a parent", root));
  }
  std::vector<Handle<Node>> starts;
  for (auto [handle, node] : pool.iter_with_handles()) {
    const Handle<Node> parent = node.parent();
    if (parent.is_none()) {
      starts.push_back(handle);
    } else {
      auto parent_node = pool.try_borrow(parent);
      if (!parent_node) return damaged(fmt::format("node {} names the missing parent {}", handle, parent));
      const std::span<const Handle<Node>> siblings = (*parent_node)->children();
      if (std::count(siblings.begin(), siblings.end(), handle) != 1) {
        return damaged(fmt::format("node {} is not listed once among the children of its parent {}", handle, parent));
      }
    }
    for (const Handle<Node> child : node.children()) {
      auto child_node = pool.try_borrow(child);
      if (!child_node) return damaged(fmt::format("node {} lists the missing child {}", handle, child));
      if ((*child_node)->parent() != handle) {
        return damaged(fmt::format("node {} lists the child {}, whose parent is {}", handle, child,
                                   (*child_node)->parent()));
      }
    }
  }
  // With both sides agreeing, the nodes that no walk from a parentless node reaches form cycles.
  std::vector<u8> reached(pool.record_count(), 0);
  std::vector<Handle<Node>> stack = std::move(starts);
  usize reached_count = 0;
  while (!stack.empty()) {
    const Handle<Node> handle = stack.back();
    stack.pop_back();
    if (reached[handle.index()] != 0) continue;
    reached[handle.index()] = 1;
    ++reached_count;
    for (const Handle<Node> child : pool.borrow(handle).children()) stack.push_back(child);
  }
  if (reached_count != pool.alive_count()) {
    for (auto [handle, node] : pool.iter_with_handles()) {
      if (reached[handle.index()] == 0) return damaged(fmt::format("node {} is part of a cycle", handle));
    }
  }
  return std::nullopt;
}

VisitResult visit_lightmap(std::string_view name, std::optional<Lightmap>& lightmap, Visitor& visitor) {
  return torvu::visit(name, lightmap, visitor);
}

}  // namespace graph_visit_cpp

VisitResult Graph::visit(std::string_view name, Visitor& visitor) {
  if (visitor.is_reading() && pool_.record_count() != 0) panic("Graph pool must be empty on load!");
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("Root", root_, visitor));
  TORVU_VISIT_TRY(torvu::visit("Pool", pool_, visitor));
  if (visitor.is_reading()) {
    if (auto error = graph_visit_cpp::check_tree(pool_, root_)) {
      // Nothing of a damaged tree is kept: the graph stays as empty as it was.
      pool_ = NodePool();
      root_ = Handle<Node>::NONE;
      return std::unexpected(std::move(*error));
    }
    instance_id_map_.clear();
    for (auto [handle, node] : pool_.iter_with_handles()) instance_id_map_.insert_or_assign(node.base().instance_id(), handle);
  }
  TORVU_VISIT_TRY(sound_context.visit("SoundContext", visitor));
  TORVU_VISIT_TRY(physics.visit(PhysicsWorld::saved_region(), visitor));
  TORVU_VISIT_TRY(physics2d.visit(dim2::PhysicsWorld::saved_region(), visitor));
  TORVU_VISIT_TRY(graph_visit_cpp::visit_lightmap("Lightmap", lightmap, visitor));
  if (visitor.is_reading()) {
    Log::verify(user_data.visit("UserData", visitor));
    return {};
  }
  return user_data.visit("UserData", visitor);
}

}  // namespace torvu
