// An inspector over a record of leaf values drawn through the renderer's UI pass: a picture for a
// person to look at, with checks that every row shows its name and its editor or its message.
#include <gtest/gtest.h>

#include "torvu-core/color_gradient.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-core/reflect/text.hpp"
#include "torvu-core/reflect/uuid.hpp"
#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-impl/renderer/ui_renderer.hpp"
#include "torvu-math/curve.hpp"
#include "torvu-ui/border.hpp"
#include "torvu-ui/inspector/mod.hpp"
#include "torvu-ui/key_binding.hpp"
#include "torvu-ui/user_interface.hpp"
#include "ui/inspector_draw_support.hpp"
#include "ui/ui_settled_frame.hpp"

namespace varlen::client::inspector_draw_test {
namespace {

using namespace torvu;

// Shows two reflected records in inspectors, one of simple values and one of a colour, a gradient
// and a curve, and checks the pixels of each row. Both tests take the same path: build the scene,
// render until it has settled, write the picture, then walk the row nodes under the context's
// stack panel. A row holds two cells, the name first and the editor or message second. Rows follow
// the order in which the fields are reflected, and the checks by index rely on that.
constexpr u32 kWidth = 520;
constexpr u32 kHeight = 260;
constexpr Color kBackdrop{24, 32, 64, 255};

// Declared only for this test and given no editor, so a field of this type brings up the row that
// shows a message instead.
struct Unedited {
  i32 x = 0;
  TORVU_REFLECT(Unedited, "draw_test::Unedited", "varlen", TORVU_FIELD(x))
};

// Nine reflected fields make nine rows, and the test asserts that number, so adding or removing a
// field here changes the count there.
struct Settings {
  bool enabled = true;
  std::string title = "Training range";
  char32_t marker = U'\u00e9';
  // Mixes characters of different encoded length: in UTF-8 the accented letter takes two bytes and
  // the currency sign three, while the space takes one.
  std::u32string glyphs = U"\u00e9t\u00e9 \u20ac";
  std::filesystem::path map = "data/maps/range.glb";
  Uuid id = uuid_literal("5c7b087e-871e-498d-b064-187b604a37d8");
  KeyBinding jump = KeyBinding::of(KeyCode::Space);
  std::string locked = "read only";
  Unedited unedited;

  TORVU_REFLECT(Settings, "draw_test::Settings", "varlen", TORVU_FIELD(enabled).display_name("Enabled"),
                TORVU_FIELD(title).display_name("Title").doc(" Shown in the lobby."),
                TORVU_FIELD(marker).display_name("Marker"), TORVU_FIELD(glyphs).display_name("Glyphs"),
                TORVU_FIELD(map).display_name("Map"), TORVU_FIELD(id).display_name("Id"),
                TORVU_FIELD(jump).display_name("Jump"), TORVU_FIELD(locked).display_name("Locked").read_only(),
                TORVU_FIELD(unedited).display_name("Unedited"))
};

// Three stops at the start, middle and end of the range, with clearly different colours, so the
// whole strip varies in the picture.
ColorGradient sunset() {
  ColorGradient gradient;
  gradient.add_point({0.0f, Color{255, 200, 0, 255}});
  gradient.add_point({0.5f, Color{230, 60, 40, 255}});
  gradient.add_point({1.0f, Color{60, 20, 120, 255}});
  return gradient;
}
// One key of each of three kinds, linear, cubic and constant, at 0, 1 and 2 with the values 0, 1
// and 0.5. The ids are fixed literals, so each run builds the same curve.
Curve ramp() {
  return Curve(
      {CurveKey(uuid_literal("00000000-0000-0000-0000-0000000000a1"), 0.0f, 0.0f, CurveKeyKind::linear()),
       CurveKey(uuid_literal("00000000-0000-0000-0000-0000000000a2"), 1.0f, 1.0f,
                CurveKeyKind::cubic(0.0f, 0.0f)),
       CurveKey(uuid_literal("00000000-0000-0000-0000-0000000000a3"), 2.0f, 0.5f, CurveKeyKind::constant())});
}

// The order of the fields matters: the table of least heights and the swatch check below both go
// by position, with the colour first.
struct Looks {
  Color tint = Color{40, 160, 255, 255};
  ColorGradient fade = sunset();
  Curve falloff = ramp();

  TORVU_REFLECT(Looks, "draw_test::Looks", "varlen", TORVU_FIELD(tint).display_name("Tint"),
                TORVU_FIELD(fade).display_name("Fade"), TORVU_FIELD(falloff).display_name("Falloff"))
};

class InspectorDrawTest : public torvu::test::GlTest {};

TEST_F(InspectorDrawTest, RowsShowNamesEditorsAndMessages) {
  UserInterface ui(glm::vec2(kWidth, kHeight));
  BuildContext ctx(ui);
  const Settings settings;
  // The arguments left out keep their defaults: the width stays 500, which from x = 10 ends at 510
  // inside the frame of 520, and with no registry given the default editors are used.
  const auto [shown, inspector] = test::show_inspector(
      ui, ctx, ReflectRef::of(settings),
      {.frame = {kWidth, kHeight}, .backdrop = kBackdrop, .name_column_width = 120.0f});
  ASSERT_FALSE(inspector.is_none());

  const std::vector<u8> rgba = test::settled_ui_frame(server, ui, kWidth, kHeight, 4);
  ASSERT_FALSE(rgba.empty());
  EXPECT_TRUE(test::write_frame_png(rgba, kWidth, kHeight, "ui_inspector_rows"));

  // Every row draws its name, and its editor (or the message of a row without one).
  const std::span<const Handle<UiNode>> rows = ui.node(shown.stack_panel).children();
  // Fatal on purpose of position: the loops below index rows and cells, so a wrong count has to
  // end the test here.
  ASSERT_EQ(rows.size(), 9u);
  for (usize i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    const std::span<const Handle<UiNode>> cells = ui.node(rows[i]).children();
    ASSERT_EQ(cells.size(), 2u);
    for (const Handle<UiNode> cell : cells) {
      const Rect<f32> r = ui.node(cell).widget().screen_bounds();
      EXPECT_GT(test::pixels_unlike(rgba, kWidth, kHeight, r, kBackdrop, 0, 1), 10u);
    }
  }
  // Rows stack top to bottom without overlapping.
  for (usize i = 1; i < rows.size(); ++i) {
    // Half a pixel of overlap is allowed for rounding. If the row before starts at 20 and is 18
    // high, this one may start at 37.5 or lower down.
    EXPECT_GE(ui.node(rows[i]).widget().screen_bounds().y(),
              ui.node(rows[i - 1]).widget().screen_bounds().y() + ui.node(rows[i - 1]).widget().screen_bounds().h() - 0.5f);
  }
}

TEST_F(InspectorDrawTest, ColourGradientAndCurveRows) {
  // Taller than kHeight because the editors alone need at least 17 + 40 + 200 = 257, and the
  // inspector starts at y = 10, which already makes 267 against 260.
  constexpr u32 kTallHeight = 300;
  UserInterface ui(glm::vec2(kWidth, kTallHeight));
  BuildContext ctx(ui);
  const Looks looks;
  const auto [shown, inspector] = test::show_inspector(
      ui, ctx, ReflectRef::of(looks),
      {.frame = {kWidth, kTallHeight}, .backdrop = kBackdrop, .name_column_width = 120.0f});
  ASSERT_FALSE(inspector.is_none());

  // The curve row fits its view on its tenth update: settle past it.
  const std::vector<u8> rgba = test::settled_ui_frame(server, ui, kWidth, kTallHeight, 12);
  ASSERT_FALSE(rgba.empty());
  EXPECT_TRUE(test::write_frame_png(rgba, kWidth, kTallHeight, "ui_inspector_colour_rows"));

  const std::span<const Handle<UiNode>> rows = ui.node(shown.stack_panel).children();
  ASSERT_EQ(rows.size(), 3u);
  // Least heights of the colour, gradient and curve editors, in row order. The count asserted just
  // above keeps the index inside this table.
  const f32 heights[] = {17.0f, 40.0f, 200.0f};
  for (usize i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    const std::span<const Handle<UiNode>> cells = ui.node(rows[i]).children();
    ASSERT_EQ(cells.size(), 2u);
    for (const Handle<UiNode> cell : cells) {
      const Rect<f32> r = ui.node(cell).widget().screen_bounds();
      EXPECT_GT(test::pixels_unlike(rgba, kWidth, kTallHeight, r, kBackdrop, 0, 1), 10u);
    }
    EXPECT_GE(ui.node(cells[1]).widget().screen_bounds().h(), heights[i]);
  }
  // The colour row's swatch is filled with the field's colour.
  const Rect<f32> swatch = ui.node(shown.entries[0].editor).widget().screen_bounds();
  // The comparison is turned round here: it counts pixels that differ from the tint, and fewer
  // than ten may do so. Entry 0 is the tint because that field is reflected first.
  EXPECT_LT(test::pixels_unlike(rgba, kWidth, kTallHeight, swatch, looks.tint, 3, 1), 10u);
}

}  // namespace
}  // namespace varlen::client::inspector_draw_test
