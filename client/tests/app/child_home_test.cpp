// A child process a test starts keeps its home in its own folder: what the game writes under
// HOME (a hosted match's statistics) stays with the test, never in the home of whoever runs it.
#include <gtest/gtest.h>

#include "app_test_support.hpp"

namespace varlen::client::app_test {
namespace {

TEST(ChildProcess, ItsHomeIsItsFolderUnlessTheTestNamesOne) {
  const Workspace w;
  struct Case {
    std::map<std::string, std::optional<std::string>> env;
    std::string home;
  };
  const Case cases[] = {
      {{}, w.path().string()},
      {{{"HOME", "/nowhere/else"}}, "/nowhere/else"},
      {{{"HOME", std::nullopt}}, ""},
  };
  for (const Case& c : cases) {
    const Child child = run_child("/bin/sh", {"-c", "printf %s \"${HOME-}\""}, w.path(), c.env);
    EXPECT_EQ(child.status, 0) << child.err;
    EXPECT_EQ(child.out, c.home);
  }
}

}  // namespace
}  // namespace varlen::client::app_test
