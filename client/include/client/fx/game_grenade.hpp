#pragma once

// Grenades in flight and in the hand, and what their detonations leave: smoke clouds, fire zones,
// blast-radius rings and the local player's flash blindness.
namespace varlen::client {

struct Grenade {};
struct CookingGrenade {};
struct SmokeCloud {};
struct FireZone {};
struct BlastIndicator {};
struct FlashEffect {};

}  // namespace varlen::client
