/*
 * Fixes the exact message of each PoolError kind in the table, then the values an error carries
 * and how errors compare. The other pool tests compare whole errors or their texts, so they build
 * on what is checked here.
 */
#include "torvu-core/pool/pool_error.hpp"

#include <gtest/gtest.h>

namespace torvu::pool_error_test {
namespace {

TEST(PoolError, TextsOfEveryKind) {
  const ErasedHandle h(4, 2);
  struct Case {
    PoolError error;
    PoolError::Kind kind;
    const char* text;
  };
  // An error about an index or a generation carries just that number; the others carry a handle,
  // printed as index:generation, here 4:2. Panics from unchecked pool access use the same texts,
  // so new wording must also be changed in the pool tests that spell them out.
  const Case cases[] = {
      {PoolError::invalid_index(10), PoolError::Kind::InvalidIndex,
       "The index 10 of the handle is invalid and does not point to any object!"},
      {PoolError::invalid_generation(1), PoolError::Kind::InvalidGeneration,
       "The generation 1 of the handle is invalid! It means that the object at the handle was freed and it "
       "position was taken by some other object."},
      {PoolError::wrong_type(h), PoolError::Kind::WrongType,
       "The type of the object at the handle 4:2 is different from what was requested!"},
      {PoolError::no_object(h), PoolError::Kind::NoObject, "There's no object at 4:2 handle."},
      {PoolError::no_such_component(h), PoolError::Kind::NoSuchComponent,
       "An object at 4:2 handle does not have such component."},
      {PoolError::already_borrowed_mutably(h), PoolError::Kind::AlreadyBorrowedMutably,
       "An object at 4:2 handle cannot be borrowed immutably, because it is already borrowed mutably."},
      {PoolError::already_borrowed_immutably(h), PoolError::Kind::AlreadyBorrowedImmutably,
       "An object at 4:2 handle cannot be borrowed mutably, because it is already borrowed immutably."},
      {PoolError::invalid_dependent_handle(h), PoolError::Kind::InvalidDependentHandle,
       "Unable to fetch the dependent object by handle 4:2, because the handle is invalid!"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.kind(), c.kind);
    EXPECT_EQ(c.error.to_string(), c.text);
    EXPECT_EQ(c.error.debug(), c.text);
  }
}

TEST(PoolError, CarriedValues) {
  // Each accessor is used only on an error whose factory stored that value.
  EXPECT_EQ(PoolError::invalid_index(7).index(), 7u);
  EXPECT_EQ(PoolError::invalid_generation(9).generation(), 9u);
  EXPECT_EQ(PoolError::no_object(ErasedHandle(1, 2)).handle(), ErasedHandle(1, 2));
  EXPECT_EQ(PoolError::no_object(ErasedHandle(1, 2)), PoolError::no_object(ErasedHandle(1, 2)));
  // The same handle is not enough for equality; the kind must match too. A test that compares
  // whole errors therefore also checks which rule was broken.
  EXPECT_NE(PoolError::no_object(ErasedHandle(1, 2)), PoolError::wrong_type(ErasedHandle(1, 2)));
}

}  // namespace
}  // namespace torvu::pool_error_test
