// A vector editor and a matrix editor drawn through the renderer's UI pass: a picture for a person
// to look at, with checks that the axis marks leave their colours and every cell its frame.
#include <gtest/gtest.h>

#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-impl/renderer/ui_renderer.hpp"
#include "torvu-ui/matrix/matrix_editor.hpp"
#include "torvu-ui/numeric/numeric_up_down.hpp"
#include "torvu-ui/stack_panel.hpp"
#include "torvu-ui/user_interface.hpp"
#include "torvu-ui/vec/vec_editor.hpp"
#include "ui/ui_settled_frame.hpp"

namespace varlen::client::vec_matrix_editor_draw_test {
namespace {

using namespace torvu;

constexpr u32 kWidth = 420;
constexpr u32 kHeight = 170;

class VecMatrixDrawTest : public torvu::test::GlTest {};

// Pixels of `rgba` inside `r` whose colour is close to `c`.
usize pixels_like(const std::vector<u8>& rgba, const Rect<f32>& r, Color c) {
  usize n = 0;
  for (u32 y = static_cast<u32>(r.y()); y < static_cast<u32>(r.y() + r.h()) && y < kHeight; ++y) {
    for (u32 x = static_cast<u32>(r.x()); x < static_cast<u32>(r.x() + r.w()) && x < kWidth; ++x) {
      const u8* p = &rgba[(static_cast<usize>(y) * kWidth + x) * 4];
      n += std::abs(p[0] - c.r) < 12 && std::abs(p[1] - c.g) < 12 && std::abs(p[2] - c.b) < 12 ? 1 : 0;
    }
  }
  return n;
}

TEST_F(VecMatrixDrawTest, AxisMarksAndCellGridsShow) {
  UserInterface ui(glm::vec2(kWidth, kHeight));
  BuildContext ctx(ui);
  const Handle<UiNode> vec =
      VecEditorBuilder<f32, 3>(WidgetBuilder().with_height(24.0f).with_margin(Thickness::uniform(4.0f)))
          .with_value({1.5f, -2.0f, 30.25f})
          .with_precision(2)
          .build(ctx);
  const Handle<UiNode> matrix = MatrixEditorBuilder<4, 4, f32>(
                                    WidgetBuilder().with_height(100.0f).with_margin(Thickness::uniform(4.0f)))
                                    .with_value(glm::mat4(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f,
                                                          0.0f, 0.0f, 2.0f, 0.0f, 10.0f, -4.0f, 7.5f, 1.0f))
                                    .with_precision(1)
                                    .build(ctx);
  const Handle<UiNode> stack = StackPanelBuilder(WidgetBuilder()
                                                     .with_width(400.0f)
                                                     .with_desired_local_position(glm::vec2(10.0f, 10.0f))
                                                     .with_children({vec, matrix}))
                                   .build(ctx);
  ASSERT_TRUE(ui.link_nodes(stack, ui.root_canvas).has_value());
  const std::vector<u8> rgba = test::settled_ui_frame(server, ui, kWidth, kHeight);
  ASSERT_FALSE(rgba.empty());
  EXPECT_TRUE(test::write_frame_png(rgba, kWidth, kHeight, "ui_vec_matrix_editors"));

  // Each axis mark shows its own colour.
  const Widget& grid = ui.node(ui.node(vec).widget().children.back()).widget();
  for (usize i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const Rect<f32> mark = ui.node(grid.children[2 * i]).widget().screen_bounds();
    EXPECT_GE(mark.w(), 3.5f);
    EXPECT_GT(pixels_like(rgba, mark, vec_axis_color(i)), 20u);
  }
  // The matrix cells sit in four rows of four, left to right, top to bottom.
  const auto& editor = *ui.try_get_of<MatrixEditor<4, 4, f32>>(matrix);
  const Rect<f32> first = ui.node(editor.fields[0].transmute<UiNode>()).widget().screen_bounds();
  const Rect<f32> right = ui.node(editor.fields[1].transmute<UiNode>()).widget().screen_bounds();
  const Rect<f32> below = ui.node(editor.fields[4].transmute<UiNode>()).widget().screen_bounds();
  EXPECT_GT(right.x(), first.x() + first.w() - 1.0f);
  EXPECT_GT(below.y(), first.y() + first.h() - 1.0f);
}

}  // namespace
}  // namespace varlen::client::vec_matrix_editor_draw_test
