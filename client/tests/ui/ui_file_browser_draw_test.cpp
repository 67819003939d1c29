/*
 * Renders a file browser and a file selector over a plain backdrop, both rooted at a throwaway
 * folder tree on disk. The fixture makes that tree before the test body and removes it after the
 * body's UserInterface is gone. Bounds and pixels mean something only after settled_ui_frame,
 * which runs the layout and polls the queued messages.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "client/ui/ui_draw_list.hpp"
#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-ui/border.hpp"
#include "torvu-ui/file_browser/mod.hpp"
#include "torvu-ui/file_browser/selector.hpp"
#include "torvu-ui/user_interface.hpp"
#include "torvu-ui/window.hpp"
#include "ui/ui_render_support.hpp"
#include "ui/ui_settled_frame.hpp"

namespace varlen::client::ui_file_browser_draw_test {
namespace {

using namespace torvu;

constexpr u32 kWidth = 800;
constexpr u32 kHeight = 480;
// Both the backdrop brush and the pixel count take this constant: pixels_unlike compares red,
// green and blue exactly, so with two differing shades bare backdrop would count as drawn.
constexpr Color kBackdrop{24, 32, 64, 255};

class UiFileBrowserScreenTest : public torvu::test::GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    // The process id keeps test processes running at the same time out of each other's folders;
    // remove_all clears what an earlier process with the same id may have left.
    root_ = std::filesystem::temp_directory_path() / ("varlen-file-browser-draw-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root_);
    for (const char* dir : {"maps", "sounds", "textures/walls"}) std::filesystem::create_directories(root_ / dir);
    // Folders come first, as ofstream creates none. The last name holds the byte 0xff, which never
    // occurs in valid UTF-8, so the listing meets a name that is not proper text.
    for (const char* file : {"maps/arena.glb", "maps/docks.glb", "readme.txt", "textures/walls/brick.png",
                             "bad-\xff-name.txt"}) {
      std::ofstream(root_ / file) << "x";
    }
  }
  void TearDown() override {
    std::error_code error;
    // The error_code overload reports a failed removal without throwing, so the base TearDown
    // still runs.
    std::filesystem::remove_all(root_, error);
    GlTest::TearDown();
  }
  Handle<UiNode> backdrop(UserInterface& ui) {
    const Handle<UiNode> b = BorderBuilder(WidgetBuilder()
                                               .with_width(static_cast<f32>(kWidth))
                                               .with_height(static_cast<f32>(kHeight))
                                               .with_background(Brush::solid(kBackdrop)))
                                 .build(BuildContext(ui));
    EXPECT_TRUE(ui.link_nodes(b, ui.root_canvas).has_value());
    return b;
  }
  std::filesystem::path root_;
};

// A browser rooted at a small folder, with one folder expanded down to a file, and beside it a
// file selector in save mode: pictures for a person to look at, with a check that each drew.
TEST_F(UiFileBrowserScreenTest, BrowserAndSelectorDrawThroughTheUiPass) {
  UserInterface ui(glm::vec2(kWidth, kHeight));
  const BuildContext ctx(ui);
  backdrop(ui);
  const Handle<UiNode> browser =
      FileBrowserBuilder(WidgetBuilder().with_width(340.0f).with_height(440.0f).with_desired_local_position({20.0f, 20.0f}))
          .with_root(root_)
          .with_path(root_ / "maps" / "arena.glb")
          .build(ctx);
  ASSERT_TRUE(ui.link_nodes(browser, ui.root_canvas).has_value());
  ui.send(browser, FileBrowserMessage(FileBrowserMessage::Path{root_ / "textures" / "walls" / "brick.png"}));
  const Handle<UiNode> selector =
      FileSelectorBuilder(WindowBuilder(WidgetBuilder().with_width(380.0f).with_height(440.0f).with_desired_local_position(
                              {400.0f, 20.0f})))
          .with_mode(FileSelectorMode::Save{"level.glb"})
          .with_path(root_)
          .with_root(root_)
          .with_filter(PathFilter{false, {FileType{"Maps", "glb"}, FileType{"Textures", "png"}}})
          .build(ctx);
  const std::vector<u8> rgba = test::settled_ui_frame(server, ui, kWidth, kHeight, 6);
  ASSERT_FALSE(rgba.empty());
  EXPECT_TRUE(test::write_frame_png(rgba, kWidth, kHeight, "ui_file_browser"));
  for (const Handle<UiNode> h : {browser, selector}) {
    const Rect<f32> r = ui.node(h).widget().screen_bounds();
    ASSERT_GT(r.w(), 100.0f);
    // At its requested 340 x 440 at (20, 20), the browser gives 168 x 218 = 36624 samples with
    // inset 2 and stride 2; more than 500 must differ from the backdrop.
    EXPECT_GT(test::pixels_unlike(rgba, kWidth, kHeight, r, kBackdrop, 2, 2), 500u) << fmt::format("{}", h);
  }
}

}  // namespace
}  // namespace varlen::client::ui_file_browser_draw_test
