/*
 * Checks the text of a panic and what follows it: by default the process prints that text and
 * exits with code 1, also when the panic comes from another thread.
 */
#include "torvu-core/panic.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <thread>

#include "torvu-test/expect_panic.hpp"

namespace torvu {
namespace {

TEST(Panic, FormatNamesThreadLocationAndMessage) {
  const auto here = std::source_location::current();
  const std::string text = format_panic(PanicInfo{"main", "lock timeout", here});
  EXPECT_EQ(text, fmt::format("[PANIC] thread=main loc={}:{}:{} msg=lock timeout", here.file_name(),
                              here.line(), here.column()));
}

TEST(PanicDeathTest, DefaultHandlerPrintsAndExitsWithOne) {
  EXPECT_EXIT(panic("The handle must be valid!"), ::testing::ExitedWithCode(1),
              R"(\[PANIC\] thread=main loc=.*panic_test\.cpp:[0-9]+:[0-9]+ msg=The handle must be valid!)");
}

TEST(PanicDeathTest, PanicOnAnotherThreadEndsTheProcess) {
  // EXPECT_EXIT runs its statement in a child process, so the exit doesn't end the test run. The
  // worker is started inside the statement for that reason.
  EXPECT_EXIT(
      {
        std::thread worker([] { panic("lock timeout"); });
        worker.join();
      },
      ::testing::ExitedWithCode(1), R"(\[PANIC\] thread=.* msg=lock timeout)");
}

TEST(Panic, ThrowingHandlerLetsTestsObserveTheMessage) {
  EXPECT_PANIC(panic("lock timeout"), "lock timeout");
}

}  // namespace
}  // namespace torvu
