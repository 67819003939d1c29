/*
 * Keeps the player's statistics in stats.json in the working directory. load() parses the text and
 * checks it member by member, record_match folds a finished match into the object, and save()
 * writes the whole object back. A file that exists but gives no record yields empty statistics and
 * is remembered in g_unreadable, guarded by its mutex, so that the next save moves it aside before
 * writing. Calling load() before the first save() is what gives an unreadable file that
 * protection.
 */
#include "client/config/local_stats.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <mutex>

#include <fmt/format.h>

#include "client/config/settings.hpp"
#include "config/replace_file.hpp"
#include "game/json.hpp"
#include "game/log.hpp"

namespace varlen::client {

namespace local_stats_cpp {

namespace json = game::json;
namespace proto = game::protocol;

constexpr const char* kTarget = "client::local_stats";
constexpr const char* kFileName = "stats.json";
constexpr const char* kSetAsideName = "stats.json.unreadable";

// The file (by absolute path) that existed at the last load but gave no record: the next save
// sets it aside instead of overwriting the career it may hold.
std::mutex g_unreadable_mutex;
std::optional<std::filesystem::path> g_unreadable;

// Falls back to the bare file name if the working directory cannot be resolved, so callers always
// get a path to compare.
std::filesystem::path absolute_stats_path() {
  std::error_code ec;
  std::filesystem::path path = std::filesystem::absolute(kFileName, ec);
  return ec ? std::filesystem::path(kFileName) : path;
}

// ---- Readers ----------------------------------------------------------------------------------

using Error = std::optional<json::Error>;

// Joins a parse result to the Error style used by the readers: the value moves into out on
// success, and on failure out is left as it was.
template <class T>
Error take(std::expected<T, json::Error> result, T& out) {
  if (!result) return std::move(result).error();
  out = std::move(*result);
  return std::nullopt;
}

Error read_u64(const json::Value& v, game::u64& out) {
  // A number with a fraction is refused as the wrong type rather than rounded.
  if (v.kind() != json::Value::Kind::Number || !v.as_number().is_integer())
    return json::invalid_type(v, "u64");
  // Tested before unsigned_value is read, so a negative number never passes as an unsigned one.
  if (v.as_number().form == json::Number::Form::Negative) return json::invalid_value(v, "u64");
  out = v.as_number().unsigned_value;
  return std::nullopt;
}

// Walks an object's members in order: each key at most once, unknown keys skipped, the required
// ones checked at the end. `read(key, value)` returns false for a key it does not know.
template <usize N, class Read>
Error read_object(const json::Value& v, std::string_view type, const std::array<std::string_view, N>& keys,
                  const std::array<bool, N>& required, Read&& read) {
  if (v.kind() != json::Value::Kind::Object) return json::invalid_type(v, fmt::format("struct {}", type));
  std::array<bool, N> seen{};
  for (const json::Member& m : v.as_object()) {
    // N is no valid position, so it marks a key that is not in the list.
    usize index = N;
    for (usize i = 0; i < N; ++i)
      if (keys[i] == m.first) index = i;
    // Skipping unknown keys lets a file with additional members still load.
    if (index == N) continue;
    // A repeated key is an error, so the outcome never hangs on which of two values came last.
    if (seen[index]) return json::duplicate_field(keys[index]);
    seen[index] = true;
    if (Error e = read(index, m.second)) return e;
  }
  for (usize i = 0; i < N; ++i)
    if (required[i] && !seen[i]) return json::missing_field(keys[i]);
  return std::nullopt;
}

// The positions are the case numbers in read_map_stat, so the two must change together: "kills" is
// at 3 and is read by case 3.
constexpr std::array<std::string_view, 8> kMapStatKeys{"map",    "matches", "wins",    "kills",
                                                       "deaths", "hs_sum",  "adr_sum", "rating_sum"};

Error read_map_stat(const json::Value& v, MapStat& out) {
  // All eight members are required; one that is missing fails the map entry, and with it the whole
  // load.
  return read_object(v, "MapStat", kMapStatKeys, {true, true, true, true, true, true, true, true},
                     [&](usize i, const json::Value& value) -> Error {
                       switch (i) {
                         case 0:
                           return take(json::read_string(value), out.map);
                         case 1:
                           return take(json::read_u32(value), out.matches);
                         case 2:
                           return take(json::read_u32(value), out.wins);
                         case 3:
                           return take(json::read_u32(value), out.kills);
                         case 4:
                           return take(json::read_u32(value), out.deaths);
                         case 5:
                           return take(json::read_f32(value), out.hs_sum);
                         case 6:
                           return take(json::read_f32(value), out.adr_sum);
                         default:
                           return take(json::read_f32(value), out.rating_sum);
                       }
                     });
}

constexpr std::array<std::string_view, 3> kRatingPointKeys{"match_rating", "career_rating", "ts_unix"};

Error read_rating_point(const json::Value& v, RatingPoint& out) {
  // ts_unix alone may be missing, and the point then keeps the default time of its type.
  return read_object(v, "RatingPoint", kRatingPointKeys, {true, true, false},
                     [&](usize i, const json::Value& value) -> Error {
                       if (i == 0) return take(json::read_f32(value), out.match_rating);
                       if (i == 1) return take(json::read_f32(value), out.career_rating);
                       return read_u64(value, out.ts_unix);
                     });
}

template <class T, class ReadOne>
Error read_list(const json::Value& v, std::vector<T>& out, ReadOne read_one) {
  if (v.kind() != json::Value::Kind::Array) return json::invalid_type(v, "a sequence");
  out.clear();
  out.reserve(v.as_array().size());
  for (const json::Value& item : v.as_array()) {
    T element;
    if (Error e = read_one(item, element)) return e;
    out.push_back(std::move(element));
  }
  return std::nullopt;
}

// The positions are the case numbers in local_stats_from_json; the names must also match those
// written by to_json, or a saved member would be skipped on the next load.
constexpr std::array<std::string_view, 8> kStatsKeys{
    "player_name", "ranks", "career", "last_match", "weapons", "maps", "rating_history", "updated_unix"};

// ---- Writers ----------------------------------------------------------------------------------

json::Value write_map_stat(const MapStat& m) {
  return json::Value::object({
      {"map", json::Value::string(m.map)},
      {"matches", json::Value::unsigned_integer(m.matches)},
      {"wins", json::Value::unsigned_integer(m.wins)},
      {"kills", json::Value::unsigned_integer(m.kills)},
      {"deaths", json::Value::unsigned_integer(m.deaths)},
      {"hs_sum", json::Value::floating32(m.hs_sum)},
      {"adr_sum", json::Value::floating32(m.adr_sum)},
      {"rating_sum", json::Value::floating32(m.rating_sum)},
  });
}

json::Value write_rating_point(const RatingPoint& p) {
  return json::Value::object({
      {"match_rating", json::Value::floating32(p.match_rating)},
      {"career_rating", json::Value::floating32(p.career_rating)},
      {"ts_unix", json::Value::unsigned_integer(p.ts_unix)},
  });
}

// Moves an unreadable file found at load out of the way of the first save.
bool set_aside_unreadable_file() {
  // Returns true when the save may go ahead. The lock is held through the rename, so two saves
  // cannot both try to move the same file.
  std::lock_guard lock(g_unreadable_mutex);
  // The paths are compared in absolute form because the file name is relative: after a change of
  // working directory it would mean another file, which must not be moved.
  if (!g_unreadable || *g_unreadable != absolute_stats_path()) return true;
  struct stat info {};
  // The file has gone since the load, so there is nothing left to keep.
  if (::stat(kFileName, &info) != 0) {
    g_unreadable.reset();
    return true;
  }
  if (std::rename(kFileName, kSetAsideName) != 0) {
    VLOG_ERROR(kTarget, "Failed to set aside unreadable {} as {}: {}; not saving over it", kFileName,
               kSetAsideName, std::strerror(errno));
    // g_unreadable stays set, so a later save tries the rename again instead of overwriting the
    // file.
    return false;
  }
  VLOG_WARN(kTarget, "{} could not be read at start; kept it as {} before saving", kFileName, kSetAsideName);
  // Cleared once the file is out of the way; otherwise the next save would set aside the good file
  // written by this one.
  g_unreadable.reset();
  return true;
}

}  // namespace local_stats_cpp

namespace ls = local_stats_cpp;

void MapStat::add_match(const game::protocol::MatchStatLine& line, bool won) {
  // Saturating: a hand-edited file may hold counters at the top already.
  const auto add = [](game::u32& counter, game::u32 more) {
    // Compares against the room left, since adding first would wrap. With the counter at
    // 4294967290 there is room for 5, so adding 10 stops at 4294967295.
    counter = more > std::numeric_limits<game::u32>::max() - counter ? std::numeric_limits<game::u32>::max()
                                                                      : counter + more;
  };
  add(matches, 1);
  if (won) add(wins, 1);
  add(kills, line.kills);
  add(deaths, line.deaths);
  // The three sums collect per-match figures, not averages: matches with hs_pct 40 and 60 leave
  // hs_sum at 100 and matches at 2, from which a mean of 50 follows.
  hs_sum += line.hs_pct;
  adr_sum += line.adr;
  rating_sum += line.rating;
}

std::string MapStat::debug() const { return fmt::format("MapStat {}", ls::write_map_stat(*this).dump()); }
std::string RatingPoint::debug() const {
  return fmt::format("RatingPoint {}", ls::write_rating_point(*this).dump());
}
std::string LocalStats::debug() const { return fmt::format("LocalStats {}", to_json(*this).dump()); }

void LocalStats::append_rating_point(const RatingPoint& point) {
  rating_history.push_back(point);
  // Drops the oldest points from the front until kMaxRatingPoints remain. After one append to a
  // full history, exactly one point goes.
  if (rating_history.size() > kMaxRatingPoints)
    rating_history.erase(rating_history.begin(),
                         rating_history.end() - static_cast<std::ptrdiff_t>(kMaxRatingPoints));
}

// Finds the entry for a map or adds an empty one at the end. The reference points into the maps
// vector, so a later call that adds a map may leave it dangling; use it at once.
MapStat& LocalStats::map_stat(std::string_view map) {
  for (MapStat& m : maps)
    if (m.map == map) return m;
  MapStat& added = maps.emplace_back();
  added.map = std::string(map);
  return added;
}

std::optional<game::protocol::ModeRank> shown_rank(const game::protocol::PlayerRanks& ranks,
                                                   HomeRankMode mode) {
  // A mode picked by name returns its rank even when that is 0. Auto treats 0 as no rank and tries
  // comp, then casual, then gives nothing.
  switch (mode) {
    case HomeRankMode::Competitive:
      return ranks.comp;
    case HomeRankMode::Casual:
      return ranks.casual;
    case HomeRankMode::Auto:
      break;
  }
  if (ranks.comp.rank != 0) return ranks.comp;
  if (ranks.casual.rank != 0) return ranks.casual;
  return std::nullopt;
}

game::u64 unix_seconds_now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  // A clock set before 1970 gives a negative count, which would become a huge number when cast to
  // unsigned.
  return seconds < 0 ? 0 : static_cast<game::u64>(seconds);
}

game::json::Value to_json(const LocalStats& stats) {
  namespace json = game::json;
  namespace proto = game::protocol;
  json::Array maps;
  maps.reserve(stats.maps.size());
  for (const MapStat& m : stats.maps) maps.push_back(ls::write_map_stat(m));
  json::Array points;
  points.reserve(stats.rating_history.size());
  for (const RatingPoint& p : stats.rating_history) points.push_back(ls::write_rating_point(p));
  return json::Value::object({
      {"player_name", json::Value::string(stats.player_name)},
      {"ranks", proto::to_json(stats.ranks)},
      {"career", proto::to_json(stats.career)},
      {"last_match", proto::to_json(stats.last_match)},
      {"weapons", proto::to_json(stats.weapons)},
      {"maps", json::Value::array(std::move(maps))},
      {"rating_history", json::Value::array(std::move(points))},
      {"updated_unix", json::Value::unsigned_integer(stats.updated_unix)},
  });
}

std::expected<LocalStats, game::json::Error> local_stats_from_json(const game::json::Value& value) {
  namespace json = game::json;
  namespace proto = game::protocol;
  LocalStats out;
  auto error = ls::read_object(
      value, "LocalStats", ls::kStatsKeys, {}, [&](usize i, const json::Value& v) -> ls::Error {
        switch (i) {
          case 0:
            return ls::take(json::read_string(v), out.player_name);
          case 1:
            return ls::take(proto::from_json<proto::PlayerRanks>(v), out.ranks);
          case 2:
            return ls::take(proto::from_json<proto::CareerCard>(v), out.career);
          case 3:
            return ls::take(proto::from_json<std::optional<proto::MatchStatLine>>(v), out.last_match);
          case 4:
            return ls::take(proto::from_json<std::vector<proto::WeaponCareer>>(v), out.weapons);
          case 5:
            return ls::read_list(v, out.maps, ls::read_map_stat);
          case 6:
            return ls::read_list(v, out.rating_history, ls::read_rating_point);
          default:
            return ls::read_u64(v, out.updated_unix);
        }
      });
  if (error) return std::unexpected(std::move(*error));
  return out;
}

std::string local_stats_file_text(const LocalStats& stats) { return to_json(stats).dump(2); }

LocalStats LocalStats::load() {
  const std::filesystem::path absolute = ls::absolute_stats_path();
  {
    std::lock_guard lock(ls::g_unreadable_mutex);
    // Forgets what an earlier load found, so that the note describes this load alone.
    ls::g_unreadable.reset();
  }
  // Shared by both failure paths below. It stores the path worked out at the start of the load,
  // which set_aside_unreadable_file compares with the one at save time.
  auto remember_unreadable = [&] {
    std::lock_guard lock(ls::g_unreadable_mutex);
    ls::g_unreadable = absolute;
  };
  struct stat info {};
  // When stat fails, the statistics start empty and nothing is noted for setting aside.
  if (::stat(ls::kFileName, &info) != 0) return LocalStats{};
  auto text = config_file::read_text_file(ls::kFileName);
  // Covers a file that is there but cannot be taken as text, for example one that is too large or
  // not valid UTF-8.
  if (!text) {
    remember_unreadable();
    return LocalStats{};
  }
  auto parsed = game::json::parse(*text);
  // Carries a parse error over into the second result, so that broken JSON and a wrong structure
  // share one failure path.
  auto stats = parsed ? local_stats_from_json(*parsed) : std::unexpected(parsed.error());
  if (!stats) {
    VLOG_WARN(ls::kTarget, "stats.json at {} is unreadable ({}); starting an empty stats panel",
              ls::kFileName, stats.error().message);
    remember_unreadable();
    return LocalStats{};
  }
  return std::move(*stats);
}

void LocalStats::save() const {
  // Comes before the write: if the unreadable file cannot be moved, this save is given up rather
  // than replacing it.
  if (!ls::set_aside_unreadable_file()) return;
  const std::string text = local_stats_file_text(*this);
  // Mode 0600 lets only the file's owner read and write it.
  if (auto written = config_file::replace_file(ls::kFileName, text, 0600); !written) {
    VLOG_ERROR(ls::kTarget, "Failed to save stats.json to {}: {}", ls::kFileName, written.error());
    return;
  }
  VLOG_INFO(ls::kTarget, "Saved stats to {}", ls::kFileName);
}

void record_match(LocalStats& stats, const game::protocol::MatchStatLine& line, const MatchRecord& record) {
  // Works on a copy in which infinite and NaN figures become 0. Once added, a single NaN would
  // turn a map's running sum into NaN for good.
  game::protocol::MatchStatLine clean = line;
  for (game::f32* figure :
       {&clean.rating, &clean.career_rating, &clean.hs_pct, &clean.adr, &clean.kast, &clean.utility_damage})
    *figure = std::isfinite(*figure) ? *figure : 0.0f;
  stats.player_name = record.player_name;
  stats.ranks = record.ranks;
  stats.career = record.career;
  // An empty weapon list keeps the earlier one, while name, ranks and career are always replaced.
  if (!record.weapons.empty()) stats.weapons = record.weapons;
  stats.append_rating_point({clean.rating, clean.career_rating, record.now_unix});
  // Without a map key the match still counts in the rating history and as the last match, but in
  // no map's totals.
  if (record.map_key) stats.map_stat(*record.map_key).add_match(clean, record.won);
  stats.last_match = clean;
  stats.updated_unix = record.now_unix;
}

}  // namespace varlen::client
