/*
 * Exercises the visitor's node tree, its typed lookup of shared objects and the visiting of plain
 * values. Tests build a tree by entering regions and visiting fields, or load one from a short
 * text, then read it back through a second visitor. Entering a region moves the visitor's current
 * node down and returns a guard that moves it back when destroyed, so how long a guard lives
 * decides where the next field or region goes. The failure tests expect an error that names what
 * went wrong, with the current node and the caller's value left unchanged.
 */
#include "torvu-core/visitor/visitor.hpp"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat2x2.hpp>
#include <glm/mat4x4.hpp>

#include "torvu-core/uuid.hpp"
#include "torvu-core/visitor/visitor_node.hpp"
#include "torvu-test/expect_panic.hpp"
#include "visitor/visitor_test_support.hpp"

namespace torvu {
namespace visitor_tree_test {

using visitor_support::error_text;
using visitor_support::read_text;
using visitor_support::reread;
using visitor_support::round_trip;

TEST(VisitorTreeTest, NewVisitorWritesAtItsRoot) {
  Visitor visitor;
  EXPECT_FALSE(visitor.is_reading());
  EXPECT_EQ(visitor.version(), 0u);
  EXPECT_EQ(visitor.flags(), 0u);
  EXPECT_EQ(visitor.current_node_handle(), visitor.root_node_handle());
  EXPECT_EQ(visitor.current_node().name, "__ROOT__");
  EXPECT_TRUE(visitor.current_node().parent.is_none());
  EXPECT_EQ(visitor.breadcrumbs(), "__ROOT__");
  EXPECT_EQ(visitor.next_shared_id(), 1u);
  EXPECT_TRUE(visitor.blackboard().is_empty());
}

TEST(VisitorTreeTest, RegionsNestAndGuardsLeaveOnEveryPath) {
  Visitor visitor;
  {
    auto scene = visitor.enter_region("Scene");
    ASSERT_TRUE(scene);
    auto graph = visitor.enter_region("Graph");
    ASSERT_TRUE(graph);
    EXPECT_EQ(visitor.breadcrumbs(), "__ROOT__ > Scene > Graph");
    // A guard moved elsewhere still leaves exactly once.
    RegionGuard moved = std::move(*graph);
    EXPECT_EQ(&moved.visitor(), &visitor);
  }
  // Locals are destroyed in reverse order: moved leaves Graph, the moved-from graph does nothing,
  // and scene returns to the root.
  EXPECT_EQ(visitor.current_node_handle(), visitor.root_node_handle());

  const auto& root = visitor.node(visitor.root_node_handle());
  ASSERT_EQ(root.children.size(), 1u);
  const auto& scene = visitor.node(root.children[0]);
  EXPECT_EQ(scene.name, "Scene");
  EXPECT_EQ(scene.parent, visitor.root_node_handle());
  ASSERT_EQ(scene.children.size(), 1u);
  EXPECT_EQ(visitor.node(scene.children[0]).name, "Graph");
  EXPECT_EQ(visitor.node(scene.children[0]).parent, root.children[0]);
}

TEST(VisitorTreeTest, WritingARegionTwiceInOneNodeFails) {
  Visitor visitor;
  { ASSERT_TRUE(visitor.enter_region("A")); }
  auto again = visitor.enter_region("A");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().kind(), VisitError::Kind::RegionAlreadyExists);
  EXPECT_EQ(again.error().to_string(), "region already exists A");
  EXPECT_EQ(visitor.current_node_handle(), visitor.root_node_handle());
  // The same name under another parent is fine.
  auto b = visitor.enter_region("B");
  ASSERT_TRUE(b);
  // b is still alive, so this A is created under B; its own guard is a temporary and leaves at
  // once.
  EXPECT_TRUE(visitor.enter_region("A"));
}

TEST(VisitorTreeTest, ReadingEntersTheFirstOfTwoEqualRegionsAndReportsMissingOnes) {
  Visitor visitor = read_text("QXTN:0;\n__ROOT__[]{Scene[]{A[x<u32:1>]{}A[x<u32:2>]{}}}");
  auto scene = visitor.enter_region("Scene");
  ASSERT_TRUE(scene);
  {
    auto a = visitor.enter_region("A");
    ASSERT_TRUE(a);
    u32 x = 0;
    ASSERT_TRUE(torvu::visit("x", x, visitor));
    EXPECT_EQ(x, 1u);
  }
  const auto scene_handle = visitor.current_node_handle();
  auto missing = visitor.enter_region("Foo");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), VisitError::Kind::RegionDoesNotExist);
  EXPECT_EQ(missing.error().to_string(), "region does not exist: __ROOT__ > Scene > Foo");
  EXPECT_EQ(visitor.current_node_handle(), scene_handle);
}

struct Inner {
  u32 value = 0;
  VisitResult visit(std::string_view name, Visitor& visitor) {
    auto region = visitor.enter_region(name);
    if (!region) return std::unexpected(region.error());
    return torvu::visit("Missing", value, visitor);
  }
};

struct Outer {
  Inner inner;
  VisitResult visit(std::string_view name, Visitor& visitor) {
    auto region = visitor.enter_region(name);
    if (!region) return std::unexpected(region.error());
    return torvu::visit("Inner", inner, visitor);
  }
};

// The text has no field Missing, so the visit fails in its innermost step. The error path is built
// while both regions are still open, which is why it lists Outer and Inner. Returning the error
// then destroys the guards of Inner and Outer in that order, which brings the current node back to
// the root.
TEST(VisitorTreeTest, FailedDeepVisitLeavesTheCurrentNodeWhereItWas) {
  Visitor visitor = read_text("QXTN:0;\n__ROOT__[]{Outer[]{Inner[]{}}}");
  Outer outer;
  const auto result = torvu::visit("Outer", outer, visitor);
  EXPECT_EQ(error_text(result), "field does not exist: __ROOT__ > Outer > Inner > Missing");
  EXPECT_EQ(visitor.current_node_handle(), visitor.root_node_handle());
}

TEST(VisitorTreeTest, WritingRefusesTreesDeeperThanTheReadersLoad) {
  Visitor visitor;
  // Holding the guards keeps the regions open; a guard dropped inside the loop would close its
  // region and the depth would never grow.
  std::vector<RegionGuard> guards;
  // Starts at 2 because the root is level 1: 511 regions are opened, the last one at level 512.
  for (usize depth = 2; depth <= kMaxObjectTreeDepth; ++depth) {
    auto region = visitor.enter_region("n");
    ASSERT_TRUE(region) << depth;
    guards.push_back(std::move(*region));
  }
  const auto too_deep = visitor.enter_region("n");
  ASSERT_FALSE(too_deep);
  EXPECT_EQ(too_deep.error().to_string(),
            "user defined error: region n would nest the object tree deeper than 512 levels");
  // The deepest tree that can be written loads again from both encodings.
  EXPECT_TRUE(Visitor::load_from_memory(visitor.save_ascii_to_string()));
  // A vector does not promise the order in which clear destroys its elements, so ending at the
  // root must not depend on the innermost guard going first.
  guards.clear();
  EXPECT_EQ(visitor.current_node_handle(), visitor.root_node_handle());
  EXPECT_TRUE(reread(visitor).is_reading());
}

// A tree linked by hand past the depth any visit can build.
Visitor hand_built_chain(usize depth) {
  Visitor visitor;
  VisitorNodeHandle parent = visitor.root_node_handle();
  // The root counts as the first level, so the loop adds depth - 1 nodes: for 513 it adds 512,
  // each the only child of the one before.
  for (usize i = 1; i < depth; ++i) {
    VisitorNode node("n");
    node.parent = parent;
    const auto handle = visitor.spawn_node(std::move(node));
    // Looks the parent up again after spawning, so no reference is held across a growing node
    // store.
    visitor.node(parent).children.push_back(handle);
    parent = handle;
  }
  return visitor;
}

TEST(VisitorTreeTest, HandBuiltTreesDeeperThanTheLimitAreNotWritten) {
  // One level past the limit, 513. The binary form can return an error, while the text form
  // returns a bare string and so panics with the same message; exactly 512 levels still pass.
  const Visitor deep = hand_built_chain(kMaxObjectTreeDepth + 1);
  EXPECT_EQ(error_text(deep.save_binary_to_vec()), "io error: object tree is nested deeper than 512 levels");
  EXPECT_PANIC((void)deep.save_ascii_to_string(), "io error: object tree is nested deeper than 512 levels");
  EXPECT_TRUE(hand_built_chain(kMaxObjectTreeDepth).save_binary_to_vec());
}

// Long child lists are looked up through an index; what is found must stay what a scan finds.
TEST(VisitorTreeTest, LongChildListsFindTheFirstChildOfEachName) {
  constexpr u32 kEntries = 300;
  Visitor writer;
  for (u32 i = 0; i < kEntries; ++i) {
    auto region = writer.enter_region("Item" + std::to_string(i));
    ASSERT_TRUE(region);
    // The first star opens the expected, the second reaches the visitor through the guard. The
    // number stored is the region's own, so a lookup that lands on the wrong entry shows.
    ASSERT_TRUE(torvu::visit("Value", i, **region));
  }
  // Refused both before and after the list passes the indexed length.
  EXPECT_EQ(writer.enter_region("Item0").error().to_string(), "region already exists Item0");
  EXPECT_EQ(writer.enter_region("Item299").error().to_string(), "region already exists Item299");

  Visitor reader = reread(writer);
  // Out of order, and twice, as visits of maps and shared values go back to earlier entries.
  for (u32 i : {5u, 299u, 0u, 150u, 5u}) {
    // Item5 is entered twice: reading neither consumes a region nor moves a cursor past it.
    auto region = reader.enter_region("Item" + std::to_string(i));
    ASSERT_TRUE(region) << i;
    u32 value = 0;
    ASSERT_TRUE(torvu::visit("Value", value, **region));
    EXPECT_EQ(value, i);
  }
  EXPECT_EQ(reader.enter_region("Item300").error().to_string(), "region does not exist: __ROOT__ > Item300");

  // A file may repeat a name: the first child of it is the one entered, also among children
  // appended after the index was made.
  const VisitorNodeHandle root = reader.root_node_handle();
  for (u32 copy = 0; copy < 2; ++copy) {
    // Linked by hand because a reading visitor only enters regions that exist; enter_region would
    // report an error here.
    VisitorNode late("Late");
    late.parent = root;
    // Copy tells the twins apart: the first holds 0, the second 1, so finding 0 below means that
    // the earlier child was entered.
    late.fields.emplace_back("Copy", FieldKind(copy));
    const VisitorNodeHandle handle = reader.spawn_node(std::move(late));
    reader.node(root).children.push_back(handle);
  }
  auto late = reader.enter_region("Late");
  ASSERT_TRUE(late);
  EXPECT_EQ(*(*late)->current_node().find_field("Copy")->kind.get_if<u32>(), 0u);
}

TEST(VisitorTreeTest, BrokenInvariantsStopTheProgram) {
  Visitor visitor;
  // A bad handle ends the program instead of giving an error value. 7 lies past the single node of
  // a new visitor; the other handle keeps index 0 and is refused for its second number.
  EXPECT_PANIC(visitor.node(VisitorNodeHandle{7, 1}), "The handle must be valid!");
  EXPECT_PANIC(visitor.node(VisitorNodeHandle{0, 2}), "The handle must be valid!");
}

TEST(VisitorBlackboardTest, ObjectsAreFoundByTheirType) {
  struct Context {
    int id = 0;
  };
  struct Other {};
  Visitor visitor;
  EXPECT_EQ(visitor.blackboard().get<Context>(), nullptr);
  visitor.blackboard().register_object(std::make_shared<Context>(Context{1}));
  // A second object of the same type takes the place of the first: get returns id 2 and the count
  // stays at 1.
  visitor.blackboard().register_object(std::make_shared<Context>(Context{2}));
  ASSERT_NE(visitor.blackboard().get<Context>(), nullptr);
  EXPECT_EQ(visitor.blackboard().get<Context>()->id, 2);
  EXPECT_FALSE(visitor.blackboard().contains<Other>());
  EXPECT_EQ(visitor.blackboard().len(), 1u);
}

// ---- Plain values ------------------------------------------------------------------------

TEST(VisitPlainTest, EveryPlainTypeRoundTripsAsItsFieldKind) {
  Visitor writer;
  bool b = true;
  u8 a8 = 200;
  i8 b8 = -100;
  u16 a16 = 60000;
  i16 b16 = -30000;
  u32 a32 = 4000000000u;
  i32 b32 = -2000000000;
  u64 a64 = 18000000000000000000ull;
  i64 b64 = -9000000000000000000ll;
  usize sz = 123456789012ull;
  isize ssz = -42;
  f32 f = 1.5f;
  f64 d = -0.1;
  char32_t ch = U'\u00e9';
  std::string text = "héllo";
  Uuid uuid = Uuid::parse("02c23a44-55fa-411a-bc39-eb7a5eadf15c").value();
  glm::vec3 v3(1, 2.5f, -3);
  glm::i16vec2 v2(-5, 7);
  glm::u8vec4 v4(1, 2, 3, 255);
  glm::dvec2 dv(0.25, 1e300);
  glm::vec<3, usize> uv(1, 2, 3);
  glm::mat2 m2(glm::vec2(1, 2), glm::vec2(3, 4));
  glm::mat4 m4(2.0f);
  glm::quat q = glm::quat(2.0f, 0.0f, 0.0f, 0.0f);  // w = 2: not normalised by the visit
  // Captures by reference, so the same list of visits first writes the locals and later fills
  // them. Its order is the order of the fields in the node, which the table below relies on.
  const auto write_all = [&](Visitor& v) -> VisitResult {
    TORVU_VISIT_TRY(torvu::visit("b", b, v));
    TORVU_VISIT_TRY(torvu::visit("a8", a8, v));
    TORVU_VISIT_TRY(torvu::visit("b8", b8, v));
    TORVU_VISIT_TRY(torvu::visit("a16", a16, v));
    TORVU_VISIT_TRY(torvu::visit("b16", b16, v));
    TORVU_VISIT_TRY(torvu::visit("a32", a32, v));
    TORVU_VISIT_TRY(torvu::visit("b32", b32, v));
    TORVU_VISIT_TRY(torvu::visit("a64", a64, v));
    TORVU_VISIT_TRY(torvu::visit("b64", b64, v));
    TORVU_VISIT_TRY(torvu::visit("sz", sz, v));
    TORVU_VISIT_TRY(torvu::visit("ssz", ssz, v));
    TORVU_VISIT_TRY(torvu::visit("f", f, v));
    TORVU_VISIT_TRY(torvu::visit("d", d, v));
    TORVU_VISIT_TRY(torvu::visit("ch", ch, v));
    TORVU_VISIT_TRY(torvu::visit("text", text, v));
    TORVU_VISIT_TRY(torvu::visit("uuid", uuid, v));
    TORVU_VISIT_TRY(torvu::visit("v3", v3, v));
    TORVU_VISIT_TRY(torvu::visit("v2", v2, v));
    TORVU_VISIT_TRY(torvu::visit("v4", v4, v));
    TORVU_VISIT_TRY(torvu::visit("dv", dv, v));
    TORVU_VISIT_TRY(torvu::visit("uv", uv, v));
    TORVU_VISIT_TRY(torvu::visit("m2", m2, v));
    TORVU_VISIT_TRY(torvu::visit("m4", m4, v));
    TORVU_VISIT_TRY(torvu::visit("q", q, v));
    return {};
  };
  ASSERT_TRUE(write_all(writer));

  // One row per visit, in the same order. Types without a field kind of their own share one: usize
  // uses U64, isize I64 and char32_t U32.
  const struct {
    const char* name;
    FieldType type;
  } kinds[] = {{"b", FieldType::Bool},         {"a8", FieldType::U8},          {"b8", FieldType::I8},
               {"a16", FieldType::U16},        {"b16", FieldType::I16},        {"a32", FieldType::U32},
               {"b32", FieldType::I32},        {"a64", FieldType::U64},        {"b64", FieldType::I64},
               {"sz", FieldType::U64},         {"ssz", FieldType::I64},        {"f", FieldType::F32},
               {"d", FieldType::F64},          {"ch", FieldType::U32},         {"text", FieldType::String},
               {"uuid", FieldType::Uuid},      {"v3", FieldType::Vector3F32},  {"v2", FieldType::Vector2I16},
               {"v4", FieldType::Vector4U8},   {"dv", FieldType::Vector2F64},  {"uv", FieldType::Vector3U64},
               {"m2", FieldType::Matrix2},     {"m4", FieldType::Matrix4},     {"q", FieldType::UnitQuaternion}};
  const VisitorNode& root = writer.current_node();
  ASSERT_EQ(root.fields.size(), std::size(kinds));
  for (usize i = 0; i < root.fields.size(); ++i) {
    EXPECT_EQ(root.fields[i].name, kinds[i].name);
    EXPECT_EQ(root.fields[i].kind.type(), kinds[i].type) << kinds[i].name;
  }

  // Read back into changed values: every one is overwritten with what was written.
  const auto expected = std::make_tuple(b, a8, b8, a16, b16, a32, b32, a64, b64, sz, ssz, f, d, ch, text, uuid, v3,
                                        v2, v4, dv, uv, m2, m4);
  // make_tuple has copied the values, so these resets do not reach expected. q is left out of it,
  // since (2, 0, 0, 0) divided by its length 2 comes back as (1, 0, 0, 0).
  b = false, a8 = 0, b8 = 0, a16 = 0, b16 = 0, a32 = 0, b32 = 0, a64 = 0, b64 = 0, sz = 0, ssz = 0, f = 0, d = 0;
  ch = 0, text.clear(), uuid = Uuid(), v3 = {}, v2 = {}, v4 = {}, dv = {}, uv = {}, m2 = {}, m4 = {};
  q = glm::quat(1, 0, 0, 0);
  Visitor reader = reread(writer);
  ASSERT_TRUE(write_all(reader));
  EXPECT_EQ(std::make_tuple(b, a8, b8, a16, b16, a32, b32, a64, b64, sz, ssz, f, d, ch, text, uuid, v3, v2, v4, dv,
                            uv, m2, m4),
            expected);
  // The binary reader normalises quaternions; the visit itself copies them unchanged.
  EXPECT_EQ(q.w, 1.0f);
}

TEST(VisitPlainTest, FieldErrorsNameWhatWentWrong) {
  Visitor writer;
  u32 health = 7;
  ASSERT_TRUE(torvu::visit("Health", health, writer));
  u32 other = 9;
  const auto duplicate = torvu::visit("Health", other, writer);
  EXPECT_EQ(error_text(duplicate), "field already exists Health");
  EXPECT_EQ(writer.current_node().fields.size(), 1u);

  Visitor reader = reread(writer);
  // 7 would fit in a u8, yet the stored type has to match exactly: no conversion is tried.
  // expected names the requested kind, actual the stored one with its value.
  u8 narrow = 3;
  const auto mismatch = torvu::visit("Health", narrow, reader);
  ASSERT_FALSE(mismatch);
  EXPECT_EQ(mismatch.error().kind(), VisitError::Kind::FieldTypeDoesNotMatch);
  EXPECT_EQ(mismatch.error().expected(), "FieldKind::U8");
  EXPECT_EQ(mismatch.error().actual(), "U32(7)");
  EXPECT_EQ(narrow, 3);

  f32 missing = 2.0f;
  EXPECT_EQ(error_text(torvu::visit("Armor", missing, reader)), "field does not exist: __ROOT__ > Armor");
  EXPECT_EQ(missing, 2.0f);
}

TEST(VisitPlainTest, SixtyFourBitFieldsServeU64AndUsizeAlike) {
  usize size = 5;
  u64 wide = 0;
  Visitor writer;
  ASSERT_TRUE(torvu::visit("N", size, writer));
  Visitor reader = reread(writer);
  ASSERT_TRUE(torvu::visit("N", wide, reader));
  EXPECT_EQ(wide, 5u);
  isize signed_size = 0;
  // 5 fits a signed type too, but signed and unsigned fields do not stand in for each other.
  const auto wrong = torvu::visit("N", signed_size, reader);
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().expected(), "FieldKind::I64");
}

TEST(VisitPlainTest, StringsReadTheOlderRegionLayoutFirst) {
  // A region Title with "Length" and "Data" wins over a String field of the same name.
  Visitor reader = read_text(
      "QXTN:0;\n__ROOT__[Title<str:\"field\">]\n{\n\tTitle[Length<u32:3>Data<data:YWJj>]{}\n}\n");
  std::string title;
  // Length 3 agrees with Data, so the region is complete and supplies the text; the String field
  // is not consulted.
  ASSERT_TRUE(torvu::visit("Title", title, reader));
  EXPECT_EQ(title, "abc");

  // A broken region is ignored and the field is read instead.
  Visitor broken = read_text("QXTN:0;\n__ROOT__[Title<str:\"field\">]{Title[Data<data:YWJj>]{}}");
  // This region lacks Length. title still holds abc from the first read, so getting field proves
  // that it was overwritten.
  ASSERT_TRUE(torvu::visit("Title", title, broken));
  EXPECT_EQ(title, "field");

  std::string empty;
  std::string out = "x";
  ASSERT_TRUE(round_trip("Empty", empty, out));
  EXPECT_EQ(out, "");
}

TEST(VisitPlainTest, CharactersRefuseCodesThatAreNoCharacter) {
  // 55296 is 0xD800, the first surrogate, and 1114112 is 0x110000, one past the last Unicode code
  // point 0x10FFFF.
  for (const char* code : {"55296", "1114112"}) {
    Visitor reader = read_text(std::string("QXTN:0;\n__ROOT__[C<u32:") + code + ">]{}");
    char32_t c = U'a';
    const auto result = torvu::visit("C", c, reader);
    ASSERT_FALSE(result) << code;
    // The stored type U32 matches, so this is no type error; the value is refused, and c keeps
    // what it had.
    EXPECT_EQ(result.error().kind(), VisitError::Kind::User);
    EXPECT_EQ(c, U'a');
  }
}

}  // namespace visitor_tree_test
}  // namespace torvu
