/*
 * Edits a copy of the standard shader's definition through reflection paths, list views and
 * optional members, then writes it as text and parses it back. The edits build on each other: the
 * appended pass is a clone of pass 0, taken after its cull face was changed. The final comparison
 * covers the definition as a whole, apart from the computed source lines.
 */
#include <gtest/gtest.h>

#include <vector>

#include "torvu-core/reflect/path.hpp"
#include "torvu-material/built_in_shader.hpp"
#include "torvu-test/reflect_conformance.hpp"

namespace torvu::material_reflect_members_test {
namespace {
using namespace reflect_conformance;

TEST(MaterialReflectMembers, ListsOfRenderPassesConform) {
  check_member<std::vector<RenderPassDefinition>>(Family::List);
}

// Runs `f` with the value at `path` inside `root`; the path must resolve.
template <class F>
void at_path(ShaderDefinition& root, std::string_view path, F f) {
  // Counts callback runs, so a resolver that skips the callback cannot pass silently. The ASSERT
  // inside returns from the lambda alone, leaving f uncalled when the path fails.
  int calls = 0;
  resolve_path_mut(ReflectMut::of(root), path, [&](PathResult result) {
    ++calls;
    ASSERT_TRUE(result) << path << ": " << result.error().to_string();
    f(*result);
  });
  EXPECT_EQ(calls, 1);
}

// The definition with the computed source lines left out: they follow from the text.
ShaderDefinition without_lines(ShaderDefinition definition) {
  // The parameter is a copy, so zeroing the lines does not touch the caller's definition.
  for (RenderPassDefinition& pass : definition.passes)
    pass.vertex_shader_line = pass.fragment_shader_line = 0;
  return definition;
}

TEST(MaterialReflectMembers, TheStandardShaderIsEditedThroughPathsListsAndOptionalsAndReadsBack) {
  // Copied out of the shared built-in resource, so the edits stay local to this test.
  ShaderDefinition definition = standard_shader().resource.data_ref()->definition;
  const usize passes = definition.passes.size();
  ASSERT_GT(passes, 0u);

  at_path(definition, "passes[0].name", [](ReflectMut name) {
    ASSERT_EQ(name.type_id(), TypeId::of<std::string>());
    EXPECT_EQ(*static_cast<const std::string*>(name.data()), "GBuffer");
  });

  // "Some@0" names the content of a filled optional, so cull_face must hold a value first. The set
  // hands back what it replaced: Front goes in, Back comes out.
  ASSERT_TRUE(definition.passes[0].draw_parameters.cull_face);
  at_path(definition, "passes[0].draw_parameters.cull_face", [](ReflectMut cull_face) {
    cull_face.set_field("Some@0", make_reflect_box(CullFace::Front), [](SetFieldResult result) {
      ASSERT_TRUE(result);
      EXPECT_EQ(held<CullFace>(*result), CullFace::Back);
    });
  });
  EXPECT_EQ(definition.passes[0].draw_parameters.cull_face, CullFace::Front);

  ReflectMut::of(definition).field_mut("passes", [&](std::optional<ReflectMut> list_field) {
    ASSERT_TRUE(list_field);
    list_field->as_list_mut([&](std::optional<ReflectListMut> list) {
      ASSERT_TRUE(list);
      std::optional<ReflectBox> copy = list->reflect_index(0)->try_clone_box();
      ASSERT_TRUE(copy);
      EXPECT_TRUE(list->reflect_push(std::move(*copy)));
    });
  });
  ASSERT_EQ(definition.passes.size(), passes + 1);
  // Indices start at 0, so the old count is the index of the appended pass: had there been 3
  // passes, the clone would be passes[3].
  at_path(definition, "passes[" + std::to_string(passes) + "].name",
          [](ReflectMut name) { ASSERT_TRUE(name.set(make_reflect_box<std::string>("GBufferCopy"))); });

  ReflectMut::of(definition)
      .set_field("disabled_passes", make_reflect_box(std::vector<std::string>{"SpotShadow"}),
                 [](SetFieldResult result) { EXPECT_TRUE(result); });

  auto read = ShaderDefinition::from_str(definition.to_text());
  ASSERT_TRUE(read) << read.error().to_string();
  EXPECT_EQ(without_lines(*read), without_lines(definition));
  EXPECT_EQ(read->passes.back().name, "GBufferCopy");
  // Renaming the clone left its vertex shader equal to that of pass 0.
  EXPECT_EQ(read->passes.back().vertex_shader, definition.passes[0].vertex_shader);
  EXPECT_EQ(read->passes[0].draw_parameters.cull_face, CullFace::Front);
  EXPECT_EQ(read->disabled_passes, std::vector<std::string>{"SpotShadow"});
}

}  // namespace
}  // namespace torvu::material_reflect_members_test
