#pragma once

// A record of the state declares its members from its field list, one line per field:
// VARLEN_FIELD(number, name, (type), start value), the start value empty where the field starts
// empty, zero, false, absent or at its first enumerator. The same list makes the field table of
// `Game` (client/state/game_fields.inc), so each field is declared once.
#define VARLEN_STATE_UNPAREN(...) __VA_ARGS__
#define VARLEN_STATE_MEMBER(number, name, type, ...) VARLEN_STATE_UNPAREN type name{__VA_ARGS__};

// A row's field of the table (game_fields.inc) as reached from a `Game`: `name` for a handle of
// `Game` itself (owner `game`), `owner.name` for a field of one of its records.
#define VARLEN_GAME_PATH(owner, name) VARLEN_GAME_PATH_CAT(VARLEN_GAME_PATH_, VARLEN_GAME_IS_HANDLE(owner))(owner, name)
#define VARLEN_GAME_PATH_0(owner, name) owner.name
#define VARLEN_GAME_PATH_1(owner, name) name
#define VARLEN_GAME_PATH_CAT(a, b) VARLEN_GAME_PATH_CAT_I(a, b)
#define VARLEN_GAME_PATH_CAT_I(a, b) a##b
// 1 for `game`, whose probe brings a second argument, else 0.
#define VARLEN_GAME_IS_HANDLE(owner) VARLEN_GAME_PATH_SECOND(VARLEN_GAME_PATH_PROBE_##owner, 0, ~)
#define VARLEN_GAME_PATH_PROBE_game ~, 1
#define VARLEN_GAME_PATH_SECOND(...) VARLEN_GAME_PATH_SECOND_I(__VA_ARGS__)
#define VARLEN_GAME_PATH_SECOND_I(a, b, ...) b
