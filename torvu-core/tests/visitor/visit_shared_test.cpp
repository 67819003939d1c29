/*
 * Checks that a shared object is saved once and that its owners share one object again after a
 * read. When writing, the first meeting with an object gives it the next id, counted from 1, and
 * puts its content in ArcData; later meetings write the id alone. When reading, the first
 * occurrence of an id fills the caller's own object and records it, and later ones point the
 * caller at the recorded object. The records belong to the Visitor, so the order of visits on one
 * Visitor matters.
 */
#include "torvu-core/visitor/visit_shared.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-core/visitor/visitor_node.hpp"
#include "visitor/visitor_test_support.hpp"

namespace torvu {
namespace visit_shared_test {

using visitor_support::error_text;
using visitor_support::read_text;
using visitor_support::reread;

struct Header {
  u32 value = 0;
  VisitResult visit(std::string_view name, Visitor& visitor) {
    auto region = visitor.enter_region(name);
    if (!region) return std::unexpected(std::move(region).error());
    return torvu::visit("Value", value, visitor);
  }
};

// A second locked type beside Header: an id recorded for one of them must not be handed out as the
// other.
struct SoundState {
  f32 gain = 1.0f;
  static std::string_view visit_type_name() { return "Locked<SoundState>"; }
  VisitResult visit(std::string_view name, Visitor& visitor) {
    auto region = visitor.enter_region(name);
    if (!region) return std::unexpected(std::move(region).error());
    return torvu::visit("Gain", gain, visitor);
  }
};

using SharedHeader = std::shared_ptr<Locked<Header>>;

TEST(VisitSharedTest, ContentIsWrittenOnceUnderItsFirstId) {
  Visitor writer;
  SharedHeader a = std::make_shared<Locked<Header>>(Header{7});
  SharedHeader b = std::make_shared<Locked<Header>>(Header{7});  // equal content, another object
  std::vector<SharedHeader> owners = {a, b, a};
  ASSERT_TRUE(torvu::visit("Owners", owners, writer));
  // Two distinct objects took ids 1 and 2; the repeated pointer took none.
  EXPECT_EQ(writer.next_shared_id(), 3u);
  EXPECT_EQ(writer.save_ascii_to_string(),
            "QXTN:0;\n__ROOT__[]\n{\n\tOwners[Length<u32:3>]\n\t{\n"
            "\t\tItem0[Id<u64:1>]\n\t\t{\n\t\t\tArcData[Value<u32:7>]{}\n\t\t}\n"
            "\t\tItem1[Id<u64:2>]\n\t\t{\n\t\t\tArcData[Value<u32:7>]{}\n\t\t}\n"
            "\t\tItem2[Id<u64:1>]{}\n\t}\n}\n");

  Visitor reader = reread(writer);
  std::vector<SharedHeader> read;
  ASSERT_TRUE(torvu::visit("Owners", read, reader));
  ASSERT_EQ(read.size(), 3u);
  // These compare pointers, not content: all three values are 7, but only the first and last owner
  // may share an object.
  EXPECT_EQ(read[0], read[2]);
  EXPECT_NE(read[0], read[1]);
  EXPECT_EQ(read[0]->lock()->value, 7u);
}

TEST(VisitSharedTest, ReadingChecksIdsAndTypes) {
  // The visits below depend on their order, because the reader keeps its records between them:
  // First records id 4, which Again and Sound then meet.
  Visitor reader = read_text(
      "QXTN:0;\n__ROOT__[]{First[Id<u64:4>]{ArcData[Value<u32:3>]{}}Null[Id<u64:0>]{}"
      "Again[Id<u64:4>]{ArcData[Value<u32:99>]{}}Sound[Id<u64:4>]{}Hollow[Id<u64:5>]{}Late[Id<u64:5>]{}}");
  auto original = std::make_shared<Locked<Header>>();
  SharedHeader first = original;
  ASSERT_TRUE(torvu::visit("First", first, reader));
  EXPECT_EQ(first, original);  // the first occurrence fills the value's own object
  EXPECT_EQ(first->lock()->value, 3u);

  SharedHeader null_id = std::make_shared<Locked<Header>>();
  // Id 0 means null and is refused before any content is looked for.
  EXPECT_EQ(error_text(torvu::visit("Null", null_id, reader)), "unexpected rc null index");

  SharedHeader again = std::make_shared<Locked<Header>>();
  // The pointer is switched to the object recorded under id 4, and the one made just above is
  // dropped.
  ASSERT_TRUE(torvu::visit("Again", again, reader));
  EXPECT_EQ(again, first);
  EXPECT_EQ(first->lock()->value, 3u);  // a later ArcData is not read

  auto sound = std::make_shared<Locked<SoundState>>();
  const auto mismatch = torvu::visit("Sound", sound, reader);
  ASSERT_FALSE(mismatch);
  EXPECT_EQ(mismatch.error().kind(), VisitError::Kind::TypeMismatch);
  // The error's text is the recorded type, not the type that was asked for.
  EXPECT_EQ(mismatch.error().text(), std::string(visitor_detail::type_name<Locked<Header>>()));
  EXPECT_NE(mismatch.error().text().find("Header"), std::string::npos);

  // A first occurrence whose content fails records nothing: the id stays unknown.
  SharedHeader hollow = std::make_shared<Locked<Header>>(Header{8});
  EXPECT_EQ(error_text(torvu::visit("Hollow", hollow, reader)), "region does not exist: __ROOT__ > Hollow > ArcData");
  EXPECT_EQ(hollow->lock()->value, 8u);
  EXPECT_EQ(reader.find_shared(5), nullptr);
  // An id of 0 from the lookup by object means that no record holds it.
  EXPECT_EQ(reader.find_shared_id(hollow.get()), 0u);
  // The lookup by object works on a reader too and gives the id from the text, 4, not a fresh
  // count.
  EXPECT_EQ(reader.find_shared_id(original.get()), 4u);
  // Id 5 is still unknown, so Late counts as a first occurrence and fails for want of ArcData.
  EXPECT_FALSE(torvu::visit("Late", hollow, reader));
}

TEST(VisitSharedTest, PoisonedLocksAreRefusedOnlyWhenTheirContentWouldBeVisited) {
  auto state = std::make_shared<Locked<SoundState>>();
  std::vector<std::shared_ptr<Locked<SoundState>>> owners = {state, state};
  Visitor writer;
  ASSERT_TRUE(torvu::visit("Before", owners[0], writer));
  // The object already has its id by now, so the next visit has no need of its content or its
  // lock.
  state->mark_poisoned();
  ASSERT_TRUE(torvu::visit("Later", owners[1], writer));  // id only
  auto fresh = std::make_shared<Locked<SoundState>>();
  fresh->mark_poisoned();
  EXPECT_EQ(error_text(torvu::visit("Fresh", fresh, writer)), "attempt to lock poisoned mutex");

  Visitor reader = read_text("QXTN:0;\n__ROOT__[]{S[Id<u64:1>]{ArcData[Gain<f32:1>]{}}}");
  // A first occurrence would be read into the locked content, so poisoning stops a read as well,
  // and no record may be left behind.
  EXPECT_EQ(error_text(torvu::visit("S", fresh, reader)), "attempt to lock poisoned mutex");
  EXPECT_EQ(reader.shared_count(), 0u);
}

TEST(VisitSharedTest, PlainSharedPointersAndSelfReferences) {
  struct Node {
    u32 value = 0;
    std::shared_ptr<Node> next;
    VisitResult visit(std::string_view name, Visitor& visitor) {
      auto region = visitor.enter_region(name);
      if (!region) return std::unexpected(std::move(region).error());
      TORVU_VISIT_TRY(torvu::visit("Value", value, visitor));
      // A null pointer cannot be saved, as the end of this test shows, so the last node of a chain
      // leaves Next out.
      if (!next) return {};
      return torvu::visit("Next", next, visitor);
    }
  };
  auto node = std::make_shared<Node>();
  node->value = 3;
  node->next = node;  // refers to itself: written as an id inside its own content
  Visitor writer;
  // This ends only because the id is recorded before the content is visited. Otherwise Next would
  // count as a new object and the visit would go round forever.
  ASSERT_TRUE(torvu::visit("N", node, writer));
  EXPECT_EQ(writer.save_ascii_to_string(),
            "QXTN:0;\n__ROOT__[]\n{\n\tN[Id<u64:1>]\n\t{\n\t\tArcData[Value<u32:3>]\n\t\t{\n"
            "\t\t\tNext[Id<u64:1>]{}\n\t\t}\n\t}\n}\n");
  // The node owns itself and would never be freed without this.
  node->next.reset();

  std::shared_ptr<Node> empty;
  EXPECT_EQ(error_text(torvu::visit("Empty", empty, writer)),
            "user defined error: shared value Empty is empty and cannot be saved");
}

// Whatever the order and however often an object comes back, ids go out in the order objects are
// first met and every later meeting writes only the id: the text is built here from that rule.
TEST(VisitSharedTest, IdsFollowTheOrderObjectsAreFirstMetInAnyOrder) {
  // Gives i * step % distinct for each i. With 700 and 7919 the order starts 0, 219, 438, 657,
  // 176. The two numbers have no common factor, so all 700 objects are met before one repeats, and
  // 3000 entries meet each of them four or five times.
  const auto many = [](usize n, usize distinct, usize step) {
    std::vector<usize> order;
    for (usize i = 0; i < n; ++i) order.push_back(i * step % distinct);
    return order;
  };
  const struct {
    const char* name;
    std::vector<usize> order;
  } cases[] = {
      {"each once", {0, 1, 2, 3, 4}},
      {"each once, backwards", {4, 3, 2, 1, 0}},
      {"repeats between", {2, 0, 2, 4, 0, 1, 3, 1}},
      {"one object only", {3, 3, 3}},
      {"thousands, most repeated", many(3000, 700, 7919)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<SharedHeader> pool;
    // Object k holds k * 3, so the expected text can be worked out from the index alone.
    for (u32 i = 0; i < 700; ++i) pool.push_back(std::make_shared<Locked<Header>>(Header{i * 3}));
    std::vector<SharedHeader> owners;
    for (const usize k : c.order) owners.push_back(pool[k]);
    // A new Visitor for each case starts the ids at 1 again.
    Visitor writer;
    ASSERT_TRUE(torvu::visit("Owners", owners, writer));

    std::map<usize, u64> ids;
    std::string expected = fmt::format("QXTN:0;\n__ROOT__[]\n{{\n\tOwners[Length<u32:{}>]\n\t{{\n", owners.size());
    for (usize i = 0; i < c.order.size(); ++i) {
      const usize k = c.order[i];
      // The size is taken before the insertion, so the first object gets 1. For a known k nothing
      // is inserted and its old id comes back: the order 2, 0, 2 gives ids 1, 2, 1.
      const auto [at, first] = ids.try_emplace(k, ids.size() + 1);
      if (first)
        expected += fmt::format("\t\tItem{}[Id<u64:{}>]\n\t\t{{\n\t\t\tArcData[Value<u32:{}>]{{}}\n\t\t}}\n", i,
                                at->second, k * 3);
      else
        expected += fmt::format("\t\tItem{}[Id<u64:{}>]{{}}\n", i, at->second);
    }
    expected += "\t}\n}\n";
    EXPECT_EQ(writer.save_ascii_to_string(), expected);
    EXPECT_EQ(writer.next_shared_id(), ids.size() + 1);
    for (const auto& [k, id] : ids) EXPECT_EQ(writer.find_shared_id(pool[k].get()), id);
  }
}

// The lookup by object follows the records as they are replaced and let go, also when two ids
// hold one object (a reader can record an object it was handed under a second id).
TEST(VisitSharedTest, TheIdOfAnObjectFollowsItsRecords) {
  const auto a = std::make_shared<Locked<Header>>(), b = std::make_shared<Locked<Header>>(),
             c = std::make_shared<Locked<Header>>();
  Visitor v;
  v.record_shared(1, a, nullptr, "A");
  EXPECT_EQ(v.find_shared_id(a.get()), 1u);
  v.record_shared(1, b, nullptr, "B");  // id 1 now holds b
  // Replacing a record must also drop the old object from the lookup, or a would still be found
  // under an id that now holds b.
  EXPECT_EQ(v.find_shared_id(a.get()), 0u);
  EXPECT_EQ(v.find_shared_id(b.get()), 1u);
  v.record_shared(2, a, nullptr, "A");
  // Letting go of a's record must leave b under id 1 alone, although a once had that id.
  v.forget_shared(2);
  EXPECT_EQ(v.find_shared_id(a.get()), 0u);
  EXPECT_EQ(v.find_shared_id(b.get()), 1u);

  v.record_shared(3, c, nullptr, "C");
  v.record_shared(4, c, nullptr, "C");
  // One of the two records of c goes, so the lookup must answer with the remaining id, 4, and not
  // lose the object.
  v.forget_shared(3);
  EXPECT_EQ(v.find_shared_id(c.get()), 4u);
  v.forget_shared(4);
  EXPECT_EQ(v.find_shared_id(c.get()), 0u);
  // An unknown id is ignored and the other records stay.
  v.forget_shared(9);  // never recorded
  EXPECT_EQ(v.find_shared_id(b.get()), 1u);
}

}  // namespace visit_shared_test
}  // namespace torvu
