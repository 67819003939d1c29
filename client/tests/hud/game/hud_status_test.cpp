// The first twelve areas of the HUD refresh: the viewed player's status lines, then the round,
// score and spectator lines.
#include <gtest/gtest.h>

#include <limits>

#include "client/app/game_steps.hpp"
#include "hud/game/hud_support.hpp"

namespace varlen::client {
namespace {

using game::Team;
using game::Weapon;
using hud_test::HudRig;

// Comparisons with NaN are false, so a plain range check can let it through. The tests feed it in
// as health, as the phase clock and as the bomb countdown, and expect 0 each time.
constexpr f32 kStatusNaN = std::numeric_limits<f32>::quiet_NaN();
// Differs from the id 1 that HudRig gives the local player, so the two cannot be confused in the
// player map.
const PlayerId kFollowedId{7};

// The velocity (3, 0, 4) has length 5 and reads "5 m/s". The position stays at its default, which
// the callout test below relies on to place the player inside its area.
proto::NetworkPlayer followed_player(std::string name, Team team) {
  proto::NetworkPlayer p;
  p.id = kFollowedId;
  p.name = std::move(name);
  p.team = team;
  p.health = 64.0f;
  p.current_weapon = game::weapon_index(WeaponType::Rifle);
  p.ammo = 25;
  p.reserve = 60;
  p.velocity = {3, 0, 4};
  return p;
}

TEST(HudStatus, TheLocalPlayersHandsAmmunitionAndWeaponLines) {
  struct Case {
    const char* name;
    // Changes the inventory the rig starts with, a knife and a pistol, rather than building one
    // from nothing.
    std::function<void(game::WeaponInventory&)> arm;
    std::string ammo, weapon;
  };
  // With a drawn off hand both lines name the left hand first. A knife has no ammunition, so its
  // half is empty, yet the "| R " before it stays, trailing space included. An off-hand weapon
  // that is not held adds nothing to either line.
  const Case cases[] = {
      {"rifle",
       [](auto& w) {
         w.primary = Weapon::with_ammo(WeaponType::Rifle, 30, 90, true);
         w.current_slot = game::WeaponSlot::Primary;
       },
       "30 / 90", "Rifle"},
      {"pistol in the off hand beside a rifle",
       [](auto& w) {
         w.primary = Weapon::with_ammo(WeaponType::Rifle, 30, 90, true);
         w.current_slot = game::WeaponSlot::Primary;
         w.offhand = Weapon::with_ammo(WeaponType::Pistol, 12, 48, true);
         w.offhand_held = true;
       },
       "L 12 / 48 | R 30 / 90", "Pistol + Rifle"},
      {"knife beside an off-hand pistol",
       [](auto& w) {
         w.current_slot = game::WeaponSlot::Knife;
         w.offhand = Weapon::with_ammo(WeaponType::Pistol, 12, 48, true);
         w.offhand_held = true;
       },
       "L 12 / 48 | R ", "Pistol + Knife"},
      {"lowered off hand", [](auto& w) {
         w.current_slot = game::WeaponSlot::Knife;
         w.offhand = Weapon::with_ammo(WeaponType::Pistol, 12, 48, true);
       },
       "", "Knife"},
      {"flashbang", [](auto& w) {
         w.utility.push_back(Weapon::with_ammo(WeaponType::Flashbang, 1, 0, false));
         w.current_slot = game::WeaponSlot::Flashbang;
       },
       "1 / 0", "Flashbang"},
      {"bomb", [](auto& w) {
         w.give_bomb();
         w.current_slot = game::WeaponSlot::Bomb;
       },
       "", "C4 Bomb"},
      // An inventory update emptied the selected slot: empty lines, not a stop.
      {"emptied primary slot", [](auto& w) {
         // The slot still points at the primary after the weapon is gone, so the refresh has to
         // cope with a selection that yields no weapon.
         w.primary.reset();
         w.current_slot = game::WeaponSlot::Primary;
       },
       "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A rig per case keeps one case's weapons out of the next.
    HudRig t;
    c.arm(t.game.player.weapons);
    t.step();
    EXPECT_EQ(t.text(t.game.hud.ammo_text), c.ammo);
    EXPECT_EQ(t.text(t.game.hud.weapon_text), c.weapon);
  }
}

TEST(HudStatus, AnEmptiedSelectedSlotShowsTheDefaultCrosshair) {
  HudRig t;
  // Gives the rifle slot a setting of its own, so that picking it by mistake could not pass for
  // the default.
  t.game.settings.crosshair.edit(CrosshairSlot::Rifle).ring = true;
  // The starting inventory has no primary weapon, so this selects an empty slot.
  t.game.player.weapons.current_slot = game::WeaponSlot::Primary;
  // Compares addresses, not values: the function has to return a reference to the very object the
  // settings hold, and an equal copy would fail.
  EXPECT_EQ(&current_crosshair_config(t.game), &t.game.settings.crosshair.effective(CrosshairSlot::Default));
}

TEST(HudStatus, HealthSpeedWeightUtilityAndPickupOfTheLocalPlayer) {
  HudRig t;
  game::PlayerState& me = t.game.player.state;
  // Health is cut down to a whole number, not rounded: 99.9 reads "99", so a hurt player does not
  // appear to have full health.
  me.health = game::Hp(99.9f);
  // Falling counts as speed. The length of the whole vector is 9.81, which rounds to 10, unlike
  // health, where the fraction is dropped.
  me.velocity = game::WorldVec(glm::vec3(0, -9.81f, 0));
  game::WeaponInventory& w = t.game.player.weapons;
  // Two smokes merge into "SM x2", while a single item is shown without a count.
  for (const WeaponType type : {WeaponType::Flashbang, WeaponType::Smoke, WeaponType::Smoke, WeaponType::HE})
    w.utility.push_back(Weapon::full(type));
  GroundGun smoke;
  smoke.id = 4;
  smoke.ammo = 1;
  smoke.weapon_type = WeaponType::Smoke;
  GroundGun rifle;
  rifle.id = 5;
  rifle.ammo = 25;
  rifle.reserve = 60;
  rifle.weapon_type = WeaponType::Rifle;
  t.game.ground.ground_guns = {smoke, rifle};
  // The target is the gun's id, not its index in the list: 4 finds the smoke at index 0 and 5 the
  // rifle at index 1. The smoke's prompt leaves out the ammunition and the hint about hands.
  t.game.ground.pickup_target = 4;
  t.step();
  EXPECT_EQ(t.text(t.game.hud.health_text), "99");
  EXPECT_EQ(t.text(t.game.hud.speed_text), "10 m/s");
  EXPECT_EQ(t.text(t.game.hud.utility_count_text), "FL SM x2 HE");
  EXPECT_EQ(t.text(t.game.hud.pickup_prompt_text), "[E] pick up Smoke");
  t.game.ground.pickup_target = 5;
  t.step();
  EXPECT_EQ(t.text(t.game.hud.pickup_prompt_text), "[E] pick up Rifle 25/60 (hold E + LMB: left hand, RMB: right hand)");
  // No gun on the ground has this id, as when the target has just been taken, and the prompt goes
  // empty.
  t.game.ground.pickup_target = 99;
  // Also lightens the player to knife and pistol. The weight line depends on the multiplier
  // itself, not on the rounded percentage, so it still shows at "100%".
  w.utility.clear();
  t.step();
  EXPECT_EQ(t.text(t.game.hud.pickup_prompt_text), "");
  EXPECT_EQ(t.text(t.game.hud.utility_count_text), "");
  EXPECT_EQ(t.text(t.game.hud.weight_text), "1.1 kg SPD 100%") << "knife and pistol: a multiplier just below 1";
  // Without the pistol the line disappears altogether instead of showing a second "100%".
  w.pistol.reset();
  t.step();
  EXPECT_EQ(t.text(t.game.hud.weight_text), "") << "the knife alone does not slow";
}

// The figures come from two sources. Health, ammunition, weapon and speed are read from the
// followed player's network record; weight, utility and money come from the economy entry under
// the same id, which arrives only before the second step.
TEST(HudStatus, AFollowedPlayerShowsItsOwnFiguresAndItsEconomy) {
  HudRig t;
  t.game.spectating.spectator_mode = SpectatorMode::FollowPlayer;
  t.game.spectating.spectated_player_id = kFollowedId;
  proto::NetworkPlayer p = followed_player("rookie", Team::Blue);
  p.health = kStatusNaN;
  p.offhand_weapon = game::weapon_index(WeaponType::Pistol);
  // Plays the part offhand_held has for the local player: the left hand is listed because the
  // weapon is drawn.
  p.offhand_drawn = true;
  p.offhand_ammo = 12;
  p.offhand_reserve = 48;
  t.game.remote.remote_players[kFollowedId] = p;
  t.game.ground.pickup_target = 4;
  t.step();
  EXPECT_EQ(t.text(t.game.hud.health_text), "0") << "NaN shows as 0";
  EXPECT_EQ(t.text(t.game.hud.ammo_text), "L 12 / 48 | R 25 / 60");
  EXPECT_EQ(t.text(t.game.hud.weapon_text), "Pistol + Rifle");
  EXPECT_EQ(t.text(t.game.hud.speed_text), "5 m/s");
  EXPECT_EQ(t.text(t.game.hud.weight_text), "") << "no economy entry";
  EXPECT_EQ(t.text(t.game.hud.utility_count_text), "");
  EXPECT_EQ(t.text(t.game.hud.pickup_prompt_text), "") << "never while spectating";
  // Weight is rounded to one decimal, 7.36 to 7.4, and the multiplier to a whole percentage, 0.934
  // to 93. The zero molotov count leaves no trace, and the other counts give the same text as the
  // local player's list of four items.
  t.game.roster.spectator_economy[kFollowedId] = proto::SpectatorEconomyEntry{
      .id = kFollowedId, .money = 3150, .weight_kg = 7.36f, .speed_mult = 0.934f, .flash = 1, .smoke = 2, .molotov = 0, .he = 1};
  t.step();
  EXPECT_EQ(t.text(t.game.hud.weight_text), "7.4 kg SPD 93%");
  EXPECT_EQ(t.text(t.game.hud.utility_count_text), "FL SM x2 HE");
  EXPECT_EQ(t.text(t.game.hud.money_text), "$3150");
}

TEST(HudStatus, WithoutAViewTargetTheStatusLinesAreEmpty) {
  struct Case {
    const char* name;
    SpectatorMode mode;
    // False leaves the spectated id set but the player absent from the map, as after a disconnect.
    bool followed_present;
  };
  const Case cases[] = {{"death cam", SpectatorMode::DeathCam, true},
                        {"free roam", SpectatorMode::FreeRoam, true},
                        {"followed player gone", SpectatorMode::FollowPlayer, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HudRig t;
    t.game.spectating.spectator_mode = c.mode;
    t.game.spectating.spectated_player_id = kFollowedId;
    if (c.followed_present) t.game.remote.remote_players[kFollowedId] = followed_player("rookie", Team::Blue);
    // Present in every case, with values that would fill the weight and utility lines, so their
    // emptiness comes from the missing view target and not from missing data.
    t.game.roster.spectator_economy[kFollowedId] = proto::SpectatorEconomyEntry{.id = kFollowedId, .speed_mult = 0.5f, .flash = 2};
    t.step();
    // The build starts the health line at "100", so finding it empty shows that the refresh
    // cleared it.
    for (const WidgetHandle line : {t.game.hud.health_text, t.game.hud.ammo_text, t.game.hud.weapon_text, t.game.hud.speed_text,
                                    t.game.hud.weight_text, t.game.hud.utility_count_text, t.game.hud.area_callout_text})
      EXPECT_EQ(t.text(line), "");
  }
}

TEST(HudRound, TheRoundStateLineByPhaseClockAndBomb) {
  struct Case {
    const char* name;
    GamePhase phase;
    f32 timer;
    u32 players = 1;
    bool planted = false;
    f32 bomb_timer = 0.0f;
    std::string text;
  };
  // The phase clock drops its fraction, 75.9 seconds giving 01:15, while the bomb countdown rounds
  // up, 9.2 giving 10, so it reaches 0 only when the time is really over. Negative and NaN times
  // give 0, and 1e10 stops at 2147483647, the largest 32-bit signed integer, because converting a
  // larger float to int is undefined.
  const Case cases[] = {
      {"alone in warm-up", GamePhase::Warmup, 15, 1, false, 0, "WAITING FOR PLAYERS..."},
      {"warm-up", GamePhase::Warmup, 15, 2, false, 0, "WARMUP"},
      {"round clock", GamePhase::Playing, 75.9f, 2, false, 0, "ROUND 3 01:15"},
      {"late buy phase", GamePhase::BuyPhase, -0.5f, 2, false, 0, "BUY PHASE 0"},
      {"NaN clock", GamePhase::BuyPhase, kStatusNaN, 2, false, 0, "BUY PHASE 0"},
      {"huge clock", GamePhase::RoundEnd, 1e10f, 2, false, 0, "ROUND END 2147483647"},
      {"planted", GamePhase::Playing, 30, 2, true, 9.2f, "DETONATION IN 10"},
      {"planted, at zero", GamePhase::Playing, 30, 2, true, 0.0f, "DETONATION IN 0"},
      {"planted, NaN countdown", GamePhase::Playing, 30, 2, true, kStatusNaN, "DETONATION IN 0"},
      {"planted, huge countdown", GamePhase::Playing, 30, 2, true, 1e10f, "DETONATION IN 2147483647"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HudRig t;
    t.game.match.game_phase = c.phase;
    t.game.match.phase_timer = c.timer;
    t.game.match.round_number = 3;
    t.game.match.total_players = c.players;
    t.game.bomb.bomb_state.planted = c.planted;
    t.game.bomb.bomb_state.timer = c.bomb_timer;
    t.game.roster.local_team = Team::Red;
    // With no attacking side there is no objective to append, which keeps the unplanted rows to
    // the bare phase text. The planted rows do have one, and the countdown still stands alone and
    // white.
    t.game.match.round_attacker_team = c.planted ? std::optional(Team::Blue) : std::nullopt;
    t.step();
    EXPECT_EQ(t.text(t.game.hud.round_state_text), c.text);
    // The extra parentheses are needed because the preprocessor would otherwise split the macro's
    // arguments at the commas inside the braces.
    EXPECT_EQ(t.at(t.game.hud.round_state_text).foreground, (torvu::Color{255, 255, 255, 255}));
  }
}

TEST(HudRound, TheObjectiveSuffixFollowsTheSideAndTheBomb) {
  struct Case {
    Team local;
    // Empty means neither side carries the bomb; the attackers are then told to recover it, just
    // as when the other side has it.
    std::optional<Team> carrier;
    GamePhase phase;
    std::string text;
    torvu::Color color;
  };
  // The colour follows the local player's role, not the team: attack for the attacking side,
  // defend for the other. Spectators and the end of the round get white.
  const torvu::Color attack{255, 180, 70, 255}, defend{80, 220, 80, 255}, white{255, 255, 255, 255};
  const Case cases[] = {
      {Team::Blue, Team::Blue, GamePhase::Playing, "ROUND 1 00:40 · PLANT BOMB", attack},
      {Team::Blue, Team::Red, GamePhase::Playing, "ROUND 1 00:40 · RECOVER BOMB", attack},
      {Team::Blue, std::nullopt, GamePhase::Playing, "ROUND 1 00:40 · RECOVER BOMB", attack},
      {Team::Red, Team::Red, GamePhase::BuyPhase, "BUY PHASE 40 · HIDE OR PLANT BOMB", defend},
      {Team::Red, Team::Blue, GamePhase::Playing, "ROUND 1 00:40 · PROTECT BOMB SITES", defend},
      {Team::Red, Team::Blue, GamePhase::RoundEnd, "ROUND END 40", white},
      {Team::Spectator, Team::Blue, GamePhase::BuyPhase, "BUY PHASE 40 · BLUE HAS C4", white},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    HudRig t;
    t.game.match.game_phase = c.phase;
    t.game.match.phase_timer = 40.5f;
    t.game.match.round_number = 1;
    t.game.roster.local_team = c.local;
    // The attackers stay fixed as Blue, so the role in each row depends on the local team alone.
    t.game.match.round_attacker_team = Team::Blue;
    t.game.bomb.bomb_carrier_team = c.carrier;
    t.step();
    EXPECT_EQ(t.text(t.game.hud.round_state_text), c.text);
    EXPECT_EQ(t.at(t.game.hud.round_state_text).foreground, c.color);
  }
  // Swaps the attackers to Red and sets no carrier, so the team named in the suffix has to come
  // from the attacking side. The 15 is the phase timer the match starts with.
  HudRig spectator;
  spectator.game.roster.local_team = Team::Spectator;
  spectator.game.match.game_phase = GamePhase::BuyPhase;
  spectator.game.match.round_attacker_team = Team::Red;
  spectator.step();
  EXPECT_EQ(spectator.text(spectator.game.hud.round_state_text), "BUY PHASE 15 · RED HAS C4");
}

TEST(HudRound, TheRecapHidesTheRoundLineWhichKeepsItsText) {
  HudRig t;
  t.game.match.game_phase = GamePhase::BuyPhase;
  t.step();
  const std::string before = t.text(t.game.hud.round_state_text);
  t.game.notices.match_recap_active = true;
  // Moves the clock so that a refreshed line would read differently; without this, an unchanged
  // text would prove nothing.
  t.game.match.phase_timer = 3;
  t.step();
  EXPECT_FALSE(t.at(t.game.hud.round_state_text).visible);
  EXPECT_EQ(t.text(t.game.hud.round_state_text), before);
}

// Only the local side's score takes its team colour, the other stays white. The number comes last
// on the red line and first on the blue one, so both sit next to the dash between them.
TEST(HudRound, ScoresAreColouredForTheOwnSide) {
  HudRig t;
  t.game.roster.local_team = Team::Red;
  t.game.match.red_score = 5;
  t.game.match.blue_score = 3;
  t.step();
  EXPECT_EQ(t.text(t.game.hud.score_red_text), "RED 5");
  EXPECT_EQ(t.at(t.game.hud.score_red_text).foreground, (torvu::Color{220, 80, 80, 255}));
  EXPECT_EQ(t.text(t.game.hud.score_blue_text), "3 BLUE");
  EXPECT_EQ(t.at(t.game.hud.score_blue_text).foreground, (torvu::Color{255, 255, 255, 255}));
  EXPECT_EQ(t.text(t.game.hud.score_text), " - ") << "never touched";
}

TEST(HudRound, TheSpectatorLineNamesWhomTheCameraFollows) {
  struct Case {
    SpectatorMode mode;
    bool observer, director, present;
    std::string name;
    std::string text;  // empty: hidden
  };
  // The director flag matters only to an observer: the plain spectator rows have it set and still
  // read "SPECTATING:". A line break in a name becomes a space, keeping the text on one line. When
  // the followed player is absent, the label remains without a trailing space.
  const Case cases[] = {
      {SpectatorMode::FollowPlayer, true, true, true, "rookie", "[AUTO] ▶ rookie (BLUE)"},
      {SpectatorMode::FollowPlayer, true, false, true, "rookie", "[MANUAL] ▶ rookie (BLUE)"},
      {SpectatorMode::FollowPlayer, false, true, true, "rookie", "SPECTATING: rookie"},
      {SpectatorMode::FollowPlayer, false, true, true, "two\nlines", "SPECTATING: two lines"},
      {SpectatorMode::FollowPlayer, false, true, false, "rookie", "SPECTATING:"},
      {SpectatorMode::FollowPlayer, true, true, false, "rookie", "[AUTO] ▶"},
      {SpectatorMode::FreeRoam, false, false, true, "rookie", "FREE CAM"},
      {SpectatorMode::FreeRoam, true, true, true, "rookie", "[AUTO] ▶ waiting for players…"},
      {SpectatorMode::DeathCam, false, false, true, "rookie", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    HudRig t;
    t.game.spectating.spectator_mode = c.mode;
    t.game.spectating.observer = c.observer;
    t.game.spectating.director_auto = c.director;
    t.game.spectating.spectated_player_id = kFollowedId;
    if (c.present) t.game.remote.remote_players[kFollowedId] = followed_player(c.name, Team::Blue);
    t.step();
    EXPECT_EQ(t.at(t.game.hud.spec_info_text).visible, !c.text.empty());
    // The text is compared only where the line should show; a hidden line may keep an old one.
    if (!c.text.empty()) {
      EXPECT_EQ(t.text(t.game.hud.spec_info_text), c.text);
    }
  }
}

TEST(HudRound, TheRosterCheckCountsBothSidesWithTheLocalPlayer) {
  struct Case {
    u32 red, blue;  // the local player is one of the red
    RosterStatus status;
  };
  // Equal sides below the full size give a short start, as 2v2 does, but 0v0 still waits. Unequal
  // sides wait too: 3v2 counts 5 of the 10 players that two teams of five need.
  const Case cases[] = {
      {3, 2, RosterWaiting{"need 5v5 — teams are 3v2 (5/10 players)"}},
      {2, 2, RosterShortStart{2}},
      {5, 5, RosterFull{}},
      {0, 0, RosterWaiting{"need 5v5 — teams are 0v0 (0/10 players)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.red * 10 + c.blue);
    HudRig t;
    t.game.match.team_size = 5;
    // With no red players wanted, the local player has to sit out, or the count would start at
    // one.
    t.game.roster.local_team = c.red > 0 ? Team::Red : Team::Spectator;
    u32 id = 10;
    // followed_player() gives every record the same id, so the map key is what tells the players
    // apart; a repeated key would overwrite one and lower the count.
    const auto add = [&](Team team) { t.game.remote.remote_players[PlayerId(id++)] = followed_player("p", team); };
    // Starts at 1 because the local player already fills one red place: 3 red adds two. For 0 the
    // loop does not run.
    for (u32 i = 1; i < c.red; ++i) add(Team::Red);
    for (u32 i = 0; i < c.blue; ++i) add(Team::Blue);
    // One spectator joins in every case and must not be counted, so 3v2 stays at 5 players.
    add(Team::Spectator);
    EXPECT_EQ(t.game.comp_roster_status(), c.status);
  }
}

TEST(HudRound, TheCalloutOfTheViewedPlayersArea) {
  HudRig t;
  // For the local player the line shows this stored name, whereas for a followed player the area
  // is looked up from the position.
  t.game.area_display.current_area = "Long A";
  t.step();
  EXPECT_EQ(t.text(t.game.hud.area_callout_text), "Long A");
  t.game.spectating.spectator_mode = SpectatorMode::FollowPlayer;
  t.game.spectating.spectated_player_id = kFollowedId;
  t.game.remote.remote_players[kFollowedId] = followed_player("rookie", Team::Blue);
  Area mid;
  // The box spans heights 0 to 1. Feet at 0 raised by 0.9 fall inside it.
  mid.aabb = torvu::AxisAlignedBoundingBox::from_min_max({-1, 0, -1}, {1, 1, 1});
  mid.volume = 8;
  mid.callout = "Mid";
  t.game.map_scene.areas.push_back(mid);
  t.step();
  EXPECT_EQ(t.text(t.game.hud.area_callout_text), "Mid") << "at the feet raised by 0.9";
  // Outside the box on both horizontal axes. The line goes empty and does not fall back to the
  // local player's "Long A".
  t.game.remote.remote_players[kFollowedId].position = {5, 0, 5};
  t.step();
  EXPECT_EQ(t.text(t.game.hud.area_callout_text), "");
  t.game.showcases.spatial_audio_probe.emplace();
  t.step();
  EXPECT_TRUE(t.at(t.game.hud.spatial_probe_text).visible);
  EXPECT_EQ(t.text(t.game.hud.spatial_probe_text), "SPATIAL AUDIO PROBE  |  starting…");
}

TEST(HudRefresh, AnAreaWhoseHandleIsEmptyReceivesNothing) {
  HudRig t;
  const WidgetHandle health = t.game.hud.health_text;
  const WidgetHandle overlay = t.game.hud.flash_overlay;
  // Taken before the handles are cleared below, since the HUD record no longer knows these widgets
  // afterwards. The line's copies belong to the list too, because they would otherwise be sent the
  // same text.
  std::vector<WidgetHandle> gone{health, overlay};
  for (const WidgetHandle copy : t.game.hud.hud_text_shadows.at(health).first) gone.push_back(copy);
  t.game.hud.health_text = WidgetHandle();
  t.game.hud.flash_overlay = WidgetHandle();
  // A flash under way gives the refresh a reason to write to the overlay, so its silence means
  // something.
  t.game.local_senses.local_flash_peak = 1.0f;
  t.game.local_senses.local_flash_duration_remaining = 4.0f;
  // Done by hand instead of through step(), which settles the UI and would not hand back the list
  // of receivers.
  auto context = t.e.context();
  t.game.update_hud_content(context);
  for (const WidgetHandle to : hud_test::drain(t.ui()))
    EXPECT_EQ(std::ranges::count(gone, to), 0) << to.debug();
  EXPECT_TRUE(t.game.flashes.flash_effect) << "the flash is published all the same";
}

}  // namespace
}  // namespace varlen::client
