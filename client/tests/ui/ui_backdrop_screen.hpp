#pragma once

// A picture test's screen: a GL context, a user interface of a fixed size over a plain backdrop,
// frames settled and drawn to PNG for a person to look at.
#include <string>
#include <vector>

#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-ui/border.hpp"
#include "torvu-ui/user_interface.hpp"
#include "ui/ui_render_support.hpp"
#include "ui/ui_settled_frame.hpp"

namespace varlen::client::test {

inline constexpr torvu::Color kScreenBackdrop{24, 32, 64, 255};

template <torvu::u32 Width, torvu::u32 Height>
class BackdropScreenTest : public torvu::test::GlTest {
 protected:
  static constexpr torvu::u32 kWidth = Width;
  static constexpr torvu::u32 kHeight = Height;
  static constexpr torvu::Color kBackdrop = kScreenBackdrop;

  torvu::UserInterface ui{glm::vec2(Width, Height)};

  void SetUp() override {
    torvu::test::GlTest::SetUp();
    if (IsSkipped()) return;
    using namespace torvu;
    const Handle<UiNode> backdrop = BorderBuilder(WidgetBuilder()
                                                      .with_width(static_cast<f32>(Width))
                                                      .with_height(static_cast<f32>(Height))
                                                      .with_background(Brush::solid(kBackdrop)))
                                        .build(BuildContext(ui));
    ASSERT_TRUE(ui.link_nodes(backdrop, ui.root_canvas).has_value());
  }
  void place(torvu::Handle<torvu::UiNode> h) { ASSERT_TRUE(ui.link_nodes(h, ui.root_canvas).has_value()); }
  void settle() {
    for (int step = 0; step < 4; ++step) {
      ui.update(ui.screen_size, 0.0f);
      while (ui.poll_message()) {
      }
    }
  }
  // Draws the frame and writes `<name>.png`; empty when nothing could be drawn.
  std::vector<torvu::u8> draw(const std::string& name) {
    std::vector<torvu::u8> rgba = settled_ui_frame(server, ui, Width, Height, 4);
    if (!rgba.empty()) {
      EXPECT_TRUE(write_frame_png(rgba, Width, Height, name));
    }
    return rgba;
  }
  // The pixels inside `h` that are not backdrop.
  torvu::usize own_pixels(const std::vector<torvu::u8>& rgba, torvu::Handle<torvu::UiNode> h) const {
    return pixels_unlike(rgba, Width, Height, ui.node(h).widget().screen_bounds(), kBackdrop, 1, 1);
  }
};

}  // namespace varlen::client::test
