/*
 * Converts career records to debug text and JSON, and reads them back from JSON. The generic
 * templates pass a record on to the table functions, which work from its Fields entry, while the
 * weapon list and the optional match line have specializations of their own. Reading from text
 * parses first and then calls the matching from_json, so syntax errors and shape errors reach the
 * caller as the same json::Error.
 */
#include "game/protocol/career.hpp"

#include "protocol/career_fields.hpp"

namespace varlen::game::protocol {

std::string ModeRank::debug() const { return table::debug_text(*this); }
std::string PlayerRanks::debug() const { return table::debug_text(*this); }
std::string CareerCard::debug() const { return table::debug_text(*this); }
std::string WeaponCareer::debug() const { return table::debug_text(*this); }
std::string MatchStatLine::debug() const { return table::debug_text(*this); }

template <class T>
json::Value to_json(const T& value) {
  return table::write_record(value);
}

template <class T>
std::expected<T, json::Error> from_json(const json::Value& value) {
  return table::read_record<T>(value);
}

template <>
json::Value to_json(const std::vector<WeaponCareer>& list) {
  json::Array items;
  for (const WeaponCareer& w : list) items.push_back(table::write_record(w));
  return json::Value::array(std::move(items));
}

template <>
std::expected<std::vector<WeaponCareer>, json::Error> from_json<std::vector<WeaponCareer>>(
    const json::Value& value) {
  // The kind is checked before as_array is used, so a value of another kind comes back as an error
  // naming what was expected.
  if (value.kind() != json::Value::Kind::Array)
    return std::unexpected(json::invalid_type(value, "a sequence"));
  std::vector<WeaponCareer> out;
  out.reserve(value.as_array().size());
  for (const json::Value& item : value.as_array()) {
    auto w = table::read_record<WeaponCareer>(item);
    // The first bad item ends the read. The entries read so far go away with the local vector, so
    // a caller gets the whole list or an error.
    if (!w) return std::unexpected(std::move(w).error());
    out.push_back(*w);
  }
  return out;
}

template <>
json::Value to_json(const std::optional<MatchStatLine>& line) {
  return line ? table::write_record(*line) : json::Value::null();
}

template <>
std::expected<std::optional<MatchStatLine>, json::Error> from_json<std::optional<MatchStatLine>>(
    const json::Value& value) {
  // A null is a successful read of no line: the expected holds an empty optional, which callers
  // must tell apart from an error. It has to be tested before read_record, which reads a record.
  if (value.is_null()) return std::optional<MatchStatLine>();
  auto line = table::read_record<MatchStatLine>(value);
  if (!line) return std::unexpected(std::move(line).error());
  return std::optional<MatchStatLine>(std::move(*line));
}

template <class T>
std::expected<T, json::Error> from_json_text(std::string_view text) {
  auto value = json::parse(text);
  if (!value) return std::unexpected(std::move(value).error());
  return from_json<T>(*value);
}

// The template bodies are in this source, so other sources can link against them only for the
// types instantiated here. The vector and the optional need just from_json_text below, because
// their to_json and from_json are full specializations and so already real definitions.
#define VARLEN_CAREER_JSON(Type)                                                 \
  template json::Value to_json<Type>(const Type&);                               \
  template std::expected<Type, json::Error> from_json<Type>(const json::Value&); \
  template std::expected<Type, json::Error> from_json_text<Type>(std::string_view);

VARLEN_CAREER_JSON(ModeRank)
VARLEN_CAREER_JSON(PlayerRanks)
VARLEN_CAREER_JSON(CareerCard)
VARLEN_CAREER_JSON(WeaponCareer)
VARLEN_CAREER_JSON(MatchStatLine)
template std::expected<std::vector<WeaponCareer>, json::Error> from_json_text<std::vector<WeaponCareer>>(
    std::string_view);
template std::expected<std::optional<MatchStatLine>, json::Error>
    from_json_text<std::optional<MatchStatLine>>(std::string_view);

}  // namespace varlen::game::protocol
