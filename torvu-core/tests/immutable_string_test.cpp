/*
 * Exercises interned strings from the hash up to saving and loading. Texts are interned into a
 * storage shared by the whole process, so the tests judge sharing by comparing the data pointers
 * of as_str() and by the change in entry_count(), not by absolute counts. Tests that need a text
 * to be new get it from text_never_interned, which probes the storage first. The last group passes
 * values through a Visitor and checks that loading ends at the same entry as direct construction.
 */
#include "torvu-core/immutable_string.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <thread>
#include <unordered_map>
#include <vector>

#include "values_test_support.hpp"

namespace torvu {
namespace {

// The keys are fixed numbers, so a change to the hash shows here even if it stays consistent with
// itself. Each text goes through the free function and through a constructed value, which must
// agree.
TEST(InterningHash, KnownVectors) {
  struct Case {
    std::string_view text;
    u64 key;
  };
  const Case cases[] = {
      {"", 0x2B44F56FFAE88A6Bull},               // end marker only
      {"abc", 0xD4C9208D4FC8C00Full},            // three single bytes
      {"abcdefgh", 0xDC23285DA99C6AFFull},       // one 8-byte word
      {"abcdefghijklm", 0xB541A27DFF09CDC8ull},  // 8-byte word, 4-byte word, one byte
  };
  for (const auto& c : cases) {
    EXPECT_EQ(interning_hash(c.text), c.key) << c.text;
    EXPECT_EQ(ImmutableString(c.text).key(), c.key) << c.text;
  }
}

TEST(InterningHash, BytesAboveAsciiAreUnsigned) {
  // A sign-extended byte would change the single-byte steps.
  EXPECT_NE(interning_hash("\xFF"), interning_hash(""));
  // 0xE9 and 0xC9 differ in a single bit (0x20), so the two hashes part only if that bit of a high
  // byte reaches the result.
  EXPECT_NE(interning_hash("a\xE9"), interning_hash("a\xC9"));
}

// Entries live for the whole process: a text meant to be new must not have been interned by an
// earlier test, or by this one on an earlier repeat.
std::string text_never_interned(std::string_view stem) {
  // Shared by all callers and kept across repeats in one process, so a number is not tried twice.
  static usize next = 0;
  for (;;) {
    std::string text = fmt::format("{} {}", stem, next++);
    // The text is returned without being interned; the caller's first construction is what creates
    // the entry.
    if (!ImmutableStringStorage::contains(text)) return text;
  }
}

TEST(ImmutableString, SameTextSharesOneEntry) {
  const std::string text = text_never_interned("shared entry text");
  // Taken after the text is chosen and before the first construction, so the expected rise of one
  // covers exactly the three constructions below.
  const usize before = ImmutableStringStorage::entry_count();
  const ImmutableString from_view{std::string_view(text)};
  std::string owned = text;
  const ImmutableString from_owned(std::move(owned));
  const ImmutableString again(from_view.as_str());

  EXPECT_EQ(from_view, from_owned);
  EXPECT_EQ(from_view, again);
  // Equality alone could come from comparing characters; equal data pointers show that both values
  // refer to one stored text.
  EXPECT_EQ(from_view.as_str().data(), from_owned.as_str().data());
  EXPECT_EQ(ImmutableStringStorage::entry_count(), before + 1);
}

TEST(ImmutableString, OwnedStringBecomesTheEntryText) {
  // Long enough to live on the heap, so that its buffer can be taken over.
  std::string owned = text_never_interned(std::string(64, 'q'));
  // The copy and the pointer are both taken before the move, since afterwards `owned` no longer
  // has a specified content to compare with.
  const std::string copy = owned;
  const char* buffer = owned.data();
  const ImmutableString s(std::move(owned));
  EXPECT_EQ(s.as_str().data(), buffer);
  EXPECT_EQ(s.as_str(), copy);
}

TEST(ImmutableString, EntryOutlivesItsValues) {
  const char* buffer = nullptr;
  {
    const ImmutableString s("entry that outlives its values");
    // The pointer is used after `s` is gone, which is valid only because the entry stays in the
    // storage.
    buffer = s.as_str().data();
  }
  EXPECT_TRUE(ImmutableStringStorage::contains("entry that outlives its values"));
  // Counted after the first construction, so the test also holds on a repeat, when the text is
  // already interned.
  const usize before = ImmutableStringStorage::entry_count();
  const ImmutableString again("entry that outlives its values");
  EXPECT_EQ(again.as_str().data(), buffer);
  EXPECT_EQ(ImmutableStringStorage::entry_count(), before);
}

TEST(ImmutableString, DifferentTextsAreUnequal) {
  EXPECT_NE(ImmutableString("left"), ImmutableString("right"));
  EXPECT_NE(ImmutableString(""), ImmutableString(" "));
  EXPECT_EQ(ImmutableString(), ImmutableString(""));
}

TEST(ImmutableString, CollidingKeysKeepBothTexts) {
  // Two 16-byte texts built to reach the same key.
  constexpr std::string_view first = "collide:first...";
  constexpr std::string_view second = "ctueE4CE}I7AwW3}";
  // An assertion, because without equal keys the rest would pass without testing a collision.
  ASSERT_EQ(interning_hash(first), interning_hash(second));

  const ImmutableString a(first);
  const ImmutableString b(second);
  EXPECT_EQ(a.as_str(), first);
  EXPECT_EQ(b.as_str(), second);
  EXPECT_EQ(a.key(), b.key());
  EXPECT_NE(a, b);
  // Both texts are stored by now, so a lookup by key alone would give one of these two lines the
  // wrong entry. The owned and the view constructor are each tried.
  EXPECT_EQ(ImmutableString(std::string(second)), b);
  EXPECT_EQ(ImmutableString(first), a);

  // As map keys they share a hash but stay distinct.
  std::unordered_map<ImmutableString, int> map;
  // If equality looked at the key alone, the second assignment would overwrite 1 with 2 and leave
  // a map of size 1.
  map[a] = 1;
  map[b] = 2;
  EXPECT_EQ(map.size(), 2u);
  EXPECT_EQ(map.at(ImmutableString(first)), 1);
  EXPECT_EQ(map.at(ImmutableString(second)), 2);
}

TEST(ImmutableString, HashIsTheKey) {
  const ImmutableString s("hash me");
  // The cast matches a size_t narrower than 64 bits, where the hash keeps just the low part of the
  // key.
  EXPECT_EQ(std::hash<ImmutableString>{}(s), static_cast<size_t>(interning_hash("hash me")));
}

TEST(ImmutableString, DisplayIgnoresWidthAndFill) {
  const ImmutableString s("name");
  EXPECT_EQ(fmt::format("{}", s), "name");
  // The format spec is accepted but has no effect; a plain string would give "[      name]" here.
  EXPECT_EQ(fmt::format("[{:>10}]", s), "[name]");
  EXPECT_EQ(fmt::format("[{:*^12}]", s), "[name]");
}

TEST(ImmutableString, DebugTextEscapes) {
  struct Case {
    std::string_view text;
    std::string_view debug;
  };
  const Case cases[] = {
      {"plain", "\"plain\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"back\\slash", "\"back\\\\slash\""},
      {"tab\tline\n", "\"tab\\tline\\n\""},
      {std::string_view("nul\0", 4), "\"nul\\0\""},
      {"\x01\x7F", "\"\\u{1}\\u{7f}\""},
      {"caf\xC3\xA9", "\"caf\xC3\xA9\""},
  };
  for (const auto& c : cases) EXPECT_EQ(ImmutableString(c.text).debug(), c.debug) << c.text;
}

TEST(ImmutableString, ConcurrentInterningAgreesOnOneEntry) {
  constexpr int kThreads = 4;
  // Sized before the threads start, so that each thread appends to its own inner vector and the
  // outer one never reallocates under them.
  std::vector<std::vector<ImmutableString>> results(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&results, t] {
      for (int i = 0; i < 200; ++i) results[t].emplace_back(fmt::format("concurrent text {}", i));
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 1; t < kThreads; ++t) {
    // Thread 0 is the reference: 800 constructions must come down to 200 buffers, whichever thread
    // interned a text first.
    for (int i = 0; i < 200; ++i) EXPECT_EQ(results[t][i].as_str().data(), results[0][i].as_str().data());
  }
}

TEST(ImmutableStringVisit, SavedAsAStringField) {
  Visitor writer;
  ImmutableString name("Door \"A\"");
  ASSERT_TRUE(torvu::visit("Name", name, writer));
  EXPECT_EQ(writer.save_ascii_to_string(), R"(QXTN:0;
__ROOT__[Name<str:"Door \"A\"">]{}
)");
}

TEST(ImmutableStringVisit, LoadedValueSharesTheSavedEntry) {
  ImmutableString saved("saved through the visitor");
  // Starts with another text, so equality after the round trip can come only from the load.
  ImmutableString loaded("something else");
  ASSERT_TRUE(values_test::round_trip("Name", saved, loaded));
  EXPECT_EQ(loaded, saved);
  EXPECT_EQ(loaded.as_str().data(), saved.as_str().data());
}

TEST(ImmutableStringVisit, FailedLoadKeepsTheValue) {
  Visitor reader = values_test::read_text("QXTN:0;\n__ROOT__[Number<u32:5>]{}");
  ImmutableString value("kept");
  EXPECT_EQ(values_test::error_text(torvu::visit("Name", value, reader)),
            "field does not exist: __ROOT__ > Name");
  // Here the field exists but holds a u32, so this is the type mismatch, after the missing field
  // above. The value is checked once, after both failures.
  EXPECT_FALSE(torvu::visit("Number", value, reader));
  EXPECT_EQ(value.as_str(), "kept");
}

}  // namespace
}  // namespace torvu
