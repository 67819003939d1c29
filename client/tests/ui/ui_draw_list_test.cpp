/*
 * Follows interface output from render data to draw list to pixels, in three tests of growing
 * reach. A hand-written command buffer shows that fill_ui_draw_list keeps each command's data; a
 * live label shows when a glyph page's texture changes; a full grid of controls goes through the
 * renderer and is read back pixel by pixel. With a live interface the order matters: sent messages
 * are polled, an update lays out the result, and only then is the render data turned into a list.
 * Only the last test needs a GL context.
 */
#include "client/ui/ui_draw_list.hpp"

#include <gtest/gtest.h>

#include "torvu-core/log.hpp"
#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-impl/renderer/ui_renderer.hpp"
#include "ui/ui_render_support.hpp"
#include "torvu-texture/texture.hpp"
#include "torvu-ui/border.hpp"
#include "torvu-ui/button.hpp"
#include "torvu-ui/canvas.hpp"
#include "torvu-ui/check_box.hpp"
#include "torvu-ui/decorator.hpp"
#include "torvu-ui/dropdown_list.hpp"
#include "torvu-ui/expander.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/image.hpp"
#include "torvu-ui/image_button.hpp"
#include "torvu-ui/key_binding.hpp"
#include "torvu-ui/nine_patch.hpp"
#include "torvu-ui/path_editor.hpp"
#include "torvu-ui/progress_bar.hpp"
#include "torvu-ui/scroll_bar.hpp"
#include "torvu-ui/scroll_viewer.hpp"
#include "torvu-ui/search_bar.hpp"
#include "torvu-ui/selector.hpp"
#include "torvu-ui/stack_panel.hpp"
#include "torvu-ui/text.hpp"
#include "torvu-ui/text_box.hpp"
#include "torvu-ui/toggle_button.hpp"
#include "torvu-ui/user_interface.hpp"
#include "torvu-ui/uuid_editor.hpp"
#include "torvu-ui/vector_image.hpp"

namespace varlen::client::ui_draw_list_test {
namespace {

using namespace torvu;

constexpr u32 kWidth = 640;
constexpr u32 kHeight = 360;
// The pixel checks tell controls from background by this colour, so a control painted within 2 of
// it in red, green and blue would count as nothing drawn. The panel's colour is far from it in
// every one of those channels.
constexpr Color kBackdrop{24, 32, 64, 255};
constexpr Color kPanel{200, 120, 40, 255};

struct ScreenPicture {
  std::vector<u8> rgba;
  // Pixels are four bytes each, in rows of kWidth: (70, 175) starts at byte (175 * 640 + 70) * 4 =
  // 448280. Nothing is checked here, so x and y must lie inside the frame and `rgba` must not be
  // empty.
  std::array<u8, 4> at(u32 x, u32 y) const {
    const u8* p = &rgba[(static_cast<usize>(y) * kWidth + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
};

// Every control there is, laid out on one screen: a bordered backdrop holding a 3 x 4 grid of
// cells, each cell one or a few controls.
constexpr u32 kColumns = 4;
constexpr u32 kRows = 3;
// Both divisions come out even, giving cells of 160 by 120. The pixel checks find a cell by these
// sizes, so they have to agree with the equal stretch rows and columns of the grid in
// build_screen.
constexpr u32 kCellWidth = kWidth / kColumns;
constexpr u32 kCellHeight = kHeight / kRows;

// Children are built before the node that takes their handles, so the grid and the backdrop come
// last. The order of `cells` does not place anything, since each entry carries its own row and
// column.
void build_screen(UserInterface& ui) {
  BuildContext ctx(ui);
  const auto text = [&](std::string_view s) { return TextBuilder(WidgetBuilder().with_height(20.0f)).with_text(s).build(ctx); };
  // The margin of 6 keeps a strip of backdrop around a cell's controls; the pixel count in the
  // last test skips the same 6 pixels.
  const auto cell = [](usize row, usize column) {
    return WidgetBuilder().with_row(row).with_column(column).with_margin(Thickness::uniform(6.0f));
  };
  const auto stack = [&](usize row, usize column, std::vector<Handle<UiNode>> children) {
    return StackPanelBuilder(cell(row, column).with_children(std::move(children))).build(ctx);
  };
  std::vector<Handle<UiNode>> cells;

  // Buttons and toggles.
  cells.push_back(stack(0, 0, {text("Varlen"),
                               ButtonBuilder(WidgetBuilder().with_width(140.0f).with_height(28.0f)).with_text("Play").build(ctx),
                               ToggleButtonBuilder(WidgetBuilder().with_width(60.0f).with_height(22.0f)).with_toggled(true).build(ctx)}));
  cells.push_back(stack(0, 1, {CheckBoxBuilder(WidgetBuilder().with_width(24.0f).with_height(24.0f)).checked(true).build(ctx),
                               CheckBoxBuilder(WidgetBuilder().with_width(24.0f).with_height(24.0f)).checked(false).build(ctx),
                               ProgressBarBuilder(WidgetBuilder().with_width(140.0f).with_height(18.0f)).with_progress(0.6f).build(ctx)}));
  // Fields.
  cells.push_back(stack(0, 2, {TextBoxBuilder(WidgetBuilder().with_height(26.0f)).with_text("player name").build(ctx),
                               SearchBarBuilder(WidgetBuilder().with_height(24.0f)).with_placeholder_text("search").build(ctx)}));
  // A fixed id rather than a new one keeps the picture the same from run to run.
  cells.push_back(stack(0, 3, {UuidEditorBuilder(WidgetBuilder().with_height(24.0f))
                                   .with_value(Uuid::parse("6c5d2a1e-9b0f-4c37-8d4e-1f2a3b4c5d6e").value())
                                   .build(ctx),
                               KeyBindingEditorBuilder(WidgetBuilder().with_height(24.0f)).with_value(KeyBinding::of(KeyCode::KeyW)).build(ctx),
                               HotKeyEditorBuilder(WidgetBuilder().with_height(24.0f))
                                   .with_value(HotKey::of(KeyCode::KeyS, KeyboardModifiers{.control = true}))
                                   .build(ctx)}));
  // Panels: a canvas placing a panel, a decorator.
  const Handle<UiNode> panel = BorderBuilder(WidgetBuilder().with_width(100.0f).with_height(50.0f)
                                                 .with_desired_local_position({20.0f, 30.0f})
                                                 .with_background(Brush::solid(kPanel)))
                                   .build(ctx);
  // Unlike the other cells this one has no margin, so the panel's position counts from the cell's
  // corner: it covers x 20 to 120 and y 150 to 200 on the screen. A test below probes its middle.
  cells.push_back(CanvasBuilder(WidgetBuilder().with_row(1).with_column(0).with_child(panel)).build(ctx));
  // Row, column and margin go on the border's builder, which the decorator wraps.
  cells.push_back(DecoratorBuilder(BorderBuilder(cell(1, 1).with_child(text("decorated")))).build(ctx));
  // Choosers.
  cells.push_back(stack(1, 2, {SelectorBuilder(WidgetBuilder().with_height(24.0f)).with_items({text("Easy"), text("Hard")}).with_current_item(1).build(ctx),
                               DropdownListBuilder(WidgetBuilder().with_height(24.0f)).with_items({text("Dust"), text("Yard")}).with_selected(0).build(ctx),
                               PathEditorBuilder(WidgetBuilder().with_height(24.0f)).with_path("maps/yard.glb").build(ctx)}));
  // Expanded, so that the content is on the screen along with the header.
  cells.push_back(ExpanderBuilder(cell(1, 3)).with_header(text("Advanced")).with_content(text("hidden options")).with_expanded(true).build(ctx));
  // Scrolling, images.
  ImageButtonBuilder add_button;
  // build_button reads these fields when the cell (2, 1) is put together further down, so they are
  // filled in first.
  add_button.tooltip = "Add";
  add_button.texture = *ADD.get();
  add_button.size = {24.0f, 24.0f};
  std::vector<Handle<UiNode>> lines;
  // Ten lines of 20 make 200, more than the 108 left in the cell after its margins, so the viewer
  // has something to scroll.
  for (int i = 0; i < 10; ++i) lines.push_back(text("line " + std::to_string(i)));
  cells.push_back(ScrollViewerBuilder(cell(2, 0)).with_content(StackPanelBuilder(WidgetBuilder().with_children(std::move(lines))).build(ctx)).build(ctx));
  cells.push_back(stack(2, 1, {ScrollBarBuilder(WidgetBuilder().with_height(20.0f)).with_min(0.0f).with_max(10.0f).with_value(3.0f).build(ctx),
                               ImageBuilder(WidgetBuilder().with_width(32.0f).with_height(32.0f)).with_texture(*CHECK.get()).build(ctx),
                               add_button.build_button(ctx)}));
  // Pictures.
  cells.push_back(stack(2, 2, {VectorImageBuilder(WidgetBuilder().with_height(30.0f))
                                   .with_primitives({Primitive(Primitive::Triangle{{glm::vec2(0, 28), glm::vec2(14, 0), glm::vec2(28, 28)}}),
                                                     Primitive(Primitive::WireCircle{{48, 14}, 12.0f, 2.0f, 24}),
                                                     Primitive(Primitive::RectangleFilled{Rect<f32>(70, 2, 26, 26)})})
                                   .build(ctx),
                               NinePatchBuilder(WidgetBuilder().with_height(60.0f))
                                   .with_texture(*FOLDER_ICON.get())
                                   .with_left_margin(16)
                                   .with_right_margin(16)
                                   .with_top_margin(16)
                                   .with_bottom_margin(16)
                                   .with_texture_region(Rect<u32>(0, 0, 0, 0))  // the whole icon
                                   .build(ctx)}));
  // The barest cell: this one word has to leave more than the 20 sampled pixels that the last test
  // asks of every cell.
  cells.push_back(stack(2, 3, {text("ready")}));

  const Handle<UiNode> grid_node = GridBuilder(WidgetBuilder().with_children(std::move(cells)))
                                       .add_rows(std::vector<GridDimension>(kRows, GridDimension::stretch()))
                                       .add_columns(std::vector<GridDimension>(kColumns, GridDimension::stretch()))
                                       .build(ctx);
  const Handle<UiNode> backdrop = BorderBuilder(WidgetBuilder().with_width(static_cast<f32>(kWidth))
                                                    .with_height(static_cast<f32>(kHeight))
                                                    .with_background(Brush::solid(kBackdrop))
                                                    .with_child(grid_node))
                                      .build(ctx);
  // A failed ASSERT returns from this function only, which is why it returns void; the calling
  // test would carry on.
  ASSERT_TRUE(ui.link_nodes(backdrop, ui.root_canvas).has_value());
}

TEST(UiDrawLists, CommandsKeepTheirGeometryBrushAndRange) {
  RenderData data;
  data.vertex_buffer = {Vertex{{1, 2}, {0, 0}, Color{1, 2, 3, 4}}, Vertex{{5, 6}, {1, 0}, Color{}}, Vertex{{7, 8}, {1, 1}, Color{}}};
  // The second triangle runs backwards, so a change in the order of indices would show.
  data.triangle_buffer = {TriangleDefinition{{0, 1, 2}}, TriangleDefinition{{2, 1, 0}}};
  Command solid;
  solid.brush = Brush::solid(Color{9, 8, 7, 6});
  // Ranges are half open: {0, 1} is the first triangle alone and {1, 2} the second.
  solid.triangles = {0, 1};
  solid.opacity = 0.5f;
  solid.clip_bounds = Rect<f32>(1, 2, 3, 4);
  Command gradient;
  gradient.brush = Brush::linear_gradient({0, 0}, {10, 0}, {GradientPoint{0.0f, Color{255, 0, 0, 255}}, GradientPoint{1.0f, Color{}}});
  gradient.triangles = {1, 2};
  // Only this command gets a clipping geometry, so the test sees the field both absent and
  // present.
  gradient.clipping_geometry = ClippingGeometry{{data.vertex_buffer}, {TriangleDefinition{{0, 1, 2}}}, {}};
  data.command_buffer = {solid, gradient};
  UiDrawList list;
  list.commands.resize(5);  // what was there goes
  fill_ui_draw_list(data, list);
  ASSERT_EQ(list.vertices.size(), 3u);
  EXPECT_EQ(list.vertices[0].pos, glm::vec2(1, 2));
  EXPECT_EQ(list.vertices[0].color, (Color{1, 2, 3, 4}));
  EXPECT_EQ(list.triangles, (std::vector<std::array<u32, 3>>{{0, 1, 2}, {2, 1, 0}}));
  // Two and not seven: the five commands put in beforehand must be replaced, not added to.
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
  // The first run uses 38, a repeat in the same process 39. At a height used before, the
  // characters sent later could already be on the page, and its counter would have no reason to
  // rise.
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
  // Copied out of the command, because the next fill rewrites `list.commands` and `glyphs` may
  // then point at nothing valid.
  const UntypedResource page = *glyphs->texture.texture;
  // Goes back to the texture on each call, so a change made by a fill in between is seen.
  const auto counter = [&] { return Resource<Texture>(page).data_ref()->modifications_counter; };
  const u64 first = counter();
  // Nothing in the interface has changed, so this fill must name the same texture again and leave
  // its counter alone.
  fill_ui_draw_list(ui.render_data(), list);
  usize naming_page = 0;
  for (const UiDrawCommand& c : list.commands) naming_page += c.texture.texture == page ? 1 : 0;
  EXPECT_GT(naming_page, 0u);
  EXPECT_EQ(counter(), first);
  // New characters land on the same page.
  ui.send(label, TextMessage(TextMessage::Text{"xyz XYZ"}));
  // The new text reaches the label only as its message is polled, so this comes before the update
  // and the fill.
  while (ui.poll_message()) {
  }
  ui.update(ui.screen_size, 0.0f);
  fill_ui_draw_list(ui.render_data(), list);
  EXPECT_GT(counter(), first);
}

class UiScreenTest : public torvu::test::GlTest {};

// The whole screen through the renderer's UI pass: a picture for a person to look at, with a few
// checks of what must be there.
TEST_F(UiScreenTest, EveryControlDrawsThroughTheUiPass) {
  UserInterface ui(glm::vec2(kWidth, kHeight));
  build_screen(ui);
  // Handling messages can change widgets after the layout of that round, and only another update
  // shows it; hence several rounds.
  for (int step = 0; step < 3; ++step) {
    ui.update(ui.screen_size, 0.0f);
    while (ui.poll_message()) {
    }
  }
  UiDrawList list;
  fill_ui_draw_list(ui.render_data(), list);
  ASSERT_FALSE(list.commands.empty());

  const ScreenPicture picture{test::render_ui_frame(server, list, kWidth, kHeight)};
  // Must stop the test here, since at() would index into an empty frame.
  ASSERT_FALSE(picture.rgba.empty());
  EXPECT_TRUE(test::write_frame_png(picture.rgba, kWidth, kHeight, "ui_every_control"));

  // The bytes are promoted to int before subtracting, so a negative difference does not wrap. Red
  // 198 passes for the panel's 200 and 203 does not; alpha is not compared.
  const auto near = [](std::array<u8, 4> p, Color c) {
    return std::abs(p[0] - c.r) <= 2 && std::abs(p[1] - c.g) <= 2 && std::abs(p[2] - c.b) <= 2;
  };
  // The backdrop fills the corners; the canvas's panel sits at (20, 30) within its cell.
  EXPECT_TRUE(near(picture.at(2, 2), kBackdrop));
  EXPECT_TRUE(near(picture.at(kWidth - 3, kHeight - 3), kBackdrop));
  // The panel's centre: x is 20 + 100 / 2 = 70, y is 120 + 30 + 50 / 2 = 175.
  EXPECT_TRUE(near(picture.at(70, kCellHeight + 55), kPanel));
  // Every cell's controls leave pixels of their own.
  for (u32 row = 0; row < kRows; ++row)
    for (u32 column = 0; column < kColumns; ++column) {
      usize own = 0;
      // Every second pixel in both directions is sampled inside the margins: 74 by 54 points, or
      // 3996, for a cell, of which at least 21 must differ from the backdrop.
      for (u32 y = row * kCellHeight + 6; y < (row + 1) * kCellHeight - 6; y += 2)
        for (u32 x = column * kCellWidth + 6; x < (column + 1) * kCellWidth - 6; x += 2) own += near(picture.at(x, y), kBackdrop) ? 0 : 1;
      // EXPECT rather than ASSERT, so one run names every bare cell.
      EXPECT_GT(own, 20u) << "row " << row << ", column " << column;
    }
}

}  // namespace
}  // namespace varlen::client::ui_draw_list_test
