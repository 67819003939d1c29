// The member tables of materials and shaders.
#include <gtest/gtest.h>

#include "torvu-material/material.hpp"
#include "torvu-material/shader.hpp"
#include "torvu-test/field_rows.hpp"

namespace torvu::material_member_table_test {
namespace {
using namespace field_rows;

TEST(MaterialMemberTables, MaterialsAndShadersConform) {
  const TypeRow rows[] = {
      {"Material", &make<Material>, {{"shader"}, {"resource_bindings"}}, {}, {"shader_", "bindings", "definition"}},
      {"Shader", &make<Shader>, {{"definition"}}, {}, {"shader", "name", "passes"}},
  };
  check_rows(rows);
}

}  // namespace
}  // namespace torvu::material_member_table_test
