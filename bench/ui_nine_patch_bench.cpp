// Drawing a full-screen nine-patch frame: stretched (nine quads) and tiled with 16-texel tiles
// (about 8 000 quads on a 1920 x 1080 frame), per draw.
#include <benchmark/benchmark.h>

#include <vector>

#include "torvu-texture/texture.hpp"
#include "torvu-ui/draw.hpp"
#include "torvu-ui/nine_patch.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu {
namespace ui_nine_patch_bench {

// Builds one frame-sized nine-patch, lays it out once, then times only the filling of the drawing
// context with its geometry, in the stretch mode picked by the benchmark argument.
void BM_NinePatchDraw(benchmark::State& state) {
  const StretchMode mode = state.range(0) == 0 ? StretchMode::Stretch : StretchMode::Tile;
  UserInterface ui(glm::vec2(1920.0f, 1080.0f));
  // Four bytes a texel, 48 * 48 * 4 = 9216 in all. Margins of 16 on both sides leave a 16-texel
  // middle, the tile size: 1888 / 16 = 118 columns by 1048 / 16 = 65.5, so 66 rows.
  std::optional<Texture> data =
      Texture::from_bytes(TextureKind::rectangle(48, 48), TexturePixelKind::RGBA8, std::vector<u8>(48 * 48 * 4, 200));
  const Handle<UiNode> patch = NinePatchBuilder(WidgetBuilder().with_width(1920.0f).with_height(1080.0f))
                                   .with_texture(Resource<Texture>::new_embedded(std::move(*data)))
                                   .with_texture_region(Rect<u32>(0, 0, 0, 0))
                                   .with_left_margin(16)
                                   .with_right_margin(16)
                                   .with_top_margin(16)
                                   .with_bottom_margin(16)
                                   .with_stretch_mode(mode)
                                   .build(BuildContext(ui));
  (void)ui.link_nodes(patch, ui.root_canvas);
  // Layout has to run before the first draw, which needs the patch's final size.
  ui.update(ui.screen_size, 0.0f);
  DrawingContext ctx;
  for (auto _ : state) {
    // Without this the geometry of earlier rounds would pile up in the context.
    ctx.clear();
    ui.node(patch)->draw(ctx);
    benchmark::DoNotOptimize(ctx.render_data.vertex_buffer.data());
  }
  state.SetLabel(mode == StretchMode::Stretch ? "stretch" : "tile");
}
BENCHMARK(BM_NinePatchDraw)->Arg(0)->Arg(1);

}  // namespace ui_nine_patch_bench
}  // namespace torvu
