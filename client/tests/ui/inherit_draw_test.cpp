// Inheritable fields of a prefab instance drawn through the renderer's UI pass: each row is the
// value's own editor beside the revert icon, which shows only on the modified values.
#include <gtest/gtest.h>

#include "torvu-core/reflect/record.hpp"
#include "torvu-core/reflect/text.hpp"
#include "torvu-core/reflect/uuid.hpp"
#include "torvu-core/variable/inheritable_variable.hpp"
#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-impl/renderer/ui_renderer.hpp"
#include "torvu-ui/border.hpp"
#include "torvu-ui/inspector/editors/inherit/editor.hpp"
#include "torvu-ui/inspector/mod.hpp"
#include "torvu-ui/user_interface.hpp"
#include "ui/inspector_draw_support.hpp"
#include "ui/ui_settled_frame.hpp"

namespace varlen::client::inherit_draw_test {
namespace {

using namespace torvu;

// The UI's screen size, the inspector's frame and the pixel lookups all take this size, so a
// widget's screen bounds can be used directly as pixel coordinates in the drawn frame.
constexpr u32 kWidth = 420;
constexpr u32 kHeight = 140;
constexpr Color kBackdrop{24, 32, 64, 255};

// Three values are built directly and count as modified; `motto` alone comes from
// `new_non_modified`, which makes it the row expected to hide its button.
struct Instance {
  InheritableVariable<bool> enabled{true};
  InheritableVariable<std::string> title{std::string("Training range")};
  InheritableVariable<std::string> motto = InheritableVariable<std::string>::new_non_modified("From the prefab");
  InheritableVariable<Uuid> id{uuid_literal("5c7b087e-871e-498d-b064-187b604a37d8")};

  // The test looks rows up by the member names, such as "enabled", not by the display names, so
  // renaming a member means changing the loop's list too.
  TORVU_REFLECT(Instance, "draw_test::Instance", "varlen", TORVU_FIELD(enabled).display_name("Enabled"),
                TORVU_FIELD(title).display_name("Title"), TORVU_FIELD(motto).display_name("Motto"),
                TORVU_FIELD(id).display_name("Id"))
};

class InheritDrawTest : public torvu::test::GlTest {};

TEST_F(InheritDrawTest, ModifiedRowsShowTheRevertIcon) {
  UserInterface ui(glm::vec2(kWidth, kHeight));
  BuildContext ctx(ui);
  const Instance instance;
  const auto [shown, inspector] = test::show_inspector(
      ui, ctx, ReflectRef::of(instance),
      {.frame = {kWidth, kHeight}, .backdrop = kBackdrop, .width = 400.0f, .name_column_width = 100.0f, .has_parent_object = true});
  ASSERT_FALSE(inspector.is_none());

  // The bounds read in the loop must match this picture, so nothing may change the UI after this
  // draw.
  const std::vector<u8> rgba = test::settled_ui_frame(server, ui, kWidth, kHeight, 4);
  ASSERT_FALSE(rgba.empty());
  EXPECT_TRUE(test::write_frame_png(rgba, kWidth, kHeight, "ui_inherit_rows"));

  // The revert button draws on the three modified rows and not on the prefab's value; the inner
  // editor draws on every row.
  for (const char* field : {"enabled", "title", "motto", "id"}) {
    SCOPED_TRACE(field);
    const ContextEntry* entry = shown.find_property_editor(field);
    ASSERT_NE(entry, nullptr);
    const InheritablePropertyEditor* row = ui.try_get_of<InheritablePropertyEditor>(entry->editor);
    ASSERT_NE(row, nullptr);
    const Rect<f32> button = ui.node(row->revert).widget().screen_bounds();
    // Comparing through `string_view` tests the text; two plain `const char*` would compare
    // addresses.
    const bool modified = std::string_view(field) != "motto";
    if (modified) {
      EXPECT_GT(test::pixels_unlike(rgba, kWidth, kHeight, button, kBackdrop, 0, 1), 40u);
    } else {
      // The hidden button is checked by its flag alone, not by its pixels.
      EXPECT_FALSE(ui.node(row->revert).widget().visibility.get());
    }
    const Rect<f32> inner = ui.node(row->inner_editor).widget().screen_bounds();
    EXPECT_GT(test::pixels_unlike(rgba, kWidth, kHeight, inner, kBackdrop, 0, 1), 10u);
    // The editor must end where the button starts, give or take half a pixel: with a button at x =
    // 380, a right edge of 380.5 passes and 381 fails. The row with the hidden button is left out.
    if (modified) {
      EXPECT_LE(inner.x() + inner.w(), button.x() + 0.5f);
    }
  }
}

}  // namespace
}  // namespace varlen::client::inherit_draw_test
