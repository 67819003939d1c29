// A list in the inspector, drawn through the renderer's UI pass: three gradient stops (each shown
// by a stand-in element editor: the stop's colour field) under an expander whose header holds
// the add button, a remove button per row; a list of names and a held number beneath.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "torvu-core/reflect/record.hpp"
#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-impl/renderer/ui_renderer.hpp"
#include "torvu-ui/border.hpp"
#include "torvu-ui/inspector/editors/cell.hpp"
#include "torvu-ui/inspector/editors/collection_members.hpp"
#include "torvu-ui/inspector/editors/container.hpp"
#include "torvu-ui/inspector/mod.hpp"
#include "torvu-ui/user_interface.hpp"
#include "ui/inspector_draw_support.hpp"
#include "ui/ui_settled_frame.hpp"

namespace varlen::client::inspector_lists_draw_test {
namespace {

using namespace torvu;

// Shows a record with two lists and a held number, and checks how the list of gradient stops is
// laid out: the add button in the header, then one row per stop with a remove button at its right.
// An element editor for stops is put into the registry first, and the inspector is built with that
// registry. After the frame has settled, the list editor found under "stops" gives the handles
// whose bounds and pixels are compared.
constexpr Color kBackdrop{24, 32, 64, 255};

// Only the stops are checked in detail; the names and the speed are there for the picture. The
// three stops are pure red, green and blue, so their rows are easy to tell apart.
struct Ramp {
  std::vector<GradientPoint> stops{GradientPoint{0.0f, Color::opaque(255, 0, 0)},
                                   GradientPoint{0.5f, Color::opaque(0, 255, 0)},
                                   GradientPoint{1.0f, Color::opaque(0, 0, 255)}};
  std::vector<std::string> names{"first", "second"};
  Cell<f32> speed{2.5f};
  TORVU_REFLECT(Ramp, "draw_test::Ramp", "varlen", TORVU_FIELD(stops).display_name("Stops"),
                TORVU_FIELD(names).display_name("Names"), TORVU_FIELD(speed).display_name("Speed"))
};

// Shows a stop as its colour, through the registry's colour definition.
class StopAsColor final : public PropertyEditorDefinition {
 public:
  std::string debug() const override { return "StopAsColor"; }
  // The registry finds a definition by the type it reports here, so this one serves the elements
  // of the list and not the list itself.
  TypeId value_type_id() const override { return TypeId::of<GradientPoint>(); }
  // Builds no widget of its own. It narrows the property from the stop to its colour and hands the
  // rest of the work to the definition registered for Color.
  CreateInstanceResult create_instance(PropertyEditorBuildContext ctx) const override {
    const auto stop = ctx.property.cast_value<GradientPoint>();
    // A value of another type comes back as an inspector error for the caller to handle.
    if (!stop) return std::unexpected(InspectorError(stop.error()));
    // Keeps the stop's descriptor but points the value at the colour member inside the inspected
    // object, with Color's own reflection table. Nothing is copied, so the object has to stay
    // alive while this reference is in use.
    const FieldRef color{ctx.property.descriptor, FieldValueRef(&(*stop)->color, &reflect_vtable<Color>)};
    // The lookup goes to the registry that asked for this editor, and its result is used straight
    // away, so that registry must hold a definition for Color. Layer, column width and path pass
    // through unchanged.
    return ctx.definition_container->definition_of(TypeId::of<Color>())->create_instance(PropertyEditorBuildContext{
        .build_ctx = ctx.build_ctx,
        .property = color,
        .definition_container = ctx.definition_container,
        .layer_index = ctx.layer_index,
        .name_column_width = ctx.name_column_width,
        .base_path = ctx.base_path});
  }
  // Gives no message to bring the editor up to date, and the method below reports no edits, so the
  // row is for display only.
  CreateMessageResult create_message(PropertyEditorMessageContext) const override { return std::nullopt; }
  std::optional<PropertyChanged> translate_message(PropertyEditorTranslationContext) const override {
    return std::nullopt;
  }
};

class InspectorListsDrawTest : public torvu::test::GlTest {};

TEST_F(InspectorListsDrawTest, AListShowsAHeaderWithTheAddButtonAndARowPerElement) {
  // The inspector starts at x = 10 and is 420 wide, so it ends at 430 inside this frame.
  constexpr u32 kWidth = 440, kHeight = 260;
  UserInterface ui(glm::vec2(kWidth, kHeight));
  BuildContext ctx(ui);
  auto registry = PropertyEditorDefinitionContainer::shared_default_editors();
  // Has to come before the inspector is built, because element editors are created from the
  // registry while its context is being made.
  registry->insert(StopAsColor{});
  const Ramp ramp;
  const test::InspectorPicture picture = test::show_inspector(
      ui, ctx, ReflectRef::of(ramp),
      {.frame = {kWidth, kHeight}, .backdrop = kBackdrop, .width = 420.0f, .registry = registry});
  ASSERT_FALSE(picture.inspector.is_none());
  const Handle<UiNode> stops = picture.shown.find_property_editor("stops")->editor;

  const std::vector<u8> rgba = test::settled_ui_frame(server, ui, kWidth, kHeight, 4);
  ASSERT_FALSE(rgba.empty());
  EXPECT_TRUE(test::write_frame_png(rgba, kWidth, kHeight, "ui_inspector_lists"));

  // The element type in the template argument must be that of the list, since a node of another
  // type gives null here.
  const auto* list = ui.try_get_of<CollectionEditor<GradientPoint>>(stops);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->items.size(), 3u);
  const Rect<f32> add = ui.node(Handle<UiNode>(list->add)).widget().screen_bounds();
  EXPECT_GT(test::pixels_unlike(rgba, kWidth, kHeight, add, kBackdrop, 0, 1), 10u);
  // Starts from the bottom of the add button, so the first row is held to lie under the header
  // just as each later row lies under the one before.
  f32 last_bottom = add.y() + add.h();
  for (const collection::Item& item : list->items) {
    const Rect<f32> editor = ui.node(item.editor_instance.editor()).widget().screen_bounds();
    const Rect<f32> remove = ui.node(Handle<UiNode>(item.remove)).widget().screen_bounds();
    EXPECT_GT(test::pixels_unlike(rgba, kWidth, kHeight, editor, kBackdrop, 0, 1), 10u);
    EXPECT_GT(test::pixels_unlike(rgba, kWidth, kHeight, remove, kBackdrop, 0, 1), 10u);
    EXPECT_GE(editor.y(), last_bottom - 0.5f);  // rows stacked under the header
    EXPECT_GT(remove.x(), editor.x() + editor.w() - 0.5f);  // the remove button right of the editor
    EXPECT_FLOAT_EQ(remove.w(), 18.0f);
    last_bottom = editor.y() + editor.h();
  }
}

}  // namespace
}  // namespace varlen::client::inspector_lists_draw_test
