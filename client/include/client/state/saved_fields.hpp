/*
 * Builds a compile-time description of a set of client fields, pairing each member with the name
 * it is saved under and, for many of them, a longer text. The one function takes the record type
 * as a template parameter, so this header needs only the reflection library and none of the
 * client's own state types. A caller supplies a type with the listed members and gets back a
 * single reflected record holding the rows in the order written here. Nothing here reads or writes
 * a field's value, and no state is kept between calls.
 */
#pragma once

// The fields `Game` saves and reflects, in their saved order: each one's saved name and text.
// Plain data over `Shapes`, a record with one member per row of the field table under the row's
// name (the fields themselves stay where the table puts them).
#include "torvu-core/reflect/record.hpp"

namespace varlen::client::saved_fields {

// `Shapes` must have a member for each name listed below, spelled the same way; as this is a
// template, a mismatch shows only where some code instantiates it. The return type is deduced from
// the rows, so it changes whenever a row is added or removed, and callers need this body in view
// to use it.
template <class Shapes>
constexpr auto table() {
  using torvu_reflect_self = Shapes;
  // The record's name is a literal, so it stays the same whatever `Shapes` is called. Saved names
  // are literals too: renaming the member `shift_held` leaves "ShiftHeld" as it was, while editing
  // the literal changes the saved name even though the member is untouched. Keep each name
  // distinct and leave the rows in place, since their order here is the saved order. The texts are
  // joined from adjacent literals, so a piece that continues on the next line has to end with its
  // own space. `.doc` is optional: `my_flash_assists` has none, and the text on `my_assists`
  // speaks for the score fields after it.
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

}  // namespace varlen::client::saved_fields
