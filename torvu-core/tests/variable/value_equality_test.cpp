/*
 * Checks which pairs of values `value_equal` treats as the same, across numbers, lists, maps,
 * paths, rotations, records and cells. Nearly all of it is one table: a row holds a label, a
 * comparison and the expected answer, and the comparison goes through `eq`, which tries both
 * argument orders. A cell in exclusive use gets a test of its own, because there the expected
 * outcome is a panic and not a yes or no.
 */
#include "torvu-core/variable/value_equality.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include <glm/gtc/quaternion.hpp>

#include "torvu-core/pool/handle.hpp"
#include "torvu-core/variable/inheritable_variable.hpp"
#include "torvu-core/visitor/cell.hpp"
#include "torvu-test/expect_panic.hpp"

namespace value_equality_test {
using namespace torvu;

constexpr f32 kNan = std::numeric_limits<f32>::quiet_NaN();

// The comparison is a lambda without captures, kept as a plain function pointer. That lets rows
// over different value types share one array, and nothing is compared until the loop calls it.
struct Case {
  const char* what;
  bool (*compare)();
  bool equal;
};

template <class T>
bool eq(const T& a, const T& b) {
  // The rules are symmetric; checking both ways catches a one-sided comparison.
  const bool forward = value_equal(a, b);
  // A difference between the two orders is recorded without stopping the test, and the forward
  // answer is still returned for the row to judge.
  EXPECT_EQ(forward, value_equal(b, a));
  return forward;
}

// The defaulted comparison goes member by member, so `InheritableVariable` decides whether flags
// matter, both as a direct member and as a list element.
struct Tagged {
  InheritableVariable<f32> weight{1.0f};
  std::vector<InheritableVariable<u32>> counts;
  friend bool operator==(const Tagged&, const Tagged&) = default;
};

TEST(ValueEquality, Rules) {
  using Path = std::filesystem::path;
  const Case cases[] = {
      {"floats numerically", [] { return eq(1.5f, 1.5f); }, true},
      {"signed zeros", [] { return eq(0.0f, -0.0f); }, true},
      {"NaN with itself", [] { return eq(kNan, kNan); }, false},
      {"doubles", [] { return eq(-0.0, 0.0); }, true},
      {"no tolerance", [] { return eq(1.0f, std::nextafter(1.0f, 2.0f)); }, false},
      {"handle", [] { return eq(Handle<int>(3, 1), Handle<int>(3, 1)); }, true},
      {"handle generation", [] { return eq(Handle<int>(3, 1), Handle<int>(3, 2)); }, false},
      {"empty handle", [] { return eq(Handle<int>(), Handle<int>::NONE); }, true},
      {"empty lists", [] { return eq(std::vector<f32>{}, std::vector<f32>{}); }, true},
      {"list order",
       [] {
         return eq(std::vector<u32>{1, 2}, std::vector<u32>{2, 1});
       },
       false},
      {"list length",
       [] {
         // The shorter list is the start of the longer one, so comparing only the shared positions
         // would find them equal.
         return eq(std::vector<u32>{1}, std::vector<u32>{1, 1});
       },
       false},
      {"list with NaN", [] { return eq(std::vector<f32>{kNan}, std::vector<f32>{kNan}); }, false},
      {"list of signed zeros", [] { return eq(std::vector<f32>{0.0f}, std::vector<f32>{-0.0f}); }, true},
      {"characters", [] { return eq(std::vector<char32_t>{U'a'}, std::vector<char32_t>{U'a'}); }, true},
      {"text case", [] { return eq(std::string("Abc"), std::string("abc")); }, false},
      {"both absent", [] { return eq(std::optional<f32>(), std::optional<f32>()); }, true},
      {"absent and present", [] { return eq(std::optional<f32>(), std::optional<f32>(0.0f)); }, false},
      {"present", [] { return eq(std::optional<f32>(-0.0f), std::optional<f32>(0.0f)); }, true},
      {"path repeated separator", [] { return eq(Path("a//b"), Path("a/b")); }, true},
      {"path trailing separator", [] { return eq(Path("a/b/"), Path("a/b")); }, true},
      {"path inner dot", [] { return eq(Path("a/./b"), Path("a/b")); }, true},
      {"path leading dot", [] { return eq(Path("./a"), Path("a")); }, false},
      {"path leading dots", [] { return eq(Path(".//a"), Path("./a")); }, true},
      {"path root", [] { return eq(Path("/a"), Path("a")); }, false},
      {"path root and dot", [] { return eq(Path("/./a"), Path("/a")); }, true},
      {"path parent", [] { return eq(Path("a/../b"), Path("b")); }, false},
      {"empty path", [] { return eq(Path(""), Path("")); }, true},
      {"quaternion", [] { return eq(glm::quat(1, 0, 0, 0), glm::quat(1, 0, 0, 0)); }, true},
      {"quaternion negated",
       [] { return eq(glm::quat(0.5f, 0.5f, -0.5f, 0.5f), glm::quat(-0.5f, -0.5f, 0.5f, -0.5f)); }, true},
      {"quaternion half negated",
       [] { return eq(glm::quat(0.5f, 0.5f, 0.5f, 0.5f), glm::quat(-0.5f, -0.5f, 0.5f, 0.5f)); }, false},
      {"map order",
       [] {
         std::unordered_map<u32, f32> a;
         std::unordered_map<u32, f32> b;
         for (u32 i = 0; i < 20; ++i) a.emplace(i, f32(i));
         // The condition reads `i` before lowering it, so the body sees 19 first and 0 last.
         // Filling the maps from opposite ends can give the same pairs different iteration orders.
         for (u32 i = 20; i-- > 0;) b.emplace(i, f32(i));
         return eq(a, b);
       },
       true},
      {"map missing key",
       [] {
         // Only the keys differ, so a check of sizes and values alone would miss it.
         return eq(std::unordered_map<u32, f32>{{1, 1.0f}}, std::unordered_map<u32, f32>{{2, 1.0f}});
       },
       false},
      {"map value",
       [] {
         return eq(std::unordered_map<u32, f32>{{1, kNan}}, std::unordered_map<u32, f32>{{1, kNan}});
       },
       false},
      {"variable values, not flags",
       [] { return eq(InheritableVariable<f32>(2.0f), InheritableVariable<f32>::new_non_modified(2.0f)); },
       true},
      {"record with inner variables of other flags",
       [] {
         Tagged a;
         Tagged b;
         a.counts.emplace_back(5u);
         // Both lists hold 5, but this entry has all eight flag bits set.
         b.counts.push_back(InheritableVariable<u32>::new_with_flags(5, VariableFlags{0xFF}));
         b.weight.set_flags(VariableFlags::NONE);
         return eq(a, b);
       },
       true},
      {"cell contents",
       [] { return eq(RefCell<std::vector<f32>>({1.0f}), RefCell<std::vector<f32>>({1.0f})); }, true},
  };
  for (const Case& c : cases) EXPECT_EQ(c.compare(), c.equal) << c.what;
}

TEST(ValueEquality, CellComparesWithItselfButNotWhileInExclusiveUse) {
  RefCell<std::vector<f32>> cell(std::vector<f32>{1.0f});
  EXPECT_TRUE(value_equal(cell, cell));
  // The guard must stay alive through the comparison below, as it is what keeps the cell in
  // exclusive use.
  const auto borrow = cell.try_borrow_mut();
  // The contents are equal, so the panic can only come from the borrow and not from a difference
  // in values.
  const RefCell<std::vector<f32>> other(std::vector<f32>{1.0f});
  EXPECT_PANIC(value_equal(cell, other), "already mutably borrowed");
}

}  // namespace value_equality_test
