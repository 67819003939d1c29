#pragma once

// A record of the state declares its members from its field list, one line per field:
// VARLEN_FIELD(number, name, (type), start value), the start value empty where the field starts
// empty, zero, false, absent or at its first enumerator. The same list makes the field table of
// `Game` (client/app/game_fields.inc), so each field is declared once.
#define VARLEN_STATE_UNPAREN(...) __VA_ARGS__
#define VARLEN_STATE_MEMBER(number, name, type, ...) VARLEN_STATE_UNPAREN type name{__VA_ARGS__};
