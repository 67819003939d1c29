/*
 * Checks a callable reference that works on the caller's own object: captured state changes with
 * the calls, and arguments arrive as the reference kind the signature declares.
 */
#include "torvu-core/function_ref.hpp"

#include <gtest/gtest.h>

#include <string>

namespace function_ref_test {
using torvu::FunctionRef;

// With x = 1 and a callable that adds one, the inner call gives 2 and the outer 3.
int apply_twice(FunctionRef<int(int)> f, int x) { return f(f(x)); }

TEST(FunctionRef, CallsTheReferencedCallableItself) {
  int calls = 0;
  auto counting = [&](int x) {
    ++calls;
    return x + 1;
  };
  EXPECT_EQ(apply_twice(counting, 1), 3);
  EXPECT_EQ(calls, 2);  // the same object, not a copy
}

TEST(FunctionRef, PassesArgumentsByTheirDeclaredKind) {
  std::string moved_into;
  auto sink = [&](std::string&& s) { moved_into = std::move(s); };
  FunctionRef<void(std::string &&)> ref = sink;
  std::string text = "payload that does not fit a small string buffer";
  ref(std::move(text));
  EXPECT_EQ(moved_into, "payload that does not fit a small string buffer");

  const auto constant = [](const int& x) { return x * 2; };
  FunctionRef<int(const int&)> const_ref = constant;
  EXPECT_EQ(const_ref(21), 42);
}

}  // namespace function_ref_test
