/*
 * Checks the std140 layout byte by byte: values are pushed into a uniform buffer, then the length,
 * the finished bytes or the refusal to write is compared with figures worked out by hand. Most
 * tests go through `Buffer`; the padding test drives a growing storage directly, and the
 * group-size test computes a size from property declarations without writing. Each test builds its
 * own buffer or storage, so offsets start at 0 and no order between tests matters.
 */
#include "torvu-graphics/uniform.hpp"

#include <cstring>

#include <gtest/gtest.h>

#include "torvu-graphics/gpu_program.hpp"
#include "torvu-graphics/uniform_property.hpp"

namespace torvu {
namespace {

using Buffer = UniformBuffer<StaticUniformStorage<16384>>;

// Copies instead of casting the pointer, so the bytes need no float alignment; a tail shorter than
// 4 bytes is dropped.
std::vector<f32> floats_of(std::span<const u8> bytes) {
  std::vector<f32> out(bytes.size() / 4);
  std::memcpy(out.data(), bytes.data(), out.size() * 4);
  return out;
}

TEST(Std140Test, ValuesPadToTheirBaseAlignment) {
  struct Case {
    std::function<void(Buffer&)> push;
    usize length;
  };
  // Lengths are taken before `finish`, so no end padding counts. A float ends at 4, the vec3
  // starts at 16 and ends at 28, and a following float fits at 28 to 32. Array elements take at
  // least 16 bytes and the maximum fixes the size: 3 floats with room for 5 give 80. A maximum of
  // 0 adds not even alignment padding.
  const std::vector<Case> cases{
      {[](Buffer& b) { b.push(1.0f).push(glm::vec3(2.0f)); }, 28},
      {[](Buffer& b) { b.push(1.0f).push(glm::vec3(2.0f)).push(3.0f); }, 32},
      {[](Buffer& b) { b.push(1u).push(glm::vec2(1.0f)); }, 16},
      {[](Buffer& b) { b.push(1).push(glm::mat3(1.0f)); }, 64},
      {[](Buffer& b) { b.push_slice_with_max_size(std::vector<f32>{1, 2, 3}, 5); }, 80},
      {[](Buffer& b) { b.push_slice_with_max_size(std::vector<glm::mat4>(6, glm::mat4(1.0f)), 4); }, 256},
      {[](Buffer& b) { b.push_slice_with_max_size(std::vector<glm::mat3>{}, 2); }, 96},
      {[](Buffer& b) { b.push(1.0f).push_slice_with_max_size(std::vector<f32>{1}, 0); }, 4},
  };
  for (usize i = 0; i < cases.size(); ++i) {
    Buffer buffer;
    cases[i].push(buffer);
    EXPECT_EQ(buffer.len(), cases[i].length) << "case " << i;
  }
}

TEST(Std140Test, GoldenBytes) {
  Buffer buffer;
  buffer.push(0.5f).push(glm::vec3(1, 2, 3)).push(4.0f);
  buffer.push(Color{255, 0, 128, 255});
  buffer.push(true).push(glm::mat2(glm::vec2(1, 2), glm::vec2(3, 4)));
  buffer.push_slice_with_max_size(std::vector<f32>{7, 8, 9}, 2);
  const auto bytes = buffer.finish().value();
  const std::vector<f32> f = floats_of(bytes);
  const std::vector<f32> expected{0.5f, 0, 0, 0,                   // float, then the vec3 at 16
                                  1,    2, 3, 4,                   // vec3 and the float filling its slot
                                  1,    0, 128.0f / 255.0f, 1,     // colour
                                  0,    0, 0, 0,                   // bool (set below), padding
                                  1,    2, 0, 0, 3, 4, 0, 0,       // mat2 columns padded to 16
                                  7,    0, 0, 0, 8, 0, 0, 0};      // the array cut to 2, stride 16
  // Must stop the test on a mismatch, since the loop indexes both vectors by the size of `f`.
  ASSERT_EQ(f.size(), expected.size());
  for (usize i = 0; i < f.size(); ++i) {
    // Float 12 is byte 48, where the bool is stored as a 32-bit integer, so it is compared as one
    // below.
    if (i == 12) continue;
    EXPECT_FLOAT_EQ(f[i], expected[i]) << i;
  }
  u32 flag = 0;
  std::memcpy(&flag, bytes.data() + 48, 4);
  EXPECT_EQ(flag, 1u);
}

TEST(Std140Test, BlocksEndOnSixteenBytes) {
  Buffer buffer;
  buffer.push(1.0f);
  EXPECT_EQ(buffer.finish().value().size(), 16u);
}

TEST(Std140Test, AFixedStorageIsNeverOverrun) {
  UniformBuffer<StaticUniformStorage<32>> buffer;
  buffer.push(glm::mat4(1.0f));
  EXPECT_FALSE(buffer.ok());
  EXPECT_EQ(buffer.len(), 0u);  // the refused write left nothing behind
  EXPECT_FALSE(buffer.finish());
}

TEST(Std140Test, PaddingWritesOnlyWhatIsMissing) {
  DynamicUniformStorage storage;
  // 32 is already a multiple of 16 and must gain nothing, not a whole extra 16; 33 then gains 15.
  storage.write_zeros(32);
  push_padding(storage, 16);
  EXPECT_EQ(storage.bytes_count(), 32u);
  storage.write_zeros(1);
  push_padding(storage, 16);
  EXPECT_EQ(storage.bytes_count(), 48u);
}

TEST(Std140Test, GroupSizesAreBoundedWithoutOverflow) {
  const std::vector<ShaderProperty> bones{
      ShaderProperty{ImmutableString("matrices"), ShaderPropertyKind::Matrix4Array{{}, 255}}};
  // 255 matrices of 64 bytes each.
  EXPECT_EQ(property_group_std140_size(bones), 16320u);
  const std::vector<ShaderProperty> huge{
      ShaderProperty{ImmutableString("x"), ShaderPropertyKind::Float{}},
      ShaderProperty{ImmutableString("a"), ShaderPropertyKind::FloatArray{{}, ~usize(0) / 2}}};
  EXPECT_EQ(property_group_std140_size(huge), ~usize(0));  // saturated, never wrapped round
}

TEST(Std140Test, PropertiesWriteTheirDefaultsAsDeclared) {
  Buffer buffer;
  push_property(buffer, ShaderPropertyKind::Float{2.0f});
  push_property(buffer, ShaderPropertyKind::Vector3Array{{glm::vec3(1.0f)}, 2});
  push_property(buffer, ShaderPropertyKind::Color{0, 255, 0, 255});
  // The float's 4 bytes are padded to 16 for the array, whose missing second element still takes
  // its 16.
  EXPECT_EQ(buffer.len(), 16u + 32u + 16u);
}

}  // namespace
}  // namespace torvu
