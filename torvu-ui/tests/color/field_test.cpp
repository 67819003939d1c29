// The colour field: its popup picker, opened by a press and taken over when a real popup closes
// on an outside press.
#include <gtest/gtest.h>

#include "color/color_test_support.hpp"
#include "torvu-ui/button.hpp"
#include "torvu-ui/color/field.hpp"

namespace torvu::color_field_test {
namespace {

using color_test::color_text;
using color_test::ColorUi;
using FieldM = ColorFieldMessage;
using PickerM = ColorPickerMessage;

// A 120 x 20 field at (50, 60), already laid out when a test starts. Tests open it with a press
// posted straight to the field, close it with a click through the input path, and read its answers
// from the transcript, where the three widgets go by fixed names.
struct FieldFixture {
  ColorUi f;
  Handle<ColorField> h;

  explicit FieldFixture(Color c = Color::WHITE) {
    h = ColorFieldBuilder(
            WidgetBuilder().with_width(120.0f).with_height(20.0f).with_desired_local_position(glm::vec2(50.0f, 60.0f)))
            .with_color(c)
            .build(f.ctx());
    f.place(h);
    f.name(h, "field");
    f.name(field().popup, "popup");
    f.name(field().picker, "picker");
    f.settle();
    // Set after the set-up has settled. Both directions are kept, so "To field" requests are in
    // the transcript too and reports() has to pick by prefix.
    f.record<FieldM>();
  }
  const ColorField& field() const { return *f.ui.try_get_of(h); }
  const Popup* popup() const { return f.ui.try_get_of(field().popup); }
  const ColorPicker* picker() const { return f.ui.try_get_of(field().picker); }
  void open() {
    f.press(h);
    f.settle();
  }
  // Far from the field, which ends at (170, 80), and from the popup below it. It goes through the
  // input path because a press posted to a widget would skip the hit test.
  void outside_press() { f.os_click(glm::vec2(700.0f, 550.0f)); }
  // take() empties the transcript, so each call covers only what was routed since the one before.
  std::vector<std::string> reports() {
    std::vector<std::string> out;
    for (std::string& line : f.take())
      if (line.starts_with("From field Color(")) out.push_back(std::move(line));
    return out;
  }
};

TEST(ColorField, APressOpensThePickerBelowAsWideAsTheField) {
  FieldFixture x(Color{10, 20, 30, 255});
  x.f.record<PopupMessage, WidgetMessage, PickerM>();
  x.f.press(x.h);
  std::vector<std::string> lines;
  // Only the first four lines count: they fix the order in which width, placement, opening and
  // colour are sent, whatever follows.
  for (std::string& line : x.f.routed())
    if ((line.starts_with("To popup") || line.starts_with("To picker")) && lines.size() < 4) lines.push_back(std::move(line));
  // The placement holds the field's handle, so its text is made from a message instead of being
  // written out.
  const std::string placement = PopupMessage(PopupMessage::Placement{Placement::left_bottom(x.h)}).debug();
  EXPECT_EQ(lines, (std::vector<std::string>{"To popup Width(120.0)", "To popup " + placement, "To popup Open",
                                             "To picker Color(Color { r: 10, g: 20, b: 30, a: 255 })"}));
  // routed() does no layout, so the popup has no usable bounds until this.
  x.f.settle();
  ASSERT_TRUE(x.popup()->is_open.get());
  const Rect<f32> popup = x.f.ui.node(x.field().popup).widget().screen_bounds();
  // The field's lower left corner: 60 + 20 = 80.
  EXPECT_EQ(popup.position, glm::vec2(50.0f, 80.0f));
  EXPECT_EQ(popup.w(), 120.0f);
  const ColorPicker& picker = *x.picker();
  // The colour has reached the picker's channel inputs, not just its colour member.
  EXPECT_EQ(x.f.ui.try_get_of(picker.green)->value.get(), 20.0f);

  // Reopened after a resize: the new width.
  x.f.ui.send(x.field().popup, PopupMessage(PopupMessage::Close{}));
  // The popup is told its width at opening, so the reopened one must follow the field's width of
  // that moment.
  x.f.ui.send(x.h, WidgetMessage(WidgetMessage::Width{150.0f}));
  x.f.settle();
  x.open();
  EXPECT_EQ(x.f.ui.node(x.field().popup).widget().screen_bounds().w(), 150.0f);
  EXPECT_EQ(x.reports(), std::vector<std::string>{});
}

TEST(ColorField, OtherButtonsAndPressesInsideThePopupChangeNothing) {
  FieldFixture x;
  x.f.press(x.h, MouseButton::right());
  x.f.press(x.h, MouseButton::middle());
  x.f.settle();
  EXPECT_FALSE(x.popup()->is_open.get());
  x.open();
  // Needs the popup open and laid out, since the click goes to the screen position of the picker's
  // red input.
  x.f.os_click(x.f.centre(x.picker()->red));
  EXPECT_TRUE(x.popup()->is_open.get());
  EXPECT_EQ(x.reports(), std::vector<std::string>{});
}

TEST(ColorField, ClosingThePopupReportsThePickersColourOnlyWhenItChanged) {
  FieldFixture x(Color{255, 0, 0, 200});
  x.open();
  // The picker still holds the field's own colour, so the close has nothing to report.
  x.outside_press();
  EXPECT_FALSE(x.popup()->is_open.get());
  EXPECT_EQ(x.reports(), std::vector<std::string>{});

  x.open();
  // Sent to the picker, not the field, as if the user had chosen a colour in the open popup.
  x.f.ui.send(x.field().picker, PickerM(PickerM::Color{Color{1, 2, 3, 4}}));
  x.f.settle();
  EXPECT_EQ(x.field().color, (Color{255, 0, 0, 200}));  // the swatch waits for the close
  EXPECT_EQ(x.reports(), std::vector<std::string>{});
  x.outside_press();
  EXPECT_EQ(x.reports(), (std::vector<std::string>{"From field Color(Color { r: 1, g: 2, b: 3, a: 4 })"}));
  EXPECT_EQ(x.field().color, (Color{1, 2, 3, 4}));
}

TEST(ColorField, ARequestChangesTheSwatchAndThePickerAndIsAnsweredOnce) {
  FieldFixture x;
  // A reference, so the checks below read the live flag.
  const Widget& w = x.f.ui.node(x.h).widget();
  ASSERT_TRUE(w.visual_valid);
  x.f.ui.send(x.h, FieldM(FieldM::Color{Color{0, 0, 255, 128}}));
  // Routing only: a settle() would redraw the field and set visual_valid again before it could be
  // checked.
  x.f.pump();
  EXPECT_FALSE(w.visual_valid);
  EXPECT_EQ(x.reports(), (std::vector<std::string>{"From field Color(Color { r: 0, g: 0, b: 255, a: 128 })"}));
  x.f.settle();
  EXPECT_EQ(x.picker()->color, (Color{0, 0, 255, 128}));
  // The colour the field already has: the request ends there, without an answer.
  x.f.ui.send(x.h, FieldM(FieldM::Color{Color{0, 0, 255, 128}}));
  x.f.settle();
  EXPECT_TRUE(w.visual_valid);
  EXPECT_EQ(x.reports(), std::vector<std::string>{});
  // Sync-only: changed and redrawn, not answered.
  x.f.ui.send_sync(x.h, FieldM(FieldM::Color{Color{9, 9, 9, 9}}));
  x.f.pump();
  EXPECT_FALSE(w.visual_valid);
  EXPECT_EQ(x.reports(), std::vector<std::string>{});
  EXPECT_EQ(x.field().color, (Color{9, 9, 9, 9}));

  // The swatch is the colour itself, alpha included: one rectangle, one command.
  DrawingContext ctx;
  x.field().draw(ctx);
  ASSERT_EQ(ctx.render_data.command_buffer.size(), 1u);
  EXPECT_EQ(ctx.render_data.command_buffer[0].brush, Brush::solid(Color{9, 9, 9, 9}));
  // The corner opposite the origin, in the field's own coordinates: its size, without the (50, 60)
  // offset.
  EXPECT_EQ(ctx.render_data.vertex_buffer[2].pos, glm::vec2(120.0f, 20.0f));
}

TEST(ColorField, RemovingTheFieldRemovesItsPopupAndPicker) {
  FieldFixture x(Color{255, 0, 0, 255});
  x.open();
  // Leaves a colour not yet taken over, which the removal must drop without a report.
  x.f.ui.send(x.field().picker, PickerM(PickerM::Color{Color{1, 2, 3, 4}}));
  // Both handles are copied now, because field() can't be used once the field is gone.
  const Handle<UiNode> popup = x.field().popup;
  const Handle<UiNode> picker = x.field().picker;
  x.f.ui.send(x.h, WidgetMessage(WidgetMessage::Remove{}));
  x.f.settle();
  EXPECT_EQ(x.f.ui.try_get(x.h), nullptr);
  EXPECT_EQ(x.f.ui.try_get(popup), nullptr);
  EXPECT_EQ(x.f.ui.try_get(picker), nullptr);
  EXPECT_EQ(x.reports(), std::vector<std::string>{});
}

// A saved handle naming another widget, or a picker a clone's removal took: the close is let
// through and the field keeps its colour.
TEST(ColorField, ClosingWithoutAPickerReportsNothing) {
  // Two ways to lose the picker: its node is removed, or the handle leads to a live widget of
  // another type.
  for (const bool removed : {false, true}) {
    SCOPED_TRACE(removed);
    FieldFixture x(Color{255, 0, 0, 255});
    if (removed) {
      x.f.ui.remove_node(x.field().picker);
    } else {
      const Handle<UiNode> button = ButtonBuilder(WidgetBuilder()).build(x.f.ctx());
      // transmute changes only the handle's type, so it still names the button and the lookup as a
      // picker has to fail.
      x.f.ui.try_get_of_mut(x.h)->picker = button.transmute<ColorPicker>();
    }
    // Opening has to work without a picker too, or there would be no close to test.
    x.open();
    x.outside_press();
    EXPECT_FALSE(x.popup()->is_open.get());
    EXPECT_EQ(x.reports(), std::vector<std::string>{});
    EXPECT_EQ(x.field().color, (Color{255, 0, 0, 255}));
  }
}

TEST(ColorField, SavedFormRegistryAndDefaults) {
  FieldFixture x(Color{1, 2, 3, 4});
  // A copy, because field() is const and visiting needs a mutable widget.
  ColorField copy = x.field();
  // Handle indices depend on the nodes made before, so they are filled in from the copy. The
  // doubled braces are fmt's escape for single ones.
  EXPECT_EQ(color_test::saved_without_base(copy, "Field"),
            fmt::format("QXTN:0;\n__ROOT__[]\n{{\n\tField[]\n\t{{\n\t\tPopup[Index<u32:{}>Generation<u32:{}>]{{}}\n"
                        "\t\tPicker[Index<u32:{}>Generation<u32:{}>]{{}}\n\t\tColor[R<u8:1>G<u8:2>B<u8:3>A<u8:4>]{{}}\n"
                        "\t}}\n}}\n",
                        copy.popup.index(), copy.popup.generation(), copy.picker.index(), copy.picker.generation()));
  // A clone refers to the same popup and picker.
  const std::unique_ptr<Control> clone = copy.clone_boxed();
  EXPECT_EQ(clone->as_any().downcast<ColorField>()->popup, copy.popup);

  // A default-constructed field has no popup or picker. Those come from the builder, as the
  // registry's field shows below.
  const ColorField blank;
  EXPECT_TRUE(blank.popup.is_none() && blank.picker.is_none());
  EXPECT_EQ(blank.color, Color::WHITE);
  const WidgetConstructor& entry = color_test::registry_entry<ColorField>();
  EXPECT_EQ(entry.group, "Color");
  ASSERT_EQ(entry.variants.size(), 1u);
  EXPECT_EQ(entry.variants[0].name, "Color Field");
  const Handle<UiNode> made = *entry.variants[0].constructor(x.f.ui).as_handle();
  const ColorField& built = *x.f.ui.try_get_of<ColorField>(made);
  EXPECT_EQ(built.widget.name.as_str(), "Color Field");
  EXPECT_EQ(built.color, Color::WHITE);
  EXPECT_TRUE(built.widget.preview_messages);
  EXPECT_NE(x.f.ui.try_get_of(built.picker), nullptr);
  EXPECT_FALSE(x.f.ui.try_get_of(built.popup)->is_open.get());
  EXPECT_EQ(color_text(x.f.ui.try_get_of(built.picker)->color), "(255, 255, 255, 255)");
}

}  // namespace
}  // namespace torvu::color_field_test
