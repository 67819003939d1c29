/*
 * Convolves an environment cube map into two further cube maps: a small irradiance map for diffuse
 * light and a prefiltered map whose mip levels hold rising roughness. Both shaders are built from
 * one text template and differ in their fragment part and properties. create allocates a cube
 * target, and render draws into its faces through the shared draw_faces, which moves the
 * framebuffer from face to face. The specular version repeats this for each mip level.
 */
#include "torvu-impl/renderer/ibl/convolution.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>

#include "torvu-impl/renderer/cache/uniform.hpp"
#include "torvu-impl/renderer/resources.hpp"

namespace torvu {

namespace ibl_convolution_cpp {

// A template for fmt, in which {name}, {properties} and {fragment} are filled in. Literal braces
// of the vertex shader are therefore doubled. The fragment sources are inserted as arguments,
// which fmt does not parse again, so they keep single braces. The vertex shader hands on the
// untransformed cube position, and its direction from the origin is the direction being convolved.
constexpr std::string_view kHead = R"((
    name: "{name}",
    resources: [
        (name: "environmentMap", kind: Texture(kind: SamplerCube, fallback: White), binding: 0),
        (name: "properties", kind: PropertyGroup([{properties}]), binding: 0),
    ],
    passes: [
        (
            name: "Primary",
            draw_parameters: DrawParameters(
                cull_face: None,
                color_write: ColorMask(red: true, green: true, blue: true, alpha: true),
                depth_write: false,
                stencil_test: None,
                depth_test: None,
                blend: None,
                stencil_op: StencilOp(fail: Keep, zfail: Keep, zpass: Keep, write_mask: 0xFFFF_FFFF),
            ),
            vertex_shader: r#"
                layout(location = 0) in vec3 vertexPosition;
                out vec3 localPosition;
                void main()
                {{
                    localPosition = vertexPosition;
                    gl_Position = properties.worldViewProjection * vec4(vertexPosition, 1.0);
                }}
            "#,
            fragment_shader: r#"{fragment}"#,
        ),
    ],
))";

// A uniform grid over the hemisphere around the normal, cosine-weighted.
constexpr std::string_view kIrradianceFragment = R"(
                in vec3 localPosition;
                out vec4 FragColor;
                void main()
                {
                    vec3 N = normalize(localPosition);
                    vec3 right = normalize(cross(vec3(0.0, 1.0, 0.0), N));
                    vec3 up = normalize(cross(N, right));
                    vec3 sum = vec3(0.0);
                    float count = 0.0;
                    for (float phi = 0.0; phi < 2.0 * PI; phi += 0.1)
                    {
                        for (float theta = 0.0; theta < 0.5 * PI; theta += 0.1)
                        {
                            vec3 tangentSample = vec3(sin(theta) * cos(phi), sin(theta) * sin(phi), cos(theta));
                            vec3 direction = tangentSample.x * right + tangentSample.y * up + tangentSample.z * N;
                            sum += texture(environmentMap, direction).rgb * cos(theta) * sin(theta);
                            count += 1.0;
                        }
                    }
                    FragColor = vec4(PI * sum / count, 1.0);
                }
            )";

// GGX importance sampling over 64 Hammersley points, with N = V.
constexpr std::string_view kPrefilterFragment = R"(
                in vec3 localPosition;
                out vec4 FragColor;
                float RadicalInverse(uint bits)
                {
                    bits = (bits << 16u) | (bits >> 16u);
                    bits = ((bits & 0x55555555u) << 1u) | ((bits & 0xAAAAAAAAu) >> 1u);
                    bits = ((bits & 0x33333333u) << 2u) | ((bits & 0xCCCCCCCCu) >> 2u);
                    bits = ((bits & 0x0F0F0F0Fu) << 4u) | ((bits & 0xF0F0F0F0u) >> 4u);
                    bits = ((bits & 0x00FF00FFu) << 8u) | ((bits & 0xFF00FF00u) >> 8u);
                    return float(bits) * 2.3283064e-10;
                }
                vec3 ImportanceSampleGGX(vec2 xi, vec3 N, float roughness)
                {
                    float a = roughness * roughness;
                    float phi = 2.0 * PI * xi.x;
                    float cosTheta = sqrt((1.0 - xi.y) / (1.0 + (a * a - 1.0) * xi.y));
                    float sinTheta = sqrt(1.0 - cosTheta * cosTheta);
                    vec3 H = vec3(cos(phi) * sinTheta, sin(phi) * sinTheta, cosTheta);
                    vec3 up = abs(N.z) < 0.999 ? vec3(0.0, 0.0, 1.0) : vec3(1.0, 0.0, 0.0);
                    vec3 tangent = normalize(cross(up, N));
                    vec3 bitangent = cross(N, tangent);
                    return normalize(tangent * H.x + bitangent * H.y + N * H.z);
                }
                void main()
                {
                    vec3 N = normalize(localPosition);
                    vec3 V = N;
                    vec3 sum = vec3(0.0);
                    float weight = 0.0;
                    for (uint i = 0u; i < 64u; ++i)
                    {
                        vec2 xi = vec2(float(i) / 64.0, RadicalInverse(i));
                        vec3 H = ImportanceSampleGGX(xi, N, properties.roughness);
                        vec3 L = normalize(2.0 * dot(V, H) * H - V);
                        float NdotL = dot(N, L);
                        if (NdotL > 0.0)
                        {
                            sum += texture(environmentMap, L).rgb * NdotL;
                            weight += NdotL;
                        }
                    }
                    FragColor = vec4(sum / weight, 1.0);
                }
            )";

// fmt::runtime turns off the compile-time check of the template, so a misspelled placeholder or a
// single brace in kHead shows up as a fmt::format_error when the text is built.
std::string shader_text(std::string_view name, std::string_view properties, std::string_view fragment) {
  return fmt::format(fmt::runtime(kHead), fmt::arg("name", name), fmt::arg("properties", properties),
                     fmt::arg("fragment", fragment));
}

// Makes a cube texture with the given number of mip levels and wraps it in a framebuffer without
// depth. draw_faces later picks the face and level to draw into.
std::expected<GpuFrameBuffer, FrameworkError> make_target(GraphicsServer& server, std::string_view name,
                                                          usize size, usize mip_count) {
  GpuTextureDescriptor d;
  d.name = std::string(name);
  d.kind = GpuTextureKind::cube(size);
  d.pixel_kind = PixelKind::RGB8;
  d.mip_count = mip_count;
  d.base_level = 0;
  d.max_level = mip_count;
  auto texture = server.create_texture(d);
  if (!texture) return std::unexpected(texture.error());
  return server.create_frame_buffer(std::nullopt, {Attachment::color(std::move(*texture))});
}

// Bundles what stays the same across faces and levels. It holds references only, so it must not
// outlive the arguments of the render call that builds it. The members are filled by position, so
// their order matters to both callers.
struct FaceDraw {
  GraphicsServer& server;
  GpuFrameBufferTrait& target;
  const GpuTexture& source;
  UniformBufferCache& uniform_buffer_cache;
  const RendererResources& resources;
  const RenderPassContainer& shader;
};

// Every face of `level`, cleared to white and then drawn with the cube around the origin.
std::expected<RenderPassStatistics, FrameworkError> draw_faces(const FaceDraw& in, usize level, usize side,
                                                               const f32* roughness) {
  RenderPassStatistics total;
  // side has to be the edge length of the chosen mip level, not of level 0, or the viewport would
  // not match the attached image.
  const Rect<i32> viewport(0, 0, static_cast<i32>(side), static_cast<i32>(side));
  const ImmutableString wvp("worldViewProjection"), primary("Primary");
  for (u8 f = 0; f < 6; ++f) {
    const auto face = static_cast<CubeMapFace>(f);
    // Comes before clear and run_pass, since both act on whichever face and level is attached at
    // that moment.
    in.target.set_cubemap_face(0, face, level);
    in.target.clear(viewport, Color{255, 255, 255, 255}, std::nullopt, std::nullopt);
    const glm::mat4 m = convolution_face_view_projection(face);
    const GpuResourceBinding environment =
        GpuResourceBinding::texture(in.source, in.resources.linear_clamp_sampler);
    std::expected<DrawCallStatistics, FrameworkError> drawn;
    // A null roughness means a shader without that property, as for irradiance. The group size is
    // a template argument, so the two cases need separate types, and run_pass is called inside
    // each branch while its group and material still exist.
    if (roughness != nullptr) {
      const PropertyGroup<2> group(
          {NamedValue<MaterialPropertyRef>{wvp, {&m}}, {ImmutableString("roughness"), {roughness}}});
      const RenderMaterial<2> material(
          {NamedValue<GpuResourceBinding>{ImmutableString("environmentMap"), environment},
           {ImmutableString("properties"), GpuResourceBinding::property_group(group)}});
      drawn = in.shader.run_pass(primary, in.target, *in.resources.cube, viewport, material, in.server,
                                 in.uniform_buffer_cache, ElementRange::full());
    } else {
      const PropertyGroup<1> group({NamedValue<MaterialPropertyRef>{wvp, {&m}}});
      const RenderMaterial<2> material(
          {NamedValue<GpuResourceBinding>{ImmutableString("environmentMap"), environment},
           {ImmutableString("properties"), GpuResourceBinding::property_group(group)}});
      drawn = in.shader.run_pass(primary, in.target, *in.resources.cube, viewport, material, in.server,
                                 in.uniform_buffer_cache, ElementRange::full());
    }
    // The first failing face ends the loop; faces drawn before it keep their new content, but
    // their statistics are dropped.
    if (!drawn) return std::unexpected(drawn.error());
    total += *drawn;
  }
  return total;
}

}  // namespace ibl_convolution_cpp

// Built on the first call and kept for the life of the program. Index 0 is the prefilter text and
// index 1 the irradiance text, an order ConvolutionShaders::create depends on. The irradiance
// loops take 63 steps of phi and 16 of theta, 1008 samples. The mean of cos times sin over the
// hemisphere angles is about 1/pi, so the factor PI turns a uniformly white environment back into
// roughly 1.
const std::vector<std::string>& convolution_shader_texts() {
  using namespace ibl_convolution_cpp;
  static const std::vector<std::string> texts{
      shader_text("ReflectionCubeMapPrefilter",
                  "(name: \"worldViewProjection\", kind: Matrix4()), (name: \"roughness\", kind: Float())",
                  kPrefilterFragment),
      shader_text("IrradianceShader", "(name: \"worldViewProjection\", kind: Matrix4())",
                  kIrradianceFragment),
  };
  return texts;
}

std::expected<ConvolutionShaders, FrameworkError> ConvolutionShaders::create(GraphicsServer& server) {
  const auto& texts = convolution_shader_texts();
  auto prefilter = RenderPassContainer::from_str(server, texts[0]);
  if (!prefilter) return std::unexpected(prefilter.error());
  auto irradiance = RenderPassContainer::from_str(server, texts[1]);
  if (!irradiance) return std::unexpected(irradiance.error());
  // Irradiance goes first here, the reverse of the text order. Both values have the same type, so
  // swapping them would compile and simply exchange the two shaders.
  return ConvolutionShaders{std::move(*irradiance), std::move(*prefilter)};
}

// Counts the levels down to a single texel: 256 gives 8 + 1 = 9, and 100 gives 6 + 1 = 7 for the
// edges 100, 50, 25, 12, 6, 3, 1. Size 0 returns early because its logarithm is minus infinity,
// which cannot be cast to an integer.
usize specular_mip_count(usize size) {
  if (size == 0) return 0;
  return static_cast<usize>(std::floor(std::log2(static_cast<f32>(size)))) + 1;
}

// Spreads roughness evenly from 0 at level 0 to 1 at the last level; with 9 levels, level 4 gets
// 4/8 = 0.5. Counts of 0 and 1 return early, which avoids both the wrap of mip_count - 1 and a
// division by zero. At roughness 0 the prefilter's half vector equals the normal for each sample,
// so level 0 looks up the source in the unchanged direction.
f32 specular_level_roughness(usize level, usize mip_count) {
  if (mip_count <= 1) return 0.0f;
  return static_cast<f32>(level) / static_cast<f32>(mip_count - 1);
}

// Six square views of 90 degrees from the origin meet at their edges and cover the full sphere.
// The enum value indexes both tables, which run +X, -X, +Y, -Y, +Z, -Z. The up vectors follow the
// cube map face orientation, where images run downwards. The two Y faces use a Z axis as up,
// because an up vector parallel to the view direction would leave lookAt without a basis.
glm::mat4 convolution_face_view_projection(CubeMapFace face) {
  static const glm::vec3 kLook[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  static const glm::vec3 kUp[6] = {{0, -1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}, {0, -1, 0}, {0, -1, 0}};
  const usize i = static_cast<usize>(face);
  return glm::perspectiveRH_NO(glm::radians(90.0f), 1.0f, 0.0125f, 32.0f) *
         glm::lookAtRH(glm::vec3(0.0f), kLook[i], kUp[i]);
}

std::expected<EnvironmentMapIrradianceConvolution, FrameworkError>
EnvironmentMapIrradianceConvolution::create(GraphicsServer& server) {
  // One mip level is enough here, as irradiance does not depend on roughness.
  auto fb = ibl_convolution_cpp::make_target(server, "EnvironmentMapIrradianceConvolution", kSize, 1);
  if (!fb) return std::unexpected(fb.error());
  EnvironmentMapIrradianceConvolution c;
  c.frame_buffer_ = std::move(*fb);
  return c;
}

std::expected<RenderPassStatistics, FrameworkError> EnvironmentMapIrradianceConvolution::render(
    GraphicsServer& server, const GpuTexture& source, UniformBufferCache& uniform_buffer_cache,
    const RendererResources& resources, const ConvolutionShaders& shaders) {
  auto scope = server.begin_scope("EnvironmentMapIrradianceConvolution");
  // Draws level 0 at full size and passes no roughness, which selects the branch of draw_faces
  // whose group holds the matrix alone.
  return ibl_convolution_cpp::draw_faces(
      {server, *frame_buffer_, source, uniform_buffer_cache, resources, shaders.irradiance}, 0, kSize,
      nullptr);
}

std::expected<EnvironmentMapSpecularConvolution, FrameworkError> EnvironmentMapSpecularConvolution::create(
    GraphicsServer& server, usize size) {
  // A request for 0 becomes 1, so there is at least one mip level and a valid texture size. The
  // clamped value is what size_ keeps, and it can differ from the requested one.
  size = std::clamp<usize>(size, 1, kMaxSpecularConvolutionSize);
  const usize mips = specular_mip_count(size);
  auto fb = ibl_convolution_cpp::make_target(server, "EnvironmentMapSpecularConvolution", size, mips);
  if (!fb) return std::unexpected(fb.error());
  EnvironmentMapSpecularConvolution c;
  c.frame_buffer_ = std::move(*fb);
  c.size_ = size;
  c.mip_count_ = mips;
  return c;
}

std::expected<RenderPassStatistics, FrameworkError> EnvironmentMapSpecularConvolution::render(
    GraphicsServer& server, const GpuTexture& source, UniformBufferCache& uniform_buffer_cache,
    const RendererResources& resources, const ConvolutionShaders& shaders) {
  auto scope = server.begin_scope("EnvironmentMapSpecularConvolution");
  RenderPassStatistics total;
  // Shared by the levels below; from one level to the next only the level, its edge length and the
  // roughness change.
  const ibl_convolution_cpp::FaceDraw draw{
      server, *frame_buffer_, source, uniform_buffer_cache, resources, shaders.reflection_cube_map_prefilter};
  for (usize level = 0; level < mip_count_; ++level) {
    const f32 roughness = specular_level_roughness(level, mip_count_);
    // Halves the edge per level, so 256 >> 3 is 32, and the lower bound keeps the viewport at one
    // texel or more. The roughness address points to a loop local, which is enough because
    // draw_faces finishes its draws before returning.
    auto drawn = ibl_convolution_cpp::draw_faces(draw, level, std::max<usize>(size_ >> level, 1), &roughness);
    if (!drawn) return std::unexpected(drawn.error());
    // Sums six face draws per level, which makes 54 for a 256 texel map with 9 levels.
    total += *drawn;
  }
  return total;
}

}  // namespace torvu
