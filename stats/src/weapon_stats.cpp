/*
 * Reads weapon_stats JSON in two ways: add_weapon_stats sums the entries into per-weapon totals
 * and reports what it had to drop, while backfill_weapon_stats rewrites the text with damage and
 * headshots estimated from hits and kills. Both use the same parser wrapper, which turns the
 * library's exceptions into an empty result, and both read a missing or non-numeric member as 0.
 * Passing the same map to add_weapon_stats again accumulates further rows.
 */
#include "weapon_stats.hpp"

#include <fmt/format.h>

#include <charconv>
#include <limits>
#include <nlohmann/json.hpp>

#include "backfill.hpp"

namespace varlen::stats {

namespace {

using Json = nlohmann::json;

std::optional<Json> parse_weapon_json(std::string_view text, std::string* error) {
  try {
    return Json::parse(text);
  } catch (const Json::exception& e) {
    if (error != nullptr) *error = e.what();
    return std::nullopt;
  }
}

// A decimal weapon id with an optional leading "+".
std::optional<u8> parse_weapon_key(std::string_view key, std::string& reason) {
  std::string_view digits = key;
  // std::from_chars does not accept a plus sign. Only one is removed, so "++7" still fails as an
  // invalid digit.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) {
    reason = "cannot parse integer from empty string";
    return std::nullopt;
  }
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Overflow shows up in two ways: from_chars reports values beyond unsigned, and the comparison
  // catches 256 and up. The latter requires that the whole text was consumed, so "300x" is
  // reported as an invalid digit instead.
  if (ec == std::errc::result_out_of_range || (ec == std::errc() && end == digits.data() + digits.size() && value > 255)) {
    reason = "number too large to fit in target type";
    return std::nullopt;
  }
  if (ec != std::errc() || end != digits.data() + digits.size()) {
    reason = "invalid digit found in string";
    return std::nullopt;
  }
  return static_cast<u8>(value);
}

f64 member_number(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_number()) return 0.0;
  return found->get<f64>();
}

u32 add_saturated(u32 a, u32 b) {
  // Added in 64 bits so that the sum cannot wrap before it is compared: 4294967295 + 1 stays
  // 4294967295.
  const u64 sum = u64{a} + b;
  return sum > std::numeric_limits<u32>::max() ? std::numeric_limits<u32>::max() : static_cast<u32>(sum);
}

}  // namespace

void add_weapon_stats(std::string_view text, std::map<u8, WeaponAgg>& lines, std::vector<std::string>& problems) {
  std::string parse_error;
  const std::optional<Json> parsed = parse_weapon_json(text, &parse_error);
  if (!parsed) {
    problems.push_back(fmt::format("stats: weapon_stats is not valid JSON: {}", parse_error));
    return;
  }
  if (!parsed->is_object()) {
    problems.push_back(fmt::format("stats: weapon_stats is not a JSON object: {}", text));
    return;
  }
  for (const auto& [key, value] : parsed->items()) {
    std::string reason;
    const std::optional<u8> weapon = parse_weapon_key(key, reason);
    if (!weapon) {
      problems.push_back(fmt::format("stats: weapon_stats key {} is not a u8: {}", key, reason));
      continue;
    }
    if (!value.is_object()) {
      problems.push_back(fmt::format("stats: weapon_stats entry for {} is not an object", key));
      continue;
    }
    // Keys such as "7" and "+7" name the same weapon, so their numbers are merged into one line.
    auto [line, inserted] = lines.try_emplace(*weapon);
    if (inserted) line->second.weapon_id = *weapon;
    WeaponAgg& agg = line->second;
    // round_to_u32 turns negative numbers and NaN into 0, so a bad count cannot lower a total.
    agg.kills = add_saturated(agg.kills, round_to_u32(member_number(value, "k")));
    agg.shots = add_saturated(agg.shots, round_to_u32(member_number(value, "f")));
    agg.hits = add_saturated(agg.hits, round_to_u32(member_number(value, "h")));
    agg.headshots = add_saturated(agg.headshots, round_to_u32(member_number(value, "hs")));
    agg.damage += static_cast<f32>(member_number(value, "d"));
  }
}

std::optional<std::string> backfill_weapon_stats(std::string_view text, f64 damage_dealt, u32 headshots,
                                                 u32 kills) {
  std::optional<Json> parsed = parse_weapon_json(text, nullptr);
  if (!parsed || !parsed->is_object()) return std::nullopt;

  // Damage is shared out by hits: with 100 damage and weapons at 30 and 10 hits, they get 75 and
  // 25.
  f64 total_hits = 0.0;
  for (const auto& [key, value] : parsed->items()) {
    if (value.is_object()) total_hits += member_number(value, "h");
  }
  // One ratio serves all weapons: 4 headshots in 8 kills give 0.5, so a weapon with 3 kills gets
  // 1.5, rounded to 2.
  const f64 headshot_ratio = kills == 0 ? 0.0 : static_cast<f64>(headshots) / kills;
  for (auto& [key, value] : parsed->items()) {
    if (!value.is_object()) continue;
    const f64 hits = member_number(value, "h");
    const auto k_member = value.find("k");
    // A negative or fractional "k" counts as 0 here.
    const u64 weapon_kills =
        k_member != value.end() && k_member->is_number_unsigned() ? k_member->get<u64>() : 0;
    value["d"] = total_hits > 0.0 ? u64{round_to_u32(hits * damage_dealt / total_hits)} : u64{0};
    // Capped because the ratio exceeds 1 when the line has more headshots than kills.
    value["hs"] = std::min<u64>(round_to_u32(static_cast<f64>(weapon_kills) * headshot_ratio), weapon_kills);
  }
  try {
    return parsed->dump();  // objects keep their keys in byte order
  } catch (const Json::exception&) {
    return std::nullopt;
  }
}

}  // namespace varlen::stats
