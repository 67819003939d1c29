/*
 * Checks the Text widget as it is built, restyled by messages, drawn, scaled by the visual
 * transform and saved. Most tests build it with TextBuilder in a real UserInterface and run
 * ui.update, which lays out the text and places its glyphs, before reading the node. The order
 * matters: a message that changes the layout marks the measure stale, the next update makes it
 * valid again, and draw uses glyphs that an update has already placed. The saving test reads into
 * a bare Text that belongs to no interface.
 */
#include "torvu-ui/text.hpp"

#include <gtest/gtest.h>

#include "torvu-ui/draw.hpp"
#include "torvu-ui/user_interface.hpp"
#include "ui_test_support.hpp"

namespace torvu {
namespace {

// The result of the cast is dereferenced unchecked, so the handle must name a live node that holds
// a Text.
const Text& text_of(const UserInterface& ui, Handle<UiNode> handle) { return *ui.node(handle).cast<Text>(); }

TEST(TextWidget, BuilderDefaultsAndMarkup) {
  UserInterface ui(glm::vec2(200.0f, 100.0f));
  const Handle<UiNode> plain = TextBuilder(WidgetBuilder()).build(BuildContext(ui));
  const Text& t = text_of(ui, plain);
  EXPECT_TRUE(t.formatted_text.text.get().empty());
  EXPECT_EQ(t.formatted_text.get_font(), ui.default_font);
  EXPECT_EQ(t.formatted_text.font_size.get().name.as_str(), "Global.Font.Size");
  EXPECT_EQ(t.formatted_text.font_size.get(), 14.0f);
  EXPECT_EQ(t.widget.foreground.get().name.as_str(), "Global.Brush.Text");
  EXPECT_TRUE(t.formatted_text.trim_text.get());
  EXPECT_EQ(t.formatted_text.wrap.get(), WrapMode::NoWrap);

  // Markup wins over the plain text and its runs.
  const Handle<UiNode> marked = TextBuilder(WidgetBuilder())
                                    .with_text("ignored")
                                    .with_run(torvu::Run(0, 3))
                                    .with_bbcode("a[b]b[/b]c")
                                    .build(BuildContext(ui));
  // The tags leave the visible text and become runs: the markup is stored as "abc" with one bold
  // run. A count of 1 shows that Run(0, 3) was dropped and not kept beside it.
  const Text& m = text_of(ui, marked);
  EXPECT_EQ(m.formatted_text.text_string(), "abc");
  ASSERT_EQ(m.formatted_text.runs.size(), 1u);
  EXPECT_EQ(m.formatted_text.runs.runs()[0].font, built_in_bold().resource);
  EXPECT_EQ(m.bbcode, "a[b]b[/b]c");
}

TEST(TextWidget, MessagesChangeTheTextAndInvalidateOnlyOnChange) {
  UserInterface ui(glm::vec2(200.0f, 100.0f));
  const Handle<UiNode> h = TextBuilder(WidgetBuilder()).with_text("hello").build(BuildContext(ui));
  // This first layout makes the measure valid, so an invalid measure seen below comes from the
  // messages under test.
  ui.update(ui.screen_size, 0.0f);
  ui_test::drain(ui);
  struct Case {
    TextMessage message;
    bool invalidates;
  };
  // The cases share one widget and build on each other, so their order counts. Wrap starts as
  // NoWrap, which makes the first wrap message redundant and the second a change. A font size of
  // 14 under another resource name does not invalidate, because only the value matters to the
  // layout.
  const Case cases[] = {
      {TextMessage::Text{"hello"}, true},  // the same text still invalidates
      {TextMessage::Wrap{WrapMode::NoWrap}, false},
      {TextMessage::Wrap{WrapMode::Word}, true},
      {TextMessage::Shadow{false}, false},
      {TextMessage::ShadowDilation{1.0f}, false},
      {TextMessage::ShadowDilation{2.0f}, true},
      {TextMessage::FontSize{StyledProperty<f32>(14.0f, ImmutableString("Other.Size"))}, false},
      {TextMessage::FontSize{StyledProperty<f32>(20.0f)}, true},
      {TextMessage::HorizontalAlignment{HorizontalAlignment::Left}, false},
      {TextMessage::HorizontalAlignment{HorizontalAlignment::Right}, true},
      {TextMessage::BBCode{"[i]x[/i]"}, true},
  };
  for (const Case& c : cases) {
    ui.send(h, c.message);
    ui_test::drain(ui);
    // This must be read before the update below, which measures again and so resets the flag for
    // the next case.
    EXPECT_EQ(!ui.node(h).widget().measure_valid, c.invalidates) << c.message.debug();
    ui.update(ui.screen_size, 0.0f);
  }
  const Text& t = text_of(ui, h);
  EXPECT_EQ(t.formatted_text.text_string(), "x");
  EXPECT_EQ(t.formatted_text.font_size.get(), 20.0f);
  EXPECT_EQ(t.formatted_text.runs.runs()[0].font, built_in_italic().resource);
  EXPECT_EQ(TextMessage(TextMessage::Text{"a\"b"}).debug(), "Text(\"a\\\"b\")");
}

TEST(TextWidget, DrawsShadowsBeneathTheTextInBatches) {
  UserInterface ui(glm::vec2(400.0f, 100.0f));
  // The end of a run is exclusive: Run(2, 4) covers 'c' and 'd', so two of the six glyphs get a
  // shadow.
  torvu::Run shadowed(2, 4);
  shadowed.shadow = true;
  const Handle<UiNode> h = TextBuilder(WidgetBuilder()).with_text("abcdef").with_run(shadowed).build(BuildContext(ui));
  ui.update(ui.screen_size, 0.0f);
  const Text& t = text_of(ui, h);
  ASSERT_EQ(t.formatted_text.glyphs.size(), 6u);
  DrawingContext ctx;
  t.draw(ctx);
  const auto& commands = ctx.render_data.command_buffer;
  // One shadow batch of two glyphs, then one text batch of six.
  ASSERT_EQ(commands.size(), 2u);
  // A glyph is a quad of two triangles. Two shadow glyphs fill triangles 0 to 4 and six text
  // glyphs the next twelve, 4 to 16. Shadows come first so that the text is painted over them.
  EXPECT_EQ(commands[0].triangles, (TriangleRange{0, 4}));
  EXPECT_EQ(commands[0].brush, Brush::solid(Color(0, 0, 0, 255)));
  EXPECT_EQ(commands[1].triangles, (TriangleRange{4, 16}));
  EXPECT_EQ(commands[1].brush, t.widget.foreground_brush());
  ASSERT_NE(commands[1].texture.as_font(), nullptr);
  EXPECT_EQ(commands[1].texture.as_font()->height, 14.0f);
  // The shadow quad of 'c' is its glyph moved by the offset and grown by the dilation.
  const Rect<f32>& c = t.formatted_text.glyphs[2].bounds;
  EXPECT_EQ(ctx.render_data.vertex_buffer[0].pos, glm::vec2(c.x(), c.y()));  // +1 offset, -1 dilation

  DrawingContext empty;
  text_of(ui, TextBuilder(WidgetBuilder()).build(BuildContext(ui))).draw(empty);
  EXPECT_TRUE(empty.render_data.command_buffer.empty());
}

TEST(TextWidget, RenderingScaleFollowsTheVisualTransform) {
  glm::mat3 scaled(1.0f);
  scaled[0][0] = 2.0f;
  scaled[1][1] = 3.0f;
  EXPECT_EQ(rendering_scale(scaled), 3.0f);
  glm::mat3 projective(1.0f);
  projective[0][2] = 1.0f;
  projective[1][2] = -1.0f;  // w = 0: the undivided sums
  EXPECT_EQ(rendering_scale(projective), 1.0f);
  glm::mat3 halved(1.0f);
  // The first glm index is the column, so these two entries sit in the bottom row. For the vector
  // (1, 1) they give w = 1 + 1 = 2, and the sums of 1 become 0.5.
  halved[0][2] = 1.0f;
  halved[1][2] = 1.0f;
  EXPECT_EQ(rendering_scale(halved), 0.5f);

  UserInterface ui(glm::vec2(200.0f, 100.0f));
  const Handle<UiNode> h = TextBuilder(WidgetBuilder()).with_text("ab").build(BuildContext(ui));
  ui.update(ui.screen_size, 0.0f);
  Text& t = *ui.node_mut(h).cast<Text>();
  glm::mat3 doubled(2.0f);
  doubled[2][2] = 1.0f;
  t.on_visual_transform_changed(glm::mat3(1.0f), doubled);
  EXPECT_EQ(t.formatted_text.super_sampling_scale, 2.0f);
  EXPECT_TRUE(t.widget.measure_valid);
  // The glyphs come from the atlas at 14 * 2 = 28 and their boxes are divided by 2 again, so the
  // layout size stays in local units. That is why the measure can stay valid above.
  const FontGlyph* atlas_glyph = t.formatted_text.get_font().data_ref()->glyph(U'a', 28.0f);
  ASSERT_NE(atlas_glyph, nullptr);
  EXPECT_EQ(t.formatted_text.glyphs[0].bounds.w(), atlas_glyph->bitmap_width / 2.0f);
}

TEST(TextWidget, SavedFormRoundTripsInBothEncodings) {
  UserInterface ui(glm::vec2(200.0f, 100.0f));
  const Handle<UiNode> handle = TextBuilder(WidgetBuilder().with_name("Caption").with_width(50.0f))
                                    .with_bbcode("a[i]b[/i]")
                                    .with_wrap(WrapMode::Letter)
                                    .with_shadow(true)
                                    .build(BuildContext(ui));
  Text& text = *ui.node_mut(handle).cast<Text>();
  for (const bool binary : {false, true}) {
    Visitor writer;
    ASSERT_TRUE(text.visit("Text", writer).has_value());
    const std::string saved = writer.save_ascii_to_string();
    // The widget base, the markup and the formatted text, each under its own key.
    const usize widget_at = saved.find("Widget[");
    const usize bbcode_at = saved.find("Bbcode[");
    const usize formatted_at = saved.find("FormattedText[");
    ASSERT_NE(widget_at, std::string::npos);
    // npos is the largest value of its type, so the ordering checks together with the last one
    // also prove that all three keys were found.
    EXPECT_LT(widget_at, bbcode_at);
    EXPECT_LT(bbcode_at, formatted_at);
    EXPECT_NE(formatted_at, std::string::npos);
    Visitor reader = ui_test::reader_of(writer, binary);
    Text read;
    ASSERT_TRUE(read.visit("Text", reader).has_value()) << binary;
    EXPECT_EQ(read.widget.name.as_str(), "Caption");
    EXPECT_EQ(read.widget.width.get(), 50.0f);
    EXPECT_EQ(read.bbcode, "a[i]b[/i]");
    EXPECT_EQ(read.formatted_text.text.get(), U"ab");
    EXPECT_EQ(read.formatted_text.wrap.get(), WrapMode::Letter);
    EXPECT_TRUE(read.formatted_text.shadow.get());
    ASSERT_EQ(read.formatted_text.runs.size(), 1u);
    EXPECT_EQ(read.formatted_text.runs.runs()[0].font, std::optional<FontResource>(built_in_italic().resource));
    EXPECT_EQ(read.formatted_text.font_size.get(), text.formatted_text.font_size.get());
  }
}

}  // namespace
}  // namespace torvu
