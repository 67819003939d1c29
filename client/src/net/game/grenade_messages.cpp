/*
 * Applies grenade, flash and glass messages from the server to client state. A throw message gives
 * its id to a grenade the client has already predicted, a cook drop adds a new grenade under the
 * server's id, and detonations and glass breaks are queued in pending lists rather than acted on
 * here. When harness.test_player is set, accepted cook drops and the local player's flashes are
 * also recorded for the scenario.
 */
#include "client/net/game/grenade_messages.hpp"

#include <algorithm>
#include <array>

#include "client/net/message_check.hpp"
#include "client/state/connection/map_scene.hpp"
#include "client/state/local/grenade_state.hpp"
#include "client/state/run/scenario_harness.hpp"
#include "client/state/run/scenario_link.hpp"
#include "client/state/shown/effects_state.hpp"
#include "game/log.hpp"
#include "game/weapon/weapon_type.hpp"

namespace varlen::client::grenade_messages {

namespace game_net_grenade_msg_detail {

using game::u8;
using game::WeaponType;

constexpr std::string_view kGrenadeTarget = "client::game_net_grenade_msg";
constexpr std::string_view kGlassTarget = "client::glass";

// Flashbang, smoke, molotov and HE: the types the grenade messages carry.
std::optional<WeaponType> thrown_type(u8 code) {
  // The range check comes before the cast: 7 to 10 become a WeaponType, while 6 or 11 gives
  // nullopt, on which the throw and cook-drop handlers return without logging.
  if (code < 7 || code > 10) return std::nullopt;
  return static_cast<WeaponType>(code);
}

}  // namespace game_net_grenade_msg_detail

using namespace game_net_grenade_msg_detail;

void handle_grenade_thrown(GrenadeState& grenade, std::optional<game::PlayerId> me,
                           const join::ServerWarningGate& warn, const server_msg::GrenadeThrown& m) {
  const std::optional<WeaponType> type = thrown_type(m.grenade_type);
  if (!type) return;
  // While me is empty it equals no thrower id, so each throw then counts as remote and no
  // predicted grenade is touched.
  if (me != m.thrower_id) {
    VLOG_DEBUG(kGrenadeTarget, "Remote player {} threw grenade type {} (id {})", m.thrower_id.value,
               game::weapon_type_name(*type), m.grenade_id);
    return;
  }
  // The oldest predicted throw of that type is the one the server names first.
  auto own =
      std::ranges::find_if(grenade.grenades, [&](const Grenade& g) { return !g.id && g.grenade_type == *type; });
  if (own == grenade.grenades.end()) {
    VLOG_SERVER_WARN_ABOUT(warn, 0, kGrenadeTarget, "Own GrenadeThrown for type {} (id {}) had no predicted slot",
              game::weapon_type_name(*type), m.grenade_id);
    return;
  }
  // Setting the id takes this grenade out of later searches, which look for an empty id: with two
  // of one type waiting, the first message claims the earlier entry and the second message the
  // next.
  own->id = m.grenade_id;
  VLOG_SERVER_INFO(warn, 0, kGrenadeTarget, "Server acked own throw of {} (id {}, fuse {:.2f}s)",
            game::weapon_type_name(*type), m.grenade_id, m.fuse);
}

void handle_cook_grenade_dropped(GrenadeState& grenade, ScenarioHarness& harness,
                                 const join::ServerWarningGate& warn, const server_msg::CookGrenadeDropped& m) {
  const std::optional<WeaponType> type = thrown_type(m.grenade_type);
  if (!type) return;
  // A grenade already known is not dropped twice; past the limit the new one is left out.
  if (std::ranges::any_of(grenade.grenades, [&](const Grenade& g) { return g.id == m.grenade_id; })) {
    VARLEN_SERVER_WARN(warn, ServerWarning::UnknownGrenade, kGrenadeTarget,
                       "CookGrenadeDropped for grenade id {} already known — ignoring", m.grenade_id);
    return;
  }
  // The comparison is >=, so this handler can fill the list up to kMaxGrenades but not beyond it.
  if (grenade.grenades.size() >= message_bounds::kMaxGrenades) {
    VARLEN_SERVER_WARN(warn, ServerWarning::UnknownGrenade, kGrenadeTarget,
                       "CookGrenadeDropped (id {}) with {} grenades in flight — ignoring", m.grenade_id,
                       grenade.grenades.size());
    return;
  }
  Grenade dropped;
  dropped.id = m.grenade_id;
  dropped.physics = GrenadePhysics{m.position, glm::vec3(0.0f), m.fuse};
  dropped.grenade_type = *type;
  // The entry carries its id from the start, so the search for an own throw skips it, and a repeat
  // of this message is caught by the duplicate check for as long as the entry stays in the list.
  grenade.grenades.push_back(dropped);
  VLOG_SERVER_INFO(warn, m.player_id.value, kGrenadeTarget, "Player {} dropped cooking {} (id {}) on death ({:.2f}s fuse)", m.player_id.value,
            game::weapon_type_name(*type), m.grenade_id, m.fuse);
  // This comes after the early returns, so ignored duplicates and drops past the limit leave no
  // scenario record.
  if (harness.test_player) ScenarioLink(harness).record(CookedGrenadeDropped{m.position, m.grenade_type});
}

void handle_grenade_detonated(GrenadeState& grenade, const join::ServerWarningGate& warn,
                              const server_msg::GrenadeDetonated& m) {
  VLOG_SERVER_INFO(warn, 0, kGrenadeTarget, "Server: Grenade type {} (id {}) detonated at ({:.1f}, {:.1f}, {:.1f})",
            m.grenade_type, m.grenade_id, m.position.x, m.position.y, m.position.z);
  // Queued by id, type and position without searching grenade.grenades, so a detonation whose id
  // is not in that list is queued as well.
  grenade.pending_server_detonations.emplace_back(m.grenade_id, m.grenade_type,
                                                  std::array<game::f32, 3>{m.position.x, m.position.y, m.position.z});
}

void handle_player_flashed(std::optional<game::PlayerId> me, ScenarioHarness& harness,
                           const join::ServerWarningGate& warn, const server_msg::PlayerFlashed& m) {
  // An empty me matches no player, so a flash that arrives before the local id is known is
  // dropped, just like one meant for another player.
  if (me != m.player_id) return;
  VLOG_SERVER_INFO(warn, 0, kGrenadeTarget, "FLASHED by server! Intensity: {:.2f}, Duration: {:.1f}s", m.intensity,
            m.duration);
  if (harness.test_player) ScenarioLink(harness).record(Flashed{m.intensity});
}

void handle_glass_break(const MapScene& map_scene, EffectsState& effects, const join::ServerWarningGate& warn,
                        const server_msg::GlassBreak& m) {
  // The id is looked up in the current map's registry before queueing, so a queued break names a
  // pane that was present at this moment.
  const bool known = std::ranges::any_of(map_scene.glass_registry.panes,
                                         [&](const game::GlassPane& pane) { return pane.id == m.pane_id; });
  if (!known) {
    VARLEN_SERVER_WARN(
        warn, ServerWarning::UnknownPane, kGlassTarget,
        "GlassBreak for unknown pane_id={} — ignoring (likely message arrived before map load completed, or "
        "pane id desync between client and server)",
        m.pane_id);
    return;
  }
  effects.pending_glass_breaks.push_back(PendingGlassBreak{m.impact_local_xy, m.impact_velocity, m.seed, m.pane_id});
}

}  // namespace varlen::client::grenade_messages
