/*
 * Pins down how client settings become JSON text and come back, and the rules that change a
 * settings record in memory. The tests start from a default record, bend one part of it, and
 * compare either the decoded record or the exact error message. Two helpers carry most of this:
 * one builds the default object with a single member changed, the other turns a decode into a
 * string that can be compared. The later tests call the record's own methods in sequence, so each
 * expectation there depends on the state left by the calls before it.
 */
#include "client/config/settings.hpp"

#include <cmath>
#include <functional>
#include <regex>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "config_test_support.hpp"
#include "game/json.hpp"
#include "torvu-test/source_dir.hpp"

namespace varlen::client {
namespace settings_page_test {

namespace json = game::json;

// A text that does not parse marks the test as failed but does not stop it: the caller gets a
// default json::Value and goes on, with the offending text in the failure message.
json::Value parse(std::string_view text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v ? *v : json::Value();
}

// The default record's members, with one key replaced, removed or added.
json::Value default_object_with(std::string_view key, std::optional<json::Value> value) {
  json::Value object = to_json(GameSettings::make_default());
  json::Object& members = object.as_object_mut();
  const auto it =
      std::find_if(members.begin(), members.end(), [&](const json::Member& m) { return m.first == key; });
  // A key that is not there yet goes to the end of the object, while an existing one is replaced
  // in place. The tests on key order and repeated keys rely on that difference. Removing a key
  // that is absent changes nothing.
  if (it == members.end()) {
    if (value) members.emplace_back(std::string(key), *value);
  } else if (value) {
    it->second = *value;
  } else {
    members.erase(it);
  }
  return object;
}

// Success gives the marker "<decoded>" instead of an empty string, so a table can compare one
// string for both outcomes and a failure shows which of them happened.
std::string decode_error(const json::Value& value) {
  auto decoded = settings_from_json(value);
  return decoded ? "<decoded>" : decoded.error().message;
}

TEST(SettingsRecord, DefaultEncodingIsTheGoldenText) {
  const GameSettings settings = GameSettings::make_default();
  std::string golden =
      config_test::read_file(torvu::test::source_dir() / "client/tests/config/golden/default_settings.json");
  const ServerEntry favourite = GameSettings::default_favorite_server();
  // The counts 9, 6 and 4 are the lengths of the three placeholders and must change along with
  // them. If a placeholder is absent from the golden file, find gives npos and replace throws
  // std::out_of_range. The id has to be filled in at run time because each default record gets a
  // new one.
  golden.replace(golden.find("@ADDRESS@"), 9, favourite.address);
  golden.replace(golden.find("@NAME@"), 6, *favourite.name);
  golden.replace(golden.find("@ID@"), 4, settings.client_id);
  EXPECT_EQ(settings_file_text(settings), golden);
  EXPECT_EQ(to_json(settings).as_object().size(), kSettingsFieldCount);
  EXPECT_EQ(favourite, (ServerEntry{VARLEN_DEFAULT_FAVORITE_ADDRESS, VARLEN_DEFAULT_FAVORITE_NAME}));

  auto decoded = settings_from_json(parse(golden));
  ASSERT_TRUE(decoded.has_value()) << decoded.error().message;
  // Decoding the golden text closes the circle: the equality covers the client id as well, since
  // it was written into the text above.
  EXPECT_EQ(*decoded, settings);
}

TEST(SettingsRecord, DefaultsDifferOnlyInAFreshClientId) {
  GameSettings a = GameSettings::make_default();
  GameSettings b = GameSettings::make_default();
  EXPECT_NE(a.client_id, b.client_id);
  const std::regex form("[0-9a-f]{16}-[0-9a-f]{16}");
  for (const std::string& id : {a.client_id, b.client_id, generate_client_id()}) {
    EXPECT_TRUE(std::regex_match(id, form)) << id;
    EXPECT_TRUE(GameSettings::is_valid_client_id(id));
  }
  // With the id copied across, the two records must compare equal, which shows that no other
  // compared field varies between two default records.
  b.client_id = a.client_id;
  EXPECT_EQ(a, b);
  // The debug text must not carry the id itself, only the hidden marker, so both the absence and
  // the marker are checked.
  EXPECT_EQ(a.debug().find(a.client_id), std::string::npos);
  EXPECT_NE(a.debug().find("client_id: <hidden>"), std::string::npos);
  EXPECT_TRUE(
      a.debug().starts_with("GameSettings { mouse_sensitivity: 2.0, mouse_dpi: 800, invert_y: false, "))
      << a.debug();
}

TEST(SettingsRecord, TheNineRequiredKeysAloneDecodeWithTheAbsentKeyValues) {
  json::Object members;
  const json::Value defaults = to_json(GameSettings::make_default());
  // The outer loop runs over the encoded defaults, so the nine members keep the record's order
  // whatever order the key list has. The first is mouse_sensitivity, whose default is 2.0, and so
  // the integer 2 put there still compares equal.
  for (const json::Member& m : defaults.as_object())
    for (std::string_view key : {"mouse_sensitivity", "invert_y", "fov", "resolution", "master_volume",
                                 "crosshair", "player_name", "recent_servers", "favorite_servers"})
      if (m.first == key) members.push_back(m);
  members[0].second = json::Value::unsigned_integer(2);  // an integer reads as a float
  auto decoded = settings_from_json(json::Value::object(members));
  ASSERT_TRUE(decoded.has_value()) << decoded.error().message;
  GameSettings expected = GameSettings::make_default();
  // An absent key does not simply take the value from make_default. Windowed mode and automatic
  // voice level are set by hand here because those are the values a missing key decodes to.
  expected.window_mode = WindowMode::Windowed;
  expected.voice_auto_level = true;
  // The id was not among the nine keys, so decoding generated one. It cannot be predicted and is
  // copied over before the comparison, then checked for form on its own.
  expected.client_id = decoded->client_id;
  EXPECT_EQ(*decoded, expected);
  EXPECT_TRUE(GameSettings::is_valid_client_id(decoded->client_id));
  EXPECT_EQ(decoded->key_net_overlay, "F4");
  EXPECT_EQ(decoded->key_area_overlay, "F3");
}

TEST(SettingsRecord, FieldValuesAreCheckedByKind) {
  struct Case {
    std::string_view key;
    std::optional<std::string_view> value;  // none: the key removed
    std::string error;                      // empty: decodes
  };
  // Each row changes one member of an otherwise good record. Numbers are judged by how they are
  // written, so 800.0 is refused for a u32 although it is whole, and 4294967295 is the largest
  // value that passes. Too many elements and too few give different messages. Unknown keys are
  // ignored whatever they hold, and "Fov" counts as unknown because keys are case sensitive.
  const Case cases[] = {
      {"master_volume", std::nullopt, "missing field `master_volume`"},
      {"mouse_dpi", "800.5", "invalid type: floating point `800.5`, expected u32"},
      {"mouse_dpi", "800.0", "invalid type: floating point `800.0`, expected u32"},
      {"mouse_dpi", "-1", "invalid value: integer `-1`, expected u32"},
      {"fps_cap", "4294967295", ""},
      {"fps_cap", "4294967296", "invalid value: integer `4294967296`, expected u32"},
      {"resolution", "[1920, 1080, 60]", "invalid length 3, expected fewer elements in array"},
      {"resolution", "{\"w\": 1}", "invalid type: map, expected a tuple of size 2"},
      {"ally_outline_color", "[60, 256, 60]", "invalid value: integer `256`, expected u8"},
      {"area_color", "[255, 220, 60]", "invalid length 3, expected an array of length 4"},
      {"monitor_index", "null", ""},
      {"monitor_index", "2", ""},
      {"voice_input_device", "null", ""},
      {"audio_output_device", "\"alsa_output.x\"", ""},
      {"hud_scale", "null", "invalid type: null, expected f32"},
      {"invert_y", "null", "invalid type: null, expected a boolean"},
      {"key_jump", "32", "invalid type: integer `32`, expected a string"},
      {"window_mode", "\"windowed\"",
       "unknown variant `windowed`, expected one of `Windowed`, `Borderless`, `Exclusive`"},
      {"window_mode", "\"BORDERLESS\"",
       "unknown variant `BORDERLESS`, expected one of `Windowed`, `Borderless`, `Exclusive`"},
      {"window_mode", "\"Windowed\"", ""},
      {"vsync", "1", "invalid type: integer `1`, expected enum VsyncMode"},
      {"home_rank_mode", "\"Casual\"", ""},
      {"Fov", "\"wide\"", ""},
      {"colour_blind", "{\"deep\": [1, {\"x\": null}]}", ""},
      {"recent_servers", "[{\"name\": \"Home\"}]", "missing field `address`"},
      {"recent_servers", "[{\"address\": \"a:1\", \"name\": 5}]",
       "invalid type: integer `5`, expected a string"},
      {"favorite_servers", "[\"a:1\"]", "invalid type: string \"a:1\", expected struct ServerEntry"},
      {"voice_player_overrides", "{\"0123456789abcdef\": \"loud\"}",
       "invalid type: string \"loud\", expected struct PlayerVoiceOverride"},
      {"voice_player_overrides", "[]", "invalid type: sequence, expected a map"},
      {"kick_list", "\"0123456789abcdef\"", "invalid type: string \"0123456789abcdef\", expected a sequence"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} = {}", c.key, c.value.value_or("<removed>")));
    // No value removes the key, while the text "null" keeps the key with a null in it. The two
    // differ: a removed master_volume is a missing field, a null hud_scale is a wrong type, and a
    // null monitor_index is accepted.
    const json::Value object =
        default_object_with(c.key, c.value ? std::optional(parse(*c.value)) : std::nullopt);
    const std::string error = decode_error(object);
    EXPECT_EQ(error, c.error.empty() ? "<decoded>" : c.error);
  }

  // Missing fov and player_name: the first in declaration order is named.
  json::Value both = default_object_with("fov", std::nullopt);
  std::erase_if(both.as_object_mut(), [](const json::Member& m) { return m.first == "player_name"; });
  EXPECT_EQ(decode_error(both), "missing field `fov`");
  // The first bad value in key order is the one reported.
  json::Value two_bad = default_object_with("vsync", parse("1"));
  // The bad fov is added after vsync, so going by position would report vsync. The fov message
  // shows that members are visited in sorted key order.
  two_bad.as_object_mut().emplace_back("fov", json::Value::string("wide"));
  EXPECT_EQ(decode_error(two_bad), "invalid type: string \"wide\", expected f32");
  // Repeated keys: the last one counts.
  json::Value repeated = default_object_with("fov", parse("\"wide\""));
  // The earlier fov holds the string "wide", which would fail if it were converted. Decoding
  // succeeds with 75.0, so a value that a later one overrides is never checked for its type.
  repeated.as_object_mut().emplace_back("fov", json::Value::floating(75.0));
  auto decoded = settings_from_json(repeated);
  ASSERT_TRUE(decoded.has_value()) << decoded.error().message;
  EXPECT_EQ(decoded->fov.value, 75.0f);
}

// The file text is written without building the value: it must be the value's own pretty text.
TEST(SettingsRecord, FileTextOfAFilledRecordIsItsValuesText) {
  GameSettings settings = GameSettings::make_default();
  settings.monitor_index = 2;
  // The record is filled with the cases where a hand-written text could drift from the value's
  // own: a float that is not finite, a name with quotes, control characters and a non-ASCII
  // letter, set and unset optionals, an empty list and maps with several entries.
  settings.hud_scale = NAN;
  settings.player_name = "Q \"uote\"\n\t\x7f é";
  settings.voice_input_device = "alsa_input.usb";
  settings.window_mode = WindowMode::Exclusive;
  settings.remember_recent_server("192.0.2.1:27015");
  settings.favorite_servers.clear();
  settings.voice_player_overrides["00000000000000aa-00000000000000bb"] = {true, 0.5f};
  settings.voice_player_overrides["00000000000000cc-00000000000000dd"] = {false, 1.75f};
  settings.kick_list = {"00000000000000aa-00000000000000bb"};
  settings.crosshair.rifle = settings.crosshair.default_;
  settings.crosshair.rifle->dynamic = DynamicMode::ExpandAll;
  settings.crosshair.saved.emplace_back("one", CrosshairConfig{});
  EXPECT_EQ(settings_file_text(settings), to_json(settings).dump(2));
  // The second comparison repeats the check with the saved crosshairs and the overrides empty,
  // because empty containers are laid out differently from filled ones.
  settings.crosshair.saved.clear();
  settings.voice_player_overrides.clear();
  EXPECT_EQ(settings_file_text(settings), to_json(settings).dump(2));
}

TEST(SettingsRecord, NonFiniteFloatsAreWrittenAsNullWhichDoesNotReadBack) {
  GameSettings settings = GameSettings::make_default();
  // JSON has no infinity or NaN, so both become null. A float field does not accept null, which
  // means such a record can be written but not loaded again.
  settings.hud_scale = INFINITY;
  settings.fov.value = NAN;
  const json::Value written = to_json(settings);
  EXPECT_TRUE(written.find("hud_scale")->is_null());
  EXPECT_TRUE(written.find("fov")->is_null());
  EXPECT_EQ(decode_error(written), "invalid type: null, expected f32");
}

TEST(SettingsRecord, ArrayFormNeedsValuesUpToTheLastRequiredField) {
  json::Array all;
  const GameSettings settings = GameSettings::make_default();
  const json::Value written = to_json(settings);
  // The array form carries the values alone, in the order of the object's members, so a value's
  // position decides which field it fills.
  for (const json::Member& m : written.as_object()) all.push_back(m.second);
  ASSERT_EQ(all.size(), kSettingsFieldCount);
  const std::string too_short = "invalid length {}, expected struct GameSettings with 85 elements";
  struct Case {
    usize length;
    std::string error;
  };
  // At 38 values a required field is still lacking and at 39 none is, so everything after the 39th
  // may be left out. The length in the message is not always the length given: a single value is
  // reported as 2.
  const Case cases[] = {
      {0, fmt::format(fmt::runtime(too_short), 0)},
      {1, fmt::format(fmt::runtime(too_short), 2)},
      {2, fmt::format(fmt::runtime(too_short), 2)},
      {38, fmt::format(fmt::runtime(too_short), 38)},
      {39, ""},
      {83, ""},
      {85, ""},
      {86, "invalid length 86, expected fewer elements in array"},
  };
  for (const Case& c : cases) {
    // The slice is held to the 85 values that exist. For the length of 86 it takes all 85 and the
    // next line adds a null, which makes one element too many.
    json::Array items(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(c.length, all.size())));
    if (c.length > all.size()) items.push_back(json::Value::null());
    auto decoded = settings_from_json(json::Value::array(items));
    if (!c.error.empty()) {
      ASSERT_FALSE(decoded.has_value()) << c.length;
      EXPECT_EQ(decoded.error().message, c.error);
      continue;
    }
    ASSERT_TRUE(decoded.has_value()) << c.length << ": " << decoded.error().message;
    // Only the full array can equal the original record, because it alone is certain to carry each
    // field, the client id among them.
    if (c.length == 85) {
      EXPECT_EQ(*decoded, settings);
    }
    if (c.length == 83) {
      EXPECT_TRUE(decoded->voice_player_overrides.empty());
      EXPECT_TRUE(decoded->kick_list.empty());
      EXPECT_EQ(decoded->voice_enemy_volume, 1.0f);
    }
    if (c.length == 39) {  // absent: generated
      EXPECT_NE(decoded->client_id, settings.client_id);
    }
  }
  EXPECT_EQ(decode_error(parse("\"settings\"")),
            "invalid type: string \"settings\", expected struct GameSettings");
}

TEST(SettingsValues, RecordsAndTheirWrittenForms) {
  auto entry = server_entry_from_json(parse(R"({"address": "a:1", "extra": 1})"));
  ASSERT_TRUE(entry.has_value());
  // The unknown key is dropped and the absent name stays empty, yet writing the entry back spells
  // the name out as null.
  EXPECT_EQ(*entry, (ServerEntry{"a:1", std::nullopt}));
  EXPECT_EQ(to_json(*entry).dump(), R"({"address":"a:1","name":null})");
  EXPECT_EQ(server_entry_from_json(parse(R"({"name": "Home"})")).error().message, "missing field `address`");

  auto empty = player_voice_override_from_json(parse("{}"));
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(*empty, PlayerVoiceOverride{});
  // Decoding does not limit the volume: 3 is kept as 3.0, although settle_voice_volume brings 2.3
  // down to 2.0.
  auto loud = player_voice_override_from_json(parse(R"({"volume": 3})"));
  ASSERT_TRUE(loud.has_value());
  EXPECT_EQ(loud->volume, 3.0f);
  EXPECT_EQ(to_json(*loud).dump(), R"({"muted":false,"volume":3.0})");
  EXPECT_EQ(player_voice_override_from_json(parse(R"({"muted": 1})")).error().message,
            "invalid type: integer `1`, expected a boolean");

  for (WindowMode mode : {WindowMode::Windowed, WindowMode::Borderless, WindowMode::Exclusive})
    EXPECT_EQ(window_mode_from_json(to_json(mode)), mode);
  EXPECT_EQ(vsync_mode_name(VsyncMode::Adaptive), "Adaptive");
  EXPECT_EQ(home_rank_mode_from_json(parse("\"Competitive\"")), HomeRankMode::Competitive);
}

// ---- Record rules -------------------------------------------------------------------------------

TEST(SettingsRules, RecentServersFavouritesAndLabels) {
  GameSettings s = GameSettings::make_default();
  for (int i = 1; i <= 6; ++i) s.remember_recent_server(fmt::format("10.0.0.{}:27015", i));
  ASSERT_EQ(s.recent_servers.size(), 5u);
  EXPECT_EQ(s.recent_servers.front().address, "10.0.0.6:27015");
  EXPECT_EQ(s.recent_servers.back().address, "10.0.0.2:27015");
  // Remembering an address that is already listed moves it to the front. The count below shows
  // that the old entry does not stay behind as a duplicate.
  s.remember_recent_server("10.0.0.4:27015");
  EXPECT_EQ(s.recent_servers.size(), 5u);
  EXPECT_EQ(s.recent_servers[0].address, "10.0.0.4:27015");
  EXPECT_EQ(std::count_if(s.recent_servers.begin(), s.recent_servers.end(),
                          [](const ServerEntry& e) { return e.address == "10.0.0.4:27015"; }),
            1);
  EXPECT_EQ(with_default_port("example.test"), "example.test:27015");
  EXPECT_EQ(with_default_port("example.test:1"), "example.test:1");

  s.favorite_servers = {{"a:1", "Alpha"}, {"b:2", std::nullopt}};
  // The result tells whether the address is a favourite after the call: false when it was taken
  // off, true when it was added.
  EXPECT_FALSE(s.toggle_favorite_server("a:1"));
  EXPECT_EQ(s.favorite_servers, (std::vector<ServerEntry>{{"b:2", std::nullopt}}));
  EXPECT_TRUE(s.toggle_favorite_server("a:1"));
  // Toggling off and on again does not restore the entry: it returns at the end of the list and
  // its name "Alpha" is gone.
  EXPECT_EQ(s.favorite_servers.back(), (ServerEntry{"a:1", std::nullopt}));
  EXPECT_TRUE(s.toggle_favorite_server("A:1"));  // addresses compare as exact bytes
  EXPECT_EQ(s.favorite_servers.size(), 3u);

  s.favorite_servers = {{"a:1", "Fav"}};
  s.recent_servers = {{"a:1", "Recent"}, {"c:3", "Third"}, {"d:4", std::nullopt}};
  // Address a:1 has a name in both lists and the favourite's wins. The recent list is asked only
  // for c:3 and d:4, which are not favourites, and an entry without a name gives no label.
  EXPECT_EQ(s.server_label("a:1"), "Fav");
  EXPECT_EQ(s.server_label("c:3"), "Third");
  EXPECT_EQ(s.server_label("d:4"), std::nullopt);
}

TEST(SettingsRules, VoiceVolumesMutesAndTheirRemoval) {
  struct Case {
    f32 requested;
    f32 stored;
  };
  // Values are held between 0 and 2, rounded to hundredths with a half going up (0.125 gives
  // 0.13), and pulled to exactly 1.0 when close to it. Both 0.95 and 1.04 are pulled, 0.944 is
  // not. NaN becomes 0, so it cannot reach playback.
  for (const Case& c : {Case{1.04f, 1.0f}, Case{2.3f, 2.0f}, Case{-0.2f, 0.0f}, Case{0.9f, 0.9f},
                        Case{0.95f, 1.0f}, Case{0.944f, 0.94f}, Case{0.125f, 0.13f}, Case{NAN, 0.0f}})
    EXPECT_FLOAT_EQ(settle_voice_volume(c.requested), c.stored) << c.requested;

  const std::string id = "0123456789abcdef";
  GameSettings s = GameSettings::make_default();
  EXPECT_EQ(s.voice_playback_factor(id), 1.0f);
  EXPECT_EQ(s.voice_playback_factor(std::nullopt), 1.0f);
  // The setter returns the volume it settled on, not the one requested. An entry exists only while
  // it says something other than unmuted at 1.0, and the steps below cross that line from both
  // sides.
  EXPECT_EQ(s.set_player_voice_volume(id, 1.04f), 1.0f);
  EXPECT_TRUE(s.voice_player_overrides.empty());  // back at the default: no entry
  EXPECT_FLOAT_EQ(s.set_player_voice_volume(id, 0.5f), 0.5f);
  EXPECT_FLOAT_EQ(s.voice_playback_factor(id), 0.5f);
  EXPECT_TRUE(s.toggle_player_mute(id));
  // Muting silences playback without losing the volume: the factor is 0 here, and the entry still
  // holds 0.5 once the mute is lifted.
  EXPECT_EQ(s.voice_playback_factor(id), 0.0f);
  EXPECT_FALSE(s.toggle_player_mute(id));
  EXPECT_EQ(s.voice_player_overrides.count(id), 1u);  // unmuted at 0.5: kept
  s.set_player_voice_volume(id, 1.0f);
  EXPECT_TRUE(s.voice_player_overrides.empty());
  EXPECT_TRUE(s.toggle_player_mute(id));
  EXPECT_FALSE(s.toggle_player_mute(id));
  EXPECT_TRUE(s.voice_player_overrides.empty());  // unmuted at 1.0: removed
  EXPECT_EQ(s.voice_playback_factor(std::string_view("fedcba9876543210")), 1.0f);
  s.set_player_voice_volume(id, 0.3f);
  s.toggle_player_mute(id);
  EXPECT_FLOAT_EQ(s.player_voice_volume(id), 0.3f);  // the wheel steps from the volume, muted or not
  EXPECT_EQ(s.player_voice_volume("fedcba9876543210"), 1.0f);
}

TEST(SettingsRules, KickMarksKeepTheirOrderAndTheNewest256) {
  GameSettings s;
  // Each new mark is accepted even when the list is full, as the oldest one makes room. Marks 0 to
  // 299 leave 44 to 299, which is 256 entries. Marking 299 again returns false and adds nothing.
  for (int i = 0; i < 300; ++i) EXPECT_TRUE(s.mark_for_kick(fmt::format("{:016x}", i)));
  EXPECT_FALSE(s.mark_for_kick(fmt::format("{:016x}", 299)));
  ASSERT_EQ(s.kick_list.size(), kKickListCap);
  EXPECT_EQ(s.kick_list.front(), fmt::format("{:016x}", 44));
  EXPECT_EQ(s.kick_list.back(), fmt::format("{:016x}", 299));
  EXPECT_TRUE(s.unmark_for_kick(fmt::format("{:016x}", 100)));
  EXPECT_FALSE(s.unmark_for_kick(fmt::format("{:016x}", 100)));
  EXPECT_EQ(s.kick_list.size(), kKickListCap - 1);
}

}  // namespace settings_page_test
}  // namespace varlen::client
