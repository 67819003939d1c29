// settings.json on real files in a fresh working folder per test.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <random>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "client/config/settings.hpp"
#include "config_test_support.hpp"
#include "game/json.hpp"
#include "game/log.hpp"

namespace varlen::client {
namespace settings_file_test {

namespace json = game::json;
namespace log = game::log;
using config_test::read_file;
using config_test::write_file;

// Drives GameSettings::load and save against a real settings.json and checks three results
// together: the settings returned, the messages logged under one target, and the bytes left on
// disk. Paths are relative, so a temporary working folder has to exist before a test writes or
// loads anything. Table-driven tests open another folder and log capture for a case, which keeps
// files and messages of one case out of the next. Where a load must not write, inode and
// modification time are compared before and after. The later tests run child processes, either to
// kill them in the middle of a save or to give them their own arguments and environment.
constexpr const char* kTarget = "client::settings";
constexpr const char* kFile = "settings.json";

// Identity of a file at one moment. Comparing text alone would miss a rewrite with the same
// content: replacing the file normally changes the inode, and writing in place moves the
// modification time, which is compared down to the nanosecond.
struct FileStamp {
  ino_t inode = 0;
  timespec mtime{};
  friend bool operator==(const FileStamp& a, const FileStamp& b) {
    return a.inode == b.inode && a.mtime.tv_sec == b.mtime.tv_sec && a.mtime.tv_nsec == b.mtime.tv_nsec;
  }
};

// A failed stat is recorded as a non-fatal failure and the test goes on with a zeroed stamp, so
// two failed calls would compare equal but the test still fails.
FileStamp stamp(const char* path) {
  struct stat info {};
  EXPECT_EQ(::stat(path, &info), 0) << path;
  return {info.st_ino, info.st_mtim};
}

// The folder is declared before the log capture, so it is set up first and torn down last. The
// message helpers read the fixture's own capture; tests that open a further sink query that one
// directly.
class SettingsFile : public ::testing::Test {
 protected:
  std::vector<std::string> warnings() const { return log_.messages(log::Level::Warn, kTarget); }
  std::vector<std::string> infos() const { return log_.messages(log::Level::Info, kTarget); }
  std::vector<std::string> errors() const { return log_.messages(log::Level::Error, kTarget); }
  bool saved() const { return log_.contains("Saved settings to settings.json"); }

  // A complete valid file whose one key holds `value` (none: the key removed), plus `extra` keys.
  static json::Value file_with(const GameSettings& base, std::string_view key,
                               std::optional<std::string_view> value,
                               const std::vector<std::pair<std::string, std::string>>& extra = {}) {
    // Starts from the JSON of a complete settings object, so whatever the load then reports comes
    // from the one edit and the extras, not from other missing fields.
    json::Value object = to_json(base);
    json::Object& members = object.as_object_mut();
    const auto it =
        std::find_if(members.begin(), members.end(), [&](const json::Member& m) { return m.first == key; });
    // The key must be one that to_json writes, because the search result is used without a check.
    // The value is JSON source, so a string needs its own quotes: "\"wide\"" gives a string,
    // "true" a boolean.
    if (value) {
      it->second = *json::parse(*value);
    } else {
      members.erase(it);
    }
    // Extras are appended without looking for an existing member of the same name. Passing a key
    // the object already has therefore yields that key twice, with the extra as the later one.
    for (const auto& [k, v] : extra) members.emplace_back(k, *json::parse(v));
    return object;
  }

  config_test::TempWorkingDir dir_;
  log::CaptureSink log_;
};

// The client id is generated afresh, so it is copied from the loaded settings before the
// comparison. The exact list of info messages also proves that no "Loaded settings" line appears
// when there was nothing to load.
TEST_F(SettingsFile, AMissingFileGivesTheDefaultsAndIsCreated) {
  const GameSettings loaded = GameSettings::load();
  GameSettings expected = GameSettings::make_default();
  expected.client_id = loaded.client_id;
  EXPECT_EQ(loaded, expected);
  EXPECT_TRUE(warnings().empty());
  EXPECT_EQ(infos(), std::vector<std::string>{"Saved settings to settings.json"});
  EXPECT_EQ(read_file(kFile), settings_file_text(loaded));
}

// Covers content that does not parse, bytes that are not UTF-8, and paths that are not regular
// files. The flag in a case tells whether the save after the fallback can put a good file in
// place; a directory cannot be replaced that way, so there the save must fail with one error and
// leave the directory standing.
TEST_F(SettingsFile, UnusableFilesFallBackToTheDefaults) {
  struct Case {
    std::function<void()> make;
    std::string warning_start;
    bool rewritten;
  };
  const GameSettings valid = GameSettings::make_default();
  const std::string text = settings_file_text(valid);
  // Half of a valid file ends inside the object, hence the end-of-input error. The named pipe has
  // no writer, so an ordinary blocking open for reading would hang the test; the load has to turn
  // it down and then replace it with a regular file.
  const Case cases[] = {
      {[&] { write_file(kFile, text.substr(0, text.size() / 2)); },
       "Failed to parse settings.json: EOF while parsing", true},
      {[&] { write_file(kFile, ""); },
       "Failed to parse settings.json: EOF while parsing a value at line 1 column 1", true},
      {[&] { write_file(kFile, "{\"player_name\": \"\xff\"}"); },
       "Failed to read settings file: stream did not contain valid UTF-8, using defaults", true},
      {[&] { ::mkfifo(kFile, 0600); }, "Failed to read settings file: not a regular file, using defaults",
       true},
      {[&] { std::filesystem::create_directory(kFile); },
       "Failed to read settings file: Is a directory (os error 21), using defaults", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.warning_start);
    // Must come before the case makes its file, since that file is created relative to the current
    // folder.
    config_test::TempWorkingDir fresh;
    log::CaptureSink sink;
    c.make();
    const GameSettings loaded = GameSettings::load();
    EXPECT_EQ(loaded.player_name, "Player");
    const auto warns = sink.messages(log::Level::Warn, kTarget);
    ASSERT_EQ(warns.size(), 1u);
    // Compared as a prefix because the truncated file's message goes on with a position that
    // depends on the length of the text.
    EXPECT_TRUE(warns[0].starts_with(c.warning_start)) << warns[0];
    if (c.rewritten) {
      EXPECT_EQ(read_file(kFile), settings_file_text(loaded));
    } else {
      const auto errs = sink.messages(log::Level::Error, kTarget);
      ASSERT_EQ(errs.size(), 1u);
      EXPECT_TRUE(errs[0].starts_with("Failed to save settings: ")) << errs[0];
      EXPECT_TRUE(std::filesystem::is_directory(kFile));
    }
  }
}

TEST_F(SettingsFile, AnUnreadableFileFallsBackToTheDefaults) {
  // Root reads a file whatever its permission bits, so the denied read this test needs would not
  // happen.
  if (!config_test::permissions_apply()) GTEST_SKIP() << "permission bits do not bind root";
  write_file(kFile, settings_file_text(GameSettings::make_default()));
  std::filesystem::permissions(kFile, std::filesystem::perms::none);
  GameSettings::load();
  ASSERT_EQ(warnings().size(), 1u);
  EXPECT_TRUE(warnings()[0].starts_with("Failed to read settings file: Permission denied")) << warnings()[0];
}

TEST_F(SettingsFile, SchemaDriftKeepsWhatStillDecodesAndReportsTheRest) {
  // These fields are moved off their defaults so that a preserved value can be told from a reset
  // one: a name of "Zed" or a field of view of 100 can only have come from the file.
  GameSettings mine = GameSettings::make_default();
  mine.player_name = "Zed";
  mine.fov.value = 100.0f;
  mine.voice_auto_level = true;
  mine.crosshair.saved.emplace_back("mine", CrosshairConfig{});
  // Removes one member inside the crosshair object. The nested object then fails as a unit: the
  // warning names crosshair, not the member within it.
  json::Value without_saved = to_json(mine);
  for (json::Member& m : without_saved.as_object_mut())
    if (m.first == "crosshair")
      std::erase_if(m.second.as_object_mut(), [](const json::Member& c) { return c.first == "saved"; });
  // JSON has no number for infinity, so the written text does not bring one back, and the load
  // reports hud_scale as a type mismatch.
  GameSettings not_finite = mine;
  not_finite.hud_scale = INFINITY;

  struct Case {
    std::string text;
    std::string warning;
    std::function<void(const GameSettings&)> check;
  };
  // Preserved counts fields that decoded; reset counts bad values and, once drift is reported,
  // unknown keys as well. One bad fov gives 84 and 1; adding colour_blind gives 84 and 2. A field
  // that is merely absent is in neither count: without window_mode and with a bad hud_scale the
  // result is 83 and 1, and an empty object gives 0 and 0. In that window_mode case hud_scale
  // stands in the file twice, and the later null is the one that counts.
  const Case cases[] = {
      {"{}", "settings.json schema drift: preserved 0 field(s), reset 0: ",
       [](const GameSettings& s) { EXPECT_EQ(s.player_name, "Player"); }},
      {file_with(mine, "fov", "\"wide\"").dump(2),
       "settings.json schema drift: preserved 84 field(s), reset 1: fov(type)",
       [](const GameSettings& s) {
         EXPECT_EQ(s.fov.value, 90.0f);
         EXPECT_EQ(s.player_name, "Zed");
       }},
      {file_with(mine, "fov", "\"wide\"", {{"colour_blind", "true"}}).dump(2),
       "settings.json schema drift: preserved 84 field(s), reset 2: colour_blind(unknown), fov(type)",
       nullptr},
      {without_saved.dump(2), "settings.json schema drift: preserved 84 field(s), reset 1: crosshair(type)",
       [](const GameSettings& s) {
         EXPECT_TRUE(s.crosshair.saved.empty());
         EXPECT_EQ(s.fov.value, 100.0f);
       }},
      {file_with(mine, "window_mode", std::nullopt, {{"hud_scale", "null"}}).dump(2),
       "settings.json schema drift: preserved 83 field(s), reset 1: hud_scale(type)",
       [](const GameSettings& s) {
         EXPECT_EQ(s.window_mode, WindowMode::Borderless);  // the default's value on this path
         EXPECT_TRUE(s.voice_auto_level);
       }},
      {settings_file_text(not_finite),
       "settings.json schema drift: preserved 84 field(s), reset 1: hud_scale(type)",
       [](const GameSettings& s) { EXPECT_EQ(s.hud_scale, 1.0f); }},
      {"[1, 2]", "settings.json schema drift: preserved 0 field(s), reset 1: <root not an object>", nullptr},
      {"\"settings\"", "settings.json schema drift: preserved 0 field(s), reset 1: <root not an object>",
       nullptr},
      {"42", "settings.json schema drift: preserved 0 field(s), reset 1: <root not an object>", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.warning);
    config_test::TempWorkingDir fresh;
    log::CaptureSink sink;
    write_file(kFile, c.text);
    const GameSettings loaded = GameSettings::load();
    // Comparing the whole list requires exactly one warning, so a second message about the same
    // file would fail the case.
    EXPECT_EQ(sink.messages(log::Level::Warn, kTarget), std::vector{c.warning});
    if (c.check) c.check(loaded);
    const std::string rewritten = read_file(kFile);
    EXPECT_EQ(rewritten, settings_file_text(loaded));
    EXPECT_EQ(rewritten.find("colour_blind"), std::string::npos);
    // The rewrite is complete whatever came in: even from an empty object or a bare number the
    // file ends with the full set of fields, and the unknown key is gone.
    EXPECT_EQ(json::parse(rewritten)->as_object().size(), kSettingsFieldCount);
  }
}

// Numbers past the float range read as infinities, on which the look and the camera stop the
// game: each such key takes its default, the rest of the file stays.
TEST_F(SettingsFile, NumbersPastTheFloatRangeTakeTheirDefaultsAndTheRestStays) {
  const GameSettings defaults = GameSettings::make_default();
  GameSettings mine = defaults;
  // The name and the saved crosshair are markers that the rest of the file survived; with plain
  // defaults a full reset would look the same.
  mine.player_name = "Zed";
  mine.crosshair.saved.emplace_back("mine", CrosshairConfig{});
  struct Case {
    std::string key, value;
    std::function<void(const GameSettings&)> check;
  };
  // The largest float is about 3.4028235e38, so 3.5e38 is just past it and 1e300 is far past it
  // though still an ordinary double. The negative case shows that overflow is caught on both
  // sides.
  const Case cases[] = {
      {"fov", "1e39", [&](const GameSettings& s) { EXPECT_EQ(s.fov.value, defaults.fov.value); }},
      {"mouse_sensitivity", "-1e39",
       [&](const GameSettings& s) { EXPECT_EQ(s.mouse_sensitivity, defaults.mouse_sensitivity); }},
      {"viewmodel_tilt_degrees", "3.5e38",
       [&](const GameSettings& s) { EXPECT_EQ(s.viewmodel_tilt_degrees.value, 0.0f); }},
      {"master_volume", "1e300",
       [&](const GameSettings& s) { EXPECT_EQ(s.master_volume, defaults.master_volume); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    config_test::TempWorkingDir fresh;
    log::CaptureSink sink;
    write_file(kFile, file_with(mine, c.key, c.value).dump(2));
    const GameSettings loaded = GameSettings::load();
    EXPECT_EQ(sink.messages(log::Level::Warn, kTarget),
              std::vector<std::string>{"settings.json numbers past the float range take their defaults: " + c.key});
    c.check(loaded);
    EXPECT_EQ(loaded.player_name, "Zed");
    EXPECT_EQ(loaded.crosshair.saved.size(), 1u) << "the saved crosshairs stay";
    EXPECT_EQ(read_file(kFile), settings_file_text(loaded)) << "the file holds the repaired value";
  }

  // The largest float itself is a float; an overflow inside a crosshair is the crosshair's own
  // to bound where it is drawn.
  config_test::TempWorkingDir fresh;
  log::CaptureSink sink;
  // This value lies just below the largest float, so it stays finite and takes the other path: it
  // is held to the top of its range, 120, instead of falling back to the default of 90.
  json::Value nested = file_with(mine, "fov", "3.4028234e38");
  // Walks down to crosshair, default, gap and plants an overflowing number there. The nested
  // object holds its members as a list, so it is searched by name at each level.
  for (json::Member& m : nested.as_object_mut())
    if (m.first == "crosshair")
      for (json::Member& c : m.second.as_object_mut())
        if (c.first == "default")
          for (json::Member& f : c.second.as_object_mut())
            if (f.first == "gap") f.second = *json::parse("1e39");
  write_file(kFile, nested.dump(2));
  const GameSettings loaded = GameSettings::load();
  // A single warning naming fov settles both points: fov was not treated as overflowing, and the
  // crosshair's gap was not reported at all.
  EXPECT_EQ(sink.messages(log::Level::Warn, kTarget),
            std::vector<std::string>{"settings.json numbers outside their range are held to it: fov"})
      << "a float, held to its range like any other";
  EXPECT_EQ(loaded.fov.value, 120.0f);
  EXPECT_EQ(loaded.crosshair.saved.size(), 1u);
}

// A finite number far outside what the settings page could set (a saturation of 1e30 paints the
// world in wild colours) is held to the page's range; the numbers within range and the rest of
// the file stay.
TEST_F(SettingsFile, NumbersOutsideTheirRangeAreHeldToItAndTheRestStays) {
  const GameSettings defaults = GameSettings::make_default();
  GameSettings mine = defaults;
  mine.player_name = "Zed";
  // A value off its default yet inside its range; it must come back unchanged while its neighbours
  // are being corrected.
  mine.world_brightness = 1.7f;
  struct Case {
    std::string key, value;
    std::function<f32(const GameSettings&)> read;
    f32 held;
  };
  // Values are moved to the nearest bound, not to the default: a saturation of 1e30 becomes 1.5
  // and one of -3 becomes 0. Harmless-looking numbers are held too, such as a brightness of 0,
  // which is raised to 0.3, and a target level of 0, which is lowered to -6.
  const Case cases[] = {
      {"world_saturation", "1e30", [](const GameSettings& s) { return s.world_saturation; }, 1.5f},
      {"player_saturation", "-3", [](const GameSettings& s) { return s.player_saturation; }, 0.0f},
      {"player_brightness", "0", [](const GameSettings& s) { return s.player_brightness; }, 0.3f},
      {"hud_scale", "1e20", [](const GameSettings& s) { return s.hud_scale; }, 2.0f},
      {"mouse_sensitivity", "0.001", [](const GameSettings& s) { return s.mouse_sensitivity; }, 0.05f},
      {"viewmodel_offset_up_cm", "-1e9", [](const GameSettings& s) { return s.viewmodel_offset_up_cm; },
       -10.0f},
      {"voice_level_target_dbfs", "0", [](const GameSettings& s) { return s.voice_level_target_dbfs; },
       -6.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    config_test::TempWorkingDir fresh;
    log::CaptureSink sink;
    write_file(kFile, file_with(mine, c.key, c.value).dump(2));
    const GameSettings loaded = GameSettings::load();
    // The message differs from the one for numbers past the float range, so this also checks that
    // 1e30 and 1e20, which fit a float, are not taken for overflows.
    EXPECT_EQ(sink.messages(log::Level::Warn, kTarget),
              std::vector<std::string>{"settings.json numbers outside their range are held to it: " + c.key});
    EXPECT_EQ(c.read(loaded), c.held);
    EXPECT_EQ(loaded.world_brightness, 1.7f) << "within its range";
    EXPECT_EQ(loaded.player_name, "Zed");
    EXPECT_EQ(read_file(kFile), settings_file_text(loaded)) << "the file holds the held value";
  }
  // The page's own bounds are within range.
  config_test::TempWorkingDir fresh;
  log::CaptureSink sink;
  // The bound itself is inclusive: 1.5 is kept and brings no warning.
  write_file(kFile, file_with(mine, "world_saturation", "1.5").dump(2));
  EXPECT_EQ(GameSettings::load().world_saturation, 1.5f);
  EXPECT_TRUE(sink.messages(log::Level::Warn, kTarget).empty());
}

TEST_F(SettingsFile, AStrictReadOfAnUnchangedFileWritesNothing) {
  // The first load creates the file, with a client id that later loads can keep; the reads below
  // are compared with this result.
  const GameSettings first = GameSettings::load();
  const FileStamp before = stamp(kFile);
  const std::string text = read_file(kFile);
  // File timestamps may advance in coarse steps. The pause makes sure a rewrite would carry a
  // visibly later time than the stamp just taken.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));

  log::CaptureSink sink;
  EXPECT_EQ(GameSettings::load(), first);
  EXPECT_EQ(sink.messages(log::Level::Info, kTarget),
            std::vector<std::string>{"Loaded settings from settings.json"});
  EXPECT_EQ(stamp(kFile), before);
  EXPECT_EQ(read_file(kFile), text);

  // An unknown key alone decodes strictly: named nowhere, the file left as it is.
  const std::string with_unknown = file_with(first, "fxaa", "true", {{"colour_blind", "1"}}).dump(2);
  write_file(kFile, with_unknown);
  {
    log::CaptureSink again;
    EXPECT_EQ(GameSettings::load(), first);
    EXPECT_TRUE(again.messages(log::Level::Warn, kTarget).empty());
    EXPECT_FALSE(again.contains("colour_blind"));
    EXPECT_EQ(read_file(kFile), with_unknown);
  }
  // So does the array form; its text never names "client_id", so it is written back as an object.
  json::Array values;
  const json::Value parsed = *json::parse(text);
  // The array form carries no names, so values are matched by position and must be pushed in the
  // order of the object's members.
  for (const json::Member& m : parsed.as_object()) values.push_back(m.second);
  write_file(kFile, json::Value::array(values).dump(2));
  log::CaptureSink again;
  EXPECT_EQ(GameSettings::load(), first);
  EXPECT_TRUE(again.messages(log::Level::Warn, kTarget).empty());
  EXPECT_EQ(
      again.messages(log::Level::Info, kTarget),
      (std::vector<std::string>{"Loaded settings from settings.json", "Saved settings to settings.json"}));
  EXPECT_EQ(read_file(kFile), text);
}

// A strict read and a repaired one fill this gap differently. With the other fields valid a
// missing window_mode gives Windowed, while in the drift test, where another field is broken, it
// gives Borderless.
TEST_F(SettingsFile, WindowModeMissingFromAValidFileIsWindowed) {
  write_file(kFile, file_with(GameSettings::make_default(), "window_mode", std::nullopt).dump(2));
  EXPECT_EQ(GameSettings::load().window_mode, WindowMode::Windowed);
}

TEST_F(SettingsFile, ClientIdsAreKeptRenewedOrWrittenBack) {
  const GameSettings base = GameSettings::make_default();
  // No key: the fresh id is written, and the next start reads the same one.
  write_file(kFile, file_with(base, "client_id", std::nullopt).dump(2));
  const GameSettings first = GameSettings::load();
  EXPECT_TRUE(saved());
  // Equal ids on two loads prove that the generated id reached the disk; otherwise the second load
  // would have made another.
  EXPECT_EQ(GameSettings::load().client_id, first.client_id);

  // No key, but the text mentions it: every start generates another id, none is written.
  write_file(kFile, file_with(base, "client_id", std::nullopt, {{"note", "\"client_id\""}}).dump(2));
  // The stamp is taken before both loads, so it covers them together. The name occurs here only as
  // the value of another key, which shows that the decision to write rests on the text and not on
  // the decoded keys.
  const FileStamp before = stamp(kFile);
  const std::string a = GameSettings::load().client_id;
  const std::string b = GameSettings::load().client_id;
  EXPECT_NE(a, b);
  EXPECT_EQ(stamp(kFile), before);

  struct Case {
    std::string id;
    bool kept;
  };
  // Upper case and a hyphen are accepted. "abc-def" uses only characters the kept ids also use,
  // and 65 times the letter a is all hex digits, so those two fail on length; the last id has a
  // good length but ends in g, which is no hex digit.
  for (const Case& c :
       {Case{"0123456789ABCDEF", true}, Case{"01234567-89abcdef", true}, Case{"abc-def", false},
        Case{std::string(65, 'a'), false}, Case{"0123456789abcdeg", false}}) {
    log::CaptureSink sink;
    write_file(kFile, file_with(base, "client_id", json::Value::string(c.id).dump()).dump(2));
    const std::string id = GameSettings::load().client_id;
    EXPECT_EQ(id == c.id, c.kept) << c.id;
    EXPECT_EQ(sink.contains("Invalid client_id in settings, regenerating"), !c.kept) << c.id;
    // Holds in both outcomes: a valid id stays in the file as written, and a regenerated one has
    // replaced the bad one on disk.
    EXPECT_EQ(json::parse(read_file(kFile))->find("client_id")->as_string(), id);
  }
}

TEST_F(SettingsFile, StaleAndSurplusPerPlayerEntriesArePruned) {
  const GameSettings base = GameSettings::make_default();
  // Makes ids of 16 hex digits, padded with zeros and counting up from 0000000000001000, so a
  // higher index is also the later text in sorted order.
  auto ids = [](usize n) {
    std::vector<std::string> out;
    for (usize i = 0; i < n; ++i) out.push_back(fmt::format("{:016x}", 0x1000 + i));
    return out;
  };
  // Builds the JSON object by hand. The text is one character long before the first entry, so the
  // size test leaves the comma out there and puts it before the later ones.
  auto overrides = [](const std::vector<std::string>& keys) {
    std::string text = "{";
    for (const std::string& k : keys)
      text += fmt::format("{}\"{}\": {{\"muted\": true}}", text.size() > 1 ? ", " : "", k);
    return text + "}";
  };
  auto kicks = [](const std::vector<std::string>& list) {
    std::string text = "[";
    for (const std::string& k : list) text += fmt::format("{}\"{}\"", text.size() > 1 ? ", " : "", k);
    return text + "]";
  };

  struct Case {
    std::string key;
    std::string value;
    std::vector<std::string> info;
    std::vector<std::string> warn;
    usize overrides_left;
    usize kicks_left;
  };
  std::vector<std::string> with_seven = ids(3);
  with_seven.push_back("7");
  // Holds 502 entries: 501 well-formed ids and one stale key.
  std::vector<std::string> seven_and_501 = ids(501);
  seven_and_501.push_back("7");
  // Stale entries go first and the cap is applied to what remains. With 502 entries the warning
  // therefore reads 501 → 500, not 502 → 500. For the kick list 300 - 256 = 44 are dropped from
  // the front, so the first one left is index 44, 000000000000102c.
  const Case cases[] = {
      {"voice_player_overrides",
       overrides(with_seven),
       {"[voice] dropped 1 stale override entries not keyed by client_id"},
       {},
       3,
       0},
      {"voice_player_overrides",
       overrides(ids(501)),
       {},
       {"[voice] pruned 1 override entries (501 → 500, cap 500)"},
       500,
       0},
      {"voice_player_overrides",
       overrides(seven_and_501),
       {"[voice] dropped 1 stale override entries not keyed by client_id"},
       {"[voice] pruned 1 override entries (501 → 500, cap 500)"},
       500,
       0},
      {"kick_list",
       kicks({"7"}),
       {"[kick] dropped 1 stale kick-list entries not keyed by client_id"},
       {},
       0,
       0},
      {"kick_list", kicks(ids(300)), {"[kick] pruned 44 oldest kick-list entries (cap 256)"}, {}, 0, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.info.empty() ? c.warn.front() : c.info.front());
    config_test::TempWorkingDir fresh;
    log::CaptureSink sink;
    write_file(kFile, file_with(base, c.key, c.value).dump(2));
    const GameSettings loaded = GameSettings::load();
    auto info = sink.messages(log::Level::Info, kTarget);
    info.erase(info.begin());  // "Loaded settings from settings.json"
    info.pop_back();           // "Saved settings to settings.json": written although nothing else changed
    EXPECT_EQ(info, c.info);
    EXPECT_EQ(sink.messages(log::Level::Warn, kTarget), c.warn);
    EXPECT_EQ(loaded.voice_player_overrides.size(), c.overrides_left);
    EXPECT_EQ(loaded.kick_list.size(), c.kicks_left);
    if (c.kicks_left > 0) {  // the newest kept, oldest first
      EXPECT_EQ(loaded.kick_list.front(), ids(300)[44]);
    }
    EXPECT_EQ(read_file(kFile), settings_file_text(loaded));
  }

  // Exactly at the caps: read and left alone.
  write_file(kFile,
             file_with(base, "voice_player_overrides", overrides(ids(500)), {{"kick_list", kicks(ids(256))}})
                 .dump(2));
  // Shows that both caps are inclusive: 500 overrides and 256 kicks are not pruned, and without
  // pruning there is no reason to write.
  const FileStamp before = stamp(kFile);
  log::CaptureSink sink;
  const GameSettings loaded = GameSettings::load();
  EXPECT_EQ(loaded.voice_player_overrides.size(), 500u);
  EXPECT_EQ(loaded.kick_list.size(), 256u);
  EXPECT_FALSE(sink.contains("Saved settings"));
  EXPECT_EQ(stamp(kFile), before);
}

TEST_F(SettingsFile, SavesReplaceTheFileWholeWithOwnerOnlyAccess) {
  // With this mask a file created in the ordinary way would be readable by everyone, so the 0600
  // found below has to come from the save itself. The mask belongs to the whole process and is put
  // back before the first assertion that could leave the test early.
  const mode_t previous = ::umask(022);
  write_file(kFile, "{}");
  // The old file is given wider access on purpose: a save must not carry those bits over to the
  // new content.
  std::filesystem::permissions(kFile, std::filesystem::perms(0644));
  GameSettings settings = GameSettings::load();
  settings.player_name = "Renamed";
  settings.save();
  ::umask(previous);
  struct stat info {};
  ASSERT_EQ(::stat(kFile, &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(read_file(kFile), settings_file_text(settings));
  // Nothing but the file is left in the folder.
  usize entries = 0;
  // Counts what is in the folder; a temporary file left behind by a save would make it two.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(".")) ++entries;
  EXPECT_EQ(entries, 1u);
}

TEST_F(SettingsFile, AReadOnlyFileIsRepairedInMemoryAndLeftAlone) {
  if (!config_test::permissions_apply()) GTEST_SKIP() << "permission bits do not bind root";
  const std::string text = file_with(GameSettings::make_default(), "fov", "\"wide\"").dump(2);
  write_file(kFile, text);
  // The folder stays writable, so replacing the file by a rename would be allowed by the system.
  // The expected error shows that a save respects the file's own write permission.
  std::filesystem::permissions(kFile, std::filesystem::perms(0444));
  EXPECT_EQ(GameSettings::load().fov.value, 90.0f);
  ASSERT_EQ(errors().size(), 1u);
  EXPECT_TRUE(errors()[0].starts_with("Failed to save settings: Permission denied")) << errors()[0];
  EXPECT_EQ(read_file(kFile), text);
}

// ---- Processes ---------------------------------------------------------------------------------

TEST_F(SettingsFile, ASaveKilledAtAnyMomentLeavesADecodableFile) {
  // Puts a complete file in place first, so there is something to decode even when a child dies
  // before its first save finishes.
  GameSettings::load();
  std::mt19937 random(12345);
  // With the fixed 2000 added below, a child lives between 2 and 32 milliseconds. The seed is
  // fixed, so the delays repeat from run to run, though the point a save has reached does not.
  std::uniform_int_distribution<int> delay_us(0, 30000);
  for (int round = 0; round < 25; ++round) {
    const pid_t pid = config_test::start_child("save-loop", {});
    std::this_thread::sleep_for(std::chrono::microseconds(2000 + delay_us(random)));
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Proves the child was still running when the signal came. A child that had ended by itself
    // would make the round pass without testing anything. Waiting for it also guarantees that
    // nothing writes the file while it is read.
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::string text = read_file(kFile);
    auto parsed = json::parse(text);
    ASSERT_TRUE(parsed.has_value()) << "round " << round << ": " << parsed.error().message;
    // Parsing alone is not enough: the text must also decode strictly, without the repair that
    // load would apply.
    auto decoded = settings_from_json(*parsed);
    ASSERT_TRUE(decoded.has_value()) << "round " << round << ": " << decoded.error().message;
  }
}

TEST_F(SettingsFile, ScenarioAndHostedBotRunsNeverWrite) {
  // A file every other run would repair and rewrite.
  const std::string text = file_with(GameSettings::make_default(), "fov", "\"wide\"").dump(2);
  write_file(kFile, text);
  const FileStamp before = stamp(kFile);
  // The first list sets variables in the child and the second removes them.
  const config_test::ChildOptions bot{{{kHostedBotVariable, "1"}}, {}};
  // Three ways to reach the same rule: the scenario as a separate argument, joined with an equals
  // sign, and the bot marker in the environment. They run one after another in the same folder, so
  // a write by one would change what the next reads.
  const config_test::ChildOutcome runs[] = {
      config_test::run_child("entry", {"--test-scenario", "plant_a"}),
      config_test::run_child("entry", {"--test-scenario=defuse"}),
      config_test::run_child("entry", {}, bot),
  };
  for (const config_test::ChildOutcome& run : runs) {
    EXPECT_EQ(run.status, 0) << run.err;
    // The file is still read and repaired in memory; it is just the write that is withheld. The
    // children's log arrives on standard error.
    EXPECT_NE(run.err.find("settings.json schema drift: preserved 84 field(s), reset 1: fov(type)"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("Not saving settings"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("Saved settings"), std::string::npos) << run.err;
  }
  EXPECT_EQ(read_file(kFile), text);
  EXPECT_EQ(stamp(kFile), before);
}

TEST(HostedBotMarker, OnlyExactlyOneMarksABot) {
  const char* inherited = std::getenv(kHostedBotVariable);
  // Copied into a string because the pointer from getenv may no longer be valid once the variable
  // is changed. The copy also remembers whether the variable was set at all, so the end of the
  // test can restore or remove it.
  const std::optional<std::string> saved = inherited ? std::optional<std::string>(inherited) : std::nullopt;
  struct Case {
    std::optional<std::string> value;
    bool bot;
  };
  // The comparison is exact: no other spelling of true, no leading zero and no trailing space
  // counts.
  for (const Case& c : {Case{"1", true}, Case{"true", false}, Case{"01", false}, Case{"1 ", false},
                        Case{"", false}, Case{std::nullopt, false}}) {
    c.value ? ::setenv(kHostedBotVariable, c.value->c_str(), 1) : ::unsetenv(kHostedBotVariable);
    EXPECT_EQ(is_hosted_bot(), c.bot) << c.value.value_or("unset");
  }
  saved ? ::setenv(kHostedBotVariable, saved->c_str(), 1) : ::unsetenv(kHostedBotVariable);
}

// Both starts pass the same name argument, and the second must still not save: a name on the
// command line is no reason to rewrite the file.
TEST_F(SettingsFile, AFreshFolderGetsItsFileOnceAndTheNextStartOnlyReadsIt) {
  std::filesystem::create_directory("data");
  const config_test::ChildOutcome first = config_test::run_child("entry", {"--name", "Ann"});
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_NE(first.err.find("client::settings: Saved settings to settings.json"), std::string::npos)
      << first.err;
  ASSERT_TRUE(std::filesystem::exists(kFile));
  const FileStamp before = stamp(kFile);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));

  const config_test::ChildOutcome second = config_test::run_child("entry", {"--name", "Ann"});
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_NE(second.err.find("client::settings: Loaded settings from settings.json"), std::string::npos)
      << second.err;
  EXPECT_EQ(second.err.find("Saved settings"), std::string::npos) << second.err;
  EXPECT_EQ(stamp(kFile), before);
  EXPECT_FALSE(std::filesystem::exists("stats.json"));
}

TEST_F(SettingsFile, TheAudioDeviceExportSetsOnlyAlsaNamesInTheChildsEnvironment) {
  struct Case {
    std::string text;
    std::string sink;
    std::string source;
  };
  const std::string inherited = "inherited";
  // A value is exported when it is a string starting with an ALSA name. The prefix is not tied to
  // the direction, so an output name is taken for the input device. An escaped NUL rejects the
  // whole value instead of cutting it short, since an environment string ends at the first NUL. Of
  // two equal keys the later wins, and text that does not parse or is not an object exports
  // nothing.
  const Case cases[] = {
      {R"({"audio_output_device": "alsa_output.pci-0000_00_1f.3.analog-stereo"})",
       "alsa_output.pci-0000_00_1f.3.analog-stereo", inherited},
      {R"({"audio_output_device": "default", "voice_input_device": null})", inherited, inherited},
      {R"({"voice_input_device": "alsa_input.usb-mic"})", inherited, "alsa_input.usb-mic"},
      {R"({"audio_output_device": "alsa_input.x", "voice_input_device": "alsa_output.y"})", "alsa_input.x",
       "alsa_output.y"},
      {R"({"audio_output_device": "", "voice_input_device": 5})", inherited, inherited},
      {R"({"audio_output_device": "alsa_output.a\u0000b"})", inherited, inherited},
      {R"({"audio_output_device": "alsa_output.old", "audio_output_device": "alsa_output.new"})",
       "alsa_output.new", inherited},
      {R"({"audio_output_device": "alsa_output.x")", inherited, inherited},
      {R"(["alsa_output.x"])", inherited, inherited},
  };
  // Both variables start out with a known value, so a case can tell a variable that was left alone
  // from one that was overwritten or removed.
  const config_test::ChildOptions env{{{"PULSE_SINK", inherited}, {"PULSE_SOURCE", inherited}}, {}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    write_file(kFile, c.text);
    const config_test::ChildOutcome child = config_test::run_child("export", {}, env);
    EXPECT_EQ(child.status, 0);
    EXPECT_EQ(child.out, fmt::format("PULSE_SINK={}\nPULSE_SOURCE={}\n", c.sink, c.source));
    EXPECT_EQ(child.err, "");  // nothing logged, whatever the file holds
    // These files lack most fields and load would rewrite them, so unchanged text shows that the
    // export reads on its own and never saves.
    EXPECT_EQ(read_file(kFile), c.text);
  }
  std::filesystem::remove(kFile);
  // Here the variables are removed from the child instead, which shows that without a file the
  // export does not create them.
  const config_test::ChildOutcome missing =
      config_test::run_child("export", {}, {{}, {"PULSE_SINK", "PULSE_SOURCE"}});
  EXPECT_EQ(missing.out, "PULSE_SINK=<unset>\nPULSE_SOURCE=<unset>\n");
}

}  // namespace settings_file_test
}  // namespace varlen::client
