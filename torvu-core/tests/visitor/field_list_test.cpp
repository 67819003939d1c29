#include "torvu-core/visitor/field_list.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "torvu-core/visitor/tree_memory.hpp"
#include "torvu-core/visitor/visitor.hpp"
#include "torvu-core/visitor/visitor_node.hpp"

namespace torvu {
namespace visitor_field_list_test {

// Short and long names and texts: in place and on the heap.
Field numbered_field(usize i) {
  const std::string name = (i % 2 == 0) ? "F" + std::to_string(i) : std::string(24, 'n') + std::to_string(i);
  if (i % 3 == 0) return Field(name, FieldKind(std::string(40, 't') + std::to_string(i)));
  return Field(name, FieldKind(static_cast<u32>(i)));
}

void expect_numbered(const FieldList& list, usize count) {
  ASSERT_EQ(list.size(), count);
  for (usize i = 0; i < count; ++i) {
    const Field expected = numbered_field(i);
    EXPECT_EQ(list[i].name, expected.name.view()) << i;
    EXPECT_EQ(list[i].kind, expected.kind) << i;
  }
}

// Lists given room by an arena keep their fields after the arena is gone, when moved, copied,
// grown past their room, or assigned over, in any order of destruction (ASan checks the frees).
TEST(FieldListTest, ListsInSharedBlocksOutliveTheirArenaAndEachOther) {
  struct Case {
    usize lists;
    usize fields_each;
  };
  const Case cases[] = {{2, 1}, {3, 10}, {200, 10}, {3, 700}, {2, 5000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lists << " lists of " << c.fields_each);
    std::vector<std::unique_ptr<FieldList>> lists;
    {
      FieldArena arena;
      for (usize l = 0; l < c.lists; ++l) {
        auto list = std::make_unique<FieldList>();
        arena.reserve(*list, c.fields_each);
        EXPECT_GE(list->capacity(), c.fields_each);
        for (usize i = 0; i < c.fields_each; ++i) list->push_back(numbered_field(i));
        lists.push_back(std::move(list));
      }
    }
    // Past its room: the list moves to storage of its own and keeps its fields.
    lists.front()->push_back(numbered_field(c.fields_each));
    expect_numbered(*lists.front(), c.fields_each + 1);
    FieldList copy = *lists.back();
    FieldList moved = std::move(*lists.back());
    EXPECT_TRUE(lists.back()->empty());
    *lists.back() = copy;
    for (usize l = 0; l + 1 < lists.size(); l += 2) lists[l].reset();
    expect_numbered(copy, c.fields_each);
    expect_numbered(moved, c.fields_each);
    expect_numbered(*lists.back(), c.fields_each);
    lists.clear();
    expect_numbered(moved, c.fields_each);
  }
}

TEST(FieldListTest, AnArenaGivesRoomOnlyToEmptyLists) {
  FieldArena arena;
  FieldList list;
  list.push_back(numbered_field(0));
  arena.reserve(list, 100);
  EXPECT_LT(list.capacity(), 100u);
  list.clear();
  arena.reserve(list, 100);
  EXPECT_EQ(list.capacity(), 100u);
  arena.reserve(list, 10);  // already has room
  EXPECT_EQ(list.capacity(), 100u);
}

// A settled list of small fields skips destroying them; a change through any mutable access
// that gives a field heap storage is still freed (the sanitizer build reports a leak otherwise).
TEST(FieldListTest, SettledListsFreeWhatLaterChangesAllocate) {
  using Change = void (*)(FieldList&);
  const Change changes[] = {
      [](FieldList& list) { list[0].kind = FieldKind(std::vector<u8>(100, 1)); },
      [](FieldList& list) { list.back().name = FieldName(std::string(30, 'n')); },
      [](FieldList& list) { list.front().kind.emplace_text(std::string(50, 't')); },
      [](FieldList& list) { list.data()[1].kind = FieldKind(glm::mat4(1.0f)); },
      [](FieldList& list) {
        for (Field& field : list) field.kind = FieldKind(std::string(20, 'x'));
      },
      [](FieldList& list) { list.emplace_back("Long", FieldKind(std::vector<u8>(64, 2))); },
  };
  for (const Change change : changes) {
    FieldArena arena;
    FieldList list;
    arena.reserve(list, 4);
    for (u32 i = 0; i < 3; ++i) list.emplace_back("F", FieldKind(i));
    list.settle();
    change(list);
    FieldList moved = std::move(list);
    EXPECT_FALSE(moved.empty());
  }
}

// A node taken out of a loaded tree keeps its fields after the tree is gone.
TEST(FieldListTest, NodesOfALoadedTreeOutliveIt) {
  Visitor writer;
  for (usize n = 0; n < 50; ++n) {
    auto region = writer.enter_region("N" + std::to_string(n));
    ASSERT_TRUE(region);
    for (usize i = 0; i < 6; ++i) {
      Field field = numbered_field(i);
      (*region)->current_node().fields.push_back(std::move(field));
    }
  }
  const auto bytes = writer.save_binary_to_vec().value();
  std::vector<VisitorNode> taken;
  {
    auto loaded = Visitor::load_from_memory(std::span<const u8>(bytes));
    ASSERT_TRUE(loaded);
    for (const VisitorNodeHandle child : loaded->node(loaded->root_node_handle()).children) {
      taken.push_back(std::move(loaded->node(child)));
    }
  }
  ASSERT_EQ(taken.size(), 50u);
  for (const VisitorNode& node : taken) expect_numbered(node.fields, 6);
}

// A tree large enough that its field blocks and node chunks are mapped rather than allocated:
// two passes write back the bytes read (each pass writes children in the reverse of their order),
// nodes and lists taken out of it keep their fields after it is gone, and every mapping goes back
// once the last of them is.
TEST(FieldListTest, ALargeTreeReadsBackWholeAndGivesBackWhatItMapped) {
  constexpr usize kNodes = 50'000;  // past the allocated chunks and one group of mapped ones
  constexpr usize kFields = 6;
  const usize mapped_before = object_tree_mapped_bytes();
  const std::vector<u8> bytes = [&] {
    Visitor writer;
    for (usize n = 0; n < kNodes; ++n) {
      auto region = writer.enter_region("N" + std::to_string(n));
      for (usize i = 0; i < kFields; ++i) (*region)->current_node().fields.push_back(numbered_field(i + n % 5));
    }
    return writer.save_binary_to_vec().value();
  }();
  EXPECT_EQ(object_tree_mapped_bytes(), mapped_before);  // the writer's nodes are gone too

  std::vector<VisitorNode> taken;
  FieldList copied;
  {
    auto loaded = Visitor::load_from_memory(std::span<const u8>(bytes));
    ASSERT_TRUE(loaded);
    EXPECT_GT(object_tree_mapped_bytes(), mapped_before);
    const auto once = loaded->save_binary_to_vec().value();
    EXPECT_EQ(Visitor::load_from_memory(std::span<const u8>(once)).value().save_binary_to_vec().value(), bytes);
    const auto& children = loaded->node(loaded->root_node_handle()).children;
    ASSERT_EQ(children.size(), kNodes);
    for (const usize n : {usize{0}, usize{9'000}, kNodes / 2, kNodes - 1}) {
      VisitorNode& node = loaded->node(children[kNodes - 1 - n]);
      EXPECT_EQ(node.name, "N" + std::to_string(n));
      if (n == kNodes / 2) {
        copied = node.fields;
      } else {
        taken.push_back(std::move(node));
      }
    }
  }
  const auto expect_fields = [&](const FieldList& list, usize n) {
    ASSERT_EQ(list.size(), kFields);
    for (usize i = 0; i < kFields; ++i) {
      const Field expected = numbered_field(i + n % 5);
      EXPECT_EQ(list[i].name, expected.name.view()) << n << " " << i;
      EXPECT_EQ(list[i].kind, expected.kind) << n << " " << i;
    }
  };
  expect_fields(taken[0].fields, 0);
  expect_fields(taken[1].fields, 9'000);
  expect_fields(taken[2].fields, kNodes - 1);
  expect_fields(copied, kNodes / 2);
  EXPECT_GT(object_tree_mapped_bytes(), mapped_before);  // the field blocks the taken nodes hold
  taken.clear();
  EXPECT_EQ(object_tree_mapped_bytes(), mapped_before);
}

// A loaded tree gives back what its last mappings hold past its fields and nodes, whatever its
// size, and a tree that grows after its load takes new room instead of the room it gave back.
TEST(FieldListTest, ALoadedTreeKeepsNoMappedRoomItDoesNotUse) {
  constexpr usize kFields = 6;
  for (const usize nodes : {usize{20'000}, usize{45'000}, usize{70'000}, usize{101'000}}) {
    const usize mapped_before = object_tree_mapped_bytes();
    const std::vector<u8> bytes = [&] {
      Visitor writer;
      for (usize n = 0; n < nodes; ++n) {
        auto region = writer.enter_region("N" + std::to_string(n));
        for (usize i = 0; i < kFields; ++i) (*region)->current_node().fields.emplace_back("F", FieldKind(u32(i)));
      }
      return writer.save_binary_to_vec().value();
    }();
    auto loaded = Visitor::load_from_memory(std::span<const u8>(bytes));
    ASSERT_TRUE(loaded);
    const usize mapped = object_tree_mapped_bytes() - mapped_before;
    // Everything, as if all were mapped, and one chunk of nodes past the last node.
    const usize needed = nodes * kFields * sizeof(Field) + (nodes + 1) * sizeof(VisitorNode);
    EXPECT_LE(mapped, needed + 1024 * sizeof(VisitorNode) + 64 * 1024) << nodes << " nodes";

    for (u32 extra = 0; extra < 5'000; ++extra) {
      const VisitorNodeHandle handle = loaded->spawn_node(VisitorNode(VisitorName("Extra")));
      loaded->node(handle).fields.emplace_back("x", FieldKind(extra));
    }
    const VisitorNode& last = loaded->node({static_cast<u32>(loaded->node_count() - 1), 1});
    EXPECT_EQ(*last.fields[0].kind.get_if<u32>(), 4'999u);
    loaded = Visitor();
    EXPECT_EQ(object_tree_mapped_bytes(), mapped_before) << nodes << " nodes";
  }
}

}  // namespace visitor_field_list_test
}  // namespace torvu
