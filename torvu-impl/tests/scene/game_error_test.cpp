/*
 * Checks the text that each kind of error produces and the limit of the error queue. The text
 * cases build an error from a kind, optionally with a backtrace, and compare to_string. The queue
 * cases push past the capacity and then read the size, the dropped count and the oldest entry.
 */
#include "torvu-impl/scene/game_error.hpp"

#include <gtest/gtest.h>

namespace torvu::game_error_test {
namespace {

// A stand-alone type with nothing but to_string, which is enough for it to travel as a user error.
struct GameSideError {
  std::string to_string() const { return "the round did not start"; }
};

TEST(GameError, TextsOfEveryKind) {
  struct Case {
    GameError error;
    std::string expected;
  };
  // Index 3 and generation 2, printed as 3:2 in the script errors.
  const Handle<Node> node(3, 2);
  const Case cases[] = {
      {GameError::string("plain"), "plain"},
      {GameError::user(GameSideError{}), "the round did not start"},
      {GameError(GameErrorKind(LoadError())), "None"},
      {GameError(GameErrorKind(LoadError("missing file"))), "missing file"},
      {GameError(GameErrorKind(GraphError(GraphError::ScriptNotFound{"Door", node}))),
       "There's no script Door on the scene node 3:2"},
      {GameError(GameErrorKind(GraphError(GraphError::ScriptComponentNotFound{"Hinge", node}))),
       "There's no script component Hinge on the scene node 3:2"},
      {GameError(GameErrorKind(GameErrorKind::FrameworkError{"out of memory"})), "out of memory"},
      {GameError(GameErrorKind(GameErrorKind::StringError{"boom"}), std::string("at main\nat step")),
       "boom\nBacktrace:\nat main\nat step"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.error.to_string(), c.expected);
}

TEST(GameErrorQueue, KeepsTheOldestErrorsAndCountsTheDroppedOnes) {
  GameErrorQueue queue;
  // The texts are the push numbers, so the one at the front tells which end was dropped. With five
  // pushes too many, the last five are refused and "0" stays.
  for (usize i = 0; i < GameErrorQueue::kCapacity + 5; ++i) {
    queue.push_plugin("update", GameError::string(std::to_string(i)));
  }
  EXPECT_EQ(queue.size(), GameErrorQueue::kCapacity);
  EXPECT_EQ(queue.take_dropped_count(), 5u);
  // Taking the count resets it, so the same losses are not reported twice.
  EXPECT_EQ(queue.take_dropped_count(), 0u);
  EXPECT_EQ(queue.pop_front()->error.to_string(), "0");
}

}  // namespace
}  // namespace torvu::game_error_test
