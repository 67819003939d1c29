// Buying and refunds asked of the server, and a reload's sound steps.
#include "client/tick/game/buy_and_reload.hpp"

#include <algorithm>
#include <string>

#include "client/audio/sfx_tables.hpp"
#include "client/state/received/local_inventory.hpp"
#include "client/state/queues/tick_sound_cues.hpp"
#include "game/log.hpp"
#include "game/protocol/client_message.hpp"

namespace varlen::client {

namespace buy_and_reload_cpp {

namespace proto = game::protocol;

constexpr std::string_view kTarget = "client::game_combat";

}  // namespace buy_and_reload_cpp

void buy_weapon(ServerLink network, game::u8 slot, bool offhand) {
  using namespace buy_and_reload_cpp;
  // Slots 2 to 10 can be bought; any other slot, or a missing connection, drops the request
  // without a message. Nothing changes locally here: the purchase is left to the server.
  if (slot < 2 || slot > 10 || !network.connected()) return;
  VLOG_INFO(kTarget, "Requesting buy for slot {}{} (awaiting server)", slot, offhand ? " -> OFFHAND" : "");
  network.send_reliable(proto::ClientMessage{proto::ClientMessage::BuyWeapon{slot, offhand}});
}

void refund_weapon(const LocalInventory& local_inventory, ServerLink network, game::u8 slot) {
  using namespace buy_and_reload_cpp;
  if (slot < 2 || slot > 10) return;
  // Checked against the local list before the connection, so a slot that cannot be refunded is
  // logged even when offline.
  if (std::ranges::find(local_inventory.my_refundable_slots, slot) == local_inventory.my_refundable_slots.end()) {
    VLOG_INFO(kTarget, "Refund for slot {} ignored (not refundable)", slot);
    return;
  }
  if (!network.connected()) return;
  VLOG_INFO(kTarget, "Requesting refund for slot {} (awaiting server)", slot);
  network.send(proto::ClientMessage{proto::ClientMessage::RefundWeapon{slot}});
}

// The steps are fire-and-forget: a reload cut short by a switch, a drop or death plays out.
void queue_reload_sequence(TickSoundCues& sound_cues, ServerLink network, ScenarioLink test_player,
                           game::WeaponType weapon) {
  using namespace buy_and_reload_cpp;
  // Recorded before the sound table is consulted, so a scenario sees the reload of a weapon that
  // has no sound steps too.
  if (test_player) test_player.record(ReloadStarted{std::string(game::weapon_type_name(weapon))});
  // Every step is queued at once with its own delay. An empty sequence ends here, which also keeps
  // the server from being told of a reload sound.
  const auto steps = reload_sequence(weapon);
  if (steps.empty()) return;
  for (const ReloadStep& step : steps)
    sound_cues.delayed_2d.emplace_back(step.delay, step.file, SoundClass::Reload);
  // One message stands for the whole sequence, however many steps were queued locally.
  network.send(proto::ClientMessage{proto::ClientMessage::PlayerSound{proto::PlayerSoundType::Reload}});
}

}  // namespace varlen::client
