/*
 * Checks which paths a filter lets through, how an extension is read from a path, and how a filter
 * is saved, loaded and reflected. The acceptance cases use real files and folders in the scratch
 * folder, because whether a path is a directory decides part of the answer; the extension cases
 * work on text alone. Each table row puts one input next to its expected results, so a new rule
 * usually means a new row.
 */
#include "torvu-ui/file_browser/filter.hpp"

#include <gtest/gtest.h>

#include "file_browser_test_support.hpp"
#include "torvu-core/reflect/reflect.hpp"

namespace torvu {
namespace {

using file_browser_test::FileScratch;

class PathFilterTest : public FileScratch {};

TEST_F(PathFilterTest, AcceptsByFolderAndExtension) {
  folder("dir");
  folder("dir.png");
  // The names differ in letter case, leading dot, last extension and trailing dot, which the rows
  // below tell apart.
  for (const char* name : {"a.png", "a.PNG", "a", ".png", "a.png.txt", "b.jpg", "c.", "d"}) touch(name);
  const PathFilter empty;
  const PathFilter images{false, {FileType{"Images", "png"}, FileType{"Photos", "jpg"}}};
  const PathFilter folders{true, {FileType{"Images", "png"}}};
  const PathFilter dotless{false, {FileType{"Dot", ""}}};
  // One row asks two questions: all is the answer of supports_all, and specific that of
  // supports_specific_type for the type at index, where nullopt means that no type is given.
  struct Case {
    const PathFilter* filter;
    const char* path;
    bool all;
    std::optional<usize> index;
    bool specific;
  };
  // With images and no index, dir and dir.png both pass supports_all, but just dir.png passes the
  // specific check. The folders filter refuses a.png although its extension is listed.
  const Case cases[] = {
      // The empty filter takes everything, even paths that do not exist.
      {&empty, "a", true, std::nullopt, true},
      {&empty, "dir", true, std::nullopt, true},
      {&empty, "missing.zip", true, std::nullopt, true},
      {&images, "a.png", true, 0, true},
      {&images, "b.jpg", true, 0, false},
      {&images, "b.jpg", true, 1, true},
      {&images, "dir", true, std::nullopt, false},  // a directory passes by being one, not by its name
      {&images, "dir.png", true, std::nullopt, true},
      {&images, "a.PNG", false, std::nullopt, false},
      {&images, "a", false, std::nullopt, false},
      {&images, ".png", false, std::nullopt, false},  // hidden, no extension
      {&images, "a.png.txt", false, std::nullopt, false},
      {&images, "a.png", true, 2, false},  // an index past the list
      {&folders, "a.png", false, 0, false},
      {&folders, "dir", true, 0, true},
      {&dotless, "c.", true, 0, true},  // an empty extension: only names ending in a dot
      {&dotless, "d", false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.filter->supports_all(c.path), c.all);
    EXPECT_EQ(c.filter->supports_specific_type(c.path, c.index), c.specific);
  }
  // The extension of a.png is read as "png" without the dot, so it never equals ".png".
  const PathFilter dotted{false, {FileType{"", ".png"}}};
  EXPECT_FALSE(dotted.supports_all("a.png"));  // a stored dot matches nothing
}

TEST(PathExtension, OfTheLastOrdinaryName) {
  struct Case {
    const char* path;
    std::optional<std::string> extension;
  };
  // An empty extension and none at all are different results: "x." gives "" and "x" gives nullopt.
  // Of several extensions the last counts, so b.tar.gz gives gz. The byte 0xff is not valid UTF-8
  // and becomes U+FFFD, three bytes long.
  const Case cases[] = {
      {"a/b.txt", "txt"}, {"b.tar.gz", "gz"}, {".bashrc", std::nullopt}, {"..", std::nullopt},
      {"a/", std::nullopt}, {"/", std::nullopt}, {"", std::nullopt}, {"x.", ""}, {"x", std::nullopt},
      {"a.\xff", "\xef\xbf\xbd"},  // invalid UTF-8 replaced for the comparison
  };
  for (const Case& c : cases) EXPECT_EQ(path_extension(c.path), c.extension) << c.path;
}

TEST(PathFilterSavedForm, GoldenAndAStoredLengthReplacesTheList) {
  PathFilter filter{true, {FileType{"Images", "png"}}};
  Visitor writer;
  ASSERT_TRUE(filter.visit("Filter", writer).has_value());
  EXPECT_EQ(writer.save_ascii_to_string(),
            "QXTN:0;\n__ROOT__[]\n{\n\tFilter[FoldersOnly<bool:true>]\n\t{\n\t\tTypes[Length<u32:1>]\n\t\t{\n"
            "\t\t\tItem0[Description<str:\"Images\">Extension<str:\"png\">]{}\n\t\t}\n\t}\n}\n");

  const PathFilter two{false, {FileType{"A", "a"}, FileType{"B", "b"}}};
  Visitor saved;
  PathFilter source = two;
  ASSERT_TRUE(source.visit("Filter", saved).has_value());
  // Starts with three other types and the opposite flag. Reading two stored types must leave
  // exactly those two, neither appended to the old ones nor followed by a leftover third.
  PathFilter read{true, {FileType{"x", "1"}, FileType{"y", "2"}, FileType{"z", "3"}}};
  Visitor reader = ui_test::reader_of(saved, false);
  ASSERT_TRUE(read.visit("Filter", reader).has_value());
  EXPECT_EQ(read, two);
}

TEST(PathFilterReflection, NamesTextFormAndWholeValueSet) {
  PathFilter filter{false, {FileType{"Images", "png"}}};
  EXPECT_EQ(ReflectRef::of(filter).type_name(), "torvu_ui::file_browser::filter::PathFilter");
  EXPECT_EQ(ReflectRef::of(filter).debug(false),
            "PathFilter { folders_only: false, types: [FileType { description: \"Images\", extension: \"png\" }] }");
  std::vector<std::string> names;
  // The names are copied into strings, so nothing from the span is used after the callback.
  ReflectRef::of(filter).fields_ref([&](std::span<const FieldRef> fields) {
    for (const FieldRef& f : fields) names.push_back(std::string(f.descriptor->display_name));
  });
  EXPECT_EQ(names, (std::vector<std::string>{"Folders Only", "Types"}));
}

}  // namespace
}  // namespace torvu
