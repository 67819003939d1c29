/*
 * Checks that a panic or an uncaught exception ends the process with status 1 after a single line
 * on standard error naming the thread, the location and the message. Each death test installs the
 * hook inside the child process, so the test process keeps its own handlers; the escaping of
 * thread names is tested directly on `fatal_error_line`.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "client/app/run_client.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-core/thread_name.hpp"

namespace varlen::client {
namespace fatal_error_hook_test {

using ::testing::ExitedWithCode;
using ::testing::MatchesRegex;

// "[PANIC] thread="<name>" loc=<this file>:<line>:<column> msg=<message>\n", nothing else.
std::string here_line(std::string_view quoted_thread, std::string_view message) {
  // The line break inside the raw string is part of the pattern: it matches the newline that ends
  // the output.
  return fmt::format(R"(\[PANIC\] thread={} loc=[^ ]*fatal_error_hook_test\.cpp:[0-9]+:[0-9]+ msg={}
)",
                     quoted_thread, message);
}

TEST(FatalErrorHookDeathTest, OneLineWithTheThreadLocationAndMessageThenStatusOne) {
  // The "threadsafe" style starts the test binary afresh for each child instead of only forking,
  // which matters since the statements start threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        install_fatal_error_hook();
        torvu::panic("lock timeout");
      },
      ExitedWithCode(1), MatchesRegex(here_line(R"("main")", "lock timeout")));
  EXPECT_EXIT(
      {
        install_fatal_error_hook();
        std::thread([] { torvu::panic("on a worker"); }).join();
      },
      ExitedWithCode(1), MatchesRegex(here_line(R"("unnamed")", "on a worker")));
  EXPECT_EXIT(
      {
        install_fatal_error_hook();
        std::thread([] {
          torvu::set_current_thread_name("host-map-server");
          torvu::panic("bound twice");
        }).join();
      },
      ExitedWithCode(1), MatchesRegex(here_line(R"("host-map-server")", "bound twice")));
}

TEST(FatalErrorHook, TheThreadNameIsQuotedAndEscaped) {
  EXPECT_EQ(fatal_error_line("a\"b\\c\x01\n", "f.cpp:1:2", "m"),
            "[PANIC] thread=\"a\\\"b\\\\c\\u{1}\\n\" loc=f.cpp:1:2 msg=m");
}

TEST(FatalErrorHookDeathTest, UncaughtExceptionsReachTheHook) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        install_fatal_error_hook();
        std::thread([] {
          torvu::set_current_thread_name("stats-db");
          // An exception that leaves a thread's function calls `std::terminate`. It carries no
          // source position, hence the unknown location with zeros.
          throw std::runtime_error("disk full");
        }).join();
      },
      ExitedWithCode(1), ::testing::StrEq("[PANIC] thread=\"stats-db\" loc=<unknown>:0:0 msg=disk full\n"));
  EXPECT_EXIT(
      {
        install_fatal_error_hook();
        try {
          // An int has no `what()`, so a fixed text replaces the message.
          throw 5;
        } catch (...) {
          // Inside the handler the exception is still the current one, so a terminate handler can
          // look at it.
          std::terminate();  // as an exception escaping main does
        }
      },
      ExitedWithCode(1),
      ::testing::StrEq("[PANIC] thread=\"main\" loc=<unknown>:0:0 msg=<non-string panic payload>\n"));
}

}  // namespace fatal_error_hook_test
}  // namespace varlen::client
