/*
 * Checks how a Pool looks through reflection: as a named type, as an array whose positions are
 * record indices, and as a value that can be swapped, cloned and printed whole. The small
 * reflected structs serve as elements, and some appear only inside type names. Views arrive in a
 * callback as optionals, empty when the pool does not offer that view. Edits made through
 * reflection are confirmed afterwards through the pool's own methods.
 */
#include "torvu-core/pool/pool_reflect.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "torvu-core/reflect/record.hpp"
#include "torvu-core/reflect/scalars.hpp"

namespace torvu::pool_reflect_test {
namespace {

struct Counter {
  u32 count = 0;
  TORVU_REFLECT(Counter, "test::Counter", "game", TORVU_FIELD(count))
};

// The unique_ptr makes this type impossible to copy, so a pool of it cannot be cloned either; the
// clone test depends on that.
struct MoveOnly {
  std::unique_ptr<u32> value;
  TORVU_REFLECT(MoveOnly, "test::MoveOnly", "game")
};

struct Node {
  TORVU_REFLECT(Node, "torvu_impl::scene::node::Node", "torvu-impl")
};

template <class H>
struct Animation {
  f32 speed = 1;
  // The parentheses keep the comma between the template arguments from splitting the macro's
  // argument list. The name is built from H, so each instantiation gets a name of its own.
  TORVU_REFLECT(Animation, (generic_type_name_v<"torvu_animation::Animation", H>), "torvu-animation",
                TORVU_FIELD(speed))
};

struct UiNode {
  TORVU_REFLECT(UiNode, "torvu_ui::node::UiNode", "torvu-ui")
};

// Only what naming needs of a widget-like container kind.
struct WidgetKind {
  using Element = UiNode;
  // Appears as the second argument in the pool's type name. Pools with the default payload list
  // only their element.
  static constexpr std::string_view kContainerTypeName = "torvu_ui::node::container::WidgetContainer";
};

using CounterPool = Pool<Counter>;
using CH = Handle<Counter>;

TEST(PoolReflect, TypeNames) {
  EXPECT_EQ(type_name_v<CounterPool>, "torvu_core::pool::Pool<test::Counter>");
  // The extra parentheses stop the macro from splitting the type at its comma.
  EXPECT_EQ((type_name_v<Pool<UiNode, PolymorphicPayload<WidgetKind>>>),
            "torvu_core::pool::Pool<torvu_ui::node::UiNode, torvu_ui::node::container::WidgetContainer>");
  EXPECT_EQ(type_name_v<Pool<Animation<Handle<Node>>>>,
            "torvu_core::pool::Pool<torvu_animation::Animation<torvu_core::pool::handle::Handle<"
            "torvu_impl::scene::node::Node>>>");
  const CounterPool pool;
  EXPECT_EQ(ReflectRef::of(pool).doc(), "");
  EXPECT_EQ(ReflectRef::of(pool).assembly_name(), "torvu-core");
  EXPECT_TRUE(ReflectRef::of(pool).query_derived_types().empty());
}

TEST(PoolReflect, ArrayPositionsAreRecords) {
  CounterPool pool;
  pool.spawn(Counter{1});
  pool.spawn(Counter{2});
  // Index 2 is the next new record and generation 5 is taken as given. After the free, records 0
  // and 2 hold objects and record 1 is vacant.
  pool.spawn_at_internal(2, 5, Counter{3});
  pool.free(CH(1, 1));
  ReflectMut::of(pool).as_array_mut([](std::optional<ReflectArrayMut> array) {
    ASSERT_TRUE(array);
    // The length counts records, not live objects, so it is 3 with two objects. Positions do not
    // close up over gaps: the vacant 1 and the out-of-range 3 both give an empty result.
    EXPECT_EQ(array->reflect_len(), 3u);
    EXPECT_FALSE(array->reflect_index(1));
    EXPECT_FALSE(array->reflect_index(3));
    EXPECT_FALSE(array->reflect_index_mut(1));
    // Only the low 32 bits name the record.
    const auto third = array->reflect_index((usize{1} << 32) | 2);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->as_any_raw().downcast<Counter>()->count, 3u);
    const auto first = array->reflect_index_mut(0);
    ASSERT_TRUE(first);
    first->as_any_raw_mut().downcast<Counter>()->count = 10;
  });
  // The mutable view edits the stored object in place, so the pool sees the new count without a
  // write-back.
  EXPECT_EQ(pool.borrow(CH(0, 1)).count, 10u);
  ReflectRef::of(pool).as_handle([](std::optional<ReflectHandleRef> view) { EXPECT_FALSE(view); });
  ReflectRef::of(pool).as_list([](std::optional<ReflectListRef> view) { EXPECT_FALSE(view); });
}

TEST(PoolReflect, NoFieldsAndNoByNameAnswers) {
  CounterPool pool;
  ReflectRef::of(pool).as_array([](std::optional<ReflectArrayRef> array) {
    ASSERT_TRUE(array);
    // An empty pool still offers the array view, with length 0.
    EXPECT_EQ(array->reflect_len(), 0u);
  });
  pool.spawn(Counter{1});
  ReflectRef::of(pool).fields_ref([](std::span<const FieldRef> fields) { EXPECT_TRUE(fields.empty()); });
  // Shows that the callback runs even for an unknown name. Without the flag, a call that never
  // came back would pass unnoticed.
  bool answered = false;
  ReflectRef::of(pool).field("Records", [&](std::optional<ReflectRef> v) {
    answered = true;
    EXPECT_FALSE(v);
  });
  EXPECT_TRUE(answered);
  std::optional<SetFieldResult> result;
  ReflectMut::of(pool).set_field("self", ReflectBox::make<u32>(1u),
                                 [&](SetFieldResult r) { result.emplace(std::move(r)); });
  // The outer optional proves that the callback ran, the inner check that the set was refused. The
  // error then names the field that was asked for.
  ASSERT_TRUE(result && !result->has_value());
  EXPECT_TRUE(result->error().is_missing_field());
  EXPECT_EQ(std::get<FieldSetError::MissingField>(result->error().error).name, "self");
}

TEST(PoolReflect, SetExchangesWholePoolsOfTheSameType) {
  CounterPool pool;
  pool.spawn(Counter{1});
  CounterPool other;
  other.spawn(Counter{7});
  other.spawn(Counter{8});
  other.free(CH(0, 1));
  // A box with another pool type is refused, and the target keeps its object.
  SetResult refused = ReflectMut::of(pool).set(ReflectBox::make<Pool<u32>>());
  ASSERT_FALSE(refused);
  EXPECT_EQ(pool.alive_count(), 1u);

  SetResult accepted = ReflectMut::of(pool).set(ReflectBox::make<CounterPool>(other));
  ASSERT_TRUE(accepted);
  // A successful set returns the previous value in a box, so the old pool with count 1 comes back
  // to the caller.
  EXPECT_EQ(downcast<CounterPool>(std::move(*accepted)).value()->borrow(CH(0, 1)).count, 1u);
  EXPECT_EQ(pool.borrow(CH(1, 1)).count, 8u);
  // The free stack came along with the new contents: record 0 of other was freed at generation 1,
  // so the next handle is 0:2.
  EXPECT_EQ(pool.spawn(Counter{}), CH(0, 2));
}

TEST(PoolReflect, CloneAndDebugText) {
  CounterPool pool;
  pool.spawn(Counter{1});
  pool.spawn(Counter{2});
  pool.free(CH(0, 1));
  std::optional<ReflectBox> copy = ReflectRef::of(pool).try_clone_box();
  ASSERT_TRUE(copy);
  auto cloned = downcast<CounterPool>(std::move(*copy)).value();
  // Both spawns must give 0:2, so the clone has its own copy of the free stack. The spawn into
  // pool also puts the count 0 that the text below shows.
  EXPECT_EQ(cloned->spawn(Counter{}), pool.spawn(Counter{}));
  EXPECT_EQ(ReflectRef::of(pool).debug(), "Pool { 0:2: Counter { count: 0 }, 1:1: Counter { count: 2 } }");

  Pool<MoveOnly> move_only;
  // An element that cannot be copied makes the clone an empty optional, not an error at compile
  // time.
  EXPECT_FALSE(ReflectRef::of(move_only).try_clone_box());
}

}  // namespace
}  // namespace torvu::pool_reflect_test
