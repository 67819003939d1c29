// `Game` as an engine object: the copy of all 578 fields, and the 18 fields it saves and reflects.
#include <utility>

#include "client/app/game_struct.hpp"
#include "client/map/shader_watcher.hpp"
#include "client/net/network_client.hpp"
#include "client/scenario/test_scenarios.hpp"
#include "client/ui/widget_handle_reflect.hpp"
#include "game/character/character_manager.hpp"
#include "game/player_id_reflect.hpp"
#include "game/protocol/network_socket.hpp"
#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-core/reflect/hash_map.hpp"
#include "torvu-core/reflect/optional.hpp"
#include "torvu-core/reflect/scalars.hpp"
#include "torvu-core/reflect/text.hpp"
#include "torvu-core/reflect/visit_fields.hpp"
#include "torvu-core/visitor/visit_containers.hpp"

namespace varlen::client {

namespace game_object_cpp {

using CopyClock = std::function<Instant()>;

// Each field by its own type's copy rule; the voice registry and playback are new ones, stamped
// now: a copy reads nothing of the source's decoders or streams.
template <class T>
const T& copy_of(const T& value, const CopyClock&) {
  return value;
}
VoiceStreamRegistry copy_of(const VoiceStreamRegistry&, const CopyClock& clock) {
  return VoiceStreamRegistry(clock());
}
VoicePlayback copy_of(const VoicePlayback&, const CopyClock& clock) { return VoicePlayback(clock()); }
VoiceState copy_of(const VoiceState& voice, const CopyClock& clock) { return VoiceState(voice, clock()); }
VoiceStreams copy_of(const VoiceStreams& streams, const CopyClock& clock) {
  return VoiceStreams{.voice_decoder = VoiceStreamRegistry(clock()),
                      .voice_hud_last_active = streams.voice_hud_last_active};
}

}  // namespace game_object_cpp
using namespace game_object_cpp;

Game::Game(const Game& source, const CopyClock& clock)
    : torvu::PluginOf<Game>(source)
#define VARLEN_FIELD(number, name, ...) , name(copy_of(source.name, clock))
#include "client/state/game_handles.inc"
#undef VARLEN_FIELD
#define VARLEN_GAME_RECORD(member, type) , member(copy_of(source.member, clock))
#include "client/state/game_fields.inc"
#undef VARLEN_GAME_RECORD
{
}

void Game::swap_fields(Game& other) noexcept {
  using std::swap;
#define VARLEN_GAME_FIELD(number, owner, name, ...) \
  swap(VARLEN_GAME_PATH(owner, name), other.VARLEN_GAME_PATH(owner, name));
#include "client/state/game_fields.inc"
#undef VARLEN_GAME_FIELD
  // What the records keep beside their numbered fields.
  swap(frame_stats.frames_drawn, other.frame_stats.frames_drawn);
  swap(frame_stats.crowd_pass_gate, other.frame_stats.crowd_pass_gate);
  swap(frame_stats.crowd_pose_gate, other.frame_stats.crowd_pose_gate);
  swap(roster.announced_joins, other.roster.announced_joins);
  swap(grenade.shown_detonations, other.grenade.shown_detonations);
  swap(correction.forget_predicted_ticks, other.correction.forget_predicted_ticks);
  swap(correction.pending_spectator_mode, other.correction.pending_spectator_mode);
  swap(showcases.spawned_foliage_materials, other.showcases.spawned_foliage_materials);
}

namespace game_object_cpp {

// One member per row of the field table, of the row's type and under its name: the saved table
// below is declared on it for its names, texts and value tables. Never made; the fields
// themselves are reached in `Game` at their rows' paths (kRowPlaces), a member of `Game` or of
// one of its records.
struct SavedFieldShapes {
#define VARLEN_GAME_FIELD(number, owner, name, ...) decltype(std::declval<Game&>().VARLEN_GAME_PATH(owner, name)) name;
#include "client/state/game_fields.inc"
#undef VARLEN_GAME_FIELD
};

// Where each row's field sits in a `Game`: `game.name` or `game.record.name`.
struct RowPlace {
  std::string_view name;
  void* (*address)(void* game);
};
constexpr RowPlace kRowPlaces[] = {
#define VARLEN_GAME_FIELD(number, owner, name, ...) \
  {#name, [](void* game) -> void* { return &static_cast<Game*>(game)->VARLEN_GAME_PATH(owner, name); }},
#include "client/state/game_fields.inc"
#undef VARLEN_GAME_FIELD
};

constexpr auto row_address(std::string_view name) {
  for (const RowPlace& place : kRowPlaces)
    if (place.name == name) return place.address;
  throw "a saved field that is no row of the field table";
}

// The saved and reflected fields, in their saved order. Found by argument-dependent lookup from
// this file only.
static constexpr auto torvu_reflect_info(torvu::ReflectTag<SavedFieldShapes>) {
  using torvu_reflect_self [[maybe_unused]] = SavedFieldShapes;
  return torvu::reflect_record<torvu_reflect_self>(
      "client::game_struct::Game", "client",
      TORVU_FIELD(pose_twist_log)
          .saved_as("PoseTwistLog")
          .doc(" Last-logged debug body twist (deg) per remote, so `POSE_TWIST` logs only on material change "
               "instead of flooding every frame."),
      TORVU_FIELD(pose_gun_log)
          .saved_as("PoseGunLog")
          .doc(
              " Last-logged gun-vs-aim yaw error (deg) per remote, so `GUN_AIM` logs only on material change "
              "instead of flooding every frame."),
      TORVU_FIELD(last_refund_weapon_input).saved_as("LastRefundWeaponInput"),
      TORVU_FIELD(shift_held)
          .saved_as("ShiftHeld")
          .doc(" Live shift-key state. Read by the buy menu's Shift+digit refund chord and by the Shift+F1 "
               "short-match consent chord."),
      TORVU_FIELD(bomb_beep_elapsed)
          .saved_as("BombBeepElapsed")
          .doc(" Seconds elapsed since the client locally registered the plant, counted by pure dt "
               "accumulation. Drives the beacon flash cadence so the server's 0.5 s `BombStateUpdate` snaps "
               "to `bomb_state.timer` can't warble it. Two independent clocks (this for the flash, "
               "`bomb_state.timer` for HUD / server truth) lets each stay smooth on its own terms."),
      TORVU_FIELD(pickup_prompt_text)
          .saved_as("PickupPromptText")
          .doc(" \"[E] pick up ...\" line while a ground gun is under the crosshair."),
      TORVU_FIELD(weight_text)
          .saved_as("WeightText")
          .doc(" Carried-weight readout (\"6.3 kg  SPD 89%\"), above the speed text."),
      TORVU_FIELD(utility_count_text)
          .saved_as("UtilityCountText")
          .doc(" Per-type grenade counts (\"FL x2  SM x1\"), above the weapon name."),
      TORVU_FIELD(voice_speakers_text)
          .saved_as("VoiceSpeakersText")
          .doc(" Shows which teammates are currently transmitting via PTT (Team-channel voice only — the "
               "Spatial leak to enemies is deliberately HUD-invisible; that leak is auditory-only and has a "
               "cost attached, so no on-screen tell)."),
      TORVU_FIELD(voice_speakers_panel)
          .saved_as("VoiceSpeakersPanel")
          .doc(" Dark-grey backing panel so the green speaker list reads against any map background. "
               "Auto-sized to the text (Text is its child). Visibility is the single toggle — hiding the "
               "panel hides the text along with it."),
      TORVU_FIELD(my_assists)
          .saved_as("MyAssists")
          .doc(" Assists, flash assists, and float score authoritatively tracked on the server (see "
               "`GameServer::resolve_assists_on_death` and `apply_flashbang_detonation`). Synced from the "
               "per-tick GameState snapshot alongside `my_kills`/`my_deaths` so the tab scoreboard can "
               "render a local row without going through `remote_players`."),
      TORVU_FIELD(my_flash_assists).saved_as("MyFlashAssists"),
      TORVU_FIELD(my_team_flashes).saved_as("MyTeamFlashes"),
      TORVU_FIELD(my_enemies_flashed).saved_as("MyEnemiesFlashed"), TORVU_FIELD(my_score).saved_as("MyScore"),
      TORVU_FIELD(bomb_death_flash_timer)
          .saved_as("BombDeathFlashTimer")
          .doc(
              " Seconds remaining on the bomb-death fire tint. Zero = overlay hidden. Set on PlayerDied with "
              "`KillType::Bomb` for the local player."),
      TORVU_FIELD(probe_sent_at)
          .saved_as("ProbeSentAt")
          .doc(" `elapsed_time` of the FIRST probe sent to each address, kept so the browser can tell \"no "
               "reply yet\" from \"unreachable\" — `server_status` only ever gains an entry once a Pong "
               "lands, so absence alone says nothing about whether the server is down."),
      TORVU_FIELD(crosshair_visual_dirty)
          .saved_as("CrosshairVisualDirty")
          .doc(" Set when only the crosshair PIXELS changed (fire pulse / movement-spread ring) — drives an "
               "in-place texture overwrite via `update_crosshair_visual` instead of a full structural "
               "`rebuild_crosshair`. Distinct from `crosshair_pending_rebuild`, which is for "
               "weapon/config/resize changes that need the widget tree rebuilt."));
}

using SavedShapes = torvu::RecordReflector<SavedFieldShapes>;
static_assert(SavedShapes::entries.size() == 18);

// The saved table on a `Game`: each field's texts and value table as declared, its place the row's.
constexpr auto kSavedFields = [] {
  auto entries = SavedShapes::entries;
  for (auto& entry : entries) entry.address = row_address(entry.descriptor.name);
  return entries;
}();

template <class... Decls>
torvu::VisitResult visit_saved_fields(Game& game, torvu::reflect_detail::FieldList<Decls...>,
                                      torvu::Visitor& visitor) {
  torvu::VisitResult result;
  usize i = 0;
  // Stops at the first error, which is returned unchanged.
  (void)((result = torvu::visit(kSavedFields[i].saved_name,
                                *static_cast<typename Decls::value_type*>(kSavedFields[i].address(&game)),
                                visitor),
          ++i, result.has_value()) &&
         ...);
  return result;
}
}  // namespace game_object_cpp
using namespace game_object_cpp;

torvu::VisitResult Game::visit(std::string_view name, torvu::Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  // Stops at the first failing field; the region is left either way.
  return visit_saved_fields(*this, SavedShapes::FieldTypes{}, region->visitor());
}

}  // namespace varlen::client

namespace torvu {

void Reflector<varlen::client::Game>::fields_ref(const varlen::client::Game& self, FieldsRefCallback f) {
  torvu::reflect_detail::list_entries(varlen::client::kSavedFields, &self, f);
}

void Reflector<varlen::client::Game>::fields_mut(varlen::client::Game& self, FieldsMutCallback f) {
  torvu::reflect_detail::list_entries_mut(varlen::client::kSavedFields, &self, f);
}

SetResult Reflector<varlen::client::Game>::set(varlen::client::Game& self, ReflectBox value) {
  if (value.type_id() != TypeId::of<varlen::client::Game>()) return std::unexpected(std::move(value));
  // The previous state goes back in the box that brought the new one.
  self.swap_fields(*static_cast<varlen::client::Game*>(value.get_mut().data()));
  return value;
}

}  // namespace torvu
