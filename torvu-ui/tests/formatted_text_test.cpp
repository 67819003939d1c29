/*
 * Checks how formatted text resolves run properties, breaks and measures lines, places glyphs,
 * maps positions, and is saved, loaded and inherited. Most layout tests build a text with an
 * unlimited box, change its properties, call measure to fill the lines and then arrange to set
 * offsets and glyphs. Results read before those calls are empty or stale. Expected widths come
 * from the font's own character widths at the default size of 14, so they follow the built-in font
 * instead of fixed numbers. The saving tests run one visit method in both directions.
 */
#include "torvu-ui/formatted_text.hpp"

#include <gtest/gtest.h>

#include <utility>

#include <cmath>
#include <limits>

#include "torvu-core/log.hpp"
#include "torvu-core/variable/inherit_properties.hpp"
#include "torvu-resource/untyped_resource.hpp"
#include "ui_test_support.hpp"

namespace torvu {
namespace {

// As a constraint this means no limit on that axis: measure then returns the size of the content
// instead of the box.
constexpr f32 kInf = std::numeric_limits<f32>::infinity();

// Passes no font, which selects the built-in one, and replaces the builder's 128 x 128 default
// constraint with an unlimited one. The text is returned unmeasured, so callers that read lines or
// glyphs must lay it out first.
FormattedText text_of(std::string_view s, WrapMode wrap = WrapMode::NoWrap, glm::vec2 constraint = {kInf, kInf}) {
  FormattedText text = FormattedTextBuilder(std::nullopt).with_text(s).with_wrap(wrap).with_constraint(constraint).build();
  return text;
}

// Lines as "[begin, end)" joined by spaces.
std::string line_ranges(const FormattedText& text) {
  // Lines are given as half-open character ranges, so an empty line shows as equal numbers, such
  // as [3, 3), and a text without lines gives an empty string.
  std::string out;
  for (const TextLine& line : text.lines) {
    if (!out.empty()) out += ' ';
    out += "[" + std::to_string(line.begin) + ", " + std::to_string(line.end) + ")";
  }
  return out;
}

// Adds up character widths from left to right without laying out the text. A line feed would count
// half the font size, and a character whose font is not loaded has no width to dereference.
f32 width_of(std::string_view s) {
  FormattedText text = text_of(s);
  f32 sum = 0.0f;
  for (usize i = 0; i < text.text.get().size(); ++i) sum += *text.get_char_width(i);
  return sum;
}

// At size 14, the height of a line in a text without runs, from which the vertical expectations
// below are built.
f32 ascender14() { return built_in_font().resource.data_ref()->ascender(14.0f); }

TEST(FormattedText, BuilderDefaults) {
  const FormattedText text = FormattedTextBuilder(std::nullopt).build();
  EXPECT_EQ(text.brush.get(), Brush::solid(Color(255, 255, 255, 255)));
  EXPECT_EQ(text.shadow_brush.get(), Brush::solid(Color(0, 0, 0, 255)));
  EXPECT_EQ(text.font_size.get(), 14.0f);
  EXPECT_EQ(text.vertical_alignment.get(), VerticalAlignment::Top);
  EXPECT_EQ(text.horizontal_alignment.get(), HorizontalAlignment::Left);
  EXPECT_EQ(text.wrap.get(), WrapMode::NoWrap);
  EXPECT_EQ(text.constraint, glm::vec2(128.0f));
  EXPECT_EQ(text.get_font(), built_in_font().resource);
}

TEST(FormattedText, RunsResolveEachPropertyFromTheLatestRunThatSetsIt) {
  FormattedText text = text_of("abcdef");
  // The qualified name is needed inside a test body, where plain Run would find the member
  // function of testing::Test.
  torvu::Run size_run(0, 4);
  size_run.font_size = 20.0f;
  size_run.brush = Brush::solid(Color(1, 0, 0, 255));
  text.runs.push(size_run);
  torvu::Run brush_run(2, 6);
  brush_run.brush = Brush::solid(Color(0, 2, 0, 255));
  text.runs.push(brush_run);
  torvu::Run empty(5, 5);  // covers nothing
  empty.font_size = 99.0f;
  text.runs.push(empty);
  // Character 1 lies in the first run alone. Character 3 lies in both, and takes its size from the
  // first and its brush from the second. Character 5 lies in the second, which sets no size, so
  // the text's own 14 applies.
  EXPECT_EQ(text.char_size(1), 20.0f);
  EXPECT_EQ(text.char_size(3), 20.0f);  // the later run sets no size
  EXPECT_EQ(text.char_size(5), 14.0f);
  EXPECT_EQ(text.char_brush(1, GlyphLayer::Main), Brush::solid(Color(1, 0, 0, 255)));
  EXPECT_EQ(text.char_brush(3, GlyphLayer::Main), Brush::solid(Color(0, 2, 0, 255)));
  // A run's brush replaces the main brush and leaves the shadow layer on the text's shadow brush.
  EXPECT_EQ(text.char_brush(3, GlyphLayer::Shadow), text.shadow_brush.get());

  // The same range as the last run merges; as an earlier one it appends.
  RunSet runs;
  torvu::Run a(0, 2);
  a.font_size = 10.0f;
  runs.push(a);
  torvu::Run b(0, 2);
  b.shadow = true;
  runs.push(b);
  ASSERT_EQ(runs.size(), 1u);
  // The merge keeps what the earlier run had set and adds what the new one sets.
  EXPECT_EQ(runs.runs()[0].font_size, 10.0f);
  EXPECT_EQ(runs.runs()[0].shadow, true);
  runs.push(torvu::Run(3, 4));
  // Equal to the first run but not to the last one, so it is appended. Merging it backwards would
  // change which run counts as the latest.
  runs.push(torvu::Run(0, 2));
  EXPECT_EQ(runs.size(), 3u);
}

TEST(FormattedText, LinesPerWrapMode) {
  // Includes the trailing space, so a box of this width holds exactly the first four characters of
  // "aaa bbb".
  const f32 a = width_of("aaa ");
  struct Case {
    const char* text;
    WrapMode wrap;
    f32 limit;
    const char* lines;
  };
  const Case cases[] = {
      {"ab\n", WrapMode::NoWrap, kInf, "[0, 2) [3, 3)"},
      {"ab\n", WrapMode::Letter, kInf, "[0, 3)"},
      {"ab\n", WrapMode::Word, kInf, "[0, 3) [3, 3)"},
      {"a\r\nb", WrapMode::NoWrap, kInf, "[0, 1) [2, 2) [3, 4)"},
      {"", WrapMode::NoWrap, kInf, "[0, 0)"},
      {"", WrapMode::Letter, kInf, ""},
      {"", WrapMode::Word, kInf, "[0, 0)"},
      {"aaa bbb", WrapMode::Word, a + 1.0f, "[0, 4) [4, 7)"},
      {"aaa bbb", WrapMode::Word, a, "[0, 4) [4, 7)"},  // reaching the limit exactly stays
      {"aaa\u00A0bbb", WrapMode::Word, a + 1.0f, "[0, 4) [4, 7)"},
      {"aaaaaa", WrapMode::Word, width_of("aaa"), "[0, 3) [3, 6)"},  // a word split before what does not fit
      {"aaa bbb", WrapMode::Letter, a + 1.0f, "[0, 4) [4, 7)"},
      {"aaa bbb", WrapMode::NoWrap, a, "[0, 7)"},
  };
  // The modes differ in how they treat breaks. Unwrapped lines leave the line feed out of their
  // range, and a carriage return breaks a line too, so "\r\n" gives an empty line between. Letter
  // and word wrapping keep the line feed in the line it ends, but a final one starts another line
  // in word mode alone. A no-break space ends a word like a plain space.
  for (const Case& c : cases) {
    FormattedText text = text_of(c.text, c.wrap, {c.limit, kInf});
    text.measure();
    EXPECT_EQ(line_ranges(text), c.lines) << c.text << " wrap " << static_cast<int>(c.wrap);
  }
  // The width of a wrapped line keeps its trailing space; a line feed counts half a size.
  FormattedText wrapped = text_of("aaa bbb", WrapMode::Word, {a + 1.0f, kInf});
  wrapped.measure();
  EXPECT_FLOAT_EQ(wrapped.lines[0].width, a);
  FormattedText letter = text_of("ab\n", WrapMode::Letter);
  letter.measure();
  // The line feed belongs to the line here, and half of 14 adds 7 to its width.
  EXPECT_FLOAT_EQ(letter.lines[0].width, width_of("ab") + 7.0f);
}

TEST(FormattedText, MeasuredSizeFollowsTheConstraintAndIndent) {
  const f32 asc = ascender14();
  const f32 desc = built_in_font().resource.data_ref()->descender(14.0f);
  FormattedText text = text_of("ab\nabcd");
  // Two lines have one gap, so this adds 2 to the total height once.
  text.line_space.replace_and_mark(2.0f);
  text.padding.replace_and_mark(Thickness::uniform(1.0f));
  glm::vec2 size = text.measure();
  EXPECT_FLOAT_EQ(text.total_height, 2.0f * asc + 2.0f);
  EXPECT_FLOAT_EQ(size.x, width_of("abcd") + 2.0f);
  // The descender is negative, so subtracting it adds room below the last baseline. The final 2 is
  // the top and bottom padding.
  EXPECT_FLOAT_EQ(size.y, text.total_height - desc + 2.0f);
  text.constraint = {100.0f, 50.0f};
  // Finite limits are returned as they are, whatever the content measures.
  EXPECT_EQ(text.measure(), glm::vec2(100.0f, 50.0f));

  // No lines: minus one line space.
  FormattedText empty = text_of("", WrapMode::Letter);
  empty.line_space.replace_and_mark(3.0f);
  empty.measure();
  // The total is the line heights plus one space per line, less one space at the end. With no
  // lines that leaves 0 - 3 = -3.
  EXPECT_EQ(empty.total_height, -3.0f);

  // With runs an empty line is 0 high and the last line's own descender counts.
  FormattedText runs = text_of("a\n\nb");
  // This run sets no property. Its presence alone moves the measuring to per-character heights.
  runs.runs.push(torvu::Run(0, 1));
  runs.measure();
  ASSERT_EQ(runs.lines.size(), 3u);
  EXPECT_EQ(runs.lines[1].height, 0.0f);
  EXPECT_FLOAT_EQ(runs.lines[2].height, asc);

  // A positive indent narrows and shifts the first line only, a negative one the others.
  const f32 a = width_of("aaa ");
  for (f32 indent : {3.0f, -3.0f}) {
    // The box leaves 4 spare pixels beside "aaa ", so an indent of 3 still lets the first word fit
    // and both signs give three lines.
    FormattedText indented = text_of("aaa bbb ccc", WrapMode::Word, {a + 4.0f, kInf});
    indented.line_indent.replace_and_mark(indent);
    indented.measure();
    // The horizontal offsets are set by arrange, so measuring alone would not be enough here.
    indented.arrange(indented.constraint);
    ASSERT_EQ(indented.lines.size(), 3u) << indent;
    EXPECT_EQ(indented.lines[0].x_offset, indent > 0 ? 3.0f : 0.0f);
    EXPECT_EQ(indented.lines[1].x_offset, indent > 0 ? 0.0f : 3.0f);
  }
}

TEST(FormattedText, ArrangeAlignsLinesAndBuildsGlyphs) {
  const f32 asc = ascender14();
  const f32 w = width_of("ab");
  struct Case {
    HorizontalAlignment h;
    VerticalAlignment v;
    f32 x;
    f32 y;
  };
  const Case cases[] = {
      {HorizontalAlignment::Left, VerticalAlignment::Top, 0.0f, 0.0f},
      {HorizontalAlignment::Center, VerticalAlignment::Center, (100.0f - w) * 0.5f, std::floor((50.0f - asc) * 0.5f)},
      {HorizontalAlignment::Right, VerticalAlignment::Bottom, 100.0f - w, std::floor(50.0f - asc)},
  };
  // The free space is 100 - w across and 50 - asc down. Centring takes half of it and the far
  // edges take all. Vertical offsets are rounded down to whole pixels, horizontal ones are not.
  for (const Case& c : cases) {
    FormattedText text = text_of("ab", WrapMode::NoWrap, {100.0f, 50.0f});
    text.horizontal_alignment.replace_and_mark(c.h);
    text.vertical_alignment.replace_and_mark(c.v);
    text.measure_and_arrange();
    ASSERT_EQ(text.lines.size(), 1u);
    EXPECT_FLOAT_EQ(text.lines[0].x_offset, c.x);
    EXPECT_FLOAT_EQ(text.lines[0].y_offset, c.y);
    ASSERT_EQ(text.glyphs.size(), 2u);
    // Glyphs remember the character they came from, which for plain text without breaks equals
    // their own index.
    EXPECT_EQ(text.glyphs[1].source_char_index, 1u);
  }
  // The baseline lies one ascender below the line top: 'b' stands on it.
  FormattedText text = text_of("b");
  text.measure_and_arrange();
  // Copied out within the statement, because the reference to the font data ends with it.
  const FontGlyph b = *built_in_font().resource.data_ref()->glyph(U'b', 14.0f);
  const Rect<f32>& bounds = text.glyphs[0].bounds;
  // The y axis points down, and bitmap_top is how far the bitmap's lower edge lies above the
  // baseline. A letter reaching below the line has a negative value: with -3 its lower edge would
  // be 3 pixels under the baseline.
  EXPECT_FLOAT_EQ(bounds.y() + bounds.h(), std::floor(asc) - b.bitmap_top);
  EXPECT_EQ(bounds.x(), b.bitmap_left);

  // A tab is an empty glyph two sizes wide; a line feed gets none.
  FormattedText tab = text_of("\ta\nb", WrapMode::Letter);
  tab.measure_and_arrange();
  // Four characters give three glyphs, since the line feed has none. The tab keeps its glyph so
  // that its width, 2 * 14 = 28, has a rectangle.
  ASSERT_EQ(tab.glyphs.size(), 3u);
  EXPECT_EQ(tab.glyphs[0].bounds.w(), 28.0f);
  EXPECT_EQ(tab.glyphs[0].tex_coords[0], glm::vec2(0.0f));
}

TEST(FormattedText, TrimmingEndsOverlongUnwrappedLinesInAnEllipsis) {
  const f32 e = *text_of("\u2026").get_char_width(0);
  const f32 a = *text_of("a").get_char_width(0);
  FormattedText text = text_of("aaaaaaaaaa", WrapMode::NoWrap, {6.0f * a, kInf});
  text.trim_text.replace_and_mark(true);
  text.measure_and_arrange();
  // The ellipsis takes the place of the first 'a' whose pen position plus 1.5 ellipses passes
  // the box.
  usize expected = 0;
  // Repeats the trimming rule by stepping the pen. With made-up widths of 6 for 'a' and 8 for the
  // ellipsis the box is 36 wide and 12 must stay free, so pen positions 0 to 24 pass and expected
  // is 5. The text then has five letters and the ellipsis, six glyphs in all.
  for (f32 x = 0.0f; x + 1.5f * e <= 6.0f * a; x += a) ++expected;
  ASSERT_EQ(text.glyphs.size(), expected + 1);
  // Both texts use the same font at the same size, so equal texture coordinates identify the same
  // glyph.
  const FormattedText dots = [] {
    FormattedText t = text_of("\u2026");
    t.measure_and_arrange();
    return t;
  }();
  EXPECT_EQ(text.glyphs.back().tex_coords, dots.glyphs[0].tex_coords);
  // The ellipsis points at the character it replaced, not at the end of the text.
  EXPECT_EQ(text.glyphs.back().source_char_index, expected);

  // Trimming does not apply to wrapped text: all ten letters are kept, spread over lines.
  FormattedText wrapped = text_of("aaaaaaaaaa", WrapMode::Letter, {6.0f * a, kInf});
  wrapped.trim_text.replace_and_mark(true);
  wrapped.measure_and_arrange();
  EXPECT_EQ(wrapped.glyphs.size(), 10u);
}

TEST(FormattedText, MaskedTextUsesTheMaskForEveryCharacter) {
  const f32 star = *text_of("*").get_char_width(0);
  FormattedText text = text_of("secret\npass");
  text.mask_char.replace_and_mark(U'*');
  text.measure_and_arrange();
  // The mask is applied before line breaking, so the line feed becomes a star like the rest: 6 + 1
  // + 4 = 11 characters on one line.
  ASSERT_EQ(text.lines.size(), 1u);
  EXPECT_FLOAT_EQ(text.lines[0].width, 11.0f * star);
  ASSERT_EQ(text.glyphs.size(), 11u);
  // Masked glyphs all report character 0 as their source, so they cannot be traced back to the
  // hidden text.
  for (const TextGlyph& glyph : text.glyphs) EXPECT_EQ(glyph.source_char_index, 0u);

  FormattedText breaks = text_of("abc");
  // With a line feed as the mask each of the three characters is a break, which gives three empty
  // lines and the empty one after them.
  breaks.mask_char.replace_and_mark(U'\n');
  breaks.measure();
  EXPECT_EQ(line_ranges(breaks), "[0, 0) [1, 1) [2, 2) [3, 3)");
}

TEST(FormattedText, PositionsMapToLocalPointsAndCharacterIndices) {
  FormattedText text = text_of("ab\ncd", WrapMode::NoWrap, {kInf, kInf});
  text.padding.replace_and_mark(Thickness::left_top_right_bottom(3.0f, 4.0f, 0.0f, 0.0f));
  // Nothing laid out yet: the padding origin.
  EXPECT_EQ(text.position_to_local(Position{5, 5}), glm::vec2(3.0f, 4.0f));
  text.measure_and_arrange();
  // Indices count the line feed: a 0, b 1, line feed 2, c 3, d 4. So 3 is 'c', the first character
  // of the second line.
  const f32 c = *text.get_char_width(3);
  EXPECT_FLOAT_EQ(text.position_to_local(Position{1, 1}).x, 3.0f + c);
  // An offset past the end of a line is held to its end, and a line number past the last line to
  // the last line.
  EXPECT_EQ(text.position_to_local(Position{1, 9}), text.position_to_local(Position{1, 2}));
  EXPECT_EQ(text.position_to_local(Position{7, 0}), text.position_to_local(Position{1, 0}));
  EXPECT_EQ(text.position_range_to_char_index_range(Position{1, 1}, Position{1, 9}), (std::pair<usize, usize>{4, 5}));
  // Unlike the mapping to points, a line that does not exist is not held to the last one: the
  // start falls back to 0 and the end to the text's length.
  EXPECT_EQ(text.position_range_to_char_index_range(Position{9, 0}, Position{9, 0}), (std::pair<usize, usize>{0, 5}));
  EXPECT_FALSE(text.get_char_width(5).has_value());
  EXPECT_EQ(*text.get_char_width(2), 7.0f);  // a line feed is half a size
  // The range is half-open in characters and takes in the line feed.
  EXPECT_EQ(text.text_range(1, 4), "b\nc");
}

TEST(FormattedText, UnloadedFontsFailTheMeasureWithOneErrorLine) {
  auto log = Log::add_listener();
  FontResource pending(UntypedResource::new_pending(Uuid::new_v4(), ResourceKind::Embedded));
  FormattedText text = text_of("hi");
  torvu::Run run(0, 1);
  run.font = pending;
  text.runs.push(run);
  // A marker value: the failed measure must leave it alone, although it returns a zero size.
  text.total_height = 5.0f;
  EXPECT_EQ(text.measure(), glm::vec2(0.0f));
  // The second call fails the same way but must not add a second line to the log.
  EXPECT_EQ(text.measure(), glm::vec2(0.0f));
  EXPECT_TRUE(text.lines.empty());
  EXPECT_EQ(text.total_height, 5.0f);
  std::vector<std::string> errors;
  while (auto m = log->try_recv()) {
    // Other levels are passed over, so unrelated messages do not upset the count below.
    if (m->level == LogLevel::Error) errors.push_back(m->text);
  }
  // Said once per process: repeats of this test in one run hear nothing more.
  static bool first_run = true;
  // True on the first run in a process and false afterwards, when the message has already been
  // logged and silence is expected.
  if (!std::exchange(first_run, false)) {
    EXPECT_TRUE(errors.empty());
    return;
  }
  ASSERT_EQ(errors.size(), 1u);
  // The message quotes the text and lists the state of the primary font and of each run with a
  // font, so the line shows which of them is still pending.
  EXPECT_EQ(errors[0], "Unable to measure text due to unloaded fonts. \"hi\".\nPrimary font: Ok\nRun 0..1: Pending\n");
}

// A text with every saved property away from its default, runs included.
FormattedText saved_sample() {
  // The two runs overlap at character 2 and each leaves some properties unset, so a reader must
  // restore absent values as absent and keep the order of the runs.
  RunSet runs;
  torvu::Run bold(1, 3);
  bold.font = built_in_bold().resource;
  bold.brush = Brush::solid(Color(1, 2, 3, 4));
  bold.font_size = 20.0f;
  runs.push(bold);
  torvu::Run shadowed(2, 5);
  shadowed.shadow = true;
  shadowed.shadow_offset = glm::vec2(2.0f, 3.0f);
  runs.push(shadowed);
  return FormattedTextBuilder(built_in_italic().resource)
      .with_text("h\u00e9llo")
      .with_wrap(WrapMode::Word)
      .with_horizontal_alignment(HorizontalAlignment::Right)
      .with_vertical_alignment(VerticalAlignment::Bottom)
      .with_brush(Brush::solid(Color(9, 8, 7, 6)))
      .with_mask_char(U'*')
      .with_font_size(StyledProperty<f32>(18.0f))
      .with_shadow(true)
      .with_runs(runs)
      .with_line_indent(-4.0f)
      .with_line_space(2.5f)
      .with_padding(Thickness::left_top_right_bottom(1.0f, 2.0f, 3.0f, 4.0f))
      .with_trim_text(true)
      .build();
}

TEST(FormattedText, SavedFormRoundTripsInBothEncodings) {
  FormattedText text = saved_sample();
  // Each turn writes afresh and reads into a default text, so a property that was not stored would
  // show as its default value.
  for (const bool binary : {false, true}) {
    Visitor writer;
    ASSERT_TRUE(text.visit("FormattedText", writer).has_value());
    Visitor reader = ui_test::reader_of(writer, binary);
    FormattedText read;
    ASSERT_TRUE(read.visit("FormattedText", reader).has_value()) << binary;
    EXPECT_EQ(read.font.get(), text.font.get()) << binary;
    // Compared as code points: the accented letter must come back as one character in both
    // encodings.
    EXPECT_EQ(read.text.get(), U"h\u00e9llo") << binary;
    EXPECT_EQ(read.wrap.get(), WrapMode::Word);
    EXPECT_EQ(read.horizontal_alignment.get(), HorizontalAlignment::Right);
    EXPECT_EQ(read.vertical_alignment.get(), VerticalAlignment::Bottom);
    EXPECT_EQ(read.brush.get(), text.brush.get());
    EXPECT_EQ(read.mask_char.get(), std::optional<char32_t>(U'*'));
    EXPECT_EQ(read.font_size.get(), 18.0f);
    EXPECT_TRUE(read.shadow.get());
    EXPECT_EQ(read.line_indent.get(), -4.0f);
    EXPECT_EQ(read.line_space.get(), 2.5f);
    EXPECT_EQ(read.padding.get(), text.padding.get());
    EXPECT_TRUE(read.trim_text.get());
    ASSERT_EQ(read.runs.size(), 2u) << binary;
    const torvu::Run& bold = read.runs.runs()[0];
    EXPECT_EQ(bold.range, (RunRange{1, 3}));
    EXPECT_EQ(bold.font, std::optional<FontResource>(built_in_bold().resource));
    EXPECT_EQ(bold.brush, std::optional<Brush>(Brush::solid(Color(1, 2, 3, 4))));
    EXPECT_EQ(bold.font_size, std::optional<f32>(20.0f));
    // Unset in the saved run, and so empty after loading. A default of false here would override
    // the text's own shadow setting.
    EXPECT_FALSE(bold.shadow.has_value());
    const torvu::Run& shadowed = read.runs.runs()[1];
    EXPECT_EQ(shadowed.shadow, std::optional<bool>(true));
    EXPECT_EQ(shadowed.shadow_offset, std::optional<glm::vec2>(glm::vec2(2.0f, 3.0f)));
    EXPECT_FALSE(shadowed.font.has_value());
  }
}

TEST(FormattedText, SavedFormGoldenAndRefusals) {
  FormattedText text = FormattedTextBuilder(std::nullopt).with_text("ab").build();
  Visitor writer;
  ASSERT_TRUE(text.visit("FormattedText", writer).has_value());
  // An exact match of the whole output pins field names, order and value types, on which existing
  // saved files depend. The text is stored as one number per character: 97 and 98 for "ab".
  const std::string golden = writer.save_ascii_to_string();
  // Every field in the form of a modified inheritable variable, the runs as a plain list.
  EXPECT_EQ(golden,
            "QXTN:0;\n"
            "__ROOT__[]\n"
            "{\n"
            "\tFormattedText[]\n"
            "\t{\n"
            "\t\tFont[Flags<u8:1>]\n"
            "\t\t{\n"
            "\t\t\tValue[IsSome<u8:0>]{}\n"
            "\t\t}\n"
            "\t\tText[Flags<u8:1>]\n"
            "\t\t{\n"
            "\t\t\tValue[Length<u32:2>Item0<u32:97>Item1<u32:98>]{}\n"
            "\t\t}\n"
            "\t\tVerticalAlignment[Flags<u8:1>]\n"
            "\t\t{\n"
            "\t\t\tValue[Id<u32:1>]{}\n"
            "\t\t}\n"
            "\t\tHorizontalAlignment[Flags<u8:1>]\n"
            "\t\t{\n"
            "\t\t\tValue[Id<u32:1>]{}\n"
            "\t\t}\n"
            "\t\tBrush[Flags<u8:1>]\n"
            "\t\t{\n"
            "\t\t\tValue[Id<u32:0>]\n"
            "\t\t\t{\n"
            "\t\t\t\t0[R<u8:255>G<u8:255>B<u8:255>A<u8:255>]{}\n"
            "\t\t\t}\n"
            "\t\t}\n"
            "\t\tWrap[Flags<u8:1>]\n"
            "\t\t{\n"
            "\t\t\tValue[Id<u32:0>]{}\n"
            "\t\t}\n"
            "\t\tMaskChar[Flags<u8:1>]\n"
            "\t\t{\n"
            "\t\t\tValue[IsSome<u8:0>]{}\n"
            "\t\t}\n"
            "\t\tHeight[Value<f32:14>Flags<u8:1>]{}\n"
            "\t\tShadow[Value<bool:false>Flags<u8:1>]{}\n"
            "\t\tShadowBrush[Flags<u8:1>]\n"
            "\t\t{\n"
            "\t\t\tValue[Id<u32:0>]\n"
            "\t\t\t{\n"
            "\t\t\t\t0[R<u8:0>G<u8:0>B<u8:0>A<u8:255>]{}\n"
            "\t\t\t}\n"
            "\t\t}\n"
            "\t\tShadowDilation[Value<f32:1>Flags<u8:1>]{}\n"
            "\t\tShadowOffset[Value<vec2f32:1; 1>Flags<u8:1>]{}\n"
            "\t\tRuns[Length<u32:0>]{}\n"
            "\t\tLineIndent[Value<f32:0>Flags<u8:1>]{}\n"
            "\t\tLineSpace[Value<f32:0>Flags<u8:1>]{}\n"
            "\t\tPadding[Flags<u8:1>]\n"
            "\t\t{\n"
            "\t\t\tValue[Left<f32:0>Top<f32:0>Right<f32:0>Bottom<f32:0>]{}\n"
            "\t\t}\n"
            "\t\tTrimText[Value<bool:false>Flags<u8:1>]{}\n"
            "\t}\n"
            "}\n");

  // Stored values the model cannot hold fail the load with a message naming them.
  const std::pair<std::string_view, std::string_view> refusals[] = {
      {"Wrap[Flags<u8:1>]\n\t\t{\n\t\t\tValue[Id<u32:0>]", "Wrap[Flags<u8:1>]\n\t\t{\n\t\t\tValue[Id<u32:3>]"},
      {"Item0<u32:97>", "Item0<u32:55296>"},
  };
  const std::string_view messages[] = {"Unknown ID for type `WrapMode`: `3`", "Invalid character code 55296"};
  // Entries in refusals and messages belong together by index. The Wrap pattern includes the
  // field's header because the same Value line appears earlier under Brush, and find stops at the
  // first match. 55296 is 0xD800, a surrogate, which is not a character by itself.
  for (usize i = 0; i < std::size(refusals); ++i) {
    std::string changed = golden;
    const usize at = changed.find(refusals[i].first);
    // Guards the replace below, which would throw on a position of npos if the golden form no
    // longer held the pattern.
    ASSERT_NE(at, std::string::npos) << refusals[i].first;
    changed.replace(at, refusals[i].first.size(), refusals[i].second);
    auto reader = Visitor::load_from_memory(changed);
    // The altered text is still well formed, so loading succeeds and the refusal has to come from
    // visiting the fields.
    ASSERT_TRUE(reader.has_value());
    FormattedText read;
    const VisitResult result = read.visit("FormattedText", *reader);
    ASSERT_FALSE(result.has_value()) << messages[i];
    EXPECT_NE(result.error().to_string().find(messages[i]), std::string::npos) << result.error().to_string();
  }
}

TEST(FormattedText, ReflectsItsSixteenPropertiesAndInstancesFollowThemOneByOne) {
  FormattedText parent = FormattedTextBuilder(std::nullopt).with_text("prefab").build();
  std::vector<std::string> names;
  // Collects the fields in the order reflection reports them, so the comparison below checks order
  // as well as names.
  ReflectRef::of(parent).fields_ref([&](std::span<const FieldRef> fields) {
    for (const FieldRef& f : fields) names.push_back(std::string(f.name()) + "=" + std::string(f.descriptor->display_name));
  });
  const std::vector<std::string> expected = {
      "font=Font", "text=Text", "vertical_alignment=Vertical Alignment",
      "horizontal_alignment=Horizontal Alignment", "wrap=Wrap", "mask_char=Mask Char", "font_size=Font Size",
      "shadow=Shadow", "shadow_brush=Shadow Brush", "shadow_dilation=Shadow Dilation",
      "shadow_offset=Shadow Offset", "runs=Runs", "line_indent=Line Indent", "line_space=Line Space",
      "padding=Padding", "trim_text=Trim Text"};
  EXPECT_EQ(names, expected);

  // An instance that changed only its text and its wrap mode follows every other property.
  constexpr TypeId ignored[] = {TypeId::of<UntypedResource>()};
  FormattedText instance = parent;
  // Clears the modified marks on the copy, and must come before the two edits below: run after
  // them, it would make the instance follow the parent's text and wrap mode again.
  mark_inheritable_properties_non_modified(ReflectMut::of(instance), ignored);
  instance.set_text("mine");
  instance.wrap.replace_and_mark(WrapMode::Word);
  // The parent changes both properties the instance has set itself and three it has not, so the
  // checks can tell kept values from inherited ones.
  parent.set_text("changed prefab");
  parent.wrap.replace_and_mark(WrapMode::Letter);
  parent.padding.replace_and_mark(Thickness::uniform(3.0f));
  parent.mask_char.replace_and_mark(U'*');
  parent.font_size.replace_and_mark(StyledProperty<f32>(20.0f));
  // Copies over the parent's value where the instance's property is not marked as modified, and
  // leaves the marked ones alone.
  ASSERT_TRUE(try_inherit_properties(ReflectMut::of(instance), ReflectRef::of(parent), ignored).has_value());
  EXPECT_EQ(instance.text_string(), "mine");
  EXPECT_EQ(instance.wrap.get(), WrapMode::Word);
  EXPECT_EQ(instance.padding.get(), Thickness::uniform(3.0f));
  EXPECT_EQ(instance.mask_char.get(), std::optional<char32_t>(U'*'));
  EXPECT_EQ(instance.base_size(), 20.0f);

  // Only modified properties are saved, and an instance read back follows the rest again.
  Visitor writer;
  ASSERT_TRUE(instance.visit("FormattedText", writer).has_value());
  Visitor reader = ui_test::reader_of(writer);
  FormattedText read;
  ASSERT_TRUE(read.visit("FormattedText", reader).has_value());
  EXPECT_EQ(read.text_string(), "mine");
  EXPECT_TRUE(read.text.is_modified());
  // The padding inherited earlier was not marked as modified, so it was not stored, and the loaded
  // text must take it from the parent again.
  EXPECT_FALSE(read.padding.is_modified());
  ASSERT_TRUE(try_inherit_properties(ReflectMut::of(read), ReflectRef::of(parent), ignored).has_value());
  // The loaded marks have to protect the text and wrap mode from the parent's values, just as they
  // did before saving.
  EXPECT_EQ(read.text_string(), "mine");
  EXPECT_EQ(read.wrap.get(), WrapMode::Word);
  EXPECT_EQ(read.padding.get(), Thickness::uniform(3.0f));
}

}  // namespace
}  // namespace torvu
