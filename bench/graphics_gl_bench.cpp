// The OpenGL server's own cost: draws whose state is already in place, with the calls counted
// and not sent to the driver; and the std140 writer on the largest block the renderer builds.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "torvu-core/log.hpp"
#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-graphics-gl/gl_recorder.hpp"
#include "torvu-graphics/uniform.hpp"

namespace torvu {
namespace {

// Measures two CPU costs of the renderer: repeating a draw whose GL state is already set, and
// packing a full block of bone matrices into std140 layout. The draw benchmark builds a complete
// small scene on a real context and draws it once for real, so that the state is in place. Only
// then does it attach a recorder that stops forwarding calls, and it repeats the identical draw.
// The recorder's counts then show whether anything beyond the expected calls was issued.
constexpr std::string_view kVertex = R"(
layout(location = 0) in vec2 position;
void main() { gl_Position = vec4(position, 0.0, 1.0); })";
// `properties.tint` and `diffuse` are not declared here; they come from the resource definitions
// given to create_program, whose names must match these.
constexpr std::string_view kFragment = R"(
out vec4 color;
void main() { color = properties.tint * texture(diffuse, vec2(0.5)); })";

void BM_GlServerUnchangedDraws(benchmark::State& state) {
  Log::set_level_enabled(LogLevel::Info, false);
  auto context = test::EglTestContext::create(test::requested_gl_kind());
  if (!context) {
    state.SkipWithError("no EGL context");
    return;
  }
  auto server = (*context)->make_server(false);
  static const std::array<f32, 8> positions{-1, -1, 1, -1, 1, 1, -1, 1};
  static const std::array<TriangleIndices, 2> triangles{{{0, 1, 2}, {0, 2, 3}}};
  GpuGeometryBufferDescriptor d;
  d.name = "Quad";
  d.elements = ElementsDescriptor::triangles(triangles);
  VertexBufferDescriptor vb;
  vb.attributes = {AttributeDescriptor{0, AttributeKind::Float, 2, false, 0}};
  // Two f32 per vertex, so the 32 bytes of positions hold the quad's four corners.
  vb.element_size = 8;
  vb.data = std::span<const u8>(reinterpret_cast<const u8*>(positions.data()), sizeof(positions));
  d.buffers.push_back(vb);
  auto quad = server->create_geometry_buffer(d).value();
  ShaderResourceDefinition group;
  group.name = ImmutableString("properties");
  group.kind = ShaderResourceKind::PropertyGroup{
      {ShaderProperty{ImmutableString("tint"), ShaderPropertyKind::Vector4{glm::vec4(1.0f)}}}};
  ShaderResourceDefinition texture;
  texture.name = ImmutableString("diffuse");
  texture.kind = ShaderResourceKind::Texture{SamplerKind::Sampler2D, SamplerFallback::White};
  const std::vector<ShaderResourceDefinition> resources{group, texture};
  auto program = server->create_program("Bench", kVertex, 0, kFragment, 0, resources).value();
  auto target = server->create_2d_render_target("Color", PixelKind::RGBA8, 64, 64).value();
  auto depth = server->create_2d_render_target("Depth", PixelKind::D24S8, 64, 64).value();
  auto fb = server->create_frame_buffer(Attachment::depth_stencil(depth), {Attachment::color(target)}).value();
  auto diffuse = server->create_2d_render_target("Diffuse", PixelKind::RGBA8, 4, 4).value();
  auto sampler = server->create_sampler(GpuSamplerDescriptor{}).value();
  auto uniforms = server->create_buffer(GpuBufferDescriptor{"U", 256, BufferKind::Uniform, BufferUsage::DynamicDraw}).value();
  // The 16 bytes bound are the single vec4 `tint`, the only member of the property group.
  const std::array<ResourceBinding, 2> bindings{ResourceBinding::buffer_range(*uniforms, 0, 0, 16),
                                                ResourceBinding::texture(*diffuse, *sampler, 0)};
  const std::array<ResourceBindGroup, 1> groups{ResourceBindGroup{bindings}};
  DrawParameters params;
  params.blend = BlendParameters{};
  params.stencil_test = StencilFunc{};
  const Rect<i32> viewport(0, 0, 64, 64);
  (void)fb->draw(*quad, viewport, *program, params, groups, ElementRange::full());

  // Created after the first draw, so the calls that set up the state are not counted. Being
  // declared last, it is also destroyed before the frame buffer and the server it refers to.
  GlCallRecorder recorder(*server);
  recorder.set_forwarding(false);
  for (auto _ : state) {
    auto stats = fb->draw(*quad, viewport, *program, params, groups, ElementRange::full());
    benchmark::DoNotOptimize(stats);
  }
  // What a cached draw still issues: one buffer range, one sampler and the draw itself.
  const usize per_draw = recorder.total() / static_cast<usize>(state.iterations());
  // The division drops any remainder: 30005 calls over 10000 draws would still show 3. The next
  // counter makes such strays visible.
  state.counters["gl_calls_per_draw"] = static_cast<double>(per_draw);
  // A total for the whole run, not per draw. With three expected calls in each of 10000 draws it
  // is 30000 - 3 * 10000 = 0, and any other GL call raises it.
  state.counters["state_calls"] = static_cast<double>(recorder.total() - recorder.count("glBindBufferRange") -
                                                      recorder.count("glBindSampler") -
                                                      recorder.count("glDrawElements"));
}
// A fixed count keeps the run's call totals comparable from one run to the next.
BENCHMARK(BM_GlServerUnchangedDraws)->Iterations(10000);

// 255 matrices of 64 bytes fill the 16320 bytes of storage exactly, so the bone count, the maximum
// passed to the push and the storage size have to change together. The buffer is made anew in each
// iteration, so its construction is timed as well.
void BM_Std140BoneBlock(benchmark::State& state) {
  std::vector<glm::mat4> bones(255, glm::mat4(1.0f));
  for (auto _ : state) {
    UniformBuffer<StaticUniformStorage<16320>> buffer;
    buffer.push_slice_with_max_size(bones, 255);
    auto block = buffer.finish();
    benchmark::DoNotOptimize(block);
  }
}
BENCHMARK(BM_Std140BoneBlock);

}  // namespace
}  // namespace torvu
