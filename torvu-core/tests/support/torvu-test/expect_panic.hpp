#pragma once

// Shared by every test binary: observe fatal paths in-process instead of forking a death test.
#include <gtest/gtest.h>

#include "torvu-core/panic.hpp"

namespace torvu::test_util {

// Installs the throwing panic handler for the scope's lifetime.
class ScopedPanicCatcher {
 public:
  ScopedPanicCatcher() : previous_(set_panic_handler(&throwing_panic_handler)) {}
  ~ScopedPanicCatcher() { set_panic_handler(previous_); }
  ScopedPanicCatcher(const ScopedPanicCatcher&) = delete;
  ScopedPanicCatcher& operator=(const ScopedPanicCatcher&) = delete;

 private:
  PanicHandler previous_;
};

}  // namespace torvu::test_util

// Expects `statement` to panic with exactly `expected_message`. Only for code that does not
// hold locks or sit in noexcept frames at the panic point; use EXPECT_DEATH there.
#define EXPECT_PANIC(statement, expected_message)                              \
  do {                                                                         \
    ::torvu::test_util::ScopedPanicCatcher torvu_panic_catcher_;               \
    bool torvu_panicked_ = false;                                              \
    try {                                                                      \
      statement;                                                               \
    } catch (const ::torvu::PanicError& e) {                                   \
      torvu_panicked_ = true;                                                  \
      EXPECT_EQ(e.message, (expected_message));                                \
    }                                                                          \
    EXPECT_TRUE(torvu_panicked_) << "expected a panic: " << (expected_message); \
  } while (false)
