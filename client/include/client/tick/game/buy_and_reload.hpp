#pragma once

// What the buy menu and the reload key ask of the server beside the tick's input: a buy, a refund,
// and a reload with its sound steps.
#include "client/state/connection/server_link.hpp"
#include "client/state/run/scenario_link.hpp"
#include "game/scalars.hpp"
#include "game/weapon/weapon_type.hpp"

namespace varlen::client {

struct LocalInventory;
struct TickSoundCues;

// A buy of slot 2 to 10 asked of the server (into the off hand with the modifier held).
void buy_weapon(ServerLink network, game::u8 slot, bool offhand);
// A refund of a refundable slot asked of the server.
void refund_weapon(const LocalInventory& local_inventory, ServerLink network, game::u8 slot);
// The reload's sound steps queued, and the reload told to the server and to a scenario.
void queue_reload_sequence(TickSoundCues& cues, ServerLink network, ScenarioLink test_player,
                           game::WeaponType weapon);

}  // namespace varlen::client
