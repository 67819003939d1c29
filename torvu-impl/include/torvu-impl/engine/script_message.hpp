#pragma once

// Messages that scripts send each other: to one node, along a branch of the graph, or to every
// subscriber. A script joins the group of a payload type (or of a payload's own key) through
// the dispatcher of its context; only members of the group receive the message.
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>

#include "torvu-core/pool/handle.hpp"
#include "torvu-core/reflect/type_id.hpp"
#include "torvu-graph/channel.hpp"

namespace torvu {

class Node;

class ScriptMessagePayload {
 public:
  virtual ~ScriptMessagePayload() = default;
  virtual TypeId payload_type_id() const = 0;
  virtual std::string debug() const = 0;
  // A key that groups subscribers instead of the payload's type.
  virtual std::optional<u64> key() const { return std::nullopt; }
};

// A payload of type T (T prints itself through `std::string debug() const`).
template <class T>
class ScriptMessagePayloadOf final : public ScriptMessagePayload {
 public:
  explicit ScriptMessagePayloadOf(T value, std::optional<u64> key = std::nullopt)
      : value(std::move(value)), key_(key) {}
  T value;
  TypeId payload_type_id() const override { return TypeId::of<T>(); }
  std::string debug() const override { return value.debug(); }
  std::optional<u64> key() const override { return key_; }

 private:
  std::optional<u64> key_;
};

enum class RoutingDirection : u8 { Up = 0, Down = 1 };

struct ScriptMessageKind {
  struct Targeted {
    Handle<Node> node;
  };
  struct Hierarchical {
    Handle<Node> root;
    RoutingDirection routing = RoutingDirection::Up;
  };
  struct Global {};
  std::variant<Targeted, Hierarchical, Global> value;

  std::string debug() const;
};

struct ScriptMessage {
  std::unique_ptr<ScriptMessagePayload> payload;
  ScriptMessageKind kind;

  // ScriptMessage { payload: ..., kind: Targeted([Idx: 1; Gen: 1]) }
  std::string debug() const;
};

// A payload's group: its key when it has one, else its type. The two never compare equal.
struct ScriptMessageGroupKey {
  std::variant<u64, TypeId> value;
  static ScriptMessageGroupKey of(const ScriptMessagePayload& payload);
  friend bool operator==(const ScriptMessageGroupKey&, const ScriptMessageGroupKey&) = default;
};

struct ScriptMessageGroupKeyHash {
  usize operator()(const ScriptMessageGroupKey& key) const;
};

class ScriptMessageSender {
 public:
  explicit ScriptMessageSender(Sender<ScriptMessage> sender) : sender_(std::move(sender)) {}
  void send(ScriptMessage message) const;
  template <class T>
  void send_to_target(Handle<Node> node, T payload) const {
    send({std::make_unique<ScriptMessagePayloadOf<T>>(std::move(payload)), {ScriptMessageKind::Targeted{node}}});
  }
  template <class T>
  void send_global(T payload) const {
    send({std::make_unique<ScriptMessagePayloadOf<T>>(std::move(payload)), {ScriptMessageKind::Global{}}});
  }
  template <class T>
  void send_hierarchical(Handle<Node> root, RoutingDirection routing, T payload) const {
    send({std::make_unique<ScriptMessagePayloadOf<T>>(std::move(payload)),
          {ScriptMessageKind::Hierarchical{root, routing}}});
  }

 private:
  Sender<ScriptMessage> sender_;
};

class ScriptMessageDispatcher {
 public:
  explicit ScriptMessageDispatcher(Receiver<ScriptMessage> receiver) : receiver(std::move(receiver)) {}

  Receiver<ScriptMessage> receiver;
  std::unordered_map<ScriptMessageGroupKey, std::unordered_set<Handle<Node>>, ScriptMessageGroupKeyHash> groups;

  template <class T>
  void subscribe_to(Handle<Node> node) {
    groups[ScriptMessageGroupKey{TypeId::of<T>()}].insert(node);
  }
  void subscribe_to_key(u64 key, Handle<Node> node) { groups[ScriptMessageGroupKey{key}].insert(node); }
  template <class T>
  void unsubscribe_from(Handle<Node> node) {
    if (auto it = groups.find(ScriptMessageGroupKey{TypeId::of<T>()}); it != groups.end()) it->second.erase(node);
  }
  void unsubscribe_everything(Handle<Node> node) {
    for (auto& [key, members] : groups) members.erase(node);
  }
};

}  // namespace torvu
