#include "torvu-core/visitor/visit_shared.hpp"

#include <gtest/gtest.h>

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
  EXPECT_EQ(read[0], read[2]);
  EXPECT_NE(read[0], read[1]);
  EXPECT_EQ(read[0]->lock()->value, 7u);
}

TEST(VisitSharedTest, ReadingChecksIdsAndTypes) {
  Visitor reader = read_text(
      "QXTN:0;\n__ROOT__[]{First[Id<u64:4>]{ArcData[Value<u32:3>]{}}Null[Id<u64:0>]{}"
      "Again[Id<u64:4>]{ArcData[Value<u32:99>]{}}Sound[Id<u64:4>]{}Hollow[Id<u64:5>]{}Late[Id<u64:5>]{}}");
  auto original = std::make_shared<Locked<Header>>();
  SharedHeader first = original;
  ASSERT_TRUE(torvu::visit("First", first, reader));
  EXPECT_EQ(first, original);  // the first occurrence fills the value's own object
  EXPECT_EQ(first->lock()->value, 3u);

  SharedHeader null_id = std::make_shared<Locked<Header>>();
  EXPECT_EQ(error_text(torvu::visit("Null", null_id, reader)), "unexpected rc null index");

  SharedHeader again = std::make_shared<Locked<Header>>();
  ASSERT_TRUE(torvu::visit("Again", again, reader));
  EXPECT_EQ(again, first);
  EXPECT_EQ(first->lock()->value, 3u);  // a later ArcData is not read

  auto sound = std::make_shared<Locked<SoundState>>();
  const auto mismatch = torvu::visit("Sound", sound, reader);
  ASSERT_FALSE(mismatch);
  EXPECT_EQ(mismatch.error().kind(), VisitError::Kind::TypeMismatch);
  EXPECT_EQ(mismatch.error().text(), std::string(visitor_detail::type_name<Locked<Header>>()));
  EXPECT_NE(mismatch.error().text().find("Header"), std::string::npos);

  // A first occurrence whose content fails records nothing: the id stays unknown.
  SharedHeader hollow = std::make_shared<Locked<Header>>(Header{8});
  EXPECT_EQ(error_text(torvu::visit("Hollow", hollow, reader)), "region does not exist: __ROOT__ > Hollow > ArcData");
  EXPECT_EQ(hollow->lock()->value, 8u);
  EXPECT_EQ(reader.find_shared(5), nullptr);
  EXPECT_FALSE(torvu::visit("Late", hollow, reader));
}

TEST(VisitSharedTest, PoisonedLocksAreRefusedOnlyWhenTheirContentWouldBeVisited) {
  auto state = std::make_shared<Locked<SoundState>>();
  std::vector<std::shared_ptr<Locked<SoundState>>> owners = {state, state};
  Visitor writer;
  ASSERT_TRUE(torvu::visit("Before", owners[0], writer));
  state->mark_poisoned();
  ASSERT_TRUE(torvu::visit("Later", owners[1], writer));  // id only
  auto fresh = std::make_shared<Locked<SoundState>>();
  fresh->mark_poisoned();
  EXPECT_EQ(error_text(torvu::visit("Fresh", fresh, writer)), "attempt to lock poisoned mutex");

  Visitor reader = read_text("QXTN:0;\n__ROOT__[]{S[Id<u64:1>]{ArcData[Gain<f32:1>]{}}}");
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
      if (!next) return {};
      return torvu::visit("Next", next, visitor);
    }
  };
  auto node = std::make_shared<Node>();
  node->value = 3;
  node->next = node;  // refers to itself: written as an id inside its own content
  Visitor writer;
  ASSERT_TRUE(torvu::visit("N", node, writer));
  EXPECT_EQ(writer.save_ascii_to_string(),
            "QXTN:0;\n__ROOT__[]\n{\n\tN[Id<u64:1>]\n\t{\n\t\tArcData[Value<u32:3>]\n\t\t{\n"
            "\t\t\tNext[Id<u64:1>]{}\n\t\t}\n\t}\n}\n");
  node->next.reset();

  std::shared_ptr<Node> empty;
  EXPECT_EQ(error_text(torvu::visit("Empty", empty, writer)),
            "user defined error: shared value Empty is empty and cannot be saved");
}

}  // namespace visit_shared_test
}  // namespace torvu
