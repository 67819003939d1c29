// Style-bound fields in an inspector drawn through the renderer's UI pass: a bound and an unbound
// row (the bind icon blue or grey beside the value editor), then the style property selector
// opened over the user interface's own style. Pictures for a person to look at, with checks that
// the parts drew.
#include <gtest/gtest.h>

#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-impl/renderer/ui_renderer.hpp"
#include "torvu-ui/border.hpp"
#include "torvu-ui/inspector/editors/style/editor.hpp"
#include "torvu-ui/inspector/mod.hpp"
#include "torvu-ui/numeric/numeric_up_down.hpp"
#include "torvu-ui/user_interface.hpp"
#include "ui/inspector_draw_support.hpp"
#include "ui/ui_settled_frame.hpp"

namespace varlen::client::styled_editors_draw_test {
namespace {

using namespace torvu;

// Draws an inspector over two style-bound numbers, one tied to a named style property and one not,
// then clicks the bind button of the first and draws the selector that opens. Two things must be
// in place before the inspector is built: a numeric editor in the registry for the inner values,
// and an environment that hands out the style. The scene is rendered twice, before and after the
// click, and each set of pixels is compared with the bounds of the same moment.
constexpr u32 kWidth = 640;
constexpr u32 kHeight = 360;
constexpr Color kBackdrop{24, 32, 64, 255};

// The scalar definitions are not part of the default set yet: a numeric field stands in for f32.
class NumberField final : public PropertyEditorDefinition {
 public:
  std::string debug() const override { return "NumberField"; }
  // Reports the inner type, f32, because the styled row builds a separate editor for the value it
  // wraps.
  TypeId value_type_id() const override { return TypeId::of<f32>(); }
  CreateInstanceResult create_instance(PropertyEditorBuildContext ctx) const override {
    const auto value = ctx.property.cast_value<f32>();
    if (!value) return std::unexpected(InspectorError(value.error()));
    // The first star opens the result of the cast and the second reads the number behind the
    // pointer. The field starts from that number, since the definition sends no later updates.
    return PropertyEditorInstance::simple(
        NumericUpDownBuilder<f32>(WidgetBuilder().with_margin(Thickness::uniform(1.0f))).with_value(**value).build(ctx.build_ctx));
  }
  CreateMessageResult create_message(PropertyEditorMessageContext) const override { return std::nullopt; }
  std::optional<PropertyChanged> translate_message(PropertyEditorTranslationContext) const override {
    return std::nullopt;
  }
};

// Offers the user interface's default style to editors that ask their environment for one.
class OwnStyle final : public EditorEnvironment {
 public:
  // Matching is by exact type: a query for the optional style is answered, while one for
  // StyleResource itself gets nothing. The answer refers to the member below, so this object has
  // to outlive the use of it.
  std::optional<AnyRef> query_component_ref(TypeId type) const override {
    if (type == TypeId::of<std::optional<StyleResource>>()) return AnyRef{&style, type};
    return std::nullopt;
  }
  std::optional<StyleResource> style = default_style().resource;
};

// Both fields hold a plain number, but only the first also carries the name of a style property,
// which is what makes its row a bound one. The field names are the keys for the lookups in the
// test.
struct Sizes {
  StyledProperty<f32> bound{14.0f, ImmutableString("Global.Font.Size")};
  StyledProperty<f32> unbound{3.5f};
  TORVU_REFLECT(Sizes, "styled_draw_test::Sizes", "varlen", TORVU_FIELD(bound).display_name("Bound"),
                TORVU_FIELD(unbound).display_name("Unbound"))
};

class StyledEditorsDrawTest : public torvu::test::GlTest {};

TEST_F(StyledEditorsDrawTest, BoundAndUnboundRowsThenTheOpenSelector) {
  UserInterface ui(glm::vec2(kWidth, kHeight));
  BuildContext ctx(ui);
  auto registry = PropertyEditorDefinitionContainer::shared_default_editors();
  // Must precede the building of the inspector, which creates the inner editors from this
  // registry.
  registry->insert(NumberField{});
  const Sizes sizes;
  // With a width of 300 the inspector ends at x = 310, which leaves much of the frame of 640 free
  // beside the rows.
  const test::InspectorPicture picture =
      test::show_inspector(ui, ctx, ReflectRef::of(sizes),
                           {.frame = {kWidth, kHeight},
                            .backdrop = kBackdrop,
                            .width = 300.0f,
                            .registry = registry,
                            .environment = std::make_shared<OwnStyle>()});
  ASSERT_FALSE(picture.inspector.is_none());
  const InspectorContext& shown = picture.shown;

  const std::vector<u8> rows = test::settled_ui_frame(server, ui, kWidth, kHeight, 4);
  ASSERT_FALSE(rows.empty());
  EXPECT_TRUE(test::write_frame_png(rows, kWidth, kHeight, "ui_styled_rows"));
  const StyledPropertyEditor* bound = ui.try_get_of<StyledPropertyEditor>(shown.find_property_editor("bound")->editor);
  const StyledPropertyEditor* unbound =
      ui.try_get_of<StyledPropertyEditor>(shown.find_property_editor("unbound")->editor);
  // Both pointers are checked before the loop, which reads through them without a further test.
  ASSERT_NE(bound, nullptr);
  ASSERT_NE(unbound, nullptr);
  for (const StyledPropertyEditor* editor : {bound, unbound}) {
    const Rect<f32> button = ui.node(editor->bind).widget().screen_bounds();
    EXPECT_EQ(button.w(), 18.0f);
    EXPECT_GT(test::pixels_unlike(rows, kWidth, kHeight, button, kBackdrop, 0, 1), 50u);
    const Rect<f32> value = ui.node(editor->inner_editor).widget().screen_bounds();
    EXPECT_LE(value.x() + value.w(), button.x() + 0.5f);  // the value editor sits left of the button
    EXPECT_GT(test::pixels_unlike(rows, kWidth, kHeight, value, kBackdrop, 0, 1), 10u);
  }

  // Open the selector from the bound row.
  ui.post(bound->bind, ButtonMessage(ButtonMessage::Click{}));
  const std::vector<u8> open = test::settled_ui_frame(server, ui, kWidth, kHeight, 4);
  // Read after the second render, because the selector handle is filled in when the click is
  // handled.
  const StyledPropertySelector* selector = ui.try_get_of<StyledPropertySelector>(bound->selector);
  ASSERT_NE(selector, nullptr);
  ASSERT_FALSE(open.empty());
  EXPECT_TRUE(test::write_frame_png(open, kWidth, kHeight, "ui_styled_selector"));
  const Rect<f32> window = selector->window.widget.screen_bounds();
  // The middle of the window should lie at 320, half the frame's width, within one pixel. Only the
  // horizontal position is checked.
  EXPECT_NEAR(window.x() + window.w() / 2.0f, kWidth / 2.0f, 1.0f);
  // Uses the second picture, since the first was drawn before the window opened.
  EXPECT_GT(test::pixels_unlike(open, kWidth, kHeight, window, kBackdrop, 2, 2), 5000u);
  EXPECT_GT(test::pixels_unlike(open, kWidth, kHeight, ui.node(selector->ok).widget().screen_bounds(), kBackdrop, 0, 1),
            100u);
}

}  // namespace
}  // namespace varlen::client::styled_editors_draw_test
