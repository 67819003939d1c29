/*
 * Runs prettify_map_name over raw and shown names: a trailing _baked goes, the other underscores
 * become spaces one for one, and the first character is upper-cased as a code point, not a byte.
 */
#include "client/hud/map_names.hpp"

#include <gtest/gtest.h>

namespace varlen::client {
namespace {

TEST(MapNames, DisplayForms) {
  const std::pair<const char*, const char*> cases[] = {
      {"dust_two_baked", "Dust two"},
      {"dust_two", "Dust two"},
      {"éclair", "Éclair"},
      {"Map", "Map"},
      {"_baked", ""},
      {"baked", "Baked"},
      {"a__b", "A  b"},
      {"ßhaus", "SShaus"},
      {"ß…", "SS…"},
      {"", ""},
      {"_x", " x"},
      {"ǆemal", "Ǆemal"},
      {"\xff_a", "\xff a"},
  };
  for (const auto& [name, shown] : cases) EXPECT_EQ(prettify_map_name(name), shown) << name;
}

}  // namespace
}  // namespace varlen::client
