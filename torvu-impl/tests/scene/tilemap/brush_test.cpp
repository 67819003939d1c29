/*
 * Checks that a tile map brush survives being saved as text and loaded again, and that trouble
 * with one macro stays with that macro. Helpers build a brush, write it to a string and load that
 * string through a resource manager, so a test can damage the text in between. On loading, a
 * broken macro entry is skipped and logged; on saving, a failing one is logged, the rest is still
 * written and the visit as a whole fails. The last test covers what a cloned brush copies and what
 * it shares.
 */
#include "torvu-impl/scene/tilemap/brush.hpp"

#include <gtest/gtest.h>

#include "scene/scene_test_support.hpp"
#include "scene/tilemap/tilemap_test_support.hpp"
#include "torvu-impl/scene/tilemap/loaders.hpp"
#include "torvu-test/scratch_folder.hpp"
#include "torvu-test/visit_support.hpp"

namespace torvu::tilemap::brush_test {
namespace {

using test_util::read_text;

// Every test macro carries this same id, so the entries are told apart by name and position.
constexpr Uuid kMacro = uuid_literal("0b1c2d3e-4f50-4617-8283-94a5b6c7d8e9");

// Data that refuses to be written: what makes one macro instance fail to save.
class Unwritable final : public ResourceDataOf<Unwritable> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("1e2d3c4b-5a69-4788-9a0b-1c2d3e4f5a6b");
  VisitResult visit(std::string_view, Visitor&) override {
    return std::unexpected(VisitError::user("refused"));
  }
  TORVU_REFLECT(Unwritable, "torvu_impl::scene::tilemap::test::Unwritable", "torvu-impl-tests")
};

// The names "macro 0", "macro 1" and so on double as search marks in the saved text. No entry has
// settings until a test assigns them.
TileMapBrush brush_with_macros(usize count) {
  TileMapBrush brush;
  for (usize i = 0; i < count; ++i)
    brush.macros.list.push_back({kMacro, "macro " + std::to_string(i), std::nullopt});
  return brush;
}

std::string written(TileMapBrush& brush) {
  Visitor writer;
  EXPECT_TRUE(brush.visit("TileMapBrush", writer));
  return writer.save_ascii_to_string();
}

// The manager is static, so it is built once and outlives every load. The brush is moved out of
// the loaded resource, and a failure comes back as its message.
std::expected<TileMapBrush, std::string> read(std::string_view text) {
  static const ResourceManager manager = testing::tile_resource_manager();
  auto loaded = load_object_tree_from_memory<RootRegionFile<TileMapBrush>>(
      std::span(reinterpret_cast<const u8*>(text.data()), text.size()), manager);
  if (!loaded) return std::unexpected(loaded.error().to_string());
  return std::move(static_cast<TileMapBrush&>(**loaded));
}

TEST(TileMapBrush, AnEmptyBrushLoadsBackEqual) {
  TileMapBrush brush;
  const auto back = read(written(brush));
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, brush);

  TileMapBrush paged = brush_with_macros(1);
  TileMapBrushPage page;
  page.icon = {0, 0, 1, -1};
  // Negative tile coordinates are included so that signs must survive the text form.
  page.tiles.insert({2, 2}, {0, 0, 1, -1});
  paged.pages.insert({0, 1}, page);
  const auto paged_back = read(written(paged));
  ASSERT_TRUE(paged_back) << paged_back.error();
  EXPECT_EQ(paged_back->pages, paged.pages);
  EXPECT_EQ(paged_back->macros, paged.macros);
}

TEST(TileMapBrush, BrokenMacroEntriesAreSkippedWithALine) {
  TileMapBrush brush = brush_with_macros(3);
  const std::string text = written(brush);
  // Searching from the name of entry 0 skips that entry's own id, which is written before its
  // name, and stops at the id of entry 1.
  const usize second = text.find("MacroId", text.find("macro 0"));
  ASSERT_NE(second, std::string::npos);
  std::string broken = text;
  // The new name has the same 7 characters, so nothing else in the text shifts and just this one
  // field goes missing.
  broken.replace(second, 7, "MacroXd");
  std::expected<TileMapBrush, std::string> back = std::unexpected("not read");
  const auto logged = scene_testing::logged_during([&] { back = read(broken); });
  ASSERT_TRUE(back) << back.error();
  // Entry 1 is left out and the later one moves up, so positions in the list can differ from those
  // in the file.
  ASSERT_EQ(back->macros.list.size(), 2u);
  EXPECT_EQ(back->macros.list[0].name, "macro 0");
  EXPECT_EQ(back->macros.list[1].name, "macro 2");
  const auto errors = scene_testing::texts_at(logged, LogLevel::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("Failed to load brush tool data due to: ", 0), 0u) << errors[0];

  // No "Macros" at all, or a count far beyond the entries: no macros, no error.
  const std::string none = written(*std::make_unique<TileMapBrush>());
  // Renaming the region keeps the text well formed while making "Macros" impossible to find.
  const auto absent = read(std::string(none).replace(none.find("Macros["), 7, "Macroz["));
  ASSERT_TRUE(absent) << absent.error();
  EXPECT_TRUE(absent->macros.list.empty());
  // Fault: a count beyond the entries looked up (and logged) every missing one, four billion of
  // them for the largest count.
  for (const std::string_view count : {"5", "4294967295"}) {
    std::expected<TileMapBrush, std::string> huge = std::unexpected("not read");
    const auto quiet = scene_testing::logged_during([&] {
      // The search starts at "Macros[", so the count of another region is not hit. It includes the
      // closing bracket but replaces 12 characters, which leaves the bracket in place.
      huge = read(std::string(none).replace(none.find("Count<u32:0>]", none.find("Macros[")), 12,
                                            "Count<u32:" + std::string(count) + ">"));
    });
    ASSERT_TRUE(huge) << count << ": " << huge.error();
    EXPECT_TRUE(huge->macros.list.empty()) << count;
    EXPECT_TRUE(scene_testing::texts_at(quiet, LogLevel::Error).empty()) << count;
  }
}

TEST(TileMapBrush, AMacroThatFailsToWriteIsReportedAndTheRestWritten) {
  // Fault: the first failing instance silently ended "Macros" and save reported success.
  const auto unwritable = [] {
    TileMapBrush brush = brush_with_macros(3);
    // The middle entry fails, so there is one neighbour before it and one after it to judge by.
    brush.macros.list[1].settings = UntypedResource::new_embedded(std::make_unique<Unwritable>());
    return brush;
  };
  TileMapBrush brush = unwritable();
  Visitor writer;
  VisitResult result;
  const auto logged = scene_testing::logged_during([&] { result = brush.visit("TileMapBrush", writer); });
  ASSERT_FALSE(result);
  // Macro regions are named by index, so "2" exists only if writing went on past the failure.
  const VisitorNode* third = test_util::find_node(writer, {"TileMapBrush", "Macros", "2"});
  ASSERT_NE(third, nullptr) << "the instance after the failed one is written";
  const auto errors = scene_testing::texts_at(logged, LogLevel::Error);
  ASSERT_FALSE(errors.empty());
  // The last error logged is the one from the brush, which adds the index and name of the macro;
  // the resource may have logged its own before it.
  EXPECT_NE(errors.back().find("Failed to save brush tool data 1 (\"macro 1\")"), std::string::npos)
      << errors.back();
  const torvu::test::ScratchFolder folder("tile-map-brush");
  // A failed write leaves its error in the resource, so save a brush of its own.
  EXPECT_FALSE(unwritable().save(folder.path() / "unwritable.tile_map_brush"));
}

// A clone has pages of its own, so painting into it leaves the original untouched. The tile set
// and the macro settings still point at the same resources, and a change to those is seen by both
// brushes.
TEST(TileMapBrush, ClonesCopyPagesAndShareResources) {
  TileMapBrush brush = brush_with_macros(1);
  brush.tile_set = TileSetResource::new_embedded(TileSet{});
  brush.macros.list[0].settings = UntypedResource::new_embedded(std::make_unique<TileSet>());
  brush.pages.insert({0, 0}, TileMapBrushPage{});
  const std::unique_ptr<ResourceData> copy = brush.try_clone_box();
  auto& cloned = static_cast<TileMapBrush&>(*copy);
  cloned.pages.get_mut({0, 0})->tiles.insert({1, 1}, {0, 0, 0, 0});
  EXPECT_TRUE(brush.pages.get({0, 0})->tiles.empty());
  EXPECT_EQ(cloned.tile_set, brush.tile_set);
  EXPECT_EQ(cloned.macros.list[0].settings, brush.macros.list[0].settings);

  const TileMapBrushLoader loader;
  // Extensions match without regard to case, but the whole extension has to match.
  EXPECT_TRUE(loader.is_native_extension("TILE_MAP_BRUSH"));
  EXPECT_FALSE(loader.is_native_extension("brush"));
  EXPECT_EQ(loader.data_type_uuid(), TileMapBrush::kTypeUuid);
}

}  // namespace
}  // namespace torvu::tilemap::brush_test
