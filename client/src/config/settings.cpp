// The settings record: its default, its field table (JSON reading and writing, debug text) and
// the client id.
#include "client/config/settings.hpp"

#include <cerrno>
#include <cstring>

#include "config/config_json.hpp"
#include "config/key_binding_list.hpp"
#include "game/client_id.hpp"
#include "torvu-core/os_random.hpp"
#include "torvu-core/panic.hpp"

#if !defined(VARLEN_DEFAULT_FAVORITE_ADDRESS) || !defined(VARLEN_DEFAULT_FAVORITE_NAME)
#error "the default favourite server is a build setting (client/CMakeLists.txt)"
#endif

namespace varlen::client {

namespace settings_page_cpp {

using namespace config_json;
using S = GameSettings;

// A row's position is also its bit number in the Present set that settings_from_json tests, so
// inserting or moving a row shifts the rows after it. The 40 rows up to client_id hold positions 0
// to 39. The macro then adds one row per key binding, its JSON key being "key_" joined to the
// binding's name, and the voice and kick rows follow.
constexpr std::array<FieldSpec<S>, kSettingsFieldCount> kFields{{
    field<&S::mouse_sensitivity>("mouse_sensitivity", kRequired),
    field<&S::mouse_dpi>("mouse_dpi", kOptional),
    field<&S::invert_y>("invert_y", kRequired),
    field<&S::fov>("fov", kRequired),
    field<&S::resolution>("resolution", kRequired),
    field<&S::window_mode>("window_mode", kOptional),
    field<&S::home_rank_mode>("home_rank_mode", kOptional),
    field<&S::monitor_index>("monitor_index", kOptional),
    field<&S::fps_cap>("fps_cap", kOptional),
    field<&S::vsync>("vsync", kOptional),
    field<&S::fxaa>("fxaa", kOptional),
    field<&S::world_saturation>("world_saturation", kOptional),
    field<&S::world_brightness>("world_brightness", kOptional),
    field<&S::player_saturation>("player_saturation", kOptional),
    field<&S::player_brightness>("player_brightness", kOptional),
    field<&S::ally_outline_enabled>("ally_outline_enabled", kOptional),
    field<&S::enemy_outline_enabled>("enemy_outline_enabled", kOptional),
    field<&S::ally_outline_color>("ally_outline_color", kOptional),
    field<&S::enemy_outline_color>("enemy_outline_color", kOptional),
    field<&S::outline_thickness_3d>("outline_thickness_3d", kOptional),
    field<&S::viewmodel_offset_right_cm>("viewmodel_offset_right_cm", kOptional),
    field<&S::viewmodel_offset_up_cm>("viewmodel_offset_up_cm", kOptional),
    field<&S::viewmodel_offset_forward_cm>("viewmodel_offset_forward_cm", kOptional),
    field<&S::viewmodel_tilt_degrees>("viewmodel_tilt_degrees", kOptional),
    field<&S::viewmodel_muzzle_lift_degrees>("viewmodel_muzzle_lift_degrees", kOptional),
    field<&S::master_volume>("master_volume", kRequired),
    field<&S::combat_volume>("combat_volume", kOptional),
    field<&S::explosion_volume>("explosion_volume", kOptional),
    field<&S::ambience_volume>("ambience_volume", kOptional),
    field<&S::movement_volume>("movement_volume", kOptional),
    field<&S::ui_volume>("ui_volume", kOptional),
    field<&S::tinnitus_volume>("tinnitus_volume", kOptional),
    field<&S::reverb_volume>("reverb_volume", kOptional),
    field<&S::crosshair>("crosshair", kRequired),
    field<&S::hud_scale>("hud_scale", kOptional),
    field<&S::area_color>("area_color", kOptional),
    field<&S::player_name>("player_name", kRequired),
    field<&S::recent_servers>("recent_servers", kRequired),
    field<&S::favorite_servers>("favorite_servers", kRequired),
    field<&S::client_id>("client_id", kOptional),
#define VARLEN_KEY_SETTINGS_FIELD(name, text, screen) field<&S::key_##name>("key_" #name, kOptional),
    VARLEN_KEY_BINDINGS(VARLEN_KEY_SETTINGS_FIELD)
#undef VARLEN_KEY_SETTINGS_FIELD
        field<&S::voice_input_device>("voice_input_device", kOptional),
    field<&S::audio_output_device>("audio_output_device", kOptional),
    field<&S::voice_input_gain>("voice_input_gain", kOptional),
    field<&S::voice_auto_level>("voice_auto_level", kOptional),
    field<&S::voice_level_target_dbfs>("voice_level_target_dbfs", kOptional),
    field<&S::voice_level_halflife_s>("voice_level_halflife_s", kOptional),
    field<&S::voice_teammate_volume>("voice_teammate_volume", kOptional),
    field<&S::voice_enemy_volume>("voice_enemy_volume", kOptional),
    field<&S::voice_player_overrides>("voice_player_overrides", kOptional),
    field<&S::kick_list>("kick_list", kOptional),
}};

// Finds a row by its JSON key at compile time with a plain scan, so the constants below follow the
// table when rows move.
constexpr usize index_of(std::string_view key) {
  for (usize i = 0; i < kFields.size(); ++i)
    if (kFields[i].key == key) return i;
  // One past the last row means "not found"; the asserts below rely on no real row having this
  // index.
  return kFields.size();
}

// Fields whose absent-key value is not their default (or, for the id, not a constant).
constexpr usize kWindowMode = index_of("window_mode");
// With the present table this is 78: the bindings end at 74, and voice_auto_level is the fourth
// row after them.
constexpr usize kVoiceAutoLevel = index_of("voice_auto_level");
constexpr usize kClientId = index_of("client_id");
// A key renamed in the table but not in these lookups would yield kFields.size(), an index no
// field owns. This stops the build instead of letting the absent-key rules test a wrong bit.
static_assert(kWindowMode < kFields.size() && kVoiceAutoLevel < kFields.size() && kClientId < kFields.size());
// Pins the first binding, the last binding and the last row. Adding or removing a binding moves
// key_ptt and kick_list, so these numbers have to be changed together with the table.
static_assert(index_of("key_forward") == 40 && index_of("key_ptt") == 74 && index_of("kick_list") == 84);

// Built on the first call and shared from then on; the language makes that first construction
// thread-safe. Reading, writing and debug text all go through this one spec, so they agree on the
// keys.
const RecordSpec<S>& spec() {
  static const RecordSpec<S> record_spec("GameSettings", kFields);
  return record_spec;
}

}  // namespace settings_page_cpp

namespace sc = settings_page_cpp;

ServerEntry GameSettings::default_favorite_server() {
  return ServerEntry{VARLEN_DEFAULT_FAVORITE_ADDRESS, std::string(VARLEN_DEFAULT_FAVORITE_NAME)};
}

// Each call draws a new id, so two default records differ in client_id. A plain GameSettings does
// not go through this step, which is why settings_from_json fills the id itself.
GameSettings GameSettings::make_default() {
  GameSettings settings;
  settings.client_id = generate_client_id();
  return settings;
}

bool GameSettings::is_valid_client_id(std::string_view text) { return game::is_valid_client_id(text); }

std::string GameSettings::debug() const { return config_json::debug_record(*this, sc::spec(), "client_id"); }

// Joins two random 64-bit words as lowercase hex, each padded to 16 digits, so the text is 33
// characters long. Words 1 and 255 would give 0000000000000001-00000000000000ff.
std::string generate_client_id() {
  // The id is the key to the player's slot on a server: it must not be guessable.
  u64 words[2] = {0, 0};
  // Asks for all 16 bytes of the array at once. A failed read ends the program, because going on
  // would hand out an id made of the zeros above.
  if (auto read = torvu::read_os_random(std::span(reinterpret_cast<torvu::u8*>(words), sizeof words)); !read)
    torvu::panic(fmt::format("getrandom failed: {}", std::strerror(read.error().error)));
  return fmt::format("{:016x}-{:016x}", words[0], words[1]);
}

// The repair of a damaged file starts from this object and reports a key it does not find here as
// unknown, so a new setting has to be in kFields to survive that merge.
game::json::Value to_json(const GameSettings& settings) {
  return config_json::write_record(settings, sc::spec());
}

// The strict reader: one error discards the whole record, and the caller decides whether to
// repair. Reading the same JSON without a client_id twice gives two different ids, so the caller
// has to save the record to keep one.
std::expected<GameSettings, game::json::Error> settings_from_json(const game::json::Value& value) {
  GameSettings out;
  // Records which keys the JSON held. The values alone cannot tell an absent key from one written
  // with the default value.
  config_json::Present present;
  if (auto e = config_json::read_record(value, sc::spec(), out, present))
    return std::unexpected(std::move(*e));
  // These three rules run after the read and touch only absent keys. A file with
  // "voice_auto_level": false keeps false, while one without the key gets true.
  if (!present.test(sc::kWindowMode)) out.window_mode = WindowMode::Windowed;
  if (!present.test(sc::kVoiceAutoLevel)) out.voice_auto_level = true;
  if (!present.test(sc::kClientId)) out.client_id = generate_client_id();
  return out;
}

std::string settings_file_text(const GameSettings& settings) {
  // Room for the whole text up front (about what each entry takes): growing a text of this size
  // step by step moves it several times and makes the allocator take and return fresh pages.
  std::string out;
  // An estimate, not a limit: a longer text still grows the string. With 3 saved crosshairs, 10
  // overrides, 20 kick marks and 5 servers it reserves 4096 + 3072 + 1000 + 960 + 640 = 9768
  // bytes.
  out.reserve(4096 + 1024 * settings.crosshair.saved.size() + 100 * settings.voice_player_overrides.size() +
              48 * settings.kick_list.size() +
              128 * (settings.recent_servers.size() + settings.favorite_servers.size()));
  // The writer puts its text straight into out, so this path builds no JSON value tree as to_json
  // does. Both use the same spec, so a field added to the table reaches both.
  game::json::Writer writer(out, 2);
  config_json::write_record_text(writer, settings, sc::spec());
  return out;
}

}  // namespace varlen::client
