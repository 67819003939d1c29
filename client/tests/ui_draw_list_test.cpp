/*
 * Checks that fill_ui_draw_list carries the UI library's render data over into a draw list without
 * loss. One test fills hand-made RenderData and compares fields, one watches a glyph page's
 * texture across repeated fills, and one draws a whole screen and samples its pixels. The two that
 * use a live interface depend on order: nodes are linked to the root canvas, the interface is
 * updated, and only then is render_data read into the list. A fill replaces what the list held, so
 * one list can serve several frames.
 */
#include "client/ui_draw_list.hpp"

#include <gtest/gtest.h>

#include "torvu-core/log.hpp"
#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-impl/renderer/ui_renderer.hpp"
#include "ui_render_support.hpp"
#include "torvu-ui/border.hpp"
#include "torvu-ui/button.hpp"
#include "torvu-ui/canvas.hpp"
#include "torvu-ui/check_box.hpp"
#include "torvu-ui/decorator.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/progress_bar.hpp"
#include "torvu-ui/stack_panel.hpp"
#include "torvu-ui/text.hpp"
#include "torvu-ui/text_box.hpp"
#include "torvu-ui/toggle_button.hpp"
#include "torvu-ui/user_interface.hpp"

namespace varlen::client::ui_draw_list_test {
namespace {

using namespace torvu;

// The interface's screen and the rendered picture share this size, so a layout position can be
// sampled directly as a pixel.
constexpr u32 kWidth = 640;
constexpr u32 kHeight = 360;
// The backdrop and panel colours differ by 176, 88 and 24 in their channels, far past the
// tolerance of 2 used below, so no pixel can count as both.
constexpr Color kBackdrop{24, 32, 64, 255};
constexpr Color kPanel{200, 120, 40, 255};

// Rows are tightly packed, four bytes a pixel, with y growing downwards. at() does no range check,
// so an empty picture has to be ruled out first.
struct ScreenPicture {
  std::vector<u8> rgba;
  std::array<u8, 4> at(u32 x, u32 y) const {
    // The row is widened before the multiplication. For example, at(2, 2) starts at byte (2 * 640
    // + 2) * 4 = 5128.
    const u8* p = &rgba[(static_cast<usize>(y) * kWidth + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
};

// Every control there is, laid out on one screen: a bordered backdrop holding a 2 x 3 grid of
// stack panels, a canvas and a decorator.
void build_screen(UserInterface& ui) {
  // One context serves all the builders. Children are built before their parents, because a parent
  // takes the finished handles.
  BuildContext ctx(ui);
  const auto text = [&](std::string_view s) { return TextBuilder(WidgetBuilder().with_height(24.0f)).with_text(s).build(ctx); };
  const Handle<UiNode> title = text("Varlen");
  const Handle<UiNode> play = ButtonBuilder(WidgetBuilder().with_width(160.0f).with_height(32.0f)).with_text("Play").build(ctx);
  const Handle<UiNode> toggle = ToggleButtonBuilder(WidgetBuilder().with_width(60.0f).with_height(24.0f)).with_toggled(true).build(ctx);
  // The row and column are meant for the grid built further down; the stack panel's own children
  // need none.
  const Handle<UiNode> menu = StackPanelBuilder(WidgetBuilder().with_row(0).with_column(0).with_margin(Thickness::uniform(8.0f))
                                                    .with_children({title, play, toggle}))
                                  .build(ctx);
  // Both states of the check box are shown, since each draws differently.
  const Handle<UiNode> check = CheckBoxBuilder(WidgetBuilder().with_width(24.0f).with_height(24.0f)).checked(true).build(ctx);
  const Handle<UiNode> unchecked = CheckBoxBuilder(WidgetBuilder().with_width(24.0f).with_height(24.0f)).checked(false).build(ctx);
  const Handle<UiNode> progress =
      ProgressBarBuilder(WidgetBuilder().with_width(180.0f).with_height(20.0f)).with_progress(0.6f).build(ctx);
  const Handle<UiNode> options = StackPanelBuilder(WidgetBuilder().with_row(0).with_column(1).with_margin(Thickness::uniform(8.0f))
                                                       .with_children({check, unchecked, progress}))
                                     .build(ctx);
  const Handle<UiNode> name = TextBoxBuilder(WidgetBuilder().with_row(0).with_column(2).with_width(180.0f).with_height(32.0f)
                                                 .with_margin(Thickness::uniform(8.0f)))
                                  .with_text("player name")
                                  .build(ctx);
  // The canvas cell starts at (0, 180), so this panel covers x from 20 to 140 and y from 210 to
  // 270. The pixel test samples its centre, (80, 240); moving or resizing the panel means moving
  // that sample.
  const Handle<UiNode> panel = BorderBuilder(WidgetBuilder().with_width(120.0f).with_height(60.0f)
                                                 .with_desired_local_position({20.0f, 30.0f})
                                                 .with_background(Brush::solid(kPanel)))
                                   .build(ctx);
  const Handle<UiNode> canvas = CanvasBuilder(WidgetBuilder().with_row(1).with_column(0).with_child(panel)).build(ctx);
  const Handle<UiNode> decorated =
      DecoratorBuilder(BorderBuilder(WidgetBuilder().with_row(1).with_column(1).with_margin(Thickness::uniform(16.0f))))
          .build(ctx);
  const Handle<UiNode> footer = text("ready");
  const Handle<UiNode> status = StackPanelBuilder(WidgetBuilder().with_row(1).with_column(2).with_margin(Thickness::uniform(8.0f))
                                                      .with_child(footer))
                                    .build(ctx);
  // Six children fill the six cells. Stretching splits 640 x 360 into columns of about 213 and
  // rows of 180, which the pixel test relies on for its cell bounds.
  const Handle<UiNode> grid =
      GridBuilder(WidgetBuilder().with_children({menu, options, name, canvas, decorated, status}))
          .add_rows({GridDimension::stretch(), GridDimension::stretch()})
          .add_columns({GridDimension::stretch(), GridDimension::stretch(), GridDimension::stretch()})
          .build(ctx);
  // Sized to the screen explicitly, so that the corner samples land on its brush.
  const Handle<UiNode> backdrop = BorderBuilder(WidgetBuilder().with_width(static_cast<f32>(kWidth))
                                                    .with_height(static_cast<f32>(kHeight))
                                                    .with_background(Brush::solid(kBackdrop))
                                                    .with_child(grid))
                                      .build(ctx);
  // The assertion returns from this function only, which is why the function must return void; the
  // calling test goes on to its own checks.
  ASSERT_TRUE(ui.link_nodes(backdrop, ui.root_canvas).has_value());
}

// The ranges are start and end, not start and count: {0, 1} is the first triangle and {1, 2} the
// second. Read as start and count, {1, 2} would run past the two triangles there are.
TEST(UiDrawLists, CommandsKeepTheirGeometryBrushAndRange) {
  RenderData data;
  data.vertex_buffer = {Vertex{{1, 2}, {0, 0}, Color{1, 2, 3, 4}}, Vertex{{5, 6}, {1, 0}, Color{}}, Vertex{{7, 8}, {1, 1}, Color{}}};
  data.triangle_buffer = {TriangleDefinition{{0, 1, 2}}, TriangleDefinition{{2, 1, 0}}};
  Command solid;
  solid.brush = Brush::solid(Color{9, 8, 7, 6});
  solid.triangles = {0, 1};
  solid.opacity = 0.5f;
  solid.clip_bounds = Rect<f32>(1, 2, 3, 4);
  Command gradient;
  gradient.brush = Brush::linear_gradient({0, 0}, {10, 0}, {GradientPoint{0.0f, Color{255, 0, 0, 255}}, GradientPoint{1.0f, Color{}}});
  gradient.triangles = {1, 2};
  // The clip shape has a triangle list of its own with one entry, so the size of 1 expected later
  // cannot come from the two triangles of the main buffer. The other command has no clip shape,
  // which covers the empty case.
  gradient.clipping_geometry = ClippingGeometry{{data.vertex_buffer}, {TriangleDefinition{{0, 1, 2}}}, {}};
  data.command_buffer = {solid, gradient};
  UiDrawList list;
  list.commands.resize(5);  // what was there goes
  fill_ui_draw_list(data, list);
  ASSERT_EQ(list.vertices.size(), 3u);
  EXPECT_EQ(list.vertices[0].pos, glm::vec2(1, 2));
  EXPECT_EQ(list.vertices[0].color, (Color{1, 2, 3, 4}));
  EXPECT_EQ(list.triangles, (std::vector<std::array<u32, 3>>{{0, 1, 2}, {2, 1, 0}}));
  // Appending to the five entries already there would give seven.
  ASSERT_EQ(list.commands.size(), 2u);
  EXPECT_EQ(list.commands[0].brush.kind, UiBrush::Kind::Solid);
  EXPECT_EQ(list.commands[0].brush.color, (Color{9, 8, 7, 6}));
  EXPECT_EQ(list.commands[0].triangles_end, 1u);
  EXPECT_EQ(list.commands[0].opacity, 0.5f);
  EXPECT_EQ(list.commands[0].clip_bounds, Rect<f32>(1, 2, 3, 4));
  EXPECT_FALSE(list.commands[0].clipping_geometry.has_value());
  EXPECT_EQ(list.commands[1].brush.kind, UiBrush::Kind::LinearGradient);
  ASSERT_EQ(list.commands[1].brush.stops.size(), 2u);
  EXPECT_EQ(list.commands[1].brush.end, glm::vec2(10, 0));
  EXPECT_EQ(list.commands[1].triangles_start, 1u);
  ASSERT_TRUE(list.commands[1].clipping_geometry.has_value());
  EXPECT_EQ(list.commands[1].clipping_geometry->triangles.size(), 1u);
}

// Glyph commands name their atlas page; a page that took new glyphs is uploaded again.
TEST(UiDrawLists, GlyphPagesAreMadeOnceAndRefreshedWhenTheyChange) {
  // Atlases are shared by the process: a height no earlier run used starts an empty page.
  static f32 height = 37.0f;
  // The first run uses 38; a repetition within the same process goes on to 39, 40 and so on.
  height += 1.0f;
  UserInterface ui(glm::vec2(kWidth, kHeight));
  const Handle<UiNode> label =
      TextBuilder(WidgetBuilder()).with_text("abc").with_font_size(StyledProperty<f32>(height)).build(BuildContext(ui));
  ASSERT_TRUE(ui.link_nodes(label, ui.root_canvas).has_value());
  ui.update(ui.screen_size, 0.0f);
  UiDrawList list;
  fill_ui_draw_list(ui.render_data(), list);
  const UiDrawCommand* glyphs = nullptr;
  for (const UiDrawCommand& c : list.commands)
    if (c.texture.kind == UiCommandTexture::Kind::Font) glyphs = &c;
  ASSERT_NE(glyphs, nullptr);
  ASSERT_TRUE(glyphs->texture.texture.has_value());
  // Copied out, because `glyphs` points into list.commands and the next fill replaces those
  // elements.
  const UntypedResource page = *glyphs->texture.texture;
  // Looks the texture up again on each call, so it reports the present count and not the one at
  // the time of its definition.
  const auto counter = [&] { return Resource<Texture>(page).data_ref()->modifications_counter; };
  const u64 first = counter();
  // The interface has not changed since the last fill, so the page must keep both its identity and
  // its modification count.
  fill_ui_draw_list(ui.render_data(), list);
  usize naming_page = 0;
  // Were a new texture made for each fill, no command would name the earlier page and the count
  // would stay 0.
  for (const UiDrawCommand& c : list.commands) naming_page += c.texture.texture == page ? 1 : 0;
  EXPECT_GT(naming_page, 0u);
  EXPECT_EQ(counter(), first);
  // New characters land on the same page.
  ui.send(label, TextMessage(TextMessage::Text{"xyz XYZ"}));
  // The new text travels as a queued message, so the queue is drained before the update that lays
  // the label out again.
  while (ui.poll_message()) {
  }
  ui.update(ui.screen_size, 0.0f);
  fill_ui_draw_list(ui.render_data(), list);
  // None of the letters in "xyz XYZ" occurs in "abc", so the page has to take new glyphs at this
  // font size.
  EXPECT_GT(counter(), first);
}

// The base fixture supplies `server`, which the UI pass draws with.
class UiScreenTest : public torvu::test::GlTest {};

// The whole screen through the renderer's UI pass: a picture for a person to look at, with a few
// checks of what must be there.
TEST_F(UiScreenTest, EveryControlDrawsThroughTheUiPass) {
  UserInterface ui(glm::vec2(kWidth, kHeight));
  build_screen(ui);
  // Messages handled after one update can change what the next one lays out, so a few rounds let
  // the screen settle before it is read.
  for (int step = 0; step < 3; ++step) {
    ui.update(ui.screen_size, 0.0f);
    while (ui.poll_message()) {
    }
  }
  UiDrawList list;
  fill_ui_draw_list(ui.render_data(), list);
  ASSERT_FALSE(list.commands.empty());

  const ScreenPicture picture{test::render_ui_frame(server, list, kWidth, kHeight)};
  // Must stop the test on failure, since at() would index into an empty vector.
  ASSERT_FALSE(picture.rgba.empty());
  EXPECT_TRUE(test::write_frame_png(picture.rgba, kWidth, kHeight, "ui_every_control"));

  // The bytes are promoted to int before the subtraction, so a negative difference is not wrapped.
  // Alpha is ignored. A backdrop red of 24 accepts 22 to 26.
  const auto near = [](std::array<u8, 4> p, Color c) {
    return std::abs(p[0] - c.r) <= 2 && std::abs(p[1] - c.g) <= 2 && std::abs(p[2] - c.b) <= 2;
  };
  // The backdrop fills the corners; the canvas's panel sits at (20, 30) within the lower-left cell.
  EXPECT_TRUE(near(picture.at(2, 2), kBackdrop));
  EXPECT_TRUE(near(picture.at(kWidth - 3, kHeight - 3), kBackdrop));
  EXPECT_TRUE(near(picture.at(80, kHeight / 2 + 60), kPanel));
  // Text, buttons, boxes and bars leave pixels of their own in each upper cell.
  for (u32 cell = 0; cell < 3; ++cell) {
    // Counts samples that are not backdrop, taking every second pixel and staying 8 pixels inside
    // the cell. For cell 0, x runs from 8 to 204 and y from 8 to 170, about 8100 samples, so the
    // threshold of 20 only tells a drawn cell from a blank one.
    usize own = 0;
    for (u32 y = 8; y < kHeight / 2 - 8; y += 2)
      for (u32 x = cell * kWidth / 3 + 8; x < (cell + 1) * kWidth / 3 - 8; x += 2) own += near(picture.at(x, y), kBackdrop) ? 0 : 1;
    EXPECT_GT(own, 20u) << "cell " << cell;
  }
}

}  // namespace
}  // namespace varlen::client::ui_draw_list_test
