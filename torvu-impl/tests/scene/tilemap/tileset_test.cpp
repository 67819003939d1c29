/*
 * Tests tile sets from two sides: lookups on sets built in memory, and saving and loading through
 * files. The lookup tests assemble pages, rebuild the map derived from them and compare what a
 * handle resolves to, mostly as debug text. A change to the pages in memory does not reach the
 * derived maps until they are rebuilt, whereas loading a file rebuilds them. The file tests run in
 * a fixture that supplies a fresh working directory and a resource manager, and several edit the
 * written text to break one member at a time.
 */
#include "torvu-impl/scene/tilemap/tileset.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "scene/scene_test_support.hpp"
#include "scene/tilemap/tilemap_test_support.hpp"
#include "torvu-impl/scene/pivot.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-impl/scene/tilemap/loaders.hpp"
#include "torvu-material/built_in_shader.hpp"
#include "torvu-material/material_loader.hpp"
#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-test/visit_support.hpp"
#include "torvu-texture/texture_loader.hpp"
#include "torvu-test/source_dir.hpp"

namespace torvu::tilemap::tileset_test {
namespace {

using test_util::error_text;
using test_util::reread;

const TileDefinitionHandle kA{0, 0, 0, -1};
const TileDefinitionHandle kB{0, 0, 1, -1};
const TileDefinitionHandle kC{0, 0, 2, -1};

TileSet atlas_abc() {
  TileSet set;
  TileMaterial atlas;
  for (const TileDefinitionHandle h : {kA, kB, kC}) atlas.tiles.insert(glm::ivec2(h.tile), TileData{});
  // The page's icon is the middle tile, so looking up the page as a whole gives (1, -1) and cannot
  // be mistaken for its first tile.
  set.pages[{0, 0}] = TileSetPage{kB, TileSetPageSource::Atlas{std::move(atlas)}};
  return set;
}

// Cells next to each other in x on the same y form one run, played from left to right. This
// replaces any page already at that position and leaves the animation cache alone, so the caller
// must rebuild it before asking for frames.
void add_animation(TileSet& set, glm::ivec2 page,
                   std::vector<std::pair<glm::ivec2, TileDefinitionHandle>> cells, f32 rate = 12.0f) {
  AnimationTiles animation;
  animation.frame_rate = rate;
  for (const auto& [cell, handle] : cells) animation.tiles.insert(cell, handle);
  set.pages[page] = TileSetPage{{0, 0, 0, 0}, TileSetPageSource::Animation{std::move(animation)}};
}

// A handle that belongs to no run gives "none", so a hit and a miss can be compared in the same
// way.
std::string shown(const TileSet& set, TileDefinitionHandle h, f32 time) {
  const auto animated = set.get_animated_version(h, time);
  return animated ? animated->debug() : "none";
}

TEST(TileSetLookups, RedirectionAndDataFollowThePageKind) {
  TileSet set = atlas_abc();
  TransformSetTiles transform;
  transform.tiles.insert({0, 0}, kC);
  // Names a page that does not exist. Redirection still returns this handle, since it only reads
  // the transform cell; looking up the tile data behind it is what finds nothing.
  transform.tiles.insert({1, 0}, TileDefinitionHandle{9, 9, 9, 9});
  // The icon (5, 5) has no cell in this page, so a lookup of the page itself comes back empty
  // although the page exists.
  set.pages[{1, 0}] = TileSetPage{{0, 0, 5, 5}, TileSetPageSource::Transform{std::move(transform)}};
  // Handles hold 16-bit coordinates, at most 32767, so 40000 can be a page key but not part of a
  // handle.
  set.pages[{40000, 0}] = set.pages[{0, 0}];
  const auto text = [&](const TileSetLocation& l) {
    const auto h = set.redirect_handle(l);
    return h ? h->debug() : std::string("none");
  };
  EXPECT_EQ(text(TileSetLocation::of_page({0, 0})), "TileDefinitionHandle(0,0;1,-1)");
  EXPECT_EQ(text(TileSetLocation::of_page({1, 0})), "none") << "the icon's cell is empty";
  EXPECT_EQ(text(TileSetLocation::of_page({7, 7})), "none");
  EXPECT_EQ(text(TileSetLocation::of_tile({0, 0}, {2, -1})), "TileDefinitionHandle(0,0;2,-1)");
  EXPECT_EQ(text(TileSetLocation::of_tile({0, 0}, {3, -1})), "none") << "inside the material, but no data";
  EXPECT_EQ(text(TileSetLocation::of_tile({1, 0}, {1, 0})), "TileDefinitionHandle(9,9;9,9)");
  EXPECT_EQ(set.get_tile_data(TileSetLocation::of_tile({1, 0}, {1, 0})), nullptr);
  // The cell redirects to kC, and the data found is that of the atlas tile.
  EXPECT_NE(set.get_tile_data(TileSetLocation::of_tile({1, 0}, {0, 0})), nullptr);
  EXPECT_EQ(set.get_tile_data(TileSetLocation::of_tile({0, 0}, {3, -1})), nullptr);
  // A page past the i16 range is stored but no handle can name its tiles.
  EXPECT_NE(set.page({40000, 0}), nullptr);
  EXPECT_EQ(text(TileSetLocation::of_tile({40000, 0}, {0, -1})), "none");

  set.rebuild_transform_map();
  // The transform map runs backwards: the key is the tile a transform cell holds, and the value is
  // the handle of that cell.
  EXPECT_EQ(set.transform_map.at(kC), (TileDefinitionHandle{1, 0, 0, 0}));
  EXPECT_EQ(TileDefinitionHandle::empty().debug(), "TileDefinitionHandle(-32768,-32768;-32768,-32768)");
  // Being empty takes the i16 minimum, as printed above; ordinary negative coordinates such as -1
  // are valid.
  EXPECT_FALSE((TileDefinitionHandle{-1, -1, 0, 0}).is_empty());
}

TEST(TileSetLookups, AnimationsAdvanceTogetherAndWrapAround) {
  TileSet set = atlas_abc();
  add_animation(set, {1, 0}, {{{0, 0}, kA}, {{1, 0}, kB}, {{2, 0}, kC}});
  set.rebuild_animation_cache();
  struct Case {
    f32 time;
    std::string a, b, c;
  };
  // At the default 12 frames a second, 0.1 s is 1.2, so frame 1; 0.25 s is 3, which wraps to frame
  // 0; -0.05 s is -0.6, raised by 3 to 2.4, so frame 2 and A shows C. A NaN time counts as frame
  // 0. Each tile advances from its own place in the run.
  const Case cases[] = {
      {0.0f, kA.debug(), kB.debug(), kC.debug()},
      {0.1f, kB.debug(), kC.debug(), kA.debug()},
      {0.25f, kA.debug(), kB.debug(), kC.debug()},
      {-0.05f, kC.debug(), kA.debug(), kB.debug()},
      {std::numeric_limits<f32>::quiet_NaN(), kA.debug(), kB.debug(), kC.debug()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shown(set, kA, c.time), c.a) << c.time;
    EXPECT_EQ(shown(set, kB, c.time), c.b) << c.time;
    EXPECT_EQ(shown(set, kC, c.time), c.c) << c.time;
  }
  EXPECT_EQ(shown(set, TileDefinitionHandle{3, 3, 3, 3}, 0.0f), "none");
}

TEST(TileSetLookups, TheFrameIsTheRuleOfTheTruncatingRemainderAtEveryTime) {
  // The frame as the rule reads: fmod of time × rate by the run's length, made non-negative,
  // floored and clamped, then advanced from the cell's own place in the run.
  const auto rule = [](f32 time, f32 rate, i64 length, i64 offset) {
    const f32 length_f = static_cast<f32>(length);
    f32 r = std::fmod(time * rate, length_f);
    // The remainder takes the sign of the time, so negative times are shifted up into the run.
    if (r < 0.0f) r += length_f;
    i64 frame = 0;
    // Infinite products give a NaN remainder, which must not be cast to an integer, so they stay
    // at frame 0. The clamp is needed for tiny negative times: -1e-30 + 3 rounds to exactly 3 in
    // f32, one past the last frame, and becomes 2.
    if (!std::isnan(r)) frame = std::clamp<i64>(static_cast<i64>(std::floor(r)), 0, length - 1);
    return ((offset + frame) % length + length) % length;
  };
  // Covers both zeros, values beside a whole frame, sizes past 2^24 where f32 skips integers, and
  // sizes such as 1e20 that no i64 can hold. Some products overflow to infinity.
  const f32 specials[] = {0.0f, -0.0f, 1.0f, -1.0f, 7.0f, -7.0f, 2.9999998f, 3.0000002f, 1e-30f, -1e-30f,
                          16777216.0f, -16777217.0f, 1e9f, -3.5e10f, 1.5e11f, 1e20f, -1e38f,
                          std::numeric_limits<f32>::infinity(), -std::numeric_limits<f32>::infinity(),
                          std::numeric_limits<f32>::quiet_NaN(), std::numeric_limits<f32>::denorm_min()};
  std::vector<f32> times(std::begin(specials), std::end(specials));
  for (i32 i = -3000; i <= 3000; ++i) times.push_back(static_cast<f32>(i) * 0.0137f);
  // Spreads 400 values over exponents -20 to 49, so that very small and very large times are met
  // with many different fractions.
  for (i32 i = 0; i < 400; ++i) times.push_back(std::ldexp(1.0f + static_cast<f32>(i) / 400.0f, i % 70 - 20));
  for (const i64 length : {1, 3, 7, 12}) {
    // A negative rate plays the run backwards, and 0.37 has no exact f32 form, so rounding has to
    // agree with the rule too.
    for (const f32 rate : {12.0f, 1.0f, 0.37f, -3.0f}) {
      TileSet set = atlas_abc();
      std::vector<std::pair<glm::ivec2, TileDefinitionHandle>> cells;
      for (i64 k = 0; k < length; ++k) {
        // Cell k holds tile x = k, so the x of an answer is the frame shown. The atlas has only
        // three tiles, which does no harm: the animation lookup does not need tile data.
        cells.push_back({{static_cast<i32>(k), 0}, TileDefinitionHandle{0, 0, static_cast<i16>(k), -1}});
      }
      add_animation(set, {1, 0}, cells, rate);
      set.rebuild_animation_cache();
      for (const f32 time : times) {
        for (i64 k = 0; k < length; ++k) {
          const TileDefinitionHandle cell{0, 0, static_cast<i16>(k), -1};
          const auto got = set.get_animated_version(cell, time);
          ASSERT_TRUE(got.has_value());
          const i64 want = rule(time, rate, length, k);
          ASSERT_EQ(got->tile.x, want) << "length " << length << ", rate " << rate << ", time " << time
                                       << ", cell " << k;
        }
      }
    }
  }
}

TEST(TileSetLookups, ATileThatStartsARunBelongsToIt) {
  TileSet set = atlas_abc();
  // A row of A, B and a row of C, B, A: kA and kB occur in both, and the cache keeps one run for
  // each handle.
  add_animation(set, {1, 0}, {{{0, 0}, kA}, {{1, 0}, kB}, {{0, -1}, kC}, {{1, -1}, kB}, {{2, -1}, kA}}, 1.0f);
  set.rebuild_animation_cache();
  ASSERT_EQ(set.animation_map.animations.size(), 2u);
  // A reference holds the index of a run and the handle's offset in it. The start names the run's
  // first cell in the animation page, not the tile shown there.
  const auto run_of = [&](TileDefinitionHandle h) {
    const AnimationRef ref = set.animation_map.handle_to_animation.at(h);
    return std::pair(glm::ivec2(set.animation_map.animations[ref.index].start.tile), ref.offset);
  };
  // kA is also the last frame of the row at -1, but it starts this run, and starting a run
  // decides.
  EXPECT_EQ(run_of(kA), std::pair(glm::ivec2(0, 0), 0));
  // kB starts neither run and sits at offset 1 in both; the row at y = 0 gets it.
  EXPECT_EQ(run_of(kB), std::pair(glm::ivec2(0, 0), 1));
  EXPECT_EQ(run_of(kC), std::pair(glm::ivec2(0, -1), 0));
  // Offset 1 plus frame 1 is 2, which wraps to 0 in a run of two.
  EXPECT_EQ(shown(set, kB, 1.0f), kA.debug());
  EXPECT_EQ(shown(set, kC, 1.0f), kB.debug());
}

TEST(TileSetLookups, EveryCellOfManyRunsIsFoundAndEveryOtherHandleMissed) {
  // Rows of 1 to 13 frames; each cell holds a handle of its own, one row holding an earlier
  // row's handles too, so that a handle in two runs keeps the run the map chose.
  TileSet set = atlas_abc();
  std::vector<std::pair<glm::ivec2, TileDefinitionHandle>> cells;
  const auto own = [](i32 x, i32 y) { return TileDefinitionHandle{0, 0, static_cast<i16>(x), static_cast<i16>(y)}; };
  // Row y has 1 + y % 13 cells. Row 63 has 12 and reuses the handles of row 5, which has only 6,
  // so the first six occur in two runs and the other six in row 63 alone.
  for (i32 y = 0; y < 64; ++y)
    for (i32 x = 0; x < 1 + y % 13; ++x) cells.push_back({{x, y}, own(x, y == 63 ? 5 : y)});
  add_animation(set, {1, 0}, cells, 3.0f);
  set.rebuild_animation_cache();
  const AnimationCache& cache = set.animation_map;
  for (const f32 time : {0.0f, 0.4f, 2.5f, -7.25f}) {
    // Walks the cache's own references, so the expected frame follows whichever run the map chose
    // for a shared handle.
    for (const auto& [handle, ref] : cache.handle_to_animation) {
      const tileset::Animation& run = cache.animations[ref.index];
      f32 r = std::fmod(time * 3.0f, static_cast<f32>(run.length));
      if (r < 0.0f) r += static_cast<f32>(run.length);
      const i64 frame = (ref.offset + static_cast<i64>(std::floor(r))) % run.length;
      // Reads the expected tile straight from the page's grid, a whole number of frames to the
      // right of the run's start.
      const TileDefinitionHandle* want =
          set.pages.at({1, 0}).source.as<TileSetPageSource::Animation>()->value.tiles.grid.get(
              {run.start.tile.x + static_cast<i32>(frame), run.start.tile.y});
      ASSERT_NE(want, nullptr);
      ASSERT_EQ(shown(set, handle, time), want->debug()) << handle.debug() << " at " << time;
    }
  }
  // No row is longer than 13 cells, so no handle with x from 20 up was ever stored.
  for (i16 x = 20; x < 60; ++x)
    for (i16 y = -20; y < 20; ++y) ASSERT_EQ(shown(set, TileDefinitionHandle{0, 0, x, y}, 1.0f), "none");
  // A rebuild over changed pages, which reuses the last build's entries, makes what a first
  // build makes.
  cells.resize(cells.size() / 2);
  // Adds a new run of one cell to the half of the rows that is kept, so the rebuild has entries
  // both to drop and to gain.
  cells.push_back({{0, 99}, kA});
  add_animation(set, {1, 0}, cells, 3.0f);
  set.rebuild_animation_cache();
  TileSet fresh = atlas_abc();
  add_animation(fresh, {1, 0}, cells, 3.0f);
  fresh.rebuild_animation_cache();
  // Comparing whole caches also catches entries left over from the earlier build, which single
  // lookups could miss.
  EXPECT_EQ(set.animation_map, fresh.animation_map);
  // Row 62 was in the half cut off, so its handle must be forgotten.
  EXPECT_EQ(shown(set, own(0, 63 - 1), 1.0f), "none");
  EXPECT_EQ(shown(set, kA, 0.0f), kA.debug());
  // An empty cache finds nothing.
  TileSet plain = atlas_abc();
  plain.rebuild_animation_cache();
  EXPECT_EQ(shown(plain, kA, 0.0f), "none");
}

TEST(TileSetLookups, CellsAtTheEndsOfTheGridFormRunsWithoutOverflow) {
  // Fault: the left neighbour of x = i32 min and the run past x = i32 max.
  TileSet set = atlas_abc();
  // The cells at the maximum and one before it are neighbours and would form a run, but its start
  // lies past the i16 range.
  add_animation(set, {1, 0},
                {{{std::numeric_limits<i32>::min(), 0}, kA},
                 {{std::numeric_limits<i32>::max(), 0}, kB},
                 {{std::numeric_limits<i32>::max() - 1, 0}, kC},
                 {{0, 0}, kA}});
  set.rebuild_animation_cache();
  // Only the run at x = 0 can be named by a handle.
  ASSERT_EQ(set.animation_map.animations.size(), 1u);
  // Length 1 shows that the kA cell at the far left did not join this run.
  EXPECT_EQ(set.animation_map.animations[0].length, 1);
}

// ---- Files -----------------------------------------------------------------------------------

class TileSetFiles : public ::testing::Test {
 protected:
  // Relative paths in these tests depend on the working directory, which belongs to the whole
  // process, so two of these tests cannot run at once within one process. The process id in the
  // name keeps separate processes apart, and clearing the directory first removes leftovers from a
  // run that ended early.
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    root_ = std::filesystem::temp_directory_path() / ("torvu-tileset-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "data");
    std::filesystem::current_path(root_);
    manager_.emplace(std::make_shared<FsResourceIo>(), std::make_shared<TaskPool>(1));
    manager_->add_built_in(standard_tile_shader());
    manager_->add_built_in(default_tile_material());
    // Constructors make the data of resources embedded in a tree, while the loaders below read
    // resources from files of their own.
    manager_->add_constructor<Material>();
    manager_->add_constructor<CustomTileCollider>();
    manager_->add_constructor<TileSet>();
    manager_->add_loader<MaterialLoader>(*manager_);
    manager_->add_loader<TileSetLoader>(*manager_);
    manager_->add_loader<TextureLoader>();
  }
  // The manager goes first, then the old working directory is restored, and only then is the tree
  // deleted, as some platforms refuse to remove the current directory.
  void TearDown() override {
    manager_.reset();
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(root_);
  }
  std::expected<TileSet, std::string> read(std::string_view text) {
    auto loaded = load_object_tree_from_memory<TileSetFile>(
        std::span(reinterpret_cast<const u8*>(text.data()), text.size()), *manager_);
    if (!loaded) return std::unexpected(loaded.error().to_string());
    // The tree is parsed as a TileSetFile; the cast moves out just its TileSet part, and the rest
    // is dropped with the loaded object.
    return std::move(static_cast<TileSet&>(**loaded));
  }
  static std::string written(TileSet& set) {
    Visitor writer;
    EXPECT_TRUE(set.visit("TileSet", writer));
    return writer.save_ascii_to_string();
  }
  // Changes the first occurrence only. Text that is not found fails the test, so a case cannot
  // pass on an unedited tree after the format changes.
  static std::string replaced(std::string text, std::string_view from, std::string_view to) {
    const usize at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from << " in " << text;
    // EXPECT lets the function go on, so this guard keeps replace from throwing on a bad position.
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  }
  std::filesystem::path previous_;
  std::filesystem::path root_;
  // Optional so that each test gets a new manager in SetUp and TearDown can end it before its
  // files disappear.
  std::optional<ResourceManager> manager_;
};

TEST_F(TileSetFiles, AnEmptySetSavesItsThreeContainers) {
  TileSet set;
  Visitor writer;
  ASSERT_TRUE(set.visit("TileSet", writer));
  // Empty containers are still written with their counter, which the pages call a count and the
  // two lists a length.
  for (const auto& [name, layout] : {std::pair("Pages", "Count:U32"), std::pair("Colliders", "Length:U32"),
                                     std::pair("Properties", "Length:U32")}) {
    const VisitorNode* node = test_util::find_node(writer, {"TileSet", name});
    ASSERT_NE(node, nullptr) << name;
    EXPECT_EQ(test_util::field_layout(*node), layout);
  }
  const auto back = read(writer.save_ascii_to_string());
  ASSERT_TRUE(back) << back.error();
  EXPECT_TRUE(back->pages.empty());
}

TEST_F(TileSetFiles, BrokenRequiredMembersFailAndOptionalOnesAreWarned) {
  TileSet set = atlas_abc();
  add_animation(set, {1, 0}, {{{0, 0}, kA}, {{1, 0}, kB}});
  TransformSetTiles transform;
  transform.tiles.insert({0, 0}, kC);
  set.pages[{2, 0}] = TileSetPage{{0, 0, 0, 0}, TileSetPageSource::Transform{std::move(transform)}};
  TileData& a =
      std::get<TileSetPageSource::Atlas>(set.pages[{0, 0}].source.value).value.tiles.map.at({0, -1});
  a.color = Color{1, 2, 3, 4};
  // The only property in the set, so the edited property count further down matches in one place.
  a.properties[testing::kSurfaceLayer] = TileSetPropertyValue::I32{7};
  set.colliders.push_back({testing::kWallsLayer, ImmutableString("Walls"), Color{}});
  const std::string text = written(set);

  // The lookups are rebuilt by the loader.
  const auto loaded = read(text);
  ASSERT_TRUE(loaded) << loaded.error();
  // One twelfth of a second at 12 frames a second is frame 1, so A shows B without any rebuild by
  // the test.
  EXPECT_EQ(shown(*loaded, kA, 1.0f / 12.0f), kB.debug());
  EXPECT_EQ(loaded->transform_map.at(kC), (TileDefinitionHandle{2, 0, 0, 0}));
  EXPECT_EQ(loaded->pages.size(), 3u);

  struct Failing {
    std::string from, to, error;
  };
  const Failing failing[] = {
      {"Id<u32:3>", "Id<u32:7>", "user defined error: Unknown ID for type `TileSetPageSource`: `7`"},
      {"FrameRate<f32:", "Framerate<f32:", "field does not exist"},
      {"TileSize<", "TileSise<", "field does not exist"},
  };
  for (const Failing& f : failing) {
    // Each case edits the intact text, so one broken member never hides another.
    const auto refused = read(replaced(text, f.from, f.to));
    ASSERT_FALSE(refused) << f.from;
    EXPECT_NE(refused.error().find(f.error), std::string::npos) << refused.error();
  }

  // Optional members: missing keeps the default silently, broken keeps what was read and warns.
  struct Lenient {
    std::string from, to;
    usize warnings;
  };
  // Renaming the colour key makes it missing, which is silent. A count above what is stored makes
  // the read run out part way: one warning, and the entries read so far stay. A tile count of 2
  // belongs to the animation page, as the atlas has 3 tiles and the transform page 1.
  const Lenient lenient[] = {
      {"Color[R<u8:1>", "Colour[R<u8:1>", 0},
      {"Properties[Count<u32:1>]", "Properties[Count<u32:2>]", 1},
      {"Tiles[Count<u32:2>]", "Tiles[Count<u32:5>]", 1},
  };
  for (const Lenient& l : lenient) {
    const std::string changed = replaced(text, l.from, l.to);
    // Starts as an error, so the check below can only pass if the logged call really stored a
    // result.
    std::expected<TileSet, std::string> back = std::unexpected("not read");
    const auto logged = scene_testing::logged_during([&] { back = read(changed); });
    ASSERT_TRUE(back) << l.from << ": " << back.error();
    EXPECT_EQ(scene_testing::texts_at(logged, LogLevel::Warning).size(), l.warnings) << l.from;
  }
  const auto colourless = read(replaced(text, "Color[R<u8:1>", "Colour[R<u8:1>"));
  const TileData* white = colourless->get_tile_data(TileSetLocation::of(kA));
  ASSERT_NE(white, nullptr);
  EXPECT_EQ(white->color, (Color{255, 255, 255, 255}));
  // The missing colour must not disturb the members beside it, so the property is still there.
  EXPECT_EQ(white->properties.size(), 1u);
}

TEST_F(TileSetFiles, SavedFilesLoadThroughTheManagerInEitherEncoding) {
  TileSet set = atlas_abc();
  set.colliders.push_back({testing::kWallsLayer, ImmutableString("Walls"), Color{}});
  // The upper-case extension checks that files are matched to the loader without regard to case.
  ASSERT_TRUE(set.save("data/level.TILESET"));
  auto bytes = io::load_file("data/level.TILESET");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::string(bytes->begin(), bytes->begin() + 4), "QXTN");
  Visitor writer;
  ASSERT_TRUE(set.visit("TileSet", writer));
  const auto binary = writer.save_binary_to_vec();
  std::ofstream("data/binary.tileset", std::ios::binary)
      .write(reinterpret_cast<const char*>(binary->data()), static_cast<std::streamsize>(binary->size()));
  std::ofstream("data/broken.tileset") << "not an object tree";
  // Runs after all the files are written, so that the registry can pick them up before they are
  // requested by path.
  manager_->update_or_load_registry();

  for (const char* path : {"data/level.TILESET", "data/binary.tileset"}) {
    auto loaded = block_on(manager_->request<TileSet>(path).wait());
    ASSERT_TRUE(loaded) << path << ": " << loaded.error().to_string();
    EXPECT_EQ(loaded->data_ref()->pages.size(), 1u);
    EXPECT_EQ(loaded->data_ref()->colliders.at(0).name.as_str(), "Walls");
  }
  // Unreadable content and an absent file both end the wait with an error, so a caller is not left
  // waiting.
  EXPECT_FALSE(block_on(manager_->request<TileSet>("data/broken.tileset").wait()));
  EXPECT_FALSE(block_on(manager_->request<TileSet>("data/missing.tileset").wait()));

  const TileSetLoader loader(*manager_);
  EXPECT_TRUE(loader.is_native_extension("TileSet"));
  EXPECT_FALSE(loader.is_native_extension("tiles"));
  EXPECT_EQ(loader.data_type_uuid(), TileSet::kTypeUuid);
}

TEST_F(TileSetFiles, TheTextTreeOfASmallSetIsStable) {
  // An atlas page of two tiles, a property layer with a preset, a collider layer; fixed UUIDs so
  // that the tree is the same on every run.
  TileSet set;
  TileMaterial atlas(default_tile_material().resource, {16, 16});
  TileData first;
  first.colliders[testing::kWallsLayer] = TileCollider::Rectangle{};
  first.properties[testing::kSurfaceLayer] = TileSetPropertyValue::String{ImmutableString("ice")};
  atlas.tiles.insert({0, -1}, first);
  TileData second;
  second.color = Color{250, 200, 10, 255};
  atlas.tiles.insert({1, -1}, second);
  set.pages[{0, 0}] = TileSetPage{{0, 0, 0, -1}, TileSetPageSource::Atlas{std::move(atlas)}};
  set.colliders.push_back({testing::kWallsLayer, ImmutableString("Walls"), Color{200, 40, 40, 255}});
  set.properties.push_back({testing::kSurfaceLayer,
                            ImmutableString("Surface"),
                            TileSetPropertyType::String,
                            {{"lava", NamableValue::I32{3}, Color{255, 0, 0, 255}}}});

  const std::string text = written(set);
  const std::filesystem::path golden =
      torvu::test::source_dir() / "torvu-impl/tests/scene/tilemap/golden/small.tileset.txt";
  // With this variable set, the golden file is rewritten just before it is read, so such a run
  // compares the text with itself. The change then has to be checked by reading the file's
  // difference.
  if (std::getenv("TORVU_UPDATE_GOLDENS") != nullptr) std::ofstream(golden, std::ios::binary) << text;
  // Binary mode keeps line endings as they are, so the comparison is byte for byte.
  std::ifstream in(golden, std::ios::binary);
  const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, expected);

  // Both encodings read the tree back to a set that writes the same tree (materials are
  // resources of their own, so the sets are compared by what they save).
  auto from_text = read(expected);
  ASSERT_TRUE(from_text) << from_text.error();
  EXPECT_EQ(written(*from_text), expected);
  // Collider and property layers can be compared directly, unlike pages, which refer to materials.
  EXPECT_EQ(from_text->colliders, set.colliders);
  EXPECT_EQ(from_text->properties, set.properties);
  Visitor writer;
  ASSERT_TRUE(set.visit("TileSet", writer));
  Visitor binary = reread(writer);
  binary.blackboard().register_object(std::make_shared<ResourceManager>(*manager_));
  TileSet from_binary;
  ASSERT_TRUE(from_binary.visit("TileSet", binary));
  EXPECT_EQ(written(from_binary), expected);
}

// A scene whose tile map names a tile-set file: an atlas page over a material file with a PNG,
// an animation page and a collider layer, all found again through the manager after the scene
// is written and read.
TEST_F(TileSetFiles, ASceneOverATileSetFileSavesAndLoads) {
  // 32 by 16 texels of 4 bytes each hold exactly the two 16-texel tiles the atlas page defines.
  std::vector<u8> rgba(32 * 16 * 4, 255);
  auto texture =
      Texture::from_bytes(TextureKind::rectangle(32, 16), TexturePixelKind::RGBA8, std::move(rgba));
  ASSERT_TRUE(texture);
  ASSERT_TRUE(texture->save("data/atlas.png"));
  // The registry is refreshed after each saved file, because the next step requests that file by
  // path: the picture for the material, the material for the tile set, and the tile set for the
  // map.
  manager_->update_or_load_registry();
  Material material = Material::from_shader(standard_tile_shader().resource);
  material.bind("diffuseTexture", manager_->request<Texture>("data/atlas.png"));
  ASSERT_TRUE(material.save("data/atlas.material"));
  manager_->update_or_load_registry();
  // The scene embeds the map's tile data, which the fixture's manager has no constructor for.
  manager_->add_constructor<TileMapData>();

  TileSet set;
  TileMaterial atlas(manager_->request<Material>("data/atlas.material"), {16, 16});
  TileData wall;
  wall.colliders[testing::kWallsLayer] = TileCollider::Rectangle{};
  atlas.tiles.insert({0, -1}, wall);
  atlas.tiles.insert({1, -1}, TileData{});
  set.pages[{0, 0}] = TileSetPage{kA, TileSetPageSource::Atlas{std::move(atlas)}};
  add_animation(set, {1, 0}, {{{0, 0}, kA}, {{1, 0}, kB}});
  set.colliders.push_back({testing::kWallsLayer, ImmutableString("Walls"), Color{200, 40, 40, 255}});
  ASSERT_TRUE(set.save("data/level.tileset"));
  manager_->update_or_load_registry();

  Scene scene = Scene::make_new();
  const Handle<Node> handle = scene.graph.add_node(
      Node(testing::tile_map_with(manager_->request<TileSet>("data/level.tileset"), {{0, 0}, {5, -2}}, kB)));
  Visitor writer;
  ASSERT_TRUE(scene.visit(writer));
  Visitor reader = testing::with_manager(reread(writer), *manager_);
  auto context = std::make_shared<SerializationContext>();
  context->node_constructors.add<Pivot>();
  context->node_constructors.add<TileMap>();
  reader.blackboard().register_object(context);
  Scene back;
  ASSERT_TRUE(back.visit(reader)) << error_text(back.visit(reader));

  const TileMap* map = back.graph.node(handle).cast<TileMap>();
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->tiles.get()->data_ref()->get({5, -2}), kB);
  ASSERT_TRUE(map->tile_set.get());
  // Reading the scene does not wait for the tile-set file, so the test has to wait before it looks
  // at the data.
  auto loaded = block_on(map->tile_set.get()->wait());
  ASSERT_TRUE(loaded) << loaded.error().to_string();
  const auto loaded_set = loaded->data_ref();
  ASSERT_EQ(loaded_set->colliders.size(), 1u);
  EXPECT_EQ(loaded_set->colliders[0].name.as_str(), "Walls");
  const TileData* data = loaded_set->get_tile_data(TileSetLocation::of(kA));
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(
      std::holds_alternative<TileCollider::Rectangle>(data->colliders.at(testing::kWallsLayer).value));
  // The animation cache is rebuilt on loading: at frame 1, A shows B.
  EXPECT_EQ(shown(*loaded_set, kA, 1.0f / 12.0f + 0.01f), kB.debug());

  const auto* page = loaded_set->page({0, 0})->source.as<TileSetPageSource::Atlas>();
  ASSERT_NE(page, nullptr);
  // A loaded tile set does not mean that its material is ready, nor a loaded material its texture,
  // so each is waited for in turn.
  auto atlas_material = block_on(page->value.material.wait());
  ASSERT_TRUE(atlas_material) << atlas_material.error().to_string();
  const std::optional<Resource<Texture>> atlas_texture =
      atlas_material->data_ref()->texture("diffuseTexture");
  ASSERT_TRUE(atlas_texture);
  auto picture = block_on(atlas_texture->wait());
  ASSERT_TRUE(picture) << picture.error().to_string();
  // The size comes from the decoded picture, which shows that the chain of references reached the
  // PNG file.
  EXPECT_EQ(picture->data_ref()->rectangle_size(), (std::pair<u32, u32>{32, 16}));
}

}  // namespace
}  // namespace torvu::tilemap::tileset_test
