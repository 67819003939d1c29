// Seeds for client_server_message_fuzz, made by the game's own encoder: each file is a short
// session as the fuzzer reads one (a u16 little-endian length before each datagram): snapshots of
// a joined match, then one message of every kind, bare and in a reliable envelope. With a second
// folder, each of those messages also goes there as one datagram, for game_datagram_fuzz.
//   client_server_message_seeds <session folder> [<datagram folder>]
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "game/protocol/network_socket.hpp"
#include "game/protocol/server_message.hpp"

namespace {

using namespace varlen::game;
using namespace varlen::game::protocol;
using M = ServerMessage;
using Bytes = std::vector<u8>;

// The result depends only on `id` and `tick`, so repeated runs write the same seeds. Even ids are
// Red and odd ids Blue, so players 1 to 4 fill both teams equally.
NetworkPlayer player(u32 id, u64 tick) {
  NetworkPlayer p;
  p.id = PlayerId(id);
  p.name = "Player" + std::to_string(id);
  p.team = id % 2 == 0 ? Team::Red : Team::Blue;
  // x keeps the players 3 m apart and z moves them 0.1 m per tick, starting over every 50 ticks:
  // tick 1001 gives z = 0.1, tick 1049 gives 4.9 and tick 1050 gives 0 again.
  p.position = {static_cast<f32>(id * 3), 0.0f, static_cast<f32>(tick % 50) * 0.1f};
  p.velocity = {0.0f, 0.0f, 2.0f};
  p.health = 100.0f;
  p.is_alive = true;
  p.current_weapon = 1;
  p.ammo = 12;
  p.reserve = 24;
  p.acked_client_tick = Tick(tick);
  return p;
}

// `tick` must be at least 1, because the position frame below is labelled `tick - 1` and the
// subtraction is unsigned. The callers start at 1000.
M::GameState snapshot(u64 tick) {
  M::GameState s;
  s.tick = Tick(tick);
  for (u32 id = 1; id <= 4; ++id) s.players.push_back(player(id, tick));
  // The frame takes its entries from the players just built, so it must come after the loop that
  // fills them. It lists the same four ids under the tick before.
  PosFrame frame{Tick(tick - 1), {}};
  for (const NetworkPlayer& p : s.players) frame.players.push_back(PosFrameEntry::of(p));
  s.pos_frames.push_back(frame);
  s.grenades.push_back(NetworkGrenade{7, 9, {1, 1, 1}, {1, 0, 0, 0}, {0, 2, 3}, 1});
  s.glass_panes = {{0, true}, {1, false}};
  s.dropped_weapons.push_back(NetworkDroppedWeapon{3, 5, {4, 0, 4}, {1, 0, 0, 0}, 20, 40, 0});
  return s;
}

// Built from `snapshot(tick)`, so its players, grenades, panes and dropped weapons are the ones
// the snapshots carry, and a session can go on from it without contradicting itself.
BaselineSnapshot baseline(u64 tick) {
  const M::GameState s = snapshot(tick);
  BaselineSnapshot b;
  b.tick = Tick(tick);
  b.match_state.round_state = RoundState::BuyPhase;
  b.match_state.total_players = 4;
  b.players = s.players;
  b.grenades = s.grenades;
  b.inventory.pistol = Weapon::full(WeaponType::Pistol);
  b.inventory.money = 800;
  b.money = 800;
  // One entry for each of the four players, with the same 800 as `money` and the inventory.
  for (const NetworkPlayer& p : s.players) b.peer_money.emplace_back(p.id, 800);
  b.glass_panes = s.glass_panes;
  b.fire_zones = {FireZoneBaseline{PlayerId(2), {{0, 0, 0}, {1, 0, 0}}, 1.5f}};
  b.dropped_weapons = s.dropped_weapons;
  b.cvars = {{"movement_jump_force", 5.67f}};
  return b;
}

// `main` sends these in list order within the long session, so related messages agree: weapon 8 is
// dropped before it is picked up, and the vote tally has three numbers for the three maps offered.
// `main` also names a file after each message's `name()`; two entries of one name would leave only
// the later one's file.
std::vector<M> events() {
  CareerCard card;
  card.matches = 3;
  WeaponInventory inventory;
  inventory.pistol = Weapon::full(WeaponType::Pistol);
  inventory.utility = {Weapon::full(WeaponType::Flashbang)};
  return {
      M::ConnectAccepted{PlayerId(1), Team::Red, {1, 0, 3}, 0.5f, "yard", {{1, 2}, {3, 4}}, card, true},
      M::WeaponCareerUpdate{{{5, 1, 2.0f, 3, 4, 5}}},
      M::MapInfo{"yard", Tick(99), {0xAB}},
      M::TickNotice{Tick(1003)},
      baseline(1003),
      M::CvarUpdate{"weapon_shotgun_pellet_count", 12.0f},
      M::ConnectRejected{"Version mismatch"},
      M::Pong{3, 10, "yard", {1, 2, 3, 4, 5, 6, 7, 8}},
      snapshot(1004),
      M::SpectatorEconomy{{SpectatorEconomyEntry{PlayerId(2), 800, 4.8f, 0.924f, 1, 0, 2, 0}}},
      M::PlayerJoined{PlayerId(5), "Bob", "beta", {}, card},
      M::PlayerLeft{PlayerId(4), LeaveReason::TimedOut},
      M::ReportMask{PlayerId(2), 3},
      M::KickVoteTally{PlayerId(2), 3, 4},
      M::PlayerDamaged{PlayerId(2), PlayerId(1), 37.0f, 63.0f, false, Hitbox::Head},
      M::PlayerDied{PlayerId(2), Tick(1005), PlayerId(1), KillType{KillType::Weapon{5, true}}, {0, 0, 1}, 10.0f,
                    {{PlayerId(3), 0.25f}}, PlayerId(4)},
      M::PlayerRespawned{PlayerId(2), Tick(1006), {1, 0, 1}, 3.0f},
      M::ShotFired{PlayerId(2), 5, {0, 1, 0}, {0, 0, 1}, 77, 0.05f, 1},
      M::WeaponDropped{8, 5, {1, 1, 1}, {0, 2, 0}, PlayerId(2)},
      M::WeaponPickedUp{8, PlayerId(1), 5},
      M::PlayerSound{PlayerId(2), PlayerSoundType::Land, {1, 0, 1}},
      M::Chat{PlayerId(2), "Player2", "hello", false},
      M::MatchStateUpdate{MatchState{}},
      M::RoundStart{Tick(1007), 2, {{PlayerId(1), {1, 0, 1}, 0.5f}}},
      M::RoundEnd{Tick(1008), Team::Blue, RoundEndReason::Timeout, 1, 2},
      M::HalfTime{true},
      M::OvertimeStart{10000},
      M::MatchEnd{Team::Red, 13, 7, std::nullopt},
      M::MatchStats{{MatchStatLine{}}},
      M::BanAnnounce{"Cheater", BanAnnounceReason::VoteKick, true, false},
      M::ReadyChanged{PlayerId(1), true},
      M::ShortStartConsentChanged{PlayerId(1), false},
      M::GrenadeThrown{PlayerId(2), 10, 5, {0, 1.6f, 0}, {0, 3, 14}, 1.5f},
      M::CookGrenadeDropped{PlayerId(2), 10, 6, {0, 0, 0}, 0.4f},
      M::GrenadeDetonated{10, 5, {0, 0, 9}, PlayerId(2)},
      M::PlayerFlashed{PlayerId(1), PlayerId(2), 0.8f, 3.0f},
      M::BombStateUpdate{Tick(1009), BombState{}},
      M::BombPlanted{Tick(1010), {22, 0, 22}, PlayerId(2), Team::Red},
      M::BombDefused{Tick(1011), PlayerId(3)},
      M::BombExploded{Tick(1012), {22, 0, 22}},
      M::BombCarrierUpdate{PlayerId(2), Team::Red},
      M::BombThrown{PlayerId(2), {0, 1, 0}, {0, 2, 5}},
      M::BombPickedUp{PlayerId(3), {4, 0, 4}},
      M::GlassBreak{1, {0.5f, -0.25f}, {0, 0, 10}, 1234},
      M::MoneyUpdate{PlayerId(1), 100, -2700, MoneyReason::KillReward},
      M::MapVoteStart{{"yard", "harbor", "quarry"}, 20},
      M::MapVoteTally{{1, 0, 2}},
      M::MapVoteResult{"harbor"},
      M::InventoryUpdate{PlayerId(1), Tick(1013), inventory, {5, 7}},
      M::Reliable{7, M{M::HalfTime{true}}},
      M::VoiceFrame{PlayerId(2), VoiceChannel{VoiceChannel::Spatial{{1, 2, 3}}}, 4, Bytes(40, 1)},
  };
}

// An envelope, unless the message is one already: envelopes do not nest.
M enveloped(u32 seq, const M& message) {
  // Catches the `Reliable` entry in `events()`, which goes out again with its own sequence number;
  // `seq` is unused then.
  if (std::holds_alternative<M::Reliable>(message.value)) return message;
  return M::Reliable{seq, message};
}

// Appends one record in the form the fuzzer splits on. `value()` throws if the message does not
// serialize, so a failed encoding never leaves a broken record.
void add(Bytes& run, const M& message) {
  const Bytes datagram = NetworkSocket::serialize_message(message).value();
  // Low byte first: a datagram of 300 bytes (0x012C) is preceded by 2C 01. Two bytes hold lengths
  // up to 65535.
  run.push_back(static_cast<u8>(datagram.size()));
  run.push_back(static_cast<u8>(datagram.size() >> 8));
  run.insert(run.end(), datagram.begin(), datagram.end());
}

void write(const std::string& path, const Bytes& run) {
  // The stream is a temporary, flushed and closed at the end of this statement. It replaces an
  // existing file but does not create folders, so the target folder must be there beforehand.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(run.data()),
                                              static_cast<std::streamsize>(run.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: client_server_message_seeds <session folder> [<datagram folder>]\n");
    return 2;
  }
  const std::string folder = argv[1];
  const std::vector<M> all = events();
  // Runs on through both loops below, so the envelopes of the long session continue the numbering
  // instead of starting at 1 again.
  u32 seq = 1;
  for (const M& event : all) {
    Bytes run;
    // The snapshots go first so that the message arrives at a client already told of players 1 to
    // 4, whom many of the messages name.
    add(run, snapshot(1001));
    add(run, snapshot(1002));
    add(run, event);
    add(run, enveloped(seq++, event));
    // A later snapshot makes the client go on working with whatever state the message left behind.
    add(run, snapshot(1003));
    write(folder + "/" + std::string(event.name()) + ".bin", run);
  }
  Bytes session;
  add(session, baseline(1000));
  // Nine snapshots, ticks 1001 to 1009, follow the baseline of tick 1000. The baseline (1003) and
  // snapshot (1004) among the events therefore arrive with ticks older than the last one sent.
  for (u64 tick = 1001; tick < 1010; ++tick) add(session, snapshot(tick));
  for (const M& event : all) add(session, enveloped(seq++, event));
  write(folder + "/session.bin", session);
  // No length prefix here: that fuzzer takes its whole input as one datagram. The file names
  // repeat those of the session folder, so the two folders must differ or these files replace the
  // session seeds.
  if (argc == 3)
    for (const M& event : all)
      write(std::string(argv[2]) + "/" + std::string(event.name()) + ".bin",
            NetworkSocket::serialize_message(event).value());
  return 0;
}
