// The colour widgets drawn through the renderer's UI pass: a picker, a colour field with its
// popup picker open, and a gradient editor, written as pictures for a person to look at, with
// checks on the colours that must show.
#include <gtest/gtest.h>

#include <cstdlib>

#include "torvu-ui/color/field.hpp"
#include "torvu-ui/color/gradient.hpp"
#include "torvu-ui/color/picker.hpp"
#include "ui/ui_backdrop_screen.hpp"

namespace varlen::client::color_widgets_draw_test {
namespace {

using namespace torvu;

class ColorWidgetsDrawTest : public test::BackdropScreenTest<480, 320> {
 protected:
  // The pixel at screen point `p`.
  static Color at(const std::vector<u8>& rgba, glm::vec2 p) {
    const usize i = (static_cast<usize>(p.y) * kWidth + static_cast<usize>(p.x)) * 4;
    return Color{rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
  }
  static bool near(Color a, Color b, int tolerance = 24) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
  }
  Rect<f32> bounds(Handle<UiNode> h) const { return ui.node(h).widget().screen_bounds(); }
};

TEST_F(ColorWidgetsDrawTest, APickerShowsItsHueCircleFieldAlphaAndNumbers) {
  const Handle<ColorPicker> picker = ColorPickerBuilder(WidgetBuilder()
                                                            .with_width(320.0f)
                                                            .with_height(160.0f)
                                                            .with_desired_local_position(glm::vec2(20.0f, 20.0f)))
                                         .with_color(Color{255, 0, 0, 160})
                                         .build(BuildContext(ui));
  place(picker);
  settle();
  // Blue, by a hue request as the hue bar's drag makes it.
  ui.send(ui.try_get_of(picker)->hue_bar, HueBarMessage(HueBarMessage::Hue{240.0f}));
  settle();
  const std::vector<u8> rgba = draw("ui_color_picker");
  ASSERT_FALSE(rgba.empty());
  const ColorPicker& p = *ui.try_get_of(picker);
  const Rect<f32> bar = bounds(p.hue_bar);
  // The hue bar (three degrees a pixel): red at the top, green a third of the way down.
  EXPECT_TRUE(near(at(rgba, {bar.x() + bar.w() * 0.5f, bar.y() + 0.5f}), Color{255, 0, 0, 255}));
  EXPECT_TRUE(near(at(rgba, {bar.x() + bar.w() * 0.5f, bar.y() + bar.h() / 3.0f + 0.5f}), Color{0, 255, 0, 255}));
  // Its marker at 240, black across the bar.
  EXPECT_TRUE(near(at(rgba, {bar.x() + bar.w() * 0.5f, bar.y() + bar.h() * (240.0f / 360.0f)}), Color{0, 0, 0, 255}, 8));
  // The field shows blue at its top-right corner, black along its bottom.
  const Rect<f32> field = bounds(p.saturation_brightness_field);
  EXPECT_GT(field.w(), 50.0f);
  EXPECT_TRUE(near(at(rgba, {field.x() + field.w() - 6.0f, field.y() + 6.0f}), Color{0, 0, 255, 255}, 40));
  EXPECT_TRUE(near(at(rgba, {field.x() + field.w() * 0.5f, field.y() + field.h() - 2.0f}), Color{0, 0, 0, 255}, 12));
  // The swatch shows the colour over the backdrop at alpha 160.
  const Rect<f32> mark = bounds(p.color_mark);
  const Color swatch = at(rgba, mark.position + mark.size * 0.5f);
  EXPECT_GT(swatch.b, 120);
  EXPECT_LT(swatch.r, 40);
}

TEST_F(ColorWidgetsDrawTest, AnOpenColourFieldShowsItsPickerBelowIt) {
  const Handle<ColorField> field = ColorFieldBuilder(WidgetBuilder()
                                                         .with_width(260.0f)
                                                         .with_height(20.0f)
                                                         .with_desired_local_position(glm::vec2(30.0f, 20.0f)))
                                       .with_color(Color{40, 200, 90, 255})
                                       .build(BuildContext(ui));
  place(field);
  settle();
  ui.post(field, WidgetMessage(WidgetMessage::MouseDown{glm::vec2(40.0f, 25.0f), MouseButton::left()}));
  settle();
  const std::vector<u8> rgba = draw("ui_color_field_open");
  ASSERT_FALSE(rgba.empty());
  EXPECT_TRUE(near(at(rgba, {100.0f, 30.0f}), Color{40, 200, 90, 255}, 4));
  const Rect<f32> popup = bounds(ui.try_get_of(field)->popup);
  EXPECT_EQ(popup.position, glm::vec2(30.0f, 40.0f));
  EXPECT_EQ(popup.w(), 260.0f);
  // The picker's field and hue bar start at hue 0 whatever the colour: the field's top-right is
  // red until they are moved.
  const ColorPicker& picker = *ui.try_get_of(ui.try_get_of(field)->picker);
  const Rect<f32> sb = bounds(picker.saturation_brightness_field);
  EXPECT_TRUE(near(at(rgba, {sb.x() + sb.w() - 2.0f, sb.y() + 2.0f}), Color{255, 0, 0, 255}, 16));
  EXPECT_EQ(ui.try_get_of(picker.green)->value.get(), 200.0f);
}

TEST_F(ColorWidgetsDrawTest, AGradientEditorShowsItsPointsAboveTheStrip) {
  ColorGradient gradient;
  gradient.add_point({0.1f, Color{255, 0, 0, 255}});
  gradient.add_point({0.5f, Color{255, 255, 0, 128}});
  gradient.add_point({0.9f, Color{0, 0, 255, 255}});
  const Handle<ColorGradientEditor> editor =
      ColorGradientEditorBuilder(WidgetBuilder()
                                     .with_width(400.0f)
                                     .with_height(30.0f)
                                     .with_desired_local_position(glm::vec2(40.0f, 60.0f)))
          .with_color_gradient(gradient)
          .build(BuildContext(ui));
  place(editor);
  settle();
  const std::vector<u8> rgba = draw("ui_color_gradient_editor");
  ASSERT_FALSE(rgba.empty());
  const ColorGradientEditor& e = *ui.try_get_of(editor);
  const Rect<f32> strip = bounds(e.gradient_field);
  EXPECT_EQ(strip.h(), 20.0f);
  // Solid ends, a red-to-yellow run, the half-transparent middle over the checkerboard.
  EXPECT_TRUE(near(at(rgba, {strip.x() + 10.0f, strip.y() + 10.0f}), Color{255, 0, 0, 255}, 4));
  EXPECT_TRUE(near(at(rgba, {strip.x() + strip.w() - 10.0f, strip.y() + 10.0f}), Color{0, 0, 255, 255}, 4));
  // Each point's triangle in its colour near the top of the canvas, centred on its location.
  const Rect<f32> canvas = bounds(e.points_canvas);
  EXPECT_TRUE(near(at(rgba, {canvas.x() + 0.1f * canvas.w(), canvas.y() + 2.0f}), Color{255, 0, 0, 255}, 8));
  EXPECT_TRUE(near(at(rgba, {canvas.x() + 0.9f * canvas.w(), canvas.y() + 2.0f}), Color{0, 0, 255, 255}, 8));
  EXPECT_TRUE(near(at(rgba, {canvas.x() + 0.3f * canvas.w(), canvas.y() + 2.0f}), kBackdrop, 4));
}

}  // namespace
}  // namespace varlen::client::color_widgets_draw_test
