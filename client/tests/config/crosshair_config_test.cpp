/*
 * Pins down how crosshair settings and the per-weapon loadout are read from JSON, written back,
 * resolved and bounded. Most decode cases start from one text holding the required keys and append
 * further keys to it, relying on a later duplicate replacing an earlier one. Failures are compared
 * by their full message, so a change of wording breaks these tests as much as a change of
 * behaviour. The remaining tests work on the structs directly, using the gap value as a marker
 * that shows which crosshair was picked.
 */
#include "client/config/crosshair_config.hpp"

#include <cmath>
#include <functional>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "game/json.hpp"

namespace varlen::client {
namespace crosshair_config_test {

namespace json = game::json;
using game::WeaponType;

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. Bad text is
// recorded as a failure and a default Value goes back, so the caller carries on.
json::Value parse(std::string_view text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v ? *v : json::Value();
}

// The 17 required keys with their default values, as an object body.
constexpr std::string_view kRequiredKeys =
    R"("color": [0, 240, 255, 255], "outline": true, "outline_thickness": 1.0, "plus": true, "x": false,
       "dot": true, "ring": false, "hide_top_arm": false, "arm_length": 5.0, "arm_thickness": 2.0, "gap": 3.0,
       "dot_size": 2.0, "ring_radius": 16.0, "ring_thickness": 1.5, "dynamic": "Static", "expand_max": 10.0,
       "expand_decay": 0.25)";

// Extra keys go after the required ones, so repeating a key overrides its default: with "gap": -10
// the text holds gap twice, 3.0 and then -10, and the decoder keeps -10. The tripled braces in the
// format are one literal brace around a placeholder.
std::string crosshair_with(std::string_view extra) {
  return extra.empty() ? fmt::format("{{{}}}", kRequiredKeys)
                       : fmt::format("{{{}, {}}}", kRequiredKeys, extra);
}

TEST(CrosshairConfig, ObjectFormDecodesWithTheTailOptionalAndNoRangeCheck) {
  struct Case {
    std::string text;
    std::function<void(const CrosshairConfig&)> check;
  };
  const Case cases[] = {
      {crosshair_with(""), [](const CrosshairConfig& c) { EXPECT_EQ(c, CrosshairConfig{}); }},
      {crosshair_with(R"("gap": -10, "arm_length": 500, "dot_size": 1e30)"),
       [](const CrosshairConfig& c) {
         // These values lie far outside what the editor offers, yet decoding keeps them as they
         // are. Limits are applied separately, by bounded_to_editor_ranges.
         EXPECT_EQ(c.gap, -10.0f);
         EXPECT_EQ(c.arm_length, 500.0f);
         EXPECT_EQ(c.dot_size, 1e30f);
       }},
      {crosshair_with(R"("dynamic": "ExpandAll", "spread_ring": false, "Color": 7, "unknown": {"a": [1]})"),
       [](const CrosshairConfig& c) {
         // The text also holds "Color": 7, which would be the wrong type for a colour. Keys are
         // matched by exact case, so it counts as unknown and is skipped like the nested object.
         EXPECT_EQ(c.dynamic, DynamicMode::ExpandAll);
         EXPECT_EQ(static_cast<int>(c.dynamic), 3);
         EXPECT_FALSE(c.spread_ring);
       }},
      {crosshair_with(R"("dynamic": {"ExpandAll": null})"),
       [](const CrosshairConfig& c) { EXPECT_EQ(c.dynamic, DynamicMode::ExpandAll); }},
      {crosshair_with(R"("color": [255, 0, 0, 255], "color": [1, 2, 3, 4])"),
       [](const CrosshairConfig& c) {
         // The key occurs three times here, once in the required body and twice in the extra text;
         // the last one wins.
         EXPECT_EQ(c.color, (Rgba{1, 2, 3, 4}));
       }},
  };
  for (const Case& c : cases) {
    auto decoded = crosshair_config_from_json(parse(c.text));
    // ASSERT stops the test here, because the next line dereferences the result.
    ASSERT_TRUE(decoded.has_value()) << c.text << ": " << decoded.error().message;
    c.check(*decoded);
  }
}

// Apart from the first and last cases, the bad value follows a valid one for the same key. The
// earlier good value does not rescue the decode.
TEST(CrosshairConfig, BadValuesFailTheWholeDecode) {
  struct Case {
    std::string text;
    std::string error;
  };
  std::string without_dynamic = crosshair_with("");
  // The 20 characters are the key, the colon, the space, the value and the comma: 9 + 1 + 1 + 8 +
  // 1. Taking the comma along keeps the rest valid JSON.
  without_dynamic.replace(without_dynamic.find(R"("dynamic": "Static",)"), 20, "");
  const Case cases[] = {
      {without_dynamic, "missing field `dynamic`"},
      {crosshair_with(R"("dynamic": "expandall")"),
       "unknown variant `expandall`, expected one of `Static`, `ExpandOnFire`, `ExpandOnMove`, `ExpandAll`"},
      {crosshair_with(R"("dynamic": "Off")"),
       "unknown variant `Off`, expected one of `Static`, `ExpandOnFire`, `ExpandOnMove`, `ExpandAll`"},
      {crosshair_with(R"("dynamic": {"ExpandAll": 1})"), "invalid type: integer `1`, expected unit variant"},
      {crosshair_with(R"("dynamic": 3)"), "invalid type: integer `3`, expected enum DynamicMode"},
      {crosshair_with(R"("color": [255, 0, 0])"), "invalid length 3, expected an array of length 4"},
      {crosshair_with(R"("color": [255, 0, 0, 256])"), "invalid value: integer `256`, expected u8"},
      {crosshair_with(R"("outline": 1)"), "invalid type: integer `1`, expected a boolean"},
      {crosshair_with(R"("gap": null)"), "invalid type: null, expected f32"},
      {R"("big")", "invalid type: string \"big\", expected struct CrosshairConfig"},
  };
  for (const Case& c : cases) {
    auto decoded = crosshair_config_from_json(parse(c.text));
    ASSERT_FALSE(decoded.has_value()) << c.text;
    EXPECT_EQ(decoded.error().message, c.error) << c.text;
  }
}

// The array form is positional. Its values are taken from the written object, so this test also
// relies on to_json emitting the fields in the order the decoder reads them.
TEST(CrosshairConfig, ArrayFormTakes17To22Values) {
  json::Array all;
  const json::Value written = to_json(CrosshairConfig{});
  for (const json::Member& m : written.as_object()) all.push_back(m.second);
  ASSERT_EQ(all.size(), kCrosshairConfigFields);
  for (usize length = 16; length <= 23; ++length) {
    // At length 23 the slice is capped at the 22 available values, and the next line adds one
    // surplus element.
    json::Array items(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(length, all.size())));
    if (length == 23) items.push_back(json::Value::boolean(true));
    auto decoded = crosshair_config_from_json(json::Value::array(items));
    if (length < 17) {
      // Sixteen values stop just before expand_decay, the last required field. The message still
      // names all 22 elements, not the minimum of 17.
      ASSERT_FALSE(decoded.has_value());
      EXPECT_EQ(decoded.error().message,
                "invalid length 16, expected struct CrosshairConfig with 22 elements");
    } else if (length > 22) {
      ASSERT_FALSE(decoded.has_value());
      EXPECT_EQ(decoded.error().message, "invalid length 23, expected fewer elements in array");
    } else {
      ASSERT_TRUE(decoded.has_value()) << length << ": " << decoded.error().message;
      // The fields after the seventeenth fall back to their defaults, so the shorter arrays also
      // equal a default configuration.
      EXPECT_EQ(*decoded, CrosshairConfig{}) << length;
    }
  }
}

// A case holds either an expected error or a check function. Where error is set, check is nullptr
// and must not be called.
TEST(CrosshairLoadout, OverridesSavedListAndWrittenForm) {
  const std::string crosshair = crosshair_with("");
  struct Case {
    std::string text;
    std::optional<std::string> error;
    std::function<void(const CrosshairLoadout&)> check;
  };
  // Doubled braces are literal ones for fmt, and {0} is reused wherever the same crosshair is
  // needed. The two-element array is expected to report length 5, not 2: the weapon slots may be
  // left out, and 5 is the zero-based position of saved, which may not.
  const Case cases[] = {
      {fmt::format(R"({{"default": {0}, "rifle": null, "saved": []}})", crosshair), std::nullopt,
       [](const CrosshairLoadout& l) { EXPECT_EQ(l, CrosshairLoadout{}); }},
      {fmt::format(R"({{"default": {0}, "pistol": {0}, "saved": [["a", {0}], ["a", {1}]]}})", crosshair,
                   crosshair_with(R"("gap": 7)")),
       std::nullopt,
       [](const CrosshairLoadout& l) {
         EXPECT_TRUE(l.pistol.has_value());
         ASSERT_EQ(l.saved.size(), 2u);
         // Saved names need not be unique. Both entries called "a" survive in their order, the
         // second with its own gap of 7.
         EXPECT_EQ(l.saved[0].first, "a");
         EXPECT_EQ(l.saved[1].second.gap, 7.0f);
       }},
      {fmt::format(R"([{0}, null, null, null, {0}, []])", crosshair), std::nullopt,
       [](const CrosshairLoadout& l) { EXPECT_TRUE(l.knife.has_value()); }},
      {fmt::format(R"({{"default": {0}}})", crosshair), "missing field `saved`", nullptr},
      {R"({"saved": []})", "missing field `default`", nullptr},
      {fmt::format(R"({{"default": {0}, "saved": [["only a name"]]}})", crosshair),
       "invalid length 1, expected a tuple of size 2", nullptr},
      {fmt::format(R"({{"default": {0}, "saved": [["n", {0}, 3]]}})", crosshair),
       "invalid length 3, expected fewer elements in array", nullptr},
      {fmt::format(R"([{0}, null, null, null, null, [], 1])", crosshair),
       "invalid length 7, expected fewer elements in array", nullptr},
      {fmt::format(R"([{0}, null])", crosshair),
       "invalid length 5, expected struct CrosshairLoadout with 6 elements", nullptr},
      {"7", "invalid type: integer `7`, expected struct CrosshairLoadout", nullptr},
  };
  for (const Case& c : cases) {
    auto decoded = crosshair_loadout_from_json(parse(c.text));
    // Exactly one of value and error must be present; ASSERT guards the access to either side
    // below.
    ASSERT_EQ(decoded.has_value(), !c.error.has_value()) << c.text;
    if (c.error) {
      EXPECT_EQ(decoded.error().message, *c.error);
    } else {
      c.check(*decoded);
    }
  }

  const json::Value written = to_json(CrosshairLoadout{});
  std::vector<std::string> keys;
  for (const json::Member& m : written.as_object()) keys.push_back(m.first);
  EXPECT_EQ(keys, (std::vector<std::string>{"default", "rifle", "pistol", "sniper", "knife", "saved"}));
  // Unset weapon slots are written as explicit nulls, while reading accepts both a null and an
  // absent key.
  EXPECT_NE(written.dump().find(R"("rifle":null,"pistol":null,"sniper":null,"knife":null,"saved":[])"),
            std::string::npos);
  // The whole text is compared, so key order and number style count as well: a float keeps its
  // decimal point, as in 1.0, and colour bytes have none.
  EXPECT_EQ(
      to_json(CrosshairConfig{}).dump(),
      R"({"color":[0,240,255,255],"outline":true,"outline_thickness":1.0,"plus":true,"x":false,"dot":true,)"
      R"("ring":false,"hide_top_arm":false,"arm_length":5.0,"arm_thickness":2.0,"gap":3.0,"dot_size":2.0,)"
      R"("ring_radius":16.0,"ring_thickness":1.5,"dynamic":"Static","expand_max":10.0,"expand_decay":0.25,)"
      R"("spread_ring":true,"spread_ring_color":[255,255,255,255],"spread_ring_thickness":2.0,)"
      R"("spread_ring_fade_in":0.0,"center_fade_on_move":0.0})");
}

TEST(CrosshairLoadout, EffectiveCrosshairForEveryWeaponType) {
  CrosshairLoadout only_pistol;
  only_pistol.pistol = CrosshairConfig{};
  only_pistol.pistol->gap = 1.0f;
  CrosshairLoadout all = only_pistol;
  all.knife = CrosshairConfig{};
  all.knife->gap = 2.0f;
  all.rifle = CrosshairConfig{};
  all.rifle->gap = 4.0f;
  all.sniper = CrosshairConfig{};
  all.sniper->gap = 5.0f;
  // The default gap is 3.0, which is why the slots above use 1, 2, 4 and 5: a fallback to the
  // default cannot be confused with an override.
  const f32 d = CrosshairConfig{}.gap;
  struct Case {
    WeaponType weapon;
    f32 with_pistol_only;
    f32 with_all;
  };
  // BigPistol shares the pistol slot. SMG, Shotgun, the grenades and the bomb have no slot of
  // their own and stay on the default even when every override is set.
  const Case cases[] = {
      {WeaponType::Knife, d, 2.0f},  {WeaponType::Pistol, 1.0f, 1.0f}, {WeaponType::BigPistol, 1.0f, 1.0f},
      {WeaponType::SMG, d, d},       {WeaponType::Shotgun, d, d},      {WeaponType::Rifle, d, 4.0f},
      {WeaponType::Sniper, d, 5.0f}, {WeaponType::Flashbang, d, d},    {WeaponType::Smoke, d, d},
      {WeaponType::Molotov, d, d},   {WeaponType::HE, d, d},           {WeaponType::Bomb, d, d},
  };
  // A weapon type added to the game stops compilation here until it gets a row.
  static_assert(std::size(cases) == game::kWeaponTypeCount);
  for (const Case& c : cases) {
    EXPECT_EQ(only_pistol.effective_for_weapon(c.weapon).gap, c.with_pistol_only)
        << weapon_type_name(c.weapon);
    EXPECT_EQ(all.effective_for_weapon(c.weapon).gap, c.with_all) << weapon_type_name(c.weapon);
  }
  EXPECT_EQ(all.effective(CrosshairSlot::Default).gap, d);
  EXPECT_EQ(only_pistol.effective(CrosshairSlot::Sniper).gap, d);
}

TEST(CrosshairLoadout, EditingAWeaponSlotStartsFromTheDefault) {
  CrosshairLoadout loadout;
  loadout.default_.gap = 9.0f;
  // Editing an unset slot fills it with a copy of the default and returns a reference into the
  // loadout. The write below therefore reaches loadout.rifle but leaves default_ at 9.
  CrosshairConfig& rifle = loadout.edit(CrosshairSlot::Rifle);
  EXPECT_EQ(rifle.gap, 9.0f);
  rifle.gap = 1.0f;
  EXPECT_EQ(loadout.rifle->gap, 1.0f);
  EXPECT_EQ(loadout.default_.gap, 9.0f);
  // The default slot has nothing to copy from, so the reference is to default_ itself.
  EXPECT_EQ(&loadout.edit(CrosshairSlot::Default), &loadout.default_);
}

TEST(CrosshairEditorRanges, ThePictureBoundsItsCopy) {
  CrosshairConfig wild;
  wild.arm_length = 1e30f;
  wild.gap = -50.0f;
  wild.dot_size = NAN;
  wild.spread_ring_fade_in = 0.4f;
  wild.ring_radius = -INFINITY;
  const CrosshairConfig bounded = bounded_to_editor_ranges(wild);
  // Finite values are clamped to the nearer bound: 1e30 becomes 30 and -50 becomes -10. Values
  // that are not finite take the default instead, so a ring radius of minus infinity gives 16
  // rather than the lower bound.
  EXPECT_EQ(bounded.arm_length, 30.0f);
  EXPECT_EQ(bounded.gap, -10.0f);
  EXPECT_EQ(bounded.dot_size, 2.0f) << "the built-in value";
  EXPECT_EQ(bounded.spread_ring_fade_in, 0.4f);
  EXPECT_EQ(bounded.ring_radius, 16.0f);
  // The defaults must lie inside their ranges, or bounding would alter an untouched crosshair.
  EXPECT_EQ(bounded_to_editor_ranges(CrosshairConfig{}), CrosshairConfig{});
  for (const CrosshairRange& r : kCrosshairEditorRanges) {
    EXPECT_LT(r.min, r.max) << r.key;
    // Ties the range table to the JSON names: renaming a field in one place alone fails here.
    EXPECT_NE(to_json(CrosshairConfig{}).find(r.key), nullptr) << r.key;
  }
}

}  // namespace crosshair_config_test
}  // namespace varlen::client
