// The menus' widgets on a real torvu-ui user interface: the line under a point of a laid-out
// text, wrapped lines, and the chart's pictures.
#include "client/menu/menu_widgets.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "torvu-ui/text.hpp"
#include "torvu-ui/user_interface.hpp"
#include "torvu-ui/vector_image.hpp"
#include "torvu-ui/widget_message.hpp"

namespace varlen::client {
namespace {

// Runs menu widgets through a real user interface without a window. Messages sent to a widget are
// queued, so this helper drains the queue and updates the layout, twice over, before a test
// measures anything. The hit test then probes each laid-out row, while the chart test inspects the
// widgets as built.
void settle(torvu::UserInterface& ui) {
  for (int i = 0; i < 2; ++i) {
    while (ui.poll_message()) {
    }
    ui.update(ui.screen_size, 0.0f);
  }
}

TEST(MenuTextHit, AWrappedPageLineMapsEveryLaidOutPartToIt) {
  torvu::UserInterface ui(glm::vec2(1280, 720));
  const std::string text = "> " + std::string(30, 'W') + " " + std::string(30, 'W') + "\nnext";
  const MenuWidget widget = build_menu_text(ui, text, {100, 50}, 22.0f, {255, 255, 255, 255});
  // The width of 300 is far too narrow for the 63 characters of the first page line, so one page
  // line becomes several laid-out rows.
  ui.send(widget, torvu::TextMessage(torvu::TextMessage::Wrap{torvu::WrapMode::Word}));
  ui.send(widget, torvu::WidgetMessage(torvu::WidgetMessage::Width{300.0f}));
  settle(ui);
  const auto* shown = ui.try_get_of<torvu::Text>(widget);
  ASSERT_NE(shown, nullptr);
  const auto& lines = shown->formatted_text.lines;
  ASSERT_GE(lines.size(), 3u) << "the first page line wraps";
  std::vector<game::usize> page_lines;
  for (const torvu::TextLine& line : lines) {
    // The text starts at (100, 50), so the probe lies 5 inside its left edge and 1 below the top
    // of the row.
    const auto hit = menu_text_line_at(ui, widget, {105.0f, 50.0f + line.y_offset + 1.0f});
    // Breaks before the row's first character give its page line: wrapped rows of the first line
    // have none before them, while "next" starts at 64, after the break at 63.
    ASSERT_TRUE(hit);
    // The text is ASCII: characters are bytes.
    page_lines.push_back(static_cast<game::usize>(std::count(text.begin(), text.begin() + hit->first_char, '\n')));
  }
  EXPECT_EQ(page_lines.back(), 1u);
  page_lines.pop_back();
  for (const game::usize k : page_lines) EXPECT_EQ(k, 0u);
  EXPECT_FALSE(menu_text_line_at(ui, widget, {105.0f, 40.0f})) << "above the text";
}

TEST(MenuChartWidgets, LabelsAreTextsAndPicturesCoverTheScreen) {
  torvu::UserInterface ui(glm::vec2(1280, 720));
  std::vector<MenuWidget> out;
  build_chart_widgets(ui, plan_progression_chart({{0.9f, 1}, {1.1f, 2}}, {100, 100, 300, 100}, 1.0f), {1280, 720},
                      1.0f, out);
  game::usize images = 0, texts = 0, lines = 0;
  for (const MenuWidget w : out) {
    if (const auto* image = ui.try_get_of<torvu::VectorImage>(w)) {
      ++images;
      // Adds up the primitives of all four pictures, so the final count covers the whole chart and
      // not each picture.
      lines += image->primitives.get().size();
      EXPECT_EQ(image->widget.width.get(), 1280.0f);
    } else if (ui.try_get_of<torvu::Text>(w) != nullptr) {
      ++texts;
    }
  }
  EXPECT_EQ(images, 4u) << "grid, reference, trend, curve";
  EXPECT_EQ(texts, 8u) << "four grid values, 1.0, two times, the summary";
  EXPECT_EQ(lines, 4u + 1u + 7u + 12u + 1u);
}

}  // namespace
}  // namespace varlen::client
