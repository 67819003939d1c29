// A range editor, a rectangle editor and three bit fields drawn through the renderer's UI pass: a
// picture for a person to look at, with checks that the set cells show their fill, the clear
// ones stay transparent and the labels show on both.
#include <gtest/gtest.h>

#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-impl/renderer/ui_renderer.hpp"
#include "torvu-ui/bit/bit_field.hpp"
#include "torvu-ui/numeric/numeric_up_down.hpp"
#include "torvu-ui/range.hpp"
#include "torvu-ui/rect.hpp"
#include "torvu-ui/stack_panel.hpp"
#include "torvu-ui/user_interface.hpp"
#include "ui/ui_settled_frame.hpp"

namespace varlen::client::scalar_editors_draw_test {
namespace {

using namespace torvu;

constexpr u32 kWidth = 420;
constexpr u32 kHeight = 280;

class ScalarEditorsDrawTest : public torvu::test::GlTest {};

const u8* pixel_at(const std::vector<u8>& rgba, glm::vec2 p) {
  return &rgba[(static_cast<usize>(p.y) * kWidth + static_cast<usize>(p.x)) * 4];
}

template <class T>
Handle<UiNode> bit_field(const BuildContext& ctx, T value, usize hovered) {
  BitField<T> field(WidgetBuilder().with_margin(Thickness::uniform(4.0f)).build(ctx));
  field.value = value;
  field.bit_state = BitState::Hovered;
  field.current_bit = hovered;
  return ctx.add(std::move(field));
}

TEST_F(ScalarEditorsDrawTest, RangeRectangleAndBitFieldsShow) {
  UserInterface ui(glm::vec2(kWidth, kHeight));
  BuildContext ctx(ui);
  const Handle<UiNode> range = RangeEditorBuilder<f32>(WidgetBuilder().with_height(24.0f).with_margin(Thickness::uniform(4.0f)))
                                   .with_value({0.5f, 2.25f})
                                   .build(ctx)
                                   .transmute<UiNode>();
  const Handle<UiNode> rect = RectEditorBuilder<u32>(WidgetBuilder().with_height(52.0f).with_margin(Thickness::uniform(4.0f)))
                                  .with_value(Rect<u32>(16, 32, 128, 64))
                                  .build(ctx);
  const Handle<UiNode> bits8 = bit_field<u8>(ctx, 0xA5, 2);
  const Handle<UiNode> bits32 = bit_field<u32>(ctx, 0x8001'F00Fu, 20);
  const Handle<UiNode> bits64 = bit_field<u64>(ctx, 0xFFFF'0000'0F0F'5555ull, 40);
  const Handle<UiNode> stack = StackPanelBuilder(WidgetBuilder()
                                                     .with_width(400.0f)
                                                     .with_desired_local_position(glm::vec2(10.0f, 4.0f))
                                                     .with_children({range, rect, bits8, bits32, bits64}))
                                   .build(ctx);
  ASSERT_TRUE(ui.link_nodes(stack, ui.root_canvas).has_value());
  const std::vector<u8> rgba = test::settled_ui_frame(server, ui, kWidth, kHeight);
  ASSERT_FALSE(rgba.empty());
  EXPECT_TRUE(test::write_frame_png(rgba, kWidth, kHeight, "ui_scalar_editors"));

  // The u8 field: bit 0 set (its fill around the label), bit 1 clear (black ground), bit 2
  // hovered and set (the darker fill); every label lit in its middle column somewhere.
  const glm::vec2 origin = ui.node(bits8).widget().screen_position();
  const auto cell_point = [&](usize bit, glm::vec2 at) { return origin + bit_layout::cell_rect(bit, 1).position + at; };
  const u8* set = pixel_at(rgba, cell_point(0, {2.0f, 9.0f}));
  EXPECT_NEAR(set[0], 80, 3);
  EXPECT_NEAR(set[1], 118, 3);
  EXPECT_NEAR(set[2], 178, 3);
  const u8* clear = pixel_at(rgba, cell_point(1, {2.0f, 9.0f}));
  EXPECT_LT(clear[0] + clear[1] + clear[2], 30);
  const u8* hovered = pixel_at(rgba, cell_point(2, {2.0f, 9.0f}));
  EXPECT_NEAR(hovered[0], 50, 3);
  EXPECT_NEAR(hovered[2], 148, 3);
  for (usize bit : {0u, 1u, 6u, 7u}) {
    SCOPED_TRACE(bit);
    usize lit = 0;
    for (f32 y = 5.0f; y < 13.0f; y += 1.0f) {
      for (f32 x = 5.0f; x < 13.0f; x += 1.0f) lit += pixel_at(rgba, cell_point(bit, {x + 0.5f, y + 0.5f}))[1] > 150;
    }
    EXPECT_GT(lit, 4u);
  }
  // The 64-bit field, offered 392 (400 less its margins), lays out two bytes a row in four rows.
  EXPECT_EQ(ui.node(bits64).widget().actual_local_size, glm::vec2(392.0f, 84.0f));
}

}  // namespace
}  // namespace varlen::client::scalar_editors_draw_test
