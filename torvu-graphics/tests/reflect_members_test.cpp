/*
 * Runs the shared reflection checks over optionals of draw-state types and vectors of shader
 * declarations, then tries setting the value inside an optional by name, once with the right type
 * and once with a wrong one.
 */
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
    // The result carries the old value, while cull itself already holds the new one.
    EXPECT_EQ(held<CullFace>(*result), CullFace::Back);
  });
  EXPECT_EQ(cull, CullFace::Front);
  // Some@0 names the CullFace inside, so a box with a whole optional is refused and the value
  // stays Front.
  expect_wrong_value_type(ReflectMut::of(cull), "Some@0", make_reflect_box(std::optional<CullFace>()),
                          type_name_v<CullFace>);
  EXPECT_EQ(cull, CullFace::Front);
}

}  // namespace
}  // namespace torvu::graphics_reflect_members_test
