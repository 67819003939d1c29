/*
 * Pins down how a curve turns locations into values and what survives copying, saving and loading.
 * Sampling cases build a curve, whose constructor sorts the keys, and query it through value_at or
 * fetch_at. The visit tests write a value into a Visitor, check the layout of the nodes, and read
 * it back into an object that starts out different, or load hand-written text to reach the failure
 * paths. The reflection tests treat a curve as one opaque value, but a key kind as a set of fields
 * that depends on its active case.
 */
#include "torvu-math/curve.hpp"

#include <gtest/gtest.h>

#include "reflect_support.hpp"

#include "visit_support.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace torvu {
namespace {

// Names no key id, so tests that compare ids or debug text build their CurveKey directly instead.
// Linear is the default, so a case can leave the kind out where it is not the point.
CurveKey key(f32 location, f32 value, CurveKeyKind kind = CurveKeyKind::linear()) {
  return {location, value, kind};
}

// One query and its answer; a case holds several, so that one set of keys is probed before, on,
// between and after its keys.
struct Sample {
  f32 at;
  f32 expected;
};

TEST(Curve, SamplingAtAndBetweenKeys) {
  // Deduces a function pointer, which works only while cubic has a single overload.
  const auto cubic = CurveKeyKind::cubic;
  struct Case {
    const char* what;
    std::vector<CurveKey> keys;
    std::vector<Sample> samples;
  };
  // The left key of a span decides how it is filled. Locations before the first key or after the
  // last give that key's value, and no keys give 0. Smooth step at 0.25 is 3 · 0.0625 − 2 ·
  // 0.015625 = 0.15625. On a repeated location inside the curve an exact hit gives the first tied
  // key (10), and just past it the span starts from the second (20.01 at 1.001). At the end of the
  // curve the last key wins, so location 1 gives 20.
  const Case cases[] = {
      {"empty", {}, {{-1, 0}, {0, 0}, {5, 0}}},
      {"one key", {key(2, 7)}, {{-1, 7}, {2, 7}, {100, 7}}},
      {"linear", {key(0, 0), key(10, 10)}, {{-5, 0}, {0, 0}, {2.5f, 2.5f}, {10, 10}, {20, 10}}},
      {"linear off the origin", {key(2, 10), key(6, 30)}, {{3, 15}, {5, 25}}},
      {"constant holds up to the next key",
       {key(0, 1, CurveKeyKind::constant()), key(2, 5)},
       {{1.999f, 1}, {2, 5}, {0.5f, 1}}},
      {"constant interior key exactly",
       {key(0, 0, CurveKeyKind::constant()), key(1, 3), key(2, 5)},
       {{1, 3}}},
      {"linear interior key exactly", {key(0, 0), key(1, 3), key(2, 5)}, {{1, 3}, {1.5f, 4}}},
      {"cubic interior key exactly", {key(0, 0, cubic(1, 1)), key(1, 3), key(2, 5)}, {{1, 3}}},
      {"smooth step", {key(0, 0, cubic(0, 0)), key(1, 1, cubic(0, 0))}, {{0.5f, 0.5f}, {0.25f, 0.15625f}}},
      {"unit tangents give the line",
       {key(0, 0, cubic(1, 1)), key(1, 1, cubic(1, 1))},
       {{0.5f, 0.5f}, {0.25f, 0.25f}}},
      {"equal values are flat", {key(0, 2, cubic(5, 5)), key(1, 2, cubic(7, 7))}, {{0.3f, 2}, {0.9f, 2}}},
      // s = 0.5: 0.125·2·4 + 0.5·(−4) − 0.125·3·4, tangents scaled by |−4 − 0|.
      {"tangents scale by the value difference",
       {key(0, 0, cubic(0, 2)), key(1, -4, cubic(3, 0))},
       {{0.5f, -2.5f}}},
      // A linear right key has no tangent: 0.125 + 0.5 instead of 0.5 with its tangent.
      {"linear right key counts as tangent 0",
       {key(0, 0, cubic(0, 1)), key(1, 1, CurveKeyKind::linear())},
       {{0.5f, 0.625f}}},
      {"cubic right key's left tangent counts",
       {key(0, 0, cubic(0, 1)), key(1, 1, cubic(1, 0))},
       {{0.5f, 0.5f}}},
      {"repeated location inside",
       {key(0, 0), key(1, 10), key(1, 20), key(2, 30)},
       {{0.999f, 9.99f}, {1, 10}, {1.001f, 20.01f}, {1.5f, 25}}},
      {"repeated location at the end", {key(0, 0), key(1, 10), key(1, 20)}, {{0.5f, 5}, {1, 20}, {5, 20}}},
  };
  for (const auto& c : cases) {
    const Curve curve(c.keys);
    // The tolerance of 1e-4 absorbs f32 rounding yet still separates the two sides of a step: 9.99
    // and 20.01 lie 0.01 away from the key values.
    for (const auto& s : c.samples)
      EXPECT_NEAR(curve.value_at(s.at), s.expected, 1e-4f) << c.what << " at " << s.at;
  }
}

TEST(Curve, FetchAtHandsTheSpanToTheInterpolation) {
  const Curve curve({key(0, 0), key(1, 10), key(3, 30)});
  f32 left = -1;
  f32 right = -1;
  // The third argument is the sampling location itself, not a fraction of the span: 2.0 · 100
  // gives 200, where the fraction (2 − 1) / (3 − 1) = 0.5 would give 50. An interpolation that
  // needs the fraction has to work it out from the two keys.
  const f32 result = curve.fetch_at(2.0f, [&](const CurveKey& l, const CurveKey& r, f32 t) {
    left = l.location;
    right = r.location;
    return t * 100;
  });
  EXPECT_EQ(result, 200.0f);
  EXPECT_EQ(left, 1.0f);
  EXPECT_EQ(right, 3.0f);
  // The ends never reach the interpolation.
  const auto never = [](const CurveKey&, const CurveKey&, f32) { return -1.0f; };
  // The callback would return −1, so 0 and 30 can only be the values of the end keys, and 0 is
  // also the answer of a curve without keys.
  EXPECT_EQ(curve.fetch_at(0.0f, never), 0.0f);
  EXPECT_EQ(curve.fetch_at(3.0f, never), 30.0f);
  EXPECT_EQ(Curve().fetch_at(1.0f, never), 0.0f);
}

// The values act as tags for the original order: 200 comes before 500 at location 0, and 100
// before 300 at location 1, as they were passed in.
TEST(Curve, BuildingSortsStably) {
  const Curve curve({key(1, 100), key(0, 200), key(1, 300), key(-2, 400), key(0, 500)});
  std::vector<f32> values;
  for (const auto& k : curve.keys()) values.push_back(k.value);
  EXPECT_EQ(values, (std::vector<f32>{400, 200, 500, 100, 300}));

  // Agrees with a stable sort on a longer list with many ties.
  std::vector<CurveKey> keys;
  // The locations run through 0 to 10, so each repeats 23 or 24 times, and the value i records the
  // original position. Two tied keys that swapped places would make the lists differ.
  for (int i = 0; i < 257; ++i) keys.push_back(key(static_cast<f32>((i * 37) % 11), static_cast<f32>(i)));
  auto expected = keys;
  std::stable_sort(expected.begin(), expected.end(),
                   [](const CurveKey& a, const CurveKey& b) { return a.location < b.location; });
  Curve::sort_keys(keys);
  EXPECT_EQ(keys, expected);
}

// NaN compares false with everything, so the keys have no consistent order and the resulting
// sequence is not specified here. What must hold is that the six keys are still there, each once.
TEST(Curve, NaNLocationsNeitherCrashNorLoseKeys) {
  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  std::vector<CurveKey> keys = {key(3, 0), key(nan, 1), key(1, 2), key(nan, 3), key(2, 4), key(0, 5)};
  Curve::sort_keys(keys);
  std::vector<f32> values;
  for (const auto& k : keys) values.push_back(k.value);
  // Sorts the values, which hold no NaN, so std::sort is well defined here and the order left by
  // sort_keys drops out of the comparison.
  std::sort(values.begin(), values.end());
  EXPECT_EQ(values, (std::vector<f32>{0, 1, 2, 3, 4, 5}));
  // Sampling such a curve, or at NaN, stays in bounds (the sanitizer build checks it).
  const Curve curve(keys);
  // The results are dropped on purpose: with NaN among the locations only the accesses matter, not
  // the values.
  for (const f32 t : {-1.0f, 0.5f, 1.5f, 2.5f, 9.0f, nan}) (void)curve.value_at(t);
  // With well-ordered keys, sampling at NaN does have a fixed answer: the 1 of the constant first
  // key, not the 2 of the last.
  EXPECT_EQ(Curve({key(0, 1, CurveKeyKind::constant()), key(1, 2)}).value_at(nan), 1.0f);
}

TEST(Curve, CopiesKeepTheId) {
  Curve curve({key(0, 1, CurveKeyKind::cubic(0.5f, 2)), key(1, 2)});
  curve.set_name("walk");
  const Curve copy = curve;
  EXPECT_EQ(copy, curve);
  EXPECT_EQ(copy.name(), "walk");
  // The copy is the same curve: same id. Building from keys gives a fresh one.
  EXPECT_FALSE(curve.id().is_nil());
  EXPECT_EQ(copy.id(), curve.id());
  // An empty key list still goes through the constructor that makes an id, unlike the default
  // constructor, whose id is nil.
  EXPECT_NE(Curve(std::vector<CurveKey>{}).id(), curve.id());
  EXPECT_TRUE(Curve().id().is_nil());
}

TEST(Curve, DebugText) {
  const Uuid curve_id = *Uuid::parse("0a1b2c3d-0000-4000-8000-000000000001");
  const Uuid key_id = *Uuid::parse("0a1b2c3d-0000-4000-8000-000000000002");
  // Fixed key ids, together with set_id below, make the text repeatable; the id a curve gets when
  // built from keys would change the expected string.
  Curve curve({CurveKey(key_id, 1, 2, CurveKeyKind::cubic(0.5f, -1)),
               CurveKey(Uuid(), 3, 4, CurveKeyKind::constant())});
  curve.set_id(curve_id);
  // The quotes must come out escaped in the debug text. Whole numbers keep a decimal there, as in
  // 1.0.
  curve.set_name("say \"hi\"");
  EXPECT_EQ(
      curve.debug(),
      "Curve { id: 0a1b2c3d-0000-4000-8000-000000000001, name: \"say \\\"hi\\\"\", keys: [CurveKey { id: "
      "0a1b2c3d-0000-4000-8000-000000000002, location: 1.0, value: 2.0, kind: Cubic { left_tangent: 0.5, "
      "right_tangent: -1.0 } }, CurveKey { id: 00000000-0000-0000-0000-000000000000, location: 3.0, value: "
      "4.0, kind: Constant }] }");
  EXPECT_EQ(CurveKeyKind::linear().debug(), "Linear");
}

using math_visit_test::error_text;
using math_visit_test::field_layout;
using math_visit_test::find_node;

TEST(CurveKeyKindVisit, OnlyCubicSavesTangents) {
  struct Case {
    CurveKeyKind kind;
    const char* layout;
  };
  const Case cases[] = {
      {CurveKeyKind::constant(), "Id:U32"},
      {CurveKeyKind::linear(), "Id:U32"},
      {CurveKeyKind::cubic(0.25f, -3), "Id:U32, LeftTangent:F32, RightTangent:F32"},
  };
  for (const auto& c : cases) {
    Visitor writer;
    CurveKeyKind kind = c.kind;
    ASSERT_TRUE(torvu::visit("Kind", kind, writer));
    const VisitorNode* node = find_node(writer, {"Kind"});
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(field_layout(*node), c.layout) << c.kind.debug();
    Visitor reader = math_visit_test::reread(writer);
    // Starts as a cubic with tangents 9, so reading a constant or linear kind must replace the
    // case as well as the id, or the comparison fails.
    CurveKeyKind back = CurveKeyKind::cubic(9, 9);
    ASSERT_TRUE(torvu::visit("Kind", back, reader));
    EXPECT_EQ(back, c.kind);
  }
}

TEST(CurveKeyKindVisit, LoadingPicksTheKindByIdAndRefusesUnknownIds) {
  struct Case {
    const char* text;
    std::string error;
    CurveKeyKind after;
  };
  // Id 0 is constant, 1 linear and 2 cubic. A tangent stored beside id 0 is ignored. Id 3 fails
  // and leaves the kind at its starting linear. The cubic that lacks its right tangent has already
  // switched case and read the left one, so it ends as (2, 0): a failed load can leave a partly
  // changed kind.
  const Case cases[] = {
      {"QXTN:0;\n__ROOT__[]{Kind[Id<u32:1>]{}}", "success", CurveKeyKind::linear()},
      {"QXTN:0;\n__ROOT__[]{Kind[Id<u32:0>LeftTangent<f32:2>]{}}", "success", CurveKeyKind::constant()},
      {"QXTN:0;\n__ROOT__[]{Kind[Id<u32:2>LeftTangent<f32:2>RightTangent<f32:3>]{}}", "success",
       CurveKeyKind::cubic(2, 3)},
      {"QXTN:0;\n__ROOT__[]{Kind[Id<u32:3>]{}}",
       "user defined error: Unknown ID for type `CurveKeyKind`: `3`", CurveKeyKind::linear()},
      // A cubic kind without its tangents: chosen, then the missing field stops the load.
      {"QXTN:0;\n__ROOT__[]{Kind[Id<u32:2>LeftTangent<f32:2>]{}}",
       "field does not exist: __ROOT__ > Kind > RightTangent", CurveKeyKind::cubic(2, 0)},
  };
  for (const auto& c : cases) {
    Visitor reader = math_visit_test::read_text(c.text);
    CurveKeyKind kind = CurveKeyKind::linear();
    EXPECT_EQ(error_text(torvu::visit("Kind", kind, reader)), c.error) << c.text;
    EXPECT_EQ(kind, c.after) << c.text;
  }
}

TEST(CurveKeyVisit, SavesIdLocationValueAndKind) {
  // This local hides the key helper for the rest of the test.
  CurveKey key(*Uuid::parse("0a1b2c3d-0000-4000-8000-000000000002"), 1.5f, -2, CurveKeyKind::cubic(1, 2));
  Visitor writer;
  ASSERT_TRUE(torvu::visit("Item0", key, writer));
  const VisitorNode* node = find_node(writer, {"Item0"});
  ASSERT_NE(node, nullptr);
  // The layout lists only the fields of the node itself. The kind is a child region, hence the
  // separate lookup below.
  EXPECT_EQ(field_layout(*node), "Id:Uuid, Location:F32, Value:F32");
  ASSERT_NE(find_node(writer, {"Item0", "Kind"}), nullptr);
  Visitor reader = math_visit_test::reread(writer);
  CurveKey back;
  ASSERT_TRUE(torvu::visit("Item0", back, reader));
  EXPECT_EQ(back, key);
}

TEST(CurveVisit, SavesIdNameAndTheKeyList) {
  Curve curve({CurveKey(0, 1, CurveKeyKind::linear()), CurveKey(2, 3, CurveKeyKind::cubic(0.5f, 1.5f)),
               CurveKey(4, 5, CurveKeyKind::constant())});
  curve.set_name("Track \"x\"");
  Visitor writer;
  ASSERT_TRUE(torvu::visit("Curve", curve, writer));
  EXPECT_EQ(field_layout(*find_node(writer, {"Curve"})), "Id:Uuid, Name:String");
  EXPECT_EQ(field_layout(*find_node(writer, {"Curve", "Keys"})), "Length:U32");
  for (const char* item : {"Item0", "Item1", "Item2"})
    EXPECT_NE(find_node(writer, {"Curve", "Keys", item}), nullptr);
  EXPECT_EQ(field_layout(*find_node(writer, {"Curve", "Keys", "Item1", "Kind"})),
            "Id:U32, LeftTangent:F32, RightTangent:F32");

  Visitor reader = math_visit_test::reread(writer);
  // Starts with a key at 9 that must be gone after the load; appending to the old keys would leave
  // four instead of three.
  Curve back({CurveKey(9, 9, CurveKeyKind::linear())});
  ASSERT_TRUE(torvu::visit("Curve", back, reader));
  EXPECT_EQ(back, curve);
  EXPECT_EQ(back.id(), curve.id());
}

// One saved key in the text encoding: "Item<i>" with a nil id, a location, value 0 and a kind id.
std::string saved_key(int item, int location, int kind) {
  // Writes no tangents, so only kind ids 0 and 1 load from it: 2 would stop at the missing
  // LeftTangent, and 7 serves as an unknown id.
  return "Item" + std::to_string(item) +
         "[Id<uuid:00000000-0000-0000-0000-000000000000>Location<f32:" + std::to_string(location) +
         ">Value<f32:0>]{Kind[Id<u32:" + std::to_string(kind) + ">]{}}";
}

TEST(CurveVisit, LoadingKeepsTheKeysReadBeforeAFailureAndDoesNotSort) {
  struct Case {
    const char* what;
    std::string keys;
    std::string error;
    std::vector<f32> locations;
  };
  // Loading keeps the saved order, 5 before 1, unlike building from keys. The length of 4000000000
  // must not be used to size the list up front, since the two f32 of each key alone would take 32
  // GB; reading item by item stops at Item1 with one key kept.
  const Case cases[] = {
      {"unsorted keys stay as saved",
       "Keys[Length<u32:2>]{" + saved_key(0, 5, 1) + saved_key(1, 1, 0) + "}",
       "success",
       {5, 1}},
      {"second key has an unknown kind",
       "Keys[Length<u32:3>]{" + saved_key(0, 1, 1) + saved_key(1, 2, 7) + saved_key(2, 3, 1) + "}",
       "user defined error: Unknown ID for type `CurveKeyKind`: `7`",
       {1}},
      {"more keys announced than stored",
       "Keys[Length<u32:4000000000>]{" + saved_key(0, 1, 1) + "}",
       "region does not exist: __ROOT__ > Curve > Keys > Item1",
       {1}},
      {"no key list", "", "region does not exist: __ROOT__ > Curve > Keys", {}},
      {"no length", "Keys[]{}", "field does not exist: __ROOT__ > Curve > Keys > Length", {}},
  };
  for (const auto& c : cases) {
    const std::string text =
        "QXTN:0;\n__ROOT__[]{Curve[Id<uuid:00000000-0000-0000-0000-000000000000>Name<str:\"n\">]{" + c.keys +
        "}}";
    Visitor reader = math_visit_test::read_text(text);
    // The key at 9 appears in none of the expected lists, so the old keys are dropped even when
    // the key list or its length is missing.
    Curve curve({CurveKey(9, 9, CurveKeyKind::linear())});
    EXPECT_EQ(error_text(torvu::visit("Curve", curve, reader)), c.error) << c.what;
    std::vector<f32> locations;
    for (const auto& k : curve.keys()) locations.push_back(k.location);
    EXPECT_EQ(locations, c.locations) << c.what;
    // The name is loaded in the failing cases too, so it has to be read ahead of the keys.
    EXPECT_EQ(curve.name(), "n") << c.what;
  }
}

TEST(CurveReflect, EditedAsAWhole) {
  Curve curve({CurveKey(0, 1, CurveKeyKind::linear())});
  math_reflect_test::expect_opaque_identity(curve, "torvu_math::curve::Curve");
  // The clone equals the curve, id included; `set` replaces name, keys and id.
  Curve other({CurveKey(5, 5, CurveKeyKind::constant())});
  math_reflect_test::expect_clone_and_set(curve, other, CurveKeyKind::linear());
}

TEST(CurveKeyKindReflect, FieldsOfTheActiveCase) {
  using math_reflect_test::field_infos;
  using math_reflect_test::FieldInfo;
  CurveKeyKind kind = CurveKeyKind::cubic(0.5f, 2);
  // The view refers to kind rather than to a copy, so the set_field below shows up in kind itself.
  const ReflectMut view = ReflectMut::of(kind);
  EXPECT_EQ(view.type_name(), "torvu_math::curve::CurveKeyKind");
  EXPECT_EQ(view.doc(), "");
  EXPECT_TRUE(view.query_derived_types().empty());
  EXPECT_EQ(field_infos(view),
            (std::vector<FieldInfo>{{"Cubic@left_tangent", "Left Tangent", "f32", true},
                                    {"Cubic@right_tangent", "Right Tangent", "f32", true}}));
  EXPECT_EQ(view.debug(), "Cubic { left_tangent: 0.5, right_tangent: 2.0 }");
  // The outcome arrives through the callback. The comparison after it also covers the callback not
  // being run, since it looks at the stored tangent.
  view.set_field("Cubic@right_tangent", make_reflect_box(-1.0f), [](SetFieldResult r) { EXPECT_TRUE(r); });
  EXPECT_EQ(kind, CurveKeyKind::cubic(0.5f, -1));

  EXPECT_TRUE(field_infos(ReflectRef::of(CurveKeyKind::constant())).empty());
  EXPECT_TRUE(field_infos(ReflectRef::of(CurveKeyKind::linear())).empty());
  EXPECT_EQ(ReflectRef::of(CurveKeyKind::linear()).debug(), "Linear");
  math_reflect_test::expect_clone_and_set(CurveKeyKind::linear(), CurveKeyKind::cubic(1, 2), 1.0f);
}

}  // namespace
}  // namespace torvu
