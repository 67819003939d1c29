/*
 * Checks how mesh names from a map turn into gameplay data: the surface material and the softness
 * for shots through walls. Names pass through three functions: one drops a numeric copy suffix,
 * one reads a leading material tag, and one finds a wallbang token anywhere in the name. Each test
 * is a table of names with the exact result, so a new naming rule is best added as a row.
 */
#include "game/surface_material.hpp"

#include <gtest/gtest.h>

namespace varlen::game {
namespace surface_material_test {

TEST(SurfaceMaterial, CopySuffix) {
  // Only a final dot followed by nothing but digits is cut, and only once: "Pillar.1.002" keeps
  // its ".1". A name that is all suffix becomes empty.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"Pillar.001", "Pillar"}, {"Pillar.1.002", "Pillar.1"}, {".001", ""},     {"Pillar.abc", "Pillar.abc"},
      {"Pillar.", "Pillar."},   {"Pillar", "Pillar"},         {"a.1b", "a.1b"}, {"", ""}};
  for (const auto& [in, out] : cases) EXPECT_EQ(strip_blender_suffix(in), out) << in;
}

TEST(SurfaceMaterial, MaterialTags) {
  using S = SurfaceMaterial;
  // The tag must open the name, in any letter case, and the material word must end at an
  // underscore, at a copy suffix or at the end of the name. That is why "material_woodfloor" and
  // "material_concrete2" give no material.
  const std::pair<std::string_view, std::optional<S>> cases[] = {
      {"material_wood_floor", S::Wood},         {"Material_Wood.003", S::Wood},
      {"MATERIAL_METAL_Rail_02", S::Metal},     {"material_concrete", S::Concrete},
      {"material_cardboard_box", S::Cardboard}, {"wall_material_wood", std::nullopt},
      {"material_woodfloor", std::nullopt},     {"material_", std::nullopt},
      {"material_concrete2", std::nullopt},     {"", std::nullopt},
  };
  for (const auto& [name, material] : cases) EXPECT_EQ(tag_from_node_name(name), material) << name;
  EXPECT_EQ(surface_material_tag(S::Foliage), "foliage");
}

TEST(SurfaceMaterial, WallbangSoftness) {
  struct Case {
    std::string_view name;
    std::optional<u16> softness;
    std::string_view error;
  };
  // The number runs to the next underscore, so "wallbang__50" has an empty token. 10000 fits a u16
  // and fails the range check, while 70000 does not fit and fails earlier, in parsing, with a
  // different message.
  const Case cases[] = {
      {"Door_wallbang_50_oak", 50, ""},
      {"wallbang_15", 15, ""},
      {"WALLBANG_200.004", 200, ""},
      {"wallbang_+50", 50, ""},
      {"wallbang_0050", 50, ""},
      {"material_Concrete_wallbang_30", 30, ""},
      {"plain_wall", std::nullopt, ""},
      {"", std::nullopt, ""},
      {"Wall_wallbang__50", std::nullopt,
       "FATAL: wallbang mesh 'Wall_wallbang__50' has empty softness token after 'wallbang_'. Use "
       "'wallbang_<N>' anywhere "
       "in the mesh name, where N is 1-9999 (e.g. wallbang_50, wallbang_15, wallbang_400)."},
      {"wallbang_0", std::nullopt, "FATAL: wallbang mesh 'wallbang_0': softness 0 out of range [1, 9999]."},
      {"wallbang_10000", std::nullopt,
       "FATAL: wallbang mesh 'wallbang_10000': softness 10000 out of range [1, 9999]."},
      {"wallbang_70000", std::nullopt,
       "FATAL: wallbang mesh 'wallbang_70000': could not parse '70000' as integer softness 1-9999: number "
       "too large to "
       "fit in target type. Common values: 15 (concrete), 30 (brick), 50 (wood door), 75 (drywall), 100 "
       "(plywood), 200 "
       "(sheet metal), 400 (cardboard / curtain)."},
      {"wallbang_-5", std::nullopt,
       "FATAL: wallbang mesh 'wallbang_-5': could not parse '-5' as integer softness 1-9999: invalid digit "
       "found in "
       "string. Common values: 15 (concrete), 30 (brick), 50 (wood door), 75 (drywall), 100 (plywood), 200 "
       "(sheet "
       "metal), 400 (cardboard / curtain)."},
      {"Wallbang_50.abc", std::nullopt,
       "FATAL: wallbang mesh 'Wallbang_50.abc': could not parse '50.abc' as integer softness 1-9999: invalid "
       "digit found "
       "in string. Common values: 15 (concrete), 30 (brick), 50 (wood door), 75 (drywall), 100 (plywood), "
       "200 (sheet "
       "metal), 400 (cardboard / curtain)."},
      {"wallbang_+", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    auto r = parse_wallbang_softness(c.name);
    // A row with neither softness nor error expects success holding nullopt: an untagged mesh is
    // not a mistake. "wallbang_+" is the exception, as it must fail but its message is left
    // unchecked.
    if (c.softness || (c.error.empty() && c.name != "wallbang_+")) {
      ASSERT_TRUE(r) << c.name << ": " << r.error().message;
      EXPECT_EQ(*r, c.softness) << c.name;
    } else {
      ASSERT_FALSE(r) << c.name;
      if (!c.error.empty()) {
        EXPECT_EQ(r.error().message, c.error);
      }
    }
  }
}

}  // namespace surface_material_test
}  // namespace varlen::game
