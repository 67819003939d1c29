#pragma once

// The owners of the rows of game_fields.inc. A row's owner is `game` when the field is a member
// of `Game` itself, or the name of the sub-record of `Game` that holds it (a line of
// game_records.inc); the owner makes the row's access path from a `Game`. A new sub-record is one
// line in game_records.inc and the pair of lines for it at the end of this file.

// The row's field as reached from a `Game`: `name` or `owner.name`.
#define VARLEN_GAME_PATH(owner, name) VARLEN_GAME_PATH_##owner(name)
// The tokens when `Game` itself holds the row's field, else nothing.
#define VARLEN_GAME_ONLY(owner, ...) VARLEN_GAME_ONLY_##owner(__VA_ARGS__)
// The row's field as a member of `Game`, or nothing when a sub-record holds it.
#define VARLEN_GAME_DECLARE(owner, name, type, ...) VARLEN_GAME_ONLY(owner, VARLEN_GAME_UNPAREN type name{__VA_ARGS__};)
#define VARLEN_GAME_UNPAREN(...) __VA_ARGS__

#define VARLEN_GAME_PATH_game(name) name
#define VARLEN_GAME_ONLY_game(...) __VA_ARGS__
#define VARLEN_GAME_PATH_voice_send(name) voice_send.name
#define VARLEN_GAME_ONLY_voice_send(...)
#define VARLEN_GAME_PATH_voice(name) voice.name
#define VARLEN_GAME_ONLY_voice(...)
#define VARLEN_GAME_PATH_match(name) match.name
#define VARLEN_GAME_ONLY_match(...)
#define VARLEN_GAME_PATH_interp(name) interp.name
#define VARLEN_GAME_ONLY_interp(...)
#define VARLEN_GAME_PATH_hud(name) hud.name
#define VARLEN_GAME_ONLY_hud(...)
#define VARLEN_GAME_PATH_connection(name) connection.name
#define VARLEN_GAME_ONLY_connection(...)
#define VARLEN_GAME_PATH_map_join(name) map_join.name
#define VARLEN_GAME_ONLY_map_join(...)
#define VARLEN_GAME_PATH_sound_cues(name) sound_cues.name
#define VARLEN_GAME_ONLY_sound_cues(...)
#define VARLEN_GAME_PATH_remote(name) remote.name
#define VARLEN_GAME_ONLY_remote(...)
#define VARLEN_GAME_PATH_audio(name) audio.name
#define VARLEN_GAME_ONLY_audio(...)
#define VARLEN_GAME_PATH_effects(name) effects.name
#define VARLEN_GAME_ONLY_effects(...)
#define VARLEN_GAME_PATH_bot_nav(name) bot_nav.name
#define VARLEN_GAME_ONLY_bot_nav(...)
#define VARLEN_GAME_PATH_bots(name) bots.name
#define VARLEN_GAME_ONLY_bots(...)
#define VARLEN_GAME_PATH_menu(name) menu.name
#define VARLEN_GAME_ONLY_menu(...)
#define VARLEN_GAME_PATH_harness(name) harness.name
#define VARLEN_GAME_ONLY_harness(...)
#define VARLEN_GAME_PATH_chat(name) chat.name
#define VARLEN_GAME_ONLY_chat(...)
#define VARLEN_GAME_PATH_console(name) console.name
#define VARLEN_GAME_ONLY_console(...)
#define VARLEN_GAME_PATH_notices(name) notices.name
#define VARLEN_GAME_ONLY_notices(...)
#define VARLEN_GAME_PATH_prediction(name) prediction.name
#define VARLEN_GAME_ONLY_prediction(...)
#define VARLEN_GAME_PATH_controls(name) controls.name
#define VARLEN_GAME_ONLY_controls(...)
#define VARLEN_GAME_PATH_local_view(name) local_view.name
#define VARLEN_GAME_ONLY_local_view(...)
#define VARLEN_GAME_PATH_spectating(name) spectating.name
#define VARLEN_GAME_ONLY_spectating(...)
#define VARLEN_GAME_PATH_frame_stats(name) frame_stats.name
#define VARLEN_GAME_ONLY_frame_stats(...)
#define VARLEN_GAME_PATH_bomb(name) bomb.name
#define VARLEN_GAME_ONLY_bomb(...)
#define VARLEN_GAME_PATH_ground(name) ground.name
#define VARLEN_GAME_ONLY_ground(...)
#define VARLEN_GAME_PATH_grenade(name) grenade.name
#define VARLEN_GAME_ONLY_grenade(...)
#define VARLEN_GAME_PATH_arms(name) arms.name
#define VARLEN_GAME_ONLY_arms(...)
#define VARLEN_GAME_PATH_map_scene(name) map_scene.name
#define VARLEN_GAME_ONLY_map_scene(...)
#define VARLEN_GAME_PATH_map_tools(name) map_tools.name
#define VARLEN_GAME_ONLY_map_tools(...)
#define VARLEN_GAME_PATH_tallies(name) tallies.name
#define VARLEN_GAME_ONLY_tallies(...)
#define VARLEN_GAME_PATH_roster(name) roster.name
#define VARLEN_GAME_ONLY_roster(...)
#define VARLEN_GAME_PATH_showcases(name) showcases.name
#define VARLEN_GAME_ONLY_showcases(...)
#define VARLEN_GAME_PATH_debug_overlay(name) debug_overlay.name
#define VARLEN_GAME_ONLY_debug_overlay(...)
#define VARLEN_GAME_PATH_screenshots(name) screenshots.name
#define VARLEN_GAME_ONLY_screenshots(...)
