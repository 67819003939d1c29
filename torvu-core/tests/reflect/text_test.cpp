#include "torvu-core/reflect/text.hpp"

#include <gtest/gtest.h>

#include "fixtures.hpp"

namespace text_reflect_test {
using namespace torvu;
using namespace reflect_fixtures;

TEST(UnicodeTextReflection, DebugTextsAreUtf8AndShowCodesThatAreNotCharacters) {
  struct Case {
    std::string actual;
    const char* expected;
  };
  const Case cases[] = {
      {ReflectRef::of(char32_t(U'é')).debug(), "'é'"},
      {ReflectRef::of(char32_t(U'\'')).debug(), "'\\''"},
      {ReflectRef::of(char32_t(0x1F600)).debug(), "'\xF0\x9F\x98\x80'"},
      {ReflectRef::of(char32_t(0xD800)).debug(), "'\\u{d800}'"},
      {ReflectRef::of(char32_t(0x110000)).debug(), "'\\u{110000}'"},
      {ReflectRef::of(std::u32string(U"a\"\n\u00e9")).debug(), "\"a\\\"\\n\u00e9\""},
      {ReflectRef::of(std::u32string()).debug(), "\"\""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected);
  EXPECT_EQ(ReflectRef::of(char32_t(U'a')).type_name(), "char");
  EXPECT_EQ(ReflectRef::of(std::u32string()).type_name(), "std::u32string");
}

TEST(UnicodeTextReflection, IsAListOfItsCharactersAndSetsOnlyFromItsOwnType) {
  std::u32string text = U"abc";
  ReflectMut::of(text).as_list_mut([&](std::optional<ReflectListMut> list) {
    ASSERT_TRUE(list);
    EXPECT_EQ(list->reflect_len(), 3u);
    EXPECT_EQ(list->reflect_index(1)->data(), &text[1]);
    EXPECT_FALSE(list->reflect_index(3));
    EXPECT_TRUE(list->reflect_push(make_reflect_box<char32_t>(U'd')));
    EXPECT_FALSE(list->reflect_push(make_reflect_box<u8>('e')));  // a byte is not a character
    auto removed = list->reflect_remove(0);
    ASSERT_TRUE(removed);
    EXPECT_EQ(*static_cast<const char32_t*>((*removed)->data()), U'a');
    EXPECT_FALSE(list->reflect_remove(3));
    EXPECT_TRUE(list->reflect_insert(3, make_reflect_box<char32_t>(U'z')));  // at the end
    EXPECT_FALSE(list->reflect_insert(5, make_reflect_box<char32_t>(U'y')));
    auto popped = list->reflect_pop();
    ASSERT_TRUE(popped);
    EXPECT_EQ(*static_cast<const char32_t*>((*popped)->data()), U'z');
  });
  EXPECT_EQ(text, U"bcd");

  SetResult refused = ReflectMut::of(text).set(make_reflect_box<std::string>("x"));
  EXPECT_FALSE(refused);
  EXPECT_EQ(text, U"bcd");
  SetResult replaced = ReflectMut::of(text).set(make_reflect_box<std::u32string>(U"new"));
  ASSERT_TRUE(replaced);
  EXPECT_EQ(*static_cast<const std::u32string*>((*replaced)->data()), U"bcd");
  EXPECT_EQ(text, U"new");

  std::optional<ReflectBox> copy = ReflectRef::of(text).try_clone_box();
  ASSERT_TRUE(copy);
  EXPECT_EQ(*static_cast<const std::u32string*>((*copy)->data()), U"new");
}

}  // namespace text_reflect_test
