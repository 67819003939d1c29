/*
 * Checks markup in two stages: BBCode::from_str splits it into plain text and a list of tags with
 * their positions, and build_runs pairs the tags into formatting runs over that text. Both stages
 * are driven by tables of markup and expected result, with runs_text flattening a run set to one
 * line per run. Broken or unknown markup yields no error but simply less formatting.
 */
#include "torvu-ui/bbcode.hpp"

#include <gtest/gtest.h>

namespace torvu {
namespace {

// The runs as "[start, end) prop..." lines.
std::string runs_text(const RunSet& runs) {
  // Fonts are told apart by comparing with the built-in resources, so a run set must be built on
  // the built-in base font for the names to appear. Another font would read as plain "font".
  const FontResource& bold = built_in_bold().resource;
  const FontResource& italic = built_in_italic().resource;
  const FontResource& bold_italic_font = bold_italic().resource;
  std::string out;
  for (const Run& run : runs) {
    out += "[" + std::to_string(run.range.start) + ", " + std::to_string(run.range.end) + ")";
    if (run.font) {
      out += *run.font == bold ? " bold" : *run.font == italic ? " italic" : *run.font == bold_italic_font ? " bold-italic" : " font";
    }
    if (run.brush) out += " brush " + run.brush->debug();
    if (run.font_size) out += " size " + std::to_string(static_cast<int>(*run.font_size));
    if (run.shadow) out += " shadow";
    if (run.shadow_brush) out += " shadow-brush " + run.shadow_brush->debug();
    out += "\n";
  }
  return out;
}

TEST(BBCode, PlainTextDropsTagsAndTurnsBreaksIntoLineFeeds) {
  const std::pair<const char*, const char*> cases[] = {
      {"a[b]b[/b]c", "abc"}, {"[br]", "\n"},     {"[ br ]", "\n"}, {"[br ]", "\n"}, {"[BR]", ""},
      {"[/br]", ""},         {"[br=1]", ""},     {"a[", "a"},      {"a[b", "a"},    {"x]y", "x]y"},
      {"[]", ""},            {"[/]", ""},        {"[[b]x", "x"},
  };
  for (const auto& [markup, plain] : cases) EXPECT_EQ(BBCode::from_str(markup).text, plain) << markup;
  const BBCode code = BBCode::from_str("\xC3\xA9[c = #FF0000 ]x[/c]");
  ASSERT_EQ(code.tags.size(), 2u);
  // Tag positions count bytes of the plain text: the accented letter takes two, so the tag opens
  // at 2 and closes at 3. Runs count characters instead, as the "[2, 3) bold" case after two such
  // letters shows.
  EXPECT_EQ(code.tags[0], (BBTag{BBTagData{"c", "#FF0000"}, false, 2}));
  EXPECT_EQ(code.tags[1], (BBTag{BBTagData{"c", std::nullopt}, true, 3}));
}

TEST(BBCode, TagPairsBecomeRuns) {
  const std::optional<FontResource> base = built_in_font().resource;
  const std::pair<const char*, const char*> cases[] = {
      {"a[b]b[/b]c", "[1, 2) bold\n"},
      {"[color=#FF0000]red[/color]", "[0, 3) brush Solid(Color { r: 255, g: 0, b: 0, a: 255 })\n"},
      {"[c=#00FF0080]x[/c]", "[0, 1) brush Solid(Color { r: 0, g: 255, b: 0, a: 128 })\n"},
      {"[color=nonsense]x[/color]", ""},
      {"[size=20]A[/size]", "[0, 1) size 20\n"},
      {"[s=big]A[/s]", ""},
      {"[size]A[/size]", ""},
      {"[b=1]A[/b]", ""},
      {"[sh]x[/sh]", "[0, 1) shadow\n"},
      {"[shadow=#000000]x[/shadow]", "[0, 1) shadow shadow-brush Solid(Color { r: 0, g: 0, b: 0, a: 255 })\n"},
      {"[b][i]x[/i][/b]", "[0, 1) bold-italic\n"},
      {"[i]ab[b]c[/b][/i]", "[0, 3) italic\n[2, 3) bold-italic\n"},
      {"[b]x[foo]y[/b]", ""},
      {"[b]x[/B]", ""},
      {"[b]a[b]b[/b][/b]", "[0, 2) bold\n"},
      {"[color=#FF0000][b]x[/b][/color]", "[0, 1) bold brush Solid(Color { r: 255, g: 0, b: 0, a: 255 })\n"},
      {"[color=#FF0000][b][i]x[/i][/b][/color]", "[0, 1) bold-italic\n"},
      {"\xC3\xA9\xC3\xA9[b]x[/b]", "[2, 3) bold\n"},
  };
  for (const auto& [markup, runs] : cases) {
    const BBCode code = BBCode::from_str(markup);
    EXPECT_EQ(runs_text(code.build_runs(base)), runs) << markup;
  }
  // Without a loaded base font, bold and italic add nothing; the other tags still work.
  FontResource pending(UntypedResource::new_pending(Uuid::new_v4(), ResourceKind::Embedded));
  // The bold pair covers [0, 1) and leaves no run at all, while the size pair still gives its own
  // at [1, 2).
  EXPECT_EQ(runs_text(BBCode::from_str("[b]x[/b][s=9]y[/s]").build_runs(pending)), "[1, 2) size 9\n");
}

}  // namespace
}  // namespace torvu
