// Numeric fields drawn through the renderer's UI pass: a picture for a person to look at, with a
// few checks that the frame, the text and the arrows leave their pixels.
#include <gtest/gtest.h>

#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-impl/renderer/ui_renderer.hpp"
#include "torvu-ui/numeric/numeric_up_down.hpp"
#include "torvu-ui/stack_panel.hpp"
#include "torvu-ui/text.hpp"
#include "torvu-ui/user_interface.hpp"
#include "ui/ui_settled_frame.hpp"

namespace varlen::client::numeric_up_down_draw_test {
namespace {

using namespace torvu;

constexpr u32 kWidth = 240;
constexpr u32 kHeight = 150;

class NumericDrawTest : public torvu::test::GlTest {};

TEST_F(NumericDrawTest, FieldsShowTheirTextFrameAndArrows) {
  UserInterface ui(glm::vec2(kWidth, kHeight));
  BuildContext ctx(ui);
  const auto row = [] {
    return WidgetBuilder().with_width(160.0f).with_height(24.0f).with_margin(Thickness::uniform(5.0f));
  };
  const Handle<UiNode> first =
      NumericUpDownBuilder<f32>(row()).with_value(1.5f).with_precision(2).build(ctx).transmute<UiNode>();
  const Handle<UiNode> stack =
      StackPanelBuilder(
          WidgetBuilder()
              .with_desired_local_position(glm::vec2(10.0f, 10.0f))
              .with_children({
                  first,
                  NumericUpDownBuilder<i32>(row()).with_value(-42).build(ctx).transmute<UiNode>(),
                  NumericUpDownBuilder<f64>(row()).with_value(std::nan("")).build(ctx).transmute<UiNode>(),
                  NumericUpDownBuilder<u8>(row())
                      .with_value(200)
                      .with_editable(false)
                      .build(ctx)
                      .transmute<UiNode>(),
              }))
          .build(ctx);
  ASSERT_TRUE(ui.link_nodes(stack, ui.root_canvas).has_value());
  const std::vector<u8> rgba = test::settled_ui_frame(server, ui, kWidth, kHeight);
  ASSERT_FALSE(rgba.empty());
  EXPECT_TRUE(test::write_frame_png(rgba, kWidth, kHeight, "ui_numeric_up_down"));

  // The first field's box: pixels brighter than its frame line (text, arrows) on a dark ground.
  const Rect<f32> bounds = ui.node(first).widget().screen_bounds();
  usize lit = 0;
  usize ground = 0;
  for (u32 y = static_cast<u32>(bounds.y()) + 3; y < static_cast<u32>(bounds.y() + bounds.h()) - 3; ++y) {
    for (u32 x = static_cast<u32>(bounds.x()) + 3; x < static_cast<u32>(bounds.x() + bounds.w()) - 3; ++x) {
      const u8* p = &rgba[(static_cast<usize>(y) * kWidth + x) * 4];
      const int sum = p[0] + p[1] + p[2];
      lit += sum > 250 ? 1 : 0;
      ground += sum > 0 && sum < 200 ? 1 : 0;
    }
  }
  EXPECT_GT(lit, 20u);
  EXPECT_GT(ground, 500u);
}

}  // namespace
}  // namespace varlen::client::numeric_up_down_draw_test
