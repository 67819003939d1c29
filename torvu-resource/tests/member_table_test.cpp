// The member tables of the model import options: one row per case of the material search.
#include <gtest/gtest.h>

#include "torvu-resource/options/model_import_options.hpp"
#include "torvu-resource/options/texture_import_options.hpp"
#include "torvu-test/field_rows.hpp"

namespace torvu::resource_member_table_test {
namespace {
using namespace field_rows;
using Search = MaterialSearchOptions;

// A row pairs a maker with the names its value answers and, in its last list, names it must not
// answer. MaterialsDirectory@0 stands among the members in the row whose maker builds that case,
// and among the refused names in the other three search rows. A new search case therefore needs a
// row of its own, with the directory name listed as refused.
TEST(ResourceMemberTables, ModelImportOptionsConform) {
  const TypeRow rows[] = {
      {"ModelImportOptions", &make<ModelImportOptions>, {{"material_search_options"}}, {}, {"RecursiveUp@0"}},
      {"MaterialSearchOptions",
       &made<[] { return Search{Search::MaterialsDirectory{"data/materials"}}; }>,
       {{"MaterialsDirectory@0"}},
       {},
       {"MaterialsDirectory@path", "RecursiveUp@0", "0"}},
      {"MaterialSearchOptions", &made<[] { return Search{Search::RecursiveUp{}}; }>, {}, {},
       {"MaterialsDirectory@0", "RecursiveUp@0"}},
      {"MaterialSearchOptions", &made<[] { return Search{Search::WorkingDirectory{}}; }>, {}, {},
       {"MaterialsDirectory@0"}},
      {"MaterialSearchOptions", &made<[] { return Search{Search::UsePathDirectly{}}; }>, {}, {},
       {"MaterialsDirectory@0"}},
  };
  check_rows(rows);
}

// One row is enough here because the record is a plain struct with no cases. The typed entries
// also pin the member's type, so changing base_level from u64 to a 32-bit integer would break the
// row even if the name stayed. A field added to the options belongs in this list too.
TEST(ResourceMemberTables, TextureImportOptionsConform) {
  const TypeRow rows[] = {
      {"TextureImportOptions",
       &make<TextureImportOptions>,
       {{"minification_filter"},
        {"magnification_filter"},
        {"s_wrap_mode"},
        {"t_wrap_mode"},
        {"r_wrap_mode"},
        typed("anisotropy", "f32"),
        {"compression"},
        {"mip_filter"},
        typed("flip_green_channel", "bool"),
        // 64-bit here (the texture itself holds pointer-sized levels).
        typed("base_level", "u64"),
        typed("max_level", "u64"),
        typed("min_lod", "f32"),
        typed("max_lod", "f32"),
        typed("lod_bias", "f32")},
       {},
       {"wrap_mode", "kind", "bytes"},
       false,
       false,
       false},
  };
  check_rows(rows);
}

}  // namespace
}  // namespace torvu::resource_member_table_test
