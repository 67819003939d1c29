#pragma once

// Font resource data: the face, its style variants and fallbacks, and one glyph atlas per text
// height. The parsed face stays behind an opaque pointer so that no font library header leaks out.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "torvu-core/reflect/optional.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-resource/resource.hpp"
#include "torvu-resource/resource_data.hpp"

namespace torvu {

class Font;
using FontResource = Resource<Font>;

class Font final : public ReflectedAs<Font, ResourceData> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("692fec79-103a-483c-bb0b-9fc3a349cb48");

  Font() = default;

  std::optional<FontResource> bold;
  std::optional<FontResource> italic;
  std::optional<FontResource> bold_italic;
  std::vector<std::optional<FontResource>> fallbacks;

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
};

// The built-in regular font, made on first use.
const FontResource& built_in_font();

}  // namespace torvu
