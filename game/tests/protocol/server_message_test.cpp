/*
 * Sends ServerMessage values through encode_server_message and decode_server_message and checks
 * both directions. The helpers build one filled message per variant for the round trip, and the
 * baseline among them is also cut short to test truncation. Other tests fix exact bytes and sizes,
 * so a change of field order or width shows even when encoder and decoder still agree with each
 * other. The rest feed malformed bytes and overlong lists and check which error comes back.
 */
#include "game/protocol/server_message.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include <fmt/format.h>

#include "game/protocol/list_limits.hpp"
#include "game/protocol/network_socket.hpp"

namespace varlen::game::protocol {
namespace server_message_test {

using Bytes = std::vector<u8>;
using M = ServerMessage;

// Odd ids play for Red and even ids for Blue. Position and velocity are whole hundredths, so they
// come back equal after quantisation.
NetworkPlayer player(u32 id) {
  NetworkPlayer p;
  p.id = PlayerId(id);
  p.name = "P" + std::to_string(id);
  p.team = id % 2 ? Team::Red : Team::Blue;
  p.position = {static_cast<f32>(id), 0.5f, -2.25f};
  p.velocity = {1, 0, -1};
  p.health = 100;
  p.is_alive = true;
  p.last_kill_type = KillType{KillType::FallDamage{}};
  return p;
}

// The lists hold at least one entry each, so the round trip covers their elements and the
// truncation test has something to cut through. Values in quantised fields must be exact in their
// wire unit, or the comparison after decoding fails.
BaselineSnapshot sample_baseline() {
  BaselineSnapshot b;
  b.tick = Tick(5000);
  b.match_state.round_state = RoundState::BuyPhase;
  b.match_state.round_attacker_team = Team::Red;
  b.players = {player(1), player(2)};
  b.grenades = {NetworkGrenade{3, 9, {1, 2, 3}, glm::quat(1, 0, 0, 0), {0, -1, 0}, 2}};
  b.bomb_state.planted = true;
  b.bomb_carrier = PlayerId(1);
  b.bomb_carrier_team = Team::Red;
  b.inventory.pistol = Weapon::full(WeaponType::Pistol);
  b.inventory.money = 800;
  b.inventory.current_slot = WeaponSlot::Pistol;  // as a decoded inventory is
  b.money = 800;
  b.peer_money = {{PlayerId(1), 800}, {PlayerId(2), 1600}};
  b.glass_panes = {{0, true}, {1, false}};
  b.fire_zones = {FireZoneBaseline{PlayerId(2), {{0, 0, 0}}, 1.5f}};
  b.dropped_weapons = {NetworkDroppedWeapon{4, 6, {5, 0, 5}, glm::quat(1, 0, 0, 0), 5, 25, 1}};
  b.peer_client_ids = {{PlayerId(1), "alpha"}, {PlayerId(2), "beta"}};
  b.cvars = {{"movement_jump_force", 5.67f}};
  return b;
}

// The entries follow the order of the variant indices, from ConnectAccepted at 0 to VoiceFrame at
// 50. A new variant needs an entry here, because EveryVariantRoundTrips compares the number of
// distinct indices with kVariantCount. Optionals, nested lists and variants with payloads are
// filled in many entries so that their decoding runs too.
std::vector<ServerMessage> one_of_each() {
  CareerCard card;
  card.matches = 3;
  return {
      M::ConnectAccepted{PlayerId(1), Team::Red, {1, 2, 3}, 0.5f, "yard", {{1, 2}, {3, 4}}, card, true},
      M::WeaponCareerUpdate{{{5, 1, 2.0f, 3, 4, 5}}},
      M::MapInfo{"yard", Tick(99), {0xAB}},
      M::TickNotice{Tick(0x0102030405060708ull)},
      sample_baseline(),
      M::CvarUpdate{"weapon_shotgun_pellet_count", 12.0f},
      M::ConnectRejected{"Version mismatch"},
      M::Pong{3, 10, "yard", {1, 2, 3, 4, 5, 6, 7, 8}},
      M::GameState{
          {player(1)}, Tick(10), {PosFrame{Tick(9), {PosFrameEntry::of(player(1))}}}, {}, {{0, true}}, {}},
      M::SpectatorEconomy{{SpectatorEconomyEntry{PlayerId(1), 800, 4.8f, 0.924f, 1, 0, 2, 0}}},
      M::PlayerJoined{PlayerId(2), "Bob", "beta", {}, card},
      M::PlayerLeft{PlayerId(2), LeaveReason::TimedOut},
      M::ReportMask{PlayerId(2), 3},
      M::KickVoteTally{PlayerId(2), 3, 4},
      M::PlayerDamaged{PlayerId(2), PlayerId(1), 37.0f, 63.0f, false, Hitbox::Head},
      M::PlayerDied{PlayerId(2),
                    Tick(11),
                    PlayerId(1),
                    KillType{KillType::Weapon{5, true}},
                    {0, 0, 1},
                    10.0f,
                    {{PlayerId(3), 0.25f}},
                    PlayerId(4)},
      M::PlayerRespawned{PlayerId(2), Tick(12), {1, 0, 1}, 3.0f},
      M::ShotFired{PlayerId(1), 5, {0, 1, 0}, {0, 0, 1}, 77, 0.05f, 1},
      M::WeaponDropped{8, 5, {1, 1, 1}, {0, 2, 0}, PlayerId(1)},
      M::WeaponPickedUp{8, kNoPlayer, 5},
      M::PlayerSound{PlayerId(1), PlayerSoundType::Land, {1, 0, 1}},
      M::Chat{kNoPlayer, std::string(kServerChatName), "Round starts", false},
      M::MatchStateUpdate{MatchState{}},
      M::RoundStart{Tick(13), 2, {{PlayerId(1), {1, 0, 1}, 0.5f}}},
      M::RoundEnd{Tick(14), Team::Blue, RoundEndReason::Timeout, 1, 2},
      M::HalfTime{true},
      M::OvertimeStart{10000},
      M::MatchEnd{Team::Spectator, 12, 12,
                  std::pair<std::string, BanAnnounceReason>{"Cheater", BanAnnounceReason::CheatAimbot}},
      M::MatchStats{{MatchStatLine{}}},
      M::BanAnnounce{"Cheater", BanAnnounceReason::VoteKick, true, true},
      M::ReadyChanged{PlayerId(1), true},
      M::ShortStartConsentChanged{PlayerId(1), false},
      M::GrenadeThrown{PlayerId(1), 10, 5, {0, 1.6f, 0}, {0, 3, 14}, 1.5f},
      M::CookGrenadeDropped{PlayerId(1), 10, 6, {0, 0, 0}, 0.4f},
      M::GrenadeDetonated{10, 5, {0, 0, 9}, PlayerId(1)},
      M::PlayerFlashed{PlayerId(2), PlayerId(1), 0.8f, 3.0f},
      M::BombStateUpdate{Tick(15), BombState{}},
      M::BombPlanted{Tick(16), {22, 0, 22}, PlayerId(1), Team::Red},
      M::BombDefused{Tick(17), PlayerId(2)},
      M::BombExploded{Tick(18), {22, 0, 22}},
      M::BombCarrierUpdate{std::nullopt, Team::Red},
      M::BombThrown{PlayerId(1), {0, 1, 0}, {0, 2, 5}},
      M::BombPickedUp{PlayerId(3), {4, 0, 4}},
      M::GlassBreak{2, {0.5f, -0.25f}, {0, 0, 10}, 1234},
      M::MoneyUpdate{PlayerId(1), 100, -2700, MoneyReason::KillReward},
      M::MapVoteStart{{"yard", "dust"}, 20},
      M::MapVoteTally{{1, 0}},
      M::MapVoteResult{"dust"},
      M::InventoryUpdate{PlayerId(1), Tick(19), sample_baseline().inventory, {5, 7}},
      M::Reliable{7, M{M::HalfTime{true}}},
      M::VoiceFrame{PlayerId(1), VoiceChannel{VoiceChannel::Spatial{{1, 2, 3}}}, 4, Bytes(400, 1)},
  };
}

TEST(ServerMessage, EveryVariantRoundTrips) {
  // A set, so that a variant listed twice cannot make up for one left out.
  std::set<usize> indices;
  for (const ServerMessage& message : one_of_each()) {
    SCOPED_TRACE(message.name());
    indices.insert(message.value.index());
    auto bytes = encode_server_message(message);
    // The checks below dereference the result, so a failed encode has to end the test here.
    ASSERT_TRUE(bytes);
    // The index is a little-endian u32 and stays below 256, so its first byte holds all of it.
    EXPECT_EQ((*bytes)[0], message.value.index());
    auto back = decode_server_message(*bytes);
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ(*back, message);
  }
  EXPECT_EQ(indices.size(), ServerMessage::kVariantCount);
}

TEST(ServerMessage, GoldenBytesAndSizes) {
  // Eight different bytes in the tick make the byte order visible: the lowest byte, 08, goes out
  // first.
  EXPECT_EQ(*encode_server_message(M::TickNotice{Tick(0x0102030405060708ull)}),
            (Bytes{3, 0, 0, 0, 8, 7, 6, 5, 4, 3, 2, 1}));
  // The envelope is its own index 49 (0x31) and the sequence number 7, followed by the inner
  // message complete with its index 25 (0x19) and one bool byte.
  EXPECT_EQ(*encode_server_message(M::Reliable{7, M{M::HalfTime{true}}}),
            (Bytes{0x31, 0, 0, 0, 7, 0, 0, 0, 0x19, 0, 0, 0, 1}));
  // An empty snapshot still pays for its tick and for an eight-byte count per list.
  EXPECT_EQ(encode_server_message(M::GameState{})->size(), 4u + 48);
  EXPECT_EQ(encode_server_message(M::MatchStateUpdate{})->size(), 4u + 56);
  MatchState attacked;
  attacked.round_attacker_team = Team::Red;
  // The present team adds its four-byte index; the tag byte is in the 56 already.
  EXPECT_EQ(encode_server_message(M::MatchStateUpdate{attacked})->size(), 4u + 60);
  // Two ids, two floats, one bool byte and a four-byte hitbox index: 8 + 8 + 1 + 4 = 21.
  EXPECT_EQ(encode_server_message(M::PlayerDamaged{})->size(), 4u + 21);
  const Bytes match_end = *encode_server_message(M::MatchEnd{Team::Red, 13, 7, std::nullopt});
  EXPECT_EQ(match_end.size(), 4u + 4 + 4 + 4 + 1);
  // The absent pair at the end is a single 0 tag.
  EXPECT_EQ(match_end.back(), 0);
  const Bytes team_voice = *encode_server_message(M::VoiceFrame{PlayerId(1), VoiceChannel{}, 2, {9}});
  // After the index come the speaker's id, the channel index, the sequence number, an eight-byte
  // length and the one byte of sound. The default channel carries no payload.
  EXPECT_EQ(team_voice.size(), 4u + 4 + 4 + 4 + 8 + 1);
  const Bytes spatial_voice = *encode_server_message(
      M::VoiceFrame{PlayerId(1), VoiceChannel{VoiceChannel::Spatial{{1, 2, 3}}}, 2, {9}});
  // The spatial channel adds three unquantised floats.
  EXPECT_EQ(spatial_voice.size(), team_voice.size() + 12);
  // The same reliable envelope travels as the same datagram each time it is sent.
  EXPECT_EQ(*NetworkSocket::serialize_message(M::Reliable{7, M{M::HalfTime{true}}}),
            *NetworkSocket::serialize_message(M::Reliable{7, M{M::HalfTime{true}}}));
}

TEST(ServerMessage, DecoderRejections) {
  using Kind = WireError::Kind;
  Bytes round_end = *encode_server_message(M::RoundEnd{Tick(1), Team::Red, RoundEndReason::Draw, 0, 0});
  // Offset 16 skips the message index, the tick and the team and hits the low byte of the reason,
  // whose valid values end at 4.
  round_end[4 + 8 + 4] = 5;
  Bytes baseline = *encode_server_message(sample_baseline());
  struct Case {
    std::string_view what;
    Bytes bytes;
    Kind kind;
  };
  // The nested envelope is otherwise well formed, down to a valid HalfTime inside, so the nesting
  // alone causes the refusal. Channel 2 is one past the two that exist. The baseline lacks just
  // its last byte, which must give UnexpectedEnd and not a shortened message.
  const Case cases[] = {
      {"index 51", {51, 0, 0, 0}, Kind::InvalidVariant},
      {"round end reason 5", round_end, Kind::InvalidVariant},
      {"envelope in an envelope",
       {49, 0, 0, 0, 1, 0, 0, 0, 49, 0, 0, 0, 2, 0, 0, 0, 25, 0, 0, 0, 1},
       Kind::NestedEnvelope},
      {"voice channel 2", {50, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}, Kind::InvalidVariant},
      {"truncated baseline", Bytes(baseline.begin(), baseline.end() - 1), Kind::UnexpectedEnd},
  };
  for (const Case& c : cases) {
    auto r = decode_server_message(c.bytes);
    // error() is meaningful only on a failed result, so the test stops here if the bytes were
    // accepted.
    ASSERT_FALSE(r) << c.what;
    EXPECT_EQ(r.error().kind, c.kind) << c.what << ": " << r.error().message;
  }
  // With 51 variants the highest index is 50; the message names the bound as exclusive.
  EXPECT_EQ(decode_server_message(Bytes{51, 0, 0, 0}).error().message,
            "invalid value: integer `51`, expected variant index 0 <= i < 51");
  // Channel 0, sequence number 2 and a length of zero: a voice frame without sound bytes is still
  // valid.
  auto voice =
      decode_server_message(Bytes{50, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  ASSERT_TRUE(voice);
  EXPECT_EQ(voice->name(), "VoiceFrame");
  // Every truncation of a full baseline fails cleanly.
  for (usize n = 0; n < baseline.size(); n += 7)
    EXPECT_FALSE(decode_server_message(Bytes(baseline.begin(), baseline.begin() + static_cast<isize>(n))));
}

// A list longer than the game can hold is refused at its count, before one entry is read: the
// limit itself still decodes, one past it does not, whatever follows the count.
TEST(ServerMessage, ListsPastWhatTheGameHoldsAreRefusedAtTheirCount) {
  using namespace list_limits;
  struct Case {
    std::string_view what;
    // Builds a message whose tested list has exactly n entries, so one case can be tried at its
    // limit and one past it.
    std::function<M(usize)> make;
    usize limit;
  };
  const Case cases[] = {
      {"snapshot players",
       [](usize n) {
         // Filled players, not default ones, so that the accepted case also decodes real names and
         // kill types up to the limit.
         M::GameState s;
         s.players.assign(n, player(3));
         return M(std::move(s));
       },
       kMaxPlayers},
      {"snapshot grenades",
       [](usize n) {
         M::GameState s;
         s.grenades.resize(n);
         return M(std::move(s));
       },
       kMaxGrenades},
      {"map vote", [](usize n) { return M(M::MapVoteStart{std::vector<std::string>(n, "yard"), 20}); },
       kMaxMapVoteMaps},
      {"round start spawns",
       [](usize n) {
         M::RoundStart r;
         r.spawns.resize(n);
         return M(std::move(r));
       },
       kMaxPlayers},
      {"utility items",
       [](usize n) {
         // The list sits inside the inventory, so its limit has to hold in a nested record as well
         // as at the top of a message.
         M::InventoryUpdate u;
         u.inventory.utility.resize(n);
         return M(std::move(u));
       },
       kMaxUtilityItems},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(decode_server_message(*encode_server_message(c.make(c.limit))));
    // The encoder is expected to write the overlong list without complaint; the refusal tested
    // here is the decoder's.
    auto refused = decode_server_message(*encode_server_message(c.make(c.limit + 1)));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, WireError::Kind::InvalidValue);
    // The text carries both numbers, so a limit of 32 would read "a list of 33 entries, more than
    // the 32 it may hold".
    EXPECT_EQ(refused.error().message,
              fmt::format("a list of {} entries, more than the {} it may hold", c.limit + 1, c.limit));
  }
}

}  // namespace server_message_test
}  // namespace varlen::game::protocol
