// The settings' value records and display choices, their JSON forms, and the rules by which the
// menus and in-match controls edit them.
#include <algorithm>
#include <cmath>
#include <limits>

#include "client/config/settings.hpp"
#include "config/config_json.hpp"

namespace varlen::client {

namespace settings_values_cpp {

using namespace config_json;

// Only the address is required; an entry without a name is normal, since servers added through the
// menus' rules below are stored without one.
constexpr std::array<FieldSpec<ServerEntry>, 2> kServerEntryFields{{
    field<&ServerEntry::address>("address", kRequired),
    field<&ServerEntry::name>("name", kOptional),
}};

constexpr std::array<FieldSpec<PlayerVoiceOverride>, 2> kVoiceOverrideFields{{
    field<&PlayerVoiceOverride::muted>("muted", kOptional),
    field<&PlayerVoiceOverride::volume>("volume", kOptional),
}};

const RecordSpec<ServerEntry>& server_entry_spec() {
  static const RecordSpec<ServerEntry> spec("ServerEntry", kServerEntryFields);
  return spec;
}

const RecordSpec<PlayerVoiceOverride>& voice_override_spec() {
  static const RecordSpec<PlayerVoiceOverride> spec("PlayerVoiceOverride", kVoiceOverrideFields);
  return spec;
}

// An override that changes nothing: unmuted at 1.0 (within f32 epsilon).
bool is_neutral(const PlayerVoiceOverride& entry) {
  // The tolerance only forgives float rounding. A volume of 1.01 read from a file is not neutral
  // and stays stored.
  return !entry.muted && std::abs(entry.volume - 1.0f) < std::numeric_limits<f32>::epsilon();
}

}  // namespace settings_values_cpp

namespace sv = settings_values_cpp;

// ---- JSON helpers shared by the config readers -------------------------------------------------

std::vector<const game::json::Member*> config_json::sorted_members(const game::json::Object& object) {
  // The result points into the caller's object, so it is valid only while that object lives and
  // its members stay where they are.
  std::vector<const json::Member*> members;
  members.reserve(object.size());
  bool ascending = true;
  for (const json::Member& m : object) {
    // The test is strict, so two equal neighbours also count as out of order. That sends repeated
    // keys through the slower path, where they are reduced to one.
    if (!members.empty() && !(members.back()->first < m.first)) ascending = false;
    members.push_back(&m);
  }
  // Strictly ascending keys hold no repeats, so there is nothing to sort or drop.
  if (ascending) return members;
  // The members lie in one array, so their addresses order repeats of a key by position.
  std::sort(members.begin(), members.end(), [](const json::Member* a, const json::Member* b) {
    return a->first < b->first || (a->first == b->first && a < b);
  });
  // Of each run of one key keep the last.
  usize kept = 0;
  // For b, a=1, a=2 the sort gives a=1, a=2, b; the first is skipped because its neighbour has the
  // same key, leaving a=2, b.
  for (usize i = 0; i < members.size(); ++i) {
    if (i + 1 < members.size() && members[i + 1]->first == members[i]->first) continue;
    // kept never passes i, so compacting in place overwrites only slots that were already
    // examined.
    members[kept++] = members[i];
  }
  members.resize(kept);
  return members;
}

// The first entry that fails to decode ends the walk and its error is returned; out then holds the
// entries read before it, so a caller should not use it after an error.
config_json::Error config_json::Codec<VoiceOverrides>::read(const Value& v, VoiceOverrides& out) {
  if (v.kind() != Value::Kind::Object) return json::invalid_type(v, "a map");
  out.clear();
  return for_each_sorted_member(v.as_object(), [&](const json::Member& member) -> Error {
    PlayerVoiceOverride entry;
    if (Error e = Codec<PlayerVoiceOverride>::read(member.second, entry)) return e;
    // With keys arriving in ascending order the end is the right place for each one, which saves a
    // search per entry. A key already in the map would be left as it was, not overwritten, so
    // repeats have to be settled beforehand.
    out.emplace_hint(out.end(), member.first, entry);
    return std::nullopt;
  });
}

game::json::Value config_json::Codec<VoiceOverrides>::write(const VoiceOverrides& v) {
  json::Object members;
  members.reserve(v.size());
  for (const auto& [id, entry] : v) members.emplace_back(id, to_json(entry));
  return Value::object(std::move(members));
}

// Streams the map in its key order without building the value tree that write returns. Each key
// must be followed by exactly one value, here the nested record.
void config_json::Codec<VoiceOverrides>::write_text(json::Writer& w, const VoiceOverrides& v) {
  w.begin_object();
  for (const auto& [id, entry] : v) {
    w.key(id);
    write_record_text(w, entry);
  }
  w.end_object();
}

void config_json::Codec<VoiceOverrides>::debug(std::string& out, const VoiceOverrides& v) {
  out += '{';
  bool first = true;
  for (const auto& [id, entry] : v) {
    out += first ? "" : ", ";
    first = false;
    Codec<std::string>::debug(out, id);
    out += ": ";
    out += entry.debug();
  }
  out += '}';
}

// ---- Display choices and value records -----------------------------------------------------------

std::string_view window_mode_name(WindowMode mode) { return config_json::enum_name(mode); }
std::string_view vsync_mode_name(VsyncMode mode) { return config_json::enum_name(mode); }
std::string_view home_rank_mode_name(HomeRankMode mode) { return config_json::enum_name(mode); }

game::json::Value to_json(WindowMode mode) { return config_json::Codec<WindowMode>::write(mode); }
game::json::Value to_json(VsyncMode mode) { return config_json::Codec<VsyncMode>::write(mode); }
game::json::Value to_json(HomeRankMode mode) { return config_json::Codec<HomeRankMode>::write(mode); }

std::expected<WindowMode, game::json::Error> window_mode_from_json(const game::json::Value& value) {
  return config_json::enum_from_json<WindowMode>(value);
}
std::expected<VsyncMode, game::json::Error> vsync_mode_from_json(const game::json::Value& value) {
  return config_json::enum_from_json<VsyncMode>(value);
}
std::expected<HomeRankMode, game::json::Error> home_rank_mode_from_json(const game::json::Value& value) {
  return config_json::enum_from_json<HomeRankMode>(value);
}

std::string ServerEntry::debug() const { return config_json::debug_record(*this, sv::server_entry_spec()); }
std::string PlayerVoiceOverride::debug() const {
  return config_json::debug_record(*this, sv::voice_override_spec());
}

game::json::Value to_json(const ServerEntry& entry) {
  return config_json::write_record(entry, sv::server_entry_spec());
}
void config_json::write_record_text(json::Writer& w, const ServerEntry& entry) {
  write_record_text(w, entry, sv::server_entry_spec());
}
void config_json::write_record_text(json::Writer& w, const PlayerVoiceOverride& entry) {
  write_record_text(w, entry, sv::voice_override_spec());
}
std::expected<ServerEntry, game::json::Error> server_entry_from_json(const game::json::Value& value) {
  return config_json::record_from_json(value, sv::server_entry_spec());
}
game::json::Value to_json(const PlayerVoiceOverride& entry) {
  return config_json::write_record(entry, sv::voice_override_spec());
}
std::expected<PlayerVoiceOverride, game::json::Error> player_voice_override_from_json(
    const game::json::Value& value) {
  return config_json::record_from_json(value, sv::voice_override_spec());
}

// ---- Rules -------------------------------------------------------------------------------------

std::string with_default_port(std::string_view address) {
  if (address.find(':') != std::string_view::npos) return std::string(address);
  return fmt::format("{}:{}", address, kDefaultServerPort);
}

// Turns a requested volume into the one that is stored: held to 0 to 2, rounded to hundredths, and
// snapped to 1 when close to it. So 0.97 gives 1.0, 1.06 stays 1.06 and 3.0 gives 2.0.
f32 settle_voice_volume(f32 volume) {
  // NaN compares false everywhere: treat it as silence rather than store it.
  const f32 clamped = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 2.0f);
  // In whole hundredths, so that "within 0.05" is exact on the grid the value was rounded to.
  const f32 hundredths = std::round(clamped * 100.0f);
  // Returns exactly 1.0 within the snap range, 95 to 105 hundredths inclusive, so that is_neutral
  // recognises the value and the override can be dropped.
  return std::abs(hundredths - 100.0f) <= 5.0f ? 1.0f : hundredths / 100.0f;
}

// Keeps the list newest first with one entry per address. Addresses are compared as plain text, so
// a host with its port and the same host without it are two entries. The address must not be a
// view into recent_servers, because the erase runs before the text is copied.
void GameSettings::remember_recent_server(std::string_view address) {
  std::erase_if(recent_servers, [&](const ServerEntry& e) { return e.address == address; });
  recent_servers.insert(recent_servers.begin(), ServerEntry{std::string(address), std::nullopt});
  // Cuts from the back, where the oldest entries are.
  if (recent_servers.size() > kMaxRecentServers) recent_servers.resize(kMaxRecentServers);
}

// Returns the new state: true when the server is now a favourite. A server that is removed and
// added again goes to the end and has lost the name it had.
bool GameSettings::toggle_favorite_server(std::string_view address) {
  const auto it = std::find_if(favorite_servers.begin(), favorite_servers.end(),
                               [&](const ServerEntry& e) { return e.address == address; });
  if (it != favorite_servers.end()) {
    favorite_servers.erase(it);
    return false;
  }
  favorite_servers.push_back(ServerEntry{std::string(address), std::nullopt});
  return true;
}

// Favourites are searched before recent servers, and an entry without a name does not end the
// search, so a named recent entry can label a nameless favourite. The returned view points into
// the stored name and is valid only until the lists change.
std::optional<std::string_view> GameSettings::server_label(std::string_view address) const {
  for (const std::vector<ServerEntry>* list : {&favorite_servers, &recent_servers})
    for (const ServerEntry& e : *list)
      if (e.address == address && e.name) return *e.name;
  return std::nullopt;
}

// Returns the volume after settling, which may differ from the one asked for. An override that
// ends up neutral is removed, so setting 1.03 on an unmuted player leaves no entry, while a muted
// player keeps the entry because of the mute.
f32 GameSettings::set_player_voice_volume(std::string_view client_id, f32 volume) {
  const f32 settled = settle_voice_volume(volume);
  auto it = voice_player_overrides.try_emplace(std::string(client_id)).first;
  it->second.volume = settled;
  if (sv::is_neutral(it->second)) voice_player_overrides.erase(it);
  return settled;
}

// Flips only the mute and leaves the volume alone, so a player at 0.5 who is muted and unmuted is
// back at 0.5. Returns the new mute state.
bool GameSettings::toggle_player_mute(std::string_view client_id) {
  auto it = voice_player_overrides.try_emplace(std::string(client_id)).first;
  it->second.muted = !it->second.muted;
  // Copied before the erase below, which would leave the iterator dangling.
  const bool muted = it->second.muted;
  if (sv::is_neutral(it->second)) voice_player_overrides.erase(it);
  return muted;
}

// Gives the chosen volume even while the player is muted, as a slider needs it;
// voice_playback_factor is the one that applies the mute.
f32 GameSettings::player_voice_volume(std::string_view client_id) const {
  const auto it = voice_player_overrides.find(client_id);
  return it == voice_player_overrides.end() ? 1.0f : it->second.volume;
}

// New marks are appended, so the front holds the oldest and is cut first. Returns how many were
// dropped: a list three over the cap loses its first three and gives 3.
usize cap_kick_list(KickList& kicks) {
  if (kicks.size() <= kKickListCap) return 0;
  const usize excess = kicks.size() - kKickListCap;
  kicks.erase(kicks.begin(), kicks.begin() + static_cast<std::ptrdiff_t>(excess));
  return excess;
}

// A second mark for the same id returns false and does not move it, so its age for the cap still
// counts from the first mark.
bool GameSettings::mark_for_kick(std::string_view client_id) {
  if (std::find(kick_list.begin(), kick_list.end(), client_id) != kick_list.end()) return false;
  kick_list.emplace_back(client_id);
  // Run after the append, so a full list gives up its oldest mark and the new one stays.
  cap_kick_list(kick_list);
  return true;
}

bool GameSettings::unmark_for_kick(std::string_view client_id) {
  return std::erase(kick_list, client_id) > 0;
}

// The gain for playback: 0 for a muted player, otherwise the stored volume. A speaker with no
// known id or no override plays at 1.
f32 GameSettings::voice_playback_factor(std::optional<std::string_view> client_id) const {
  if (!client_id) return 1.0f;
  const auto it = voice_player_overrides.find(*client_id);
  if (it == voice_player_overrides.end()) return 1.0f;
  return it->second.muted ? 0.0f : it->second.volume;
}

}  // namespace varlen::client
