#include "torvu-ui/font_loader.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "torvu-core/io.hpp"
#include "ui_scratch_folder.hpp"

namespace torvu::font_loader_test {
namespace {

using ui_test::problems_during;

std::span<const u8> regular_bytes() { return std::get<std::span<const u8>>(built_in_font().data_source->bytes); }
std::span<const u8> bold_bytes() { return std::get<std::span<const u8>>(built_in_bold().data_source->bytes); }

class FontLoading : public ui_test::UiScratchFolder {};

TEST_F(FontLoading, SideFilesGiveThePageSizeOrFallBackToTheDefaults) {
  struct Case {
    const char* what;
    std::optional<std::string_view> side_file;
    usize page_size;
    bool warns;
  };
  const Case cases[] = {
      {"no side file", std::nullopt, 1024, false},
      {"only an empty fallback list", "(fallbacks: [])", 1024, false},
      {"an unknown field is skipped", "(page_size: 512, colour: 3, fallbacks: [])", 512, false},
      {"the record may be named", "FontImportOptions(page_size: 256, fallbacks: [])", 256, false},
      {"a repeated field", "(page_size: 512, page_size: 256, fallbacks: [])", 1024, true},
      {"no fallbacks", "(page_size: 512)", 1024, true},
      {"bad syntax", "(page_size: 512,, fallbacks: [])", 1024, true},
      {"a page too small for text", "(page_size: 16, fallbacks: [])", 1024, true},
      {"a page too large to make", "(page_size: 100000, fallbacks: [])", 1024, true},
      {"the smallest page", "(page_size: 64, fallbacks: [])", 64, false},
      {"the largest page", "(page_size: 8192, fallbacks: [])", 8192, false},
  };
  for (usize i = 0; i < std::size(cases); ++i) {
    const std::string path = fmt::format("data/font{}.ttf", i);
    write(path, regular_bytes());
    if (cases[i].side_file) write(path + ".options", *cases[i].side_file);
  }
  (void)manager();  // the registry's own warnings about new files come first
  for (usize i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    std::expected<FontResource, LoadError> loaded;
    const auto problems = problems_during([&] { loaded = wait_bounded(manager().request<Font>(fmt::format("data/font{}.ttf", i))); });
    ASSERT_TRUE(loaded) << c.what << ": " << loaded.error().to_string();
    const auto font = loaded->data_ref();
    EXPECT_EQ(font->page_size, c.page_size) << c.what;
    EXPECT_FALSE(font->bold || font->italic || font->bold_italic) << c.what;
    EXPECT_TRUE(font->fallbacks.empty()) << c.what;
    EXPECT_EQ(problems.size(), c.warns ? 1u : 0u) << c.what << ": " << fmt::format("{}", fmt::join(problems, " | "));
  }
}

TEST_F(FontLoading, StylesAndFallbacksNamedInTheSideFileAreManagedFonts) {
  write("data/bold.ttf", bold_bytes());
  write("data/face.ttf", regular_bytes());
  const FontResource bold = manager().request<Font>("data/bold.ttf");
  ASSERT_TRUE(wait_bounded(bold));
  const std::string uuid = bold.resource_uuid().to_string();
  write("data/face.ttf.options",
        fmt::format("(bold: Some(\"{0}\"), italic: None, fallbacks: [None, Some(\"{0}\"), "
                    "Some(\"00000000-0000-4000-8000-000000000001\")])",
                    uuid));
  const auto loaded = wait_bounded(manager().request<Font>("data/face.ttf"));
  ASSERT_TRUE(loaded) << loaded.error().to_string();
  const auto font = loaded->data_ref();
  ASSERT_TRUE(font->bold.has_value());
  EXPECT_EQ(*font->bold, bold);  // the very resource the manager holds, already loaded
  EXPECT_TRUE(font->bold->is_ok());
  EXPECT_FALSE(font->italic.has_value());
  ASSERT_EQ(font->fallbacks.size(), 3u);
  EXPECT_FALSE(font->fallbacks[0].has_value());
  EXPECT_EQ(font->fallbacks[1], std::optional<FontResource>(bold));
  // A UUID that names no font stays a handle that never becomes a font.
  ASSERT_TRUE(font->fallbacks[2].has_value());
  EXPECT_FALSE(font->fallbacks[2]->is_ok());
}

TEST_F(FontLoading, UnreadableAndUnparsableFilesFail) {
  write("data/broken.ttf", std::string_view("not a font at all"));
  FontLoader loader{WeakResourceManager()};
  const auto io = std::make_shared<FsResourceIo>();
  const auto missing = block_on(loader.load("data/missing.ttf", io));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().to_string(), "Unable to read file");
  const auto broken = block_on(loader.load("data/broken.ttf", io));
  ASSERT_FALSE(broken);
  EXPECT_FALSE(broken.error().to_string().empty());
}

TEST_F(FontLoading, ExtensionsOptionsAndBuiltIns) {
  FontLoader loader{WeakResourceManager()};
  for (const auto& [extension, supported] : {std::pair{"ttf", true}, {"TTF", true}, {"otf", true}, {"woff", false}}) {
    EXPECT_EQ(loader.supports_extension(extension), supported) << extension;
    EXPECT_FALSE(loader.is_native_extension(extension)) << extension;
  }
  EXPECT_EQ(loader.data_type_uuid(), Font::kTypeUuid);

  ASSERT_TRUE(loader.default_import_options()->save("data/defaults.options"));
  const std::vector<u8> saved = io::load_file("data/defaults.options").value_or(std::vector<u8>{});
  EXPECT_EQ(std::string(saved.begin(), saved.end()),
            "(\n    page_size: 1024,\n    bold: None,\n    italic: None,\n    bold_italic: None,\n    fallbacks: [],\n)");
  const auto read = block_on(loader.try_load_import_settings("data/defaults", std::make_shared<FsResourceIo>()));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->downcast<FontImportOptions>()->page_size, 1024u);

  // The built-in fonts are reached by id and by UUID alike.
  for (const BuiltInResource<Font>* built_in : {&built_in_font(), &built_in_bold(), &built_in_italic(), &bold_italic()}) {
    const FontResource by_id = manager().request<Font>(built_in->id);
    EXPECT_EQ(by_id, built_in->resource) << built_in->id;
  }
}

}  // namespace
}  // namespace torvu::font_loader_test
