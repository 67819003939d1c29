#include "torvu-material/built_in_shader.hpp"

#include <gtest/gtest.h>

namespace torvu::built_in_shader_test {
namespace {

TEST(BuiltInShader, TheStandardShaderIsOneLoadedExternalResource) {
  const BuiltInResource<Shader>& standard = standard_shader();
  EXPECT_EQ(&standard, &standard_shader());
  EXPECT_EQ(standard.id, std::filesystem::path("Default Shader"));
  ASSERT_TRUE(standard.data_source);
  EXPECT_EQ(standard.data_source->extension_text(), "shader");
  EXPECT_TRUE(standard.resource.is_ok());
  EXPECT_EQ(standard.resource.kind(), ResourceKind::External);
  EXPECT_EQ(standard.resource.resource_uuid(), uuid_literal("87195f6e-cba4-4c27-9f89-d0bf726db965"));
  const ShaderDefinition& definition = standard.resource.data_ref()->definition;
  EXPECT_EQ(definition.name, "StandardShader");
  for (const char* pass : {"GBuffer", "Forward", "DirectionalShadow", "SpotShadow", "PointShadow"}) {
    EXPECT_NE(definition.find_pass(pass), nullptr) << pass;
  }
}

}  // namespace
}  // namespace torvu::built_in_shader_test
