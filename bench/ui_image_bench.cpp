// Images: a frame of 1 000 textured images that are already laid out (what watching their
// textures for a change of size costs each frame), the measure of the same images, and making
// textures from embedded PNG bytes.
#include <benchmark/benchmark.h>

#include <vector>

#include "torvu-ui/image.hpp"
#include "torvu-texture/texture.hpp"
#include "torvu-ui/stack_panel.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu {
namespace ui_image_bench {

struct Images {
  UserInterface ui{glm::vec2(1280.0f, 720.0f)};
  Handle<UiNode> panel;

  Images() {
    const TextureResource texture = *CHECK.get();
    panel = WrapPanelBuilder(WidgetBuilder().with_width(1280.0f)).build(BuildContext(ui));
    for (int i = 0; i < 1000; ++i) {
      const Handle<UiNode> image = ImageBuilder(WidgetBuilder()).with_texture(texture).build(BuildContext(ui));
      (void)ui.link_nodes(image, panel);
    }
    (void)ui.link_nodes(panel, ui.root_canvas);
    for (int i = 0; i < 2; ++i) {
      ui.update(ui.screen_size, 0.016f);
      while (ui.poll_message()) {
      }
    }
  }
};

void BM_ImageFrame1000Settled(benchmark::State& state) {
  Images images;
  for (auto _ : state) {
    images.ui.update(images.ui.screen_size, 0.016f);
    benchmark::DoNotOptimize(images.ui.drawing_context.render_data.command_buffer.size());
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ImageFrame1000Settled);

void BM_ImageMeasure1000(benchmark::State& state) {
  Images images;
  for (auto _ : state) {
    images.ui.node(images.panel).widget().invalidate_layout();
    for (const Handle<UiNode> child : images.ui.node(images.panel).widget().children) {
      images.ui.node(child).widget().invalidate_layout();
    }
    images.ui.update_layout(images.ui.screen_size);
    benchmark::DoNotOptimize(images.ui.node(images.panel).widget().desired_size);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ImageMeasure1000);

void BM_LoadImageShuffleIcon(benchmark::State& state) {
  const std::span<const u8> png = SHUFFLE.png();
  for (auto _ : state) benchmark::DoNotOptimize(load_image(png));
}
BENCHMARK(BM_LoadImageShuffleIcon);

}  // namespace ui_image_bench
}  // namespace torvu
