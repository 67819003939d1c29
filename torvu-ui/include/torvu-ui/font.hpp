#pragma once

// Font resource data: the parsed face, its style variants and fallbacks, and one glyph atlas per
// text height. Glyphs are rasterised on first use into square 8-bit pages that the UI renderer
// turns into textures. The face stays behind an opaque pointer so that no font library header
// leaks out.
#include <array>
#include <bit>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <glm/vec2.hpp>

#include "torvu-core/reflect/optional.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-math/rect.hpp"
#include "torvu-math/rect_pack.hpp"
#include "torvu-resource/built_in_resource.hpp"
#include "torvu-resource/resource.hpp"
#include "torvu-resource/resource_data.hpp"

namespace torvu {

class Font;
class FontFace;
// Glyph pages hold their texture by handle; the texture data stays with the renderer and font.cpp.
class Texture;
using FontResource = Resource<Font>;

// An atlas key: heights are equal when their 32-bit patterns are.
struct FontHeight {
  f32 value = 0.0f;

  u32 bits() const { return std::bit_cast<u32>(value); }
  friend bool operator==(FontHeight a, FontHeight b) { return a.bits() == b.bits(); }
  // "FontHeight(16.0)".
  std::string debug() const;
};

}  // namespace torvu

template <>
struct std::hash<torvu::FontHeight> {
  std::size_t operator()(torvu::FontHeight h) const noexcept { return std::hash<torvu::u32>{}(h.bits()); }
};

namespace torvu {

struct FontGlyph {
  f32 bitmap_top = 0.0f;     // bottom edge of the bitmap above the baseline (the raster's minimum y)
  f32 bitmap_left = 0.0f;    // left edge from the pen position
  f32 bitmap_width = 0.0f;
  f32 bitmap_height = 0.0f;
  f32 advance = 0.0f;        // unrounded, pixels
  std::array<glm::vec2, 4> tex_coords{};  // left-top, right-top, right-bottom, left-bottom
  usize page_index = 0;
  Rect<f32> bounds;          // the outline's exact bounds at this height

  friend bool operator==(const FontGlyph&, const FontGlyph&) = default;
  // One line with every field, what the atlas golden tests compare.
  std::string debug() const;
};

struct Page {
  std::vector<u8> pixels;  // page_size x page_size coverage, rows from the top
  RectPacker<u32> rect_packer;
  std::optional<Resource<Texture>> texture;  // made by the UI renderer
  bool modified = true;

  explicit Page(usize page_size);
  // Page { Pixels: <n bytes>, Texture: .., Modified: .. }
  std::string debug() const;
};

class Atlas {
 public:
  std::vector<FontGlyph> glyphs;
  std::unordered_map<char32_t, usize> char_map;
  std::vector<Page> pages;

  // The index recorded for `c`, if any.
  std::optional<usize> find(char32_t c) const;
  // Rasterises glyph `index` of `face` under `c` into the first page with room (or a new page).
  // A glyph that cannot fit even an empty page is refused, and the refusal is kept.
  std::optional<usize> render_glyph(FontFace& face, char32_t c, u32 index, f32 height, usize page_size,
                                    const void* log_owner);
  bool is_refused(char32_t c) const { return refused_.contains(c); }

 private:
  friend class Font;
  void record(char32_t c, usize index);

  // Characters below 128 without a hash lookup: index + 1, 0 when none.
  std::array<u32, 128> ascii_{};
  std::unordered_set<char32_t> refused_;
  u64 last_use_ = 0;
};

struct FontStyles {
  std::optional<FontResource> bold;
  std::optional<FontResource> italic;
  std::optional<FontResource> bold_italic;
};

enum class GlyphError : u8 { FallbackNotLoaded, PageTooSmall };

class Font final : public ReflectedAs<Font, ResourceData> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("692fec79-103a-483c-bb0b-9fc3a349cb48");
  // Fallback chains are searched this many fonts deep.
  static constexpr usize kFallbackDepth = 10;
  // Atlases kept per font; the least recently used height gives way to a new one.
  static constexpr usize kMaxAtlases = 64;

  std::unique_ptr<FontFace> inner;  // present for every parsed font
  // Written only by `glyph`; the UI renderer reads the pages.
  std::unordered_map<FontHeight, Atlas> atlases;
  usize page_size = 1024;
  std::optional<FontResource> bold;
  std::optional<FontResource> italic;
  std::optional<FontResource> bold_italic;
  std::vector<std::optional<FontResource>> fallbacks;

  Font();
  // Deep: the face is opened anew and every atlas with its pages is duplicated; the style
  // variants, fallbacks and page textures are shared.
  Font(const Font& other);
  Font& operator=(const Font& other);
  Font(Font&&) noexcept;
  Font& operator=(Font&&) noexcept;
  ~Font() override;

  // The first face of `bytes`, or the font reader's error text.
  static std::expected<Font, std::string> from_memory(std::span<const u8> bytes, usize page_size, FontStyles styles,
                                                      std::vector<std::optional<FontResource>> fallbacks);

  // The glyph of `unicode` at pixel height `height`, rendered into its atlas on first use; null for
  // a height that is not finite or not above 2^-23, while a fallback is still loading, or when the
  // glyph cannot be rendered. The pointer is valid until the next request. `self` is the identity
  // of the resource holding this font (`UntypedResource::identity`), so that a fallback chain
  // leading back to it is recognised instead of waiting on its own lock.
  const FontGlyph* glyph(char32_t unicode, f32 height, const void* self = nullptr) {
    // Laid-out text is mostly ASCII in one height: those glyphs are found without a call.
    if (unicode < 128 && last_atlas_ != nullptr && last_height_ == std::bit_cast<u32>(height)) {
      if (const u32 slot = last_atlas_->ascii_[unicode]; slot != 0) {
        last_atlas_->last_use_ = ++use_clock_;
        return &last_atlas_->glyphs[slot - 1];
      }
    }
    return find_glyph(unicode, height, self);
  }

  // Scaled by height / units per em; 0 without horizontal line metrics.
  f32 ascender(f32 height) const;
  f32 descender(f32 height) const;
  // The kern-table adjustment of the pair at `height`; none without a kern table or pair.
  std::optional<f32> horizontal_kerning(f32 height, char32_t left, char32_t right) const;
  // Whether the face has a kern table at all; layout skips the pair lookups when it has none.
  bool has_kerning() const { return has_kerning_; }

  Uuid type_uuid() const override { return kTypeUuid; }
  // A font is only ever referred to by its resource UUID: the region stays empty.
  VisitResult visit(std::string_view name, Visitor& visitor) override;
  std::unique_ptr<ResourceData> try_clone_box() const override { return std::make_unique<Font>(*this); }

  TORVU_REFLECT(Font, "torvu_ui::font::Font", "torvu-ui",
                reflect_doc(" A font resource and the associated data required for rendering glyphs from the font."),
                TORVU_FIELD(bold).doc(" A font representing the bold version of this font."),
                TORVU_FIELD(italic).doc(" A font representing the italic version of this font."),
                TORVU_FIELD(bold_italic).doc(" A font representing the bold italic version of this font."),
                TORVU_FIELD(fallbacks).doc(" Fallback fonts are used for rendering special characters that do not "
                                           "have glyphs in this font."))

 private:
  Atlas& atlas_for(f32 height);
  const FontGlyph* find_glyph(char32_t unicode, f32 height, const void* self);

  u64 use_clock_ = 0;
  Atlas* last_atlas_ = nullptr;  // the atlas of `last_height_`, a shortcut for runs of one height
  u32 last_height_ = 0;
  bool has_kerning_ = false;
};

// The glyph of `unicode` in a font resource (locked for the call); null when the resource is not
// a loaded font.
std::optional<FontGlyph> font_glyph(const FontResource& font, char32_t unicode, f32 height);

// The built-in fonts: Latin subsets of one sans-serif family in four styles, loaded from data in
// the program on first use. The regular one is every user interface's default font.
const BuiltInResource<Font>& built_in_font();  // "Default Font"
const BuiltInResource<Font>& built_in_bold();  // "Bold Font"
const BuiltInResource<Font>& built_in_italic();  // "Italic Font"
const BuiltInResource<Font>& bold_italic();  // "Bold Italic Font"

extern template class ReflectedAs<Font, ResourceData>;

}  // namespace torvu
