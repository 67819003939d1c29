/*
 * Builds HUD text lines in a real user interface and checks how a line and its copies stay
 * together. A line is one main widget plus 17 black copies, 16 around it as an outline and one as
 * a drop shadow, and the shadow map links the main widget to them. Setters only queue messages, so
 * a test calls settle() before it looks at a widget, or drain() when it wants to count the
 * messages instead.
 */
#include "client/hud/hud_text.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include "hud/hud_ui_probe.hpp"
#include "torvu-ui/user_interface.hpp"

namespace varlen::client {
namespace {

using hud_test::drain;
using hud_test::look;
using hud_test::settle;

// Keeps the interface and the shadow map together, because each build and setter call needs the
// matching pair.
struct Rig {
  std::unique_ptr<torvu::UserInterface> ui = hud_test::make_ui({1920, 1080});
  HudTextShadows shadows;

  // Settles before returning, so the widgets can be read at once and a later drain() sees only
  // what the test itself queued. The default size of zero leaves the line's width automatic.
  HudWidget line(f32 font_size, glm::vec2 at = {100, 200}, glm::vec2 size = {0, 0},
                 std::optional<torvu::HorizontalAlignment> align = std::nullopt) {
    HudTextSpec spec;
    spec.text = "30 / 90";
    spec.position = at;
    spec.color = {255, 200, 50, 255};
    spec.font_size = font_size;
    spec.size = size;
    spec.align = align;
    const HudWidget main = build_hud_text(*ui, shadows, std::nullopt, spec);
    settle(*ui);
    return main;
  }
  // Entries 0 to 15 are the outline and entry 16 is the drop shadow; the second half of the map's
  // value is the scale of their offsets.
  const std::array<HudWidget, 17>& copies(HudWidget main) { return shadows.at(main).first; }
};

TEST(HudTextLine, CopiesSitOnTheOutlineCircleScaledByTheFontSize) {
  struct Case {
    f32 font_size, k;
  };
  // The scale is the font size over 22, held between 0.75 and 3: 14 / 22 = 0.64 is raised to 0.75,
  // 42 / 22 = 1.91 stays, and 90 / 22 = 4.09 is cut to 3.
  const Case cases[] = {{14.0f, 0.75f}, {42.0f, 42.0f / 22.0f}, {90.0f, 3.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.font_size);
    Rig rig;
    const HudWidget main = rig.line(c.font_size);
    ASSERT_EQ(rig.shadows.size(), 1u);
    EXPECT_FLOAT_EQ(rig.shadows.at(main).second, c.k);
    EXPECT_EQ(look(*rig.ui, main).position, glm::vec2(100, 200));
    for (usize i = 0; i < 17; ++i) {
      const hud_test::WidgetLook copy = look(*rig.ui, rig.copies(main)[i]);
      const glm::vec2 offset = copy.position - glm::vec2(100, 200);
      if (i < 16) {
        // The offsets are rounded to three decimals, so their length is only close to 2: (1.848,
        // 0.765) measures 2.00008. The tolerance grows with the scale for the same reason.
        EXPECT_NEAR(std::hypot(offset.x, offset.y), 2.0f * c.k, 0.002f * c.k) << i;
        EXPECT_EQ(copy.foreground, (torvu::Color{0, 0, 0, 255})) << i;
      } else {
        // The drop shadow lies down and to the right by 4 on both axes before scaling, so at font
        // size 14 it is 3 off.
        EXPECT_NEAR(offset.x, 4.0f * c.k, 1e-4f);
        EXPECT_NEAR(offset.y, 4.0f * c.k, 1e-4f);
        EXPECT_EQ(copy.foreground, (torvu::Color{0, 0, 0, 140}));
      }
      EXPECT_EQ(copy.text, "30 / 90");
      EXPECT_FLOAT_EQ(copy.font_size, c.font_size);
    }
    EXPECT_EQ(look(*rig.ui, main).foreground, (torvu::Color{255, 200, 50, 255}));
  }
  EXPECT_EQ(hud_copy_offset(1), glm::vec2(1.848f, 0.765f)) << "as tuned, not recomputed";
  EXPECT_EQ(hud_copy_offset(12), glm::vec2(0.0f, -2.0f));
}

// Child order under the root is what decides overlap: the main text has to come last or its own
// black copies would cover it.
TEST(HudTextLine, TheRootDrawsTheDropShadowFirstAndTheMainTextLast) {
  Rig rig;
  const HudWidget main = rig.line(20);
  const std::vector<HudWidget> children = hud_root_children(*rig.ui);
  ASSERT_EQ(children.size(), 18u);
  EXPECT_EQ(children.front(), rig.copies(main)[16]);
  EXPECT_EQ(children[1], rig.copies(main)[0]);
  EXPECT_EQ(children.back(), main);
}

TEST(HudTextLine, EachSetterQueuesEighteenMessagesOnALineAndOneOnAPlainWidget) {
  Rig rig;
  const HudWidget main = rig.line(20);
  HudBoxSpec box_spec;
  box_spec.size = {10, 10};
  const HudWidget box = build_hud_box(*rig.ui, box_spec);
  // Throws away what building the box queued; otherwise the first count below would include it.
  drain(*rig.ui);
  const auto count = [&](auto&& set) {
    set();
    return drain(*rig.ui);
  };
  // One signature for all setters lets the loop run each of them on the outlined line and on the
  // box.
  const std::vector<std::function<void(HudWidget)>> setters = {
      [&](HudWidget w) { hud_set_text(*rig.ui, rig.shadows, w, "x"); },
      [&](HudWidget w) { hud_set_position(*rig.ui, rig.shadows, w, {1, 2}); },
      [&](HudWidget w) { hud_set_visibility(*rig.ui, rig.shadows, w, false); },
  };
  for (usize i = 0; i < setters.size(); ++i) {
    SCOPED_TRACE(i);
    const std::vector<HudWidget> on_line = count([&] { setters[i](main); });
    ASSERT_EQ(on_line.size(), 18u);
    EXPECT_EQ(on_line.front(), main) << "the main widget first";
    // The box has no entry in the shadow map, so the same call reaches that one widget alone.
    EXPECT_EQ(count([&] { setters[i](box); }), std::vector<HudWidget>{box});
  }
  // It is the map and not the widget that leads to the copies: with an empty map even an outlined
  // line gets a single message.
  const HudTextShadows none;
  hud_set_text(*rig.ui, none, main, "y");
  EXPECT_EQ(drain(*rig.ui).size(), 1u);
}

TEST(HudTextLine, SettersMoveHideAndRewriteEveryCopyWithTheLine) {
  Rig rig;
  const HudWidget main = rig.line(14);
  hud_set_position(*rig.ui, rig.shadows, main, {500, 600});
  hud_set_text(*rig.ui, rig.shadows, main, "");
  hud_set_visibility(*rig.ui, rig.shadows, main, false);
  settle(*rig.ui);
  EXPECT_EQ(look(*rig.ui, main).position, glm::vec2(500, 600));
  EXPECT_FALSE(look(*rig.ui, main).visible);
  for (usize i = 0; i < 17; ++i) {
    const hud_test::WidgetLook copy = look(*rig.ui, rig.copies(main)[i]);
    EXPECT_FALSE(copy.visible) << "no outline stays on screen: " << i;
    EXPECT_EQ(copy.text, "");
    // The scale at font size 14 is 0.75, so copy 12 with its offset (0, -2) ends at (500, 598.5).
    const glm::vec2 want = glm::vec2(500, 600) + hud_copy_offset(i) * 0.75f;
    EXPECT_NEAR(copy.position.x, want.x, 1e-4f) << i;
    EXPECT_NEAR(copy.position.y, want.y, 1e-4f) << i;
  }
  // Showing the line again must bring back its copies too, not just the main widget.
  hud_set_visibility(*rig.ui, rig.shadows, main, true);
  settle(*rig.ui);
  for (const HudWidget copy : rig.copies(main)) EXPECT_TRUE(look(*rig.ui, copy).visible);
}

TEST(HudTextLine, AFixedWidthAndAlignmentReachTheCopies) {
  Rig rig;
  const HudWidget right = rig.line(20, {100, 100}, {300, 0}, torvu::HorizontalAlignment::Right);
  const HudWidget plain = rig.line(20, {100, 300});
  // Checks the main text, one outline copy and the drop shadow: a copy with another width or
  // alignment would lay its glyphs out elsewhere and no longer sit behind the text.
  for (const HudWidget w : {right, rig.copies(right)[3], rig.copies(right)[16]}) {
    const hud_test::WidgetLook l = look(*rig.ui, w);
    EXPECT_FLOAT_EQ(l.width, 300.0f);
    // An automatic size is stored as NaN, which equals nothing, itself included, so it needs
    // isnan.
    EXPECT_TRUE(std::isnan(l.height)) << "automatic height";
    EXPECT_EQ(l.align, torvu::HorizontalAlignment::Right);
    EXPECT_FLOAT_EQ(l.actual_size.x, 300.0f);
  }
  const hud_test::WidgetLook l = look(*rig.ui, plain);
  EXPECT_EQ(l.align, torvu::HorizontalAlignment::Left);
  EXPECT_FALSE(l.word_wrap);
  EXPECT_TRUE(std::isnan(l.width));
}

TEST(HudFont, AMissingOrUnreadableFileIsReportedWithItsPath) {
  // The process id keeps test processes running at the same time out of each other's folder.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("hud-font-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto missing = load_hud_font(dir / "none.ttf");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Failed to read HUD font " + (dir / "none.ttf").string() + ": cannot open the file");
  // This file opens but does not parse, which takes the second error path; only the start of that
  // message is fixed here.
  std::ofstream(dir / "junk.ttf") << "not a font";
  const auto junk = load_hud_font(dir / "junk.ttf");
  ASSERT_FALSE(junk);
  EXPECT_TRUE(junk.error().starts_with("Failed to parse HUD font: ")) << junk.error();
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace varlen::client
