/*
 * Checks how an InheritableVariable is saved to and loaded from a Visitor tree. The writing tests
 * compare the exact text a writer produces; the reading tests parse hand-written text or reread a
 * writer's output, then check the value, the flag bits, the result and the logged warnings
 * together. A variable is stored as a region holding Value and Flags, while an older form stores
 * the bare value under the variable's name. Flag value 1 marks a property as set here; flag value
 * 2 stays in memory and is masked out when saving.
 */
#include "torvu-core/variable/inheritable_visit.hpp"

#include <gtest/gtest.h>

#include "torvu-core/log.hpp"
#include "torvu-core/reflect/scalars.hpp"
#include "torvu-core/reflect/visit_fields.hpp"
#include "torvu-core/variable/inheritable_variable.hpp"
#include "torvu-core/visitor/range.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "visitor/visitor_test_support.hpp"

namespace inheritable_visit_test {
using namespace torvu;
using visitor_support::error_text;
using visitor_support::read_text;
using visitor_support::reread;

using Width = InheritableVariable<f32>;

// A text tree whose root holds `body`: its fields in brackets, then its regions in braces.
std::string tree_of(const std::string& body) { return "QXTN:0;\n__ROOT__" + body; }

// The text encoding of one variable written under "Width" by a visitor with `visitor_flags`.
template <class T>
std::string written(InheritableVariable<T>& variable, u32 visitor_flags = 0) {
  Visitor writer;
  // Must come before the visit: WRITE_INHERITED decides there whether a variable without the
  // modified flag is written.
  writer.set_flags(visitor_flags);
  EXPECT_TRUE(torvu::visit("Width", variable, writer));
  return writer.save_ascii_to_string();
}

// Logged warnings while `body` runs.
template <class F>
std::vector<std::string> warnings_of(F body) {
  // Registered before the body runs, so that messages logged meanwhile queue up here and can be
  // drained afterwards. Stdout is captured over the same span and its text dropped.
  auto receiver = Log::add_listener();
  ::testing::internal::CaptureStdout();
  body();
  ::testing::internal::GetCapturedStdout();
  std::vector<std::string> texts;
  while (auto message = receiver->try_recv()) {
    // Messages of other levels are taken off the queue but not returned, so an empty result means
    // no warnings rather than no logging.
    if (message->level == LogLevel::Warning) texts.push_back(message->text);
  }
  return texts;
}

TEST(InheritableVisit, WritesOnlyWhatWasSetHere) {
  struct Case {
    u8 flags;
    u32 visitor_flags;
    const char* tree;
  };
  // Without WRITE_INHERITED, bit 1 decides whether anything is written: flags 2 and 0 leave the
  // root empty. Bit 2 is removed from the saved number, so 3 is stored as 1 and 0xFF as 253 (255 -
  // 2). With WRITE_INHERITED the value is written even for flags 0, and flags 2 is stored as 0.
  const Case cases[] = {
      {1, 0, "QXTN:0;\n__ROOT__[]\n{\n\tWidth[Value<f32:120>Flags<u8:1>]{}\n}\n"},
      {3, 0, "QXTN:0;\n__ROOT__[]\n{\n\tWidth[Value<f32:120>Flags<u8:1>]{}\n}\n"},
      {0xFF, 0, "QXTN:0;\n__ROOT__[]\n{\n\tWidth[Value<f32:120>Flags<u8:253>]{}\n}\n"},
      {2, 0, "QXTN:0;\n__ROOT__[]{}\n"},
      {0, 0, "QXTN:0;\n__ROOT__[]{}\n"},
      {0, Visitor::WRITE_INHERITED, "QXTN:0;\n__ROOT__[]\n{\n\tWidth[Value<f32:120>Flags<u8:0>]{}\n}\n"},
      {2, Visitor::WRITE_INHERITED | 1, "QXTN:0;\n__ROOT__[]\n{\n\tWidth[Value<f32:120>Flags<u8:0>]{}\n}\n"},
  };
  for (const Case& c : cases) {
    auto width = Width::new_with_flags(120.0f, VariableFlags{c.flags});
    EXPECT_EQ(written(width, c.visitor_flags), c.tree) << int(c.flags);
    EXPECT_EQ(width.flags().bits, c.flags) << "writing leaves the flags in memory alone";
  }

  // A composite value saves its own region under "Value".
  InheritableVariable<Range<u32>> span(Range<u32>{2, 5});
  // Flags remains a field of Width, while Value becomes a child region because a Range has fields
  // of its own.
  EXPECT_EQ(
      written(span),
      "QXTN:0;\n__ROOT__[]\n{\n\tWidth[Flags<u8:1>]\n\t{\n\t\tValue[Start<u32:2>End<u32:5>]{}\n\t}\n}\n");
}

TEST(InheritableVisit, WritingTwiceUnderOneName) {
  Visitor writer;
  Width set(1.0f);
  auto unset = Width::new_non_modified(1.0f);
  // An unset variable creates no region, so it does not claim the name: it can be visited twice,
  // and the set one can still take "Width" after it. Only the second write of the set variable
  // collides.
  EXPECT_TRUE(torvu::visit("Width", unset, writer));
  EXPECT_TRUE(torvu::visit("Width", unset, writer));
  EXPECT_TRUE(torvu::visit("Width", set, writer));
  EXPECT_EQ(error_text(torvu::visit("Width", set, writer)), "region already exists Width");
}

TEST(InheritableVisit, RoundTripRestoresTheSavedFlags) {
  const u32 visitor_flags[] = {0, Visitor::WRITE_INHERITED};
  for (const u32 visitor_flag : visitor_flags) {
    for (const u8 flags : {u8{0}, u8{1}, u8{3}, u8{5}}) {
      auto saved = Width::new_with_flags(7.5f, VariableFlags{flags});
      Visitor writer;
      writer.set_flags(visitor_flag);
      ASSERT_TRUE(torvu::visit("Width", saved, writer));
      Visitor reader = reread(writer);
      // Starts at 1 rather than 7.5, so a value left untouched can be told from one that was
      // loaded.
      Width loaded(1.0f);  // as an owner's default constructor makes it
      ASSERT_TRUE(torvu::visit("Width", loaded, reader));
      const bool was_written = (flags & 1) != 0 || visitor_flag != 0;
      EXPECT_EQ(loaded.get(), was_written ? 7.5f : 1.0f) << int(flags);
      // A stored variable gets its saved flags back without bit 2: 3 returns as 1, 5 as 5. If
      // nothing was stored, the modified flag the constructor set is cleared, giving 0.
      EXPECT_EQ(loaded.flags().bits, was_written ? (flags & 0xFD) : 0) << int(flags);
    }
  }
}

TEST(InheritableVisit, ReadsTheCurrentTheOlderAndNoForm) {
  struct Case {
    const char* what;
    std::string entries;
    u8 before;
    f32 value;
    u8 after;
    const char* result;
  };
  // Stored flags replace those in memory (3 becomes 5). The older form has no flags, so reading it
  // adds bit 1 and keeps the rest: 2 becomes 3. When nothing is stored under the name, bit 1 is
  // cleared and the rest kept: 3 becomes 2. In the last two cases the visit fails on Flags, yet
  // the value has already been taken and marked, so an error does not mean the variable is
  // unchanged.
  const Case cases[] = {
      {"current form", "[]{Width[Value<f32:3>Flags<u8:5>]{}}", 3, 3.0f, 5, "success"},
      {"current form without value", "[]{Width[Flags<u8:1>]{}}", 0, 1.0f, 1, "success"},
      {"older form, built", "[Width<f32:3>]{}", 1, 3.0f, 1, "success"},
      {"older form, synced only", "[Width<f32:3>]{}", 2, 3.0f, 3, "success"},
      {"older form, clean", "[Width<f32:3>]{}", 0, 3.0f, 1, "success"},
      {"nothing, built", "[Height<f32:3>]{}", 1, 1.0f, 0, "success"},
      {"nothing, marked", "[]{}", 3, 1.0f, 2, "success"},
      {"region with a value and no flags", "[]{Width[Value<f32:3>]{}}", 0, 3.0f, 1,
       "field does not exist: __ROOT__ > Width > Flags"},
      {"region with a value and mistyped flags", "[]{Width[Value<f32:3>Flags<u32:1>]{}}", 0, 3.0f, 1,
       "field type does not match. expected: FieldKind::U8, actual: U32(1)"},
  };
  for (const Case& c : cases) {
    Visitor reader = read_text(tree_of(c.entries));
    auto width = Width::new_with_flags(1.0f, VariableFlags{c.before});
    VisitResult result;
    const auto warnings = warnings_of([&] { result = torvu::visit("Width", width, reader); });
    EXPECT_EQ(error_text(result), c.result) << c.what;
    EXPECT_EQ(width.get(), c.value) << c.what;
    EXPECT_EQ(width.flags().bits, c.after) << c.what;
    EXPECT_TRUE(warnings.empty()) << c.what;
  }
}

// A stored value that cannot be read leaves the value whole and follows the prefab.
TEST(InheritableVisit, AnUnreadableValueIsDroppedWithAWarning) {
  struct Case {
    const char* what;
    std::string entries;
    u8 before;
    u8 after;
    const char* warning;
  };
  // A region with neither Value nor Flags is read as an older composite, so the foreign region is
  // reported as lacking Start. The modified flag is cleared after a failed read, even when the
  // stored flags carry it: Flags 3 in the last case ends as 2.
  const Case cases[] = {
      {"older form of another kind", "[Width<u32:3>]{}", 1, 0,
       "Unable to read the saved value of __ROOT__ > Width: region does not exist: __ROOT__ > Width. The "
       "property "
       "will follow its prefab.\n"},
      {"older composite cut short", "[]{Width[Start<u32:4>]{}}", 1, 0,
       "Unable to read the saved value of __ROOT__ > Width: field does not exist: __ROOT__ > Width > End. "
       "The "
       "property will follow its prefab.\n"},
      {"foreign region", "[]{Width[Other<u32:4>]{}}", 3, 2,
       "Unable to read the saved value of __ROOT__ > Width: field does not exist: __ROOT__ > Width > Start. "
       "The "
       "property will follow its prefab.\n"},
      {"current form cut short", "[]{Width[Flags<u8:1>]{Value[Start<u32:4>]{}}}", 0, 0,
       "Unable to read the saved value of __ROOT__ > Width > Value: field does not exist: __ROOT__ > Width > "
       "Value "
       "> End. The property will follow its prefab.\n"},
      {"current form of another kind", "[]{Width[Value<u32:4>Flags<u8:3>]{}}", 0, 2,
       "Unable to read the saved value of __ROOT__ > Width > Value: region does not exist: __ROOT__ > Width "
       "> "
       "Value. The property will follow its prefab.\n"},
  };
  for (const Case& c : cases) {
    Visitor reader = read_text(tree_of(c.entries));
    auto span = InheritableVariable<Range<u32>>::new_with_flags(Range<u32>{1, 2}, VariableFlags{c.before});
    VisitResult result;
    const auto warnings = warnings_of([&] { result = torvu::visit("Width", span, reader); });
    // A dropped value is reported through the log, not the result, so loading the remaining
    // properties can go on.
    EXPECT_TRUE(result) << c.what;
    // Start<u32:4> is readable in the cut-short cases, but must not leak into the variable as a
    // half-updated {4, 2}.
    EXPECT_EQ(span.get(), (Range<u32>{1, 2})) << c.what;
    EXPECT_EQ(span.flags().bits, c.after) << c.what;
    EXPECT_EQ(warnings, std::vector<std::string>{c.warning}) << c.what;
  }
}

// An owner saved from its field table keeps only the properties set on it.
struct Panel {
  InheritableVariable<f32> width{100.0f};
  InheritableVariable<bool> visible{true};
  VisitResult visit(std::string_view name, Visitor& visitor) { return visit_fields(name, *this, visitor); }
  // The saved_as names are the region names in the tree, so changing one makes existing data under
  // the old name look absent.
  TORVU_REFLECT(Panel, "test::Panel", "torvu-ui", TORVU_FIELD(width).saved_as("Width"),
                TORVU_FIELD(visible).saved_as("Visible"))
};

TEST(InheritableVisit, OwnerSavesOnlyWhatItSet) {
  Panel panel;
  // Needed because a built property counts as set; otherwise Visible would be saved as well.
  panel.visible.reset_modified_flag();
  panel.width.replace_and_mark(120.0f);
  Visitor writer;
  ASSERT_TRUE(torvu::visit("Panel", panel, writer));
  EXPECT_EQ(writer.save_ascii_to_string(),
            "QXTN:0;\n__ROOT__[]\n{\n\tPanel[]\n\t{\n\t\tWidth[Value<f32:120>Flags<u8:1>]{}\n\t}\n}\n");

  Visitor reader = reread(writer);
  Panel loaded;  // built: every property MODIFIED
  ASSERT_TRUE(torvu::visit("Panel", loaded, reader));
  EXPECT_EQ(loaded.width.get(), 120.0f);
  EXPECT_EQ(loaded.width.flags().bits, 1);
  EXPECT_FALSE(loaded.visible.is_modified()) << "a property the file does not hold follows its prefab";
}

TEST(InheritableVisit, OlderCompositeValueIsReadWhole) {
  Visitor reader = read_text(tree_of("[]{Width[Start<u32:4>End<u32:9>]{}}"));
  // Starts unmodified, so the final flags of 1 come from reading the older form and not from
  // construction.
  auto span = InheritableVariable<Range<u32>>::new_non_modified(Range<u32>{1, 2});
  ASSERT_TRUE(torvu::visit("Width", span, reader));
  EXPECT_EQ(span.get(), (Range<u32>{4, 9}));
  EXPECT_EQ(span.flags().bits, 1);
}

}  // namespace inheritable_visit_test
