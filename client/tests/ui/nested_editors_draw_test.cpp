// Fields holding objects and optional values drawn through the renderer's UI pass: a grid
// column and a record in a record (collapsible groups over nested rows), a present optional
// number and a present optional brush ("None"/"Some" lists over their payload rows). A picture
// for a person to look at, with checks that each group's rows draw beneath its name.
#include <gtest/gtest.h>

#include "torvu-core/reflect/optional.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-impl/renderer/ui_renderer.hpp"
#include "torvu-ui/expander.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/inspector/mod.hpp"
#include "torvu-ui/user_interface.hpp"
#include "ui/inspector_draw_support.hpp"
#include "ui/ui_settled_frame.hpp"

namespace varlen::client::nested_editors_draw_test {
namespace {

using namespace torvu;

constexpr u32 kWidth = 520;
constexpr u32 kHeight = 420;
constexpr Color kBackdrop{24, 32, 64, 255};

struct Inner {
  GridDimension row = GridDimension::automatic();
  TORVU_REFLECT(Inner, "draw_test::Inner", "varlen", TORVU_FIELD(row).display_name("Row"))
};

struct Nest {
  GridDimension column = GridDimension::strict(64.0f);
  std::optional<f32> opacity = 0.75f;
  std::optional<Brush> tint = Brush::solid(Color::opaque(200, 120, 40));
  Thickness margin = Thickness::uniform(2.0f);

  TORVU_REFLECT(Nest, "draw_test::Nest", "varlen", TORVU_FIELD(column).display_name("Column"),
                TORVU_FIELD(opacity).display_name("Opacity"), TORVU_FIELD(tint).display_name("Tint"),
                TORVU_FIELD(margin).display_name("Margin").doc(" Space around the panel."))
};

class NestedEditorsDrawTest : public torvu::test::GlTest {};

TEST_F(NestedEditorsDrawTest, GroupsOverNestedRowsAndOptionalsOverTheirPayloads) {
  UserInterface ui(glm::vec2(kWidth, kHeight));
  BuildContext ctx(ui);
  const Nest nest;
  const auto [shown, inspector] = test::show_inspector(
      ui, ctx, ReflectRef::of(nest), {.frame = {kWidth, kHeight}, .backdrop = kBackdrop, .name_column_width = 120.0f});
  ASSERT_FALSE(inspector.is_none());

  const std::vector<u8> rgba = test::settled_ui_frame(server, ui, kWidth, kHeight, 4);
  ASSERT_FALSE(rgba.empty());
  EXPECT_TRUE(test::write_frame_png(rgba, kWidth, kHeight, "ui_nested_rows"));

  ASSERT_EQ(shown.entries.size(), 4u);
  for (const ContextEntry& entry : shown.entries) {
    SCOPED_TRACE(entry.name);
    // The name on the group's check box draws; the nested rows sit beneath it, inside the row.
    const Rect<f32> row = ui.node(entry.container).widget().screen_bounds();
    EXPECT_GT(row.h(), 30.0f);
    EXPECT_GT(test::pixels_unlike(rgba, kWidth, kHeight, Rect<f32>(row.x(), row.y(), 120.0f, 18.0f), kBackdrop, 0, 1),
              10u);
    const Rect<f32> below(row.x(), row.y() + 20.0f, row.w(), row.h() - 20.0f);
    EXPECT_GT(test::pixels_unlike(rgba, kWidth, kHeight, below, kBackdrop, 0, 1), 10u);
  }
  // The column's group: its four fields, as rows of the nested inspector.
  const Inspector& column = *ui.try_get_of<Inspector>(shown.entries[0].editor);
  EXPECT_EQ(column.context.entries.size(), 4u);
}

}  // namespace
}  // namespace varlen::client::nested_editors_draw_test
