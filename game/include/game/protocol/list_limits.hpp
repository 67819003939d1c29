#pragma once

// How long a list in a message may be: what the game can hold. The server keeps its
// roster and lists within them, so it never sends what a client of its build refuses; the decoder
// refuses a longer count before reading one entry of it, so a hostile count costs nothing to
// refuse; the client's check uses the same figures for what it is given in memory.
#include "game/scalars.hpp"

namespace varlen::game::protocol::list_limits {

// The roster a server admits, players and observers together: twice its largest team (what a
// Pong's u8 capacity can name) and a few observers; a Connect past it is refused.
inline constexpr usize kMaxPlayers = 256;
// In flight: a throw past it is refused, the grenade kept.
inline constexpr usize kMaxGrenades = 4 * kMaxPlayers;
// On the ground: a drop past it takes the oldest out of the world.
inline constexpr usize kMaxDroppedWeapons = 4 * kMaxPlayers;
// Breakable panes of a map: a map with more is a content error, on the server as on the client.
inline constexpr usize kMaxGlassPanes = 4096;
inline constexpr usize kMaxPosFrames = 1;                     // the previous snapshot's poses
inline constexpr usize kMaxMapVoteMaps = 256;                 // what a u8 ballot index can name
inline constexpr usize kMaxUtilityItems = 32;                 // grenades and the bomb one player carries
inline constexpr usize kMaxRefundableSlots = 32;
inline constexpr usize kMaxFireZones = kMaxPlayers;
inline constexpr usize kMaxFireTiles = 1024;  // of one fire zone
inline constexpr usize kMaxCvars = 1024;
inline constexpr usize kMaxWeaponCareers = 256;  // one per u8 weapon id
// Of one input message: a client sends its 16 newest frames. A longer list would cost the server
// a sorted insert of every frame for the few newest it keeps.
inline constexpr usize kMaxInputFrames = 64;

}  // namespace varlen::game::protocol::list_limits
