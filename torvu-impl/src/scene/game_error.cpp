/*
 * Turns the engine's nested error variants into readable text and keeps a bounded queue of errors.
 * Text is produced by visiting the variant, each level handing over to the error it holds, with a
 * backtrace added at the outermost level if one was captured.
 */
#include "torvu-impl/scene/game_error.hpp"

#include <fmt/format.h>

namespace torvu {

namespace {
// Merges several lambdas into one overloaded callable for std::visit. An alternative that no
// lambda accepts fails to compile.
template <class... F>
struct game_error_overloads : F... {
  using F::operator()...;
};
// Spelled out for clang 16, which deduces no aggregate's arguments.
template <class... F>
game_error_overloads(F...) -> game_error_overloads<F...>;
}  // namespace

std::string GraphError::to_string() const {
  return std::visit(
      game_error_overloads{
          [](const PoolError& e) { return e.to_string(); },
          [](const ScriptNotFound& e) {
            return fmt::format("There's no script {} on the scene node {}", e.script_name, handle_display(e.node));
          },
          [](const ScriptComponentNotFound& e) {
            return fmt::format("There's no script component {} on the scene node {}", e.component_name,
                               handle_display(e.node));
          },
          [](const NodeIdNotFound& e) { return fmt::format("There's no scene node with {} id!", e.id.debug()); },
      },
      value);
}

// A user error is held through a pointer that may be null, which gives an empty string.
std::string GameErrorKind::to_string() const {
  return std::visit(game_error_overloads{
                        [](const GraphError& e) { return e.to_string(); },
                        [](const PoolError& e) { return e.to_string(); },
                        [](const UserError& e) { return e ? e->to_string() : std::string(); },
                        [](const VisitError& e) { return e.to_string(); },
                        [](const LoadError& e) { return e.to_string(); },
                        [](const DynTypeError& e) { return e.to_string(); },
                        [](const StringError& e) { return e.text; },
                        [](const FrameworkError& e) { return e.text; },
                    },
                    value);
}

std::string GameError::to_string() const {
  if (!backtrace) return kind.to_string();
  return fmt::format("{}\nBacktrace:\n{}", kind.to_string(), *backtrace);
}

// When the queue is full the new error is dropped and counted, so the oldest errors, often nearest
// the cause, are the ones kept.
void GameErrorQueue::push(GameErrorContainer container) {
  if (queue_.size() >= kCapacity) {
    ++dropped_;
    return;
  }
  queue_.push_back(std::move(container));
}

// Errors come out in the order they were pushed; an empty queue gives nullopt.
std::optional<GameErrorContainer> GameErrorQueue::pop_front() {
  if (queue_.empty()) return std::nullopt;
  GameErrorContainer front = std::move(queue_.front());
  queue_.pop_front();
  return front;
}

}  // namespace torvu
