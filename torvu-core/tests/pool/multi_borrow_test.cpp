/*
 * Checks the borrow rules that a MultiBorrowContext enforces for each pool record at run time. The
 * tests fill a pool, put a context over it and ask for shared, exclusive or component access. A
 * granted borrow lasts as long as the object that the request returned, so inner blocks are used
 * to end borrows before the next request. Records freed through the context reach the pool's free
 * stack only when the context ends.
 */
#include "torvu-core/pool/multi_borrow.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace torvu::multi_borrow_test {
namespace {

struct Body {
  int z_index = 0;
};
struct Widget : Body {
  std::string name;
};
using WH = Handle<Widget>;

TEST(MultiBorrowContext, SharedAndExclusiveConflictsPerRecord) {
  Pool<Widget> pool;
  const WH a = pool.spawn(Widget{{1}, "a"});
  const WH b = pool.spawn(Widget{{2}, "b"});
  MultiBorrowContext ctx(pool);
  {
    // Both results live to the end of the block, so the record carries two shared borrows of one
    // object while the exclusive request and the free below are refused.
    auto first = ctx.try_get(a);
    auto second = ctx.try_get(a);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(&first->get(), &second->get());
    EXPECT_EQ(ctx.try_get_mut(a).error(), PoolError::already_borrowed_immutably(a));
    EXPECT_EQ(ctx.free(a).error(), PoolError::already_borrowed_immutably(a));
    auto other = ctx.try_get_mut(b);  // another record is independent
    ASSERT_TRUE(other);
    (*other)->name = "B";
  }
  {
    // The shared borrows ended with the previous block, so exclusive access is granted now. It
    // covers the whole record: a request for just the Body part is refused as well.
    auto exclusive = ctx.try_get_mut(a);
    ASSERT_TRUE(exclusive);
    EXPECT_EQ(ctx.try_get(a).error(), PoolError::already_borrowed_mutably(a));
    EXPECT_EQ(ctx.try_get_mut(a).error(), PoolError::already_borrowed_mutably(a));
    EXPECT_EQ(ctx.try_get_component_mut<Body>(a).error(), PoolError::already_borrowed_mutably(a));
  }
  EXPECT_TRUE(ctx.try_get_mut(a).has_value());
  EXPECT_EQ((*ctx.try_get(b))->name, "B");
}

TEST(MultiBorrowContext, RequestsCheckIndexGenerationThenObject) {
  Pool<Widget> pool;
  const WH a = pool.spawn(Widget{});
  pool.spawn(Widget{});
  // Record 1 is now empty but still has generation 1. The handle 1:1 therefore passes the index
  // and generation checks and fails only at the last one, the missing object.
  pool.free(WH(1, 1));
  MultiBorrowContext ctx(pool);
  EXPECT_EQ(ctx.try_get(WH(5, 1)).error(), PoolError::invalid_index(5));
  EXPECT_EQ(ctx.try_get_mut(WH(0, 2)).error(), PoolError::invalid_generation(2));
  EXPECT_EQ(ctx.try_get(WH(1, 1)).error(), PoolError::no_object(WH(1, 1)));
  EXPECT_TRUE(ctx.try_get(a).has_value());
}

TEST(MultiBorrowContext, FailedComponentRequestLeavesTheRecordFree) {
  Pool<Widget> pool;
  const WH h = pool.spawn(Widget{{4}, "w"});
  MultiBorrowContext ctx(pool);
  // A refused component request must not leave the record marked as borrowed, or the Body request
  // that follows would fail too.
  EXPECT_EQ(ctx.try_get_component_mut<std::string>(h).error(), PoolError::wrong_type(h));
  {
    auto body = ctx.try_get_component_mut<Body>(h);
    ASSERT_TRUE(body);
    (*body)->z_index = 9;
    EXPECT_EQ(ctx.try_get(h).error(), PoolError::already_borrowed_mutably(h));
  }
  EXPECT_EQ((*ctx.try_get(h))->z_index, 9);
}

TEST(MultiBorrowContext, FreedRecordsAreReusedOnlyAfterTheContext) {
  Pool<int> pool;
  for (int i = 0; i < 4; ++i) pool.spawn(i);
  pool.free(Handle<int>(0, 1));
  {
    MultiBorrowContext ctx(pool);
    EXPECT_EQ(ctx.free(Handle<int>(2, 1)).value(), 2);
    EXPECT_EQ(ctx.free(Handle<int>(1, 1)).value(), 1);
    EXPECT_EQ(ctx.try_get(Handle<int>(2, 1)).error(), PoolError::no_object(Handle<int>(2, 1)));
    // The context holds back the indices 2 and 1 that it freed, so the stack still shows only the
    // 0 freed before it began.
    EXPECT_EQ(std::vector<u32>(pool.free_stack().begin(), pool.free_stack().end()), (std::vector<u32>{0}));
  }
  // The held indices join the stack in the order they were freed. The last entry is reused first,
  // so the next spawn takes record 1 and raises its generation from 1 to 2.
  EXPECT_EQ(std::vector<u32>(pool.free_stack().begin(), pool.free_stack().end()),
            (std::vector<u32>{0, 2, 1}));
  EXPECT_EQ(pool.spawn(5), Handle<int>(1, 2));
}

// Children sorted by z-index read through shared requests; unresolved handles sort with key 0.
TEST(MultiBorrowContext, StableSortOfChildrenByZIndex) {
  Pool<Widget> pool;
  const WH a = pool.spawn(Widget{{2}, "a"});
  const WH b = pool.spawn(Widget{{-1}, "b"});
  const WH c = pool.spawn(Widget{{2}, "c"});
  // 9:1 lies past the end of the pool, so the keys are 2, 0, -1, 2. They sort to -1, 0, 2, 2, and
  // stability keeps a before c.
  std::vector<WH> children{a, WH(9, 1), b, c};
  MultiBorrowContext ctx(pool);
  auto key = [&](WH h) {
    // The shared borrow ends when key returns its int, so no borrow outlives a comparison.
    auto widget = ctx.try_get(h);
    return widget ? (*widget)->z_index : 0;
  };
  std::stable_sort(children.begin(), children.end(), [&](WH x, WH y) { return key(x) < key(y); });
  EXPECT_EQ(children, (std::vector<WH>{b, WH(9, 1), a, c}));
}

}  // namespace
}  // namespace torvu::multi_borrow_test
