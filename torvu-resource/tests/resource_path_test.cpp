/*
 * Covers the path helpers, which work on the components of a path and never ask the file system.
 * Equality, hash, file name, parent and extension are checked against tables of awkward spellings,
 * such as doubled slashes, dots and trailing separators. An empty optional and an empty value mean
 * different things throughout, so the tables keep them apart. Bytes that are not UTF-8 are covered
 * for extensions and for quoting.
 */
#include "torvu-resource/resource_path.hpp"

#include <gtest/gtest.h>

namespace torvu::resource_path {
namespace {

TEST(ResourcePath, ComparesByComponents) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  // Doubled and trailing slashes and inner "." parts do not count, but a leading "." does, so
  // "./a" differs from "a". A ".." is kept as a part and not resolved, so "a/../b" is not "b".
  const Case cases[] = {
      {"a/b", "a/b", true},           {"a//b", "a/b", true},  {"a/./b", "a/b", true},
      {"a/b/", "a/b", true},          {"./a", "a", false},    {"./a", "./a", true},
      {"a/../b", "b", false},         {"/a", "a", false},     {"Default Shader", "Default Shader", true},
      {"a/b", "a/c", false},          {"", ".", false},       {"./a/./b", ".//a/b", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(equal(c.a, c.b), c.equal) << c.a << " vs " << c.b;
    if (c.equal) {
      // Paths that compare equal must hash equal, or a hash map would miss them under another
      // spelling. Unequal paths may share a hash, so nothing is asked of them.
      EXPECT_EQ(hash(c.a), hash(c.b)) << c.a;
    }
  }
}

TEST(ResourcePath, FileNameAndParent) {
  EXPECT_EQ(file_name("data/a.png"), "a.png");
  // A trailing slash or "." is skipped to reach the last real name, whereas a final ".." is not a
  // name and gives nothing.
  EXPECT_EQ(file_name("data/a/"), "a");
  EXPECT_EQ(file_name("data/a/."), "a");
  EXPECT_EQ(file_name("data/.."), std::nullopt);
  EXPECT_EQ(file_name("/"), std::nullopt);
  EXPECT_EQ(file_name(""), std::nullopt);
  EXPECT_EQ(parent("data/a.png"), std::filesystem::path("data"));
  EXPECT_EQ(parent("/a"), std::filesystem::path("/"));
  // A single name has a parent, the empty path. The root and the empty path have none, which is
  // the empty optional.
  EXPECT_EQ(parent("a"), std::filesystem::path(""));
  EXPECT_EQ(parent("/"), std::nullopt);
  EXPECT_EQ(parent(""), std::nullopt);
}

// The name is read from the end of the text; it must be the last of the path's components.
TEST(ResourcePath, FileNameIsTheLastComponent) {
  const char* const paths[] = {"a",    "a/b",   "a/b/",   "a//b//", "a/./.", "./a",   ".",     "./",  "./.",
                               "..",   "../a",  "a/..",   "a/../",  "/",     "//",    "/a",    "/a/", "/.",
                               "/./a", "a/.b",  ".b",     "a/b/./", "",      "a/../b", "..a",  "a..", "a/.../"};
  for (const char* text : paths) {
    const std::filesystem::path path(text);
    const std::vector<Component> parts = components(path);
    // The expected name is worked out from the full component list, giving file_name() a second,
    // separate method to agree with. For "a/b//" the last component is "b"; for "a/.." it is not a
    // normal one, so no name is expected.
    std::optional<std::string_view> expected;
    if (!parts.empty() && parts.back().kind == ComponentKind::Normal) expected = parts.back().text;
    EXPECT_EQ(file_name(path), expected) << '"' << text << '"';
  }
}

TEST(ResourcePath, Extensions) {
  struct Case {
    std::string path;
    std::optional<std::string> extension;
  };
  // A leading dot belongs to the name, so ".png" has no extension. "a." has one, and it is empty.
  // A dot in a folder name does not count, as in "a.b/c".
  const Case cases[] = {
      {"data/a.png", "png"},  {"a.PNG", "PNG"},       {"a.tar.gz", "gz"},  {".png", std::nullopt},
      {"dir/.material", std::nullopt}, {"a.", ""},    {"a", std::nullopt}, {"a.b/c", std::nullopt},
      {"a/..", std::nullopt}, {"", std::nullopt},     {"x.png/", "png"},
  };
  for (const Case& c : cases) EXPECT_EQ(extension(c.path), c.extension) << c.path;

  // The literal is split because a hex escape takes every hex digit that follows, and "b" is one.
  const std::filesystem::path invalid("a.\xff" "b");
  EXPECT_EQ(extension_bytes(invalid), "\xff" "b");
  // The strict form refuses the bytes, the byte form returns them unchanged, and the lossy form
  // puts U+FFFD, the bytes EF BF BD, in place of the bad one.
  EXPECT_EQ(extension(invalid), std::nullopt);
  EXPECT_EQ(extension_lossy(invalid), "\xEF\xBF\xBD" "b");
}

TEST(ResourcePath, QuotedForm) {
  EXPECT_EQ(quoted("data/a.png"), "\"data/a.png\"");
  // The input ends in a backslash and the letter n, not a line break, so the backslash is doubled.
  // The next case has a real line break, which becomes \n.
  EXPECT_EQ(quoted("say \"hi\"\\n"), R"("say \"hi\"\\n")");
  EXPECT_EQ(quoted("tab\there\n"), R"("tab\there\n")");
  EXPECT_EQ(quoted("it's"), "\"it's\"");
  EXPECT_EQ(quoted("\xff"), R"("\xFF")");
}

}  // namespace
}  // namespace torvu::resource_path
