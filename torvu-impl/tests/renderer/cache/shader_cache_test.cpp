/*
 * Feeds shader descriptions that break a size or count limit to the shader compiler and checks
 * that it returns an error naming the limit. The texts come from one template in which just the
 * shader name and the resource list vary, so the resource list is what gets a case refused. The
 * fixture supplies the graphics server used to compile.
 */
#include "torvu-impl/renderer/cache/shader_cache.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "torvu-core/log.hpp"
#include "torvu-graphics-gl-test/egl_context.hpp"

namespace torvu::shader_cache_test {
namespace {

// The result passes through fmt, so doubled braces come out as single ones in the GLSL. The raw
// literal ends at the first closing parenthesis followed by a quote, so the template must not
// contain that pair earlier.
std::string shader_text(std::string_view name, const std::string& resources) {
  return fmt::format(R"((
    name: "{}",
    resources: [{}],
    passes: [
        (
            name: "Forward",
            vertex_shader: r#"void main() {{ gl_Position = vec4(0.0); }}"#,
            fragment_shader: r#"out vec4 c; void main() {{ c = vec4(1.0); }}"#,
        ),
    ],
))",
                     name, resources);
}

class ShaderLimitsTest : public test::GlTest {};

// Shaders a draw could not serve are refused when they are compiled, not overrun at draw time.
TEST_F(ShaderLimitsTest, ShadersBeyondTheDrawLimitsAreRefused) {
  std::string textures;
  // Bindings run from 0 to 32, which makes 33 textures, one past the limit.
  for (int i = 0; i < 33; ++i)
    textures += fmt::format("(name: \"t{}\", kind: Texture(kind: Sampler2D, fallback: White), binding: {}),", i, i);
  std::string ui_groups = "(name: \"torvu_widgetData\", kind: PropertyGroup([]), binding: 0),";
  // Eight groups at bindings 1 to 8 join the one at binding 0, giving nine.
  for (int i = 0; i < 8; ++i)
    ui_groups += fmt::format("(name: \"g{}\", kind: PropertyGroup([(name: \"v\", kind: Float())]), binding: {}),", i,
                             i + 1);
  struct Case {
    const char* name;
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      // The shader text reader already refuses a group this large.
      {"group past 16 KiB",
       shader_text("Big", "(name: \"properties\", kind: PropertyGroup([(name: \"values\", kind: "
                          "Vector4Array(value: [], max_len: 1100))]), binding: 0)"),
       "more than the 16384 a group may take"},
      {"33 textures", shader_text("Many", textures), "Shader Many declares more than 32 resources!"},
      {"UI shader of 9 groups", shader_text("Panel", ui_groups), "UI shader Panel declares more than 8 property groups!"},
  };
  for (const Case& c : cases) {
    auto made = RenderPassContainer::from_str(*server, c.text);
    // A case that compiles ends the test here, since there would be no error to read below.
    ASSERT_FALSE(made.has_value()) << c.name;
    EXPECT_NE(made.error().to_string().find(c.error), std::string::npos) << c.name << ": " << made.error().to_string();
  }
}

}  // namespace
}  // namespace torvu::shader_cache_test
