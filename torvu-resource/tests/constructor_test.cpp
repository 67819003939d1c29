/*
 * Checks that the constructor container builds a new default object for each request by type uuid,
 * gives null for an unregistered type, and stops on a second registration.
 */
#include "torvu-resource/constructor.hpp"

#include <gtest/gtest.h>

#include "test_data.hpp"
#include "torvu-test/expect_panic.hpp"

namespace torvu {
namespace {

using namespace resource_testing;

TEST(ResourceConstructorContainer, CreatesFreshDefaultsByTypeUuid) {
  ResourceConstructorContainer container;
  container.add<TextData>();
  container.add<NumberData>();
  EXPECT_EQ(container.len(), 2u);
  auto a = container.try_create(TextData::kTypeUuid);
  auto b = container.try_create(TextData::kTypeUuid);
  ASSERT_TRUE(a && b);
  // Each call must give its own object, or two resources would end up editing the same data.
  EXPECT_NE(a.get(), b.get());
  EXPECT_EQ(a->type_uuid(), TextData::kTypeUuid);
  EXPECT_EQ(a->reflect().type_id(), TypeId::of<TextData>());
  EXPECT_EQ(container.try_create(UniqueData::kTypeUuid), nullptr);
}

TEST(ResourceConstructorContainer, RegisteringATypeTwiceStops) {
  ResourceConstructorContainer container;
  container.add<TextData>();
  EXPECT_PANIC(container.add<TextData>(), "assertion failed: previous.is_none()");
  // The refused registration leaves the single entry in place.
  EXPECT_EQ(container.len(), 1u);
}

}  // namespace
}  // namespace torvu
