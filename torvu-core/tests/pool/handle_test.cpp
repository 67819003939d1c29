/*
 * Checks how a typed handle and its type-erased twin print, compare, hash, convert into each other
 * and travel through a Visitor. The value tests build handles straight from an index and a
 * generation, without a pool. The visiting tests write both kinds into one tree, pass it through
 * the binary form with a shared helper and read it back into default handles. Hand-written ASCII
 * trees then show what a load that fails halfway leaves in the handle.
 */
#include "torvu-core/pool/handle.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <span>
#include <unordered_set>
#include <vector>

namespace torvu::handle_test {
namespace {

struct Thing;  // handles only tag their element type; it may be incomplete
using ThingHandle = Handle<Thing>;

static_assert(sizeof(ThingHandle) == 8 && sizeof(ErasedHandle) == 8);
static_assert(ThingHandle::NONE.is_none() && ErasedHandle::NONE.is_none());

TEST(Handle, TextFormsAndPresence) {
  constexpr u32 kMax = std::numeric_limits<u32>::max();
  struct Case {
    u32 index, generation;
    const char* text;
    const char* debug;
    bool some;
  };
  // A handle is none only when both numbers are zero, so 0:1 and 5:0 both count as present. The
  // last row puts both numbers at the top of the u32 range, where printing through a signed type
  // would give -1.
  const Case cases[] = {
      {0, 0, "0:0", "[Idx: 0; Gen: 0]", false},
      {0, 1, "0:1", "[Idx: 0; Gen: 1]", true},
      {5, 0, "5:0", "[Idx: 5; Gen: 0]", true},
      {12, 3, "12:3", "[Idx: 12; Gen: 3]", true},
      {kMax, kMax, "4294967295:4294967295", "[Idx: 4294967295; Gen: 4294967295]", true},
  };
  for (const Case& c : cases) {
    const ThingHandle h(c.index, c.generation);
    SCOPED_TRACE(c.text);
    EXPECT_EQ(fmt::format("{}", h), c.text);
    EXPECT_EQ(h.debug(), c.debug);
    EXPECT_EQ(h.debug(true), c.debug);
    EXPECT_EQ(h.is_some(), c.some);
    EXPECT_EQ(h.is_none(), !c.some);
    const ErasedHandle erased = h;
    EXPECT_EQ(erased.index(), c.index);
    EXPECT_EQ(erased.generation(), c.generation);
    EXPECT_EQ(fmt::format("{}", erased), c.text);
    // The trip to the erased form and back loses neither number.
    EXPECT_EQ(ThingHandle(erased), h);
  }
}

// Equality and hashing use both numbers, while operator< uses the index alone. So 3:1 and 3:2 are
// unequal although neither is less than the other, and a std::set ordered by < would keep only one
// of them.
TEST(Handle, EqualityHashAndOrderByIndexAlone) {
  const ThingHandle a(3, 1), b(3, 2), c(2, 9);
  EXPECT_NE(a, b);
  EXPECT_NE(std::hash<ThingHandle>{}(a), std::hash<ThingHandle>{}(b));
  EXPECT_FALSE(a < b);
  EXPECT_FALSE(b < a);
  EXPECT_TRUE(c < a);
  EXPECT_EQ(a, ThingHandle(3, 1));

  std::vector<ThingHandle> handles{ThingHandle(4, 1), ThingHandle(1, 7), ThingHandle(4, 0),
                                   ThingHandle(0, 2)};
  // 4:1 and 4:0 tie under <, so it takes a stable sort to guarantee that they keep their input
  // order. An order that also looked at the generation would put 4:0 first.
  std::stable_sort(handles.begin(), handles.end());
  EXPECT_EQ(handles, (std::vector<ThingHandle>{ThingHandle(0, 2), ThingHandle(1, 7), ThingHandle(4, 1),
                                               ThingHandle(4, 0)}));

  std::unordered_set<ErasedHandle> set{ErasedHandle(3, 1), ErasedHandle(3, 2), ErasedHandle(3, 1)};
  EXPECT_EQ(set.size(), 2u);
}

TEST(Handle, ErasedDebugTextIsTheStructureForm) {
  const ErasedHandle h(12, 3);
  EXPECT_EQ(h.debug(), "ErasedHandle { index: 12, generation: 3 }");
  EXPECT_EQ(h.debug(true), "ErasedHandle {\n    index: 12,\n    generation: 3,\n}");
}

TEST(Handle, SettersChangeOneFieldEach) {
  ThingHandle h(5, 2);
  h.set_index(7);
  EXPECT_EQ(h, ThingHandle(7, 2));
  h.set_generation(9);
  EXPECT_EQ(h, ThingHandle(7, 9));
  // Changing the element type touches only the tag; index and generation carry over.
  EXPECT_EQ(h.transmute<int>(), Handle<int>(7, 9));
}

// Saves the tree to bytes and parses those bytes into a new Visitor, so whatever a test reads from
// the result has passed through the binary form.
Visitor reread_handle_tree(const Visitor& written) {
  auto bytes = written.save_binary_to_vec();
  EXPECT_TRUE(bytes);
  auto loaded = Visitor::load_from_memory(std::span<const u8>(*bytes));
  EXPECT_TRUE(loaded) << loaded.error().to_string();
  return std::move(*loaded);
}

TEST(HandleVisit, SavedFormAndRoundTrip) {
  Handle<Thing> saved(12, 3);
  ErasedHandle erased(7, 1);
  Visitor writer;
  ASSERT_TRUE(torvu::visit("Parent", saved, writer));
  ASSERT_TRUE(torvu::visit("Erased", erased, writer));
  // Both kinds save as a region with two u32 fields, and the caller's name becomes the region's
  // name. Nothing in the text records the element type.
  EXPECT_EQ(writer.save_ascii_to_string(),
            "QXTN:0;\n__ROOT__[]\n{\n"
            "\tParent[Index<u32:12>Generation<u32:3>]{}\n"
            "\tErased[Index<u32:7>Generation<u32:1>]{}\n"
            "}\n");

  Visitor reader = reread_handle_tree(writer);
  Handle<Thing> loaded;
  ErasedHandle loaded_erased;
  ASSERT_TRUE(torvu::visit("Parent", loaded, reader));
  ASSERT_TRUE(torvu::visit("Erased", loaded_erased, reader));
  EXPECT_EQ(loaded, saved);
  EXPECT_EQ(loaded_erased, erased);
}

TEST(HandleVisit, LoadStopsAtTheFirstMissingOrMistypedField) {
  struct Case {
    const char* tree;
    VisitError::Kind kind;
    u32 index_after;
  };
  // The index is loaded before the generation and a failure does not roll it back. In the second
  // row 5 is already stored when Generation turns out to be missing, so the handle ends as 5:0. In
  // the last row the index has the wrong type, so the load stops there and the well-formed
  // generation 1 is never stored.
  const Case cases[] = {
      {"QXTN:0;\n__ROOT__[]{Other[]{}}", VisitError::Kind::RegionDoesNotExist, 0},
      {"QXTN:0;\n__ROOT__[]{Parent[Index<u32:5>]{}}", VisitError::Kind::FieldDoesNotExist, 5},
      {"QXTN:0;\n__ROOT__[]{Parent[Index<u32:5>Generation<u16:1>]{}}",
       VisitError::Kind::FieldTypeDoesNotMatch, 5},
      {"QXTN:0;\n__ROOT__[]{Parent[Index<i32:5>Generation<u32:1>]{}}",
       VisitError::Kind::FieldTypeDoesNotMatch, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tree);
    auto reader = Visitor::load_from_memory(std::string_view(c.tree));
    ASSERT_TRUE(reader) << reader.error().to_string();
    Handle<Thing> h;
    const VisitResult result = torvu::visit("Parent", h, *reader);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), c.kind);
    EXPECT_EQ(h.index(), c.index_after);
    EXPECT_EQ(h.generation(), 0u);
  }
}

}  // namespace
}  // namespace torvu::handle_test
