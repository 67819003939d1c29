#pragma once

// The error of plugin and script operations, and its queued form. A failed operation never
// stops the engine: its error waits in the engine's queue with the name of the operation (and,
// for scripts, the scene and node) until the next step reports it.
#include <deque>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "torvu-core/dyn_type.hpp"
#include "torvu-core/pool/handle.hpp"
#include "torvu-core/pool/pool_error.hpp"
#include "torvu-core/visitor/visit_error.hpp"
#include "torvu-impl/scene/scene_node_id.hpp"
#include "torvu-resource/load_error.hpp"

namespace torvu {

class Node;
class Scene;

// "index:generation", the display form of a handle in these texts.
template <class T>
std::string handle_display(Handle<T> handle) {
  return std::to_string(handle.index()) + ":" + std::to_string(handle.generation());
}

// Failed scene-node and script lookups.
class GraphError {
 public:
  struct ScriptNotFound {
    std::string script_name;
    Handle<Node> node;
  };
  struct ScriptComponentNotFound {
    std::string component_name;
    Handle<Node> node;
  };
  struct NodeIdNotFound {
    SceneNodeId id;
  };
  using Value = std::variant<PoolError, ScriptNotFound, ScriptComponentNotFound, NodeIdNotFound>;

  GraphError(Value value) : value(std::move(value)) {}  // NOLINT(google-explicit-constructor)
  Value value;

  std::string to_string() const;
};

// Carries what went wrong; see `GameError::to_string` for the texts.
class GameErrorKind {
 public:
  // Any error object of the game, shown by its own text.
  using UserError = std::shared_ptr<const AnyError>;
  struct StringError {
    std::string text;
  };
  // The GPU layer's error, by its display text.
  struct FrameworkError {
    std::string text;
  };
  using Value = std::variant<GraphError, PoolError, UserError, VisitError, LoadError, DynTypeError, StringError,
                             FrameworkError>;

  GameErrorKind(Value value) : value(std::move(value)) {}  // NOLINT(google-explicit-constructor)
  Value value;

  std::string to_string() const;
};

class GameError {
 public:
  GameError(GameErrorKind kind, std::optional<std::string> backtrace = std::nullopt)  // NOLINT
      : kind(std::move(kind)), backtrace(std::move(backtrace)) {}

  static GameError string(std::string text) { return GameError(GameErrorKind(GameErrorKind::StringError{std::move(text)})); }
  // An error object of the game with `std::string to_string() const`.
  template <class E>
  static GameError user(E error) {
    struct Boxed final : AnyError {
      explicit Boxed(E e) : error(std::move(e)) {}
      E error;
      std::string to_string() const override { return error.to_string(); }
    };
    return GameError(GameErrorKind(GameErrorKind::UserError(std::make_shared<const Boxed>(std::move(error)))));
  }

  GameErrorKind kind;
  std::optional<std::string> backtrace;

  // The kind's text, or "{kind}\nBacktrace:\n{trace}" when a trace was captured.
  std::string to_string() const;
};

using GameResult = std::expected<void, GameError>;

struct GameErrorOrigin {
  struct Plugin {
    std::string_view method;
  };
  struct Script {
    std::string_view method;
    Handle<Scene> scene;
    Handle<Node> node;
  };
  std::variant<Plugin, Script> value;
};

struct GameErrorContainer {
  GameError error;
  GameErrorOrigin origin;
};

// First in, first out. Bounded: a plugin failing every step while nothing reports (or while
// a report is slow) must not grow the queue without end. Errors past the bound are counted and
// dropped; the oldest ones, usually the cause of the rest, are kept.
class GameErrorQueue {
 public:
  static constexpr usize kCapacity = 1024;

  void push(GameErrorContainer container);
  void push_plugin(std::string_view method, GameError error) {
    push(GameErrorContainer{std::move(error), GameErrorOrigin{GameErrorOrigin::Plugin{method}}});
  }
  void push_script(std::string_view method, Handle<Scene> scene, Handle<Node> node, GameError error) {
    push(GameErrorContainer{std::move(error), GameErrorOrigin{GameErrorOrigin::Script{method, scene, node}}});
  }
  // Queues the failure of `result`, if any, with a plugin origin.
  void verify_plugin(std::string_view method, GameResult&& result) {
    if (!result) push_plugin(method, std::move(result).error());
  }

  std::optional<GameErrorContainer> pop_front();
  usize size() const { return queue_.size(); }
  bool empty() const { return queue_.empty(); }
  const GameErrorContainer& front() const { return queue_.front(); }
  const GameErrorContainer& at(usize index) const { return queue_.at(index); }
  // Errors refused since the last call, which resets the count.
  usize take_dropped_count() { return std::exchange(dropped_, 0); }

 private:
  std::deque<GameErrorContainer> queue_;
  usize dropped_ = 0;
};

}  // namespace torvu
