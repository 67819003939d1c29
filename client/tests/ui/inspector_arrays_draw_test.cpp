// Fixed arrays and texture slices in the inspector, drawn through the renderer's UI pass: an
// inspector with two array rows, and the texture slice window over a 64 x 32 texture. Pictures
// for a person to look at, with checks that the parts draw where they stand.
#include <gtest/gtest.h>

#include <array>

#include "torvu-core/reflect/record.hpp"
#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-impl/renderer/ui_renderer.hpp"
#include "torvu-texture/texture.hpp"
#include "torvu-ui/border.hpp"
#include "torvu-ui/inspector/editors/array.hpp"
#include "torvu-ui/inspector/editors/texture_slice.hpp"
#include "torvu-ui/inspector/mod.hpp"
#include "torvu-ui/thumb.hpp"
#include "torvu-ui/user_interface.hpp"
#include "ui/ui_settled_frame.hpp"

namespace varlen::client::inspector_arrays_draw_test {
namespace {

using namespace torvu;

// Builds two interface scenes over a backdrop of one flat colour, renders each until it has
// settled, writes the picture out and compares the drawn pixels with the layout. Each test links
// its backdrop first and adds its own widgets afterwards, so whatever they draw differs from this
// colour and can be counted inside a widget's screen bounds. Handles to the parts come from the
// inspector context or from the slice window. Bounds are read after the frame is rendered, because
// layout has to run before they mean anything.
constexpr Color kBackdrop{24, 32, 64, 255};

// The two arrays differ in element type and in length, four against three, so the counts checked
// later tell them apart. The test looks the rows up by the field names "weights" and "offsets",
// not by the display names, so renaming a field means changing the lookup too.
struct Rig {
  std::array<u8, 4> weights{10, 20, 30, 40};
  std::array<isize, 3> offsets{-5, 0, 12};
  bool visible = true;
  TORVU_REFLECT(Rig, "draw_test::Rig", "varlen", TORVU_FIELD(weights).display_name("Weights"),
                TORVU_FIELD(offsets).display_name("Offsets"), TORVU_FIELD(visible).display_name("Visible"))
};

class InspectorArraysDrawTest : public torvu::test::GlTest {};

// Fills the whole frame with kBackdrop. It has to be called before the scene's own widgets are
// linked, so that they come after it among the root canvas's children. A failed link is recorded
// as a test failure but does not stop the test, and the handle is returned either way.
Handle<UiNode> backdrop(UserInterface& ui, u32 width, u32 height) {
  const Handle<UiNode> b = BorderBuilder(WidgetBuilder()
                                             .with_width(static_cast<f32>(width))
                                             .with_height(static_cast<f32>(height))
                                             .with_background(Brush::solid(kBackdrop)))
                               .build(BuildContext(ui));
  EXPECT_TRUE(ui.link_nodes(b, ui.root_canvas).has_value());
  return b;
}

TEST_F(InspectorArraysDrawTest, ArrayRowsShowOneFieldPerElement) {
  constexpr u32 kWidth = 420, kHeight = 240;
  UserInterface ui(glm::vec2(kWidth, kHeight));
  backdrop(ui, kWidth, kHeight);
  BuildContext ctx(ui);
  const Rig rig;
  InspectorContext context = InspectorContext::from_object(InspectorContextArgs{
      .object = ReflectRef::of(rig),
      .ctx = ctx,
      .definition_container = PropertyEditorDefinitionContainer::shared_default_editors(),
      .name_column_width = 120.0f});
  // Both handles are taken here because the context is moved into the inspector builder below and
  // must not be read after that. The lookup result is dereferenced at once, so the name has to
  // match a reflected field.
  const Handle<UiNode> weights = context.find_property_editor("weights")->editor;
  const Handle<UiNode> offsets = context.find_property_editor("offsets")->editor;
  const Handle<UiNode> inspector =
      InspectorBuilder(WidgetBuilder().with_width(400.0f).with_desired_local_position(glm::vec2(10.0f, 10.0f)))
          .with_context(std::move(context))
          .build(ctx);
  ASSERT_TRUE(ui.link_nodes(inspector, ui.root_canvas).has_value());

  const std::vector<u8> rgba = test::settled_ui_frame(server, ui, kWidth, kHeight, 4);
  ASSERT_FALSE(rgba.empty());
  EXPECT_TRUE(test::write_frame_png(rgba, kWidth, kHeight, "ui_inspector_arrays"));

  // Each editor is paired with the length of its array in Rig: 4 for weights, 3 for offsets.
  for (const auto& [editor, count] : {std::pair{weights, 4u}, std::pair{offsets, 3u}}) {
    const auto* array = ui.try_get_of<ArrayEditor>(editor);
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->items.size(), count);
    // Starts again at zero for each array, so the first element only has to lie within the frame
    // and each later one is compared with the element before it.
    f32 last_bottom = 0.0f;
    for (const array::Item& item : array->items) {
      const Rect<f32> r = ui.node(item.editor_instance.editor()).widget().screen_bounds();
      EXPECT_GT(test::pixels_unlike(rgba, kWidth, kHeight, r, kBackdrop, 0, 1), 10u);
      EXPECT_GE(r.y(), last_bottom - 0.5f);  // stacked, not overlapping
      // The sum is 53, and it holds for both arrays. Its first term is the x of 10 given to the
      // inspector above, so moving the inspector changes this number as well.
      EXPECT_FLOAT_EQ(r.x(), 10.0f + 1.0f + 42.0f);  // panel, array margin, element indent
      last_bottom = r.y() + r.h();
    }
  }
}

TEST_F(InspectorArraysDrawTest, TheSliceWindowShowsFieldsTextureFrameAndHandles) {
  constexpr u32 kWidth = 760, kHeight = 540;
  UserInterface ui(glm::vec2(kWidth, kHeight));
  backdrop(ui, kWidth, kHeight);
  // An 8-texel checker in two blues, so the texture's extent shows.
  std::vector<u8> pixels(64 * 32 * 4);
  for (u32 y = 0; y < 32; ++y) {
    for (u32 x = 0; x < 64; ++x) {
      // Texel (8, 0) gives 1 + 0, which is odd, so it is light; texel (8, 8) gives 1 + 1, which is
      // even, so it is dark again.
      const bool dark = ((x / 8) + (y / 8)) % 2 == 0;
      // Rows are packed with no padding, four bytes to a texel: texel (8, 1) starts at (1 * 64 +
      // 8) * 4 = 288.
      u8* p = &pixels[(y * 64 + x) * 4];
      p[0] = dark ? 40 : 120;
      p[1] = dark ? 80 : 170;
      p[2] = dark ? 200 : 250;
      p[3] = 255;
    }
  }
  TextureSlice slice;
  // The pixel buffer is moved into the texture and is not to be used afterwards. Its size has to
  // agree with the rectangle and the pixel kind: 64 * 32 * 4 = 8192 bytes.
  slice.texture_source = TextureResource::new_ok(uuid_literal("8f7c1a2e-5d3b-4e9f-a061-2b4c6d8e0f13"),
                                                 ResourceKind::Embedded,
                                                 *Texture::from_bytes(TextureKind::rectangle(64, 32),
                                                                      TexturePixelKind::RGBA8, std::move(pixels)));
  // The region runs from (8, 4) to (56, 28), which leaves 8 texels free at the left and right of
  // the texture and 4 above and below. The margins then take 6 + 10 of its 48 columns and 5 + 7 of
  // its 24 rows, leaving a middle of 32 by 12. All four margins differ, so a swapped pair would
  // show in the picture.
  slice.texture_region = InheritableVariable<Rect<u32>>(Rect<u32>(8, 4, 48, 24));
  slice.left_margin = InheritableVariable<u32>(6);
  slice.right_margin = InheritableVariable<u32>(10);
  slice.top_margin = InheritableVariable<u32>(5);
  slice.bottom_margin = InheritableVariable<u32>(7);
  const Handle<UiNode> window = TextureSliceEditorWindow::build(Handle<UiNode>(), slice, BuildContext(ui));
  ui.send(window, WindowMessage(WindowMessage::Open{WindowAlignment::center(), true, true}));
  const auto* w = ui.try_get_of<TextureSliceEditorWindow>(window);
  // Four notches of zoom, so the texture is large enough to look at.
  for (int i = 0; i < 20; ++i) {
    // The scale expected below depends on the number of these messages and on the amount of 1 in
    // each, so the three have to change together.
    ui.send(w->slice_editor, WidgetMessage(WidgetMessage::MouseWheel{glm::vec2(0.0f), 1.0f}));
  }

  const std::vector<u8> rgba = test::settled_ui_frame(server, ui, kWidth, kHeight, 6);
  ASSERT_FALSE(rgba.empty());
  EXPECT_TRUE(test::write_frame_png(rgba, kWidth, kHeight, "ui_texture_slice_window"));

  const Rect<f32> bounds = ui.node(window).widget().screen_bounds();
  EXPECT_FLOAT_EQ(bounds.w(), 700.0f);
  EXPECT_FLOAT_EQ(bounds.h(), 500.0f);
  // With a width of 700 in a frame of 760 the left edge belongs at 30; one pixel either way is
  // accepted.
  EXPECT_NEAR(bounds.x(), (kWidth - 700.0f) / 2.0f, 1.0f);
  const auto* editor = ui.try_get_of<TextureSliceEditor>(w->slice_editor);
  // At this scale the 64 x 32 texture covers 192 x 96 pixels.
  EXPECT_FLOAT_EQ(editor->scale, 3.0f);
  for (const Handle<Thumb> thumb : {editor->region_min_thumb, editor->region_max_thumb, editor->slice_min_thumb,
                                    editor->slice_max_thumb}) {
    const Rect<f32> r = ui.node(thumb).widget().screen_bounds();
    EXPECT_GT(test::pixels_unlike(rgba, kWidth, kHeight, r, kBackdrop, 0, 1), 2u);
  }
  EXPECT_GT(test::pixels_unlike(rgba, kWidth, kHeight, ui.node(w->left_margin).widget().screen_bounds(), kBackdrop,
                                0, 1),
            10u);
}

}  // namespace
}  // namespace varlen::client::inspector_arrays_draw_test
