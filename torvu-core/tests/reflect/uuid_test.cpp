#include "torvu-core/reflect/uuid.hpp"

#include <gtest/gtest.h>

#include "fixtures.hpp"

namespace reflect_uuid_test {
using namespace torvu;
using namespace reflect_fixtures;

TEST(UuidReflection, LeafWithoutNames) {
  Uuid id = *Uuid::parse("67e55044-10b1-426f-9247-bb680e5fe0c8");
  const ReflectRef view = ReflectRef::of(id);
  EXPECT_EQ(view.type_name(), "torvu_core::uuid::Uuid");
  EXPECT_TRUE(field_names(view).empty());
  EXPECT_EQ(field_address(view, "self"), nullptr);
  EXPECT_EQ(view.debug(), "67e55044-10b1-426f-9247-bb680e5fe0c8");
  bool missing = false;
  ReflectMut::of(id).set_field("self", make_reflect_box(Uuid()),
                               [&](SetFieldResult r) { missing = !r && r.error().is_missing_field(); });
  EXPECT_TRUE(missing);
  ASSERT_TRUE(ReflectMut::of(id).set(make_reflect_box(Uuid())));
  EXPECT_TRUE(id.is_nil());
  int calls = 0;
  downcast_ref<Uuid>(view, [&](const Uuid* found) {
    ++calls;
    EXPECT_EQ(found, &id);
  });
  EXPECT_EQ(calls, 1);
}

}  // namespace reflect_uuid_test
