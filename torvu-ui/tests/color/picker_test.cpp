// The colour picker: its parts kept in step by messages alone, over a real interface with real
// numeric fields.
#include <gtest/gtest.h>

#include "color/color_test_support.hpp"
#include "torvu-ui/color/picker.hpp"

namespace torvu::color_picker_test {
namespace {

using color_test::color_text;
using color_test::ColorUi;
using PickerM = ColorPickerMessage;
using FieldM = NumericUpDownMessage<f32>;
using SbM = SaturationBrightnessFieldMessage;

// Builds a colour picker inside a ColorUi and checks it from two sides: the values its parts end
// up holding, and the exact order of the messages that carried them there. PickerFixture names the
// parts so that transcripts are readable, settles the interface, and turns its state into text.
// Tests then send a request, post a report as if a part had made it, or drag with the pointer, and
// compare that text. The rule behind most expectations is that a change reaches the picker as a
// request, the picker pushes handled values to its parts, and the answers to those pushes start
// nothing new.
struct PickerFixture {
  ColorUi f;
  Handle<ColorPicker> h;

  explicit PickerFixture(Color c, bool with_color = true) {
    ColorPickerBuilder builder(WidgetBuilder().with_width(300.0f).with_height(200.0f));
    // with_color consumes the builder and hands it back, hence the move and the reassignment. When
    // `with_color` is false, `c` goes unused and the picker starts from the builder's own default.
    if (with_color) builder = std::move(builder).with_color(c);
    h = std::move(builder).build(f.ctx());
    f.place(h);
    const ColorPicker& p = picker();
    // The list holds untyped node handles because the parts are of different widget types. The
    // names are the ones the expected transcripts use, as in "To sb Hue(240.0)", so renaming one
    // here breaks those strings.
    const std::pair<Handle<UiNode>, const char*> names[] = {
        {h, "picker"}, {p.hue_bar, "hue_bar"}, {p.alpha_bar, "alpha_bar"}, {p.saturation_brightness_field, "sb"},
        {p.red, "red"}, {p.green, "green"}, {p.blue, "blue"}, {p.alpha, "alpha"}, {p.hue, "hue"},
        {p.saturation, "saturation"}, {p.brightness, "brightness"}, {p.color_mark, "mark"}};
    for (const auto& [handle, name] : names) f.name(handle, name);
    f.settle();
  }
  const ColorPicker& picker() const { return *f.ui.try_get_of(h); }
  // Reads what the numeric field itself holds, not the picker's colour, so a push that never
  // arrived shows up as a difference.
  f32 value(Handle<NumericUpDown<f32>> field) const { return f.ui.try_get_of(field)->value.get(); }
  // R G B A H S B as the numeric fields hold them.
  std::string fields() const {
    const ColorPicker& p = picker();
    return fmt::format("R {} G {} B {} A {} H {} S {} B {}", value(p.red), value(p.green), value(p.blue),
                       value(p.alpha), value(p.hue), value(p.saturation), value(p.brightness));
  }
  // What the bars and the field show: hue bar, alpha bar, field hue, saturation, brightness.
  std::string bars() const {
    const ColorPicker& p = picker();
    const auto& sb = *f.ui.try_get_of(p.saturation_brightness_field);
    return fmt::format("hue bar {} alpha bar {} field {} {} {}", f.ui.try_get_of(p.hue_bar)->hue,
                       f.ui.try_get_of(p.alpha_bar)->alpha, sb.hue, sb.saturation, sb.brightness);
  }
  // Colour and HSV are printed side by side because they are held separately and neither can
  // always be derived from the other: hue 360 and hue 0 are both (255, 0, 0), and a grey can hold
  // any hue.
  std::string state() const {
    const ColorPicker& p = picker();
    return color_text(p.color) + fmt::format(" hsv ({}, {}, {})", p.hsv.hue, p.hsv.saturation, p.hsv.brightness);
  }
  const Brush& mark() const { return f.ui.node(picker().color_mark).widget().background_brush(); }
};

TEST(ColorPicker, BuiltPartsStartFromTheColourButTheHueBarAndField) {
  PickerFixture red(Color{255, 0, 0, 128});
  EXPECT_EQ(red.fields(), "R 255 G 0 B 0 A 128 H 0 S 100 B 100");
  EXPECT_EQ(red.bars(), "hue bar 0 alpha bar 128 field 0 100 100");
  // Until the first push the swatch shows the style's primary brush.
  EXPECT_EQ(red.f.ui.node(red.picker().color_mark).widget().background.get().name.as_str(), "Global.Brush.Primary");

  // The WHITE passed here never reaches the builder; the result shows that white is also the
  // default.
  PickerFixture white(Color::WHITE, false);
  EXPECT_EQ(white.fields(), "R 255 G 255 B 255 A 255 H 0 S 0 B 100");
  // White has saturation 0, and the numeric field says so, but the saturation and brightness field
  // still shows 100, 100. Red could not reveal this, since its own values are 0, 100, 100.
  EXPECT_EQ(white.bars(), "hue bar 0 alpha bar 255 field 0 100 100");
  EXPECT_EQ(white.state(), "(255, 255, 255, 255) hsv (0, 0, 100)");
}

TEST(ColorPicker, AColourRequestPushesSevenHandledValuesAndIsAnsweredOnce) {
  PickerFixture p(Color{255, 0, 0, 255});
  p.f.record<PickerM, FieldM, WidgetMessage, HueBarMessage, SbM, AlphaBarMessage>();
  p.f.ui.send(p.h, PickerM(PickerM::Color{Color{0, 255, 0, 255}}));
  std::vector<std::string> lines;
  // Keeps each line that is not a "From" line, and of the "From" lines only numeric values and the
  // picker's own answer. The parenthesis in "Color(" matters: a background report contains "Color
  // {" and would be dropped.
  for (std::string& line : p.f.routed())
    if (!line.starts_with("From ") || line.find("Value") != std::string::npos || line.find("Color(") != std::string::npos)
      lines.push_back(std::move(line));
  // All seven fields are pushed to, but only those whose value changes answer: hue goes 0 to 120,
  // red 255 to 0, green 0 to 255. Saturation, brightness, blue and alpha already hold 100, 100, 0
  // and 255 and stay silent. The answers keep the handled mark, which is what stops the picker
  // from taking them as new input.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "To picker Color(Color { r: 0, g: 255, b: 0, a: 255 })",
                       "To hue Value(120.0) [handled]",
                       "To saturation Value(100.0) [handled]",
                       "To brightness Value(100.0) [handled]",
                       "To red Value(0.0) [handled]",
                       "To green Value(255.0) [handled]",
                       "To blue Value(0.0) [handled]",
                       "To alpha Value(255.0) [handled]",
                       "To mark Background(StyledProperty { property: Solid(Color { r: 0, g: 255, b: 0, a: 255 }), name: \"\" }) "
                       "[handled]",
                       "From picker Color(Color { r: 0, g: 255, b: 0, a: 255 })",
                       "From hue Value(120.0) [handled]",
                       "From red Value(0.0) [handled]",
                       "From green Value(255.0) [handled]",
                   }));
  EXPECT_EQ(p.state(), "(0, 255, 0, 255) hsv (120, 100, 100)");
  EXPECT_EQ(p.mark(), Brush::solid(Color{0, 255, 0, 255}));
  // A Color request sends nothing to the bars or the saturation and brightness field, so the hue
  // bar stays at 0 although the picker's hue is now 120.
  EXPECT_EQ(p.bars(), "hue bar 0 alpha bar 255 field 0 100 100");
  // The same request again: nothing at all.
  p.f.ui.send(p.h, PickerM(PickerM::Color{Color{0, 255, 0, 255}}));
  EXPECT_EQ(p.f.routed(), (std::vector<std::string>{"To picker Color(Color { r: 0, g: 255, b: 0, a: 255 })"}));
}

TEST(ColorPicker, EveryWayInEndsInOneRequest) {
  struct Case {
    const char* what;
    Color start;
    std::function<void(PickerFixture&)> act;
    const char* state;
    const char* fields;  // empty: not checked
  };
  // Posts a message as coming from the part, without changing the part itself. This lets a case
  // feed the picker values that the real widget might never report, such as NaN.
  const auto report = [](PickerFixture& p, Handle<UiNode> from, auto payload) { p.f.ui.post(from, payload); };
  // Sends a request to the field instead, so the value passes through the field's own handling
  // before the picker hears of it.
  const auto typed = [](PickerFixture& p, Handle<NumericUpDown<f32>> field, f32 v) {
    p.f.ui.send(field, FieldM(FieldM::Value{v}));
  };
  // An Hsv request carries no alpha, so the picker has to keep the one it has, 200 in the first
  // case. Channels are truncated, not rounded: at hue 30 green is 127.5 and becomes 127.
  const auto hsv = [](PickerFixture& p, f32 h, f32 s, f32 v) { p.f.ui.send(p.h, PickerM(PickerM::Hsv{Hsv{h, s, v}})); };
  // The picker keeps the requested HSV as given, even out of range, and only the derived values
  // are brought into range. Hue -30 stays -30 in `hsv`, gives the colour of 330, and shows as 0 in
  // the hue field; -300 gives the yellow of 60. With a NaN saturation, red follows from brightness
  // alone and the two other channels become 0.
  const Case cases[] = {
      {"Hsv keeps the alpha", Color{0, 0, 0, 200}, [&](PickerFixture& p) { hsv(p, 30.0f, 100.0f, 100.0f); },
       "(255, 127, 0, 200) hsv (30, 100, 100)", "R 255 G 127 B 0 A 200 H 30 S 100 B 100"},
      {"hue 360 is red", Color{0, 0, 0, 255}, [&](PickerFixture& p) { hsv(p, 360.0f, 100.0f, 100.0f); },
       "(255, 0, 0, 255) hsv (360, 100, 100)", ""},
      {"a grey keeps its hue", Color{0, 0, 0, 255}, [&](PickerFixture& p) { hsv(p, 120.0f, 0.0f, 50.0f); },
       "(127, 127, 127, 255) hsv (120, 0, 50)", "R 127 G 127 B 127 A 255 H 120 S 0 B 50"},
      {"until an alpha move recomputes it", Color{0, 0, 0, 255},
       [&](PickerFixture& p) {
         hsv(p, 120.0f, 0.0f, 50.0f);
         p.f.pump();
         // Here HSV is worked out afresh from the colour bytes. Byte 127 of 255 is 49.80392
         // percent, not the 50 that was asked for, and a grey has no hue of its own, so 120 falls
         // back to 0.
         report(p, p.picker().alpha_bar, AlphaBarMessage(AlphaBarMessage::Alpha{10.0f}));
       },
       "(127, 127, 127, 10) hsv (0, 0, 49.80392)", "R 127 G 127 B 127 A 10 H 0 S 0 B 49.80392"},
      {"a hue below -60 wraps", Color{0, 0, 0, 255}, [&](PickerFixture& p) { hsv(p, -30.0f, 100.0f, 100.0f); },
       "(255, 0, 127, 255) hsv (-30, 100, 100)", "R 255 G 0 B 127 A 255 H 0 S 100 B 100"},
      {"far below too", Color{0, 0, 0, 255}, [&](PickerFixture& p) { hsv(p, -300.0f, 100.0f, 100.0f); },
       "(255, 255, 0, 255) hsv (-300, 100, 100)", ""},
      {"a NaN saturation gives 0, not an undefined byte", Color{0, 0, 0, 77},
       [&](PickerFixture& p) { hsv(p, 30.0f, color_test::kNan, 100.0f); }, "(255, 0, 0, 77) hsv (30, nan, 100)", ""},
      {"typing red 128", Color{255, 0, 0, 255}, [&](PickerFixture& p) { typed(p, p.picker().red, 128.0f); },
       "(128, 0, 0, 255) hsv (0, 100, 50.196083)", "R 128 G 0 B 0 A 255 H 0 S 100 B 50.196083"},
      {"typing hue 400 goes through the bar clamped", Color{255, 0, 0, 255},
       [&](PickerFixture& p) { typed(p, p.picker().hue, 400.0f); }, "(255, 0, 0, 255) hsv (360, 100, 100)",
       "R 255 G 0 B 0 A 255 H 360 S 100 B 100"},
      {"alpha 127.9", Color{0, 0, 0, 0},
       [&](PickerFixture& p) { report(p, p.picker().alpha_bar, AlphaBarMessage(AlphaBarMessage::Alpha{127.9f})); },
       "(0, 0, 0, 127) hsv (0, 0, 0)", ""},
      {"alpha -3", Color{0, 0, 0, 9},
       [&](PickerFixture& p) { report(p, p.picker().alpha_bar, AlphaBarMessage(AlphaBarMessage::Alpha{-3.0f})); },
       "(0, 0, 0, 0) hsv (0, 0, 0)", ""},
      {"alpha 300", Color{0, 0, 0, 0},
       [&](PickerFixture& p) { report(p, p.picker().alpha_bar, AlphaBarMessage(AlphaBarMessage::Alpha{300.0f})); },
       "(0, 0, 0, 255) hsv (0, 0, 0)", ""},
      {"alpha NaN", Color{0, 0, 0, 9},
       [&](PickerFixture& p) {
         // Alpha is truncated and clamped to a byte: 127.9 gives 127, -3 gives 0, 300 gives 255,
         // and NaN gives 0. The -3 and NaN cases start from 9 so that the resulting 0 is a visible
         // change.
         report(p, p.picker().alpha_bar, AlphaBarMessage(AlphaBarMessage::Alpha{color_test::kNan}));
       },
       "(0, 0, 0, 0) hsv (0, 0, 0)", ""},
      {"a red report of 12.7", Color{0, 0, 0, 255},
       [&](PickerFixture& p) { report(p, p.picker().red, FieldM(FieldM::Value{12.7f})); },
       "(12, 0, 0, 255) hsv (0, 100, 4.7058825)", ""},
      {"a field saturation report", Color{255, 0, 0, 255},
       [&](PickerFixture& p) { report(p, p.picker().saturation_brightness_field, SbM(SbM::Saturation{50.0f})); },
       "(255, 127, 127, 255) hsv (0, 50, 100)", ""},
      {"a field hue report is ignored", Color{255, 0, 0, 255},
       [&](PickerFixture& p) { report(p, p.picker().saturation_brightness_field, SbM(SbM::Hue{50.0f})); },
       "(255, 0, 0, 255) hsv (0, 100, 100)", ""},
      {"a handled report is ignored", Color{255, 0, 0, 255},
       [&](PickerFixture& p) {
         // The message is built by hand because the handled mark has to be set. It is the same
         // mark the answers to the picker's own pushes carry; if it were not respected, each push
         // could come back as another request.
         p.f.ui.send_message(UiMessage::from_widget(p.picker().red, FieldM(FieldM::Value{3.0f})).with_handled(true));
       },
       "(255, 0, 0, 255) hsv (0, 100, 100)", ""},
      {"a foreign field is ignored", Color{255, 0, 0, 255},
       [&](PickerFixture& p) {
         // This field belongs to no picker, yet reports the same message type as the red field.
         // The picker must therefore tell its fields apart by handle; the second post, with the
         // picker itself as sender, matches none of them either.
         const Handle<NumericUpDown<f32>> other = NumericUpDownBuilder<f32>(WidgetBuilder()).build(p.f.ctx());
         p.f.ui.post(other, FieldM(FieldM::Value{3.0f}));
         p.f.ui.post(p.h, FieldM(FieldM::Value{3.0f}));
       },
       "(255, 0, 0, 255) hsv (0, 100, 100)", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh interface for each case, so no colour, hue or queued message carries over.
    PickerFixture p(c.start);
    c.act(p);
    p.f.settle();
    EXPECT_EQ(p.state(), c.state);
    if (*c.fields != 0) {
      EXPECT_EQ(p.fields(), c.fields);
    }
  }
}

TEST(ColorPicker, ASyncOnlyRequestUpdatesThePartsUnanswered) {
  PickerFixture p(Color{255, 0, 0, 255});
  p.f.record<PickerM>();
  // Blue differs from red in both bytes and hue, so the parts have something to update, but a sync
  // request gets no "From picker" line.
  p.f.ui.send_sync(p.h, PickerM(PickerM::Color{Color{0, 0, 255, 255}}));
  EXPECT_EQ(p.f.routed(), (std::vector<std::string>{"To picker Color(Color { r: 0, g: 0, b: 255, a: 255 }) [sync]"}));
  p.f.settle();
  EXPECT_EQ(p.fields(), "R 0 G 0 B 255 A 255 H 240 S 100 B 100");
}

// The whole message flow of dragging the hue bar to 240 on a red picker.
TEST(ColorPicker, TheTranscriptOfAHueBarDragTo240) {
  // Alpha 200 shows that a hue drag leaves transparency alone.
  PickerFixture p(Color{255, 0, 0, 200});
  const Widget& bar = p.f.ui.node(p.picker().hue_bar).widget();
  const Rect<f32> bounds = bar.screen_bounds();
  // Without a laid-out height, the position computed below could not select a hue.
  ASSERT_GT(bounds.h(), 10.0f);
  p.f.record<PickerM, FieldM, HueBarMessage, SbM>();
  p.f.press(p.picker().hue_bar);
  // Hue runs down the bar from 0 to 360, so 240 lies two thirds of the way from the top.
  p.f.move(p.picker().hue_bar, glm::vec2(bounds.x() + 5.0f, bounds.y() + bounds.h() * (240.0f / 360.0f)));
  p.f.release(p.picker().hue_bar);
  // The bar's report makes the picker send two messages: the hue to the saturation and brightness
  // field, and an Hsv request to itself. The field's answer, "From sb Hue", is ignored. Of the
  // seven pushes only hue, red and blue change a value and answer.
  EXPECT_EQ(p.f.routed(), (std::vector<std::string>{
                              "To hue_bar Hue(240.0)",
                              "From hue_bar Hue(240.0)",
                              "To sb Hue(240.0)",
                              "To picker Hsv(Hsv { hue: 240.0, saturation: 100.0, brightness: 100.0 })",
                              "From sb Hue(240.0)",
                              "To hue Value(240.0) [handled]",
                              "To saturation Value(100.0) [handled]",
                              "To brightness Value(100.0) [handled]",
                              "To red Value(0.0) [handled]",
                              "To green Value(0.0) [handled]",
                              "To blue Value(255.0) [handled]",
                              "To alpha Value(200.0) [handled]",
                              "From picker Hsv(Hsv { hue: 240.0, saturation: 100.0, brightness: 100.0 })",
                              "From hue Value(240.0) [handled]",
                              "From red Value(0.0) [handled]",
                              "From blue Value(255.0) [handled]",
                          }));
  EXPECT_EQ(p.state(), "(0, 0, 255, 200) hsv (240, 100, 100)");
  EXPECT_EQ(p.bars(), "hue bar 240 alpha bar 200 field 240 100 100");
  // The release must give up the pointer capture, or later pointer input would still go to the
  // bar.
  EXPECT_TRUE(p.f.ui.captured_node.is_none());
}

TEST(ColorPicker, SavedFormRegistryAndDefaults) {
  PickerFixture p(Color{1, 2, 3, 4});
  // `picker()` returns a const reference, while `visit` is also used to fill an object when
  // reading, so it needs one it may modify.
  ColorPicker copy = p.picker();
  const std::string saved = color_test::saved_without_base(copy, "Picker");
  EXPECT_TRUE(editors_test::keys_in_order(saved, {"Picker", "HueBar", "AlphaBar", "SaturationBrightnessField", "Red",
                                                  "Green", "Blue", "Alpha", "Hue", "Saturation", "Brightness",
                                                  "ColorMark", "Color", "Hsv"}))
      << saved;
  EXPECT_NE(saved.find(fmt::format("HueBar[Index<u32:{}>Generation<u32:{}>]", p.picker().hue_bar.index(),
                                   p.picker().hue_bar.generation())),
            std::string::npos);
  EXPECT_NE(saved.find("Color[R<u8:1>G<u8:2>B<u8:3>A<u8:4>]"), std::string::npos);

  Visitor writer;
  ASSERT_TRUE(copy.visit("Picker", writer));
  Visitor reader = ui_test::reader_of(writer);
  ColorPicker read;
  ASSERT_TRUE(read.visit("Picker", reader));
  EXPECT_EQ(read.blue, p.picker().blue);
  EXPECT_EQ(read.color_mark, p.picker().color_mark);
  EXPECT_EQ(read.color, (Color{1, 2, 3, 4}));
  // HSV is saved in its own right beside the colour, so a hue that the bytes cannot express
  // survives.
  EXPECT_EQ(read.hsv, p.picker().hsv);

  const ColorPicker blank;
  EXPECT_TRUE(blank.hue_bar.is_none() && blank.color_mark.is_none() && blank.widget.children.empty());
  EXPECT_EQ(blank.color, Color::WHITE);
  // A default-constructed picker has not had its HSV derived: brightness is 0 beside white, where
  // a built one has 100.
  EXPECT_EQ(blank.hsv, (Hsv{0.0f, 0.0f, 0.0f}));

  const WidgetConstructor& entry = color_test::registry_entry<ColorPicker>();
  EXPECT_EQ(entry.group, "Color");
  ASSERT_EQ(entry.variants.size(), 1u);
  EXPECT_EQ(entry.variants[0].name, "Color Picker");
  const Handle<UiNode> made = *entry.variants[0].constructor(p.f.ui).as_handle();
  EXPECT_EQ(p.f.ui.node(made).widget().name.as_str(), "Color Picker");
  EXPECT_EQ(p.f.ui.try_get_of<ColorPicker>(made)->color, Color::WHITE);
  // The picker contains a widget but does not offer it as a component.
  EXPECT_EQ(UiNode(ColorPicker()).query_component<Widget>(), nullptr);
}

}  // namespace
}  // namespace torvu::color_picker_test
