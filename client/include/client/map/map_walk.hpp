#pragma once

// The walk every map pass makes over the map subtree: an explicit stack from the root; the last
// handle is taken, skipped when it no longer resolves, its children pushed in their stored order,
// then the node visited (so among siblings the last is visited first).
#include <vector>

#include "torvu-impl/scene/graph.hpp"

namespace varlen::client {

template <class F>
void walk_map_subtree(const torvu::Graph& graph, torvu::Handle<torvu::Node> root, F&& visit) {
  std::vector<torvu::Handle<torvu::Node>> stack{root};
  while (!stack.empty()) {
    const torvu::Handle<torvu::Node> h = stack.back();
    stack.pop_back();
    if (!graph.try_get_node(h)) continue;
    for (torvu::Handle<torvu::Node> child : graph[h].children()) stack.push_back(child);
    visit(h);
  }
}

}  // namespace varlen::client
