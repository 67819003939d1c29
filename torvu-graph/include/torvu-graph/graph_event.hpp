#pragma once

#include <fmt/core.h>

#include <string>
#include <utility>
#include <vector>

#include "torvu-core/pool/handle.hpp"
#include "torvu-graph/channel.hpp"

namespace torvu {

enum class GraphEventKind : u8 { NodeAdded = 0, NodeRemoved = 1 };

// Tells subscribers that a node entered or left a graph.
template <class N>
struct GraphEvent {
  GraphEventKind kind = GraphEventKind::NodeAdded;
  Handle<N> node;

  static GraphEvent node_added(Handle<N> node) { return {GraphEventKind::NodeAdded, node}; }
  static GraphEvent node_removed(Handle<N> node) { return {GraphEventKind::NodeRemoved, node}; }

  friend bool operator==(const GraphEvent&, const GraphEvent&) = default;
};

// The subscribers of one graph, in the order they joined. Sends never block; a subscriber whose
// receiving end is gone is dropped at the next broadcast.
template <class N>
class GraphEventBroadcaster {
 public:
  void subscribe(Sender<GraphEvent<N>> sender) { senders_.push_back(std::move(sender)); }

  void broadcast(GraphEvent<N> event) {
    usize kept = 0;
    for (usize i = 0; i < senders_.size(); ++i) {
      if (!senders_[i].send(event)) continue;
      if (kept != i) senders_[kept] = std::move(senders_[i]);
      ++kept;
    }
    senders_.erase(senders_.begin() + static_cast<std::ptrdiff_t>(kept), senders_.end());
  }

  usize subscriber_count() const { return senders_.size(); }

  std::string debug(bool = false) const {
    return fmt::format("GraphEventBroadcaster has {} senders.", senders_.size());
  }

 private:
  std::vector<Sender<GraphEvent<N>>> senders_;
};

}  // namespace torvu
