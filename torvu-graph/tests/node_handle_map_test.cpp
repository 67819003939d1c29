/*
 * Runs the two remap walks of NodeHandleMap over a toy node whose fields hold handles in different
 * places: plain, inheritable, in a list, in a map, typed to a node kind, of another pool, and
 * inside an ignored type. The map turns kSource into kCopy and does not know kOutside.
 * remap_handles covers the whole node except ignored types and clears unknown handles with a
 * warning, while remap_inheritable_handles changes only what lies inside unmodified properties.
 */
#include "torvu-graph/node_handle_map.hpp"

#include <gtest/gtest.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "torvu-core/log.hpp"
#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-core/reflect/hash_map.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-core/reflect/text.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-core/variable/inheritable_variable.hpp"

namespace torvu::node_handle_map_test {
namespace {

struct ToyNode;

// A node kind: handles to it are node handles.
struct Body {
  TORVU_REFLECT(Body, "test::Body", "test", reflect_derived<ToyNode>())
};
// Something of another pool.
struct Texture {
  TORVU_REFLECT(Texture, "test::Texture", "test")
};
// A value the walks must not enter.
struct Opaque {
  Handle<ToyNode> inside;
  TORVU_REFLECT(Opaque, "test::Opaque", "test", TORVU_FIELD(inside))
};

struct ToyNode {
  std::string label = "toy";
  Handle<ToyNode> target;
  Handle<ToyNode> empty;
  InheritableVariable<Handle<ToyNode>> own;  // MODIFIED
  // The one field that remap_inheritable_handles may rewrite here. It is built as non-modified
  // explicitly, because a default-built property such as `own` starts out modified.
  InheritableVariable<Handle<ToyNode>> following =
      InheritableVariable<Handle<ToyNode>>::new_non_modified(Handle<ToyNode>());
  std::vector<Handle<ToyNode>> list;
  std::unordered_map<Handle<ToyNode>, Handle<ToyNode>> by_handle;
  Handle<Body> body;
  Handle<Texture> texture;
  Opaque opaque;

  std::string_view name() const { return label; }

  TORVU_REFLECT(ToyNode, "test::ToyNode", "test", TORVU_FIELD(label), TORVU_FIELD(target), TORVU_FIELD(empty),
                TORVU_FIELD(own), TORVU_FIELD(following), TORVU_FIELD(list), TORVU_FIELD(by_handle),
                TORVU_FIELD(body), TORVU_FIELD(texture), TORVU_FIELD(opaque))
};

const Handle<ToyNode> kSource(1, 1);
// Differs from kSource in both index and generation, so a rewrite that set only one of them would
// be noticed.
const Handle<ToyNode> kCopy(7, 3);
const Handle<ToyNode> kOutside(2, 1);

std::vector<std::string> warnings(LogReceiver& log) {
  std::vector<std::string> out;
  // Reading empties the log, so a second call returns only what arrived since; messages of other
  // levels are dropped.
  while (auto message = log.try_recv()) {
    if (message->level == LogLevel::Warning) out.push_back(message->text);
  }
  return out;
}

NodeHandleMap<ToyNode> one_entry_map() {
  NodeHandleMap<ToyNode> map;
  map.insert(kSource, Handle<ToyNode>(9, 9));
  map.insert(kSource, kCopy);  // a present key gets the new value
  return map;
}

TEST(NodeHandleMap, RemapHandlesRewritesEveryNodeHandleOutsideTheIgnoredTypes) {
  const NodeHandleMap<ToyNode> map = one_entry_map();
  EXPECT_EQ(map.size(), 1u);
  ToyNode node;
  node.target = kSource;
  // The silent access leaves the modified flag alone: `own` stays modified and `following` stays
  // unmodified, which the checks below rely on.
  node.own.get_value_mut_silent() = kSource;
  node.following.get_value_mut_silent() = kSource;
  // The empty handle must stay empty without a warning, unlike a set handle that the map does not
  // know.
  node.list = {kSource, Handle<ToyNode>::NONE};
  node.by_handle = {{kSource, kSource}};
  // Body lists ToyNode among its derived types, so a Handle<Body> counts as a node handle and is
  // rewritten too.
  node.body = kSource.transmute<Body>();
  // Carries the same 1:1 as kSource, so only its type keeps it from becoming 7:3.
  node.texture = Handle<Texture>(kSource.index(), kSource.generation());
  node.opaque.inside = kSource;

  const auto log = Log::add_listener();
  // The walk stops at an ignored value, so the handle inside keeps 1:1 although the map knows it.
  const TypeId ignored[] = {TypeId::of<Opaque>()};
  map.remap_handles(node, ignored);

  EXPECT_EQ(node.target, kCopy);
  EXPECT_EQ(node.empty, Handle<ToyNode>::NONE);
  EXPECT_EQ(node.own.get(), kCopy);
  EXPECT_TRUE(node.own.is_modified());
  EXPECT_EQ(node.following.get(), kCopy);
  EXPECT_FALSE(node.following.is_modified()) << "reaching inside must not mark the property";
  EXPECT_EQ(node.list, (std::vector<Handle<ToyNode>>{kCopy, Handle<ToyNode>::NONE}));
  // Keys are never rewritten, values are.
  ASSERT_EQ(node.by_handle.size(), 1u);
  EXPECT_EQ(node.by_handle.begin()->first, kSource);
  EXPECT_EQ(node.by_handle.begin()->second, kCopy);
  EXPECT_EQ(node.body, kCopy.transmute<Body>());
  EXPECT_EQ(node.texture, Handle<Texture>(kSource.index(), kSource.generation()));
  EXPECT_EQ(node.opaque.inside, kSource);
  EXPECT_TRUE(warnings(*log).empty());
}

TEST(NodeHandleMap, AHandleToANodeThatWasNotCopiedIsClearedWithAWarning) {
  const NodeHandleMap<ToyNode> map = one_entry_map();
  ToyNode node;
  node.label = "Door";
  node.target = kOutside;
  node.body = kOutside.transmute<Body>();
  // Added before the remap, so that the warnings raised by it reach this listener.
  const auto log = Log::add_listener();
  map.remap_handles(node, {});
  EXPECT_EQ(node.target, Handle<ToyNode>::NONE);
  EXPECT_EQ(node.body, Handle<Body>::NONE);
  // One warning for each cleared handle, both naming the node by its label. The closing newline is
  // not in the remap's own format string; the log adds it.
  EXPECT_EQ(warnings(*log), (std::vector<std::string>{
                                "Failed to remap handle 2:1 of node Door! The handle is set to none.\n",
                                "Failed to remap handle 2:1 of node Door! The handle is set to none.\n"}));
}

TEST(NodeHandleMap, RemapInheritableHandlesTouchesOnlyPropertiesThatFollowTheirPrefab) {
  const NodeHandleMap<ToyNode> map = one_entry_map();
  ToyNode node;
  node.target = kSource;
  node.own.get_value_mut_silent() = kSource;
  node.following.get_value_mut_silent() = kSource;
  map.remap_inheritable_handles(node, {});
  // A plain handle lies in no inheritable property, so it keeps 1:1 although the map knows it;
  // `own` keeps its value because it is modified.
  EXPECT_EQ(node.target, kSource);
  EXPECT_EQ(node.own.get(), kSource);
  EXPECT_EQ(node.following.get(), kCopy);
  // Had the rewrite set this flag, a later inheritable remap would pass the property over.
  EXPECT_FALSE(node.following.is_modified());
}

}  // namespace
}  // namespace torvu::node_handle_map_test
