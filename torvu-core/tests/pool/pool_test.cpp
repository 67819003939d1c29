/*
 * Sets out the Pool's contract: how records are handed out and reused, which check a bad handle
 * fails, and what saving and loading keep. When a freed record is filled again its generation
 * rises, so handles to the earlier object can be told apart. Free indices wait on a stack whose
 * last entry is reused first. take_out instead reserves a record, which stays empty and off the
 * stack until its ticket is put back or forgotten. The saving tests compare exact ASCII text and
 * load trees back, both from binary and from hand-written text.
 */
#include "torvu-core/pool/pool.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "torvu-test/expect_panic.hpp"

namespace torvu::pool_test {
namespace {

using IntPool = Pool<int>;
using H = Handle<int>;

std::vector<u32> free_stack_of(const IntPool& pool) {
  return std::vector<u32>(pool.free_stack().begin(), pool.free_stack().end());
}

TEST(Pool, SpawnFreeAndReuseLastFreedFirst) {
  IntPool pool;
  EXPECT_EQ(pool.spawn(10), H(0, 1));
  EXPECT_EQ(pool.spawn(11), H(1, 1));
  EXPECT_EQ(pool.spawn(12), H(2, 1));
  EXPECT_EQ(pool.free(H(0, 1)), 10);
  EXPECT_EQ(pool.free(H(2, 1)), 12);
  EXPECT_EQ(free_stack_of(pool), (std::vector<u32>{0, 2}));
  // The top of the stack is its last entry, so record 2 comes next, at generation 1 + 1 = 2.
  // next_handle only previews: the spawn below still receives the same handle.
  EXPECT_EQ(pool.next_handle(), H(2, 2));
  EXPECT_EQ(pool.spawn(20), H(2, 2));
  EXPECT_EQ(pool.spawn(21), H(0, 2));
  // With the stack empty, the preview names a new record past the last one, starting at generation
  // 1.
  EXPECT_EQ(pool.next_handle(), H(3, 1));
  EXPECT_EQ(pool.borrow(H(0, 2)), 21);
  EXPECT_EQ(pool.alive_count(), 3u);
  EXPECT_EQ(pool.record_count(), 3u);
}

TEST(Pool, CheckedAccessReportsTheFirstFailedCheck) {
  IntPool empty;
  // With no records, index 0 is already out of range. In the pool below record 0 exists, so the
  // same none handle gets as far as the generation check and fails there.
  EXPECT_EQ(empty.try_borrow(H::NONE).error(), PoolError::invalid_index(0));

  IntPool pool;
  pool.spawn(1);
  pool.free(H(0, 1));
  pool.spawn(2);  // 0:2
  pool.spawn(3);  // 1:1
  pool.spawn(4);  // 2:1
  pool.free(H(2, 1));
  struct Case {
    H handle;
    PoolError error;
  };
  // The checks run in the order index, generation, object, and the first failure is reported. 2:1
  // passes the first two because freeing leaves the generation alone; it rises only on reuse.
  const Case cases[] = {
      {H(0, 1), PoolError::invalid_generation(1)},  // stale: the record was reused
      {H::NONE, PoolError::invalid_generation(0)},
      {H(10, 1), PoolError::invalid_index(10)},
      {H(2, 1), PoolError::no_object(ErasedHandle(2, 1))},  // freed, not yet reused
  };
  // Each checked entry point must report the same error for the same handle. The counts after the
  // loop confirm that a refused try_free removed nothing and pushed nothing.
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{}", c.handle));
    EXPECT_EQ(pool.try_borrow(c.handle).error(), c.error);
    EXPECT_EQ(pool.try_borrow_mut(c.handle).error(), c.error);
    EXPECT_EQ(pool.try_free(c.handle).error(), c.error);
    EXPECT_EQ(pool.try_get<int>(c.handle).error(), c.error);
    EXPECT_FALSE(pool.is_valid_handle(c.handle));
  }
  EXPECT_EQ(pool.alive_count(), 2u);
  EXPECT_EQ(free_stack_of(pool), (std::vector<u32>{2}));
  EXPECT_EQ(pool.try_borrow(H(0, 2)).value(), &pool.borrow(H(0, 2)));
}

TEST(Pool, UncheckedAccessPanicsWithTheErrorText) {
  IntPool pool;
  const H h = pool.spawn(1);
  pool.spawn(2);
  const std::string stale =
      "The generation 7 of the handle is invalid! It means that the object at the handle was freed and it "
      "position "
      "was taken by some other object.";
  const std::string missing = "The index 9 of the handle is invalid and does not point to any object!";
  EXPECT_PANIC(pool.borrow(H(0, 7)), stale);
  EXPECT_PANIC(pool.borrow_mut(H(9, 1)), missing);
  EXPECT_PANIC(pool.free(H(0, 7)), stale);
  EXPECT_PANIC(pool.take_out(H(9, 1)), missing);
  // Record 0 is freed but not reused, so h still matches its generation and the panic is about the
  // missing object.
  pool.free(h);
  EXPECT_PANIC(pool.borrow(h), "There's no object at 0:1 handle.");
  // 1:3 also has a wrong generation, but the panic is about equal indices. Two mutable references
  // to one record are ruled out by index alone.
  EXPECT_PANIC(pool.borrow_two_mut(H(1, 1), H(1, 3)),
               "assertion failed: borrow_two_mut needs handles of different indices (left: 1, right: 1)");
}

TEST(Pool, BorrowTwoMutGivesBothObjects) {
  IntPool pool;
  const H a = pool.spawn(1);
  const H b = pool.spawn(2);
  auto [x, y] = pool.borrow_two_mut(a, b);
  // The bindings refer to the stored objects, so this swaps the contents of the two records while
  // both handles stay as they were.
  std::swap(x, y);
  EXPECT_EQ(pool.borrow(a), 2);
  EXPECT_EQ(pool.borrow(b), 1);
}

TEST(Pool, SpawnWithPassesTheComingHandle) {
  Pool<H> pool;
  pool.spawn(H::NONE);
  pool.free(Handle<H>(0, 1));
  // The callback receives the handle that its result will get, so an object can store its own
  // handle. Record 0 was freed at generation 1, so own is 0:2.
  const Handle<H> h = pool.spawn_with([](Handle<H> own) { return H(own.index(), own.generation()); });
  EXPECT_EQ(h, Handle<H>(0, 2));
  EXPECT_EQ(pool.borrow(h), H(0, 2));
  // A callback without a parameter is accepted too. The free stack is empty by now, so the object
  // goes into a new record 1.
  EXPECT_EQ(pool.spawn_with([] { return H(5, 5); }), Handle<H>(1, 1));
}

TEST(Pool, SpawnAtTheNextHandleMatchesSpawn) {
  for (bool with_free_record : {false, true}) {
    IntPool placed, spawned;
    for (IntPool* pool : {&placed, &spawned}) {
      pool->spawn(1);
      pool->spawn(2);
      if (with_free_record) pool->free(H(0, 1));
    }
    const H next = placed.next_handle();
    // Placing an object at exactly the previewed handle must have the same effect as spawn, on the
    // free stack too. The handle is 2:1 when a record is appended and 0:2 when the freed one is
    // reused.
    EXPECT_EQ(placed.spawn_at_internal(next.index(), next.generation(), 7).value(), next);
    EXPECT_EQ(spawned.spawn(7), next);
    EXPECT_EQ(free_stack_of(placed), free_stack_of(spawned));
    EXPECT_EQ(placed.next_handle(), spawned.next_handle());
  }
}

TEST(Pool, SpawnAtPastTheEndAddsFreeFillers) {
  IntPool pool;
  pool.spawn(1);
  pool.spawn(2);
  // The pool has two records, so placing at 5 first creates empty records 2, 3 and 4 and pushes
  // them in rising order. Generation 0 leaves the choice to the pool, which gives a new record
  // generation 1.
  EXPECT_EQ(pool.spawn_at_internal(5, 0, 5).value(), H(5, 1));
  EXPECT_EQ(pool.record_count(), 6u);
  EXPECT_EQ(free_stack_of(pool), (std::vector<u32>{2, 3, 4}));
  for (u32 i : {2u, 3u, 4u})
    EXPECT_EQ(pool.try_borrow(H(i, 1)).error(), PoolError::no_object(ErasedHandle(i, 1)));
  // The fillers begin at generation 1, as the checks above show, so the first object placed in
  // record 4 already gets generation 2.
  EXPECT_EQ(pool.spawn(6), H(4, 2));
  // A generation other than 0 is used as given, here 4 on a new record.
  EXPECT_EQ(pool.spawn_at_internal(8, 4, 8).value(), H(8, 4));
}

TEST(Pool, SpawnAtAVacantOrOccupiedRecord) {
  IntPool pool;
  for (int i = 0; i < 5; ++i) pool.spawn(i);
  for (u32 i : {1u, 2u, 3u}) pool.free(H(i, 1));
  // A free record in the middle of the stack: only its entry goes, the others keep their order.
  EXPECT_EQ(pool.spawn_at_internal(2, 0, 20).value(), H(2, 2));
  // Generation 0 on a vacant record means one more than its last, so record 2 went from 1 to 2.
  EXPECT_EQ(free_stack_of(pool), (std::vector<u32>{1, 3}));
  // An explicit generation may skip ahead: record 1 goes from 1 straight to 9.
  EXPECT_EQ(pool.spawn_at_internal(1, 9, 10).value(), H(1, 9));
  EXPECT_EQ(free_stack_of(pool), (std::vector<u32>{3}));
  // An occupied record hands the object back and changes nothing.
  const auto refused = pool.spawn_at_internal(4, 0, 40);
  ASSERT_FALSE(refused.has_value());
  // The error holds the refused value itself, so the caller does not lose its object.
  EXPECT_EQ(refused.error(), 40);
  EXPECT_EQ(pool.borrow(H(4, 1)), 4);
  EXPECT_EQ(free_stack_of(pool), (std::vector<u32>{3}));
}

TEST(Pool, ReservedRecordsAreNeverSpawnedInto) {
  IntPool pool;
  pool.spawn(1);
  const H h = pool.spawn(2);
  // Taking an object out empties the record without pushing its index. Until the ticket is used,
  // handles to it report no object, and the spawn below appends record 2 instead of filling record
  // 1.
  auto [ticket, object] = pool.take_out(h);
  EXPECT_EQ(object, 2);
  EXPECT_EQ(ticket.index(), 1u);
  EXPECT_EQ(pool.try_borrow(h).error(), PoolError::no_object(h));
  EXPECT_EQ(pool.alive_count(), 1u);
  EXPECT_EQ(pool.spawn(3), H(2, 1));
  // Naming the reserved index directly does not get round the reservation: an empty record that is
  // not on the free stack makes the call panic.
  EXPECT_PANIC(pool.spawn_at_internal(1, 0, 4),
               "free_stack must contain the index of the empty record (most likely attempting to spawn at a "
               "reserved index)!");
  // Putting an object back does not raise the generation, so h and all its copies are valid again,
  // even though the value has changed.
  EXPECT_EQ(pool.put_back(std::move(ticket), object + 10), h);
  EXPECT_EQ(pool.borrow(h), 12);
  EXPECT_EQ(pool.alive_count(), 3u);
}

TEST(Pool, ForgottenTicketFreesTheRecord) {
  IntPool pool;
  const H h = pool.spawn(1);
  auto [ticket, object] = pool.take_out(h);
  // Giving up the ticket turns the reservation into an ordinary free. The index goes onto the
  // stack, and the next spawn raises the generation to 2, which makes h stale.
  pool.forget_ticket(std::move(ticket));
  EXPECT_EQ(free_stack_of(pool), (std::vector<u32>{0}));
  EXPECT_EQ(pool.spawn(object), H(0, 2));
  EXPECT_FALSE(pool.is_valid_handle(h));
}

TEST(Pool, PutBackContractPanics) {
  IntPool pool;
  const H h = pool.spawn(1);
  auto [ticket, object] = pool.take_out(h);
  IntPool empty;
  // std::move is only a cast. The panic comes before the pool takes the ticket over, so the same
  // ticket can be used again in the calls below.
  EXPECT_PANIC(
      empty.put_back(std::move(ticket), object),
      "Ticket index was invalid: The index 0 of the handle is invalid and does not point to any object!");
  IntPool occupied;
  occupied.spawn(9);
  EXPECT_PANIC(occupied.put_back(std::move(ticket), object),
               "assertion failed: the record 0 of a ticket must be empty when its object is put back");
  // A refused ticket stays armed and can still go home.
  EXPECT_EQ(pool.put_back(std::move(ticket), object), h);
}

TEST(PoolDeathTest, DroppingAnArmedTicketStopsTheProgram) {
  // The armed ticket ends the program instead of raising a panic that EXPECT_PANIC could catch, so
  // the check needs a death test, which runs the block in a child process. The result of take_out
  // is dropped, so its ticket dies at the end of that statement.
  EXPECT_DEATH(
      {
        IntPool pool;
        pool.spawn(1);
        const H h = pool.spawn(2);
        pool.take_out(h);
      },
      "An object at index 1 must be returned to a pool it was taken from! Call Pool::forget_ticket if you "
      "don't "
      "need the object anymore.");
}

TEST(Pool, GenerationsNeverWrap) {
  IntPool pool;
  const u32 kMax = std::numeric_limits<u32>::max();
  // Placing the object with the largest generation reaches the limit at once, without billions of
  // reuses.
  const H h = pool.spawn_at_internal(0, kMax, 1).value();
  pool.free(h);
  // The freed record is next in line, and its generation would have to become 4294967295 + 1.
  // Wrapping to 0 would let old generations come round again, so preview, spawn and placement with
  // generation 0 all panic.
  EXPECT_PANIC(pool.next_handle(), "generation overflowed u32");
  EXPECT_PANIC(pool.spawn(2), "generation overflowed u32");
  EXPECT_PANIC(pool.spawn_at_internal(0, 0, 2), "generation overflowed u32");
}

struct Base {
  int z = 0;
};
struct Derived : Base {
  std::string name;
};

TEST(Pool, TryGetFindsAPartOrReportsWrongType) {
  Pool<Derived> pool;
  const Handle<Derived> h = pool.spawn(Derived{{3}, "a"});
  EXPECT_EQ(pool.try_get<Base>(h).value()->z, 3);
  EXPECT_EQ(pool.try_get<Derived>(h).value()->name, "a");
  // Derived has a std::string member, but the lookup does not search members. A base class is
  // found, as the first check shows; a member type gives wrong_type.
  EXPECT_EQ(pool.try_get<std::string>(h).error(), PoolError::wrong_type(h));
}

TEST(Pool, RetainPushesRefusedIndicesInOrder) {
  IntPool pool;
  for (int i = 0; i < 5; ++i) pool.spawn(i);
  // The predicate says what to keep. Values equal indices here, so records 1 and 3 are freed in
  // that order, and 3 is the first to be reused.
  pool.retain([](const int& v) { return v != 1 && v != 3; });
  EXPECT_EQ(free_stack_of(pool), (std::vector<u32>{1, 3}));
  EXPECT_EQ(pool.alive_count(), 3u);
  EXPECT_EQ(pool.spawn(7), H(3, 2));
}

TEST(Pool, IterationSkipsFreeAndReservedRecords) {
  IntPool pool;
  for (int i = 0; i < 5; ++i) pool.spawn(i * 10);
  pool.free(H(1, 1));
  auto [ticket, object] = pool.take_out(H(3, 1));
  // The values are 0, 10, 20, 30 and 40, with record 1 freed and record 3 taken out. Adding one
  // through the references leaves 1, 21 and 41, which the const loop then reads.
  for (int& v : pool) v += 1;
  std::vector<int> seen;
  for (const int& v : std::as_const(pool)) seen.push_back(v);
  EXPECT_EQ(seen, (std::vector<int>{1, 21, 41}));
  std::vector<H> handles;
  for (auto [handle, value] : std::as_const(pool).iter_with_handles()) {
    handles.push_back(handle);
    // Equal addresses show that iteration hands out references to the stored objects, not copies.
    EXPECT_EQ(&value, &pool.borrow(handle));
  }
  EXPECT_EQ(handles, (std::vector<H>{H(0, 1), H(2, 1), H(4, 1)}));
  // The ticket has to go home before it leaves scope, since destroying an armed ticket stops the
  // program.
  pool.put_back(std::move(ticket), object);
}

TEST(Pool, IterationOfAnEmptyPool) {
  IntPool pool;
  EXPECT_EQ(pool.begin(), pool.end());
  pool.spawn(1);
  pool.free(H(0, 1));
  // The pool still has one record, but it is vacant, so begin must skip past it to reach end.
  EXPECT_EQ(pool.begin(), pool.end());
}

TEST(Pool, DebugTextListsOccupiedRecordsByHandle) {
  Pool<ErasedHandle> pool;
  // A pool without records prints its bare name, without braces.
  EXPECT_EQ(pool.debug(), "Pool");
  pool.spawn_at_internal(0, 1, ErasedHandle(7, 8));
  // Skipping from 0 to 3 leaves records 1 and 2 as vacant fillers, which the text leaves out.
  pool.spawn_at_internal(3, 2, ErasedHandle(1, 2));
  EXPECT_EQ(pool.debug(),
            "Pool { 0:1: ErasedHandle { index: 7, generation: 8 }, 3:2: ErasedHandle { index: 1, generation: "
            "2 } }");
  // The alternate form passes on to the elements, whose own lines are indented one level deeper.
  EXPECT_EQ(pool.debug(true),
            "Pool {\n"
            "    0:1: ErasedHandle {\n"
            "        index: 7,\n"
            "        generation: 8,\n"
            "    },\n"
            "    3:2: ErasedHandle {\n"
            "        index: 1,\n"
            "        generation: 2,\n"
            "    },\n"
            "}");
  Pool<int> ints;
  ints.spawn(5);
  EXPECT_EQ(ints.debug(), "Pool { 0:1: 5 }");
}

TEST(Pool, CopyKeepsRecordsAndFreeStack) {
  Pool<std::string> source;
  source.spawn("a");
  source.spawn("b");
  source.spawn("c");
  source.free(Handle<std::string>(0, 1));
  source.free(Handle<std::string>(2, 1));
  Pool<std::string> copy = source;
  EXPECT_EQ(copy.borrow(Handle<std::string>(1, 1)), "b");
  EXPECT_NE(&copy.borrow(Handle<std::string>(1, 1)), &source.borrow(Handle<std::string>(1, 1)));
  // The stack holds 0 and 2, so the three spawns go to 2:2, 0:2 and the new 3:1. Both pools agree
  // at each step only if the copy kept the stack in the same order.
  for (const char* text : {"x", "y", "z"}) EXPECT_EQ(copy.spawn(text), source.spawn(text));
}

TEST(Pool, MoveOnlyObjects) {
  Pool<std::unique_ptr<int>> pool;
  const auto h = pool.spawn(std::make_unique<int>(4));
  EXPECT_EQ(*pool.borrow(h), 4);
  std::unique_ptr<int> back = pool.free(h);
  EXPECT_EQ(*back, 4);
  // A record of objects that cannot be copied must say so through the type trait, so that generic
  // code can ask instead of failing to compile inside the copy.
  static_assert(!std::is_copy_constructible_v<PoolRecord<std::unique_ptr<int>>>);
}

// ---- Saving ----------------------------------------------------------------------------------

Visitor reread_pool_tree(const Visitor& written) {
  auto bytes = written.save_binary_to_vec();
  EXPECT_TRUE(bytes);
  auto loaded = Visitor::load_from_memory(std::span<const u8>(*bytes));
  EXPECT_TRUE(loaded) << loaded.error().to_string();
  return std::move(*loaded);
}

std::string saved_text(IntPool& pool) {
  Visitor writer;
  EXPECT_TRUE(torvu::visit("Pool", pool, writer));
  return writer.save_ascii_to_string();
}

TEST(PoolVisit, EmptyPoolSavesNoRecordsAndLoadsBackEmpty) {
  IntPool pool;
  EXPECT_EQ(saved_text(pool),
            "QXTN:0;\n__ROOT__[]\n{\n"
            "\tPool[]\n\t{\n"
            "\t\tRecords[Length<u32:0>]{}\n"
            "\t\tFreeStack[Length<u32:0>]{}\n"
            "\t}\n}\n");
  IntPool loaded;
  // Loading replaces what was there: the 5 disappears and the next handle is 0:1 again, not 1:1.
  loaded.spawn(5);
  Visitor writer;
  ASSERT_TRUE(torvu::visit("Pool", pool, writer));
  Visitor reader = reread_pool_tree(writer);
  ASSERT_TRUE(torvu::visit("Pool", loaded, reader));
  EXPECT_EQ(loaded.record_count(), 0u);
  EXPECT_EQ(loaded.next_handle(), H(0, 1));
}

TEST(PoolVisit, VacantRecordsKeepTheirIndicesAndGenerations) {
  IntPool pool;
  pool.spawn_at_internal(0, 1, 10);
  pool.spawn_at_internal(1, 3, 11);
  pool.spawn_at_internal(2, 2, 12);
  pool.free(H(1, 3));
  // The vacant Item1 keeps its generation 3 in the saved form. Without it, reuse after a load
  // could repeat an old generation and make a stale handle valid again.
  EXPECT_EQ(saved_text(pool),
            "QXTN:0;\n__ROOT__[]\n{\n"
            "\tPool[]\n\t{\n"
            "\t\tRecords[Length<u32:3>]\n\t\t{\n"
            "\t\t\tItem0[Generation<u32:1>]\n\t\t\t{\n\t\t\t\tPayload[IsSome<u8:1>Data<i32:10>]{}\n\t\t\t}\n"
            "\t\t\tItem1[Generation<u32:3>]\n\t\t\t{\n\t\t\t\tPayload[IsSome<u8:0>]{}\n\t\t\t}\n"
            "\t\t\tItem2[Generation<u32:2>]\n\t\t\t{\n\t\t\t\tPayload[IsSome<u8:1>Data<i32:12>]{}\n\t\t\t}\n"
            "\t\t}\n"
            "\t\tFreeStack[Length<u32:1>Item0<u32:1>]{}\n"
            "\t}\n}\n");

  Visitor writer;
  ASSERT_TRUE(torvu::visit("Pool", pool, writer));
  Visitor reader = reread_pool_tree(writer);
  IntPool loaded;
  for (int i = 0; i < 5; ++i) loaded.spawn(100 + i);  // replaced entirely by the load
  ASSERT_TRUE(torvu::visit("Pool", loaded, reader));
  EXPECT_EQ(loaded.record_count(), 3u);
  EXPECT_EQ(loaded.alive_count(), 2u);
  EXPECT_EQ(loaded.borrow(H(0, 1)), 10);
  EXPECT_EQ(loaded.borrow(H(2, 2)), 12);
  EXPECT_FALSE(loaded.is_valid_handle(H(1, 3)));
  // FreeStack names record 1, whose saved generation was 3, so the new object gets 1:4.
  EXPECT_EQ(loaded.spawn(13), H(1, 4));
}

TEST(PoolVisit, ReservedRecordStaysEmptyAfterLoading) {
  IntPool pool;
  pool.spawn(1);
  auto [ticket, object] = pool.take_out(pool.spawn(2));
  Visitor writer;
  // The tree is written while record 1 is reserved, so it is saved as empty and is absent from
  // FreeStack.
  ASSERT_TRUE(torvu::visit("Pool", pool, writer));
  pool.put_back(std::move(ticket), object);

  Visitor reader = reread_pool_tree(writer);
  IntPool loaded;
  ASSERT_TRUE(torvu::visit("Pool", loaded, reader));
  EXPECT_EQ(loaded.record_count(), 2u);
  // The ticket belongs to the first pool and is not part of the tree. In the loaded pool record 1
  // therefore stays empty and is not reused, and the next spawn appends record 2.
  EXPECT_TRUE(loaded.free_stack().empty());
  EXPECT_FALSE(loaded.is_valid_handle(H(1, 1)));
  EXPECT_EQ(loaded.spawn(3), H(2, 1));
}

// A tree of two records whose free stack is given by `free_stack` ("Item0<u32:1>" ...).
std::string two_record_tree(const char* record0, const char* free_stack) {
  // Doubled braces print as single ones. The two plain pairs take the attributes of record 0,
  // which holds 5, and of the free stack; record 1 is fixed as vacant with generation 1.
  return fmt::format(
      "QXTN:0;\n__ROOT__[]{{Pool[]{{"
      "Records[Length<u32:2>]{{"
      "Item0[{}]{{Payload[IsSome<u8:1>Data<i32:5>]{{}}}}"
      "Item1[Generation<u32:1>]{{Payload[IsSome<u8:0>]{{}}}}}}"
      "FreeStack[{}]{{}}}}}}",
      record0, free_stack);
}

TEST(PoolVisit, RejectedLoadLeavesThePoolAsItWas) {
  struct Case {
    std::string tree;
    std::string error;
  };
  // The first four rows parse well but break a rule of the pool: a stack entry must be below the
  // record count (2 is not below 2), must not repeat and must name a vacant record, and an
  // occupied record needs a generation above 0. The next two promise more items than the tree
  // holds, so the read fails at the first missing item and the error gives its path.
  const Case cases[] = {
      {two_record_tree("Generation<u32:1>", "Length<u32:1>Item0<u32:2>"),
       "user defined error: pool free stack names record 2, but the pool has 2 records"},
      {two_record_tree("Generation<u32:1>", "Length<u32:2>Item0<u32:1>Item1<u32:1>"),
       "user defined error: pool free stack names record 1 twice"},
      {two_record_tree("Generation<u32:1>", "Length<u32:1>Item0<u32:0>"),
       "user defined error: pool free stack names record 0, which holds an object"},
      {two_record_tree("Generation<u32:0>", "Length<u32:1>Item0<u32:1>"),
       "user defined error: pool record 0 holds an object but has generation 0"},
      {two_record_tree("Generation<u32:1>", "Length<u32:3>Item0<u32:1>"),
       "field does not exist: __ROOT__ > Pool > FreeStack > Item1"},
      {"QXTN:0;\n__ROOT__[]{Pool[]{Records[Length<u32:2>]{Item0[Generation<u32:1>]{Payload[IsSome<u8:0>]{}}}}"
       "}",
       "region does not exist: __ROOT__ > Pool > Records > Item1"},
      // A spawn into the free record would need a generation past the largest.
      {"QXTN:0;\n__ROOT__[]{Pool[]{Records[Length<u32:2>]{"
       "Item0[Generation<u32:1>]{Payload[IsSome<u8:1>Data<i32:5>]{}}"
       "Item1[Generation<u32:4294967295>]{Payload[IsSome<u8:0>]{}}}"
       "FreeStack[Length<u32:1>Item0<u32:1>]{}}}",
       PoolError::invalid_generation(4294967295u).to_string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tree);
    auto reader = Visitor::load_from_memory(std::string_view(c.tree));
    ASSERT_TRUE(reader) << reader.error().to_string();
    IntPool pool;
    pool.spawn(7);
    pool.spawn(8);
    // The target has both a free record and an object, so a load that failed after changing only
    // the records or only the stack would show in the checks below.
    pool.free(H(0, 1));
    const VisitResult result = torvu::visit("Pool", pool, *reader);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().to_string(), c.error);
    EXPECT_EQ(pool.record_count(), 2u);
    EXPECT_EQ(free_stack_of(pool), (std::vector<u32>{0}));
    EXPECT_EQ(pool.borrow(H(1, 1)), 8);
  }
  // The same tree with a sound free stack loads.
  auto reader = Visitor::load_from_memory(two_record_tree("Generation<u32:1>", "Length<u32:1>Item0<u32:1>"));
  ASSERT_TRUE(reader);
  IntPool pool;
  ASSERT_TRUE(torvu::visit("Pool", pool, *reader));
  EXPECT_EQ(pool.borrow(H(0, 1)), 5);
  // Record 1 was saved vacant at generation 1 and is on the stack, so it is filled again at
  // generation 2.
  EXPECT_EQ(pool.spawn(6), H(1, 2));
}

}  // namespace
}  // namespace torvu::pool_test
