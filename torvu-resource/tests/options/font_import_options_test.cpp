/*
 * Checks how font import options, whose fields refer to other fonts, are written to text and read
 * back. References travel as UUIDs: writing takes the UUID from a handle, and reading builds an
 * external handle that has not been loaded. The tests compare records through a helper that
 * reduces the handles to their UUIDs. The last test goes through a real options file beside a font
 * path.
 */
#include "torvu-resource/options/font_import_options.hpp"

#include <gtest/gtest.h>

#include "resource_test_support.hpp"
#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-test/expect_panic.hpp"

namespace torvu {
namespace font_import_options_test {

// Stands in for the UI layer's font data.
struct Font : ResourceDataOf<Font> {
  static constexpr Uuid kTypeUuid = uuid_literal("692fec79-103a-483c-bb0b-9fc3a349cb48");
  TORVU_REFLECT(Font, "torvu_resource_test::Font", "torvu-resource-test")
};

using FontImportOptions = FontImportOptionsOf<Resource<Font>>;

// Two different UUIDs, so a reference that lands in the wrong field shows up in a comparison.
const Uuid kBold = uuid_literal("0a3c5e7f-1b2d-4f60-8a9b-c0d1e2f3a4b5");
const Uuid kFallback = uuid_literal("5d6e7f80-91a2-4b3c-9d4e-5f60718293a4");

// Builds the handle a reader is expected to produce, an external one known by its UUID alone, with
// no font data behind it.
Resource<Font> external(Uuid uuid) { return Resource<Font>(UntypedResource::new_unloaded(uuid, ResourceKind::External)); }

// The UUIDs a record refers to, none as nil, in field order.
std::vector<std::optional<Uuid>> references(const FontImportOptions& options) {
  const auto id = [](const std::optional<Resource<Font>>& r) -> std::optional<Uuid> {
    if (!r) return std::nullopt;
    return r->resource_uuid();
  };
  // The three style slots come first and the fallbacks follow, with empty ones kept, so a position
  // identifies a field. A record with only bold set and fallbacks of none and kFallback gives
  // kBold, none, none, none, kFallback.
  std::vector<std::optional<Uuid>> out{id(options.bold), id(options.italic), id(options.bold_italic)};
  for (const auto& f : options.fallbacks) out.push_back(id(f));
  return out;
}

TEST(FontImportOptions, Layout) {
  EXPECT_EQ(import_options_to_text(FontImportOptions{}),
            "(\n"
            "    page_size: 1024,\n"
            "    bold: None,\n"
            "    italic: None,\n"
            "    bold_italic: None,\n"
            "    fallbacks: [],\n"
            ")");

  FontImportOptions options;
  options.page_size = 512;
  options.bold = external(kBold);
  // An empty fallback slot is written as None and not dropped, which keeps the positions of the
  // fallbacks after it.
  options.fallbacks = {std::nullopt, external(kFallback)};
  EXPECT_EQ(import_options_to_text(options),
            "(\n"
            "    page_size: 512,\n"
            "    bold: Some(\"0a3c5e7f-1b2d-4f60-8a9b-c0d1e2f3a4b5\"),\n"
            "    italic: None,\n"
            "    bold_italic: None,\n"
            "    fallbacks: [\n"
            "        None,\n"
            "        Some(\"5d6e7f80-91a2-4b3c-9d4e-5f60718293a4\"),\n"
            "    ],\n"
            ")");
}

TEST(FontImportOptions, ReadingGivesUnloadedExternalHandles) {
  // The text leaves out page_size, italic and bold_italic, which then take their defaults, and has
  // a trailing comma inside Some, which is accepted.
  const auto read = import_options_from_text<FontImportOptions>(
      "FontImportOptions(bold: Some(\"0a3c5e7f-1b2d-4f60-8a9b-c0d1e2f3a4b5\",), fallbacks: [None, "
      "Some(\"5d6e7f80-91a2-4b3c-9d4e-5f60718293a4\")])");
  ASSERT_TRUE(read.has_value()) << read.error().to_string();
  EXPECT_EQ(read->page_size, 1024u);
  EXPECT_EQ(references(*read), (std::vector<std::optional<Uuid>>{kBold, std::nullopt, std::nullopt, std::nullopt, kFallback}));
  EXPECT_EQ(read->bold->kind(), ResourceKind::External);
  // Reading options must not start loading the fonts they name; the handle stays unloaded.
  EXPECT_TRUE(read->bold->untyped.is_unloaded());

  // The shortest accepted record: fallbacks has to be present even when empty, while the other
  // fields may be absent.
  const auto minimal = import_options_from_text<FontImportOptions>("(fallbacks: [])");
  ASSERT_TRUE(minimal.has_value());
  EXPECT_EQ(minimal->page_size, 1024u);
  EXPECT_EQ(references(*minimal), (std::vector<std::optional<Uuid>>(3, std::nullopt)));

  struct Case {
    std::string_view text;
    NotationErrorCode code;
  };
  // The codes separate the stages of a failure. A string that is no UUID has the right kind but an
  // invalid value, whereas the number 5 is already the wrong kind. A negative page size is a
  // number, but out of range for the field.
  const Case rejected[] = {
      {"(page_size: 1024)", NotationErrorCode::MissingField},
      {"(bold: Some(\"not a uuid\"), fallbacks: [])", NotationErrorCode::InvalidValue},
      {"(bold: Some(5), fallbacks: [])", NotationErrorCode::WrongKind},
      {"(page_size: -1, fallbacks: [])", NotationErrorCode::ValueOutOfRange},
  };
  for (const auto& c : rejected) {
    const auto result = import_options_from_text<FontImportOptions>(c.text);
    ASSERT_FALSE(result.has_value()) << c.text;
    EXPECT_EQ(result.error().code(), c.code) << c.text << ": " << result.error().to_string();
  }
}

// An embedded font has no external reference to write, and this is treated as a programming error:
// the writer panics instead of returning an error for the caller to handle.
TEST(FontImportOptions, EmbeddedReferencesCannotBeWritten) {
  FontImportOptions options;
  options.italic = Resource<Font>::new_embedded(Font{});
  EXPECT_PANIC((void)import_options_to_text(options), "Embedded resources cannot be serialized.");
}

class FontImportOptionsFile : public resource_testing::ScratchDirTest {};

TEST_F(FontImportOptionsFile, SaveThenRead) {
  FontImportOptions options;
  options.page_size = 2048;
  options.bold_italic = external(kBold);
  options.fallbacks = {external(kFallback), std::nullopt};
  // The save takes the path of the options file, while the read below takes the path of the font
  // and finds the options file itself. The font ui.ttf is not created, so reading its settings
  // does not depend on it.
  ASSERT_TRUE(save_import_options(options, import_options_path("ui.ttf")));
  const auto read = block_on(try_get_import_settings<FontImportOptions>("ui.ttf", std::make_shared<FsResourceIo>()));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->page_size, 2048u);
  EXPECT_EQ(references(*read), references(options));
}

}  // namespace font_import_options_test
}  // namespace torvu
