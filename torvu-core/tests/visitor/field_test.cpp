#include "torvu-core/visitor/field.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace torvu {
namespace visitor_field_test {

TEST(FieldTest, OrdinalsFollowTheDeclarationOrder) {
  EXPECT_EQ(static_cast<int>(FieldType::Bool), 0);
  EXPECT_EQ(static_cast<int>(FieldType::UnitQuaternion), 11);
  EXPECT_EQ(static_cast<int>(FieldType::PodArray), 17);
  EXPECT_EQ(static_cast<int>(FieldType::Vector2F32), 19);
  EXPECT_EQ(static_cast<int>(FieldType::Vector2F64), 22);
  EXPECT_EQ(static_cast<int>(FieldType::Vector2I64), 46);
  EXPECT_EQ(static_cast<int>(FieldType::Vector4I64), 48);
  EXPECT_EQ(static_cast<int>(FieldType::String), 49);
  EXPECT_EQ(FieldKind(FieldVec<3, i8>(1, 2, 3)).type(), FieldType::Vector3I8);
  EXPECT_EQ(FieldKind(std::vector<u8>{}).type(), FieldType::BinaryBlob);
}

TEST(FieldTest, DiagnosticTextsOfValues) {
  const std::pair<FieldKind, std::string> cases[] = {
      {FieldKind(1.5f), "F32(1.5)"},
      {FieldKind(u32{7}), "U32(7)"},
      {FieldKind(1.0), "F64(1.0)"},
      {FieldKind(1e20f), "F32(1e20)"},
      {FieldKind(std::numeric_limits<f32>::quiet_NaN()), "F32(NaN)"},
      {FieldKind(i8{-3}), "I8(-3)"},
      {FieldKind(true), "Bool(true)"},
      {FieldKind(glm::vec2(1, 2)), "Vector2F32([[1.0, 2.0]])"},
      {FieldKind(glm::mat2(glm::vec2(1, 2), glm::vec2(3, 4))), "Matrix2([[1.0, 2.0], [3.0, 4.0]])"},
      {FieldKind(glm::quat(1, 0, 0, 0)), "UnitQuaternion([0.0, 0.0, 0.0, 1.0])"},
      {FieldKind(UnitComplex{1, 0}), "UnitComplex(Complex { re: 1.0, im: 0.0 })"},
      {FieldKind(Uuid()), "Uuid(00000000-0000-0000-0000-000000000000)"},
      {FieldKind(std::vector<u8>{1, 255}), "BinaryBlob([1, 255])"},
      {FieldKind(std::vector<u8>{}), "BinaryBlob([])"},
      {FieldKind(std::string("a\n\"b\"\\")), "String(\"a\\n\\\"b\\\"\\\\\")"},
      {FieldKind(PodArray{0, 1, {1, 2}}), "PodArray(PodArray { type_id: 0, element_size: 1, bytes: [1, 2] })"},
  };
  for (const auto& [kind, text] : cases) EXPECT_EQ(kind.debug(), text);
}

}  // namespace visitor_field_test
}  // namespace torvu
