/*
 * Declares small types with the reflection macros and checks that notation can write and read them
 * without conversion code of their own. Records go by their listed fields, variants and
 * enumerations by the names of their cases. A NotationRecordRules specialization changes what
 * SamplerOptions requires and what its absent fields mean; ModelOptions has none and falls back on
 * its member defaults. Most accepted values are checked in both directions, and refused texts by
 * their exact message or by failing at all.
 */
#include "torvu-core/notation/reflected.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "torvu-core/notation/notation.hpp"
#include "torvu-core/reflect/optional.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-core/reflect/scalars.hpp"
#include "torvu-core/reflect/text.hpp"
#include "torvu-core/reflect/vector.hpp"

namespace torvu {
namespace notation_reflected_test {

enum class Filter : u8 { Nearest, Linear, LinearMipMapLinear };
// The names are passed without their enumerators, so they must stand in the same order as in the
// enum; a new enumerator needs its name at the same place in this list.
TORVU_REFLECT_ENUM(Filter, "torvu_texture::Filter", "torvu-texture", "Nearest", "Linear", "LinearMipMapLinear")

// Import options in miniature: an enumeration, floats, counts, a flag and a required list.
struct SamplerOptions {
  Filter filter = Filter::LinearMipMapLinear;
  // The default of a freshly made object. A text that leaves the field out gives 0.0 instead,
  // through absent_value below.
  f32 anisotropy = 16.0f;
  u64 max_level = 1000;
  bool flip_green_channel = false;
  // Each item is written as None or Some("font"), so a missing entry keeps its place in the list.
  std::vector<std::optional<std::string>> fallbacks;

  friend bool operator==(const SamplerOptions&, const SamplerOptions&) = default;

  // The order of this list is the order in which the fields are written; when reading, any order
  // is accepted.
  TORVU_REFLECT(SamplerOptions, "torvu_texture::SamplerOptions", "torvu-texture", TORVU_FIELD(filter),
                TORVU_FIELD(anisotropy), TORVU_FIELD(max_level), TORVU_FIELD(flip_green_channel),
                TORVU_FIELD(fallbacks))
};

// A variant with a bare case, a case with one positional value and a case with named fields.
struct RecursiveUp {
  friend bool operator==(const RecursiveUp&, const RecursiveUp&) = default;
  // Without fields, the case is written as its bare name, and RecursiveUp(1) is refused.
  TORVU_REFLECT_CASE(RecursiveUp, "RecursiveUp")
};
struct MaterialsDirectory {
  std::filesystem::path path;
  friend bool operator==(const MaterialsDirectory&, const MaterialsDirectory&) = default;
  // The field name "0" makes the value positional: the text is MaterialsDirectory("data/maps"),
  // with no field name in it.
  TORVU_REFLECT_CASE(MaterialsDirectory, "MaterialsDirectory", TORVU_FIELD_NAMED("0", path))
};
struct Offset {
  i32 x = 0;
  i32 y = 0;
  friend bool operator==(const Offset&, const Offset&) = default;
  // Named fields give the case the form of a record, in which absent ones keep their defaults:
  // "Offset(y: 5)" reads as x 0, y 5.
  TORVU_REFLECT_CASE(Offset, "Offset", TORVU_FIELD(x), TORVU_FIELD(y))
};
struct Search {
  // The order matters: a default Search holds the first alternative, RecursiveUp, and the message
  // for an unknown case lists the names in this order.
  std::variant<RecursiveUp, MaterialsDirectory, Offset> kind;
  friend bool operator==(const Search&, const Search&) = default;
  TORVU_REFLECT_VARIANT(Search, "torvu_impl::model::Search", "torvu-impl", kind)
};

struct ModelOptions {
  Search material_search_options;
  friend bool operator==(const ModelOptions&, const ModelOptions&) = default;
  TORVU_REFLECT(ModelOptions, "torvu_impl::model::ModelOptions", "torvu-impl", TORVU_FIELD(material_search_options))
};

}  // namespace notation_reflected_test

// Must be declared before the first read or write of SamplerOptions below, since a specialization
// may not follow a use that would have instantiated the general template.
template <>
struct NotationRecordRules<notation_reflected_test::SamplerOptions> {
  // Holds names as they appear in the text. The array size is part of the type and has to grow
  // with the list.
  static constexpr std::array<std::string_view, 1> required_fields{"fallbacks"};
  // Supplies the members that the text does not mention. Everything but anisotropy keeps its
  // member default, so "(fallbacks: [])" gives max_level 1000 and anisotropy 0.0.
  static notation_reflected_test::SamplerOptions absent_value() {
    notation_reflected_test::SamplerOptions options;
    options.anisotropy = 0.0f;
    return options;
  }
};

namespace notation_reflected_test {

TEST(NotationReflected, RecordsAreWrittenFromTheirFieldTable) {
  SamplerOptions options;
  options.fallbacks = {std::nullopt, std::string("font")};
  EXPECT_EQ(write_notation(options),
            "(\n"
            "    filter: LinearMipMapLinear,\n"
            "    anisotropy: 16.0,\n"
            "    max_level: 1000,\n"
            "    flip_green_channel: false,\n"
            "    fallbacks: [\n"
            "        None,\n"
            "        Some(\"font\"),\n"
            "    ],\n"
            ")");
  PrettyConfig names;
  names.struct_names = true;
  EXPECT_TRUE(write_notation(options, names)->starts_with("SamplerOptions(\n")) << "the short type name";
  EXPECT_EQ(parse_notation<SamplerOptions>(*write_notation(options)), options);
  // The name in front of the parentheses is optional when reading, so both written forms lead back
  // to the same value.
  EXPECT_EQ(parse_notation<SamplerOptions>(*write_notation(options, names)), options);
}

TEST(NotationReflected, ReadingRules) {
  SamplerOptions absent;
  absent.anisotropy = 0.0f;
  EXPECT_EQ(parse_notation<SamplerOptions>("(fallbacks: [])"), absent) << "absent fields take the absent values";

  SamplerOptions some = absent;
  some.filter = Filter::Nearest;
  some.max_level = 3;
  EXPECT_EQ(parse_notation<SamplerOptions>(
                "SamplerOptions(max_level: 3, unknown: (a: [1]), filter: Nearest, fallbacks: [],)"),
            some);

  struct Case {
    std::string_view text;
    std::string_view message;
  };
  // Positions point to the innermost culprit: in "(fallbacks: [Some(1)])" that is the 1 at column
  // 19, not the list or the Some. A duplicate is reported at the second name, here column 31.
  const Case failures[] = {
      {"()", "1:1: missing field `fallbacks`"},
      {"TextureOptions(fallbacks: [])", "1:1: expected the record name `SamplerOptions`, found `TextureOptions`"},
      {"(fallbacks: [], filter: Bilinear)",
       "1:25: unknown variant `Bilinear`, expected one of `Nearest`, `Linear`, `LinearMipMapLinear`"},
      {"(fallbacks: [], max_level: 1, max_level: 2)", "1:31: duplicate field `max_level`"},
      {"(fallbacks: [Some(1)])", "1:19: expected a string, found an integer"},
  };
  for (const auto& c : failures) {
    const auto result = parse_notation<SamplerOptions>(c.text);
    ASSERT_FALSE(result.has_value()) << c.text;
    EXPECT_EQ(result.error().to_string(), c.message);
  }
}

TEST(NotationReflected, VariantsByCaseName) {
  struct Case {
    Search value;
    std::string_view text;
  };
  // One row for each form a case can take: bare, positional and with named fields. The type name
  // Search does not appear in the text.
  const Case cases[] = {
      {Search{RecursiveUp{}}, "RecursiveUp"},
      {Search{MaterialsDirectory{"data/maps"}}, "MaterialsDirectory(\"data/maps\")"},
      {Search{Offset{1, -2}}, "Offset(\n    x: 1,\n    y: -2,\n)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(write_notation(c.value), c.text);
    EXPECT_EQ(parse_notation<Search>(c.text), c.value) << c.text;
  }
  EXPECT_EQ(write_notation(ModelOptions{Search{MaterialsDirectory{"data/maps"}}}),
            "(\n    material_search_options: MaterialsDirectory(\"data/maps\"),\n)");
  // The empty parentheses stand for a record with no fields given, which is accepted because
  // ModelOptions has no required field.
  EXPECT_EQ(parse_notation<ModelOptions>("()"), ModelOptions{}) << "the first case is the default";
  const Search offset{Offset{0, 5}};
  EXPECT_EQ(parse_notation<Search>("Offset(y: 5)"), offset);

  // Case names are matched with regard to upper and lower case, and the form must fit the case: no
  // value for a bare one, exactly one string for MaterialsDirectory, named fields for Offset. A
  // quoted string is not taken for a case name.
  const std::string_view failures[] = {
      "recursiveup", "RecursiveUp(1)", "MaterialsDirectory", "MaterialsDirectory(\"a\", \"b\")",
      "MaterialsDirectory(1)", "Offset", "Offset(1, 2)", "Other(x: 1)", "\"RecursiveUp\"",
  };
  for (const auto& text : failures) EXPECT_FALSE(parse_notation<Search>(text).has_value()) << text;
  EXPECT_EQ(parse_notation<Search>("Unknown").error().to_string(),
            "1:1: unknown variant `Unknown`, expected one of `RecursiveUp`, `MaterialsDirectory`, `Offset`");
  // The error text has no line and column in front, as this value was never read from a text.
  EXPECT_EQ(write_notation(Search{MaterialsDirectory{"bad\xFF"}}).error().to_string(),
            "path contains invalid UTF-8 characters");
}

TEST(NotationReflected, EnumerationsByCaseName) {
  EXPECT_EQ(write_notation(Filter::Linear), "Linear");
  EXPECT_EQ(parse_notation<Filter>("LinearMipMapLinear"), Filter::LinearMipMapLinear);
  // The enum has a fixed underlying type, so the cast to 7 is well defined, but no name belongs to
  // that value and writing must fail.
  EXPECT_EQ(write_notation(static_cast<Filter>(7)).error().code(), NotationErrorCode::InvalidValue);
}

}  // namespace notation_reflected_test
}  // namespace torvu
