// A curve editor of four curves drawn through the renderer's UI pass: a picture for a person to
// look at, with checks that the curves, the keys, a selected key's handles, a highlight zone and
// the value labels leave their pixels.
#include <gtest/gtest.h>

#include <cmath>

#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-impl/renderer/ui_renderer.hpp"
#include "torvu-ui/curve/mod.hpp"
#include "torvu-ui/user_interface.hpp"
#include "ui/ui_settled_frame.hpp"

namespace varlen::client::curve_editor_draw_test {
namespace {

using namespace torvu;
using curve::CurveEditorMessage;

constexpr u32 kWidth = 480;
constexpr u32 kHeight = 260;

class CurveEditorDrawTest : public torvu::test::GlTest {};

// Pixels of `rgba` inside `r` whose colour is close to `c`.
usize pixels_like(const std::vector<u8>& rgba, const Rect<f32>& r, Color c, int tolerance = 24) {
  usize n = 0;
  for (u32 y = static_cast<u32>(std::max(r.y(), 0.0f)); y < static_cast<u32>(r.y() + r.h()) && y < kHeight; ++y) {
    for (u32 x = static_cast<u32>(std::max(r.x(), 0.0f)); x < static_cast<u32>(r.x() + r.w()) && x < kWidth; ++x) {
      const u8* p = &rgba[(static_cast<usize>(y) * kWidth + x) * 4];
      n += std::abs(p[0] - c.r) < tolerance && std::abs(p[1] - c.g) < tolerance && std::abs(p[2] - c.b) < tolerance;
    }
  }
  return n;
}

Curve curve_of(std::vector<CurveKey> keys) {
  Curve c(std::move(keys));
  return c;
}

TEST_F(CurveEditorDrawTest, FourCurvesWithKeysHandlesZoneAndLabels) {
  UserInterface ui(glm::vec2(kWidth, kHeight));
  const std::vector<Curve> curves{
      curve_of({CurveKey(0.0f, 0.0f, CurveKeyKind::linear()), CurveKey(2.0f, 3.0f, CurveKeyKind::linear()),
                CurveKey(5.0f, 1.0f, CurveKeyKind::linear()), CurveKey(8.0f, 4.0f, CurveKeyKind::linear())}),
      curve_of({CurveKey(0.0f, 1.0f, CurveKeyKind::constant()), CurveKey(3.0f, 2.0f, CurveKeyKind::constant()),
                CurveKey(6.0f, 0.5f, CurveKeyKind::constant()), CurveKey(8.0f, 2.5f, CurveKeyKind::constant())}),
      curve_of({CurveKey(0.0f, -1.0f, CurveKeyKind::cubic(0.0f, 1.0f)),
                CurveKey(4.0f, 2.0f, CurveKeyKind::cubic(0.0f, 0.0f)),
                CurveKey(8.0f, -1.0f, CurveKeyKind::cubic(-1.0f, 0.0f))}),
      curve_of({CurveKey(1.0f, 4.5f, CurveKeyKind::cubic(0.0f, -2.0f)),
                CurveKey(7.0f, -0.5f, CurveKeyKind::cubic(2.0f, 0.0f))}),
  };
  const Handle<curve::CurveEditor> h =
      curve::CurveEditorBuilder(WidgetBuilder()
                                    .with_desired_local_position(glm::vec2(20.0f, 20.0f))
                                    .with_width(440.0f)
                                    .with_height(220.0f)
                                    .with_background(StyledProperty<Brush>(Brush::solid(Color(30, 30, 34, 255)))))
          .with_curves(curves)
          .with_highlight_zones({curve::HighlightZone{Rect<f32>(5.0f, -1.0f, 2.0f, 6.0f),
                                                      Brush::solid(Color(60, 40, 40, 255))}})
          .build(BuildContext(ui));
  ASSERT_TRUE(ui.link_nodes(h, ui.root_canvas).has_value());
  curve::CurveEditor& editor = *ui.try_get_of_mut(h);
  // Each curve its own colour; the middle key of the third curve selected, with its handles.
  const Color colours[] = {Color(230, 80, 80, 255), Color(80, 200, 90, 255), Color(90, 140, 240, 255),
                           Color(230, 200, 60, 255)};
  std::vector<std::pair<Uuid, Brush>> brushes;
  for (usize i = 0; i < curves.size(); ++i) brushes.emplace_back(curves[i].id(), Brush::solid(colours[i]));
  ui.send(h, CurveEditorMessage(CurveEditorMessage::Colorize{brushes}));
  editor.selection = curve::Selection::single_key(curves[2].keys()[1].id);
  ui.send(h, CurveEditorMessage(CurveEditorMessage::ZoomToFit{true}));
  for (int pass = 0; pass < 12; ++pass) {
    ui.update(ui.screen_size, 0.0f);
    while (ui.poll_message()) {
    }
  }
  const std::vector<u8> rgba = test::settled_ui_frame(server, ui, kWidth, kHeight);
  ASSERT_FALSE(rgba.empty());
  EXPECT_TRUE(test::write_frame_png(rgba, kWidth, kHeight, "ui_curve_editor"));

  const Rect<f32> view(20.0f, 20.0f, 440.0f, 220.0f);
  for (const Color& c : colours) EXPECT_GT(pixels_like(rgba, view, c), 40u) << int(c.r) << "," << int(c.g);
  // The zone, the keys in grey and the selected key in light grey.
  EXPECT_GT(pixels_like(rgba, view, Color(60, 40, 40, 255), 6), 500u);
  EXPECT_GT(pixels_like(rgba, view, Color(140, 140, 140, 255), 6), 8u * 30u);
  const glm::vec2 selected = ui.try_get_of(h)->point_to_screen_space({4.0f, 2.0f});
  EXPECT_GT(pixels_like(rgba, Rect<f32>(selected.x - 4.0f, selected.y - 4.0f, 8.0f, 8.0f), Color(220, 220, 220, 255), 6),
            30u);
  // The handles' dots, handle_radius (36) pixels left and right of the selected key: white
  // vertices under the selected key's brush.
  EXPECT_GT(pixels_like(rgba, Rect<f32>(selected.x + 31.0f, selected.y - 5.0f, 10.0f, 10.0f),
                        Color(220, 220, 220, 255), 8),
            10u);
  EXPECT_GT(pixels_like(rgba, Rect<f32>(selected.x - 41.0f, selected.y - 5.0f, 10.0f, 10.0f),
                        Color(220, 220, 220, 255), 8),
            10u);
  // The labels along the left edge, in their grey.
  EXPECT_GT(pixels_like(rgba, Rect<f32>(20.0f, 20.0f, 30.0f, 220.0f), Color(100, 100, 100, 255), 30), 20u);
}

}  // namespace
}  // namespace varlen::client::curve_editor_draw_test
