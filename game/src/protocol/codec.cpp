/*
 * Offers encoding, decoding and size counting for the shared wire records on top of the internal
 * walkers. The bodies stay in this source, so the instantiation list at the end decides which
 * types other sources can use.
 */
#include "game/protocol/codec.hpp"

#include "protocol/wire_records.hpp"

namespace varlen::game::protocol {

template <class T>
std::expected<std::vector<u8>, WireError> encode(const T& value) {
  return wire::encode(value);
}

template <class T>
std::expected<T, WireError> decode(std::span<const u8> bytes) {
  return wire::decode<T>(bytes);
}

// Runs the record's own walker with a counter in place of a writer, so no buffer is built and the
// size follows when the walker changes.
template <class T>
usize encoded_size(const T& value) {
  wire::Counter counter;
  walk(counter, value);
  return counter.size;
}

// A type that is used elsewhere but not listed below fails at link time, not when the calling
// source is compiled.
#define VARLEN_WIRE_INSTANTIATE(Type)                                           \
  template std::expected<std::vector<u8>, WireError> encode<Type>(const Type&); \
  template std::expected<Type, WireError> decode<Type>(std::span<const u8>);    \
  template usize encoded_size<Type>(const Type&);

VARLEN_WIRE_INSTANTIATE(Weapon)
VARLEN_WIRE_INSTANTIATE(WeaponInventory)
VARLEN_WIRE_INSTANTIATE(ModeRank)
VARLEN_WIRE_INSTANTIATE(PlayerRanks)
VARLEN_WIRE_INSTANTIATE(CareerCard)
VARLEN_WIRE_INSTANTIATE(WeaponCareer)
VARLEN_WIRE_INSTANTIATE(MatchStatLine)
VARLEN_WIRE_INSTANTIATE(KillType)
VARLEN_WIRE_INSTANTIATE(Hitbox)
VARLEN_WIRE_INSTANTIATE(NetworkPlayer)
VARLEN_WIRE_INSTANTIATE(PosFrameEntry)
VARLEN_WIRE_INSTANTIATE(PosFrame)
VARLEN_WIRE_INSTANTIATE(NetworkGrenade)
VARLEN_WIRE_INSTANTIATE(NetworkDroppedWeapon)
VARLEN_WIRE_INSTANTIATE(GlassPaneBaseline)
VARLEN_WIRE_INSTANTIATE(FireZoneBaseline)
VARLEN_WIRE_INSTANTIATE(SpectatorEconomyEntry)
VARLEN_WIRE_INSTANTIATE(MatchState)
VARLEN_WIRE_INSTANTIATE(BombState)

}  // namespace varlen::game::protocol
