// An inspector over a record of leaf values drawn through the renderer's UI pass: a picture for a
// person to look at, with checks that every row shows its name and its editor or its message.
#include <gtest/gtest.h>

#include "torvu-core/reflect/record.hpp"
#include "torvu-core/reflect/text.hpp"
#include "torvu-core/reflect/uuid.hpp"
#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-impl/renderer/ui_renderer.hpp"
#include "torvu-ui/border.hpp"
#include "torvu-ui/inspector/mod.hpp"
#include "torvu-ui/key_binding.hpp"
#include "torvu-ui/user_interface.hpp"
#include "ui/ui_settled_frame.hpp"

namespace varlen::client::inspector_draw_test {
namespace {

using namespace torvu;

constexpr u32 kWidth = 520;
constexpr u32 kHeight = 260;
constexpr Color kBackdrop{24, 32, 64, 255};

struct Unedited {
  i32 x = 0;
  TORVU_REFLECT(Unedited, "draw_test::Unedited", "varlen", TORVU_FIELD(x))
};

struct Settings {
  bool enabled = true;
  std::string title = "Training range";
  char32_t marker = U'\u00e9';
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

class InspectorDrawTest : public torvu::test::GlTest {};

TEST_F(InspectorDrawTest, RowsShowNamesEditorsAndMessages) {
  UserInterface ui(glm::vec2(kWidth, kHeight));
  BuildContext ctx(ui);
  const Handle<UiNode> backdrop =
      BorderBuilder(WidgetBuilder()
                        .with_width(static_cast<f32>(kWidth))
                        .with_height(static_cast<f32>(kHeight))
                        .with_background(Brush::solid(kBackdrop)))
          .build(ctx);
  ASSERT_TRUE(ui.link_nodes(backdrop, ui.root_canvas).has_value());
  const Settings settings;
  InspectorContext context = InspectorContext::from_object(InspectorContextArgs{
      .object = ReflectRef::of(settings),
      .ctx = ctx,
      .definition_container = PropertyEditorDefinitionContainer::shared_default_editors(),
      .name_column_width = 120.0f});
  const InspectorContext shown = context;
  const Handle<UiNode> inspector = InspectorBuilder(WidgetBuilder()
                                                        .with_width(500.0f)
                                                        .with_desired_local_position(glm::vec2(10.0f, 10.0f)))
                                       .with_context(std::move(context))
                                       .build(ctx);
  ASSERT_TRUE(ui.link_nodes(inspector, ui.root_canvas).has_value());

  const std::vector<u8> rgba = test::settled_ui_frame(server, ui, kWidth, kHeight, 4);
  ASSERT_FALSE(rgba.empty());
  EXPECT_TRUE(test::write_frame_png(rgba, kWidth, kHeight, "ui_inspector_rows"));

  // Every row draws its name, and its editor (or the message of a row without one).
  const std::span<const Handle<UiNode>> rows = ui.node(shown.stack_panel).children();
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
    EXPECT_GE(ui.node(rows[i]).widget().screen_bounds().y(),
              ui.node(rows[i - 1]).widget().screen_bounds().y() + ui.node(rows[i - 1]).widget().screen_bounds().h() - 0.5f);
  }
}

}  // namespace
}  // namespace varlen::client::inspector_draw_test
