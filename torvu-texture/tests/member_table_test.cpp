// The texture's member table: its 18 names in order, and a set by name that changes only the
// member named.
#include <gtest/gtest.h>

#include "torvu-core/reflect/vector.hpp"
#include "torvu-test/field_rows.hpp"
#include "torvu-texture/texture.hpp"

namespace torvu::texture_member_table_test {
namespace {
using namespace field_rows;

// The last list of each row holds names that are absent from its member list. One of them,
// cache_index, is a real field of Texture that is kept out of the table.
TEST(TextureMemberTables, TheTextureConforms) {
  const TypeRow rows[] = {
      {"Texture",
       &make<Texture>,
       {{"kind"},
        typed("bytes", type_name_v<TextureBytes>),
        {"pixel_kind"},
        {"minification_filter"},
        {"magnification_filter"},
        {"s_wrap_mode"},
        {"t_wrap_mode"},
        {"r_wrap_mode"},
        {"base_level"},
        {"max_level"},
        {"min_lod"},
        {"max_lod"},
        {"lod_bias"},
        {"mip_count"},
        {"anisotropy"},
        {"modifications_counter"},
        {"sampler_properties_modifications"},
        {"is_render_target"}},
       {},
       {"cache_index", "data", "wrap_mode"}},
      {"TextureBytes", &make<TextureBytes>, {typed("0", type_name_v<std::vector<u8>>)}, {}, {"bytes", "value", "data"}},
  };
  check_rows(rows);
}

// The counters that tell the renderer to upload again are left to the caller.
TEST(TextureMemberTables, SettingBytesOrASamplerFieldByNameAdvancesNoCounter) {
  Texture texture;
  // The counters are read before the sets, so the test does not depend on their starting values.
  const u64 modifications = texture.modifications_counter;
  const u64 sampler_modifications = texture.sampler_properties_modifications;
  // The view refers to the texture itself, which is why the checks below read the fields directly.
  ReflectMut view = ReflectMut::of(texture);
  // The outcome arrives in a callback. A failing ASSERT_TRUE returns only from that lambda, so the
  // test still runs on to the checks below.
  view.set_field("bytes", make_reflect_box(TextureBytes{1, 2, 3, 4}),
                 [](SetFieldResult result) { ASSERT_TRUE(result); });
  view.set_field("s_wrap_mode", make_reflect_box(TextureWrapMode::ClampToEdge),
                 [](SetFieldResult result) { ASSERT_TRUE(result); });
  view.set_field("anisotropy", make_reflect_box(2.0f), [](SetFieldResult result) { ASSERT_TRUE(result); });
  EXPECT_EQ(texture.bytes, (std::vector<u8>{1, 2, 3, 4}));
  EXPECT_EQ(texture.s_wrap_mode, TextureWrapMode::ClampToEdge);
  // Nothing set this one: it shows that changing the wrap mode of one axis leaves its neighbour at
  // the default.
  EXPECT_EQ(texture.t_wrap_mode, TextureWrapMode::Repeat);
  EXPECT_EQ(texture.anisotropy, 2.0f);
  EXPECT_EQ(texture.modifications_counter, modifications);
  EXPECT_EQ(texture.sampler_properties_modifications, sampler_modifications);
}

}  // namespace
}  // namespace torvu::texture_member_table_test
