/*
 * Checks the small icon button and the tooltip panel that comes with it. A builder produces a
 * button whose content is an image node and whose tooltip is held by a reference-counted handle.
 * The tests follow those handles from the button to the icon and to the caption inside the
 * tooltip. They then check what the icon draws, when the tooltip node goes away and how its text
 * wraps. Removal of a node takes effect when the message queue is drained, so the order of drains
 * matters.
 */
#include "torvu-ui/image_button.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "controls_test_support.hpp"
#include "torvu-ui/border.hpp"
#include "torvu-ui/button.hpp"
#include "torvu-ui/image.hpp"
#include "torvu-ui/text.hpp"

namespace torvu {
namespace {

TEST(ImageButton, DefaultsTintAndTooltip) {
  UserInterface ui(glm::vec2(800.0f, 600.0f));
  struct Case {
    ImageButtonBuilder builder;
    const char* tint_key;
  };
  // The first case sets no color, so its brush comes from a named style entry. The second gives a
  // fixed color instead.
  const Case cases[] = {{ImageButtonBuilder{}, "Global.Brush.Brightest"},
                        {ImageButtonBuilder{}.with_image_color(Color(10, 20, 30, 255)), ""}};
  for (const Case& c : cases) {
    const Handle<UiNode> button = c.builder.build_button(BuildContext(ui));
    const Button& b = *ui.try_get_of<Button>(button);
    // NaN stands for a width that was not set, and it compares unequal to itself, so it needs
    // `isnan` and not an equality check.
    EXPECT_TRUE(std::isnan(b.widget.width.get()));
    EXPECT_EQ(b.widget.margin.get(), Thickness::uniform(1.0f));
    const Widget& icon = ui.node(b.content.get()).widget();
    EXPECT_EQ(std::pair(icon.width.get(), icon.height.get()), std::pair(16.0f, 16.0f));
    EXPECT_EQ(icon.background.get().name.as_str(), c.tint_key);
    // Neither builder was given a tooltip text, yet a tooltip panel is still made. The panel
    // starts hidden, with the caption as its first child.
    ASSERT_TRUE(b.widget.tooltip.has_value());
    const Handle<UiNode> tip = b.widget.tooltip->handle();
    EXPECT_EQ(ui.node(tip).widget().width.get(), 300.0f);
    EXPECT_FALSE(ui.node(tip).widget().is_visible());
    const Text* caption = ui.try_get_of<Text>(ui.node(tip).children()[0]);
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->formatted_text.text_string(), "");
  }
}

TEST(ImageButton, TheIconIsAnImageOfTheTextureDrawnWithTheTint) {
  UserInterface ui(glm::vec2(800.0f, 600.0f));
  ImageButtonBuilder builder = ImageButtonBuilder{}.with_image_color(Color(10, 20, 30, 255));
  builder.texture = *ADD;
  const Handle<UiNode> button = builder.build_button(BuildContext(ui));
  ui_test::link(ui, button, ui.root_canvas);
  // The icon needs a layout pass before it is drawn, because its quad takes its corners from the
  // arranged size.
  ui.update(ui.screen_size, 0.0f);
  const Handle<UiNode> icon = ui.try_get_of<Button>(button)->content.get();
  const Image* image = ui.try_get_of<Image>(icon);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->texture.get(), *ADD);
  EXPECT_TRUE(image->keep_aspect_ratio.get() && image->sync_with_texture_size.get());
  EXPECT_FALSE(image->flip.get() || image->checkerboard_background.get());
  EXPECT_EQ(image->uv_rect.get(), Rect<f32>(0.0f, 0.0f, 1.0f, 1.0f));
  const std::string drawn = controls_test::own_drawing(ui, icon);
  // Vertex 2 is the corner opposite the origin, so this one line confirms both the 16 by 16 size
  // and that the whole texture is used.
  EXPECT_NE(drawn.find("v2: (16.0, 16.0) uv (1.0, 1.0)"), std::string::npos) << drawn;
  EXPECT_NE(drawn.find("brush Solid(Color { r: 10, g: 20, b: 30, a: 255 }) texture Texture(" +
                       ADD.get()->untyped.to_string() + ")"),
            std::string::npos)
      << drawn;
}

TEST(ImageButton, DroppingTheLastTooltipHolderRemovesThePanel) {
  UserInterface ui(glm::vec2(800.0f, 600.0f));
  // A plain handle does not keep the node alive. It is declared outside the inner scope so that
  // the node can still be looked up after the counted handle is gone.
  Handle<UiNode> panel;
  {
    const RcUiNodeHandle tip = make_simple_tooltip(BuildContext(ui), "A long tooltip text that wraps by words");
    panel = tip.handle();
    const Text* caption = ui.try_get_of<Text>(ui.node(panel).children()[0]);
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(ui.node(panel).widget().background.get().property, Brush::solid(Color(230, 230, 230, 255)));
    // Draining while the holder still lives shows that processing messages alone does not remove
    // the panel.
    ui_test::drain(ui);
    EXPECT_NE(ui.try_get(panel), nullptr);
  }
  // The holder has been destroyed by now, but the node is removed only when the queued messages
  // are processed.
  ui_test::drain(ui);
  EXPECT_EQ(ui.try_get(panel), nullptr);
}

TEST(ImageButton, LongTooltipTextWrapsByWordsInsideThePanel) {
  UserInterface ui(glm::vec2(800.0f, 600.0f));
  const std::string words =
      "Tooltips explain what a control does in a few plain words and should never run past the edge of their panel";
  const RcUiNodeHandle tip = make_simple_tooltip(BuildContext(ui), words);
  const Handle<UiNode> panel = tip.handle();
  // Tooltip panels are built hidden, so this one is shown before it is measured.
  ui.node_mut(panel).widget_mut().set_visibility_notify(true);
  // With unlimited room on offer, any wrapping must come from the panel's own width of 300.
  ui.measure_node(panel, glm::vec2(std::numeric_limits<f32>::infinity()));
  ui.arrange_node(panel, Rect<f32>(glm::vec2(0.0f), ui.node(panel).widget().desired_size));
  EXPECT_EQ(ui.node(panel).widget().actual_local_size.x, 300.0f);
  const Text& caption = *ui.try_get_of<Text>(ui.node(panel).children()[0]);
  const std::vector<TextLine>& lines = caption.formatted_text.lines;
  // With a single line the loop below would have no break to check.
  ASSERT_GT(lines.size(), 1u);
  const std::u32string& text = caption.formatted_text.text.get();
  // 300 less the stroke (1 each side) and the text margin (2 each side).
  for (const TextLine& line : lines) {
    EXPECT_LE(line.width, 294.0f);
    // The last line ends at the end of the text, where reading `text[line.end]` would find no
    // character. Other lines must break at a space, either just before it or just after it.
    if (line.end < text.size()) {
      EXPECT_TRUE(text[line.end] == U' ' || text[line.end - 1] == U' ') << "a word is cut at " << line.end;
    }
  }
}

}  // namespace
}  // namespace torvu
