#pragma once

// How long a list in a server message may be: what the game can hold. The decoder refuses a
// longer count before reading one entry of it, so a hostile count costs nothing to refuse; the
// client's check uses the same figures for what it is given in memory.
#include "game/scalars.hpp"

namespace varlen::game::protocol::list_limits {

// A server holds at most twice its largest team, which a Pong's u8 capacity can name.
inline constexpr usize kMaxPlayers = 256;
inline constexpr usize kMaxGrenades = 4 * kMaxPlayers;        // in flight, of a snapshot
inline constexpr usize kMaxDroppedWeapons = 4 * kMaxPlayers;  // on the ground
inline constexpr usize kMaxGlassPanes = 4096;                 // of a map
inline constexpr usize kMaxPosFrames = 1;                     // the previous snapshot's poses
inline constexpr usize kMaxMapVoteMaps = 256;                 // what a u8 ballot index can name
inline constexpr usize kMaxUtilityItems = 32;                 // grenades and the bomb one player carries
inline constexpr usize kMaxRefundableSlots = 32;
inline constexpr usize kMaxFireZones = kMaxPlayers;
inline constexpr usize kMaxFireTiles = 1024;  // of one fire zone
inline constexpr usize kMaxCvars = 1024;
inline constexpr usize kMaxWeaponCareers = 256;  // one per u8 weapon id

}  // namespace varlen::game::protocol::list_limits
