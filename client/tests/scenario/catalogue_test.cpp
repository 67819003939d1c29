#include "client/scenario/catalogue_text.hpp"
#include "client/scenario/scenario_frames.hpp"
#include "client/scenario/test_scenarios.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/weapon/inventory.hpp"
#include "torvu-test/source_dir.hpp"

namespace varlen::client {
namespace catalogue_test {

namespace fs = std::filesystem;

// The modules whose every record is held in a golden file of the module's name.
constexpr std::string_view kCatalogueModules[] = {"movement", "netcode", "match_flow", "misc",   "audio",
                                                  "anim",     "render",  "ragdoll",    "bomb",   "ui"};
constexpr game::usize kCatalogueRecords = 182;

struct GoldenRecord {
  std::string name;
  std::string text;  // "scenario" to "end", each line ending in '\n'
  Padding padding;
  game::usize line = 0;
};

// The records of one golden file, in file order; anything outside a record is a comment.
std::vector<GoldenRecord> read_golden(const fs::path& path) {
  std::ifstream in(path);
  std::vector<GoldenRecord> records;
  std::string line;
  game::usize number = 0;
  bool inside = false;
  while (std::getline(in, line)) {
    ++number;
    if (!inside) {
      if (!line.starts_with("scenario ")) continue;
      records.push_back({line.substr(9), "", std::nullopt, number});
      inside = true;
    }
    GoldenRecord& record = records.back();
    record.text += line + "\n";
    if (line == "padding start" || line.starts_with("padding start ")) record.padding = PadAt::Start;
    if (line == "padding end" || line.starts_with("padding end ")) record.padding = PadAt::End;
    if (line == "end") inside = false;
  }
  return records;
}

const ScenarioFamily* family_named(std::string_view module) {
  const auto families = scenario_families();
  const auto it = std::ranges::find(families, module, &ScenarioFamily::module);
  return it == families.end() ? nullptr : &*it;
}

// The first line where two texts part, for a readable failure.
std::string first_difference(const std::string& want, const std::string& got) {
  std::istringstream a(want), b(got);
  std::string la, lb;
  for (int n = 1;; ++n) {
    const bool ha = static_cast<bool>(std::getline(a, la));
    const bool hb = static_cast<bool>(std::getline(b, lb));
    if (!ha && !hb) return "no difference";
    if (!ha || !hb || la != lb)
      return fmt::format("line {}:\n  golden: {}\n  record: {}", n, ha ? la : "<none>", hb ? lb : "<none>");
  }
}

std::map<std::string, std::vector<GoldenRecord>> golden_files() {
  std::map<std::string, std::vector<GoldenRecord>> files;
  for (const fs::directory_entry& entry :
       fs::directory_iterator(torvu::test::source_dir() / "client/tests/scenario/data/catalogue"))
    if (entry.path().extension() == ".txt") files[entry.path().stem().string()] = read_golden(entry.path());
  return files;
}

// Every golden record is its built record, byte for byte, in the module's order, and every
// builder of a catalogue module has its golden record.
TEST(ScenarioCatalogue, EveryRecordIsItsGoldenText) {
  const auto files = golden_files();
  game::usize records = 0;
  for (const auto& [module, golden] : files) {
    SCOPED_TRACE(module);
    EXPECT_NE(std::ranges::find(kCatalogueModules, module), std::end(kCatalogueModules)) << "not a catalogue module";
    const ScenarioFamily* family = family_named(module);
    ASSERT_NE(family, nullptr) << "no family of builders";
    const auto builders = family->builders();
    std::vector<std::string_view> built_names, golden_names;
    for (const NamedBuilder& b : builders) built_names.push_back(b.name);
    for (const GoldenRecord& g : golden) golden_names.emplace_back(g.name);
    EXPECT_EQ(golden_names, built_names);
    for (const GoldenRecord& g : golden) {
      const auto builder = std::ranges::find(builders, g.name, &NamedBuilder::name);
      if (builder == builders.end()) continue;
      const TestScenario built = builder->build();
      const std::string text = catalogue_text(built, g.padding);
      EXPECT_EQ(text, g.text) << module << ".txt:" << g.line << " " << first_difference(g.text, text);
      // The registry's row builds the same record.
      const std::optional<TestScenario> registered = find_scenario(g.name);
      ASSERT_TRUE(registered) << g.name;
      EXPECT_EQ(catalogue_text(*registered, g.padding), text) << g.name;
      ++records;
    }
  }
  for (const std::string_view module : kCatalogueModules)
    if (const ScenarioFamily* family = family_named(module); family && !family->builders().empty()) {
      EXPECT_TRUE(files.contains(std::string(module))) << module << " has builders and no golden file";
    }
  // Once every module is written, the catalogue is whole.
  const bool whole = std::ranges::all_of(kCatalogueModules, [&](std::string_view m) { return files.contains(std::string(m)); });
  if (whole) {
    EXPECT_EQ(records, kCatalogueRecords);
  }
}

// Every scripted record reaches the floor; a padded one by exactly one idle frame at the end it
// names, which makes up the ticks its script lacks and no more.
TEST(ScenarioCatalogue, ShortScriptsArePaddedToTheFloorAtTheirNamedEnd) {
  for (const auto& [module, golden] : golden_files()) {
    for (const GoldenRecord& g : golden) {
      SCOPED_TRACE(module + "/" + g.name);
      const std::optional<TestScenario> built = find_scenario(g.name);
      ASSERT_TRUE(built);
      if (built->is_bot) {
        EXPECT_FALSE(g.padding);
        continue;
      }
      const u32 ticks = built->duration_ticks().value_or(0);
      EXPECT_GE(ticks, kMinScenarioTicks);
      if (!g.padding) continue;
      ASSERT_FALSE(built->frames.empty());
      const test_input::InputFrame& pad = *g.padding == PadAt::Start ? built->frames.front() : built->frames.back();
      EXPECT_EQ(frame_text(pad), fmt::format("{} idle", pad.duration_ticks)) << "the padding holds nothing";
      EXPECT_EQ(ticks, kMinScenarioTicks) << "the padding brings the script to the floor, no further";
      EXPECT_LT(ticks - pad.duration_ticks, kMinScenarioTicks) << "only a short script is padded";
    }
  }
}

TEST(ScenarioCatalogue, PaddingAddsOneIdleFrameOnlyBelowTheFloor) {
  struct Case {
    const char* what;
    Frames frames;
    PadAt at;
    Frames want;
  };
  const Frames walk = {t(441).fwd().frame(), t(144).frame()};
  const Case cases[] = {
      {"short, at the end", walk, PadAt::End, {t(441).fwd().frame(), t(144).frame(), t(1335).frame()}},
      {"short, at the start", walk, PadAt::Start, {t(1335).frame(), t(441).fwd().frame(), t(144).frame()}},
      {"empty", {}, PadAt::End, {t(1920).frame()}},
      {"at the floor", {t(1920).fwd().frame()}, PadAt::Start, {t(1920).fwd().frame()}},
      {"above it", {t(1919).frame(), t(2).frame()}, PadAt::End, {t(1919).frame(), t(2).frame()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Frames got = pad_to_floor(c.frames, c.at);
    ASSERT_EQ(got.size(), c.want.size());
    for (game::usize i = 0; i < got.size(); ++i) EXPECT_EQ(frame_text(got[i]), frame_text(c.want[i])) << i;
  }
}

// The heavy loadout's purchases, carried with the knife and the spawn pistol, slow the player by
// the factor its scenarios' thresholds are built on.
TEST(ScenarioCatalogue, TheHeavyLoadoutWeighsItsFactor) {
  game::WeaponInventory carried;
  carried.pistol = game::Weapon::full(game::WeaponType::Pistol);
  game::usize purchases = 0;
  for (const test_input::InputFrame& frame : heavy_loadout_buy_frames()) {
    if (!frame.input.buy_weapon) continue;
    ++purchases;
    switch (*frame.input.buy_weapon) {
      case buy_slot::Sniper: carried.primary = game::Weapon::full(game::WeaponType::Sniper); break;
      case buy_slot::Flashbang: carried.utility.push_back(game::Weapon::full(game::WeaponType::Flashbang)); break;
      case buy_slot::HE: carried.utility.push_back(game::Weapon::full(game::WeaponType::HE)); break;
      case buy_slot::Smoke: carried.utility.push_back(game::Weapon::full(game::WeaponType::Smoke)); break;
      default: ADD_FAILURE() << "buys " << int(*frame.input.buy_weapon);
    }
  }
  EXPECT_EQ(purchases, 10u);
  EXPECT_EQ(carried.utility.size(), 9u);
  EXPECT_FLOAT_EQ(carried.carried_weight_kg(), 10.68f);
  // The kilograms add up in single precision: the factor lands within one step of 0.8064.
  const auto ulps = [](f32 a, f32 b) {
    return std::abs(static_cast<long>(std::bit_cast<u32>(a)) - static_cast<long>(std::bit_cast<u32>(b)));
  };
  EXPECT_LE(ulps(carried.weight_speed_multiplier(), 0.8064f), 1) << hex_float(carried.weight_speed_multiplier());
  EXPECT_EQ(exact_float(0.9f * 6.0f * 0.8064f), "4.35456/" + hex_float(4.35456f));
}

// The ramp opening takes any number; one that names nothing on sale buys nothing, whatever its low
// byte would name.
TEST(ScenarioCatalogue, TheRampOpeningBuysOnlyANumberOnSale) {
  const std::pair<u32, std::optional<game::u8>> cases[] = {
      {8, 8}, {2, 2}, {10, 10}, {1, std::nullopt}, {0, std::nullopt}, {11, std::nullopt}, {256 + 8, std::nullopt},
      {0xFFFF'FFFFu, std::nullopt}};
  for (const auto& [number, bought] : cases) {
    const Frames ramp = ramp_setup_frames(number);
    ASSERT_EQ(ramp.size(), 7u);
    EXPECT_EQ(ramp[2].input.buy_weapon, bought) << number;
    EXPECT_EQ(ramp[2].duration_ticks, 19u);
  }
}

TEST(ScenarioCatalogue, NumbersPrintBitForBit) {
  const std::pair<f32, std::string_view> cases[] = {
      {0.9f * 6.0f, "5.3999996/0x1.599998p+2"},
      {1.1f * 6.0f, "6.6000004/0x1.a66668p+2"},
      {6.0f, "6/0x1.8p+2"},
      {0.0f, "0/0x0p+0"},
      {-1570.7963f, "-1570.7963/-0x1.88b2f6p+10"},
      {1.0f, "1/0x1p+0"},
      {0.5f, "0.5/0x1p-1"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(exact_float(value), text);
  EXPECT_EQ(frame_text(t(19).wait_play().frame()), "19 [wait playing]");
  EXPECT_EQ(frame_text(t(1).back().right().turn(15.0f, 0.0f).frame()), "1 backward right look 15/0x1.ep+3 0/0x0p+0");
  EXPECT_EQ(frame_text(t(192).team(game::Team::Blue).chat("a \"b\"\n").ready().frame()),
            "192 [team Blue] [ready true] [chat \"a \\\"b\\\"\\n\"]");
  EXPECT_EQ(assertion_text(assertion::AtPosition{{-34.58f, 0.0f, -0.42f}, 2.0f}),
            "AtPosition (-34.58/-0x1.14a3d8p+5,0/0x0p+0,-0.42/-0x1.ae147ap-2) 2/0x1p+1");
  EXPECT_EQ(assertion_text(assertion::FinalSpeed{0.0f, 0.5f}), "FinalSpeed 0/0x0p+0 0.5/0x1p-1");
  EXPECT_EQ(assertion_text(assertion::TeamIs{game::Team::Red}), "TeamIs Red");
  EXPECT_EQ(assertion_text(assertion::Connected{}), "Connected");
}

}  // namespace catalogue_test
}  // namespace varlen::client
