/*
 * Checks the text form of the model import options, whose single field chooses how materials are
 * searched for. Cases without data are written as a bare name, and the directory case carries its
 * path in parentheses. Writing can fail on a path that is not UTF-8, and reading reports the
 * position of what it could not accept.
 */
#include "torvu-resource/options/model_import_options.hpp"

#include <gtest/gtest.h>

namespace torvu {
namespace model_import_options_test {

using Search = MaterialSearchOptions;

ModelImportOptions with(Search search) { return ModelImportOptions{std::move(search)}; }

TEST(ModelImportOptions, Layout) {
  EXPECT_EQ(import_options_to_text(ModelImportOptions{}), "(\n    material_search_options: RecursiveUp,\n)");
  EXPECT_EQ(import_options_to_text(with({Search::MaterialsDirectory{"data/maps"}})),
            "(\n    material_search_options: MaterialsDirectory(\"data/maps\"),\n)");

  // The path holds double quotes, a backslash and a single quote. Only a matching pair of escaping
  // and unescaping brings it back equal.
  const auto odd = with({Search::MaterialsDirectory{"data/\"odd\"\\dir'"}});
  EXPECT_EQ(import_options_from_text<ModelImportOptions>(*import_options_to_text(odd)), odd);
  // Text must be UTF-8 while a path may hold other bytes, so writing returns an error here and no
  // partial record.
  EXPECT_EQ(import_options_to_text(with({Search::MaterialsDirectory{"bad\xFF"}})).error().to_string(),
            "path contains invalid UTF-8 characters");
}

TEST(ModelImportOptions, Reading) {
  struct Case {
    std::string_view text;
    ModelImportOptions expected;
  };
  // An empty record gives the default search, RecursiveUp. The unknown field scale is skipped
  // together with its value.
  const Case accepted[] = {
      {"()", ModelImportOptions{}},
      {"(material_search_options: WorkingDirectory)", with({Search::WorkingDirectory{}})},
      {"ModelImportOptions(material_search_options: UsePathDirectly,)", with({Search::UsePathDirectly{}})},
      {"(scale: 2.0, material_search_options: UsePathDirectly)", with({Search::UsePathDirectly{}})},
      {"(material_search_options: MaterialsDirectory(\"tex\"))", with({Search::MaterialsDirectory{"tex"}})},
  };
  for (const auto& c : accepted) EXPECT_EQ(import_options_from_text<ModelImportOptions>(c.text), c.expected) << c.text;

  // Variant names are case-sensitive, a repeated field is refused even when both values agree, and
  // MaterialsDirectory cannot stand without its path.
  const std::string_view rejected[] = {
      "(material_search_options: recursiveup)",
      "",
      "() x",
      "(material_search_options: RecursiveUp, material_search_options: RecursiveUp)",
      "(material_search_options: MaterialsDirectory)",
      "Model(material_search_options: RecursiveUp)",
  };
  for (const auto text : rejected) EXPECT_FALSE(import_options_from_text<ModelImportOptions>(text).has_value()) << text;
  EXPECT_EQ(import_options_from_text<ModelImportOptions>("(\n    material_search_options: recursiveup,\n)")
                .error()
                .to_string(),
            "2:30: unknown variant `recursiveup`, expected one of `MaterialsDirectory`, `RecursiveUp`, "
            "`WorkingDirectory`, `UsePathDirectly`");
}

}  // namespace model_import_options_test
}  // namespace torvu
