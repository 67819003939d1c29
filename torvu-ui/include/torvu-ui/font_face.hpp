#pragma once

// The font reader and glyph rasteriser behind `Font` (and behind text the game rasterises itself,
// such as its nameplates): a FreeType face parsed from bytes, with the
// line metrics of its hhea table and the pairs of its kern table. FreeType stays in this file's
// source.
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "torvu-core/types.hpp"
#include "torvu-math/rect.hpp"

namespace torvu {

struct FontLineMetrics {
  f32 ascent = 0.0f;
  f32 descent = 0.0f;
  f32 line_gap = 0.0f;
};

// One glyph at one pixel height: its placement, advance, outline bounds and 8-bit coverage.
struct GlyphRaster {
  i32 xmin = 0;
  i32 ymin = 0;
  u32 width = 0;
  u32 height = 0;
  f32 advance = 0.0f;
  Rect<f32> bounds;
  std::vector<u8> coverage;  // width x height, rows from the top
};

class FontFace {
 public:
  // The first face of the data; the error text when it does not parse.
  static std::expected<std::unique_ptr<FontFace>, std::string> parse(std::shared_ptr<const std::vector<u8>> bytes);
  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  // A face of its own over the same bytes.
  std::unique_ptr<FontFace> clone() const;

  // 0 for a character the face does not map (its missing-glyph shape).
  u32 glyph_index(char32_t c) const;
  f32 units_per_em() const { return units_per_em_; }
  const std::optional<FontLineMetrics>& line_metrics() const { return line_metrics_; }
  bool has_kerning_table() const { return kerning_ != nullptr; }
  // The kern-table adjustment of a pair of glyph indices, in font units.
  std::optional<i16> kerning(u32 left, u32 right) const;

  // The outline's cell at `height` (width, height in whole pixels) without rasterising it;
  // none when the glyph cannot be loaded.
  std::optional<std::pair<u32, u32>> measure_cell(u32 index, f32 height);
  // False when the glyph cannot be loaded or rendered at that height.
  bool rasterize(u32 index, f32 height, GlyphRaster& out);

 private:
  struct Impl;
  explicit FontFace(std::unique_ptr<Impl> impl);
  bool load(u32 index, f32 height);

  std::unique_ptr<Impl> impl_;
  f32 units_per_em_ = 1.0f;
  std::optional<FontLineMetrics> line_metrics_;
  // Pairs keyed (left << 16 | right), sorted; null without a kern table. Shared by clones.
  std::shared_ptr<const std::vector<std::pair<u32, i16>>> kerning_;
};

}  // namespace torvu
