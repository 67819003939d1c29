#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "torvu-core/reflect/optional.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-graphics/draw_parameters.hpp"
#include "torvu-graphics/gpu_program.hpp"
#include "torvu-test/reflect_conformance.hpp"

namespace torvu::graphics_reflect_members_test {
namespace {
using namespace reflect_conformance;

TEST(GraphicsReflectMembers, OptionalRenderStatesAndListsOfShaderDeclarationsConform) {
  check_family(Family::Optional,
               type_list_map<std::optional,
                             TypeList<ScissorBox, BlendParameters, CompareFunc, StencilFunc, CullFace>>{});
  check_family(Family::List, TypeList<std::vector<ShaderProperty>, std::vector<ShaderResourceDefinition>>{});
}

TEST(GraphicsReflectMembers, APresentCullFaceIsSetThroughSome) {
  std::optional<CullFace> cull = CullFace::Back;
  ReflectMut::of(cull).set_field("Some@0", make_reflect_box(CullFace::Front), [](SetFieldResult result) {
    ASSERT_TRUE(result);
    EXPECT_EQ(*static_cast<const CullFace*>((*result)->data()), CullFace::Back);
  });
  EXPECT_EQ(cull, CullFace::Front);
  ReflectMut::of(cull).set_field(
      "Some@0", make_reflect_box(std::optional<CullFace>()), [](SetFieldResult result) {
        ASSERT_FALSE(result);
        EXPECT_EQ(std::get<FieldSetError::WrongValueType>(result.error().error).type_name,
                  type_name_v<CullFace>);
      });
  EXPECT_EQ(cull, CullFace::Front);
}

}  // namespace
}  // namespace torvu::graphics_reflect_members_test
