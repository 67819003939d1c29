// Every built-in pass drawn at 64x64 on the real context (desktop GL, or ES with
// TORVU_TEST_GL=es) and compared with the reviewed images under tests/goldens at +-2 per channel.
// TORVU_UPDATE_GOLDENS=1 writes the images anew instead (from the desktop context).
//
// Passes that write no colour (shadow maps, the widget's clipping pass) are shown through what
// they leave behind: a flat quad drawn after them behind their depth, or inside their stencil.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "torvu-core/io.hpp"
#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-graphics/uniform.hpp"
#include "torvu-graphics/uniform_property.hpp"
#include "torvu-material/built_in_shader.hpp"
#include "torvu-texture/texture.hpp"

namespace torvu::built_in_shader_render_test {
namespace {

// Edge of the target in pixels. The goldens have the same size, since expect_golden compares byte
// counts first, so a change here needs new images.
constexpr i32 kSize = 64;

std::filesystem::path golden_dir() { return std::filesystem::path(TORVU_MATERIAL_TEST_DIR) / "goldens"; }

// One vertex: the values of each attribute location.
using Vertex = std::map<u32, std::vector<f32>>;

// Everything that varies between two draws. What a test leaves out is filled in by draw: a
// property takes the value its shader declares, a texture the fallback its sampler declares.
struct Draw {
  // Borrowed: the resource must outlive the draw, which is why the tests keep theirs in locals.
  const Resource<Shader>* shader;
  std::string pass;
  std::vector<Vertex> vertices;  // four corners of a quad: two triangles 0-1-2, 0-2-3
  // Looked up by the names in the shader's definition, so a key that matches no property there has
  // no effect on the picture.
  std::map<std::string, ShaderPropertyKind> values;  // "group.property"
  std::map<std::string, GpuTexture> textures;
  // When empty, the pass's own parameters apply; when given, they replace those as a whole.
  std::optional<DrawParameters> parameters;
};

// glm takes the sixteen numbers column by column. A corner at y = 0.8, z = 0 therefore lands at y
// = 0.72, z = 0.16, and the one at y = -0.8 at z = -0.16. w stays 1, so there is no perspective.
glm::mat4 tilt() {
  // Seen from slightly above and to the side, so that depth and lighting vary over the quad.
  return glm::mat4(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.9f, 0.2f, 0.0f, 0.2f, -0.3f, 0.9f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
}

// Owns one offscreen target and the textures and sampler that draws share. A test calls draw one
// or more times and then expect_golden, which reads back whatever has piled up in the target.
// Nothing clears it in between, so a test that starts a new picture has to clear it first.
class BuiltInShaderRender : public test::GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    // All that follows goes through the server, so there is nothing to set up when the base class
    // has none.
    if (!server) return;
    color_ = server->create_2d_render_target("Color", PixelKind::RGBA8, kSize, kSize).value();
    depth_ = server->create_2d_render_target("Depth", PixelKind::D24S8, kSize, kSize).value();
    target_ = server->create_frame_buffer(Attachment::depth_stencil(depth_), {Attachment::color(color_)}).value();
    GpuSamplerDescriptor sampler;
    sampler.min_filter = TextureMinificationFilter::Linear;
    sampler.mag_filter = TextureMagnificationFilter::Linear;
    sampler.s_wrap_mode = TextureWrapMode::Repeat;
    sampler.t_wrap_mode = TextureWrapMode::Repeat;
    sampler_ = server->create_sampler(sampler).value();
    // One-texel textures for samplers a test gives no texture for; draw picks among them by the
    // sampler's declared fallback.
    white_ = texture_of(1, 1, {255, 255, 255, 255});
    black_ = texture_of(1, 1, {0, 0, 0, 255});
    // With the usual mapping of 0..255 to -1..1 this is about (0, 0, 1), a normal that leaves the
    // surface flat.
    normal_ = texture_of(1, 1, {128, 128, 255, 255});
    volume_ = server
                  ->create_texture(GpuTextureDescriptor{"Volume", GpuTextureKind::volume(1, 1, 1), PixelKind::RGBA8, 1,
                                                        std::span<const u8>(zero_texel_)})
                  .value();
    // Colour as background, depth at the far end and stencil at 0: the state the first picture of
    // each test relies on.
    target_->clear(Rect<i32>(0, 0, kSize, kSize), Color{24, 32, 48, 255}, 1.0f, 0);
  }

  // The bytes must be tightly packed RGBA, width * height * 4 of them; an 8x8 texture takes 256.
  GpuTexture texture_of(usize width, usize height, const std::vector<u8>& rgba) {
    return server
        ->create_texture(GpuTextureDescriptor{"Texture", GpuTextureKind::rectangle(width, height), PixelKind::RGBA8, 1,
                                              std::span<const u8>(rgba)})
        .value();
  }

  // A checkerboard of two colours whose alpha falls from 1 on the left to 0 on the right.
  GpuTexture checker() {
    std::vector<u8> rgba;
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        const bool dark = (x + y) % 2 == 0;
        // The alpha loses 32 per column: 255 at x = 0, 223 at x = 1, down to 31 at x = 7, so it
        // stays within a byte.
        rgba.insert(rgba.end(), {u8(dark ? 200 : 40), u8(dark ? 120 : 200), u8(dark ? 40 : 220), u8(255 - x * 32)});
      }
    }
    return texture_of(8, 8, rgba);
  }

  // Builds the program, geometry, uniform buffers and bindings anew for one draw, using the
  // shader's definition as the guide. A failed ASSERT leaves only this function, so the calling
  // test still goes on to its golden comparison.
  void draw(const Draw& d) {
    const ShaderDefinition& definition = d.shader->data_ref()->definition;
    const RenderPassDefinition* pass = definition.find_pass(d.pass);
    ASSERT_NE(pass, nullptr) << d.pass;
    auto program = server->create_program(definition.name + "_" + pass->name, pass->vertex_shader,
                                          pass->vertex_shader_line - 1, pass->fragment_shader,
                                          pass->fragment_shader_line - 1, definition.resources);
    ASSERT_TRUE(program) << program.error().to_string();
    // One interleaved buffer of every location the vertices give.
    std::vector<AttributeDescriptor> attributes;
    usize stride = 0;
    // The layout is read from the first vertex, so all the others must give the same locations
    // with the same number of values. Each value is a 4-byte float: a mesh_quad vertex has 3 + 2 +
    // 3 + 4 + 4 + 4 + 2 = 22 of them, a stride of 88.
    for (const auto& [location, values] : d.vertices[0]) {
      attributes.push_back(AttributeDescriptor{location, AttributeKind::Float, values.size(), false, 0});
      stride += values.size() * 4;
    }
    std::vector<f32> data;
    for (const Vertex& vertex : d.vertices) {
      // A map iterates by ascending key, so the values are written in the same order as the
      // attributes were listed above. An unordered container would break that match.
      for (const auto& [location, values] : vertex) data.insert(data.end(), values.begin(), values.end());
    }
    // The indices are fixed, so a draw needs four vertices, given in order around the quad.
    const std::array<TriangleIndices, 2> triangles{TriangleIndices{0, 1, 2}, TriangleIndices{0, 2, 3}};
    GpuGeometryBufferDescriptor geometry;
    geometry.name = "Quad";
    geometry.elements = ElementsDescriptor::triangles(triangles);
    geometry.buffers.push_back(VertexBufferDescriptor{
        BufferUsage::StaticDraw, attributes, stride,
        std::span<const u8>(reinterpret_cast<const u8*>(data.data()), data.size() * 4)});
    auto quad = server->create_geometry_buffer(geometry);
    ASSERT_TRUE(quad);

    // Holds the uniform buffers until the draw at the end has returned, since the bindings are
    // made from what these handles point to.
    std::vector<GpuBuffer> buffers;
    std::vector<ResourceBinding> bindings;
    for (const ShaderResourceDefinition& resource : definition.resources) {
      if (const auto* texture = resource.kind.as_texture()) {
        const auto given = d.textures.find(std::string(resource.name.as_str()));
        // A texture given by the test wins. Otherwise the declared fallback chooses, and any kind
        // not named here ends up as white.
        const GpuTexture* bound = given != d.textures.end() ? &given->second
                                  : texture->fallback == SamplerFallback::Black  ? &black_
                                  : texture->fallback == SamplerFallback::Normal ? &normal_
                                  : texture->fallback == SamplerFallback::Volume ? &volume_
                                                                                 : &white_;
        bindings.push_back(ResourceBinding::texture(**bound, *sampler_, static_cast<u32>(resource.binding)));
        continue;
      }
      // A resource that is not a texture is taken to be a property group, without a further check.
      const auto& properties = resource.kind.as_property_group()->properties;
      // An empty group gets neither a buffer nor a binding. The second loop over the resources
      // must skip exactly the same groups, or its index would pair buffers with the wrong
      // bindings.
      if (properties.empty()) continue;
      UniformBuffer<StaticUniformStorage<16384>> block;
      // The block is built by appending, so the properties go in by the order of the definition,
      // whichever order the test gave its values in.
      for (const ShaderProperty& property : properties) {
        const auto value = d.values.find(std::string(resource.name.as_str()) + "." + std::string(property.name.as_str()));
        // A given value takes the place of the declared one together with its kind. It has to be
        // of the same kind, and an array of the same declared length, or the later members would
        // shift away from where the shader reads them.
        push_property(block, value != d.values.end() ? value->second : property.kind);
      }
      auto bytes = block.finish();
      ASSERT_TRUE(bytes);
      auto buffer = server->create_buffer(
          GpuBufferDescriptor{"Block", bytes->size(), BufferKind::Uniform, BufferUsage::StaticDraw});
      ASSERT_TRUE(buffer);
      ASSERT_TRUE((*buffer)->write_data(*bytes));
      buffers.push_back(*buffer);
    }
    // Counts the non-empty groups only, as buffers does. It is not the resource's position in the
    // definition, nor its binding number.
    usize buffer_index = 0;
    for (const ShaderResourceDefinition& resource : definition.resources) {
      const auto* group = resource.kind.as_property_group();
      if (group == nullptr || group->properties.empty()) continue;
      bindings.push_back(ResourceBinding::buffer(*buffers[buffer_index++], static_cast<u32>(resource.binding)));
    }
    const std::array<ResourceBindGroup, 1> groups{ResourceBindGroup{bindings}};
    auto drawn = target_->draw(**quad, Rect<i32>(0, 0, kSize, kSize), **program,
                               d.parameters.value_or(pass->draw_parameters), groups, ElementRange::full());
    ASSERT_TRUE(drawn) << drawn.error().to_string();
  }

  // A flat quad of one colour at depth `z`, drawn only where the depth test (or stencil) lets it.
  void flat_over(f32 z, glm::vec4 color, DrawParameters parameters) {
    // Covers the whole target in x and y, with the locations the standard shader's mesh needs:
    // position, texture coordinates, normal and tangent.
    const std::vector<Vertex> corners{{{0, {-1, -1, z}}, {1, {0, 0}}, {2, {0, 0, 1}}, {3, {1, 0, 0, 1}}},
                                      {{0, {1, -1, z}}, {1, {1, 0}}, {2, {0, 0, 1}}, {3, {1, 0, 0, 1}}},
                                      {{0, {1, 1, z}}, {1, {1, 1}}, {2, {0, 0, 1}}, {3, {1, 0, 0, 1}}},
                                      {{0, {-1, 1, z}}, {1, {0, 1}}, {2, {0, 0, 1}}, {3, {1, 0, 0, 1}}}};
    // No matrix and no textures are given, so the standard shader's declared values and fallbacks
    // apply to them.
    Draw flat{&standard_shader().resource, "Forward", corners, {}, {}, parameters};
    // The components must lie in 0..1. The conversion cuts off the fraction: 0.8 becomes 204, and
    // 0.9, which gives 229.5, becomes 229.
    flat.values["properties.diffuseColor"] = ShaderPropertyKind::Color{u8(color.r * 255), u8(color.g * 255),
                                                                       u8(color.b * 255), u8(color.a * 255)};
    draw(flat);
  }

  // The picture, top row first, against its golden.
  void expect_golden(const std::string& name) {
    auto pixels = target_->read_pixels(ReadTarget::color(0));
    ASSERT_TRUE(pixels);
    std::vector<u8> top_first(pixels->size());
    for (i32 y = 0; y < kSize; ++y) {
      // GL returns the bottom row first while the image files start at the top, so rows are
      // swapped end for end: y = 0 takes row 63 and y = 63 takes row 0.
      std::copy_n(pixels->data() + (kSize - 1 - y) * kSize * 4, kSize * 4, top_first.data() + y * kSize * 4);
    }
    const std::filesystem::path path = golden_dir() / (name + ".png");
    const char* update = std::getenv("TORVU_UPDATE_GOLDENS");
    // Writing takes exactly the value "1" and the desktop context. With ES the variable is ignored
    // and the comparison runs as usual, so the goldens always come from one kind of context.
    if (update != nullptr && std::string_view(update) == "1" && !es()) {
      Texture image = *Texture::from_bytes(TextureKind::rectangle(kSize, kSize), TexturePixelKind::RGBA8, top_first);
      std::filesystem::create_directories(golden_dir());
      ASSERT_TRUE(image.save_image(path));
      // A run that writes images compares nothing, so passing then says only that drawing and
      // saving worked.
      return;
    }
    auto file = io::load_file(path);
    ASSERT_TRUE(file) << "no golden " << path;
    TextureImportOptions flat;
    flat.minification_filter = TextureMinificationFilter::Nearest;
    auto golden = Texture::load_from_memory(*file, flat);
    ASSERT_TRUE(golden);
    // Fatal, because the loop below uses one index for both arrays.
    ASSERT_EQ(golden->bytes.size(), top_first.size());
    usize off = 0;
    for (usize i = 0; i < top_first.size(); ++i) {
      // A difference of 2 still passes and 3 counts. Counting first gives one message with the
      // extent of the damage, where a check per channel could print up to 16384 of them.
      if (std::abs(int(golden->bytes[i]) - int(top_first[i])) > 2) ++off;
    }
    EXPECT_EQ(off, 0u) << name << ": " << off << " channels differ by more than 2";
  }

  // The single RGBA texel behind volume_. It has its value from construction on, before SetUp
  // reads it.
  std::vector<u8> zero_texel_{0, 0, 0, 0};
  // The first two are attached to target_; the other four are the fallbacks for samplers without a
  // texture.
  GpuTexture color_, depth_, white_, black_, normal_, volume_;
  GpuFrameBuffer target_;
  GpuSampler sampler_;
};

// A quad over most of the target, for the mesh shaders (position, uv, normal, tangent, weights,
// bone indices, second uv).
std::vector<Vertex> mesh_quad(f32 z = 0.0f) {
  // The corners run around the quad from the lower left, and the offsets turn -0.8..0.8 into
  // texture coordinates: -0.8 gives 0 and 0.8 gives 1.6 / 1.6 = 1. The normal points towards
  // smaller z, which is towards the viewer. The whole weight rests on bone 0, so the other three
  // bone indices do not count.
  std::vector<Vertex> out;
  const f32 corners[4][2] = {{-0.8f, -0.8f}, {0.8f, -0.8f}, {0.8f, 0.8f}, {-0.8f, 0.8f}};
  for (const auto& c : corners) {
    out.push_back({{0, {c[0], c[1], z}},
                   {1, {(c[0] + 0.8f) / 1.6f, (c[1] + 0.8f) / 1.6f}},
                   {2, {0, 0, -1}},
                   {3, {1, 0, 0, 1}},
                   {4, {1, 0, 0, 0}},
                   {5, {0, 0, 0, 0}},
                   {6, {(c[0] + 0.8f) / 1.6f, 0.5f}}});
  }
  return out;
}

// For a quad laid over a depth that is already there. It shows wherever nothing nearer was drawn,
// because the cleared depth is the farthest, and is missing where something was, which makes the
// shape of a depth-only pass visible. Depth is not written, so the quad leaves the evidence
// untouched, and culling is off, so its winding does not matter.
DrawParameters behind_depth() {
  DrawParameters p;
  p.cull_face = std::nullopt;
  p.depth_write = false;
  p.depth_test = CompareFunc::Less;
  return p;
}

TEST_F(BuiltInShaderRender, StandardAndTwoSidedPasses) {
  const Resource<Shader> standard = standard_shader().resource;
  std::map<std::string, ShaderPropertyKind> values{
      {"torvu_instanceData.worldViewProjection", ShaderPropertyKind::Matrix4{tilt()}},
      {"properties.texCoordScale", ShaderPropertyKind::Vector2{glm::vec2(2.0f, 1.0f)}},
      {"torvu_lightData.lightPosition", ShaderPropertyKind::Vector3{glm::vec3(0.2f, 0.1f, -0.3f)}}};
  // The other samplers of the standard shader are left to their fallbacks.
  const std::map<std::string, GpuTexture> textures{{"diffuseTexture", checker()}};
  for (const std::string pass : {"GBuffer", "Forward", "PointShadow"}) {
    // All passes share one target, so the colour and depth of the pass before must go first.
    target_->clear(Rect<i32>(0, 0, kSize, kSize), Color{24, 32, 48, 255}, 1.0f, 0);
    draw(Draw{&standard, pass, mesh_quad(), values, textures, {}});
    expect_golden("standard_" + pass);
  }
  for (const std::string pass : {"DirectionalShadow", "SpotShadow"}) {
    target_->clear(Rect<i32>(0, 0, kSize, kSize), Color{24, 32, 48, 255}, 1.0f, 0);
    // At z = 0.2 the tilt spreads the quad's depth over 0.02 to 0.34, by 0.2 * y + 0.9 * z. That
    // is in front of the flat quad at 0.5, so the shadow caster appears as a gap in the yellow.
    draw(Draw{&standard, pass, mesh_quad(0.2f), values, textures, {}});
    flat_over(0.5f, glm::vec4(1.0f, 0.8f, 0.2f, 1.0f), behind_depth());
    expect_golden("standard_" + pass);
  }
  // Seen from behind: only the two-sided shader draws it.
  std::vector<Vertex> back = mesh_quad();
  // Swapping two opposite corners turns the order around and so shows the back face. Every vertex
  // keeps its own attributes, so position and texture coordinates still belong together.
  std::swap(back[1], back[3]);
  const Resource<Shader> two_sides = standard_two_sides_shader().resource;
  // The same geometry, values and pass for both shaders, so that a difference between the two
  // pictures comes from the shader.
  for (const Resource<Shader>* shader : {&standard, &two_sides}) {
    target_->clear(Rect<i32>(0, 0, kSize, kSize), Color{24, 32, 48, 255}, 1.0f, 0);
    draw(Draw{shader, "GBuffer", back, values, textures, {}});
    expect_golden(shader == &standard ? "standard_GBuffer_back" : "two_sides_GBuffer_back");
  }
}

TEST_F(BuiltInShaderRender, TerrainPasses) {
  const Resource<Shader> terrain = standard_terrain_shader().resource;
  std::vector<u8> heights, holes, mask;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      // Heights climb from 0 at x = 0 to 210 at x = 7, without wrapping.
      const u8 h = u8(x * 30);
      heights.insert(heights.end(), {h, h, h, 255});
      // A 3x3 corner of zeros, for x and y from 5 to 7; everything else is solid.
      const u8 hole = (x >= 5 && y >= 5) ? 0 : 255;
      holes.insert(holes.end(), {hole, hole, hole, 255});
      // Rises along y, across the direction of the heights, from 0 to 252, so the two effects can
      // be told apart in the picture.
      const u8 m = u8(y * 36);
      mask.insert(mask.end(), {m, m, m, 255});
    }
  }
  const std::map<std::string, GpuTexture> textures{{"diffuseTexture", checker()},
                                                   {"heightMapTexture", texture_of(8, 8, heights)},
                                                   {"holeMaskTexture", texture_of(8, 8, holes)},
                                                   {"maskTexture", texture_of(8, 8, mask)}};
  // The grid lies in x and z; the view looks down on it.
  const glm::mat4 view(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
  // The view matrix takes (x, y, z) to (x, z, y / 2): the grid's z becomes the vertical on screen,
  // and its height becomes depth at half scale.
  const std::map<std::string, ShaderPropertyKind> values{
      {"torvu_instanceData.worldViewProjection", ShaderPropertyKind::Matrix4{view}},
      {"properties.nodeUvOffsets", ShaderPropertyKind::Vector4{glm::vec4(0.0f, 0.0f, 1.0f, 1.0f)}}};
  std::vector<Vertex> grid;
  const f32 corners[4][2] = {{-0.8f, -0.8f}, {0.8f, -0.8f}, {0.8f, 0.8f}, {-0.8f, 0.8f}};
  for (const auto& c : corners) {
    // The vertices themselves lie flat at y = 0, so any relief has to come from the height map.
    // Bone weights and indices are left out here, unlike in mesh_quad.
    grid.push_back({{0, {c[0], 0.0f, c[1]}},
                    {1, {(c[0] + 0.8f) / 1.6f, (c[1] + 0.8f) / 1.6f}},
                    {2, {0, 1, 0}},
                    {3, {1, 0, 0, 1}},
                    {6, {0, 0}}});
  }
  for (const std::string pass : {"GBuffer", "Forward", "PointShadow"}) {
    target_->clear(Rect<i32>(0, 0, kSize, kSize), Color{24, 32, 48, 255}, 1.0f, 0);
    draw(Draw{&terrain, pass, grid, values, textures, {}});
    expect_golden("terrain_" + pass);
  }
  target_->clear(Rect<i32>(0, 0, kSize, kSize), Color{24, 32, 48, 255}, 1.0f, 0);
  draw(Draw{&terrain, "DirectionalShadow", grid, values, textures, {}});
  // Shows the depth-only pass as with the standard shader, with the flat quad placed farther back
  // at 0.9.
  flat_over(0.9f, glm::vec4(1.0f, 0.8f, 0.2f, 1.0f), behind_depth());
  expect_golden("terrain_DirectionalShadow");
}

// A quad for shaders without normals or bones. The colour's location is a parameter, and
// texel_scale stretches the texture coordinates: they run from 0 to 1 by default and from 0 to 16
// with a scale of 16.
std::vector<Vertex> flat_quad(u32 color_location, std::vector<f32> color, f32 texel_scale = 1.0f) {
  std::vector<Vertex> out;
  const f32 corners[4][2] = {{-0.9f, -0.9f}, {0.9f, -0.9f}, {0.9f, 0.9f}, {-0.9f, 0.9f}};
  for (const auto& c : corners) {
    out.push_back({{0, {c[0], c[1], 0.0f}},
                   {1, {(c[0] + 0.9f) / 1.8f * texel_scale, (c[1] + 0.9f) / 1.8f * texel_scale}},
                   {color_location, color}});
  }
  return out;
}

TEST_F(BuiltInShaderRender, FlatShaders) {
  // Two lights, one of them without radius (it adds nothing), over a dim ambient light.
  const std::map<std::string, ShaderPropertyKind> lit{
      {"torvu_lightData.ambientLightColor", ShaderPropertyKind::Vector4{glm::vec4(0.2f, 0.2f, 0.3f, 1.0f)}},
      {"torvu_lightsBlock.lightCount", ShaderPropertyKind::Int{2}},
      {"torvu_lightsBlock.lightsColorRadius",
       ShaderPropertyKind::Vector4Array{{glm::vec4(1.0f, 0.6f, 0.2f, 1.2f), glm::vec4(1.0f, 1.0f, 1.0f, 0.0f)}, 16}},
      {"torvu_lightsBlock.lightsParameters",
       ShaderPropertyKind::Vector2Array{{glm::vec2(-1.0f, -1.0f), glm::vec2(-1.0f, -1.0f)}, 16}},
      {"torvu_lightsBlock.lightsPosition",
       ShaderPropertyKind::Vector3Array{{glm::vec3(0.3f, 0.3f, 0.0f), glm::vec3(0.0f)}, 16}},
      {"torvu_lightsBlock.lightsDirection",
       ShaderPropertyKind::Vector3Array{{glm::vec3(0.0f, 0.0f, 1.0f), glm::vec3(0.0f, 0.0f, 1.0f)}, 16}}};
  const Resource<Shader> flat_2d = standard_2d_shader().resource;
  // The first picture needs no clear, as SetUp has just done one.
  draw(Draw{&flat_2d, "Forward", flat_quad(2, {1, 1, 1, 1}), lit, {{"diffuseTexture", checker()}}, {}});
  expect_golden("2d_Forward");

  target_->clear(Rect<i32>(0, 0, kSize, kSize), Color{24, 32, 48, 255}, 1.0f, 0);
  const Resource<Shader> tile = standard_tile_shader().resource;
  // The coordinates reach 16 here, not 1 as in the 2D draw, while the lights and the texture stay
  // the same.
  draw(Draw{&tile, "Forward", flat_quad(2, {1, 1, 1, 1}, 16.0f), lit, {{"diffuseTexture", checker()}}, {}});
  expect_golden("tile_Forward");

  target_->clear(Rect<i32>(0, 0, kSize, kSize), Color{24, 32, 48, 255}, 1.0f, 0);
  const Resource<Shader> sprite = standard_sprite_shader().resource;
  std::vector<Vertex> corners;
  const f32 offsets[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (const auto& o : offsets) {
    // All four vertices have the same position, so on its own the quad would have no area. What
    // sets the corners apart is location 2, with two equal sizes followed by the corner's signs,
    // and the texture coordinates: -1 gives 0 and 1 gives 1.
    corners.push_back({{0, {0.1f, 0.0f, 0.0f}},
                       {1, {(o[0] + 1) / 2, (o[1] + 1) / 2}},
                       {2, {0.6f, 0.4f, o[0], o[1]}},
                       {3, {1.0f, 0.9f, 0.7f, 1.0f}}});
  }
  // The two axes along which a sprite can be spread out from its centre; plain x and y keep it
  // facing the view.
  const std::map<std::string, ShaderPropertyKind> camera{
      {"torvu_cameraData.sideVector", ShaderPropertyKind::Vector3{glm::vec3(1, 0, 0)}},
      {"torvu_cameraData.upVector", ShaderPropertyKind::Vector3{glm::vec3(0, 1, 0)}}};
  draw(Draw{&sprite, "Forward", corners, camera, {{"diffuseTexture", checker()}}, {}});
  expect_golden("sprite_Forward");
}

TEST_F(BuiltInShaderRender, WidgetAndParticleShaders) {
  const Resource<Shader> widget = standard_widget_shader().resource;
  std::vector<Vertex> rectangle;
  // In pixels: a 48-pixel square with a margin of 8 on every side, whose texture coordinates come
  // from (c - 8) / 48.
  const f32 corners[4][2] = {{8, 8}, {56, 8}, {56, 56}, {8, 56}};
  for (const auto& c : corners) {
    rectangle.push_back({{0, {c[0], c[1]}}, {1, {(c[0] - 8) / 48, (c[1] - 8) / 48}}, {2, {1, 1, 1, 1}}});
  }
  // Pixels in, y downwards, to clip space.
  const glm::mat4 projection(2.0f / kSize, 0, 0, 0, 0, -2.0f / kSize, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1);
  // The projection maps x to x / 32 - 1 and y to 1 - y / 32, so the corner (8, 8) lands at (-0.75,
  // 0.75), near the upper left. The bounds repeat the rectangle's corners and have to change along
  // with them.
  std::map<std::string, ShaderPropertyKind> values{
      {"torvu_widgetData.projectionMatrix", ShaderPropertyKind::Matrix4{projection}},
      {"torvu_widgetData.resolution", ShaderPropertyKind::Vector2{glm::vec2(kSize, kSize)}},
      {"torvu_widgetData.boundsMin", ShaderPropertyKind::Vector2{glm::vec2(8, 8)}},
      {"torvu_widgetData.boundsMax", ShaderPropertyKind::Vector2{glm::vec2(56, 56)}},
      {"torvu_widgetData.opacity", ShaderPropertyKind::Float{1.0f}},
      {"torvu_widgetData.brushType", ShaderPropertyKind::Int{1}},
      {"torvu_widgetData.gradientPointCount", ShaderPropertyKind::Int{3}},
      {"torvu_widgetData.gradientStops", ShaderPropertyKind::FloatArray{{0.0f, 0.5f, 1.0f}, 16}},
      {"torvu_widgetData.gradientColors",
       ShaderPropertyKind::Vector4Array{{glm::vec4(1, 0, 0, 1), glm::vec4(0, 1, 0, 1), glm::vec4(0, 0, 1, 1)}, 16}},
      {"torvu_widgetData.gradientOrigin", ShaderPropertyKind::Vector2{glm::vec2(0, 0)}},
      {"torvu_widgetData.gradientEnd", ShaderPropertyKind::Vector2{glm::vec2(1, 1)}}};
  // These replace the pass's own parameters. Turning y around makes the corners run clockwise on
  // screen, so culling must be off for the rectangle to show.
  DrawParameters ui;
  ui.cull_face = std::nullopt;
  ui.depth_test = std::nullopt;
  // Ordinary blending by source alpha for the colour, which the half-transparent draw further down
  // depends on.
  ui.blend = BlendParameters{BlendFunc{BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha, BlendFactor::One,
                                       BlendFactor::OneMinusSrcAlpha},
                             BlendEquation{}};
  draw(Draw{&widget, "Forward", rectangle, values, {}, ui});
  expect_golden("widget_Forward_linear");
  target_->clear(Rect<i32>(0, 0, kSize, kSize), Color{24, 32, 48, 255}, 1.0f, 0);
  values["torvu_widgetData.brushType"] = ShaderPropertyKind::Int{2};
  values["torvu_widgetData.gradientOrigin"] = ShaderPropertyKind::Vector2{glm::vec2(0.5f, 0.5f)};
  values["torvu_widgetData.gradientPointCount"] = ShaderPropertyKind::Int{1};  // one point: its own colour
  // Drawn at full opacity as the lower layer. The arrays still hold three stops and colours; only
  // the count says that one is used.
  draw(Draw{&widget, "Forward", rectangle, values, {}, ui});
  values["torvu_widgetData.gradientPointCount"] = ShaderPropertyKind::Int{3};
  values["torvu_widgetData.opacity"] = ShaderPropertyKind::Float{0.5f};
  // No clear before this draw: at opacity 0.5 it mixes with the layer beneath, so a single golden
  // covers both the one-point and the three-point gradient.
  draw(Draw{&widget, "Forward", rectangle, values, {}, ui});
  expect_golden("widget_Forward_radial");

  // The clipping pass raises the stencil where it covers; the renderer tests against it.
  target_->clear(Rect<i32>(0, 0, kSize, kSize), Color{24, 32, 48, 255}, 1.0f, 0);
  std::vector<Vertex> triangle_quad;
  // The last corner repeats the first, so of the two triangles 0-1-2 and 0-2-3 the second has no
  // area and a single triangle remains.
  const f32 clip[4][2] = {{32, 4}, {60, 60}, {4, 60}, {32, 4}};
  for (const auto& c : clip) triangle_quad.push_back({{0, {c[0], c[1]}}});
  // A copy of the pass's parameters, so the change below does not reach the shared definition.
  // What the pass does to the stencil is kept.
  DrawParameters clip_state = standard_widget_shader().resource.data_ref()->definition.find_pass("Clip")->draw_parameters;
  // Lets all covered pixels through whatever the stencil holds, so that the pass can mark them.
  clip_state.stencil_test = StencilFunc{CompareFunc::Always, 0, 0xFF};
  draw(Draw{&widget, "Clip", triangle_quad, values, {}, clip_state});
  DrawParameters inside = behind_depth();
  inside.depth_test = std::nullopt;
  // The clear left 0 and the clipping pass raised the covered pixels to 1, so the green quad fills
  // the triangle and nothing else.
  inside.stencil_test = StencilFunc{CompareFunc::Equal, 1, 0xFF};
  flat_over(0.0f, glm::vec4(0.2f, 0.9f, 0.4f, 1.0f), inside);
  expect_golden("widget_Clip");

  // Soft particles over a scene whose depth rises from left to right.
  target_->clear(Rect<i32>(0, 0, kSize, kSize), Color{24, 32, 48, 255}, 1.0f, 0);
  const Resource<Shader> particles = standard_particle_system_shader().resource;
  std::vector<u8> depth;
  for (int y = 0; y < kSize; ++y) {
    // Depth sits in the red channel and goes from 120 to 120 + 63 * 2 = 246, the same in every
    // row.
    for (int x = 0; x < kSize; ++x) depth.insert(depth.end(), {u8(120 + x * 2), 0, 0, 255});
  }
  std::vector<Vertex> particle;
  const f32 uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (const auto& c : uv) {
    // As with the sprite, the four vertices share one position, and only their texture coordinates
    // tell the corners apart.
    particle.push_back({{0, {0.0f, 0.0f, 0.0f}}, {1, {c[0], c[1]}}, {2, {0.8f}}, {3, {0.3f}}, {4, {1.0f, 0.7f, 0.4f, 0.9f}}});
  }
  // zRange must stay equal to zFar - zNear, here 10 - 0.1 = 9.9, since it is passed separately and
  // nothing here derives it.
  const std::map<std::string, ShaderPropertyKind> particle_values{
      {"torvu_cameraData.sideVector", ShaderPropertyKind::Vector3{glm::vec3(1, 0, 0)}},
      {"torvu_cameraData.upVector", ShaderPropertyKind::Vector3{glm::vec3(0, 1, 0)}},
      {"torvu_cameraData.zNear", ShaderPropertyKind::Float{0.1f}},
      {"torvu_cameraData.zFar", ShaderPropertyKind::Float{10.0f}},
      {"torvu_cameraData.zRange", ShaderPropertyKind::Float{9.9f}},
      {"properties.softBoundarySharpnessFactor", ShaderPropertyKind::Float{4.0f}}};
  draw(Draw{&particles, "Forward", particle, particle_values, {{"torvu_sceneDepth", texture_of(kSize, kSize, depth)}}, {}});
  expect_golden("particle_Forward");
}

TEST_F(BuiltInShaderRender, ViewmodelPasses) {
  // This function returns the resource itself, without the BuiltInResource wrapper the other
  // shaders come in.
  const Resource<Shader> viewmodel = viewmodel_pbr_shader();
  // One matrix serves as both world and view-projection matrix, so lighting is worked out in the
  // space the quad is seen in. The camera at z = -2 is on the side the quad's normal points to.
  // One light is in use, though the arrays keep their declared length of 16.
  std::map<std::string, ShaderPropertyKind> values{
      {"torvu_instanceData.worldViewProjection", ShaderPropertyKind::Matrix4{tilt()}},
      {"torvu_instanceData.worldMatrix", ShaderPropertyKind::Matrix4{tilt()}},
      {"torvu_cameraData.position", ShaderPropertyKind::Vector3{glm::vec3(0.0f, 0.0f, -2.0f)}},
      {"torvu_cameraData.sideVector", ShaderPropertyKind::Vector3{glm::vec3(1, 0, 0)}},
      {"torvu_cameraData.upVector", ShaderPropertyKind::Vector3{glm::vec3(0, 1, 0)}},
      {"properties.sunDirection", ShaderPropertyKind::Vector3{glm::vec3(0.3f, 0.4f, -1.0f)}},
      {"properties.sunColor", ShaderPropertyKind::Vector3{glm::vec3(2.0f, 1.8f, 1.5f)}},
      {"properties.metallicFactor", ShaderPropertyKind::Float{0.0f}},
      {"properties.roughnessFactor", ShaderPropertyKind::Float{0.5f}},
      {"properties.diffuseColor", ShaderPropertyKind::Color{180, 90, 60, 255}},
      {"torvu_lightsBlock.lightCount", ShaderPropertyKind::Int{1}},
      {"torvu_lightsBlock.lightsColorRadius", ShaderPropertyKind::Vector4Array{{glm::vec4(0.2f, 0.4f, 1.0f, 3.0f)}, 16}},
      {"torvu_lightsBlock.lightsParameters", ShaderPropertyKind::Vector2Array{{glm::vec2(-1.0f, -1.0f)}, 16}},
      {"torvu_lightsBlock.lightsPosition", ShaderPropertyKind::Vector3Array{{glm::vec3(-0.5f, 0.5f, -0.5f)}, 16}},
      {"torvu_lightsBlock.lightsDirection", ShaderPropertyKind::Vector3Array{{glm::vec3(0.0f, 0.0f, 1.0f)}, 16}}};
  // Without textures, all samplers use their fallbacks, so the look comes from the factors and
  // colours above.
  draw(Draw{&viewmodel, "Forward", mesh_quad(), values, {}, {}});
  expect_golden("viewmodel_Forward");
  target_->clear(Rect<i32>(0, 0, kSize, kSize), Color{24, 32, 48, 255}, 1.0f, 0);
  draw(Draw{&viewmodel, "SpotShadow", mesh_quad(0.2f), values, {}, {}});
  // The same way of showing a depth-only pass as for the standard shader: the caster at 0.2 cuts
  // its shape out of the quad at 0.5.
  flat_over(0.5f, glm::vec4(1.0f, 0.8f, 0.2f, 1.0f), behind_depth());
  expect_golden("viewmodel_SpotShadow");
}

}  // namespace
}  // namespace torvu::built_in_shader_render_test
