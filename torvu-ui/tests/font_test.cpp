/*
 * Checks a font's metrics, kerning, glyph rasterising into atlas pages and fallback lookup. Glyph
 * tests build their fonts from bytes, with small pages where placement or overflow matters, then
 * read the records and atlases that the glyph calls leave behind. A font gathers state as it is
 * used: each height gets its own atlas, so the order of glyph calls decides where a glyph lands
 * and which heights survive. Log listeners are added before the calls whose messages they should
 * hear. Tests that need a character outside the built-in subset or a kern table load DejaVu Sans
 * from the system.
 */
#include "torvu-ui/font.hpp"

#include <gtest/gtest.h>

#include <utility>

#include <cmath>
#include <limits>

#include "torvu-core/io.hpp"
#include "torvu-core/log.hpp"

namespace torvu {
namespace {

constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Throws when the file cannot be loaded, so a machine without the font gets a failed test with an
// install hint instead of a silent skip.
std::vector<u8> dejavu_bytes() {
  auto bytes = io::load_file(kDejaVu);
  if (!bytes) throw std::runtime_error("DejaVu Sans is missing; scripts/install-deps installs fonts-dejavu-core");
  return std::move(*bytes);
}

// Parses the built-in font's own bytes again, so the result starts with no atlases and is separate
// from the shared built-in font. The page size and fallbacks are the caller's choice. The std::get
// throws if the source does not hold its bytes as a span.
Font regular_copy(usize page_size = 1024, std::vector<std::optional<FontResource>> fallbacks = {}) {
  auto font = Font::from_memory(std::get<std::span<const u8>>(built_in_font().data_source->bytes), page_size, {}, std::move(fallbacks));
  EXPECT_TRUE(font.has_value());
  return std::move(*font);
}

// Each call draws a new UUID, so two resources made from equal fonts still have different
// identities.
FontResource ok_resource(Font font) { return FontResource::new_ok(Uuid::new_v4(), ResourceKind::Embedded, std::move(font)); }

// Empties the listener's queue and keeps the text of everything above Info, warnings as well as
// errors. A second call returns just what was logged since the first.
std::vector<std::string> drain_errors(LogReceiver& log) {
  std::vector<std::string> lines;
  while (auto message = log.try_recv()) {
    if (message->level != LogLevel::Info) lines.push_back(message->text);
  }
  return lines;
}

TEST(Font, BuiltInFontsHaveTheirLineMetricsStylesAndNoKerning) {
  const auto& regular = built_in_font();
  EXPECT_EQ(regular.id, "Default Font");
  EXPECT_EQ(regular.resource.resource_uuid().to_string(), "77260e8e-f6fa-429c-8009-13dda2673925");
  auto data = regular.resource.data_ref();
  // hhea ascent 1974 and descent -426 on a 2000-unit em.
  EXPECT_FLOAT_EQ(data->ascender(20.0f), 19.74f);
  // Metrics scale by height over em size: 1974 / 2000 * 20 = 19.74 and -426 / 2000 * 20 = -4.26.
  // The descender stays negative.
  EXPECT_FLOAT_EQ(data->descender(20.0f), -4.26f);
  for (auto [l, r] : {std::pair{U'A', U'V'}, {U'T', U'o'}, {U' ', U'A'}}) {
    EXPECT_FALSE(data->horizontal_kerning(16.0f, l, r).has_value());
  }
  EXPECT_EQ(data->bold, built_in_bold().resource);
  EXPECT_EQ(data->italic, built_in_italic().resource);
  EXPECT_EQ(data->bold_italic, bold_italic().resource);
  auto bold = built_in_bold().resource.data_ref();
  // The bold face links on to bold italic through its italic slot, while its own bold and bold
  // italic slots stay empty.
  EXPECT_FALSE(bold->bold.has_value());
  EXPECT_EQ(bold->italic, bold_italic().resource);
  EXPECT_FALSE(bold->bold_italic.has_value());
  EXPECT_TRUE(bold_italic().resource.data_ref()->fallbacks.empty());
}

TEST(Font, KerningComesFromTheKernTableScaledToTheHeight) {
  auto font = Font::from_memory(dejavu_bytes(), 1024, {}, {});
  ASSERT_TRUE(font.has_value());
  // DejaVu Sans kerns A-V by -131 units of 2048.
  ASSERT_TRUE(font->horizontal_kerning(2048.0f, U'A', U'V').has_value());
  // At a height equal to the em size the scale is 1, so the raw table value comes out. At 16 it is
  // -131 * 16 / 2048, about -1.02.
  EXPECT_FLOAT_EQ(*font->horizontal_kerning(2048.0f, U'A', U'V'), -131.0f);
  EXPECT_FLOAT_EQ(*font->horizontal_kerning(16.0f, U'A', U'V'), -131.0f * 16.0f / 2048.0f);
  // A pair without a kern entry gives an empty optional, not zero.
  EXPECT_FALSE(font->horizontal_kerning(16.0f, U'x', U'x').has_value());
}

TEST(Font, UnparsableBytesGiveTheReadersError) {
  const std::vector<u8> junk(64, 7);
  auto font = Font::from_memory(junk, 1024, {}, {});
  ASSERT_FALSE(font.has_value());
  EXPECT_FALSE(font.error().empty());
}

TEST(Font, GlyphsAreRecordedOncePerCharacterAndHeight) {
  Font font = regular_copy();
  // Heights that give no glyph and create no atlas.
  for (f32 height : {0.0f, -3.0f, 1.0e-7f, std::numeric_limits<f32>::quiet_NaN(), std::numeric_limits<f32>::infinity()}) {
    EXPECT_EQ(font.glyph(U'A', height), nullptr) << height;
  }
  EXPECT_TRUE(font.atlases.empty());

  // Copied by value, so the later comparison does not depend on the returned pointer outliving
  // further glyph calls.
  const FontGlyph first = *font.glyph(U'A', 16.0f);
  // The first cell of a new height sits at (0, 0) with its one-pixel border.
  EXPECT_FLOAT_EQ(first.tex_coords[0].x, 1.0f / 1024.0f);
  EXPECT_FLOAT_EQ(first.tex_coords[0].y, 1.0f / 1024.0f);
  EXPECT_EQ(*font.glyph(U'A', 16.0f), first);
  ASSERT_NE(font.glyph(U'A', 16.5f), nullptr);
  EXPECT_EQ(font.atlases.size(), 2u);
  // 'A' was asked for twice at 16 and recorded once, while 16.5 got an atlas of its own instead of
  // sharing the nearest one.
  EXPECT_EQ(font.atlases.at(FontHeight{16.0f}).glyphs.size(), 1u);

  // A space takes a 2 x 2 cell of its own with a degenerate texture rectangle.
  const FontGlyph space = *font.glyph(U' ', 16.0f);
  EXPECT_GT(space.advance, 0.0f);
  EXPECT_EQ(space.bitmap_width, 0.0f);
  EXPECT_EQ(space.tex_coords[0], space.tex_coords[2]);

  EXPECT_EQ(FontHeight{16.0f}.debug(), "FontHeight(16.0)");
  // Heights are compared exactly: two neighbouring float values are different keys and so have
  // different atlases.
  EXPECT_NE(FontHeight{12.0f}, FontHeight{std::nextafter(12.0f, 13.0f)});
}

// Golden glyph records and page bytes of the built-in regular face at two heights: a change of
// rasteriser settings, packing or placement shows here.
TEST(Font, AtlasPagesAndGlyphRecordsMatchTheGoldenValues) {
  // With 64-pixel pages one pixel is 1/64 = 0.015625 in texture coordinates, which makes the
  // records easy to check by hand.
  Font font = regular_copy(64);
  struct Case {
    f32 height;
    char32_t c;
    const char* record;
  };
  const Case cases[] = {
      {12.0f, U'A', "top 0.0 left 0.0 size 9.0x9.0 advance 8.124053955078125 uv (0.015625, 0.015625) (0.15625, "
                    "0.015625) (0.15625, 0.15625) (0.015625, 0.15625) page 0 bounds (0.03125, 0.0, 8.0625, 8.59375)"},
      {12.0f, U'g', "top -3.0 left 0.0 size 6.0x10.0 advance 6.24005126953125 uv (0.015625, 0.1875) (0.109375, "
                    "0.1875) (0.109375, 0.34375) (0.015625, 0.34375) page 0 bounds (0.375, -2.1875, 5.59375, 8.375)"},
      {24.0f, U'A', "top 0.0 left 0.0 size 17.0x18.0 advance 16.24810791015625 uv (0.015625, 0.015625) (0.28125, "
                    "0.015625) (0.28125, 0.296875) (0.015625, 0.296875) page 0 bounds (0.078125, 0.0, 16.09375, "
                    "17.203125)"},
  };
  // The order of the cases is part of the expected values. 'A' at 12 is 9 pixels high plus a
  // border on each side, so its cell takes 11 rows. 'g' then starts at row 12, one border further,
  // and 12 / 64 = 0.1875 is its first v coordinate. 'A' at 24 belongs to another atlas and starts
  // again at (1, 1).
  for (const Case& c : cases) {
    const FontGlyph* glyph = font.glyph(c.c, c.height);
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(glyph->debug(), c.record) << c.height << " " << static_cast<u32>(c.c);
  }
  // The coverage of 'A' at 12: its rows as '#' (> 127), '+' (any) and '.'.
  const Page& page = font.atlases.at(FontHeight{12.0f}).pages.at(0);
  std::string art;
  // Covers the top and left border and the whole 9 x 9 bitmap, plus the border row below it. The
  // factor 64 is the page size, since rows are stored one after another with one byte per pixel.
  for (usize y = 0; y < 11; ++y) {
    for (usize x = 0; x < 10; ++x) {
      const u8 v = page.pixels[y * 64 + x];
      art += v > 127 ? '#' : v > 0 ? '+' : '.';
    }
    art += '\n';
  }
  EXPECT_EQ(art,
            "..........\n"
            "....++....\n"
            "...+##+...\n"
            "...+##+...\n"
            "...#++#+..\n"
            "..+#+.#+..\n"
            "..##++##..\n"
            ".+######+.\n"
            ".+#....#+.\n"
            ".#+....+#+\n"
            "..........\n");
  EXPECT_TRUE(page.modified);
  // 64 * 64 pixels of one byte each make the 4096 bytes.
  EXPECT_EQ(page.debug(), "Page { Pixels: [4096 bytes], Texture: None, Modified: true }");
}

TEST(Font, GlyphsTooLargeForThePageAreRefusedOnceWithOneErrorLine) {
  auto log = Log::add_listener();
  Font font = regular_copy(16);
  EXPECT_EQ(font.glyph(U'W', 100.0f), nullptr);
  // The second request meets the recorded refusal. 'M' is refused on its own account, yet adds no
  // second line to the log.
  EXPECT_EQ(font.glyph(U'W', 100.0f), nullptr);
  EXPECT_EQ(font.glyph(U'M', 100.0f), nullptr);
  // A refused glyph still creates the atlas for its height, which holds the refusal, but no page
  // is allocated.
  EXPECT_TRUE(font.atlases.at(FontHeight{100.0f}).pages.empty());
  EXPECT_TRUE(font.atlases.at(FontHeight{100.0f}).is_refused(U'W'));
  const auto lines = drain_errors(*log);
  // Said once per process: repeats of this test in one run hear nothing more.
  static bool first_run = true;
  // The exchange returns true on the first run and leaves false behind, so repeated runs in the
  // same process take this branch and expect silence.
  if (!std::exchange(first_run, false)) {
    EXPECT_TRUE(lines.empty());
    return;
  }
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0],
            "Font error: The atlas page size is too small for a requested glyph at font size 100.0.Glyph width: 102, "
            "height: 102, atlas page size: 16\n");
}

TEST(Font, MissingCharactersComeFromTheFallbacksOrTheMissingGlyphShape) {
  const char32_t kForAll = U'\u2200';  // in DejaVu Sans, not in the built-in subset
  {
    Font font = regular_copy();
    // With no fallbacks the font draws its missing-glyph shape and records it under the requested
    // character.
    const FontGlyph* glyph = font.glyph(kForAll, 16.0f);
    ASSERT_NE(glyph, nullptr);
    EXPECT_TRUE(font.atlases.at(FontHeight{16.0f}).char_map.contains(kForAll));
  }
  // A fallback that is still loading gives nothing until it has loaded, then its glyph lands in
  // the requesting font's atlas.
  FontResource pending(UntypedResource::new_pending(Uuid::new_v4(), ResourceKind::Embedded));
  // An empty fallback slot is skipped. The pending resource is shared with the font, so committing
  // it below is visible through the fallback list.
  Font font = regular_copy(1024, {std::nullopt, pending});
  // Asked twice because a pending answer must not be remembered: a cached miss or a cached
  // missing-glyph shape would make the lookup after loading fail.
  EXPECT_EQ(font.glyph(kForAll, 16.0f), nullptr);
  EXPECT_EQ(font.glyph(kForAll, 16.0f), nullptr);
  auto dejavu = Font::from_memory(dejavu_bytes(), 1024, {}, {});
  ASSERT_TRUE(dejavu.has_value());
  // Copied before the move below, to have a font with its own atlases to compare against.
  Font dejavu_alone = *dejavu;
  pending.untyped.commit_ok(std::make_unique<Font>(std::move(*dejavu)));
  const FontGlyph* glyph = font.glyph(kForAll, 16.0f);
  ASSERT_NE(glyph, nullptr);
  FontGlyph own = *dejavu_alone.glyph(kForAll, 16.0f);
  EXPECT_EQ(glyph->advance, own.advance);
  EXPECT_EQ(glyph->bitmap_width, own.bitmap_width);
  // The fallback supplied the outline but gained no atlas itself.
  EXPECT_TRUE(pending.data_ref()->atlases.empty());
}

TEST(Font, FallbackChainsStopAtTheDepthBudgetAndAtLoops) {
  const char32_t kForAll = U'\u2200';
  auto dejavu = Font::from_memory(dejavu_bytes(), 1024, {}, {});
  ASSERT_TRUE(dejavu.has_value());
  // The width of the missing-glyph shape serves as the marker for a lookup that did not reach
  // DejaVu.
  const u32 missing_width = static_cast<u32>(regular_copy().glyph(kForAll, 16.0f)->bitmap_width);
  // A chain of n built-in copies ending in DejaVu, the requesting font not counted.
  const auto chain_ends_in_dejavu = [&](usize n) {
    FontResource next = ok_resource(*dejavu);
    // Builds from the far end: next starts as DejaVu and each turn wraps it in one more copy.
    for (usize i = 0; i < n; ++i) next = ok_resource(regular_copy(1024, {next}));
    return regular_copy(1024, {next});
  };
  // Nine copies and DejaVu make ten fallback steps, which is still within the budget. One more
  // copy makes eleven, and the lookup settles for the missing-glyph shape.
  Font within = chain_ends_in_dejavu(9);
  EXPECT_NE(static_cast<u32>(within.glyph(kForAll, 16.0f)->bitmap_width), missing_width);
  Font beyond = chain_ends_in_dejavu(10);
  EXPECT_EQ(static_cast<u32>(beyond.glyph(kForAll, 16.0f)->bitmap_width), missing_width);

  // A font that is its own fallback (through another) is passed over with a warning instead of
  // waiting on the lock its caller holds.
  auto log = Log::add_listener();
  FontResource a = ok_resource(regular_copy());
  FontResource b = ok_resource(regular_copy(1024, {a}));
  // Closes the loop a -> b -> a, which is possible once both resources exist.
  a.data_ref()->fallbacks.push_back(b);
  EXPECT_TRUE(font_glyph(a, kForAll, 16.0f).has_value());
  const auto lines = drain_errors(*log);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0].find("is its own fallback"), std::string::npos);
  a.data_ref()->fallbacks.clear();  // the two would otherwise keep each other alive
}

TEST(Font, CopiesAreDeepAndStaleHeightsGiveWay) {
  Font font = regular_copy();
  font.glyph(U'A', 16.0f);
  Font copy = font;
  copy.glyph(U'B', 16.0f);
  EXPECT_EQ(font.atlases.at(FontHeight{16.0f}).glyphs.size(), 1u);
  EXPECT_EQ(copy.atlases.at(FontHeight{16.0f}).glyphs.size(), 2u);
  // The copy's page gained 'B' while the original's pixels stayed as they were, so pages are not
  // shared between copies.
  EXPECT_NE(copy.atlases.at(FontHeight{16.0f}).pages[0].pixels, font.atlases.at(FontHeight{16.0f}).pages[0].pixels)
      << "'B' went to a cell of its own";

  // Asks for more heights than the font keeps. Height 16 has the oldest atlas, yet survives
  // because it is used again on each turn. Height 9 is used once, early on, and is dropped, so the
  // choice goes by last use and not by age.
  for (usize i = 0; i < Font::kMaxAtlases + 5; ++i) {
    font.glyph(U'A', 8.0f + static_cast<f32>(i));
    font.glyph(U'A', 16.0f);  // kept in use
  }
  EXPECT_EQ(font.atlases.size(), Font::kMaxAtlases);
  EXPECT_TRUE(font.atlases.contains(FontHeight{16.0f}));
  EXPECT_FALSE(font.atlases.contains(FontHeight{9.0f}));
}

}  // namespace
}  // namespace torvu
