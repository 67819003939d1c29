#pragma once

// Import options of fonts: the glyph-atlas page size and the companion faces. The font data
// type belongs to the UI layer above this library, so the record is written over the handle
// type of its references; the UI names it `FontImportOptionsOf<Resource<Font>>`.
#include <optional>
#include <vector>

#include "torvu-core/reflect/optional.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-core/reflect/scalars.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-resource/import_options.hpp"
#include "torvu-resource/options/resource_reference_notation.hpp"

namespace torvu {

template <class FontResource>
struct FontImportOptionsOf {
  u64 page_size = 1024;
  std::optional<FontResource> bold;
  std::optional<FontResource> italic;
  std::optional<FontResource> bold_italic;
  std::vector<std::optional<FontResource>> fallbacks;

  TORVU_REFLECT(FontImportOptionsOf, "torvu_ui::font::loader::FontImportOptions", "torvu-ui",
                reflect_doc(" Options to control how a font is imported, allowing data to be included beyond what "
                            "is stored in the font file."),
                TORVU_FIELD(page_size).doc(
                    " The size of each page of the atlas where glyphs are copied before they are rendered. Each "
                    "page is a square `page_size` x `page_size` large, and no glyph may be so large that it cannot "
                    "fit in that square or else it will fail to render."),
                TORVU_FIELD(bold).doc(" The bold version of this font."),
                TORVU_FIELD(italic).doc(" The italic version of this font."),
                TORVU_FIELD(bold_italic).doc(" The bold italic version of this font."),
                TORVU_FIELD(fallbacks).doc(" Fallback fonts are used for rendering special characters that do not "
                                           "have glyphs in this font."))
};

// A side file has to list the fallbacks, even as "[]".
template <class FontResource>
struct NotationRecordRules<FontImportOptionsOf<FontResource>> {
  static constexpr std::array<std::string_view, 1> required_fields{"fallbacks"};
  static FontImportOptionsOf<FontResource> absent_value() { return {}; }
};

}  // namespace torvu
