// The datagrams the server sends and the decoders' verdicts on broken input, pinned to the bit: an
// encoder or decoder made faster must send the same bytes, and refuse what it refused with the same
// error, at the same byte, in the same words. The pinned figures fold whole outcomes over tables of
// messages with edge values (saturating and non-finite quantised fields, the widest integers,
// every kill type, multi-byte names) and over every cut and many single-byte changes of them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "game/protocol/client_message.hpp"
#include "game/protocol/network_socket.hpp"
#include "game/protocol/server_message.hpp"

namespace varlen::game::protocol {
namespace wire_stability_test {

using Bytes = std::vector<u8>;
using SM = ServerMessage;
using CM = ClientMessage;

// NaN is unequal to itself, so values that may hold it are compared here through their encoded
// bytes and not with ==.
constexpr f32 kNaN = std::numeric_limits<f32>::quiet_NaN();
constexpr f32 kInf = std::numeric_limits<f32>::infinity();

// A running 64-bit FNV-1a hash. Each step depends on everything folded before it, so one figure
// can stand for a whole table: adding, dropping or reordering an entry moves it. A mismatch tells
// that something differs, not which entry.
struct Fold {
  u64 hash = 14695981039346656037ull;
  void bytes(std::span<const u8> b) {
    // The length goes in first so that boundaries count: "ab" then "c" would otherwise fold the
    // same bytes as "a" then "bc".
    word(b.size());
    for (u8 x : b) hash = (hash ^ x) * 1099511628211ull;
  }
  void text(std::string_view t) { bytes({reinterpret_cast<const u8*>(t.data()), t.size()}); }
  void word(u64 w) {
    // Takes the bytes by shifting, lowest first, so the figure does not depend on the host's byte
    // order.
    for (int i = 0; i < 8; ++i) hash = (hash ^ static_cast<u8>(w >> (8 * i))) * 1099511628211ull;
  }
};

// Picks by the last decimal digit of i, so ten consecutive players cover each kind once. Payloads
// still use the whole of i: 21 gives a weapon with value 21 and a true flag, while 1 and 11 give
// false, not being multiples of three.
KillType kill_type(u32 i) {
  switch (i % 10) {
    case 0: return KillType{KillType::Unknown{}};
    case 1: return KillType{KillType::Weapon{static_cast<u8>(i), i % 3 == 0}};
    case 2: return KillType{KillType::PlayerCollision{}};
    case 3: return KillType{KillType::Bomb{}};
    // Every i that lands here is even, so the result is 7 (as for i = 4) or 9 (as for i = 14).
    case 4: return KillType{KillType::Grenade{static_cast<u8>(7 + i % 4)}};
    case 5: return KillType{KillType::FallDamage{}};
    case 6: return KillType{KillType::WallCollision{}};
    case 7: return KillType{KillType::KillZone{}};
    case 8: return KillType{KillType::TeamSwitch{}};
    default: return KillType{KillType::Disconnect{}};
  }
}

// A player whose every field differs with `i`, edge values among them.
NetworkPlayer edge_player(u32 i) {
  // The tables differ in length, so pairings shift from player to player: i = 7 takes name and
  // position 2, rotation 1, velocity 3 and score 0. Names and positions both have five entries and
  // therefore stay paired.
  static const std::string kNames[] = {"", "Ann", "Zoë ☃ 名前", std::string(40, 'w'), "P7"};
  static const glm::vec3 kPositions[] = {{0.005f, -0.005f, 0.015f},
                                         {21474836.0f, -21474838.0f, kNaN},
                                         {kInf, -kInf, -0.0f},
                                         {123.456f, -7.885f, 1e9f},
                                         {-12.345f, 0.125f, 99.995f}};
  // Not all of these are rotations: the all-zero, NaN and length-two quaternions pin what the
  // encoder does with input that is not of unit length.
  static const glm::quat kRotations[] = {view_rotation(0.7f, -0.3f), glm::quat(0, 0, 0, 0),
                                         glm::quat(kNaN, 0, 0, 0), glm::quat(2, 0, 0, 0),
                                         glm::quat(-0.5f, 0.5f, -0.5f, 0.5f), view_rotation(-3.1f, 1.5f)};
  static const glm::vec3 kVelocities[] = {{327.67f, -327.68f, 400.0f},
                                          {0.005f, -0.005f, 0.0049f},
                                          {kNaN, kInf, -kInf},
                                          {3.5f, -0.0f, -6.25f}};
  static const f32 kScores[] = {3276.7f, -3276.8f, 1e6f, kNaN, 0.05f, -0.05f, 12.0f};
  static const f32 kFloats[] = {-0.0f, 100.0f, kNaN, 1e30f, kInf, 1.3f, 0.1f};
  NetworkPlayer p;
  // The first player gets the widest id; the others use their index.
  p.id = PlayerId(i == 0 ? 0xFFFF'FFFFu : i);
  p.name = kNames[i % 5];
  p.team = static_cast<Team>(i % 3);
  p.position = kPositions[i % 5];
  p.rotation = kRotations[i % 6];
  p.velocity = kVelocities[i % 4];
  p.intent_x = static_cast<i8>(i % 2 ? -128 : 127);
  p.intent_z = static_cast<i8>(static_cast<int>(i % 3) - 1);
  // Health, flash_peak, flash_duration_remaining and tinnitus_level read the same table at offsets
  // 0 to 3, so within one player they come from four different entries. Player 0 gets -0.0, 100,
  // NaN and 1e30.
  p.health = kFloats[i % 7];
  p.is_alive = i % 2 == 0;
  p.is_crouching = i % 3 == 0;
  p.is_grounded = i % 4 != 0;
  p.current_weapon = static_cast<u8>(i % 2 ? 255 : i);
  p.ammo = static_cast<u16>(i % 2 ? 65535 : i);
  p.reserve = static_cast<u16>(i * 977);
  p.offhand_weapon = i % 3 ? kNoOffhandWeapon : static_cast<u8>(i);
  p.offhand_drawn = i % 5 == 1;
  p.offhand_ammo = static_cast<u16>(i * 3);
  p.offhand_reserve = static_cast<u16>(65535 - i);
  p.kills = static_cast<u8>(255 - i);
  p.deaths = static_cast<u8>(i);
  p.assists = static_cast<u8>(i * 7);
  // Keeps the low byte: i = 24 gives 264, stored as 8.
  p.flash_assists = static_cast<u8>(i * 11);
  p.team_flashes = 0xFFFF'FFFFu - i;
  p.enemies_flashed = i * 0x01010101u;
  p.score = kScores[i % 7];
  p.money = 16000 + i;  // not sent
  // The widening comes before the shift, because shifting a 32-bit value by 40 is undefined.
  // Player 2 gets 2 << 40, which needs more than 32 bits; odd players get the widest tick.
  p.acked_client_tick = Tick(i % 2 ? ~u64(0) : u64(i) << 40);
  p.ping_ms = static_cast<u16>(i % 2 ? 65535 : 40 + i);
  p.ranks = PlayerRanks{{0xFFFF'FFFFu, i}, {i, 0}};
  p.died_this_round = i % 2 == 1;  // not sent
  // Players 1, 4, 7 and so on leave the member at its default, so a snapshot of several players
  // holds both cases.
  if (i % 3 != 1) p.last_killer_id = PlayerId(i + 100);
  p.last_kill_type = kill_type(i);
  p.reload_end_tick = Tick(i * 1000003ull);
  p.throw_end_tick = Tick(~u64(0) - i);
  p.knife_attack_end_tick = Tick(i);
  // A single bit that moves up with i. The remainder keeps the shift below 64, where it would be
  // undefined.
  p.hit_react_end_tick = Tick(u64(1) << (i % 64));
  p.flash_peak = kFloats[(i + 1) % 7];
  p.flash_duration_remaining = kFloats[(i + 2) % 7];
  p.tinnitus_level = kFloats[(i + 3) % 7];
  return p;
}

// Builds a snapshot from the first `players` edge players, with `extras` entries in each of the
// three world lists. A frame is dated one tick before the snapshot, so asking for one needs a
// non-zero tick, which means at least one player or extra.
SM::GameState edge_snapshot(u32 players, u32 extras, bool with_frame) {
  SM::GameState s;
  // Puts the player count into both 32-bit halves, so that a tick cut to 32 bits would show: 10
  // players and 6 extras give 0xA00000010.
  s.tick = Tick(u64(players) * 0x1'0000'0001ull + extras);
  for (u32 i = 0; i < players; ++i) s.players.push_back(edge_player(i));
  if (with_frame) {
    PosFrame frame{Tick(s.tick.value - 1), {}};
    // The poses come from the same players, so here the frame and the records agree; the test of
    // reused poses below makes them differ.
    for (const NetworkPlayer& p : s.players) frame.players.push_back(PosFrameEntry::of(p));
    s.pos_frames.push_back(frame);
  }
  for (u32 i = 0; i < extras; ++i) {
    // Lends just its position, rotation and velocity. Counting from player 3 gives the first extra
    // the length-two rotation.
    const NetworkPlayer p = edge_player(i + 3);
    s.grenades.push_back(NetworkGrenade{i == 0 ? kThrownBombId : i, static_cast<u8>(7 + i % 5), p.position,
                                        p.rotation, p.velocity, static_cast<u8>(i * 37)});
    s.dropped_weapons.push_back(NetworkDroppedWeapon{0xFFFF'FFFFu - i, static_cast<u8>(i % 12), p.position,
                                                     p.rotation, static_cast<u16>(i * 5000),
                                                     static_cast<u16>(65535 - i), static_cast<u8>(255 - i)});
    s.glass_panes.push_back(GlassPaneBaseline{static_cast<u16>(65535 - i * 3), i % 2 == 0});
  }
  return s;
}

// Order matters: the pinned figures fold the entries in sequence, and the server decoder's test
// picks entries 6 and 10 by index. An entry inserted before those moves the picks as well as the
// figures.
std::vector<ServerMessage> server_table() {
  std::vector<ServerMessage> table;
  table.emplace_back(SM::GameState{});
  table.emplace_back(edge_snapshot(1, 0, false));
  table.emplace_back(edge_snapshot(10, 0, true));
  table.emplace_back(edge_snapshot(10, 6, true));
  table.emplace_back(edge_snapshot(3, 2, false));
  // Player 21 is the first whose weapon kill has its flag set, and this is the one snapshot in the
  // table long enough to reach it.
  table.emplace_back(edge_snapshot(31, 9, true));
  BaselineSnapshot base;
  base.tick = Tick(~u64(0));
  base.match_state.round_state = RoundState::Playing;
  base.match_state.round_attacker_team = Team::Blue;
  base.match_state.phase_timer = kNaN;
  base.players = edge_snapshot(4, 0, false).players;
  base.grenades = edge_snapshot(0, 3, false).grenades;
  base.bomb_state.planted = true;
  // An infinity, a negative zero and a subnormal. Folding bytes catches a lost sign on the zero,
  // which == would miss.
  base.bomb_state.position = {kInf, -0.0f, 1e-40f};
  base.bomb_state.planter_id = PlayerId(2);
  base.bomb_carrier_team = Team::Red;
  base.inventory.utility.assign(3, Weapon::full(WeaponType::Smoke));
  base.inventory.offhand = Weapon::full(WeaponType::Pistol);
  base.money = 0xFFFF'FFFFu;
  base.peer_money = {{PlayerId(1), 0}, {PlayerId(0xFFFF'FFFFu), 16000}};
  base.fire_zones = {FireZoneBaseline{PlayerId(3), {{1, 2, 3}, {kNaN, 0, 0}}, -1.0f}};
  base.peer_client_ids = {{PlayerId(1), "ünï"}, {PlayerId(2), ""}};
  base.cvars = {{"a", kInf}, {"", -0.0f}};
  table.emplace_back(std::move(base));
  table.emplace_back(SM::SpectatorEconomy{{SpectatorEconomyEntry{PlayerId(1), 800, 4.8f, 0.924f, 1, 0, 2, 0},
                                           SpectatorEconomyEntry{PlayerId(2), 0, kNaN, -0.0f, 255, 1, 0, 3}}});
  MatchState match;
  match.round_attacker_team = Team::Red;
  match.ot_blue_wins = 0xFFFF'FFFFu;
  match.mode = GameMode::Comp;
  table.emplace_back(SM::MatchStateUpdate{match});
  // A reliable message carries another whole message behind its sequence number, here the widest
  // one.
  table.emplace_back(SM::Reliable{0xFFFF'FFFFu, SM{SM::PlayerDamaged{PlayerId(2), PlayerId(1), 37.5f, -0.0f,
                                                                      true, Hitbox::LowerLeg}}});
  table.emplace_back(SM::Reliable{3, SM{SM::PlayerDied{PlayerId(2), Tick(11), std::nullopt, kill_type(4),
                                                       {0, kNaN, 1}, 10.0f, {{PlayerId(3), 0.25f}},
                                                       PlayerId(4)}}});
  table.emplace_back(SM::InventoryUpdate{PlayerId(1), Tick(19), {}, {5, 7, 255}});
  table.emplace_back(SM::VoiceFrame{PlayerId(1), VoiceChannel{VoiceChannel::Spatial{{1, 2, 3}}}, 4, Bytes(77, 1)});
  table.emplace_back(SM::Pong{255, 0, "yard", {1, 2, 3, 4, 5, 6, 7, 8}});
  return table;
}

// Two figures separate the causes: if the datagram figure moves alone, the messages are unchanged
// and the difference lies in what serialize_message makes of them.
TEST(WireStability, TheServersDatagramsKeepEveryByte) {
  const std::vector<ServerMessage> table = server_table();
  // The encodings alone, then the datagrams: their blocks are the compression library's too.
  Fold messages, datagrams;
  std::vector<Bytes> fresh;
  for (const ServerMessage& m : table) {
    messages.bytes(*encode_server_message(m));
    auto datagram = NetworkSocket::serialize_message(m);
    ASSERT_TRUE(datagram) << m.name();
    datagrams.bytes(*datagram);
    // Moved after folding, since the datagram is no longer usable afterwards. These copies are
    // what the kept buffers are checked against below.
    fresh.push_back(std::move(*datagram));
  }
  EXPECT_EQ(messages.hash, 0x968cf4880397c064ull) << fmt::format("{:#x}", messages.hash);
  EXPECT_EQ(datagrams.hash, 0xf87859678352d1ffull) << fmt::format("{:#x}", datagrams.hash);
  // Kept buffers give the same bytes whatever they held before: larger, smaller or other.
  Bytes encoded, datagram;
  // Walks the table forwards and then backwards, so an inner entry is encoded once after each of
  // its two neighbours.
  for (int round = 0; round < 2; ++round) {
    for (usize k = 0; k < table.size(); ++k) {
      const usize i = round == 0 ? k : table.size() - 1 - k;
      // The two buffers must stay declared outside both loops: fresh ones would start empty, and
      // bytes left over from a previous message could not show up.
      ASSERT_TRUE(NetworkSocket::serialize_message_into(table[i], encoded, datagram));
      EXPECT_EQ(datagram, fresh[i]) << table[i].name() << " after " << (round == 0 ? "smaller" : "larger");
      EXPECT_EQ(encoded, *encode_server_message(table[i])) << table[i].name();
    }
  }
}

// The fifth pose of a snapshot's frame.
PosFrameEntry& entry(SM::GameState& s) { return s.pos_frames[0].players[4]; }

// A snapshot's frame repeats the last snapshot's poses, whose bytes the kept encoder may reuse: it
// must send what a fresh encoder sends whenever one input of one pose differs, at its place or in
// the list's order or length, in the frame or in a player's record.
TEST(WireStability, ASnapshotReusesTheLastPosesBytesOnlyForTheSameBits) {
  // One change to the snapshot that follows `last`. `change` is a plain function pointer, so the
  // lambdas cannot capture anything.
  struct Case {
    const char* name;
    void (*change)(SM::GameState&);
  };
  // The unchanged case must stay first, because its bytes are the reference the others have to
  // differ from. Pose 4 holds finite values, so adding to them has an effect, and its y is 0.125,
  // so flipping the sign does too.
  const Case cases[] = {
      {"unchanged", [](SM::GameState&) {}},
      {"frame position", [](SM::GameState& s) { entry(s).position.x += 1.0f; }},
      {"frame position sign", [](SM::GameState& s) { entry(s).position.y = -entry(s).position.y; }},
      {"frame rotation", [](SM::GameState& s) { entry(s).rotation = view_rotation(1.1f, 0.2f); }},
      {"frame velocity", [](SM::GameState& s) { entry(s).velocity.x -= 2.0f; }},
      {"frame intent x", [](SM::GameState& s) { entry(s).intent_x = 3; }},
      {"frame intent z", [](SM::GameState& s) { entry(s).intent_z = 5; }},
      {"frame order", [](SM::GameState& s) { std::swap(s.pos_frames[0].players[1], s.pos_frames[0].players[2]); }},
      {"frame shorter", [](SM::GameState& s) { s.pos_frames[0].players.resize(6); }},
      {"frame longer",
       [](SM::GameState& s) { s.pos_frames[0].players.push_back(PosFrameEntry::of(edge_player(11))); }},
      {"player unmoved", [](SM::GameState& s) { s.players[3].health = 1.0f; }},
      {"player moved", [](SM::GameState& s) { s.players[3].position.x += 0.5f; }},
      {"player turned", [](SM::GameState& s) { s.players[0].rotation = glm::quat(0, 1, 0, 0); }},
  };
  // Ten players, because the cases reach pose 4 and cut the frame to six. It has no frame of its
  // own, so its poses are those in the player records.
  const SM last{edge_snapshot(10, 2, false)};
  Bytes unchanged;
  for (const Case& c : cases) {
    // What the server sends next: the players as they stand now, and the frame of the last poses.
    SM::GameState next = std::get<SM::GameState>(last.value);
    next.tick = Tick(next.tick.value + 1);
    PosFrame frame{std::get<SM::GameState>(last.value).tick, {}};
    for (const NetworkPlayer& p : next.players) frame.players.push_back(PosFrameEntry::of(p));
    next.pos_frames = {frame};
    // Applied after the frame is built, so a change to a player leaves the old pose in the frame.
    // In "player moved", record 3 ends half a unit away from its frame entry.
    c.change(next);
    const SM message{next};
    const Bytes fresh = *encode_server_message(message);
    // Guards the cases themselves: a change lost in encoding would give the reference bytes again
    // and leave nothing to test.
    if (unchanged.empty())
      unchanged = fresh;
    else
      EXPECT_NE(fresh, unchanged) << c.name << " changes no byte";
    Bytes encoded, datagram;
    // The second pass encodes `last` straight after the changed message and into the same buffers,
    // so the way back is covered too.
    for (int repeat = 0; repeat < 2; ++repeat) {
      // Must come before the changed message: it supplies the old poses whose bytes the next call
      // may reuse.
      ASSERT_TRUE(NetworkSocket::serialize_message_into(last, encoded, datagram));
      ASSERT_TRUE(NetworkSocket::serialize_message_into(message, encoded, datagram));
      EXPECT_EQ(encoded, fresh) << c.name;
      EXPECT_EQ(datagram, *NetworkSocket::serialize_message(message)) << c.name;
    }
  }
}

// What a decoder says of each input: the error's kind and words, or the value re-encoded.
template <class Decoded, class Encode>
void fold_outcome(Fold& fold, const Decoded& decoded, Encode encode) {
  // Success folds 1 and failure 2 or more, so an error of kind 0 cannot pass for a decoded value.
  // Re-encoding makes NaN fields count by their bits, and requires that whatever decodes can be
  // encoded again.
  if (decoded) {
    fold.word(1);
    fold.bytes(*encode(*decoded));
  } else {
    fold.word(2 + static_cast<u64>(decoded.error().kind));
    fold.text(decoded.error().message);
  }
}

// Every cut of the bytes, and each byte set in turn to values that are edges for tags, booleans,
// indices and counts.
template <class Visit>
void every_cut_and_byte(const Bytes& bytes, Visit visit) {
  // `<=` includes the whole input, which the second loop does not visit. Twelve bytes make 13 cuts
  // and then 60 to 72 changed inputs, since a byte can equal at most one of the six values.
  for (usize n = 0; n <= bytes.size(); ++n) visit(std::span<const u8>(bytes.data(), n));
  Bytes changed = bytes;
  for (usize at = 0; at < bytes.size(); ++at) {
    for (u8 v : {u8{0}, u8{1}, u8{2}, u8{0x7F}, u8{0x80}, u8{0xFF}}) {
      if (v == bytes[at]) continue;
      changed[at] = v;
      // The view shows the shared buffer, which changes again right after this call, so a visitor
      // must not keep it.
      visit(std::span<const u8>(changed));
    }
    // Restores the byte, so that each changed input differs from the original in exactly one
    // place.
    changed[at] = bytes[at];
  }
}

// Odd i gives NaN mouse movement and the widest tick. The two flags decide whether each shot is
// attached, and the callers use all four combinations of neither, either and both.
InputFrame frame(u32 i, bool shot, bool offhand) {
  InputFrame f;
  f.forward = i % 2 == 0;
  f.backward = i % 3 == 0;
  f.left = i % 5 == 0;
  f.right = true;
  f.jump = i == 1;
  f.crouch = i % 2 == 1;
  f.walk = i % 4 == 0;
  f.fire = shot;
  f.mouse_dx = i % 2 ? kNaN : 0.5f;
  f.client_tick = Tick(i % 2 ? ~u64(0) : 1000 + i);
  f.yaw = 0.003f * static_cast<f32>(i);
  f.pitch = -0.25f;
  if (shot)
    f.shot = ShotRequest{5, {1.5f, 0.0f, -2.0f}, {0.0f, kInf, 1.0f}, 0xDEADBEEF, SecondsF64(1234.5), 0};
  // The time is -0.0, whose bits differ from 0.0 although the two compare equal.
  if (offhand) f.offhand_shot = ShotRequest{1, {}, {0, 0, 1}, 7, SecondsF64(-0.0), 1};
  f.current_weapon = static_cast<u8>(i);
  f.offhand_held = offhand;
  return f;
}

// Messages are kept short, since each byte costs up to seven decodes in the tests below. The first
// has an empty frame list, and the reliable ones wrap another message. The order is part of both
// client figures.
std::vector<ClientMessage> client_table() {
  return {
      CM::InputFrames{{}, std::nullopt},
      CM::InputFrames{{frame(0, false, false)}, std::nullopt},
      CM::InputFrames{{frame(1, true, false)}, std::nullopt},
      CM::InputFrames{{frame(2, true, true), frame(3, false, false), frame(4, false, true)},
                      SpectatorView{SpectatorView::FreeRoam{{1, kNaN, 3}}}},
      CM::InputFrames{{frame(5, false, false)}, SpectatorView{SpectatorView::FollowPlayer{PlayerId(9)}}},
      CM::Reliable{7, CM{CM::InputFrames{{frame(6, true, false)}, std::nullopt}}},
      CM::Reliable{8, CM{CM::Chat{"zoë ☃", true}}},
      CM::StartReload{1, 0},
      CM::Connect{"Ann", Team::Blue, "client-1", "abcdef", "00:11", true},
      CM::Ping{1'700'000'000'123ull, 65535},
      CM::ThrowGrenade{10, 0.72f, 42, 1},
      CM::VoiceFrame{9, Bytes(12, 0x5A)},
      CM::ClientReady{{1, 2, 3}},
  };
}

TEST(WireStability, TheClientDecoderKeepsItsVerdictOnEveryCutAndByte) {
  Fold fold;
  for (const ClientMessage& m : client_table()) {
    // The encoded temporary lives until this call returns, so the spans handed to the lambda stay
    // valid throughout.
    every_cut_and_byte(*encode_client_message(m), [&](std::span<const u8> bytes) {
      fold_outcome(fold, decode_client_message(bytes), encode_client_message);
    });
  }
  EXPECT_EQ(fold.hash, 0x2c75b79ec8cdca48ull) << fmt::format("{:#x}", fold.hash);
}

// Through the whole datagram: the prefix, the block and the message, as the server receives it.
TEST(WireStability, TheClientDatagramKeepsItsVerdictOnEveryCutAndByte) {
  Fold fold;
  for (const ClientMessage& m : client_table()) {
    every_cut_and_byte(*NetworkSocket::serialize_message(m), [&](std::span<const u8> bytes) {
      const auto decoded = decode_client_datagram(bytes);
      if (decoded) {
        fold.word(1);
        fold.bytes(*encode_client_message(*decoded));
      } else {
        // This error has a stage, a text and a byte count where fold_outcome expects a kind and a
        // message, so it is folded by hand. All three are pinned.
        fold.word(2 + static_cast<u64>(decoded.error().stage));
        fold.text(decoded.error().text);
        fold.word(decoded.error().unpacked_bytes);
      }
    });
  }
  // The inputs derive from serialize_message's own output, so a different compressed block moves
  // this figure even when the decoder is untouched.
  EXPECT_EQ(fold.hash, 0xcd7e17c2871de509ull) << fmt::format("{:#x}", fold.hash);
}

TEST(WireStability, TheServerMessageDecoderKeepsItsVerdictOnEveryCutAndByte) {
  Fold fold;
  // A snapshot with a frame, the baseline, and a reliable message wrapping PlayerDied.
  const ServerMessage table[] = {edge_snapshot(3, 2, true), server_table()[6], server_table()[10]};
  for (const ServerMessage& m : table) {
    every_cut_and_byte(*encode_server_message(m), [&](std::span<const u8> bytes) {
      fold_outcome(fold, decode_server_message(bytes), encode_server_message);
    });
  }
  EXPECT_EQ(fold.hash, 0x80ffc7019dee96f4ull) << fmt::format("{:#x}", fold.hash);
}

}  // namespace wire_stability_test
}  // namespace varlen::game::protocol
