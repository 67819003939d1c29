/*
 * Checks the path from resource definitions to a linked program and its uniform block. The
 * assembly and log tests work on text alone and compare exact strings, while the ProgramTest cases
 * compile and link on a live server. Line numbers tie the two halves together: assemble_shader
 * reports an offset that turns a line of the generated text into a line of the caller's file, and
 * rewrite_shader_log applies such an offset to driver messages.
 */
#include "program.hpp"

#include <gtest/gtest.h>

#include "gl_helpers.hpp"
#include "torvu-graphics-gl/gl_recorder.hpp"
#include "torvu-graphics/uniform.hpp"
#include "torvu-graphics/uniform_property.hpp"

namespace torvu {
namespace {

using test::GlTest;

ShaderResourceDefinition texture(std::string_view name, u64 binding) {
  ShaderResourceDefinition r;
  r.name = ImmutableString(name);
  r.kind = ShaderResourceKind::Texture{SamplerKind::Sampler2D, SamplerFallback::White};
  r.binding = binding;
  return r;
}

ShaderResourceDefinition group(std::string_view name, u64 binding, std::vector<ShaderProperty> properties) {
  ShaderResourceDefinition r;
  r.name = ImmutableString(name);
  r.kind = ShaderResourceKind::PropertyGroup{std::move(properties)};
  r.binding = binding;
  return r;
}

ShaderProperty property(std::string_view name, ShaderPropertyKind kind) { return {ImmutableString(name), std::move(kind)}; }

// Counts line breaks, which equals the number of whole lines only when the text ends with one.
usize newlines(std::string_view text) { return static_cast<usize>(std::count(text.begin(), text.end(), '\n')); }

TEST(AssembleShaderTest, PreludeLibraryAndSourceInOrder) {
  auto shader = assemble_shader("S", "void main() {}\n", {}, 0, GlKind::OpenGl, 16).value();
  const std::string expected = "#version 330 core\n// include 'shared.glsl'\n" + std::string(shared_glsl_library()) +
                               "\n// end of include\nvoid main() {}\n";
  EXPECT_EQ(shader.text, expected);
  EXPECT_EQ(shader.line_offset, -static_cast<isize>(newlines(expected) - 1));
}

TEST(AssembleShaderTest, DeclaresBlocksInReverseAndTexturesFirst) {
  const std::vector<ShaderResourceDefinition> resources{
      group("material", 0, {property("alpha", ShaderPropertyKind::Float{}),
                            property("tints", ShaderPropertyKind::Vector4Array{{}, 4})}),
      texture("C", 0),
      group("B", 1, {property("x", ShaderPropertyKind::UInt{})}),
  };
  auto shader = assemble_shader("S", "// body\n", resources, 100, GlKind::OpenGl, 16).value();
  // The marker is 17 characters plus its line break, so adding 18 lands on the first declaration.
  const usize end_of_include = shader.text.find("// end of include\n") + 18;
  const std::string declarations = shader.text.substr(end_of_include);
  // The texture comes first although it was listed second. The groups follow in reverse, B before
  // material, each as a struct named with T inside a std140 block named with U.
  EXPECT_EQ(declarations,
            "uniform sampler2D C;\n"
            "struct TB{\n\tuint x;\n};\nlayout(std140) uniform UB { TB B; };\n"
            "struct Tmaterial{\n\tfloat alpha;\n\tvec4 tints[4];\n};\n"
            "layout(std140) uniform Umaterial { Tmaterial material; };\n"
            "// body\n");
  // Line 1 of the caller's text is the line after every generated one.
  const isize first_caller_line = static_cast<isize>(newlines(shader.text.substr(0, shader.text.size() - 8))) + 1;
  // The last 8 characters, "// body" and its line break, were cut off so that only generated lines
  // were counted. For N of them the sum is (N + 1) + (100 - N) = 101: the argument 100 is the
  // number of file lines before the source, not the number of its first line.
  EXPECT_EQ(first_caller_line + shader.line_offset, 101);
}

TEST(AssembleShaderTest, EsGetsItsVersionAndPrecisions) {
  auto shader = assemble_shader("S", "#version 330 core\nvoid main() {}\n", {}, 0, GlKind::OpenGlEs, 16).value();
  EXPECT_TRUE(shader.text.starts_with("#version 300 es\n// include 'shared.glsl'\n\n precision highp float;\n"));
  EXPECT_EQ(shader.text.find("#version 330 core"), std::string::npos);
  // The prelude's version line opens the text and has no line break before it, so this match can
  // only be the caller's own directive, rewritten in place.
  EXPECT_NE(shader.text.find("\n#version 300 es\nvoid main"), std::string::npos);
}

TEST(AssembleShaderTest, RefusesClashingAndOutOfRangeBindings) {
  struct Case {
    std::vector<ShaderResourceDefinition> resources;
    std::string message;
  };
  // The limits are exclusive: of 32 texture units the highest is 31, and the 16 passed to
  // assemble_shader leaves blocks the binding points 0 to 15. The messages are compared whole, so
  // their wording is part of the contract.
  const std::vector<Case> cases{
      {{texture("a", 0), texture("b", 0)}, "Resource a and b using the same binding point 0 in the S GPU program."},
      {{texture("a", 0), texture("a", 1)}, "There are two or more resources with same name a in the S GPU program."},
      {{texture("a", 32)}, "Texture a uses the texture unit 32, but there are only 32 units in the S GPU program."},
      {{group("g", 16, {property("x", ShaderPropertyKind::Float{})})},
       "Uniform block g uses the binding point 16, but the driver offers only 16 in the S GPU program."},
  };
  for (const Case& c : cases) {
    auto shader = assemble_shader("S", "", c.resources, 0, GlKind::OpenGl, 16);
    ASSERT_FALSE(shader);
    EXPECT_EQ(shader.error(), FrameworkError::custom(c.message));
  }
  // A texture and a block may share a binding point and a name.
  const std::vector<ShaderResourceDefinition> shared{texture("a", 0),
                                                     group("a", 0, {property("x", ShaderPropertyKind::Float{})})};
  EXPECT_TRUE(assemble_shader("S", "", shared, 0, GlKind::OpenGl, 16));
}

TEST(ShaderLogTest, RewritesLineReferencesByShapeAndVendor) {
  struct Case {
    GlVendorClass vendor;
    std::string_view log;
    std::string_view expected;
  };
  const std::vector<Case> cases{
      {GlVendorClass::Nvidia, "0(412) : error C1008: undefined variable", "0(32) : error C1008: undefined variable"},
      {GlVendorClass::Nvidia, "0() : error", "0() : error"},
      {GlVendorClass::Amd, "ERROR: 0:412: 'x' : undeclared identifier", "ERROR: -380:32: 'x' : undeclared identifier"},
      // Mesa's shape whatever the vendor string says: only the line is rewritten.
      {GlVendorClass::Intel, "0:412(5): error: x undeclared", "0:32(5): error: x undeclared"},
      {GlVendorClass::Other, "0:412(5): error: x undeclared\n0:413(1): warning: y", "0:32(5): error: x undeclared\n0:33(1): warning: y"},
      {GlVendorClass::Other, "ERROR:12: bad", "ERROR:-368: bad"},
  };
  for (const Case& c : cases) EXPECT_EQ(rewrite_shader_log(c.log, c.vendor, -380), c.expected) << c.log;
  EXPECT_EQ(classify_vendor("NVIDIA Corporation"), GlVendorClass::Nvidia);
  EXPECT_EQ(classify_vendor("Mesa/X.org"), GlVendorClass::Other);
}

class ProgramTest : public GlTest {};

TEST_F(ProgramTest, CompileErrorsPointIntoTheCallersFile) {
  // A definition file whose vertex source string starts on line 10 with a line break right
  // after the opening quote: the source's line 1 is file line 10, line 3 is file line 12.
  const std::string source = "\nvoid main() {\n  gl_Position = undefined_thing;\n}\n";
  const isize string_line = 10;
  auto program = server->create_program("Broken", source, string_line - 1, test::kFlatFragment, 0, test::flat_resources());
  ASSERT_FALSE(program);
  EXPECT_EQ(program.error().kind(), FrameworkError::Kind::ShaderCompilationFailed);
  // The error names the failing stage: the program's name gets a suffix for the shader that did
  // not compile.
  EXPECT_EQ(program.error().name(), "Broken_VertexShader");
  // This looks for the "0:12(5)" shape of message; a log written as "0(12)" would not match.
  EXPECT_NE(program.error().message().find(":12("), std::string::npos) << program.error().message();
}

TEST_F(ProgramTest, LinkErrorsAreReported) {
  const std::string vertex = "void main() { gl_Position = vec4(0.0); }\n";
  // Each stage compiles by itself, since a shader without main is still valid until linking. That
  // carries the failure past the compile step and into the link error.
  const std::string fragment = "out vec4 c;\nvoid helper() { c = vec4(1.0); }\n";  // no main
  auto program = server->create_program("Mismatch", vertex, 0, fragment, 0, {});
  ASSERT_FALSE(program);
  EXPECT_EQ(program.error().kind(), FrameworkError::Kind::ShaderLinkingFailed);
}

TEST_F(ProgramTest, ProgramsFromSeparateShadersAndForeignShaders) {
  auto vs = server->create_shader("V", ShaderKind::Vertex, test::kQuadVertex, test::flat_resources(), 0).value();
  auto fs = server->create_shader("F", ShaderKind::Fragment, test::kFlatFragment, test::flat_resources(), 0).value();
  EXPECT_TRUE(server->create_program_from_shaders("P", vs, fs, test::flat_resources()));
  // Implements the trait, so it converts to GpuShader, but it is not the GL type that
  // create_program_from_shaders has to cast to.
  struct Foreign : GpuShaderTrait {};
  GpuShader foreign = std::make_shared<Foreign>();
  EXPECT_EQ(server->create_program_from_shaders("P", vs, foreign, {}).error(),
            FrameworkError::custom("Unable to downcast the shader to GlShader!"));
}

TEST_F(ProgramTest, MakingAProgramCurrentTwiceIssuesOneUseProgram) {
  auto program =
      server->create_program("Flat", test::kQuadVertex, 0, test::kFlatFragment, 0, test::flat_resources()).value();
  // Created after the program so that the glUseProgram from its creation is not counted.
  GlCallRecorder recorder(*server);
  const auto before = server->pipeline_statistics().program_binding_changes;
  bind_resources(*server, as_gl_program(*program).id(), test::flat_resources());
  EXPECT_EQ(recorder.count("glUseProgram"), 0u);  // still current from its creation
  EXPECT_EQ(server->pipeline_statistics().program_binding_changes, before);
  // GL may give the next program the same name as the deleted one. If the cache still held that
  // name, the second creation would look current already and the count below would stay at 0.
  program.reset();
  auto other =
      server->create_program("Flat2", test::kQuadVertex, 0, test::kFlatFragment, 0, test::flat_resources()).value();
  EXPECT_EQ(recorder.count("glUseProgram"), 1u);  // the cache forgot the deleted program
}

// The std140 writer against the offsets the driver gives the same block.
TEST_F(ProgramTest, Std140OffsetsMatchTheDriver) {
  // The order is chosen to force padding. f takes 0 to 4, v3 starts at 16, and i fits right behind
  // it at 28. v2 follows at 32, then m3 has to skip from 40 to 48.
  const std::vector<ShaderProperty> properties{
      property("f", ShaderPropertyKind::Float{1.0f}),
      property("v3", ShaderPropertyKind::Vector3{glm::vec3(1.0f)}),
      property("i", ShaderPropertyKind::Int{2}),
      property("v2", ShaderPropertyKind::Vector2{}),
      property("m3", ShaderPropertyKind::Matrix3{}),
      property("b", ShaderPropertyKind::Bool{true}),
      property("fa", ShaderPropertyKind::FloatArray{{1.0f, 2.0f}, 3}),
      property("m2a", ShaderPropertyKind::Matrix2Array{{}, 2}),
      property("c", ShaderPropertyKind::Color{}),
      property("u", ShaderPropertyKind::UInt{}),
      property("m4", ShaderPropertyKind::Matrix4{}),
      property("v3a", ShaderPropertyKind::Vector3Array{{}, 2}),
      property("last", ShaderPropertyKind::Float{}),
  };
  const std::vector<ShaderResourceDefinition> resources{group("block", 0, properties)};
  // Reads every property with the type its declaration should give it, for instance b as a
  // condition and u through a float conversion, so a wrongly declared member tends to fail
  // compilation.
  std::string body = "out vec4 o;\nvoid main() {\n  o = vec4(block.f + block.v3.x + float(block.i) + block.v2.x"
                     " + block.m3[0][0] + (block.b ? 1.0 : 0.0) + block.fa[2] + block.m2a[1][0][0] + block.c.x"
                     " + float(block.u) + block.m4[3][3] + block.v3a[1].x + block.last);\n}\n";
  auto program = server->create_program("Std140", test::kQuadVertex, 0, body, 0, resources).value();
  const GLuint id = as_gl_program(*program).id();
  auto& gl = server->internals().gl;
  UniformBuffer<StaticUniformStorage<kMaxPropertyGroupBytes>> buffer;
  for (const ShaderProperty& p : properties) {
    // Our offset: where the member starts once padded to its alignment.
    const usize before = buffer.len();
    push_property(buffer, p.kind);
    const auto max_len = p.kind.max_len();
    std::string name = "Tblock." + std::string(p.name.as_str());
    if (!max_len) name = "block." + std::string(p.name.as_str());
    std::string gl_name = "Ublock.block." + std::string(p.name.as_str());
    if (max_len) gl_name += "[0]";
    const GLchar* names[] = {gl_name.c_str()};
    GLuint index = GL_INVALID_INDEX;
    gl.glGetUniformIndices(id, 1, names, &index);
    // The generated block has no instance name, so GL knows its members as "block.f" or, for
    // arrays, "block.fa[0]". The spelling with the block's name in front is tried first, and an
    // unknown name yields GL_INVALID_INDEX.
    if (index == GL_INVALID_INDEX) {
      gl_name = "block." + std::string(p.name.as_str()) + (max_len ? "[0]" : "");
      // Assigning to gl_name may move its characters, so the pointer has to be taken again.
      names[0] = gl_name.c_str();
      gl.glGetUniformIndices(id, 1, names, &index);
    }
    ASSERT_NE(index, GL_INVALID_INDEX) << p.name.as_str();
    GLint offset = -1;
    gl.glGetActiveUniformsiv(id, 1, &index, GL_UNIFORM_OFFSET, &offset);
    // The std140 base alignments: 16 for arrays, matrices and three- or four-component vectors, 8
    // for a Vector2, and 4 for the scalars that remain.
    const usize alignment = max_len || p.kind.variant_name().starts_with("Matrix") ||
                                    p.kind.variant_name() == "Vector3" || p.kind.variant_name() == "Vector4" ||
                                    p.kind.variant_name() == "Color"
                                ? 16
                                : p.kind.variant_name() == "Vector2" ? 8 : 4;
    // Rounds up to the next multiple: after f the length is 4, and (4 + 15) / 16 * 16 puts v3 at
    // 16.
    const usize ours = (before + alignment - 1) / alignment * alignment;
    EXPECT_EQ(static_cast<usize>(offset), ours) << p.name.as_str();
  }
  const usize size = buffer.finish().value().size();
  GLint block_size = 0;
  gl.glGetActiveUniformBlockiv(id, gl.glGetUniformBlockIndex(id, "Ublock"), GL_UNIFORM_BLOCK_DATA_SIZE, &block_size);
  // The size includes padding at the end: last starts at 352 and ends at 356, and the struct is
  // rounded up to 368.
  EXPECT_EQ(size, static_cast<usize>(block_size));
  // The size computed from the definitions alone has to agree with what the writer produced.
  EXPECT_EQ(property_group_std140_size(properties), size);
}

}  // namespace
}  // namespace torvu
