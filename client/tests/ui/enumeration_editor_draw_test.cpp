// Two rows of values with alternatives drawn through the renderer's UI pass: an orientation
// (its list only: the alternative has no fields) and a linear-gradient brush (its list and the
// gradient's fields beneath). A picture for a person to look at, with checks that each part draws.
#include <gtest/gtest.h>

#include "torvu-core/reflect/record.hpp"
#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-impl/renderer/ui_renderer.hpp"
#include "torvu-ui/border.hpp"
#include "torvu-ui/inspector/editors/enumeration_members.hpp"
#include "torvu-ui/inspector/mod.hpp"
#include "torvu-ui/user_interface.hpp"
#include "ui/inspector_draw_support.hpp"
#include "ui/ui_settled_frame.hpp"

namespace varlen::client::enumeration_editor_draw_test {
namespace {

using namespace torvu;

constexpr u32 kWidth = 520;
constexpr u32 kHeight = 280;
constexpr Color kBackdrop{24, 32, 64, 255};

struct Look {
  Orientation orientation = Orientation::Horizontal;
  Brush fill = Brush::linear_gradient(glm::vec2(0.0f), glm::vec2(1.0f, 0.0f),
                                      {GradientPoint{0.0f, Color::opaque(255, 0, 0)},
                                       GradientPoint{1.0f, Color::opaque(0, 0, 255)}});

  TORVU_REFLECT(Look, "draw_test::Look", "varlen", TORVU_FIELD(orientation).display_name("Orientation"),
                TORVU_FIELD(fill).display_name("Fill").doc(" How the panel is filled."))
};

class EnumerationEditorDrawTest : public torvu::test::GlTest {};

TEST_F(EnumerationEditorDrawTest, ListsInTheHeadersAndTheAlternativesFieldsBeneath) {
  UserInterface ui(glm::vec2(kWidth, kHeight));
  BuildContext ctx(ui);
  const Look look;
  const auto [shown, inspector] = test::show_inspector(
      ui, ctx, ReflectRef::of(look),
      {.frame = {kWidth, kHeight}, .backdrop = kBackdrop, .name_column_width = 120.0f});
  ASSERT_FALSE(inspector.is_none());

  const std::vector<u8> rgba = test::settled_ui_frame(server, ui, kWidth, kHeight, 4);
  ASSERT_FALSE(rgba.empty());
  EXPECT_TRUE(test::write_frame_png(rgba, kWidth, kHeight, "ui_enumeration_rows"));

  ASSERT_EQ(shown.entries.size(), 2u);
  for (const ContextEntry& entry : shown.entries) {
    SCOPED_TRACE(entry.name);
    // The header's name and list both draw.
    const Rect<f32> row = ui.node(entry.container).widget().screen_bounds();
    EXPECT_GT(row.h(), 10.0f);
    EXPECT_GT(test::pixels_unlike(rgba, kWidth, kHeight, Rect<f32>(row.x(), row.y(), 120.0f, 18.0f), kBackdrop, 0, 1),
              10u);
    EXPECT_GT(test::pixels_unlike(rgba, kWidth, kHeight, Rect<f32>(row.x() + 130.0f, row.y(), 200.0f, 18.0f),
                                  kBackdrop, 0, 1),
              10u);
  }
  // The brush's gradient fields sit beneath its header, inside its row.
  const auto& fill = *ui.try_get_of<EnumPropertyEditor<Brush>>(shown.entries[1].editor);
  const Inspector& nested = *ui.try_get_of<Inspector>(fill.inspector);
  // From, To and Stops: rows without an editor of their own in the default set yet.
  const std::span<const Handle<UiNode>> fields = ui.node(nested.context.stack_panel).children();
  ASSERT_EQ(fields.size(), 3u);
  const Rect<f32> fill_row = ui.node(shown.entries[1].container).widget().screen_bounds();
  for (const Handle<UiNode> field : fields) {
    const Rect<f32> r = ui.node(field).widget().screen_bounds();
    EXPECT_GT(r.y(), fill_row.y() + 15.0f);
    EXPECT_LE(r.y() + r.h(), fill_row.y() + fill_row.h() + 0.5f);
    EXPECT_GT(test::pixels_unlike(rgba, kWidth, kHeight, r, kBackdrop, 0, 1), 10u);
  }
  // The orientation row is the list alone: no rows beneath.
  const auto& orientation = *ui.try_get_of<EnumPropertyEditor<Orientation>>(shown.entries[0].editor);
  EXPECT_TRUE(ui.try_get_of<Inspector>(orientation.inspector)->context.entries.empty());
}

}  // namespace
}  // namespace varlen::client::enumeration_editor_draw_test
