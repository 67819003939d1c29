// The UI pass: one user interface of 2 000 rectangle commands (solid and gradient brushes, every
// tenth clipped by a stencil mask) drawn over a 640x360 frame on llvmpipe, blocks, uploads and
// draws included.
#include <benchmark/benchmark.h>

#include "torvu-core/log.hpp"
#include "renderer_bench_support.hpp"
#include "torvu-impl/renderer/renderer.hpp"
#include "torvu-material/built_in_material.hpp"

namespace torvu::renderer_ui_bench {
namespace {

// Lays `count` quads on a grid of 50 columns, 12 by 9 apart, with a gap of one between neighbours.
// At 2 000 the last one (column 49, row 39) ends at 599 by 359, so none is cut by `clip_bounds`.
UiDrawList make_rectangles(usize count) {
  UiDrawList list;
  const UntypedResource material = standard_widget_material().resource.untyped;
  for (usize i = 0; i < count; ++i) {
    const Rect<f32> r(static_cast<f32>(i % 50) * 12.0f, static_cast<f32>(i / 50) * 9.0f, 11.0f, 8.0f);
    UiDrawCommand c;
    c.triangles_start = list.triangles.size();
    // Triangle indices count from the start of the whole list, so the base is read before this
    // quad's corners go in: rectangle 3 gets (12, 13, 14) and (12, 14, 15).
    const u32 first = static_cast<u32>(list.vertices.size());
    for (glm::vec2 p : {r.position, r.position + glm::vec2(r.w(), 0), r.position + r.size,
                        r.position + glm::vec2(0, r.h())})
      list.vertices.push_back(UiVertex{p, {0, 0}, Color{255, 255, 255, 255}});
    list.triangles.push_back({first, first + 1, first + 2});
    list.triangles.push_back({first, first + 2, first + 3});
    c.triangles_end = list.triangles.size();
    c.bounds = r;
    c.clip_bounds = Rect<f32>(0, 0, 640, 360);
    c.material = material;
    c.brush = i % 2 == 0 ? UiBrush::solid(Color{200, 100, 50, 255})
                         : UiBrush::linear_gradient({0, 0}, {1, 1}, {{0, Color{255, 0, 0, 255}}, {1, Color{0, 0, 255, 255}}});
    // Multiples of ten are even, so the clipped commands all have the solid brush.
    if (i % 10 == 0) {
      UiClippingGeometry g;
      // Copies the four corners just pushed, so the mask has its own vertices and indexes them
      // from 0, not from `first`; its one triangle covers half the rectangle.
      g.vertices = {list.vertices.end() - 4, list.vertices.end()};
      g.triangles = {{0, 1, 2}};
      c.clipping_geometry = std::move(g);
    }
    list.commands.push_back(std::move(c));
  }
  return list;
}

void BM_RendererUi2000Commands(benchmark::State& state) {
  auto bench = renderer_bench::make_bench_renderer(state);
  if (!bench) return;
  auto& server = bench->server;
  auto& renderer = bench->renderer;
  auto color = server->create_2d_render_target("Screen", PixelKind::RGBA8, 640, 360).value();
  auto depth = server->create_2d_render_target("ScreenDepth", PixelKind::D24S8, 640, 360).value();
  renderer->set_back_buffer(server->create_frame_buffer(Attachment::depth_stencil(depth), {Attachment::color(color)}).value());
  const UiDrawList list = make_rectangles(2000);
  // Holds pointers to `list`, which has to outlive the loop.
  const UiRenderRequest request{&list, &list, std::nullopt, {}};
  Pool<Scene> scenes;
  for (auto _ : state) {
    (void)renderer->render_frame(scenes, 0.0f, false, std::span(&request, 1));
    // Waits for the GPU, so that an iteration's time includes the drawing and not just its
    // submission.
    server->finish();
  }
  state.counters["draws"] = static_cast<double>(renderer->statistics().geometry.draw_calls);
}
BENCHMARK(BM_RendererUi2000Commands)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace torvu::renderer_ui_bench
