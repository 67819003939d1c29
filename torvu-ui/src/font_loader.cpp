/*
 * Loads a font file as a resource: import settings stored for the path replace the loader's
 * defaults, the bytes are read, and a font is built from both. The other fonts named in the
 * settings are requested along the way but not waited for, so the new font can exist before they
 * are loaded. Page sizes out of range are replaced with a warning instead of failing the load.
 */
#include "torvu-ui/font_loader.hpp"

#include <fmt/format.h>

#include "torvu-core/log.hpp"
#include "torvu-resource/import_options.hpp"

namespace torvu {

namespace font_loader_cpp {

// Parameters are taken by value so that they live in the coroutine's frame across its suspensions.
Task<ResourceLoader::LoadResult> load_font(std::filesystem::path path, SharedResourceIo io, FontImportOptions options,
                                           WeakResourceManager weak_manager) {
  // Saved before the stored settings overwrite options, as it is the fallback for an unusable
  // stored size.
  const u64 default_page_size = options.page_size;
  if (auto read = co_await try_get_import_settings<FontImportOptions>(path, io)) options = std::move(*read);
  auto bytes = co_await io->load_file(path);
  if (!bytes) co_return std::unexpected(LoadError("Unable to read file"));
  // If the manager is gone, the requests are skipped and loading continues. They must come before
  // the moves below, which empty these options.
  if (const std::optional<ResourceManager> manager = weak_manager.upgrade()) {
    for (std::optional<FontResource>* style : {&options.bold, &options.italic, &options.bold_italic}) {
      if (*style) manager->request_resource(**style);
    }
    for (std::optional<FontResource>& fallback : options.fallbacks) {
      if (fallback) manager->request_resource(*fallback);
    }
  }
  const usize page_size = checked_font_page_size(options.page_size, default_page_size, path);
  auto font = Font::from_memory(*bytes, page_size,
                                FontStyles{std::move(options.bold), std::move(options.italic),
                                           std::move(options.bold_italic)},
                                std::move(options.fallbacks));
  if (!font) co_return std::unexpected(LoadError(std::move(font.error())));
  co_return std::make_unique<Font>(std::move(*font));
}

}  // namespace font_loader_cpp

FontLoader::FontLoader(WeakResourceManager manager, FontImportOptions defaults)
    : default_import_options_value(std::move(defaults)), manager_(std::move(manager)) {}

Task<ResourceLoader::LoadResult> FontLoader::load(std::filesystem::path path, SharedResourceIo io) const {
  // The coroutine gets its own copy of the defaults and does not use this loader.
  return font_loader_cpp::load_font(std::move(path), std::move(io), default_import_options_value, manager_);
}

Task<std::unique_ptr<BaseImportOptions>> FontLoader::try_load_import_settings(std::filesystem::path path,
                                                                              SharedResourceIo io) const {
  return try_get_import_settings_opaque<FontImportOptions>(std::move(path), std::move(io));
}

std::unique_ptr<BaseImportOptions> FontLoader::default_import_options() const {
  return box_import_options(default_import_options_value);
}

// Both bounds are inclusive. The requested size wins, then the fallback, then the built-in
// default; a warning is logged whenever the request is not used.
usize checked_font_page_size(u64 requested, u64 fallback, const std::filesystem::path& font_path) {
  const auto in_range = [](u64 size) { return size >= kMinFontPageSize && size <= kMaxFontPageSize; };
  if (in_range(requested)) return static_cast<usize>(requested);
  const u64 used = in_range(fallback) ? fallback : FontImportOptions{}.page_size;
  Log::warn(fmt::format("Font {}: page size {} is outside {}-{}, {} is used instead.", font_path.string(), requested,
                        kMinFontPageSize, kMaxFontPageSize, used));
  return static_cast<usize>(used);
}

}  // namespace torvu
