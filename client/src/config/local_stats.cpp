#include "client/config/local_stats.hpp"

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>

#include <fmt/format.h>

#include "game/log.hpp"
#include "torvu-core/utf8.hpp"

namespace varlen::client {

namespace local_stats_cpp {

namespace json = game::json;
namespace proto = game::protocol;

constexpr const char* kTarget = "client::local_stats";

std::expected<u64, json::Error> read_u64(const json::Value& value) {
  if (value.kind() != json::Value::Kind::Number || !value.as_number().is_integer())
    return std::unexpected(json::invalid_type(value, "u64"));
  if (value.as_number().form == json::Number::Form::Negative)
    return std::unexpected(json::invalid_value(value, "u64"));
  return value.as_number().unsigned_value;
}

// One field of a record read from a JSON value: its name, whether the file may leave it out, and
// how its value is read into the record.
template <class R>
struct FieldReader {
  std::string_view name;
  bool optional;
  std::optional<json::Error> (*read)(const json::Value&, R&);
};

template <class M>
struct MemberOf;
template <class C, class T>
struct MemberOf<T C::*> {
  using Record = C;
};

template <auto Member, class Reader>
std::optional<json::Error> read_into(const json::Value& value,
                                     typename MemberOf<decltype(Member)>::Record& record) {
  auto read = Reader{}(value);
  if (!read) return std::move(read).error();
  record.*Member = std::move(*read);
  return std::nullopt;
}

// Objects by key (a key twice is an error, unknown keys are skipped, a missing key is an error
// unless the field is optional), or arrays of the fields in order.
template <class R, usize N>
std::expected<R, json::Error> read_record(const json::Value& value, std::string_view type,
                                          const std::array<FieldReader<R>, N>& fields) {
  R record{};
  if (value.kind() == json::Value::Kind::Array) {
    const json::Array& items = value.as_array();
    const std::string expected = fmt::format("struct {} with {} elements", type, N);
    if (items.size() > N) return std::unexpected(json::invalid_length(items.size(), expected));
    for (usize i = 0; i < N; ++i) {
      if (i >= items.size()) {
        if (!fields[i].optional) return std::unexpected(json::invalid_length(items.size(), expected));
        continue;
      }
      if (auto error = fields[i].read(items[i], record)) return std::unexpected(std::move(*error));
    }
    return record;
  }
  if (value.kind() != json::Value::Kind::Object)
    return std::unexpected(json::invalid_type(value, fmt::format("struct {}", type)));
  std::array<bool, N> seen{};
  for (const json::Member& member : value.as_object()) {
    for (usize i = 0; i < N; ++i) {
      if (fields[i].name != member.first) continue;
      if (seen[i]) return std::unexpected(json::duplicate_field(fields[i].name));
      seen[i] = true;
      if (auto error = fields[i].read(member.second, record)) return std::unexpected(std::move(*error));
      break;
    }
  }
  for (usize i = 0; i < N; ++i)
    if (!seen[i] && !fields[i].optional) return std::unexpected(json::missing_field(fields[i].name));
  return record;
}

template <class T>
struct Read;
template <>
struct Read<u32> {
  auto operator()(const json::Value& v) const { return json::read_u32(v); }
};
template <>
struct Read<u64> {
  auto operator()(const json::Value& v) const { return read_u64(v); }
};
template <>
struct Read<f32> {
  auto operator()(const json::Value& v) const { return json::read_f32(v); }
};
template <>
struct Read<std::string> {
  auto operator()(const json::Value& v) const { return json::read_string(v); }
};
// The protocol's records read themselves.
template <class T>
struct ReadProto {
  auto operator()(const json::Value& v) const { return proto::from_json<T>(v); }
};

std::expected<MapStat, json::Error> read_map_stat(const json::Value& value) {
  static constexpr std::array<FieldReader<MapStat>, 8> fields{{
      {"map", false, &read_into<&MapStat::map, Read<std::string>>},
      {"matches", false, &read_into<&MapStat::matches, Read<u32>>},
      {"wins", false, &read_into<&MapStat::wins, Read<u32>>},
      {"kills", false, &read_into<&MapStat::kills, Read<u32>>},
      {"deaths", false, &read_into<&MapStat::deaths, Read<u32>>},
      {"hs_sum", false, &read_into<&MapStat::hs_sum, Read<f32>>},
      {"adr_sum", false, &read_into<&MapStat::adr_sum, Read<f32>>},
      {"rating_sum", false, &read_into<&MapStat::rating_sum, Read<f32>>},
  }};
  return read_record(value, "MapStat", fields);
}

std::expected<RatingPoint, json::Error> read_rating_point(const json::Value& value) {
  static constexpr std::array<FieldReader<RatingPoint>, 3> fields{{
      {"match_rating", false, &read_into<&RatingPoint::match_rating, Read<f32>>},
      {"career_rating", false, &read_into<&RatingPoint::career_rating, Read<f32>>},
      {"ts_unix", true, &read_into<&RatingPoint::ts_unix, Read<u64>>},
  }};
  return read_record(value, "RatingPoint", fields);
}

template <class T, auto ReadOne>
struct ReadList {
  std::expected<std::vector<T>, json::Error> operator()(const json::Value& value) const {
    if (value.kind() != json::Value::Kind::Array)
      return std::unexpected(json::invalid_type(value, "a sequence"));
    std::vector<T> list;
    list.reserve(value.as_array().size());
    for (const json::Value& item : value.as_array()) {
      auto one = ReadOne(item);
      if (!one) return std::unexpected(std::move(one).error());
      list.push_back(std::move(*one));
    }
    return list;
  }
};

std::expected<LocalStats, json::Error> read_local_stats(const json::Value& value) {
  static constexpr std::array<FieldReader<LocalStats>, 8> fields{{
      {"player_name", true, &read_into<&LocalStats::player_name, Read<std::string>>},
      {"ranks", true, &read_into<&LocalStats::ranks, ReadProto<proto::PlayerRanks>>},
      {"career", true, &read_into<&LocalStats::career, ReadProto<proto::CareerCard>>},
      {"last_match", true,
       &read_into<&LocalStats::last_match, ReadProto<std::optional<proto::MatchStatLine>>>},
      {"weapons", true, &read_into<&LocalStats::weapons, ReadProto<std::vector<proto::WeaponCareer>>>},
      {"maps", true, &read_into<&LocalStats::maps, ReadList<MapStat, read_map_stat>>},
      {"rating_history", true,
       &read_into<&LocalStats::rating_history, ReadList<RatingPoint, read_rating_point>>},
      {"updated_unix", true, &read_into<&LocalStats::updated_unix, Read<u64>>},
  }};
  return read_record(value, "LocalStats", fields);
}

json::Value map_stat_json(const MapStat& m) {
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

json::Value rating_point_json(const RatingPoint& p) {
  return json::Value::object({
      {"match_rating", json::Value::floating32(p.match_rating)},
      {"career_rating", json::Value::floating32(p.career_rating)},
      {"ts_unix", json::Value::unsigned_integer(p.ts_unix)},
  });
}

// The whole file, or none when it is missing, unreadable or not UTF-8.
std::optional<std::string> read_stats_file() {
  std::ifstream file(kStatsFile, std::ios::binary);
  if (!file) return std::nullopt;
  std::stringstream text;
  text << file.rdbuf();
  if (file.bad()) return std::nullopt;
  std::string content = std::move(text).str();
  if (!torvu::utf8::is_valid(content)) return std::nullopt;
  return content;
}

}  // namespace local_stats_cpp

std::expected<LocalStats, game::json::Error> local_stats_from_json(std::string_view text) {
  auto value = game::json::parse(text);
  if (!value) return std::unexpected(std::move(value).error());
  return local_stats_cpp::read_local_stats(*value);
}

std::string local_stats_json(const LocalStats& stats) {
  namespace json = game::json;
  namespace proto = game::protocol;
  json::Array maps, points;
  for (const MapStat& m : stats.maps) maps.push_back(local_stats_cpp::map_stat_json(m));
  for (const RatingPoint& p : stats.rating_history) points.push_back(local_stats_cpp::rating_point_json(p));
  const json::Value record = json::Value::object({
      {"player_name", json::Value::string(stats.player_name)},
      {"ranks", proto::to_json(stats.ranks)},
      {"career", proto::to_json(stats.career)},
      {"last_match", proto::to_json(stats.last_match)},
      {"weapons", proto::to_json(stats.weapons)},
      {"maps", json::Value::array(std::move(maps))},
      {"rating_history", json::Value::array(std::move(points))},
      {"updated_unix", json::Value::unsigned_integer(stats.updated_unix)},
  });
  return record.dump(2);
}

LocalStats LocalStats::load() {
  const std::optional<std::string> text = local_stats_cpp::read_stats_file();
  if (!text) return {};
  auto stats = local_stats_from_json(*text);
  if (!stats) {
    VLOG_WARN(local_stats_cpp::kTarget, "stats.json at {} is unreadable ({}); starting an empty stats panel",
              kStatsFile, game::log::escape(stats.error().to_string()));
    LocalStats empty;
    empty.unreadable_file_on_disk = true;
    return empty;
  }
  return std::move(*stats);
}

void LocalStats::save() {
  const std::string text = local_stats_json(*this);
  std::error_code ec;
  if (unreadable_file_on_disk && std::filesystem::exists(kStatsFile, ec)) {
    std::filesystem::rename(kStatsFile, kUnreadableStatsFile, ec);
    if (ec) {
      VLOG_ERROR(local_stats_cpp::kTarget, "Failed to keep the unreadable {} as {}: {}; not saving over it",
                 kStatsFile, kUnreadableStatsFile, ec.message());
      return;
    }
    VLOG_WARN(local_stats_cpp::kTarget, "Kept the unreadable {} as {} before saving", kStatsFile,
              kUnreadableStatsFile);
  }
  unreadable_file_on_disk = false;
  std::ofstream file(kStatsFile, std::ios::binary | std::ios::trunc);
  file << text;
  file.flush();
  if (!file) {
    VLOG_ERROR(local_stats_cpp::kTarget, "Failed to save stats.json to {}: {}", kStatsFile,
               std::strerror(errno));
    return;
  }
  VLOG_INFO(local_stats_cpp::kTarget, "Saved stats to {}", kStatsFile);
}

}  // namespace varlen::client
