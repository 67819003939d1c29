/*
 * Turns characters into glyph images packed on square atlas pages and answers metric questions
 * about a font. A lookup picks the atlas for the requested height, tries the glyphs cached there,
 * then the font's own face, then the fallback fonts, and last the face's glyph 0. Whatever gets
 * drawn, even from a fallback, is kept in the atlas of the font that was asked. Resources are
 * locked during a lookup, so the search tracks which fonts are already held. The built-in fonts at
 * the end are created on first use and link to one another as styles.
 */
#include "torvu-ui/font.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>

#include <fmt/format.h>

#include "built_in_font_data.hpp"
#include "inspector/value_of_impl.hpp"
#include "torvu-ui/font_face.hpp"
#include "torvu-core/log.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-texture/texture.hpp"
#include "ui_text.hpp"

namespace torvu {

namespace font_cpp {

// find_glyph returns no glyph for heights at or below this value, which also covers zero and
// negative heights.
constexpr f32 kMinFontHeight = 1.1920929e-7f;

// Ids of log lines said once per font and cause.
usize log_id(const void* owner, u64 cause) {
  return std::hash<const void*>{}(owner) ^ (cause * 0x9e3779b97f4a7c15ull);
}

// The loaded font of a locked resource, or null.
Font* loaded_font(UntypedResource::Guard& guard) {
  ResourceState::Ok* ok = guard->state.as_ok();
  if (ok == nullptr || ok->data.get().reflect().type_id() != TypeId::of<Font>()) return nullptr;
  return static_cast<Font*>(&ok->data.get());
}

using FallbackResult = std::variant<std::monostate, usize, GlyphError>;

// Depth first through `list` and each entry's own fallbacks; every font passed stays locked while
// its own fallbacks are searched. A font met again (a chain that loops) is passed over.
FallbackResult fallback_glyph(usize depth, const std::vector<std::optional<FontResource>>& list, char32_t c,
                              f32 height, usize page_size, Atlas& atlas, std::vector<const void*>& visited,
                              const void* log_owner) {
  // Limits how many levels of fallbacks are followed, and with them how many locks are held at
  // once.
  if (depth == 0) return std::monostate{};
  for (const std::optional<FontResource>& entry : list) {
    if (!entry) continue;
    const void* identity = entry->untyped.identity();
    if (std::find(visited.begin(), visited.end(), identity) != visited.end()) {
      // Its header is locked further up this search: nothing of it can be read here.
      Log::writeln_once(log_id(identity, 0x4c4f4f50), LogLevel::Warning,
                        "A font is its own fallback; the repeated entry is ignored.");
      continue;
    }
    auto guard = entry->untyped.lock();
    Font* font = loaded_font(guard);
    // Stops the whole search instead of trying the next entry. The caller then records nothing, so
    // the character is looked up again later, when this font may have loaded.
    if (font == nullptr) return GlyphError::FallbackNotLoaded;
    if (!font->inner) panic("Fallback font reader must be initialized!");
    // Index 0 means the face lacks the character. The first font that has it settles the result:
    // if drawing fails there, later fonts are not tried.
    if (const u32 index = font->inner->glyph_index(c); index != 0) {
      if (auto rendered = atlas.render_glyph(*font->inner, c, index, height, page_size, log_owner)) return *rendered;
      return GlyphError::PageTooSmall;
    }
    // visited holds the fonts on the current chain, not the ones seen so far. A font reachable by
    // two separate branches may be searched in both; only one that is still locked is passed over.
    visited.push_back(identity);
    FallbackResult deeper = fallback_glyph(depth - 1, font->fallbacks, c, height, page_size, atlas, visited, log_owner);
    visited.pop_back();
    if (!std::holds_alternative<std::monostate>(deeper)) return deeper;
  }
  return std::monostate{};
}

// Broken built-in data cannot be recovered from, hence the panic. uuid must be well formed, since
// the parse result is dereferenced without a test.
BuiltInResource<Font> make_built_in(std::string_view id, std::string_view uuid, std::span<const u8> bytes,
                                    FontStyles styles) {
  auto font = Font::from_memory(bytes, 1024, std::move(styles), {});
  if (!font) panic("the built-in font data does not parse: " + font.error());
  BuiltInResource<Font> built;
  built.id = std::string(id);
  built.data_source = DataSource{std::string_view("ttf"), bytes};
  built.resource = FontResource::new_ok(*Uuid::parse(uuid), ResourceKind::External, std::move(*font));
  return built;
}

}  // namespace font_cpp

using namespace font_cpp;

// ---- Small types -------------------------------------------------------------------------------

std::string FontHeight::debug() const { return "FontHeight(" + ui_text::float_text(value) + ")"; }

std::string FontGlyph::debug() const {
  using ui_text::float_text;
  return fmt::format(
      "top {} left {} size {}x{} advance {} uv ({}, {}) ({}, {}) ({}, {}) ({}, {}) page {} bounds ({}, {}, {}, {})",
      float_text(bitmap_top), float_text(bitmap_left), float_text(bitmap_width), float_text(bitmap_height),
      float_text(advance), float_text(tex_coords[0].x), float_text(tex_coords[0].y), float_text(tex_coords[1].x),
      float_text(tex_coords[1].y), float_text(tex_coords[2].x), float_text(tex_coords[2].y),
      float_text(tex_coords[3].x), float_text(tex_coords[3].y), page_index, float_text(bounds.x()),
      float_text(bounds.y()), float_text(bounds.w()), float_text(bounds.h()));
}

// One byte of coverage per pixel, zeroed, so a page size of 1024 takes 1,048,576 bytes. The packer
// covers the same square, which keeps granted rectangles inside the pixel array.
Page::Page(usize page_size)
    : pixels(page_size * page_size, 0), rect_packer(static_cast<u32>(page_size), static_cast<u32>(page_size)) {}

std::string Page::debug() const {
  return fmt::format("Page {{ Pixels: [{} bytes], Texture: {}, Modified: {} }}", pixels.size(),
                     texture ? texture->untyped.to_string() : std::string("None"), modified);
}

// ---- Atlas -------------------------------------------------------------------------------------

std::optional<usize> Atlas::find(char32_t c) const {
  if (c < ascii_.size()) {
    if (ascii_[c] == 0) return std::nullopt;
    return ascii_[c] - 1;
  }
  const auto it = char_map.find(c);
  if (it == char_map.end()) return std::nullopt;
  return it->second;
}

// The map receives every character and the array the low ones as well. Both must be written
// together, as find trusts the array alone for that range.
void Atlas::record(char32_t c, usize index) {
  char_map[c] = index;
  if (c < ascii_.size()) ascii_[c] = static_cast<u32>(index + 1);
}

// Draws one glyph into the first page with room and records it under c. The face may belong to a
// fallback font, so index is valid for that face only. An empty result means nothing was added to
// the atlas.
std::optional<usize> Atlas::render_glyph(FontFace& face, char32_t c, u32 index, f32 height, usize page_size,
                                         const void* log_owner) {
  const auto refuse = [&](u64 w, u64 h) -> std::optional<usize> {
    Log::writeln_once(log_id(log_owner, std::bit_cast<u32>(height) ^ 0x50414745ull), LogLevel::Error,
                      fmt::format("Font error: The atlas page size is too small for a requested glyph at font size "
                                  "{}.Glyph width: {}, height: {}, atlas page size: {}",
                                  ui_text::float_text(height), w, h, page_size));
    // Kept: a request for it again would rasterise and fail again.
    refused_.insert(c);
    return std::nullopt;
  };
  // An em square beyond the page cannot hold a usual glyph; nor is FreeType asked to allocate one.
  if (static_cast<f64>(height) + 2.0 > static_cast<f64>(page_size)) {
    return refuse(static_cast<u64>(std::ceil(height)) + 2, static_cast<u64>(std::ceil(height)) + 2);
  }
  // The size is measured before drawing, so an oversized glyph is turned away without being
  // rasterised.
  const auto cell = face.measure_cell(index, height);
  if (!cell) return std::nullopt;
  if (cell->first + 2ull > page_size || cell->second + 2ull > page_size) {
    return refuse(cell->first + 2ull, cell->second + 2ull);
  }
  GlyphRaster raster;
  if (!face.rasterize(index, height, raster)) return std::nullopt;
  // Adds one empty pixel on each side, so texture filtering at a glyph's edge does not pick up its
  // neighbour.
  const u32 w = raster.width + 2;
  const u32 h = raster.height + 2;
  std::optional<Rect<u32>> granted;
  usize page_index = 0;
  // The loop condition ends the search right after a page grants space, which leaves page_index on
  // that page.
  for (usize p = 0; p < pages.size() && !granted; ++p) {
    granted = pages[p].rect_packer.find_free(w, h);
    page_index = p;
  }
  if (!granted) {
    Page page(page_size);
    // The new page joins pages only after the cell has fitted; a refusal leaves the atlas without
    // an extra empty page.
    granted = page.rect_packer.find_free(w, h);
    if (!granted) return refuse(w, h);
    pages.push_back(std::move(page));
    page_index = pages.size() - 1;
  }
  Page& page = pages[page_index];
  page.modified = true;
  // Steps inside the border. A 10x12 raster asks for 12x14; granted at (0, 0) on a page of 1024,
  // its pixels start at (1, 1) and its texture coordinates run from 1/1024 to 11/1024 across and
  // from 1/1024 to 13/1024 down.
  const u32 bx = granted->x() + 1;
  const u32 by = granted->y() + 1;
  const u32 bw = granted->w() >= 2 ? granted->w() - 2 : 0;
  const u32 bh = granted->h() >= 2 ? granted->h() - 2 : 0;
  const f32 k = 1.0f / static_cast<f32>(page_size);
  const f32 u0 = static_cast<f32>(bx) * k;
  const f32 v0 = static_cast<f32>(by) * k;
  const f32 u1 = u0 + static_cast<f32>(bw) * k;
  const f32 v1 = v0 + static_cast<f32>(bh) * k;
  // The raster is tightly packed, width bytes a row, while the page has page_size bytes a row, so
  // rows are copied one by one. The limits keep the copy within both the raster and the granted
  // cell.
  for (u32 row = 0; row < bh && row < raster.height; ++row) {
    const u8* source = raster.coverage.data() + static_cast<usize>(row) * raster.width;
    std::copy(source, source + std::min(bw, raster.width),
              page.pixels.data() + static_cast<usize>(by + row) * page_size + bx);
  }
  FontGlyph glyph;
  glyph.bitmap_left = static_cast<f32>(raster.xmin);
  glyph.bitmap_top = static_cast<f32>(raster.ymin);
  glyph.bitmap_width = static_cast<f32>(raster.width);
  glyph.bitmap_height = static_cast<f32>(raster.height);
  glyph.advance = raster.advance;
  glyph.tex_coords = {glm::vec2(u0, v0), glm::vec2(u1, v0), glm::vec2(u1, v1), glm::vec2(u0, v1)};
  glyph.page_index = page_index;
  glyph.bounds = raster.bounds;
  glyphs.push_back(glyph);
  // Recorded after the push, so the stored index already refers to an existing glyph.
  record(c, glyphs.size() - 1);
  return glyphs.size() - 1;
}

// ---- Font --------------------------------------------------------------------------------------

Font::Font() = default;
Font::~Font() = default;
Font::Font(Font&& other) noexcept
    : ReflectedAs<Font, ResourceData>(std::move(other)),
      inner(std::move(other.inner)),
      atlases(std::move(other.atlases)),
      page_size(other.page_size),
      bold(std::move(other.bold)),
      italic(std::move(other.italic)),
      bold_italic(std::move(other.bold_italic)),
      fallbacks(std::move(other.fallbacks)),
      use_clock_(other.use_clock_),
      has_kerning_(other.has_kerning_) {
  // last_atlas_ points into the map that has just been moved away, so the source must forget it.
  // It is not carried over either; the next atlas_for call finds the atlas again.
  other.last_atlas_ = nullptr;
}

Font& Font::operator=(Font&& other) noexcept {
  if (this == &other) return *this;
  inner = std::move(other.inner);
  atlases = std::move(other.atlases);
  page_size = other.page_size;
  bold = std::move(other.bold);
  italic = std::move(other.italic);
  bold_italic = std::move(other.bold_italic);
  fallbacks = std::move(other.fallbacks);
  use_clock_ = other.use_clock_;
  has_kerning_ = other.has_kerning_;
  // Both sides drop the shortcut, since each map now holds different contents from when the
  // pointer was taken.
  last_atlas_ = nullptr;
  other.last_atlas_ = nullptr;
  return *this;
}

// The face is cloned, so the copies do not share one reader, and the cached atlases are copied
// along. last_atlas_ is not copied, as it would point into the other font's map.
Font::Font(const Font& other)
    : ReflectedAs<Font, ResourceData>(other),
      inner(other.inner ? other.inner->clone() : nullptr),
      atlases(other.atlases),
      page_size(other.page_size),
      bold(other.bold),
      italic(other.italic),
      bold_italic(other.bold_italic),
      fallbacks(other.fallbacks),
      use_clock_(other.use_clock_),
      has_kerning_(other.has_kerning_) {}

Font& Font::operator=(const Font& other) {
  // The copy is finished before anything here changes, so an exception while copying leaves this
  // font as it was.
  if (this != &other) *this = Font(other);
  return *this;
}

std::expected<Font, std::string> Font::from_memory(std::span<const u8> bytes, usize page_size, FontStyles styles,
                                                   std::vector<std::optional<FontResource>> fallback_list) {
  // The bytes are copied into shared storage that the face can keep, so the caller's buffer may go
  // away after this call.
  auto face = FontFace::parse(std::make_shared<const std::vector<u8>>(bytes.begin(), bytes.end()));
  if (!face) return std::unexpected(std::move(face.error()));
  Font font;
  font.inner = std::move(*face);
  font.has_kerning_ = font.inner->has_kerning_table();
  font.page_size = page_size;
  font.bold = std::move(styles.bold);
  font.italic = std::move(styles.italic);
  font.bold_italic = std::move(styles.bold_italic);
  font.fallbacks = std::move(fallback_list);
  return font;
}

// Returns the atlas for a height, creating it if needed. Text tends to ask for one height many
// times in a row, so the last answer is tried first by comparing bits. The reference may die at
// the next call with another height, which can evict it.
Atlas& Font::atlas_for(f32 height) {
  const u32 bits = std::bit_cast<u32>(height);
  if (last_atlas_ != nullptr && last_height_ == bits) {
    last_atlas_->last_use_ = ++use_clock_;
    return *last_atlas_;
  }
  auto it = atlases.find(FontHeight{height});
  if (it == atlases.end()) {
    // At the limit, the atlas with the smallest last_use_ is erased with its glyphs and pages.
    // last_atlas_ may have pointed at it, but it is set anew below before this method returns.
    if (atlases.size() >= kMaxAtlases) {
      // Heights stop being used when text is rescaled or resized: the stalest one gives way.
      auto stalest = std::min_element(atlases.begin(), atlases.end(), [](const auto& a, const auto& b) {
        return a.second.last_use_ < b.second.last_use_;
      });
      atlases.erase(stalest);
    }
    it = atlases.emplace(FontHeight{height}, Atlas()).first;
  }
  last_atlas_ = &it->second;
  last_height_ = bits;
  last_atlas_->last_use_ = ++use_clock_;
  return *last_atlas_;
}

// self is the identity of the resource the caller has locked, or null. It is placed in visited so
// that a fallback chain leading back here does not lock it again. The returned pointer reaches
// into an atlas that a later lookup may evict, so it should not be kept.
const FontGlyph* Font::find_glyph(char32_t unicode, f32 height, const void* self) {
  if (!std::isfinite(height) || height <= kMinFontHeight) return nullptr;
  if (!inner) panic("Font reader must be initialized!");
  Atlas& atlas = atlas_for(height);
  if (const std::optional<usize> index = atlas.find(unicode)) {
    return *index < atlas.glyphs.size() ? &atlas.glyphs[*index] : nullptr;
  }
  // A glyph too large for the page was already reported once; this avoids measuring it again on
  // each request.
  if (atlas.is_refused(unicode)) return nullptr;
  if (const u32 index = inner->glyph_index(unicode); index != 0) {
    const std::optional<usize> rendered = atlas.render_glyph(*inner, unicode, index, height, page_size, this);
    return rendered ? &atlas.glyphs[*rendered] : nullptr;
  }
  std::vector<const void*> visited;
  if (self != nullptr) visited.push_back(self);
  const FallbackResult found = fallback_glyph(kFallbackDepth, fallbacks, unicode, height, page_size, atlas, visited, this);
  if (const usize* index = std::get_if<usize>(&found)) return &atlas.glyphs[*index];
  // Null is returned without drawing the missing glyph. Otherwise glyph 0 would be recorded for
  // this character and hide the real one once the fallback has loaded.
  if (const GlyphError* error = std::get_if<GlyphError>(&found); error && *error == GlyphError::FallbackNotLoaded) {
    return nullptr;
  }
  // The fallback search may itself have refused the character for its size, in which case glyph 0
  // is not drawn instead.
  if (atlas.is_refused(unicode)) return nullptr;
  // Index 0 is the face's missing-glyph shape. It is recorded under this character, so the next
  // request finds it in the atlas and skips the fallbacks.
  const std::optional<usize> missing = atlas.render_glyph(*inner, unicode, 0, height, page_size, this);
  return missing ? &atlas.glyphs[*missing] : nullptr;
}

// Scales font units to the requested height: at height 16 with 2048 units per em, an ascent of
// 1900 gives 16 / 2048 * 1900, about 14.84. Without a face or line metrics the result is 0.
f32 Font::ascender(f32 height) const {
  if (!inner || !inner->line_metrics()) return 0.0f;
  return height / inner->units_per_em() * inner->line_metrics()->ascent;
}

f32 Font::descender(f32 height) const {
  if (!inner || !inner->line_metrics()) return 0.0f;
  return height / inner->units_per_em() * inner->line_metrics()->descent;
}

// An empty result means there is no table or no value for the pair, as distinct from a kerning of
// zero. A value of -100 at height 20 with 2000 units per em gives -1.
std::optional<f32> Font::horizontal_kerning(f32 height, char32_t left, char32_t right) const {
  if (!inner || !inner->has_kerning_table()) return std::nullopt;
  const std::optional<i16> value = inner->kerning(inner->glyph_index(left), inner->glyph_index(right));
  if (!value) return std::nullopt;
  return static_cast<f32>(*value) * (height / inner->units_per_em());
}

// Enters its region and stores nothing in it: glyphs, styles and fallbacks are not part of the
// visited data.
VisitResult Font::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  return {};
}

// Returns a copy, because the glyph lives in the font's atlas and must not be read after the lock
// is released.
std::optional<FontGlyph> font_glyph(const FontResource& font, char32_t unicode, f32 height) {
  auto guard = font.untyped.lock();
  Font* data = loaded_font(guard);
  if (data == nullptr) return std::nullopt;
  const FontGlyph* glyph = data->glyph(unicode, height, font.untyped.identity());
  if (glyph == nullptr) return std::nullopt;
  return *glyph;
}

// ---- Built-in fonts ----------------------------------------------------------------------------

const BuiltInResource<Font>& bold_italic() {
  static const BuiltInResource<Font> font = make_built_in("Bold Italic Font", "f5b02124-9601-452a-9368-3fa2a9703ecd",
                                                          built_in_font_data::bold_italic(), {});
  return font;
}

const BuiltInResource<Font>& built_in_bold() {
  static const BuiltInResource<Font> font = make_built_in("Bold Font", "8a471243-2466-4241-a4cb-c341ce8e844a",
                                                          built_in_font_data::bold(),
                                                          FontStyles{std::nullopt, bold_italic().resource, std::nullopt});
  return font;
}

const BuiltInResource<Font>& built_in_italic() {
  static const BuiltInResource<Font> font =
      make_built_in("Italic Font", "1cd79487-6c76-4370-91c2-e6e1e728950a", built_in_font_data::italic(),
                    FontStyles{bold_italic().resource, std::nullopt, std::nullopt});
  return font;
}

const BuiltInResource<Font>& built_in_font() {
  static const BuiltInResource<Font> font =
      make_built_in("Default Font", "77260e8e-f6fa-429c-8009-13dda2673925", built_in_font_data::regular(),
                    FontStyles{built_in_bold().resource, built_in_italic().resource, bold_italic().resource});
  return font;
}

template class ReflectedAs<Font, ResourceData>;

// The inspector's value family takes these tables from here (inspector/value_table.hpp): this
// unit builds them anyway, and the family's unit then builds none of their field graphs.
template const ReflectVTable* inspector::value_table<Font>();
template const ReflectVTable* inspector::value_table<std::optional<FontResource>>();

}  // namespace torvu
