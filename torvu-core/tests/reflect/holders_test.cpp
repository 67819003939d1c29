#include <gtest/gtest.h>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <latch>
#include <thread>

#include "fixtures.hpp"
#include "torvu-core/log.hpp"
#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-core/reflect/cells.hpp"
#include "torvu-core/reflect/glm.hpp"
#include "torvu-core/reflect/traverse.hpp"
#include "torvu-test/reflect_conformance.hpp"

namespace holders_test {
using namespace torvu;
using namespace reflect_fixtures;
using namespace reflect_conformance;

struct Border {
  TORVU_REFLECT(Border, "test::Border", "game")
};

// The holders over the inner types of this library: the copy cells of the scene node base and
// of the widgets, and each transparent kind over a list, an array and a record. The cells of the
// widgets' own handles (message boxes, borders, nodes) and positions are checked by torvu-ui's
// tests, the navigation mesh behind its reader-writer lock by torvu-impl's.
TEST(HolderMembers, EveryMemberConforms) {
  Cell<bool> visible(true);
  Cell<glm::mat4> transform(glm::mat4(2.0f));
  Cell<glm::vec2> point(glm::vec2(1.0f, 2.0f));
  Cell<Handle<Border>> border(Handle<Border>(1, 2));
  check_holder<Cell<bool>, bool>(HolderKind::CopyCell, visible);
  check_holder<Cell<glm::mat4>, glm::mat4>(HolderKind::CopyCell, transform);
  check_holder<Cell<glm::vec2>, glm::vec2>(HolderKind::CopyCell, point);
  check_holder<Cell<Handle<Border>>, Handle<Border>>(HolderKind::CopyCell, border);

  RefCell<std::vector<u32>> list(std::vector<u32>{1, 2});
  RefCell<std::array<u32, 8>> array;
  auto shared = std::make_shared<Locked<Rgba>>(Rgba{1, 2, 3, 4});
  auto rw_shared = std::make_shared<RwLocked<std::vector<u32>>>(std::vector<u32>{5});
  check_holder<RefCell<std::vector<u32>>, std::vector<u32>>(HolderKind::Transparent, list);
  check_holder<RefCell<std::array<u32, 8>>, std::array<u32, 8>>(HolderKind::Transparent, array);
  check_holder<std::shared_ptr<Locked<Rgba>>, Rgba>(HolderKind::Transparent, shared);
  check_holder<std::shared_ptr<RwLocked<std::vector<u32>>>, std::vector<u32>>(HolderKind::Transparent,
                                                                              rw_shared);

  expect_distinct(
      identities(TypeList<Cell<bool>, Cell<glm::mat4>, Cell<glm::vec2>, Cell<Handle<Border>>,
                          RefCell<std::vector<u32>>, RefCell<std::array<u32, 8>>,
                          std::shared_ptr<Locked<Rgba>>, std::shared_ptr<RwLocked<std::vector<u32>>>>{}));
}

TEST(CopyCell, TakesOnlyWholeCellsAndSwaps) {
  Cell<bool> cell(true);
  SetResult refused = ReflectMut::of(cell).set(make_reflect_box<bool>(false));
  ASSERT_FALSE(refused);
  EXPECT_TRUE(cell.get());
  SetResult swapped = ReflectMut::of(cell).set(make_reflect_box(Cell<bool>(false)));
  ASSERT_TRUE(swapped);
  EXPECT_FALSE(cell.get());
  EXPECT_EQ((*swapped)->type_id(), TypeId::of<Cell<bool>>());
  EXPECT_TRUE(held<Cell<bool>>(*swapped).get());
  for (std::string_view name : {"self", "value", "0"})
    EXPECT_EQ(field_address(ReflectRef::of(cell), name), nullptr);
}

TEST(BorrowCell, ViewsOfItsContent) {
  RefCell<std::vector<u32>> list(std::vector<u32>{1, 2});
  RefCell<std::array<u32, 8>> grips;
  struct Case {
    const char* what;
    ReflectMut holder;
    bool is_list;
    bool answers_self;
  };
  const Case cases[] = {{"list", ReflectMut::of(list), true, false},
                        {"8-array", ReflectMut::of(grips), false, true}};
  for (const Case& c : cases) {
    bool array_view = false, list_view = false, map_view = true;
    c.holder.as_array([&](std::optional<ReflectArrayRef> v) { array_view = v.has_value(); });
    c.holder.as_list([&](std::optional<ReflectListRef> v) { list_view = v.has_value(); });
    c.holder.as_hash_map([&](std::optional<ReflectHashMapRef> v) { map_view = v.has_value(); });
    EXPECT_TRUE(array_view) << c.what;
    EXPECT_EQ(list_view, c.is_list) << c.what;
    EXPECT_FALSE(map_view) << c.what;
    EXPECT_EQ(field_address(c.holder, "self") != nullptr, c.answers_self) << c.what;
    EXPECT_TRUE(field_names(c.holder).empty()) << c.what;
  }
  // The lock-free answers never touch the borrow state, even while it is taken.
  auto exclusive = list.try_borrow_mut();
  ASSERT_TRUE(exclusive);
  EXPECT_EQ(ReflectRef::of(list).type_name(), "std::vector<u32>");
  EXPECT_EQ(ReflectRef::of(list).doc(), "");
  ReflectRef::of(list).as_handle([](std::optional<ReflectHandleRef> h) { EXPECT_FALSE(h); });
}

// Downcasting a boxed holder to its own type releases the box as the holder; `into_any` gives
// its content.
TEST(HolderBoxes, DowncastKeepsTheHolderAndIntoAnyGivesTheContent) {
  auto cell = downcast<RefCell<std::vector<u32>>>(
      make_reflect_box(RefCell<std::vector<u32>>(std::vector<u32>{1, 2})));
  ASSERT_TRUE(cell);
  EXPECT_EQ((*cell)->try_borrow().value()->size(), 2u);
  auto taken = take<RefCell<u32>>(make_reflect_box(RefCell<u32>(7)));
  ASSERT_TRUE(taken);
  EXPECT_EQ(*taken->try_borrow().value(), 7u);

  AnyBox any = make_reflect_box(RefCell<std::vector<u32>>(std::vector<u32>{3})).into_any();
  ASSERT_EQ(any.type_id(), TypeId::of<std::vector<u32>>());
  EXPECT_EQ(**std::move(any).downcast<std::vector<u32>>(), (std::vector<u32>{3}));
}

// A shared value moves out only from its last owner; the others keep it intact and the answer
// is a copy made under the lock.
TEST(HolderBoxes, SharedValueMovesOutOfItsLastOwnerOnly) {
  auto shared = std::make_shared<Locked<std::vector<u32>>>(std::vector<u32>{1, 2, 3});
  AnyBox copy = make_reflect_box(shared).into_any();
  ASSERT_EQ(copy.type_id(), TypeId::of<std::vector<u32>>());
  EXPECT_EQ(**std::move(copy).downcast<std::vector<u32>>(), (std::vector<u32>{1, 2, 3}));
  std::vector<u32> left;
  shared->with_lock([&](std::vector<u32>& v) { left = v; });
  EXPECT_EQ(left, (std::vector<u32>{1, 2, 3}));
  EXPECT_EQ(shared.use_count(), 1);

  const std::vector<u32>* storage = nullptr;
  shared->with_lock([&](std::vector<u32>& v) { storage = &v; });
  const u32* elements = storage->data();
  AnyBox moved = make_reflect_box(std::move(shared)).into_any();
  ASSERT_EQ(moved.type_id(), TypeId::of<std::vector<u32>>());
  EXPECT_EQ((*std::move(moved).downcast<std::vector<u32>>())->data(), elements);  // moved, not copied

  // Without a copy the holder itself comes back while others share the value.
  auto unique = std::make_shared<Locked<Unique>>();
  const auto other_owner = unique;
  AnyBox itself = make_reflect_box(unique).into_any();
  EXPECT_EQ(itself.type_id(), TypeId::of<std::shared_ptr<Locked<Unique>>>());
}

TEST(SharedValues, CopiesAreOfTheContentNeverASecondOwner) {
  auto shared = std::make_shared<Locked<Rgba>>(Rgba{1, 2, 3, 4});
  std::optional<ReflectBox> copy = ReflectRef::of(shared).try_clone_box();
  ASSERT_TRUE(copy);
  ASSERT_EQ(copy->type_id(), TypeId::of<Rgba>());
  static_cast<Rgba*>(copy->get_mut().data())->r = 9;
  EXPECT_EQ(shared->lock()->r, 1);
  EXPECT_EQ(shared.use_count(), 1);
  // `set` takes a bare inner value, which every owner sees, and refuses a holder of its own type.
  const auto second_owner = shared;
  ASSERT_TRUE(ReflectMut::of(shared).set(make_reflect_box(Rgba{5, 5, 5, 5})));
  EXPECT_EQ(second_owner->lock()->g, 5);
  EXPECT_FALSE(ReflectMut::of(shared).set(make_reflect_box(std::make_shared<Locked<Rgba>>())));
  std::shared_ptr<RwLocked<u32>> empty;
  EXPECT_EQ(ReflectRef::of(empty).type_name(), "u32");
  EXPECT_FALSE(ReflectMut::of(empty).set(make_reflect_box<u32>(1)));
}

usize warnings_in(LogReceiver& log) {
  usize count = 0;
  while (auto message = log.try_recv()) {
    if (message->level == LogLevel::Warning &&
        message->text.find("re-entrant reflection access to a locked value skipped") != std::string::npos)
      ++count;
  }
  return count;
}

// A callback that reaches the value it is inside again finds it empty, instead of waiting for
// its own thread until the lock timeout.
template <class Holder>
void check_reentry(Holder& holder) {
  SCOPED_TRACE(type_name_v<Holder>);
  const auto log = Log::add_listener();
  const ReflectMut view = ReflectMut::of(holder);
  bool inside = false;
  view.fields_mut([&](std::span<FieldMut>) {
    inside = true;
    EXPECT_TRUE(field_names(view).empty());
    EXPECT_EQ(field_address(view, "r"), nullptr);
    EXPECT_FALSE(view.try_clone_box());
    view.as_list([](std::optional<ReflectListRef> l) { EXPECT_FALSE(l); });
    downcast_ref<Rgba>(view, [](const Rgba* inner) { EXPECT_EQ(inner, nullptr); });
    ReflectBox offered = make_reflect_box(Rgba{});
    const void* offered_at = offered->data();
    SetResult refused = view.set(std::move(offered));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error()->data(), offered_at);
    expect_wrong_value_type(view, "r", make_reflect_box<u8>(1), "torvu_core::color::Color");
  });
  EXPECT_TRUE(inside);
  EXPECT_EQ(warnings_in(*log), 1u);
  // Released: the next call reaches the value again.
  EXPECT_EQ(field_names(view), (std::vector<std::string>{"r", "g", "b", "a"}));
  EXPECT_EQ(warnings_in(*log), 0u);
}

TEST(HolderLocks, ReentryOnTheHoldingThreadIsSkipped) {
  auto shared = std::make_shared<Locked<Rgba>>();
  check_reentry(shared);
  auto rw = std::make_shared<RwLocked<Rgba>>();
  check_reentry(rw);
}

// A walk reaching a value whose lock its own thread holds returns at once, warning once.
TEST(HolderLocks, WalkIntoAHeldValueEnds) {
  auto shared = std::make_shared<Locked<std::vector<Rgba>>>(std::vector<Rgba>(3));
  const auto log = Log::add_listener();
  usize visited = 0;
  shared->with_lock([&](std::vector<Rgba>&) {
    apply_recursively_mut(ReflectMut::of(shared), [&](ReflectMut) { ++visited; }, {});
  });
  EXPECT_EQ(visited, 1u);
  EXPECT_EQ(warnings_in(*log), 1u);
  visited = 0;
  apply_recursively_mut(ReflectMut::of(shared), [&](ReflectMut) { ++visited; }, {});
  EXPECT_EQ(visited, 1u + 3u * 5u);  // the list, then each colour and its four channels
}

// Another thread cannot get in while reflection holds the value, even through a shared read:
// the writer lock is the one taken, for reading too. The lock-free answers do not wait.
TEST(HolderLocks, TheWriterLockIsHeldForTheCall) {
  auto rw = std::make_shared<RwLocked<std::vector<u32>>>(std::vector<u32>{1});
  ReflectRef::of(rw).fields_ref([&](std::span<const FieldRef>) {
    std::thread([&] {
      EXPECT_FALSE(rw->try_read());
      EXPECT_EQ(ReflectRef::of(rw).type_name(), "std::vector<u32>");
      EXPECT_EQ(ReflectRef::of(rw).assembly_name(), "torvu-core");
    }).join();
  });
  std::thread([&] { EXPECT_TRUE(rw->try_read()); }).join();
}

// The other thread holds the lock for good: the waiting reflection stops with "lock timeout"
// after the holders' deadline (shortened here), for the mutex and for the reader-writer lock.
template <class Shared, class Hold>
void expect_timeout(Shared shared, Hold hold) {
  set_holder_lock_timeout_for_testing(std::chrono::milliseconds(20));
  std::latch held(1);
  std::thread holder([&] {
    auto guard = hold(*shared);
    held.count_down();
    std::latch never(1);
    never.wait();
  });
  held.wait();
  (void)field_names(ReflectRef::of(shared));
  holder.join();
}

TEST(HolderLocksDeathTest, AnotherThreadsLockPastTheDeadlineStops) {
  EXPECT_EXIT(expect_timeout(std::make_shared<Locked<Rgba>>(), [](Locked<Rgba>& l) { return l.lock(); }),
              ::testing::ExitedWithCode(1), "msg=lock timeout");
  EXPECT_EXIT(expect_timeout(std::make_shared<RwLocked<Rgba>>(), [](RwLocked<Rgba>& l) { return l.write(); }),
              ::testing::ExitedWithCode(1), "msg=lock timeout");
}

}  // namespace holders_test
