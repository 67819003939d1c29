// `settings.json` as a file: the load with its repair and normalisation, the save, and the early
// export of the chosen sound devices.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "client/config/setting_ranges.hpp"
#include "client/config/settings.hpp"
#include "config/config_json.hpp"
#include "config/replace_file.hpp"
#include "game/log.hpp"
#include "torvu-core/panic.hpp"

namespace varlen::client {

namespace settings_file_cpp {

constexpr const char* kTarget = "client::settings";
constexpr const char* kFileName = "settings.json";

std::atomic<bool> g_writes_disabled{false};

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) {
    if (!out.empty()) out += ", ";
    out += part;
  }
  return out;
}

// A number past the float range would read as an infinity: the look and the camera stop the
// program on one. Each top-level one takes the default's value before the record is read, and its
// keys come back. The crosshairs inside bound their own values where they are drawn.
std::vector<std::string> replace_overflowing_numbers(game::json::Value& parsed) {
  namespace json = game::json;
  std::vector<std::string> keys;
  if (parsed.kind() != json::Value::Kind::Object) return keys;
  const json::Value defaults = to_json(GameSettings::make_default());
  const json::Object& fallbacks = defaults.as_object();
  for (json::Member& member : parsed.as_object_mut()) {
    if (member.second.kind() != json::Value::Kind::Number) continue;
    // Compared, not converted: a double past the float range has no float to convert to.
    const double value = member.second.as_number().as_f64();
    if (std::isfinite(value) && std::abs(value) <= std::numeric_limits<f32>::max()) continue;
    const auto fallback = std::find_if(fallbacks.begin(), fallbacks.end(),
                                       [&](const json::Member& m) { return m.first == member.first; });
    if (fallback == fallbacks.end() || fallback->second.kind() != json::Value::Kind::Number) continue;
    member.second = fallback->second;
    keys.push_back(member.first);
  }
  return keys;
}

// The schema-drift merge of a file that parses but does not decode: starting from the encoded
// default, each of the file's keys (ascending, repeats keeping the last) is kept when the record
// still decodes with it, else reset and reported.
GameSettings repair(const game::json::Value& parsed) {
  namespace json = game::json;
  json::Value merged = to_json(GameSettings::make_default());
  if (merged.kind() != json::Value::Kind::Object)
    torvu::panic("internal error: entered unreachable code: GameSettings serializes to a JSON object");

  usize preserved = 0;
  std::vector<std::string> resets;
  if (parsed.kind() != json::Value::Kind::Object) {
    resets.push_back("<root not an object>");
  } else {
    json::Object& members = merged.as_object_mut();
    for (const json::Member* entry : config_json::sorted_members(parsed.as_object())) {
      const auto slot = std::find_if(members.begin(), members.end(),
                                     [&](const json::Member& m) { return m.first == entry->first; });
      if (slot == members.end()) {
        resets.push_back(entry->first + "(unknown)");
        continue;
      }
      json::Value replaced = std::exchange(slot->second, entry->second);
      if (settings_from_json(merged)) {
        ++preserved;
      } else {
        slot->second = std::move(replaced);
        resets.push_back(entry->first + "(type)");
      }
    }
  }
  auto record = settings_from_json(merged);
  if (!record) torvu::panic("default + validated keys must parse");
  VLOG_WARN(kTarget, "settings.json schema drift: preserved {} field(s), reset {}: {}", preserved,
            resets.size(), joined(resets));
  return std::move(*record);
}

// Steps after the record is read: numbers within their ranges, a valid own id, overrides and
// kick marks keyed by valid ids, the caps. True when something changed.
bool normalise(GameSettings& settings) {
  bool changed = false;
  if (const std::vector<std::string_view> held = hold_to_ranges(settings); !held.empty()) {
    std::vector<std::string> keys(held.begin(), held.end());
    VLOG_WARN(kTarget, "settings.json numbers outside their range are held to it: {}", joined(keys));
    changed = true;
  }
  if (!GameSettings::is_valid_client_id(settings.client_id)) {
    VLOG_WARN(kTarget, "Invalid client_id in settings, regenerating");
    settings.client_id = generate_client_id();
    changed = true;
  }

  VoiceOverrides& overrides = settings.voice_player_overrides;
  const usize stale_overrides = std::erase_if(
      overrides, [](const auto& entry) { return !GameSettings::is_valid_client_id(entry.first); });
  if (stale_overrides > 0) {
    VLOG_INFO(kTarget, "[voice] dropped {} stale override entries not keyed by client_id", stale_overrides);
    changed = true;
  }
  if (overrides.size() > kVoiceOverrideCap) {
    const usize before = overrides.size();
    const usize excess = before - kVoiceOverrideCap;
    overrides.erase(overrides.begin(), std::next(overrides.begin(), static_cast<std::ptrdiff_t>(excess)));
    VLOG_WARN(kTarget, "[voice] pruned {} override entries ({} → {}, cap {})", excess, before,
              kVoiceOverrideCap, kVoiceOverrideCap);
    changed = true;
  }

  KickList& kicks = settings.kick_list;
  const usize stale_kicks =
      std::erase_if(kicks, [](const std::string& id) { return !GameSettings::is_valid_client_id(id); });
  if (stale_kicks > 0) {
    VLOG_INFO(kTarget, "[kick] dropped {} stale kick-list entries not keyed by client_id", stale_kicks);
    changed = true;
  }
  if (const usize excess = cap_kick_list(kicks); excess > 0) {
    VLOG_INFO(kTarget, "[kick] pruned {} oldest kick-list entries (cap {})", excess, kKickListCap);
    changed = true;
  }
  return changed;
}

// A device name the sound system may be pointed at through the environment.
bool exportable_device(const game::json::Value* value) {
  if (value == nullptr || value->kind() != game::json::Value::Kind::String) return false;
  const std::string& name = value->as_string();
  return !name.empty() && (name.starts_with("alsa_output.") || name.starts_with("alsa_input.")) &&
         name.find('\0') == std::string::npos;
}

}  // namespace settings_file_cpp

namespace sf = settings_file_cpp;

void disable_settings_writes() { sf::g_writes_disabled.store(true, std::memory_order_relaxed); }

bool is_hosted_bot() {
  const char* marker = std::getenv(kHostedBotVariable);
  return marker != nullptr && std::strcmp(marker, "1") == 0;
}

SettingsWritesScope::SettingsWritesScope()
    : were_disabled_(sf::g_writes_disabled.load(std::memory_order_relaxed)) {}
SettingsWritesScope::~SettingsWritesScope() {
  sf::g_writes_disabled.store(were_disabled_, std::memory_order_relaxed);
}

bool settings_writes_enabled() {
  return !sf::g_writes_disabled.load(std::memory_order_relaxed) && !is_hosted_bot();
}

GameSettings GameSettings::load() {
  GameSettings settings;
  bool save_needed = false;
  struct stat info {};
  if (::stat(sf::kFileName, &info) != 0) {
    settings = make_default();
    save_needed = true;
  } else if (auto text = config_file::read_text_file(sf::kFileName); !text) {
    VLOG_WARN(sf::kTarget, "Failed to read settings file: {}, using defaults", text.error());
    settings = make_default();
    save_needed = true;
  } else if (auto parsed = game::json::parse(*text); !parsed) {
    VLOG_WARN(sf::kTarget, "Failed to parse settings.json: {}, using defaults", parsed.error().message);
    settings = make_default();
    save_needed = true;
  } else {
    const std::vector<std::string> overflowing = sf::replace_overflowing_numbers(*parsed);
    if (!overflowing.empty())
      VLOG_WARN(sf::kTarget, "settings.json numbers past the float range take their defaults: {}",
                sf::joined(overflowing));
    if (auto strict = settings_from_json(*parsed)) {
      VLOG_INFO(sf::kTarget, "Loaded settings from {}", sf::kFileName);
      settings = std::move(*strict);
      // A generated id reaches the file only when the text never mentions the key.
      save_needed = text->find("client_id") == std::string::npos || !overflowing.empty();
    } else {
      settings = sf::repair(*parsed);
      save_needed = true;
    }
  }
  if (sf::normalise(settings)) save_needed = true;
  if (save_needed) settings.save();
  return settings;
}

void GameSettings::save() const {
  if (!settings_writes_enabled()) {
    VLOG_INFO(sf::kTarget, "Not saving settings: scenario and hosted-bot runs leave {} untouched",
              sf::kFileName);
    return;
  }
  const std::string text = settings_file_text(*this);
  if (auto written = config_file::replace_file(sf::kFileName, text, 0600); !written) {
    VLOG_ERROR(sf::kTarget, "Failed to save settings: {}", written.error());
    return;
  }
  VLOG_INFO(sf::kTarget, "Saved settings to {}", sf::kFileName);
}

void export_audio_devices() {
  auto text = config_file::read_text_file(sf::kFileName);
  if (!text) return;
  auto parsed = game::json::parse(*text);
  if (!parsed || parsed->kind() != game::json::Value::Kind::Object) return;
  const game::json::Value* output = nullptr;
  const game::json::Value* input = nullptr;
  // Of repeated keys the last counts, as for the load.
  for (const game::json::Member& m : parsed->as_object()) {
    if (m.first == "audio_output_device") output = &m.second;
    if (m.first == "voice_input_device") input = &m.second;
  }
  if (sf::exportable_device(output)) ::setenv("PULSE_SINK", output->as_string().c_str(), 1);
  if (sf::exportable_device(input)) ::setenv("PULSE_SOURCE", input->as_string().c_str(), 1);
}

}  // namespace varlen::client
