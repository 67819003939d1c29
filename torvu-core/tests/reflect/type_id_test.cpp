#include "torvu-core/reflect/type_id.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "fixtures.hpp"

namespace type_id_test {
using namespace torvu;

template <class T>
struct Tagged {};

TEST(TypeId, OnePerConcreteType) {
  EXPECT_NE(TypeId::of<u64>(), TypeId::of<usize>());
  EXPECT_NE(TypeId::of<i64>(), TypeId::of<isize>());
  EXPECT_NE(TypeId::of<Tagged<f32>>(), TypeId::of<Tagged<f64>>());
  EXPECT_EQ(TypeId::of<std::vector<f32>>(), TypeId::of<std::vector<f32>>());
  EXPECT_EQ(TypeId::of<const f32>(), TypeId::of<f32>());
  const TypeId ids[] = {TypeId::of<u64>(), TypeId::of<usize>(), TypeId::of<Tagged<f32>>(),
                        TypeId::of<Tagged<f64>>()};
  for (usize i = 0; i < 4; ++i) {
    for (usize j = i + 1; j < 4; ++j) {
      EXPECT_FALSE(ids[i].bits().high == ids[j].bits().high && ids[i].bits().low == ids[j].bits().low);
    }
  }
}

TEST(TypeId, DebugTextShows128BitsInHex) {
  const std::string text = TypeId::of<f32>().debug();
  EXPECT_TRUE(reflect_fixtures::is_type_id_text(text)) << text;
  EXPECT_EQ(text, TypeId::of<f32>().debug());
  EXPECT_NE(text, TypeId::of<f64>().debug());
}

}  // namespace type_id_test
