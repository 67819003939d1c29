/*
 * Pins the exact bit layout of native handles and of the user data that carries a node handle,
 * along with the round trip through each.
 */
#include "torvu-impl/physics/native_handle.hpp"

#include <gtest/gtest.h>

namespace torvu::native_handle_test {
namespace {

TEST(NativeHandle, InvalidValueBitsAndOwnerData) {
  EXPECT_FALSE(NativeHandle::invalid().is_valid());
  EXPECT_EQ(NativeHandle::invalid().to_bits(), 0xFFFF'FFFF'FFFF'FFFFull);
  EXPECT_TRUE((NativeHandle{0, 0}.is_valid()));
  // 7 fills the low 32 bits and 3 the high 32.
  const NativeHandle h{7, 3};
  EXPECT_EQ(h.to_bits(), 0x0000'0003'0000'0007ull);
  EXPECT_EQ(NativeHandle::from_bits(h.to_bits()), h);
  EXPECT_EQ(h.to_string(), "7:3");

  // Same layout: 12 is 0xC in the low half, 5 in the high half.
  const NativeUserData data = NativeUserData::of_node(Handle<Node>(12, 5));
  EXPECT_EQ(data.low, 0x0000'0005'0000'000Cull);
  EXPECT_EQ(data.high, 0u);
  EXPECT_EQ(data.node(), Handle<Node>(12, 5));
}

}  // namespace
}  // namespace torvu::native_handle_test
