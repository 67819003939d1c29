/*
 * Checks the node tree of a glTF document and puts its nodes in order. The check wants each child
 * to exist and have one parent, and it refuses cycles, trees that are too deep and scenes that
 * list a child node as a root. Its errors carry a pointer to the offending entry. The two listing
 * functions do their own bounds checks, so they also finish on documents that were not checked.
 */
#include "torvu-impl/import/gltf/node_hierarchy.hpp"

#include <fmt/format.h>

namespace torvu::gltf {

namespace {

std::unexpected<DocumentError> hierarchy_error(std::string pointer, std::string message) {
  return std::unexpected(DocumentError(DocumentError::Kind::Graph, std::move(pointer), std::move(message)));
}

}  // namespace

std::expected<void, DocumentError> check_node_hierarchy(const Document& document) {
  const usize count = document.nodes.size();
  std::vector<std::optional<usize>> parents(count);
  for (usize i = 0; i < count; ++i) {
    const std::vector<usize>& children = document.nodes[i].children;
    for (usize c = 0; c < children.size(); ++c) {
      const usize child = children[c];
      const std::string pointer = fmt::format("/nodes/{}/children/{}", i, c);
      if (child >= count) return hierarchy_error(pointer, fmt::format("node {} does not exist", child));
      if (child == i) return hierarchy_error(pointer, fmt::format("node {} is its own child", i));
      // This also refuses a child listed twice under the same parent.
      if (parents[child]) {
        return hierarchy_error(pointer,
                               fmt::format("node {} already has the parent {}", child, *parents[child]));
      }
      parents[child] = i;
    }
  }

  // Depth of every node below its root, found by walking up to a node of known depth; a walk
  // that meets itself is a cycle. Each node is walked over once.
  constexpr usize kUnknown = static_cast<usize>(-1);
  // Marks nodes on the current walk. Each completed walk replaces its marks with real depths, so
  // meeting this value means the current walk has come back to itself.
  constexpr usize kOnPath = static_cast<usize>(-2);
  std::vector<usize> depth(count, kUnknown);
  std::vector<usize> path;
  for (usize start = 0; start < count; ++start) {
    usize at = start;
    while (depth[at] == kUnknown) {
      if (!parents[at]) {
        depth[at] = 0;
        break;
      }
      depth[at] = kOnPath;
      path.push_back(at);
      at = *parents[at];
    }
    if (depth[at] == kOnPath) {
      return hierarchy_error(fmt::format("/nodes/{}", at), fmt::format("node {} is its own ancestor", at));
    }
    usize level = depth[at];
    // The path is unwound from the node nearest the root. If node 0 has parent 1 and node 1 has
    // the root 2, the path is 0, 1; node 2 gets depth 0, then node 1 gets 1 and node 0 gets 2.
    while (!path.empty()) {
      ++level;
      if (level > kMaxNodeDepth) {
        return hierarchy_error(fmt::format("/nodes/{}", path.back()),
                               fmt::format("the node hierarchy is deeper than {} levels", kMaxNodeDepth));
      }
      depth[path.back()] = level;
      path.pop_back();
    }
  }

  for (usize s = 0; s < document.scenes.size(); ++s) {
    const std::vector<usize>& roots = document.scenes[s].nodes;
    for (usize n = 0; n < roots.size(); ++n) {
      if (roots[n] < count && parents[roots[n]]) {
        return hierarchy_error(fmt::format("/scenes/{}/nodes/{}", s, n),
                               fmt::format("node {} is not a root node", roots[n]));
      }
    }
  }
  return {};
}

std::vector<std::optional<usize>> node_parents(const Document& document) {
  std::vector<std::optional<usize>> parents(document.nodes.size());
  for (usize i = 0; i < document.nodes.size(); ++i) {
    for (usize child : document.nodes[i].children) {
      // If two nodes claim the same child, the later one in the document wins.
      if (child < parents.size()) parents[child] = i;
    }
  }
  return parents;
}

std::vector<usize> nodes_parents_first(const Document& document) {
  const auto parents = node_parents(document);
  std::vector<usize> order;
  order.reserve(document.nodes.size());
  std::vector<usize> stack;
  // Guards against documents that were not checked: nothing is listed twice.
  std::vector<bool> visited(document.nodes.size(), false);
  for (usize root = 0; root < document.nodes.size(); ++root) {
    // Walks start at roots only, so nodes on a cycle, which all have a parent, are left out of the
    // order.
    if (parents[root]) continue;
    stack.push_back(root);
    while (!stack.empty()) {
      const usize node = stack.back();
      stack.pop_back();
      if (visited[node]) continue;
      visited[node] = true;
      order.push_back(node);
      const std::vector<usize>& children = document.nodes[node].children;
      // Children are pushed in reverse so that the first is popped first. If root 0 has children 1
      // and 2, and 1 has child 3, the order is 0, 1, 3, 2.
      for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (*it < document.nodes.size()) stack.push_back(*it);
      }
    }
  }
  return order;
}

}  // namespace torvu::gltf
