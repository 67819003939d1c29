#pragma once

// Font files ("ttf", "otf") as resources: the loader reads the font's side file of import
// options (page size, style variants, fallbacks), resolves the fonts it names through the
// resource manager and builds the `Font`.
#include <array>
#include <string_view>

#include "torvu-resource/loader.hpp"
#include "torvu-resource/manager.hpp"
#include "torvu-resource/options/font_import_options.hpp"
#include "torvu-ui/font.hpp"

namespace torvu {

using FontImportOptions = FontImportOptionsOf<FontResource>;

// Atlas pages outside this range are either too small for ordinary text or too large to make.
inline constexpr u64 kMinFontPageSize = 64;
inline constexpr u64 kMaxFontPageSize = 8192;

class FontLoader final : public ResourceLoader {
 public:
  static constexpr std::array<std::string_view, 2> kExtensions{"ttf", "otf"};

  // Used whenever a font has no readable side file.
  FontImportOptions default_import_options_value;

  // The manager resolves the style and fallback fonts named in side files; it owns its
  // loaders, so the loader does not keep it alive.
  explicit FontLoader(WeakResourceManager manager, FontImportOptions defaults = {});

  std::span<const std::string_view> extensions() const override { return kExtensions; }
  Uuid data_type_uuid() const override { return Font::kTypeUuid; }
  // An unreadable file fails with "Unable to read file"; unparsable bytes with the font
  // reader's text.
  Task<LoadResult> load(std::filesystem::path path, SharedResourceIo io) const override;
  Task<std::unique_ptr<BaseImportOptions>> try_load_import_settings(std::filesystem::path path,
                                                                    SharedResourceIo io) const override;
  std::unique_ptr<BaseImportOptions> default_import_options() const override;

 private:
  WeakResourceManager manager_;
};

// `requested` when it lies within 64-8192, else `fallback` (itself kept within the range) with
// a warning naming the font.
usize checked_font_page_size(u64 requested, u64 fallback, const std::filesystem::path& font_path);

}  // namespace torvu
