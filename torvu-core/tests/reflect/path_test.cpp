/*
 * Tests walking a textual path through reflected values, from the text directly and through a
 * CompiledPath prepared beforehand. Root gathers the places a path can lead through: records,
 * lists, maps and an inheritable variable. A walk reports to a callback either the place reached
 * or an error, and resolve and outcome_of turn that into an Outcome which can be compared
 * afterwards. The text walk serves as the yardstick: compiled paths must give the same address,
 * type and error, for reading and for writing.
 */
#include "torvu-core/reflect/path.hpp"

#include <gtest/gtest.h>

#include "fixtures.hpp"

namespace path_test {
using namespace torvu;
using namespace reflect_fixtures;
using Kind = ReflectPathError::Kind;

struct Leaf {
  f32 c = 1.0f;
  friend bool operator==(const Leaf&, const Leaf&) = default;
  TORVU_REFLECT(Leaf, "test::Leaf", "game", TORVU_FIELD(c))
};

struct Mid {
  Leaf b;
  TORVU_REFLECT(Mid, "test::Mid", "game", TORVU_FIELD(b))
};

struct Root {
  Mid a;
  std::vector<Leaf> l{Leaf{1.0f}, Leaf{2.0f}};
  std::vector<std::vector<u32>> g{{1, 2}, {3}};
  // Holds a single element, so index 0 is its only valid position and 1 already fails.
  std::vector<u32> one{7};
  f32 v = 0.5f;
  // The dot in the second key shows that text in brackets is not split into components; the "b[c"
  // key of md does the same for an opening bracket.
  std::unordered_map<std::string, u32> m{{"key", 1}, {"a.b", 2}};
  std::unordered_map<ImmutableString, u32> im{{ImmutableString("key"), 3}};
  // Has the numeric key 1, yet the path ints[1] is expected to find no item: unlike the maps with
  // text keys, this one is not reached by a path index.
  std::unordered_map<u32, u32> ints{{1, 4}};
  std::unordered_map<std::string, Leaf> md{{"b[c", Leaf{5.0f}}};
  // Starts with no flags set, so a flag seen later was put there by a walk.
  InheritableVariable<Leaf> iv = InheritableVariable<Leaf>::new_non_modified(Leaf{});
  TORVU_REFLECT(Root, "test::Root", "game", TORVU_FIELD(a), TORVU_FIELD(l), TORVU_FIELD(g), TORVU_FIELD(one),
                TORVU_FIELD(v), TORVU_FIELD(m), TORVU_FIELD(im), TORVU_FIELD(ints), TORVU_FIELD(md),
                TORVU_FIELD(iv))
};

// What a walk ended on: the address reached, or the error.
struct Outcome {
  const void* address = nullptr;
  // void marks that no place was reached; a successful walk overwrites it with the type of the
  // place.
  TypeId type = TypeId::of<void>();
  std::optional<ReflectPathError> error;
};

// Walks path from root and carries the result out of the callback. The text in a returned error
// views path, so the caller must keep path alive for as long as it reads the outcome.
Outcome resolve(Root& root, std::string_view path) {
  Outcome outcome;
  int calls = 0;
  resolve_path_mut(ReflectMut::of(root), path, [&](PathResult result) {
    ++calls;
    if (result) {
      outcome.address = result->data();
      outcome.type = result->type_id();
    } else {
      outcome.error = result.error();
    }
  });
  // The callback has to run exactly once, whether the walk succeeds or fails.
  EXPECT_EQ(calls, 1) << path;
  return outcome;
}

TEST(ReflectPath, SpellingsOfTheSamePlace) {
  Root root;
  struct Case {
    const char* path;
    const void* expected;
  };
  // One extra dot at the start, in the middle or at the end is tolerated, and the dot behind a
  // closing bracket may be left out. A bracket ends at the first closing one, so m[a.b] asks for
  // the key "a.b" and md[b[c] for "b[c". List indexes may have a plus sign or leading zeros.
  const Case cases[] = {
      {"a.b", &root.a.b},
      {".a.b", &root.a.b},
      {"a..b", &root.a.b},
      {"a.b.", &root.a.b},
      {"a.b.c", &root.a.b.c},
      {"l[1]c", &root.l[1].c},
      {"l[1].c", &root.l[1].c},
      {"g[0][1]", &root.g[0][1]},
      {"g[0].[1]", &root.g[0][1]},
      {"one[+0]", &root.one[0]},
      {"one[000]", &root.one[0]},
      {"m[key]", &root.m.at("key")},
      {"m[a.b]", &root.m.at("a.b")},
      {"im[key]", &root.im.begin()->second},
      {"md[b[c]c", &root.md.at("b[c").c},
      {"v.self", &root.v},
  };
  for (const Case& c : cases) {
    const Outcome outcome = resolve(root, c.path);
    // The message reads the error only when this check fails, which is just when there is an error
    // to read.
    EXPECT_FALSE(outcome.error) << c.path << ": " << outcome.error->debug();
    EXPECT_EQ(outcome.address, c.expected) << c.path;
  }
}

TEST(ReflectPath, ErrorsSayWhereTheWalkStopped) {
  Root root;
  struct Case {
    const char* path;
    Kind kind;
    const char* s;
  };
  // s is the piece of text the walk stopped at. "a...b" has one dot too many and so an empty name.
  // "x[1" reports the unknown x and not its open bracket, because components are taken in turn and
  // the first failure ends the walk. 18446744073709551615 still fits 64 bits, so it parses and
  // then finds no item, while the row of nines does not fit and counts as bad syntax.
  const Case cases[] = {
      {"a...b", Kind::UnknownField, ""},
      {"..a", Kind::UnknownField, ""},
      {"", Kind::UnknownField, ""},
      {".", Kind::UnknownField, ""},
      {"l[1]..c", Kind::UnknownField, ""},
      {"l.len", Kind::UnknownField, "len"},
      {"A.b", Kind::UnknownField, "A"},
      {"x]y", Kind::UnknownField, "x]y"},
      {"x[1", Kind::UnknownField, "x"},
      {"one[1", Kind::UnclosedBrackets, "[1"},
      {"one.[1", Kind::UnclosedBrackets, "[1"},
      {"one[1]", Kind::NoItemForIndex, "1"},
      {"one[]", Kind::InvalidIndexSyntax, ""},
      {"one[-1]", Kind::InvalidIndexSyntax, "-1"},
      {"one[ 1]", Kind::InvalidIndexSyntax, " 1"},
      {"one[1 ]", Kind::InvalidIndexSyntax, "1 "},
      {"one[0x1]", Kind::InvalidIndexSyntax, "0x1"},
      {"one[1.5]", Kind::InvalidIndexSyntax, "1.5"},
      {"one[+]", Kind::InvalidIndexSyntax, "+"},
      {"one[99999999999999999999]", Kind::InvalidIndexSyntax, "99999999999999999999"},
      {"one[18446744073709551615]", Kind::NoItemForIndex, "18446744073709551615"},
      {"v[x]", Kind::NotAnArray, ""},
      {"a[0]", Kind::NotAnArray, ""},
      {"m[Key]", Kind::NoItemForIndex, "Key"},
      {"m[\"key\"]", Kind::NoItemForIndex, "\"key\""},
      {"ints[1]", Kind::NoItemForIndex, "1"},
      {"md[b[c]d", Kind::UnknownField, "d"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = resolve(root, c.path);
    // Fatal, because the lines below dereference the error.
    ASSERT_TRUE(outcome.error) << c.path;
    EXPECT_EQ(outcome.error->kind, c.kind) << c.path << ": " << outcome.error->debug();
    EXPECT_EQ(outcome.error->s, c.s) << c.path;
  }
}

TEST(ReflectPath, ErrorTextViewsTheCallersPath) {
  Root root;
  const std::string path = "a.missing";
  resolve_path_mut(ReflectMut::of(root), path, [&](PathResult result) {
    ASSERT_FALSE(result);
    // "missing" begins 2 characters into the path, behind "a.". Equal pointers prove that the
    // error views the caller's text and holds no copy of it.
    EXPECT_EQ(result.error().s.data(), path.data() + 2);
  });
}

TEST(ReflectPath, IndexOnAListItself) {
  std::vector<u32> list{1, 2, 3};
  // When the starting value is itself a list, a path may begin with an index and needs no field
  // name.
  resolve_path_mut(ReflectMut::of(list), "[2]", [&](PathResult result) {
    ASSERT_TRUE(result);
    EXPECT_EQ(result->data(), &list[2]);
  });
}

TEST(ReflectPath, PassingThroughAVariableMarksIt) {
  Root root;
  Outcome ends_on = resolve(root, "iv");
  EXPECT_EQ(ends_on.address, &root.iv);
  EXPECT_EQ(ends_on.type, TypeId::of<InheritableVariable<Leaf>>());
  EXPECT_EQ(root.iv.flags(), VariableFlags::NONE);  // handed over unmarked

  EXPECT_EQ(resolve(root, "iv.c").address, &root.iv.get().c);
  // The walk to c leaves the variable marked although nothing was written to c: reaching a mutable
  // place inside it is enough.
  EXPECT_EQ(root.iv.flags().bits, 3);

  // Cleared again, so the bits read after the next walk can only come from that walk.
  root.iv.set_flags(VariableFlags::NONE);
  EXPECT_EQ(resolve(root, "iv.zz").error->kind, Kind::UnknownField);
  EXPECT_EQ(root.iv.flags().bits, 3);  // also when the walk then fails
}

TEST(ReflectPath, NestingIsBounded) {
  Root root;
  std::string path = "v";
  // "v" is the first component, so the loop starts at 1 and ends with exactly kMaxPathComponents
  // of them, which is still allowed. A number answers "self" with itself, so the walk stays on
  // root.v however long the path gets.
  for (usize i = 1; i < kMaxPathComponents; ++i) path += ".self";
  EXPECT_EQ(resolve(root, path).address, &root.v);
  // One component more is refused, and the error carries the component that went over the limit.
  path += ".self";
  const Outcome too_deep = resolve(root, path);
  ASSERT_TRUE(too_deep.error);
  EXPECT_EQ(too_deep.error->kind, Kind::TooDeep);
  EXPECT_EQ(too_deep.error->s, "self");
}

TEST(ReflectPath, ComponentsAndIndexParsing) {
  auto first = parse_component(".a[1]");
  ASSERT_TRUE(first);
  // The leading dot is dropped and the name ends before the bracket, which stays in the rest for
  // the next call. An index in turn gives up its brackets and leaves what follows the first
  // closing one.
  EXPECT_EQ(first->first, Component::field("a"));
  EXPECT_EQ(first->second, "[1]");
  auto index = parse_component("[x.y[z]rest");
  ASSERT_TRUE(index);
  EXPECT_EQ(index->first, Component::index("x.y[z"));
  EXPECT_EQ(index->second, "rest");
  EXPECT_EQ(parse_component("[open").error(), (ReflectPathError{Kind::UnclosedBrackets, "[open"}));
  // A single plus sign is accepted and a second is not. The largest 64-bit value parses, while one
  // more gives no index instead of wrapping round to 0.
  EXPECT_EQ(parse_path_index("+12"), 12u);
  EXPECT_EQ(parse_path_index("18446744073709551615"), 18446744073709551615ull);
  EXPECT_EQ(parse_path_index("18446744073709551616"), std::nullopt);
  EXPECT_EQ(parse_path_index("++1"), std::nullopt);
}

// The text is quoted with its inner quotes escaped, and passing true selects the form with one
// field on each line. NotAnArray and InvalidDowncast print their bare name, without a text field.
TEST(ReflectPath, DebugTexts) {
  EXPECT_EQ((ReflectPathError{Kind::UnknownField, "x\"y"}).debug(), "UnknownField { s: \"x\\\"y\" }");
  EXPECT_EQ((ReflectPathError{Kind::UnclosedBrackets, "[1"}).debug(true),
            "UnclosedBrackets {\n    s: \"[1\",\n}");
  EXPECT_EQ((ReflectPathError{Kind::NotAnArray, {}}).debug(), "NotAnArray");
  EXPECT_EQ((ReflectPathError{Kind::InvalidDowncast, {}}).debug(true), "InvalidDowncast");
}

// What each way of walking a path ended on; error texts compared by content, since a compiled
// path's errors view its own copy of the text.
template <class Result>
Outcome outcome_of(const Result& result) {
  // A template because the mutable and the read-only walks hand over different result types, which
  // offer the same data and type_id calls.
  Outcome outcome;
  if (result) {
    outcome.address = result->data();
    outcome.type = result->type_id();
  } else {
    outcome.error = result.error();
  }
  return outcome;
}

void expect_same(const Outcome& got, const Outcome& text, std::string_view what, std::string_view path) {
  EXPECT_EQ(got.address, text.address) << what << " " << path;
  EXPECT_EQ(got.type, text.type) << what << " " << path;
  EXPECT_EQ(got.error, text.error) << what << " " << path;
}

TEST(CompiledPath, AnswersAsItsTextDoes) {
  std::string deep = "v";
  // Starting from "v", this adds kMaxPathComponents more components, so deep is one over the
  // limit. Cutting 5 characters, the length of ".self", gives the longest path allowed.
  // deep_unclosed puts an open bracket in place of the cut component, so being too deep meets
  // broken syntax there, and both ways of walking must settle on the same error.
  for (usize i = 0; i < kMaxPathComponents; ++i) deep += ".self";
  std::string deep_unclosed = deep.substr(0, deep.size() - 5) + "[1";
  const std::string paths[] = {
      "a.b", ".a.b", "a..b.", "a.b.c", "l[1]c", "g[0].[1]", "one[+0]", "m[key]", "m[a.b]", "im[key]",
      "md[b[c]c", "v.self", "iv.c", "a...b", "", ".", "l.len", "x]y", "x[1", "one[1", "one.[1", "one[1]",
      "one[]", "one[-1]", "one[99999999999999999999]", "v[x]", "a[0]", "m[Key]", "ints[1]", "md[b[c]d",
      "a[", "l[5].c[", deep, deep_unclosed, deep.substr(0, deep.size() - 5),
  };
  Root root;
  for (const std::string& path : paths) {
    Outcome text;
    resolve_path_mut(ReflectMut::of(root), path, [&](PathResult result) { text = outcome_of(result); });
    const CompiledPath plain(path);
    // Compiling with Root's table must change nothing in the answers; both compiled forms run
    // through the same checks below.
    const CompiledPath for_root(path, reflect_vtable<Root>);
    EXPECT_FALSE(for_root.is_in_place_for(reflect_vtable<Root>)) << path;  // a record walks
    for (const CompiledPath* compiled : {&plain, &for_root}) {
      int calls = 0;
      Outcome got;
      compiled->resolve_mut(ReflectMut::of(root), [&](PathResult result) {
        ++calls;
        got = outcome_of(result);
        // Only a non-empty text can be located. It has to lie within the compiled path's own text,
        // so such an error is readable for as long as that CompiledPath lives, whatever became of
        // the string it was made from.
        if (!result && result.error().carries_text(result.error().kind) && !result.error().s.empty()) {
          const char* own = compiled->text().data();
          EXPECT_TRUE(result.error().s.data() >= own && result.error().s.data() < own + compiled->text().size());
        }
      });
      EXPECT_EQ(calls, 1) << path;
      expect_same(got, text, "resolve_mut", path);
      // Reset so that the read-only walk's single callback is counted on its own.
      calls = 0;
      compiled->resolve(ReflectRef::of(root), [&](PathRefResult result) {
        ++calls;
        got = outcome_of(result);
      });
      EXPECT_EQ(calls, 1) << path;
      expect_same(got, text, "resolve", path);
    }
    Outcome read;
    resolve_path(ReflectRef::of(root), path, [&](PathRefResult result) { read = outcome_of(result); });
    expect_same(read, text, "resolve_path", path);
  }

  // A copy keeps working once the original is gone.
  std::optional<CompiledPath> original(std::in_place, "l[1].c");
  const CompiledPath copy = *original;
  // Destroys the original before the copy is used, so a copy whose components still viewed the
  // original's text could not be relied on to find its way.
  original.reset();
  copy.resolve_mut(ReflectMut::of(root), [&](PathResult result) {
    ASSERT_TRUE(result);
    EXPECT_EQ(result->data(), &root.l[1].c);
  });
}

TEST(CompiledPath, ReadingLeavesVariablesUnmarkedWritingMarksThem) {
  Root root;
  const CompiledPath path("iv.c");
  // The reading walk has to come first: after the writing one the variable is marked, and a mark
  // left by reading could no longer be told apart.
  path.resolve(ReflectRef::of(root), [](PathRefResult result) { EXPECT_TRUE(result); });
  EXPECT_EQ(root.iv.flags(), VariableFlags::NONE);
  path.resolve_mut(ReflectMut::of(root), [](PathResult result) { EXPECT_TRUE(result); });
  EXPECT_EQ(root.iv.flags().bits, 3);
}

// A path compiled for a type with nothing in place walks each value where it is now.
TEST(CompiledPath, AWalkFollowsAValueThatMoved) {
  using Grid = std::array<std::array<u16, 3>, 2>;
  std::vector<Grid> grids(1);
  const CompiledPath path("[1][2]", reflect_vtable<Grid>);
  for (int round = 0; round < 2; ++round) {
    path.resolve_mut(ReflectMut::of(grids[0]), [&](PathResult result) {
      ASSERT_TRUE(result);
      EXPECT_EQ(result->data(), &grids[0][1][2]);
      EXPECT_EQ(result->type_id(), TypeId::of<u16>());
    });
    // Growing from 1 grid to 64 gives grids[0] a new address for the second round. A path that had
    // kept the place found in the first round would miss &grids[0][1][2] there.
    grids.resize(64);  // the first grid moves
  }
}

}  // namespace path_test
