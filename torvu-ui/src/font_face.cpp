/*
 * Turns font bytes in memory into glyph boxes, coverage bitmaps and kerning values through
 * FreeType. Parsing opens a face over the shared bytes, insists on scalable outlines, and copies
 * the line metrics and kerning pairs out of the font's tables. Measuring and rasterizing then pass
 * through one load step, which sets the face's size and fills its single glyph slot, so a later
 * load overwrites what an earlier one left there. Because size and slot belong to the face, a
 * clone opens a face of its own over the same bytes.
 */
#include "torvu-ui/font_face.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

namespace torvu {

namespace font_face_cpp {

// One library for the process: faces are opened and closed under its mutex (FreeType's rule for
// a shared library); each face is then used by one thread at a time under its resource's lock.
struct Library {
  std::mutex mutex;
  FT_Library library = nullptr;
  // Kept so that parse can report a failed start as an ordinary error.
  FT_Error error = 0;
  Library() { error = FT_Init_FreeType(&library); }
};

Library& library() {
  static Library instance;
  return instance;
}

// Big-endian, as sfnt tables are stored: bytes 0x01 0x2C give 300. The caller must already know
// that at + 1 lies inside the data.
u16 read_u16(const std::vector<u8>& data, usize at) { return static_cast<u16>((data[at] << 8) | data[at + 1]); }

// The horizontal format-0 subtables of a kern table; anything malformed ends the reading there.
std::vector<std::pair<u32, i16>> parse_kern(const std::vector<u8>& data) {
  std::vector<std::pair<u32, i16>> pairs;
  if (data.size() < 4 || read_u16(data, 0) != 0) return pairs;  // Apple's format is not read
  const u16 tables = read_u16(data, 2);
  usize at = 4;
  for (u16 t = 0; t < tables && at + 6 <= data.size(); ++t) {
    const u16 length = read_u16(data, at + 2);
    const u16 coverage = read_u16(data, at + 4);
    // The stored length may run past the data or be shorter than its own 6-byte header, so the end
    // is bounded by the data and is at least one header on.
    const usize end = std::min<usize>(data.size(), at + std::max<usize>(length, 6));
    const bool horizontal = (coverage & 0x1) != 0;
    const bool cross_stream = (coverage & 0x4) != 0;
    // The high byte of coverage is the format. Pairs begin 14 bytes in, after the 6-byte subtable
    // header and 8 bytes of format-0 header.
    if ((coverage >> 8) == 0 && horizontal && !cross_stream && at + 14 <= end) {
      const u16 count = read_u16(data, at + 6);
      usize p = at + 14;
      for (u16 i = 0; i < count && p + 6 <= end; ++i, p += 6) {
        // Left glyph in the high half, right in the low: left 3 and right 5 give 0x00030005.
        // FontFace::kerning builds its key the same way.
        const u32 key = (static_cast<u32>(read_u16(data, p)) << 16) | read_u16(data, p + 2);
        pairs.emplace_back(key, static_cast<i16>(read_u16(data, p + 4)));
      }
    }
    // Stepping by less than a header would read the same bytes again as another subtable; a length
    // of 0 would not advance at all.
    if (length < 6) break;
    at += length;
  }
  // The first subtable naming a pair wins.
  std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // unique keeps the front entry of each equal group, which the stable sort left in reading order.
  // The sorted result is what kerning searches by halves.
  pairs.erase(std::unique(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
              pairs.end());
  return pairs;
}

}  // namespace font_face_cpp

struct FontFace::Impl {
  // FreeType reads a memory face from this buffer without copying it, so the buffer must outlive
  // the face. The destructor body closes the face before the members are released.
  std::shared_ptr<const std::vector<u8>> bytes;
  FT_Face face = nullptr;
  f32 size_height = -1.0f;  // the height the face is currently scaled to

  ~Impl() {
    if (face == nullptr) return;
    auto& lib = font_face_cpp::library();
    const std::lock_guard lock(lib.mutex);
    FT_Done_Face(face);
  }
};

std::expected<std::unique_ptr<FontFace>, std::string> FontFace::parse(std::shared_ptr<const std::vector<u8>> bytes) {
  auto& lib = font_face_cpp::library();
  if (lib.error != 0) return std::unexpected(std::string("the font library could not be initialised"));
  auto impl = std::make_unique<Impl>();
  impl->bytes = std::move(bytes);
  FT_Error error = 0;
  {
    // The lock ends with this block because the early returns below destroy impl, whose destructor
    // takes the same mutex when a face is open.
    const std::lock_guard lock(lib.mutex);
    error = FT_New_Memory_Face(lib.library, impl->bytes->data(), static_cast<FT_Long>(impl->bytes->size()), 0,
                               &impl->face);
  }
  if (error != 0) {
    impl->face = nullptr;
    const char* text = FT_Error_String(error);
    return std::unexpected(std::string(text != nullptr ? text : "the font data could not be parsed"));
  }
  if (!FT_IS_SCALABLE(impl->face)) return std::unexpected(std::string("the font has no scalable outlines"));
  FT_Face face = impl->face;
  std::unique_ptr<FontFace> result(new FontFace(std::move(impl)));
  // Metrics are in font units; 1 stands in when the face reports no units per em.
  result->units_per_em_ = face->units_per_EM > 0 ? static_cast<f32>(face->units_per_EM) : 1.0f;
  if (const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA))) {
    result->line_metrics_ = FontLineMetrics{static_cast<f32>(hhea->Ascender), static_cast<f32>(hhea->Descender),
                                            static_cast<f32>(hhea->Line_Gap)};
  }
  FT_ULong length = 0;
  // With no buffer and a length of 0, this call reports only the table's size; the second call
  // reads it.
  if (FT_Load_Sfnt_Table(face, TTAG_kern, 0, nullptr, &length) == 0 && length > 0) {
    std::vector<u8> table(length);
    if (FT_Load_Sfnt_Table(face, TTAG_kern, 0, table.data(), &length) == 0) {
      result->kerning_ = std::make_shared<const std::vector<std::pair<u32, i16>>>(font_face_cpp::parse_kern(table));
    }
  }
  return result;
}

FontFace::FontFace(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
FontFace::~FontFace() = default;

std::unique_ptr<FontFace> FontFace::clone() const {
  auto copy = parse(impl_->bytes);
  // The same bytes parsed once already.
  return copy ? std::move(*copy) : nullptr;
}

u32 FontFace::glyph_index(char32_t c) const { return FT_Get_Char_Index(impl_->face, static_cast<FT_ULong>(c)); }

std::optional<i16> FontFace::kerning(u32 left, u32 right) const {
  if (!kerning_) return std::nullopt;
  const u32 key = ((left & 0xFFFF) << 16) | (right & 0xFFFF);
  const auto it = std::lower_bound(kerning_->begin(), kerning_->end(), key,
                                   [](const auto& entry, u32 k) { return entry.first < k; });
  if (it == kerning_->end() || it->first != key) return std::nullopt;
  return it->second;
}

// Rescales only when the height differs from the last one set. Sizes are in 64ths, and at 72 dpi a
// point is a pixel: height 12.5 becomes 800. A height that rounds to 0 fails, and the reset to -1
// makes the next positive height set the size afresh.
bool FontFace::load(u32 index, f32 height) {
  FT_Face face = impl_->face;
  if (impl_->size_height != height) {
    const auto size = static_cast<FT_F26Dot6>(std::lround(static_cast<f64>(height) * 64.0));
    if (size <= 0 || FT_Set_Char_Size(face, 0, size, 72, 72) != 0) {
      impl_->size_height = -1.0f;
      return false;
    }
    impl_->size_height = height;
  }
  // Unhinted outlines: glyphs keep their designed shapes at every height.
  return FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0;
}

std::optional<std::pair<u32, u32>> FontFace::measure_cell(u32 index, f32 height) {
  if (!load(index, height)) return std::nullopt;
  FT_GlyphSlot slot = impl_->face->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return std::pair<u32, u32>{0, 0};
  FT_BBox box;
  FT_Outline_Get_CBox(&slot->outline, &box);
  // Rounding outward covers partly touched pixels: xMin -10 and xMax 130 give -1 and 3, a cell 4
  // wide.
  const auto floor64 = [](FT_Pos v) { return static_cast<f64>(std::floor(static_cast<f64>(v) / 64.0)); };
  const auto ceil64 = [](FT_Pos v) { return static_cast<f64>(std::ceil(static_cast<f64>(v) / 64.0)); };
  const f64 w = std::max(0.0, ceil64(box.xMax) - floor64(box.xMin));
  const f64 h = std::max(0.0, ceil64(box.yMax) - floor64(box.yMin));
  // Below the u32 maximum, so the casts stay in range.
  constexpr f64 kCap = 1.0e9;
  return std::pair<u32, u32>{static_cast<u32>(std::min(w, kCap)), static_cast<u32>(std::min(h, kCap))};
}

bool FontFace::rasterize(u32 index, f32 height, GlyphRaster& out) {
  if (!load(index, height)) return false;
  FT_GlyphSlot slot = impl_->face->glyph;
  // linearHoriAdvance is 16.16 fixed point and unhinted, hence the division by 65536.
  out.advance = static_cast<f32>(static_cast<f64>(slot->linearHoriAdvance) / 65536.0);
  out.coverage.clear();
  out.xmin = out.ymin = 0;
  out.width = out.height = 0;
  out.bounds = Rect<f32>();
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return true;
  FT_BBox box;
  FT_Outline_Get_CBox(&slot->outline, &box);
  out.bounds = Rect<f32>(static_cast<f32>(box.xMin) / 64.0f, static_cast<f32>(box.yMin) / 64.0f,
                         static_cast<f32>(box.xMax - box.xMin) / 64.0f, static_cast<f32>(box.yMax - box.yMin) / 64.0f);
  // A space has no points: it succeeds with its advance and empty coverage.
  if (slot->outline.n_points == 0) return true;
  // Rendering turns the slot into a bitmap, so the outline's box is read before it.
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return false;
  const FT_Bitmap& bitmap = slot->bitmap;
  out.width = bitmap.width;
  out.height = bitmap.rows;
  out.xmin = slot->bitmap_left;
  // The bottom edge relative to the baseline, y upward: a top of 12 with 15 rows gives -3.
  out.ymin = slot->bitmap_top - static_cast<i32>(bitmap.rows);
  out.coverage.resize(static_cast<usize>(out.width) * out.height);
  for (u32 row = 0; row < out.height; ++row) {
    // Rows lie pitch bytes apart, which may differ from the width, so they are copied one by one
    // into a packed array.
    const u8* source = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
    std::copy(source, source + out.width, out.coverage.data() + static_cast<usize>(row) * out.width);
  }
  return true;
}

}  // namespace torvu
