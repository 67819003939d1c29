/*
 * Runs check_server_message and admit_server_message over hand-built server messages and compares
 * what is refused, trimmed or repaired. Small builders make players, grenades, weapons and a bomb
 * with finite values in bounds; kind_cases puts them into messages and pairs them with lambdas
 * that spoil one float at a time. The first test walks that table: a bad float of the message
 * itself empties the result, while one inside a list costs just that entry. Later tests cover
 * several faults at once, repairs and vector lengths, and the last one passes time points in by
 * hand to follow the limit on warnings.
 */
#include "client/net/message_check.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include <glm/geometric.hpp>

#include "game/log.hpp"
#include "game/protocol/reliable.hpp"

namespace varlen::client {
namespace message_check_test {

using SM = proto::ServerMessage;
using namespace std::chrono_literals;

// NaN is unequal even to itself, so the tests compare field names, counts and log lines after
// putting it in, not the reported value.
constexpr f32 kNaN = std::numeric_limits<f32>::quiet_NaN();
constexpr f32 kInf = std::numeric_limits<f32>::infinity();

// ---- Sound messages of every checked kind --------------------------------------------------------------

proto::NetworkPlayer player(u32 id) {
  // Every float set here must stay finite and within the check's bounds: a player that is itself
  // refused would fail the table test before the first bad value is tried. The id goes into the x
  // position, so player(2) stands at (2, 0, -3) and players in one list differ.
  proto::NetworkPlayer p;
  p.id = game::PlayerId(id);
  p.position = {1.0f * static_cast<f32>(id), 0.0f, -3.0f};
  p.rotation = proto::view_rotation(0.5f, 0.1f);
  p.velocity = {4.0f, 0.0f, 1.0f};
  p.health = 80.0f;
  p.flash_peak = 0.5f;
  p.flash_duration_remaining = 1.2f;
  p.tinnitus_level = 0.3f;
  return p;
}
// Filled by position in the struct: the id comes first, then position, rotation and velocity
// follow the 10. A new member in front of them would shift the values silently wherever the types
// still convert.
proto::NetworkGrenade grenade(u32 id) {
  return {id, 10, {1, 2, 3}, proto::view_rotation(1, 0), {3, 2, 1}, 0};
}
// Unlike a grenade it carries no velocity, so the tables spoil just its position and rotation.
proto::NetworkDroppedWeapon dropped(u32 id) {
  return {id, 5, {4, 0, 4}, proto::view_rotation(2, 0), 30, 90, 0};
}
// Built from player(id), so a pose and the player of the same id agree, and the tests can tell by
// id which poses were kept.
proto::PosFrameEntry pose(u32 id) { return proto::PosFrameEntry::of(player(id)); }
// Shared by the baseline and by BombStateUpdate, so both paths to a bomb state start from the same
// sound values.
proto::BombState bomb() {
  proto::BombState b;
  b.planted = true;
  b.position = {10, 0, 10};
  b.timer = 30.0f;
  b.plant_progress = 1.0f;
  b.defuse_progress = 0.25f;
  return b;
}

// Three players and three poses let a test remove one in the middle, or the two outer ones, and
// still see who is left. The second list index holds id 2, as ids start at 1 and indices at 0.
SM game_state() {
  SM::GameState s;
  s.players = {player(1), player(2), player(3)};
  s.pos_frames = {proto::PosFrame{game::Tick(9), {pose(1), pose(2), pose(3)}}};
  s.grenades = {grenade(1), grenade(2)};
  s.dropped_weapons = {dropped(1), dropped(2)};
  return s;
}
// Each list has at least two entries, so dropping one leaves a non-empty list. The first fire zone
// has two tiles, which lets a case spoil one tile and leave its neighbour sound.
SM baseline() {
  proto::BaselineSnapshot b;
  b.match_state.phase_timer = 90.0f;
  b.players = {player(1), player(2)};
  b.grenades = {grenade(1), grenade(2)};
  b.bomb_state = bomb();
  b.fire_zones = {proto::FireZoneBaseline{game::PlayerId(1), {{1, 0, 1}, {2, 0, 1}}, 1.5f},
                  proto::FireZoneBaseline{game::PlayerId(2), {{5, 0, 5}}, 0.5f}};
  b.dropped_weapons = {dropped(1), dropped(2)};
  b.cvars = {{"movement_air_accel", 18.0f}, {"movement_jump_force", 5.6f}};
  return b;
}

// ---- The table
// -------------------------------------------------------------------------------------------------

enum class Drops { Message, Entry };

// One bad-value experiment on one float. The lambda changes the message it is given in place, so
// it must be handed a copy.
struct FieldCase {
  std::string_view field;             // as the check reports it
  std::function<void(SM&, f32)> put;  // the bad value into the field
  // The two cvar cases put kNaN here, which repeats the first bad value; no finite limit on a
  // cvar's value is exercised by the table.
  f32 absurd;                         // finite, but out of bounds
  // The default suits floats that belong to the message itself; a float inside a list needs Entry,
  // or the test expects the whole message to go.
  Drops drops = Drops::Message;
};

// The fields of one case share one `entries` function, so entry drops in a case must all concern
// the same list. That is why game_state() and baseline() appear in several cases. Leaving
// `entries` empty is fine for message drops, but calling an empty std::function throws, so a case
// with an Entry field must set it.
struct KindCase {
  SM sound;
  std::vector<FieldCase> fields;
  // For entry drops: the length of the list the bad entry was put in.
  std::function<usize(const SM&)> entries = {};
};

// Returns a reference into m, so assigning through it changes the message. A case whose lambda
// names another kind than its sound message makes std::get throw std::bad_variant_access.
template <class M>
M& as(SM& m) {
  return std::get<M>(m.value);
}
// Reaches through the envelope to the message it carries. The name expected from the check is
// still the bare "position", as for the same message outside an envelope.
template <class M>
M& in_envelope(SM& m) {
  return std::get<M>(std::get<SM::Reliable>(m.value).message->value);
}

// A quaternion whose w is the bad value (with the absurd value 0.1, its length is 0.1).
glm::quat bad_rotation(f32 v) { return glm::quat(v, 0.0f, 0.0f, 0.0f); }

// Builds the table afresh on each call. The field names are string literals, so the string_views
// stay valid however the vector grows or moves.
std::vector<KindCase> kind_cases() {
  using GS = SM::GameState;
  using BS = proto::BaselineSnapshot;
  std::vector<KindCase> cases;
  // Both fields belong to the message itself, so one bad float refuses the whole acceptance. The
  // yaw of -5000 is negative, which shows that the bound holds on that side too.
  cases.push_back(
      {SM::ConnectAccepted{game::PlayerId(1),
                           game::Team::Red,
                           {1, 2, 3},
                           0.5f,
                           "data/maps/yard/map_baked.glb",
                           {},
                           {},
                           false},
       {{"spawn_position", [](SM& m, f32 v) { as<SM::ConnectAccepted>(m).spawn_position.y = v; }, 2e5f},
        {"yaw", [](SM& m, f32 v) { as<SM::ConnectAccepted>(m).yaw = v; }, -5e3f}}});
  cases.push_back({SM::CvarUpdate{"movement_air_accel", 18.0f},
                   {{"value", [](SM& m, f32 v) { as<SM::CvarUpdate>(m).value = v; }, kNaN}}});
  // The bad player is the middle one of three, so the list must shrink from 3 to 2 around it. A
  // flash_peak of -1 costs the entry, whereas a negative PlayerDamaged health is repaired to 0 in
  // a later test.
  cases.push_back(
      {game_state(),
       {{"players.position", [](SM& m, f32 v) { as<GS>(m).players[1].position.z = v; }, -1.5e5f,
         Drops::Entry},
        {"players.rotation", [](SM& m, f32 v) { as<GS>(m).players[1].rotation = bad_rotation(v); }, 0.1f,
         Drops::Entry},
        {"players.velocity", [](SM& m, f32 v) { as<GS>(m).players[1].velocity.x = v; }, 2e4f, Drops::Entry},
        {"players.health", [](SM& m, f32 v) { as<GS>(m).players[1].health = v; }, 5e3f, Drops::Entry},
        {"players.flash_peak", [](SM& m, f32 v) { as<GS>(m).players[1].flash_peak = v; }, -1.0f,
         Drops::Entry},
        {"players.flash_duration_remaining",
         [](SM& m, f32 v) { as<GS>(m).players[1].flash_duration_remaining = v; }, 2e4f, Drops::Entry},
        {"players.tinnitus_level", [](SM& m, f32 v) { as<GS>(m).players[1].tinnitus_level = v; }, 2e3f,
         Drops::Entry}},
       [](const SM& m) { return std::get<GS>(m.value).players.size(); }});
  // Here the entry is a pose inside a frame, not the frame: pos_frames[0] stays and its list of
  // players goes from 3 to 2.
  cases.push_back(
      {game_state(),
       {{"pos_frames.position", [](SM& m, f32 v) { as<GS>(m).pos_frames[0].players[0].position.x = v; }, 1e6f,
         Drops::Entry},
        {"pos_frames.rotation",
         [](SM& m, f32 v) { as<GS>(m).pos_frames[0].players[0].rotation = bad_rotation(v); }, 0.1f,
         Drops::Entry},
        {"pos_frames.velocity", [](SM& m, f32 v) { as<GS>(m).pos_frames[0].players[0].velocity.y = v; }, 1e5f,
         Drops::Entry}},
       [](const SM& m) { return std::get<GS>(m.value).pos_frames[0].players.size(); }});
  // The last of two grenades is spoiled, so the check has to reach the end of the list. The
  // velocity of -1e5 along z has an excessive length though it is below any positive limit.
  cases.push_back(
      {game_state(),
       {{"grenades.position", [](SM& m, f32 v) { as<GS>(m).grenades[1].position.x = v; }, 1e6f, Drops::Entry},
        {"grenades.rotation", [](SM& m, f32 v) { as<GS>(m).grenades[1].rotation = bad_rotation(v); }, 0.1f,
         Drops::Entry},
        {"grenades.velocity", [](SM& m, f32 v) { as<GS>(m).grenades[1].velocity.z = v; }, -1e5f,
         Drops::Entry}},
       [](const SM& m) { return std::get<GS>(m.value).grenades.size(); }});
  // The first of two weapons is spoiled, so the second must survive the removal in front of it.
  cases.push_back(
      {game_state(),
       {{"dropped_weapons.position", [](SM& m, f32 v) { as<GS>(m).dropped_weapons[0].position.y = v; }, 1e6f,
         Drops::Entry},
        {"dropped_weapons.rotation",
         [](SM& m, f32 v) { as<GS>(m).dropped_weapons[0].rotation = bad_rotation(v); }, 0.1f, Drops::Entry}},
       [](const SM& m) { return std::get<GS>(m.value).dropped_weapons.size(); }});
  // These floats sit in the baseline but in none of its lists, so there is no entry to give up and
  // the whole snapshot is refused, lists included.
  cases.push_back(
      {baseline(),
       {{"match_state.phase_timer", [](SM& m, f32 v) { as<BS>(m).match_state.phase_timer = v; }, 2e4f},
        {"bomb_state.position", [](SM& m, f32 v) { as<BS>(m).bomb_state.position.x = v; }, 1e6f},
        {"bomb_state.timer", [](SM& m, f32 v) { as<BS>(m).bomb_state.timer = v; }, 2e4f},
        {"bomb_state.plant_progress", [](SM& m, f32 v) { as<BS>(m).bomb_state.plant_progress = v; }, -0.5f},
        {"bomb_state.defuse_progress", [](SM& m, f32 v) { as<BS>(m).bomb_state.defuse_progress = v; },
         2e3f}}});
  // One field shows that the baseline's players are walked as well; the case for GameState above
  // goes through a player's other floats.
  cases.push_back(
      {baseline(),
       {{"players.position", [](SM& m, f32 v) { as<BS>(m).players[0].position.x = v; }, 1e6f, Drops::Entry}},
       [](const SM& m) { return std::get<BS>(m.value).players.size(); }});
  cases.push_back({baseline(),
                   {{"grenades.velocity", [](SM& m, f32 v) { as<BS>(m).grenades[0].velocity.x = v; }, 1e5f,
                     Drops::Entry}},
                   [](const SM& m) { return std::get<BS>(m.value).grenades.size(); }});
  // The dropped entry is the zone, not the tile. Tile 1 of zone 0 is bad, tile 0 is sound, and
  // still the count of zones goes from 2 to 1.
  cases.push_back(
      {baseline(),
       {{"fire_zones.tiles", [](SM& m, f32 v) { as<BS>(m).fire_zones[0].tiles[1].z = v; }, 1e6f,
         Drops::Entry},
        {"fire_zones.age", [](SM& m, f32 v) { as<BS>(m).fire_zones[0].age = v; }, 2e4f, Drops::Entry}},
       [](const SM& m) { return std::get<BS>(m.value).fire_zones.size(); }});
  // A rotation of length 3 is refused here, while one of length 1.5 is normalised in a later test,
  // and the other cases refuse a length of 0.1. A changed limit has to keep both outcomes.
  cases.push_back(
      {baseline(),
       {{"dropped_weapons.rotation",
         [](SM& m, f32 v) { as<BS>(m).dropped_weapons[1].rotation = bad_rotation(v); }, 3.0f, Drops::Entry}},
       [](const SM& m) { return std::get<BS>(m.value).dropped_weapons.size(); }});
  // A cvar is a pair of name and value, and `second` spoils the value alone. One bad cvar must not
  // cost the rest of the snapshot.
  cases.push_back({baseline(),
                   {{"cvars.value", [](SM& m, f32 v) { as<BS>(m).cvars[0].second = v; }, kNaN, Drops::Entry}},
                   [](const SM& m) { return std::get<BS>(m.value).cvars.size(); }});
  // The two limits are tried from opposite sides: a weight far too high and a speed factor below
  // zero.
  cases.push_back(
      {SM::SpectatorEconomy{{{game::PlayerId(1), 800, 3.5f, 0.95f}, {game::PlayerId(2), 800, 1.0f, 1.0f}}},
       {{"entries.weight_kg", [](SM& m, f32 v) { as<SM::SpectatorEconomy>(m).entries[0].weight_kg = v; },
         2e3f, Drops::Entry},
        {"entries.speed_mult", [](SM& m, f32 v) { as<SM::SpectatorEconomy>(m).entries[0].speed_mult = v; },
         -1.0f, Drops::Entry}},
       [](const SM& m) { return std::get<SM::SpectatorEconomy>(m.value).entries.size(); }});
  // The absurd health is a high one, because a negative health is not refused but counted as 0.
  cases.push_back({SM::PlayerDamaged{game::PlayerId(1), game::PlayerId(2), 27.0f, 73.0f},
                   {{"damage", [](SM& m, f32 v) { as<SM::PlayerDamaged>(m).damage = v; }, 2e4f},
                    {"health", [](SM& m, f32 v) { as<SM::PlayerDamaged>(m).health = v; }, 2e3f}}});
  {
    // One message serves two cases, since its floats fall into two groups: those of the message
    // itself and those in the list of assisters. It is copied into both, and the members left at
    // their defaults must pass the check.
    SM::PlayerDied died;
    died.victim_id = game::PlayerId(1);
    // A unit vector, so setting x to 50 gives a length of about 50, far from that of a direction.
    died.impulse_direction = {0, 0, 1};
    died.impulse = 300.0f;
    died.assisters = {{game::PlayerId(3), 0.4f}, {game::PlayerId(4), 0.2f}};
    cases.push_back(
        {died,
         {{"impulse_direction", [](SM& m, f32 v) { as<SM::PlayerDied>(m).impulse_direction.x = v; }, 50.0f},
          {"impulse", [](SM& m, f32 v) { as<SM::PlayerDied>(m).impulse = v; }, 1e5f}}});
    // An assister is a pair of player and share; a share of -1 takes away that assister and leaves
    // the death itself, with 1 of 2 assisters.
    cases.push_back({died,
                     {{"assisters.share", [](SM& m, f32 v) { as<SM::PlayerDied>(m).assisters[0].second = v; },
                       -1.0f, Drops::Entry}},
                     [](const SM& m) { return std::get<SM::PlayerDied>(m.value).assisters.size(); }});
  }
  cases.push_back({SM::PlayerRespawned{game::PlayerId(1), game::Tick(5), {1, 0, 1}, 1.0f},
                   {{"position", [](SM& m, f32 v) { as<SM::PlayerRespawned>(m).position.x = v; }, 1e6f},
                    {"yaw", [](SM& m, f32 v) { as<SM::PlayerRespawned>(m).yaw = v; }, 1e4f}}});
  // The sound direction (0, 0, -1) has length 1; the bad ones are tested for being too short as
  // well as not finite.
  cases.push_back({SM::ShotFired{game::PlayerId(1), 5, {1, 1.7f, 1}, {0, 0, -1}, 42, 0.02f, 0},
                   {{"origin", [](SM& m, f32 v) { as<SM::ShotFired>(m).origin.z = v; }, 1e6f},
                    {"direction",
                     [](SM& m, f32 v) {
                       // Replaces the whole vector, so its length is exactly the size of v.
                       // Setting x alone to 0.01 would leave the length at about 1, and the check
                       // would have nothing to refuse.
                       as<SM::ShotFired>(m).direction = {0, 0, v};
                     },
                     0.01f},
                    {"spread", [](SM& m, f32 v) { as<SM::ShotFired>(m).spread = v; }, 1e4f}}});
  cases.push_back({SM::WeaponDropped{3, 5, {1, 1, 1}, {2, 3, 0}, game::PlayerId(1)},
                   {{"position", [](SM& m, f32 v) { as<SM::WeaponDropped>(m).position.x = v; }, 1e6f},
                    {"velocity", [](SM& m, f32 v) { as<SM::WeaponDropped>(m).velocity.x = v; }, 1e5f}}});
  cases.push_back({SM::PlayerSound{game::PlayerId(1), proto::PlayerSoundType::Jump, {1, 0, 1}},
                   {{"position", [](SM& m, f32 v) { as<SM::PlayerSound>(m).position.y = v; }, -1e6f}}});
  {
    // Just the timer is set; the other members keep their defaults, which must be acceptable for
    // the sound message to pass.
    proto::MatchState match;
    match.phase_timer = 15.0f;
    cases.push_back(
        {SM::MatchStateUpdate{match},
         {{"match_state.phase_timer",
           [](SM& m, f32 v) { as<SM::MatchStateUpdate>(m).match_state.phase_timer = v; }, 1e5f}}});
  }
  // A spawn is a tuple of player, position and yaw, so the lambdas address index 1 and index 2.
  // Both spoil the first spawn and must leave the second.
  cases.push_back(
      {SM::RoundStart{
           game::Tick(1), 2, {{game::PlayerId(1), {1, 0, 1}, 0.5f}, {game::PlayerId(2), {3, 0, 3}, 2.5f}}},
       {{"spawns.position", [](SM& m, f32 v) { std::get<1>(as<SM::RoundStart>(m).spawns[0]).x = v; }, 1e6f,
         Drops::Entry},
        {"spawns.yaw", [](SM& m, f32 v) { std::get<2>(as<SM::RoundStart>(m).spawns[0]) = v; }, 1e4f,
         Drops::Entry}},
       [](const SM& m) { return std::get<SM::RoundStart>(m.value).spawns.size(); }});
  cases.push_back({SM::GrenadeThrown{game::PlayerId(1), 10, 4, {1, 2, 1}, {5, 3, 5}, 1.5f},
                   {{"position", [](SM& m, f32 v) { as<SM::GrenadeThrown>(m).position.x = v; }, 1e6f},
                    {"velocity", [](SM& m, f32 v) { as<SM::GrenadeThrown>(m).velocity.y = v; }, 1e5f},
                    {"fuse", [](SM& m, f32 v) { as<SM::GrenadeThrown>(m).fuse = v; }, 1e5f}}});
  cases.push_back({SM::CookGrenadeDropped{game::PlayerId(1), 10, 4, {1, 2, 1}, 0.3f},
                   {{"position", [](SM& m, f32 v) { as<SM::CookGrenadeDropped>(m).position.z = v; }, 1e6f},
                    {"fuse", [](SM& m, f32 v) { as<SM::CookGrenadeDropped>(m).fuse = v; }, 1e5f}}});
  cases.push_back({SM::GrenadeDetonated{10, 4, {1, 2, 1}, game::PlayerId(1)},
                   {{"position", [](SM& m, f32 v) { as<SM::GrenadeDetonated>(m).position.x = v; }, 1e6f}}});
  cases.push_back({SM::PlayerFlashed{game::PlayerId(1), game::PlayerId(2), 0.8f, 2.5f},
                   {{"intensity", [](SM& m, f32 v) { as<SM::PlayerFlashed>(m).intensity = v; }, 5e3f},
                    {"duration", [](SM& m, f32 v) { as<SM::PlayerFlashed>(m).duration = v; }, 5e4f}}});
  // Covers the same four floats as the baseline's bomb state but from the other side for the two
  // progresses: planting is too high here and negative there, defusing the reverse.
  cases.push_back(
      {SM::BombStateUpdate{game::Tick(3), bomb()},
       {{"bomb_state.position", [](SM& m, f32 v) { as<SM::BombStateUpdate>(m).bomb_state.position.y = v; },
         1e6f},
        {"bomb_state.timer", [](SM& m, f32 v) { as<SM::BombStateUpdate>(m).bomb_state.timer = v; }, 1e5f},
        {"bomb_state.plant_progress",
         [](SM& m, f32 v) { as<SM::BombStateUpdate>(m).bomb_state.plant_progress = v; }, 2e3f},
        {"bomb_state.defuse_progress",
         [](SM& m, f32 v) { as<SM::BombStateUpdate>(m).bomb_state.defuse_progress = v; }, -2.0f}}});
  cases.push_back({SM::BombPlanted{game::Tick(3), {1, 0, 1}, game::PlayerId(1), game::Team::Red},
                   {{"position", [](SM& m, f32 v) { as<SM::BombPlanted>(m).position.x = v; }, 1e6f}}});
  cases.push_back({SM::BombExploded{game::Tick(3), {1, 0, 1}},
                   {{"position", [](SM& m, f32 v) { as<SM::BombExploded>(m).position.z = v; }, 1e6f}}});
  cases.push_back({SM::BombThrown{game::PlayerId(1), {1, 1, 1}, {4, 2, 4}},
                   {{"position", [](SM& m, f32 v) { as<SM::BombThrown>(m).position.x = v; }, 1e6f},
                    {"velocity", [](SM& m, f32 v) { as<SM::BombThrown>(m).velocity.x = v; }, 1e5f}}});
  cases.push_back({SM::BombPickedUp{game::PlayerId(1), {1, 0, 1}},
                   {{"position", [](SM& m, f32 v) { as<SM::BombPickedUp>(m).position.x = v; }, 1e6f}}});
  // The impact point has two components and the velocity three, so both vector sizes pass through
  // the check here.
  cases.push_back(
      {SM::GlassBreak{2, {0.5f, 0.5f}, {0, 0, -300}, 77},
       {{"impact_local_xy", [](SM& m, f32 v) { as<SM::GlassBreak>(m).impact_local_xy.x = v; }, 1e6f},
        {"impact_velocity", [](SM& m, f32 v) { as<SM::GlassBreak>(m).impact_velocity.z = v; }, -1e5f}}});
  // The position exists only while the channel holds Spatial; with another alternative in the
  // sound message the std::get in the lambda would throw.
  cases.push_back(
      {SM::VoiceFrame{
           game::PlayerId(1), game::VoiceChannel{game::VoiceChannel::Spatial{{1, 0, 1}}}, 9, {1, 2, 3}},
       {{"channel.position",
         [](SM& m, f32 v) {
           std::get<game::VoiceChannel::Spatial>(as<SM::VoiceFrame>(m).channel.value).position.x = v;
         },
         1e6f}}});
  // The same check inside an envelope.
  cases.push_back(
      {SM::Reliable{7, SM(SM::PlayerRespawned{game::PlayerId(1), game::Tick(5), {1, 0, 1}, 1.0f})},
       {{"position", [](SM& m, f32 v) { in_envelope<SM::PlayerRespawned>(m).position.x = v; }, 1e6f}}});
  return cases;
}

// Runs four bad values per field. A field added to the check needs a row in kind_cases to be
// covered, as nothing here finds fields by itself.
TEST(CheckServerMessage, EachCheckedFieldRefusesNaNInfinityAndAbsurdValues) {
  for (const KindCase& k : kind_cases()) {
    SCOPED_TRACE(k.sound.name());
    // The unspoiled message has to pass first. Otherwise a refusal further down could come from
    // the builder's own values and not from the float under test.
    const CheckedMessage clean = check_server_message(k.sound);
    ASSERT_TRUE(clean.sound()) << clean.field << " = " << clean.value;
    ASSERT_TRUE(clean.message);
    EXPECT_EQ(clean.dropped_entries, 0u);
    for (const FieldCase& f : k.fields) {
      // NaN makes every ordered comparison false, so a check written as "larger than the limit"
      // would let it through. The two infinities try the upper and the lower side.
      for (f32 bad : {kNaN, kInf, -kInf, f.absurd}) {
        SCOPED_TRACE(::testing::Message() << f.field << " = " << bad);
        // A fresh copy for each value keeps faults from adding up; with a shared message the count
        // of dropped entries would not stay at 1.
        SM message = k.sound;
        f.put(message, bad);
        const CheckedMessage checked = check_server_message(message);
        // Just one float is bad, so the reported name has one possible source. It is reported also
        // when the message survives without the entry.
        EXPECT_EQ(checked.field, f.field);
        if (f.drops == Drops::Message) {
          EXPECT_FALSE(checked.message);
          // The result is empty in this case, so the comparisons below, which dereference it, must
          // be skipped.
          continue;
        }
        ASSERT_TRUE(checked.message) << "only the entry goes";
        EXPECT_EQ(checked.dropped_entries, 1u);
        // Counts before and after: with three players and one bad, 3 - 1 = 2 must remain.
        EXPECT_EQ(k.entries(*checked.message), k.entries(k.sound) - 1);
      }
    }
  }
}

TEST(CheckServerMessage, MessagesWithoutCheckedFloatsPassUntouched) {
  for (const SM& m : {SM(SM::TickNotice{game::Tick(4)}), SM(SM::Chat{game::PlayerId(2), "Ann", "hi", false}),
                      SM(SM::ConnectRejected{"full"}), SM(SM::MapVoteTally{{1, 2}})}) {
    const CheckedMessage checked = check_server_message(m);
    EXPECT_TRUE(checked.sound()) << m.name();
    // Compares an optional with a message, so an empty result fails here as well as an altered
    // one.
    EXPECT_EQ(checked.message, m) << m.name();
  }
}

// Five faults across four lists: two players, one pose, one grenade and one weapon. The survivors
// are identified by id, which also shows their order.
TEST(CheckServerMessage, ASnapshotLosesOnlyItsBadEntriesInOrder) {
  SM message = game_state();
  auto& s = std::get<SM::GameState>(message.value);
  s.players[0].position.x = kNaN;
  s.players[2].velocity.y = kInf;
  // A quaternion of length zero has no direction to normalise to, so it cannot be repaired and its
  // pose goes.
  s.pos_frames[0].players[1].rotation = bad_rotation(0.0f);
  s.grenades[0].position.z = 3e5f;
  s.dropped_weapons[1].rotation = bad_rotation(kNaN);
  const CheckedMessage checked = check_server_message(message);
  ASSERT_TRUE(checked.message);
  EXPECT_EQ(checked.dropped_entries, 5u);
  // With several faults the first one found is the one reported, here the position of players[0],
  // although 5 entries went.
  EXPECT_EQ(checked.field, "players.position");
  const auto& kept = std::get<SM::GameState>(checked.message->value);
  ASSERT_EQ(kept.players.size(), 1u);
  EXPECT_EQ(kept.players[0].id, game::PlayerId(2));
  // The poses are judged apart from the players: ids 1 and 3 lose their player entry but keep
  // their pose, and id 2 the other way round.
  ASSERT_EQ(kept.pos_frames[0].players.size(), 2u);
  EXPECT_EQ(kept.pos_frames[0].players[0].id, game::PlayerId(1));
  EXPECT_EQ(kept.pos_frames[0].players[1].id, game::PlayerId(3));
  ASSERT_EQ(kept.grenades.size(), 1u);
  EXPECT_EQ(kept.grenades[0].id, 2u);
  ASSERT_EQ(kept.dropped_weapons.size(), 1u);
  EXPECT_EQ(kept.dropped_weapons[0].id, 1u);
}

// Values that have an obvious nearby meaning are corrected and not refused, and the message counts
// as sound afterwards.
TEST(CheckServerMessage, RepairsWhatIsOnlyOutOfShape) {
  struct Case {
    std::string_view what;
    std::function<void(SM&)> put;
    std::function<void(const SM&)> expect;
  };
  // Runs parallel to `sources` below by index: case i is applied to source i, so the two arrays
  // must be kept in the same order and length.
  const Case cases[] = {
      {"a negative health counts as 0", [](SM& m) { std::get<SM::PlayerDamaged>(m.value).health = -35.0f; },
       [](const SM& m) { EXPECT_EQ(std::get<SM::PlayerDamaged>(m.value).health, 0.0f); }},
      {"a countdown past its end counts as 0",
       [](SM& m) { std::get<SM::MatchStateUpdate>(m.value).match_state.phase_timer = -120.0f; },
       [](const SM& m) { EXPECT_EQ(std::get<SM::MatchStateUpdate>(m.value).match_state.phase_timer, 0.0f); }},
      {"a long rotation is normalised",
       [](SM& m) {
         // The length is 1.5; dividing by it gives w = 1, the same rotation at unit length.
         std::get<SM::GameState>(m.value).players[0].rotation = glm::quat(1.5f, 0.0f, 0.0f, 0.0f);
       },
       [](const SM& m) {
         const glm::quat q = std::get<SM::GameState>(m.value).players[0].rotation;
         EXPECT_FLOAT_EQ(glm::length(q), 1.0f);
         EXPECT_FLOAT_EQ(q.w, 1.0f);
       }},
  };
  const SM sources[] = {SM::PlayerDamaged{game::PlayerId(1), game::PlayerId(2), 100.0f, 65.0f},
                        SM::MatchStateUpdate{}, game_state()};
  for (usize i = 0; i < std::size(cases); ++i) {
    SM message = sources[i];
    cases[i].put(message);
    const CheckedMessage checked = check_server_message(message);
    // A repair is not reported as a fault, so neither a warning nor a dropped entry can be
    // expected from it.
    EXPECT_TRUE(checked.sound()) << cases[i].what;
    ASSERT_TRUE(checked.message) << cases[i].what;
    cases[i].expect(*checked.message);
  }
}

// The velocity bound is on the length, not only on each component.
TEST(CheckServerMessage, AVelocityIsBoundedByItsLength) {
  // The length is the square root of 9000² + 9000², about 12727.9, while each component is 9000.
  SM message = SM::WeaponDropped{3, 5, {1, 1, 1}, {9000.0f, 9000.0f, 0.0f}, game::PlayerId(1)};
  const CheckedMessage checked = check_server_message(message);
  EXPECT_FALSE(checked.message);
  // The reported value is the length that broke the bound, not one of the components.
  EXPECT_NEAR(checked.value, 12727.9f, 0.1f);
}

// ---- Warnings and admission
// -----------------------------------------------------------------------------------

TEST(AdmitServerMessage, OpensChecksAndWarnsOnceASecondPerKind) {
  // Must exist before the first call, since the last expectation reads the lines it caught.
  game::log::CaptureSink log;
  proto::ReliableReceiver seen;
  MessageCheckWarnings warnings;
  // Time is handed to each call, so a second passes by adding to t0 and the test never sleeps.
  const NetClock::time_point t0 = NetClock::time_point{} + 1h;
  const SM bad_sound = SM::PlayerSound{game::PlayerId(1), proto::PlayerSoundType::Jump, {kNaN, 0, 0}};
  const SM bad_respawn = SM::PlayerRespawned{game::PlayerId(1), game::Tick(5), {1, 0, 1}, kInf};

  EXPECT_FALSE(admit_server_message(SM::Reliable{1, bad_sound}, seen, warnings, t0));
  // Falls within a second of the first warning for this kind, so it is refused silently and
  // counted for the next line.
  EXPECT_FALSE(admit_server_message(bad_sound, seen, warnings, t0 + 100ms));
  EXPECT_FALSE(admit_server_message(bad_respawn, seen, warnings, t0 + 200ms))
      << "its own kind, its own warning";
  // Exactly one second after the first warning is late enough for another, and this line carries
  // the one held back at 100 ms.
  EXPECT_FALSE(admit_server_message(bad_sound, seen, warnings, t0 + 1s));
  // The number is recorded when the envelope is opened, before the content is checked. A sound
  // message under number 1 is therefore a repeat, and it is refused without a warning.
  EXPECT_FALSE(admit_server_message(SM::Reliable{1, SM(SM::PlayerSound{})}, seen, warnings, t0 + 1s))
      << "the bad envelope's number was taken";
  auto good = admit_server_message(SM::Reliable{2, SM(SM::PlayerSound{})}, seen, warnings, t0 + 1s);
  ASSERT_TRUE(good);
  EXPECT_EQ(*good, SM(SM::PlayerSound{}));

  SM state = game_state();
  std::get<SM::GameState>(state.value).players[1].health = kNaN;
  // One of three players goes and the rest is admitted, but a warning is still written, under its
  // own kind.
  auto partial = admit_server_message(state, seen, warnings, t0 + 1s);
  ASSERT_TRUE(partial);
  EXPECT_EQ(std::get<SM::GameState>(partial->value).players.size(), 2u);

  // Four lines for five faulty messages; the list also fixes their order and shows that envelopes
  // are named by their content.
  EXPECT_EQ(log.messages(game::log::Level::Warn, "client::network_client"),
            (std::vector<std::string>{
                "Dropped PlayerSound from the server: position is nan",
                "Dropped PlayerRespawned from the server: yaw is inf",
                "Dropped PlayerSound from the server: position is nan (1 more held back)",
                "Dropped 1 of the entries of GameState from the server: players.health is nan",
            }));
}

}  // namespace message_check_test
}  // namespace varlen::client
