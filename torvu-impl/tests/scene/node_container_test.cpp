/*
 * Saves scene node containers to text and reads them back, for a free slot, a node, damaged text
 * and a reader without its context. One helper writes a container under the region name "Payload"
 * and another turns text into a reader, by default with the serialization context registered. The
 * failure cases edit one piece of correctly saved text, so each error comes from that edit alone.
 */
#include "torvu-impl/scene/node_container.hpp"

#include <gtest/gtest.h>

#include "scene/scene_test_support.hpp"
#include "torvu-test/expect_panic.hpp"

namespace torvu::node_container_test {
namespace {

using namespace scene_testing;

std::string save(NodeContainer& container) {
  Visitor writer;
  EXPECT_TRUE(container.visit("Payload", writer));
  return writer.save_ascii_to_string();
}

// A load error is passed on unchanged, so callers assert the reader before using it. Without the
// context the reader still loads; the difference shows only when a container is visited.
std::expected<Visitor, VisitError> reader_of(std::string_view text, bool with_context = true) {
  auto reader = Visitor::load_from_memory(text);
  if (reader && with_context) reader->blackboard().register_object(make_context());
  return reader;
}

TEST(NodeContainer, AFreeSlotIsOnlyIsSome) {
  NodeContainer free;
  const std::string text = save(free);
  // The whole text is compared, so a Data region written for an empty slot would fail here.
  EXPECT_EQ(text, "QXTN:0;\n__ROOT__[]\n{\n\tPayload[IsSome<u8:0>]{}\n}\n");
  auto reader = reader_of(text);
  ASSERT_TRUE(reader);
  NodeContainer loaded;
  ASSERT_TRUE(loaded.visit("Payload", *reader));
  EXPECT_FALSE(loaded.is_some());
}

TEST(NodeContainer, APivotComesBackAsAPivot) {
  NodeContainer container(Node(Pivot(BaseBuilder().with_name("P").build_base())));
  const std::string text = save(container);
  // The type UUID stands on the Data region, outside the node's own data, where a reader can find
  // it before the node exists.
  EXPECT_NE(text.find("Data[TypeUuid<uuid:dd2ecb96-b1f4-4ee0-943b-2a4d1844e3bb>]"), std::string::npos) << text;
  EXPECT_NE(text.find("NodeData[Name<str:\"P\">"), std::string::npos) << text;
  auto reader = reader_of(text);
  ASSERT_TRUE(reader);
  NodeContainer loaded;
  ASSERT_TRUE(loaded.visit("Payload", *reader));
  ASSERT_TRUE(loaded.is_some());
  ASSERT_NE(loaded.as_ref()->cast<Pivot>(), nullptr);
  EXPECT_EQ(loaded.as_ref()->name(), "P");
}

TEST(NodeContainer, ReadingFailures) {
  NodeContainer container{Node(Pivot())};
  const std::string saved = save(container);
  // Each case replaces the first occurrence of from with to in the saved text.
  struct Case {
    const char* what;
    std::string from;
    std::string to;
    std::string error;  // empty: success with a node
  };
  // Must equal the UUID saved for a Pivot. If it did not occur in the text, find would give npos
  // and replace would throw.
  const std::string pivot_uuid = "dd2ecb96-b1f4-4ee0-943b-2a4d1844e3bb";
  const Case cases[] = {
      {"unknown type", pivot_uuid, "00000000-0000-4000-8000-000000000042",
       "user defined error: Unknown node type uuid 00000000-0000-4000-8000-000000000042!"},
      {"no node data", "NodeData[", "Something[",
       "region does not exist: __ROOT__ > Payload > Data > NodeData"},
      {"IsSome 2 is a node", "IsSome<u8:1>", "IsSome<u8:2>", ""},
  };
  for (const Case& c : cases) {
    std::string text = saved;
    text.replace(text.find(c.from), c.from.size(), c.to);
    auto reader = reader_of(text);
    ASSERT_TRUE(reader) << c.what;
    NodeContainer loaded;
    // The edited text is still well formed and loads; the failure appears only when the container
    // is visited.
    const VisitResult result = loaded.visit("Payload", *reader);
    if (c.error.empty()) {
      EXPECT_TRUE(result && loaded.is_some()) << c.what;
    } else {
      ASSERT_FALSE(result) << c.what;
      EXPECT_EQ(result.error().to_string(), c.error) << c.what;
      // A failed read leaves the slot free, with no half-read node in it.
      EXPECT_FALSE(loaded.is_some()) << c.what;
    }
  }
}

TEST(NodeContainer, ReadingNeedsTheSerializationContext) {
  NodeContainer container{Node(Pivot())};
  auto reader = reader_of(save(container), false);
  ASSERT_TRUE(reader);
  NodeContainer loaded;
  // A missing context is a panic, not a VisitError, so there is no result to look at.
  EXPECT_PANIC((void)loaded.visit("Payload", *reader), "Visitor environment must contain serialization context!");
}

}  // namespace
}  // namespace torvu::node_container_test
