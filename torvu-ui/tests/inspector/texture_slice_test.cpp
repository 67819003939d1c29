// Texture slice editing: the handle editor's placement, drags and zoom over a 64 x 32 texture.
#include "inspector/texture_slice_test_support.hpp"

namespace torvu::texture_slice_test {
namespace {

// The region's two handles share (0, 0) because its width and height are 0. The inner handles come
// from the margins: 0 + 3 and 0 + 4 for the first, 0 + 0 - 0 on both axes for the second.
TEST(TextureSliceEditorPlaces, AnEmptyRegionPlacesTheHandlesAtItsCornerAndFramesTheWholeTexture) {
  EditorUi e(slice_of(Rect<u32>(0, 0, 0, 0), 3, 4, 0, 0, texture_64x32()));
  EXPECT_EQ(e.places(), (std::vector<glm::vec2>{{0, 0}, {0, 0}, {3, 4}, {0, 0}}));
  EXPECT_EQ(e.ui.node(e.handle).widget().desired_size, glm::vec2(64.0f, 32.0f));

  DrawingContext ctx;
  e.editor().draw(ctx);
  // The size must be asserted, not just expected, because the next line indexes the buffer.
  ASSERT_EQ(ctx.render_data.command_buffer.size(), 3u);  // the texture, the frame, the margin lines
  // An empty region has nothing to outline, so the frame takes the texture's full 64 x 32 instead.
  const Rect<f32>& frame = ctx.render_data.command_buffer[1].bounds;
  EXPECT_EQ(frame.x(), 0.0f);
  EXPECT_EQ(frame.y(), 0.0f);
  EXPECT_FLOAT_EQ(frame.w(), 64.0f);
  EXPECT_FLOAT_EQ(frame.h(), 32.0f);
}

TEST(TextureSliceEditorPlaces, WithoutATextureNothingIsDrawnAndTheHandlesStillMove) {
  EditorUi e(slice_of(Rect<u32>(2, 3, 10, 20), 1, 2, 3, 4));
  // Inner max is measured back from the region's end: 2 + 10 - 3 = 9 and 3 + 20 - 4 = 19.
  EXPECT_EQ(e.places(), (std::vector<glm::vec2>{{2, 3}, {12, 23}, {3, 5}, {9, 19}}));
  DrawingContext ctx;
  e.editor().draw(ctx);
  EXPECT_TRUE(ctx.render_data.command_buffer.empty());
  e.drag(e.editor().region_max_thumb, glm::vec2(5.0f, 5.0f));
  EXPECT_EQ(numbers(e.editor().slice), "(2, 3, 10, 20) L1 T2 R3 B4");  // no step without a texture
}

TEST(TextureSliceEditorPlaces, SumsBeyondTheU32RangeStopAtItsEnd) {
  // A typed region past the range's end and margins wider than the region.
  EditorUi e(slice_of(Rect<u32>(kMax - 5, 7, 100, 10), 20, 30, 150, 40));
  const f32 end = static_cast<f32>(kMax);
  // As f32 both kMax - 5 and kMax round to 2^32, so they compare equal here. The inner end is the
  // region's start plus what the margin leaves of its size: 100 - 150 and 10 - 40 both count as 0,
  // giving x = kMax - 5 and y = 7.
  EXPECT_EQ(e.places(), (std::vector<glm::vec2>{{static_cast<f32>(kMax - 5), 7}, {end, 17}, {end, 37}, {end, 7}}));
}

TEST(TextureSliceEditorDrags, EachHandleMovesItsCornerWithinTheLimits) {
  struct Case {
    const char* what;
    TextureSlice slice;
    int thumb;  // 0 region min, 1 region max, 2 inner min, 3 inner max
    glm::vec2 offset;
    const char* after;
  };
  const Rect<u32> r(10, 10, 50, 50);
  // Moving the region's first corner keeps its far edge at 60: x stops at 60 with width 0, or at 0
  // with width 60. Its end is held by size alone, to 64 and 32, although the region starts at 10.
  // A margin stops where it meets the opposite one: top at 50 - 8 = 42, bottom at 50 - 12 = 38,
  // right at 50 - 9 = 41. A NaN on one axis leaves that axis alone while the other still moves, 5
  // + 3 = 8.
  const Case cases[] = {
      {"region corner past the right edge", slice_of(r), 0, {1000, 0}, "(60, 10, 0, 50) L0 T0 R0 B0"},
      {"region corner past zero", slice_of(r), 0, {-20, 0}, "(0, 10, 60, 50) L0 T0 R0 B0"},
      {"region end past the texture", slice_of(r), 1, {500, 500}, "(10, 10, 64, 32) L0 T0 R0 B0"},
      {"top margin past the region", slice_of(r, 5, 5, 5, 8), 2, {2, 900}, "(10, 10, 50, 50) L7 T42 R5 B8"},
      {"bottom margin above the top one", slice_of(r, 5, 12, 5, 8), 3, {0, -900},
       "(10, 10, 50, 50) L5 T12 R5 B38"},
      {"right margin past the left one", slice_of(r, 9, 5, 5, 8), 3, {-900, 0}, "(10, 10, 50, 50) L9 T5 R41 B8"},
      // The lowest offset negates to the highest, not back to itself.
      {"lowest offset", slice_of(r, 5, 12, 5, 8), 3, {0, -std::numeric_limits<f32>::infinity()},
       "(10, 10, 50, 50) L5 T12 R5 B38"},
      // A margin above the region size gives a zero difference, never one near 2^32.
      {"top margin above the region", slice_of(r, 5, 70, 5, 8), 3, {0, -10}, "(10, 10, 50, 50) L5 T70 R5 B0"},
      {"NaN offset", slice_of(r, 5, 5, 5, 8), 2, {std::nanf(""), 3}, "(10, 10, 50, 50) L5 T8 R5 B8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TextureSlice slice = c.slice;
    // The table leaves the texture out, and without one a drag changes no numbers, so each case
    // gets it here.
    slice.texture_source = texture_64x32();
    EditorUi e(std::move(slice));
    const TextureSliceEditor& ed = e.editor();
    const Handle<Thumb> thumbs[] = {ed.region_min_thumb, ed.region_max_thumb, ed.slice_min_thumb,
                                    ed.slice_max_thumb};
    e.drag(thumbs[c.thumb], c.offset);
    EXPECT_EQ(numbers(e.editor().slice), c.after);
    EXPECT_TRUE(e.editor().slice.texture_region.is_modified());  // at every step, whichever handle
    // The drag has two steps, yet a single report is expected, carrying the final numbers.
    ASSERT_EQ(e.reported.size(), 1u);
    EXPECT_EQ(numbers(e.reported[0]), c.after);
  }
}

TEST(TextureSliceEditorDrags, OneReportPerDragAtItsEndAndTheHandlesFollowEachStep) {
  EditorUi e(slice_of(Rect<u32>(10, 10, 20, 10), 0, 0, 0, 0, texture_64x32()));
  // Passing false leaves the drag open, so the state between the last step and the release can be
  // checked.
  e.drag(e.editor().region_max_thumb, glm::vec2(6.0f, 4.0f), false);
  EXPECT_TRUE(e.reported.empty());
  EXPECT_TRUE(e.editor().drag_context.has_value());
  // The handle sits at the region's new end: 10 + 20 + 6 = 36 and 10 + 10 + 4 = 24.
  EXPECT_EQ(e.places()[1], glm::vec2(36.0f, 24.0f));
  e.ui.send_message(UiMessage::from_widget(e.editor().region_max_thumb.transmute<UiNode>(),
                                           ThumbMessage(ThumbMessage::DragCompleted{})));
  e.pump();
  ASSERT_EQ(e.reported.size(), 1u);
  EXPECT_EQ(numbers(e.reported[0]), "(10, 10, 26, 14) L0 T0 R0 B0");
  EXPECT_FALSE(e.editor().drag_context.has_value());
  // A request replaces the slice and moves the handles without a report.
  e.ui.send(e.handle, TextureSliceEditorMessage::slice(slice_of(Rect<u32>(1, 2, 3, 4))));
  e.pump();
  // Position plus size of the new region: 1 + 3 = 4 and 2 + 4 = 6.
  EXPECT_EQ(e.places()[1], glm::vec2(4.0f, 6.0f));
  EXPECT_EQ(e.reported.size(), 1u);
}

TEST(TextureSliceEditorZoom, TheWheelZoomsFromOneToTenAndSizesTheHandles) {
  EditorUi e(slice_of(Rect<u32>(0, 0, 10, 10), 0, 0, 0, 0, texture_64x32()));
  const auto wheel = [&](f32 amount) {
    e.ui.send(e.handle, WidgetMessage(WidgetMessage::MouseWheel{glm::vec2(0.0f), amount}));
    e.pump();
  };
  wheel(1.0f);
  EXPECT_FLOAT_EQ(e.editor().scale, 1.1f);
  // Far more steps than the limit needs, even at 0.1 a step, so the exact comparison with 10 below
  // tests the clamp and not a rounded sum.
  for (int i = 0; i < 200; ++i) wheel(1.0f);
  EXPECT_EQ(e.editor().scale, 10.0f);
  // Handles shrink as the view grows so that they keep their size on screen: 8 / 10 = 0.8, and 8
  // again at scale 1.
  EXPECT_FLOAT_EQ(e.ui.node(e.editor().slice_min_thumb).widget().width.get(), 0.8f);
  EXPECT_EQ(e.ui.node(e.handle).widget().layout_transform[0][0], 10.0f);
  // Amounts that are not numbers change nothing.
  for (const f32 bad : {std::nanf(""), std::numeric_limits<f32>::infinity()}) {
    wheel(bad);
    EXPECT_EQ(e.editor().scale, 10.0f);
    EXPECT_FLOAT_EQ(e.ui.node(e.editor().region_max_thumb).widget().height.get(), 0.8f);
  }
  wheel(-1000.0f);
  EXPECT_EQ(e.editor().scale, 1.0f);
  EXPECT_EQ(e.ui.node(e.editor().region_max_thumb).widget().height.get(), 8.0f);
  DrawingContext ctx;
  e.editor().draw(ctx);
  EXPECT_EQ(ctx.render_data.command_buffer.size(), 3u);
}

}  // namespace
}  // namespace torvu::texture_slice_test
