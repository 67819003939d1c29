#pragma once

// The walkers of every type that travels on the wire: one per type, feeding the size pass, the
// encoder and the decoder alike.
#include "game/weapon/inventory.hpp"
#include "game/weapon/runtime.hpp"
#include "protocol/wire.hpp"
#include "protocol/career_fields.hpp"

namespace varlen::game {

// A weapon travels as its type's 32-bit index, its two counts and the chamber flag; its timers
// and reload flags are not sent and read back as zero.
VARLEN_WIRE_RECORD(Weapon) {
  if constexpr (Io::kPass == protocol::wire::Pass::Read) {
    u32 index = 0;
    io(index);
    if (!io.ok()) return;
    const auto type = weapon_type_from_index(index);
    if (!type)
      return io.fail(protocol::WireError::Kind::InvalidValue,
                     fmt::format("invalid value: integer `{}`, expected a weapon type index 0 to 11", index));
    s = Weapon::with_ammo(*type, 0, 0, false);
    io(s.ammo, s.reserve, s.chamber_loaded);
  } else {
    const u32 index = weapon_index(s.type());
    io(index, s.ammo, s.reserve, s.chamber_loaded);
  }
}

// The selection and the raised flag are not sent: a decoded inventory has the Pistol slot
// selected, no previous slot and the off hand lowered.
VARLEN_WIRE_RECORD(WeaponInventory) {
  io(s.knife, s.pistol, s.primary, s.utility, s.money, s.offhand);
  if constexpr (Io::kPass == protocol::wire::Pass::Read) {
    s.current_slot = WeaponSlot::Pistol;
    s.previous_slot.reset();
    s.offhand_held = false;
  }
}

}  // namespace varlen::game
