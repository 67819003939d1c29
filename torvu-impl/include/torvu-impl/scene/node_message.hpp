#pragma once

// How nodes tell their graph that something changed: messages queued on the graph's channels,
// and the tracked property, which queues one on every mutable access once its node is in a
// graph, so that the next graph update revisits only the subtrees that changed.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "torvu-core/log.hpp"
#include "torvu-core/pool/handle.hpp"
#include "torvu-graph/channel.hpp"
#include "torvu-impl/scene/script.hpp"

namespace torvu {

class Node;

enum class NodeMessageKind : u8 {
  TransformChanged = 0,
  VisibilityChanged = 1,
  EnabledFlagChanged = 2,
};

std::string_view to_string(NodeMessageKind kind);

struct NodeMessage {
  Handle<Node> node;
  NodeMessageKind kind = NodeMessageKind::TransformChanged;

  friend bool operator==(const NodeMessage&, const NodeMessage&) = default;
  // NodeMessage { node: [Idx: 1; Gen: 1], kind: TransformChanged }
  std::string debug(bool alternate = false) const;
};

// Work for the engine's script processing.
struct NodeScriptMessage {
  // A node with scripts entered a graph: the script in that slot is to be initialised.
  struct InitScript {
    Handle<Node> node;
    usize index = 0;
  };
  // A script was taken out of its slot and is handed over to be destroyed.
  struct DeinitScript {
    Handle<Node> node;
    usize index = 0;
    Script script;
  };

  std::variant<InitScript, DeinitScript> value;
};

using NodeMessageSender = Sender<NodeMessage>;
using NodeScriptMessageSender = Sender<NodeScriptMessage>;

namespace node_message_detail {
// Logs "Operation failed! Reason: ..." for a send to a graph that is gone.
void report_failed_send(const std::expected<void, SendError<NodeMessage>>& result);
}  // namespace node_message_detail

// A value whose every mutable access reports `node_message_kind` for its node on the graph's
// message channel (when it has one), whether or not the value is then changed.
template <class T>
class TrackedProperty {
 public:
  TrackedProperty(T value, NodeMessageKind kind) : property_(std::move(value)), node_message_kind_(kind) {}

  const T& get() const { return property_; }
  const T& operator*() const { return property_; }
  const T* operator->() const { return &property_; }

  T& get_mut() {
    notify();
    return property_;
  }
  // Access that reports nothing: loading a node, which is not in a graph yet.
  T& get_mut_silent() { return property_; }

  // Reports the change without touching the value.
  void notify() const {
    if (sender_) node_message_detail::report_failed_send(sender_->send(NodeMessage{node_handle_, node_message_kind_}));
  }

  NodeMessageKind node_message_kind() const { return node_message_kind_; }
  Handle<Node> node_handle() const { return node_handle_; }
  const std::optional<NodeMessageSender>& sender() const { return sender_; }
  void set_message_sender(Handle<Node> node, NodeMessageSender sender) {
    node_handle_ = node;
    sender_ = std::move(sender);
  }

 private:
  T property_;
  NodeMessageKind node_message_kind_;
  Handle<Node> node_handle_;
  std::optional<NodeMessageSender> sender_;
};

}  // namespace torvu
