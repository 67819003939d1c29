// Hits, the kill feed, deaths and respawns, and the shots, sounds and pick-ups of others.
#include <gtest/gtest.h>

#include <cmath>

#include "client/scenario/test_input.hpp"
#include "event_support.hpp"

namespace varlen::client::snapshot_test {
namespace {

using KT = proto::KillType;

// Damage is fixed at 40. `health` is what the victim has left, and the local player's health is
// set from it.
SM::PlayerDamaged hit(u32 victim, u32 attacker, proto::Hitbox zone = proto::Hitbox::Chest, f32 health = 60.0f,
                      bool collision = false) {
  return SM::PlayerDamaged{PlayerId(victim), PlayerId(attacker), 40.0f, health, collision, zone};
}

// Without a killer the message's killer_id stays unset, as for a bomb or a fall. The tick matters
// when several life events reach one game, since older ones are ignored.
SM::PlayerDied died(u32 victim, std::optional<u32> killer, KT kind, u64 tick = 10,
                    std::vector<std::pair<PlayerId, f32>> assisters = {}, std::optional<u32> flash = {}) {
  SM::PlayerDied m;
  m.victim_id = PlayerId(victim);
  m.tick = game::Tick(tick);
  if (killer) m.killer_id = PlayerId(*killer);
  m.kill_type = kind;
  m.assisters = std::move(assisters);
  if (flash) m.flash_assister = PlayerId(*flash);
  return m;
}

TEST(HitMessages, EffectsCuesAndCountersByWhoHitWhom) {
  struct Case {
    std::string name;
    SM::PlayerDamaged m;
    usize blood;
    usize bystander;
    bool confirm;
    bool headshot;
    bool took;
    usize combat;
    usize indicators;
  };
  // Player 1 is the local one and 4 the known remote. A head hit plays the headshot sound in place
  // of the normal confirmation, and damage from a collision or from oneself makes no effects at
  // all. Player 9 is not in the game, so there is no place for blood or a sound.
  const Case cases[] = {
      {"dealt to the body", hit(4, 1), 1, 1, true, false, false, 1, 0},
      {"dealt to the head", hit(4, 1, proto::Hitbox::Head), 1, 1, false, true, false, 1, 0},
      {"taken from a remote", hit(1, 4), 1, 0, false, false, true, 1, 1},
      {"taken in a collision", hit(1, 4, proto::Hitbox::Chest, 60.0f, true), 0, 0, false, false, false, 0, 0},
      {"self damage", hit(1, 1), 0, 0, false, false, false, 0, 0},
      {"between others, victim unknown", hit(9, 4), 0, 0, false, false, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new game for each case, so the queues start empty and the counts belong to this one
    // message.
    EventGame s;
    s.remote(4, game::Team::Blue, {3, 0, 4});
    s.deliver(c.m);
    EXPECT_EQ(s.g.effects.pending_blood_vfx.size(), c.blood);
    EXPECT_EQ(s.g.net_sounds.pending_bystander_flesh_impact.size(), c.bystander);
    EXPECT_EQ(s.g.net_sounds.pending_hit_confirm_sound, c.confirm);
    EXPECT_EQ(s.g.net_sounds.pending_headshot_sound, c.headshot);
    EXPECT_EQ(s.g.net_sounds.pending_took_hit_sound.has_value(), c.took);
    EXPECT_EQ(s.g.tallies.combat_log.size(), c.combat);
    EXPECT_EQ(s.g.notices.damage_indicators.size(), c.indicators);
    // Health is taken over even when nothing else happens, so this also covers the collision and
    // the self-damage cases.
    if (c.m.victim_id == kMe) {
      EXPECT_EQ(s.g.player.state.health.get(), 60.0f);
    }
  }
  EventGame s;
  s.remote(4, game::Team::Blue, {3, 0, 4});
  s.deliver(hit(4, 1, proto::Hitbox::Head));
  EXPECT_EQ(s.g.tallies.session_shots_hit, 1u);
  EXPECT_EQ(s.g.tallies.session_headshots, 1u);
  EXPECT_EQ(s.g.tallies.my_damage, 40.0f);
  const CombatEvent& e = s.g.tallies.combat_log.back();
  EXPECT_EQ(e.hit_zone, "HEAD");
  // PlayerDamaged does not name a weapon, so the log has to take the one the local player holds at
  // that moment.
  EXPECT_EQ(e.weapon, "Knife") << "the weapon in hand";
  const auto& [at, dir, head] = s.g.effects.pending_blood_vfx.back();
  EXPECT_FLOAT_EQ(at.y, 1.692f);
  // The victim stands at (3, 0, 4) and the local player at the origin, 5 away, so the x part is -3
  // / 5 = -0.6.
  EXPECT_NEAR(dir.x, -0.6f, 1e-5f) << "toward the attacker";
  EXPECT_TRUE(head);

  // Victim 9 is unknown and adds no blood, so the last entry checked below comes from the hit on
  // player 4.
  s.deliver(hit(9, 9));
  s.deliver(hit(4, 9, proto::Hitbox::LowerLeg));
  EXPECT_EQ(s.g.effects.pending_blood_vfx.back().direction, glm::vec3(0, 1, 0))
      << "an unknown attacker: straight up";
}

TEST(HitMessages, DamageIndicatorsMergeWithin026RadAndKeepTheNewestSix) {
  // Places an attacker 10 units from the origin, with the angle measured from +z toward +x.
  auto at_angle = [](f32 a) { return glm::vec3(10.0f * std::sin(a), 0.0f, 10.0f * std::cos(a)); };
  struct Case {
    std::vector<f32> angles;
    usize kept;
  };
  // 0.2 rad apart merges into one and 0.3 stays two. In the last case the closest pair is 3.0 and
  // -3.0, which across the half turn are 2 * pi - 6 = 0.28 rad apart, still over the limit. So
  // none of the seven merge, and the cap alone brings them down to six.
  const Case cases[] = {
      {{0.0f, 0.2f}, 1}, {{0.0f, 0.3f}, 2}, {{0.0f, 1.0f, 2.0f, 3.0f, -1.0f, -2.0f, -3.0f}, 6}};
  for (const Case& c : cases) {
    EventGame s;
    for (usize i = 0; i < c.angles.size(); ++i) {
      // The attackers have different ids, so merging goes by direction and not by who fired.
      s.remote(static_cast<u32>(10 + i), game::Team::Blue, at_angle(c.angles[i]));
      s.deliver(hit(1, static_cast<u32>(10 + i)));
    }
    EXPECT_EQ(s.g.notices.damage_indicators.size(), c.kept);
    EXPECT_EQ(s.g.notices.damage_indicators.back().second, 1.5f);
  }
  // An attacker straight overhead has no horizontal direction to point at, so no indicator
  // appears.
  EventGame above;
  above.remote(4, game::Team::Blue, {0, 5, 0});
  above.deliver(hit(1, 4));
  EXPECT_TRUE(above.g.notices.damage_indicators.empty());

  EventGame log;
  log.remote(4);
  for (int i = 0; i < 11; ++i) log.deliver(hit(4, 1, proto::Hitbox::Chest, 100.0f - i));
  EXPECT_EQ(log.g.tallies.combat_log.size(), 10u) << "the 11th pushes out the oldest";
}

// The byte offset of character `index` of well-formed UTF-8.
usize byte_of(const std::string& text, usize index) {
  usize at = 0;
  for (usize chars = 0; chars < index; ++chars) {
    // at() throws when `index` lies past the end of the text, so a span that is too long fails the
    // test instead of reading outside the string.
    const auto c = static_cast<unsigned char>(text.at(at));
    // The first byte of a character tells its length. "Zoë ✓" has 5 characters in 1 + 1 + 2 + 1 +
    // 3 = 8 bytes.
    at += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  }
  return at;
}

// The text each span covers.
std::vector<std::string> span_texts(const KillFeedEntry& e) {
  std::vector<std::string> out;
  for (const auto& [range, color] : e.spans) {
    // Spans count characters and exclude their end, while substr counts bytes, so both ends are
    // converted. For plain ASCII names the two counts agree, and an error would show only after a
    // multi-byte name.
    const usize start = byte_of(e.text, range.first);
    out.push_back(e.text.substr(start, byte_of(e.text, range.second) - start));
  }
  return out;
}

TEST(KillFeed, LinesAndTheirNameSpans) {
  struct Case {
    std::string name;
    SM::PlayerDied m;
    std::string text;
    std::vector<std::string> spans;
  };
  // Assisters are sorted by share, so Dee with 0.5 comes before Cy with 0.2, although the message
  // lists Cy first. A fall drops the killer and the assisters even when the message names them. A
  // weapon id without a name shows as "?". An unknown victim becomes "Player" and the id, and gets
  // no span.
  const Case cases[] = {
      {"headshot with an assister",
       died(6, 4, {KT::Weapon{5, true}}, 10, {{PlayerId(5), 0.4f}}),
       "Ann + Cy [HS Rifle] Bob",
       {"Ann", "Cy", "Bob"}},
      {"assisters by share, flash last",
       died(6, 4, {KT::Grenade{10}}, 10, {{PlayerId(5), 0.2f}, {PlayerId(7), 0.5f}}, 8),
       "Ann + Dee + Cy + Eve (flash) [HE Grenade] Bob",
       {"Ann", "Dee", "Cy", "Eve", "Bob"}},
      {"bomb without planter", died(6, std::nullopt, {KT::Bomb{}}), "BOMB's BOMB killed Bob", {"Bob"}},
      {"fall hides the killer side",
       died(6, 4, {KT::FallDamage{}}, 10, {{PlayerId(5), 0.4f}}),
       "Bob fell to their death",
       {"Bob"}},
      {"weapon 12", died(6, 4, {KT::Weapon{12, false}}), "Ann [?] Bob", {"Ann", "Bob"}},
      {"team kill", died(5, 4, {KT::Weapon{1, false}}), "Ann (Team kill) [Pistol] Cy", {"Ann", "Cy"}},
      {"suicide is no team kill", died(4, 4, {KT::Weapon{1, false}}), "Ann [Pistol] Ann", {"Ann", "Ann"}},
      {"unknown victim, unknown team", died(30, 4, {KT::Unknown{}}), "Ann killed Player30", {"Ann"}},
      {"multi-byte and newline names",
       died(20, 21, {KT::Weapon{0, false}}),
       "Zoë ✓ [Knife] Li n",
       {"Zoë ✓", "Li n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EventGame s;
    // The teams matter here: killer 4 and victim 5 are both Red, which adds "(Team kill)". A
    // player who kills himself shares his own team too and must not get the tag.
    s.remote(4, game::Team::Red, {}, "Ann");
    s.remote(5, game::Team::Red, {}, "Cy");
    s.remote(6, game::Team::Blue, {}, "Bob");
    s.remote(7, game::Team::Red, {}, "Dee");
    s.remote(8, game::Team::Red, {}, "Eve");
    s.remote(20, game::Team::Blue, {}, "Li\nn");
    s.remote(21, game::Team::Red, {}, "Zoë ✓");
    s.deliver(c.m);
    ASSERT_EQ(s.g.notices.kill_feed_entries.size(), 1u);
    const KillFeedEntry& e = s.g.notices.kill_feed_entries.front();
    EXPECT_EQ(e.text, c.text);
    EXPECT_EQ(span_texts(e), c.spans);
    EXPECT_EQ(e.time_remaining, 10.0f);
  }
  EventGame s;
  s.remote(4, game::Team::Red, {}, "Ann");
  s.remote(6, game::Team::Blue, {}, "Bob");
  s.deliver(died(6, 4, {KT::Weapon{5, true}}));
  const auto& spans = s.g.notices.kill_feed_entries.front().spans;
  // The name takes its team's colour: Ann is Red and Bob is Blue.
  EXPECT_EQ(spans[0].second, (torvu::Color{220, 80, 80, 255}));
  EXPECT_EQ(spans[1].second, (torvu::Color{100, 150, 255, 255}));
  // With the first line this makes 41 deaths, of which the feed keeps 32. New lines go in at the
  // front, so the last victim, 100 + 39, stands first and the oldest lines drop off the end.
  for (u32 i = 0; i < 40; ++i) {
    s.remote(100 + i);
    s.deliver(died(100 + i, 4, {KT::Weapon{1, false}}));
  }
  EXPECT_EQ(s.g.notices.kill_feed_entries.size(), 32u);
  EXPECT_EQ(s.g.notices.kill_feed_entries.front().text, "Ann [Pistol] P139");
}

TEST(DeathMessages, StaleOrDuplicateDeathsChangeNothing) {
  EventGame s;
  s.remote(4, game::Team::Blue, {}, "Ann");
  s.deliver(died(1, 4, {KT::Weapon{5, false}}, 100));
  EXPECT_FALSE(s.g.player.state.is_alive);
  EXPECT_EQ(s.g.tallies.my_deaths, 1u);
  EXPECT_EQ(s.g.spectating.spectator_mode, SpectatorMode::DeathCam);
  EXPECT_FLOAT_EQ(s.g.local_view.death_cam_position.y, 1.7f);
  // Tick 101 is newer than 100, so the tick check would let it through; being dead already is what
  // stops it. Without that rule the death would be counted twice.
  s.deliver(died(1, 4, {KT::Weapon{5, false}}, 101));
  EXPECT_EQ(s.g.tallies.my_deaths, 1u) << "already dead";
  EXPECT_EQ(s.g.notices.kill_feed_entries.size(), 1u);

  // Deaths and respawns share one last tick for the player, so this respawn raises the bar for the
  // deaths that follow to 120.
  s.deliver(SM::PlayerRespawned{kMe, game::Tick(120), {1, 0, 2}, 0.5f});
  EXPECT_TRUE(s.g.player.state.is_alive);
  s.deliver(died(1, 4, {KT::Weapon{5, false}}, 100));
  EXPECT_TRUE(s.g.player.state.is_alive) << "tick 100 after 120";
  s.deliver(died(1, 4, {KT::Weapon{5, false}}, 120));
  EXPECT_FALSE(s.g.player.state.is_alive) << "an equal tick passes";
}

TEST(DeathMessages, LocalDeathCausesAndKillCredit) {
  struct Case {
    std::string name;
    SM::PlayerDied m;
    std::string other;
    std::string weapon;
    f32 flash;
    u32 kills;
    usize events;  // Died, EnvironmentalDeath, KillScored, AssistScored
  };
  // A bomb death without a killer is put down to "world" and starts the flash. In the suicide the
  // local player is both killer and victim, so the same message logs a death and counts a kill.
  const Case cases[] = {
      {"bomb", died(1, std::nullopt, {KT::Bomb{}}), "world", "Bomb", 0.9f, 0, 2},
      {"by a remote", died(1, 4, {KT::Weapon{5, true}}), "Ann", "Rifle HS", 0.0f, 0, 1},
      {"suicide by weapon credits a kill", died(1, 1, {KT::Weapon{9, false}}), "Me", "Molotov", 0.0f, 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EventGame s;
    // Events are recorded on the test player, so it must exist before the message arrives.
    s.g.harness.test_player.emplace();
    s.remote(4, game::Team::Blue, {}, "Ann");
    // Scoped in the frame of the death: the scope drops without its sound.
    s.g.local_view.is_zoomed = true;
    s.g.tick_sounds.pending_zoom_sound = true;
    s.deliver(c.m);
    EXPECT_FALSE(s.g.local_view.is_zoomed);
    EXPECT_FALSE(s.g.tick_sounds.pending_zoom_sound);
    const CombatEvent& death = s.g.tallies.combat_log.front();
    EXPECT_EQ(death.event_type, CombatEventType::Death);
    EXPECT_EQ(death.other_player, c.other);
    EXPECT_EQ(death.weapon, c.weapon);
    EXPECT_EQ(s.g.flashes.bomb_death_flash_timer, c.flash);
    EXPECT_EQ(s.g.tallies.my_kills, c.kills);
    EXPECT_EQ(s.g.harness.test_player->events.size(), c.events);
  }
  EventGame s;
  s.remote(4, game::Team::Blue, {2, 0, 3}, "Ann");
  // The local player is killer, damage assister and flash assister in one message, so all three
  // credits are checked at once.
  s.deliver(died(4, 1, {KT::PlayerCollision{}}, 10, {{kMe, 0.3f}}, 1));
  EXPECT_EQ(s.g.tallies.my_kills, 1u);
  EXPECT_TRUE(s.g.net_sounds.pending_kill_confirm_sound);
  EXPECT_EQ(s.g.remote_events.pending_ragdolls.size(), 1u);
  ASSERT_EQ(s.g.remote_events.pending_collision_thumps.size(), 1u);
  // The thump sounds 0.9 above the victim's feet, which stand at (2, 0, 3).
  EXPECT_EQ(s.g.remote_events.pending_collision_thumps[0], glm::vec3(2, 0.9f, 3));
  EXPECT_TRUE(s.log.contains("Damage assist on Ann (share 0.30)"));
  EXPECT_TRUE(s.log.contains("Flash assist on Ann"));
  s.deliver(died(9, std::nullopt, {KT::PlayerCollision{}}));
  EXPECT_EQ(s.g.remote_events.pending_collision_thumps.size(), 1u) << "an unknown victim has no place to thump";
  s.deliver(died(5, std::nullopt, {KT::FallDamage{}}));
  EXPECT_EQ(s.g.tallies.my_kills, 1u) << "no killer, no credit";
}

TEST(RespawnMessages, SpawnWeaponAndRemoteTracks) {
  struct Case {
    std::string name;
    bool pistol;
    bool primary;
    game::WeaponSlot drawn;
    bool redraw;
  };
  const Case cases[] = {{"knife only", false, false, game::WeaponSlot::Knife, true},
                        {"pistol", true, false, game::WeaponSlot::Pistol, false},
                        {"primary", true, true, game::WeaponSlot::Primary, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EventGame s;
    // A respawn is taken only by a dead player; the living one further down keeps its position.
    s.g.player.state.is_alive = false;
    game::WeaponInventory& w = s.g.player.weapons;
    w.pistol = c.pistol ? std::optional(game::Weapon::full(WeaponType::Pistol)) : std::nullopt;
    w.primary = c.primary ? std::optional(game::Weapon::full(WeaponType::Rifle)) : std::nullopt;
    // The knife is in hand beforehand, so in the first case the drawn slot does not change and a
    // redraw has to be asked for. With a gun the change of slot does it. The primary goes before
    // the pistol, and the pistol before the knife.
    w.current_slot = game::WeaponSlot::Knife;
    s.g.spectating.spectator_mode = SpectatorMode::DeathCam;
    s.deliver(SM::PlayerRespawned{kMe, game::Tick(5), {1, 0, 2}, 0.5f});
    EXPECT_TRUE(s.g.player.state.is_alive);
    EXPECT_EQ(s.g.player.state.yaw, 0.5f);
    EXPECT_EQ(w.current_slot, c.drawn);
    EXPECT_EQ(s.g.local_inventory.respawn_redraw_pending, c.redraw);
    EXPECT_EQ(s.g.spectating.spectator_mode, SpectatorMode::None);
  }
  EventGame s;
  s.g.player.state.position = game::WorldPos(glm::vec3(7, 0, 7));
  s.deliver(SM::PlayerRespawned{kMe, game::Tick(5), {1, 0, 2}, 0.5f});
  EXPECT_EQ(s.g.player.state.position.vec(), glm::vec3(7, 0, 7)) << "alive: ignored";
  // Old movement and animation state must go at a respawn; if kept, the player would be drawn
  // moving on from the place of death to the spawn point.
  s.g.interp.interp_tracks[PlayerId(4)] = {};
  s.g.remote_anims.remote_anim_states[PlayerId(4)] = {};
  s.deliver(SM::PlayerRespawned{PlayerId(4), game::Tick(5), {1, 0, 2}, 0.5f});
  EXPECT_FALSE(s.g.interp.interp_tracks.contains(PlayerId(4)));
  EXPECT_FALSE(s.g.remote_anims.remote_anim_states.contains(PlayerId(4)));
  // Player 4 was not added to this game, so its respawn leaves no life tick behind.
  EXPECT_FALSE(s.g.roster.last_life_event_ticks.contains(PlayerId(4)));
}

TEST(OthersActions, ShotsSoundsAndPickups) {
  EventGame s;
  s.g.harness.test_player.emplace();
  // The bot brain has to exist for the checks on bot_recent_sounds.
  s.g.harness.test_player->bot_brain.emplace(bot::BotBrain(1));
  s.remote(4, game::Team::Blue, {1, 0, 1});
  s.remote(5, game::Team::Blue, {2, 0, 2});
  const SM::ShotFired shot{PlayerId(4), 5, {1, 1, 1}, {0, 0, 1}, 9, 0.0f, 0};
  s.deliver(shot);
  EXPECT_TRUE(s.g.remote_events.pending_remote_shots.empty()) << "no scene yet";
  EXPECT_EQ(s.g.bots.bot_recent_sounds.size(), 1u) << "but a bot still hears it";
  s.deliver(SM::ShotFired{kMe, 5, {1, 1, 1}, {0, 0, 1}, 9, 0.0f, 0});
  EXPECT_EQ(s.g.bots.bot_recent_sounds.size(), 1u) << "our own shot";

  // Following player 4 makes its sounds count as one's own, while those of player 5 stay somebody
  // else's.
  s.g.spectating.spectator_mode = SpectatorMode::FollowPlayer;
  s.g.spectating.spectated_player_id = PlayerId(4);
  s.deliver(SM::PlayerSound{PlayerId(4), proto::PlayerSoundType::Footstep, {1, 0, 1}});
  s.deliver(SM::PlayerSound{PlayerId(5), proto::PlayerSoundType::Footstep, {2, 0, 2}});
  s.deliver(SM::PlayerSound{PlayerId(5), proto::PlayerSoundType::Jump, {2, 0, 2}});
  ASSERT_EQ(s.g.net_sounds.pending_remote_player_sounds.size(), 3u);
  EXPECT_FALSE(std::get<3>(s.g.net_sounds.pending_remote_player_sounds[0])) << "the followed player's own";
  EXPECT_TRUE(std::get<3>(s.g.net_sounds.pending_remote_player_sounds[1]));
  // The message gives the position at the feet, (1, 0, 1); the followed player's footstep is
  // queued 1.8 higher.
  EXPECT_EQ(std::get<0>(s.g.net_sounds.pending_remote_player_sounds[0]), glm::vec3(1, 1.8f, 1));
  // One shot from before plus two footsteps make three.
  EXPECT_EQ(s.g.bots.bot_recent_sounds.size(), 3u) << "two footsteps heard, the jump not";

  proto::NetworkDroppedWeapon a, b, c;
  // Two entries share id 3, so the pick-up has to remove all that match and not just the first.
  a.id = 3;
  b.id = 8;
  c.id = 3;
  s.g.ground.latest_dropped_weapons = {a, b, c};
  s.deliver(SM::WeaponPickedUp{3, kMe, 5});
  ASSERT_EQ(s.g.ground.latest_dropped_weapons.size(), 1u);
  EXPECT_EQ(s.g.ground.latest_dropped_weapons[0].id, 8u);
  EXPECT_EQ(s.g.ground.pending_pickup_select, game::WeaponSlot::Primary) << "the rifle is not in the inventory yet";
  EXPECT_EQ(s.g.net_sounds.delayed_2d.size(), 1u);
  // Cleared so that the check below sees only what the next two pick-ups do.
  s.g.ground.pending_pickup_select.reset();
  s.deliver(SM::WeaponPickedUp{4, kMe, 8});
  s.deliver(SM::WeaponPickedUp{4, kMe, 0});
  EXPECT_FALSE(s.g.ground.pending_pickup_select) << "a grenade or the knife switches nothing";

  // Type 12 has no known weapon and records no event, so the single event comes from the rifle,
  // type 5.
  s.deliver(SM::WeaponDropped{1, 12, {}, {}, PlayerId(4)});
  s.deliver(SM::WeaponDropped{1, 5, {}, {}, PlayerId(4)});
  ASSERT_EQ(s.g.harness.test_player->events.size(), 1u);
  EXPECT_EQ(std::get<GroundGunAppeared>(s.g.harness.test_player->events[0]).type_name, "Rifle");
}

}  // namespace
}  // namespace varlen::client::snapshot_test
