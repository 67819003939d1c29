#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "game/protocol/client_message.hpp"
#include "game/protocol/list_limits.hpp"
#include "game/protocol/network_socket.hpp"
#include "game/protocol/server_message.hpp"
#include "protocol/lz4_block.hpp"

namespace varlen::game::protocol {
namespace datagram_test {

using Bytes = std::vector<u8>;
namespace M = server_messages;
using namespace list_limits;

NetworkPlayer player(u32 id) {
  NetworkPlayer p;
  p.id = PlayerId(id);
  p.name = std::string(32, static_cast<char>('a' + id % 26));  // the longest name a server gives
  p.team = id % 2 == 0 ? Team::Red : Team::Blue;
  p.position = {static_cast<f32>(id % 97), 1.0f, static_cast<f32>(id % 89)};
  p.health = 100.0f;
  p.is_alive = true;
  p.last_killer_id = PlayerId(id + 1);
  p.last_kill_type = KillType{KillType::Weapon{3, true}};
  return p;
}

M::GameState game_state(u32 players, u32 extras) {
  M::GameState s;
  s.tick = Tick(7000);
  for (u32 id = 1; id <= players; ++id) s.players.push_back(player(id));
  PosFrame frame{Tick(6999), {}};
  for (const NetworkPlayer& p : s.players) frame.players.push_back(PosFrameEntry::of(p));
  s.pos_frames.push_back(frame);
  for (u32 i = 0; i < extras; ++i) {
    s.grenades.push_back(NetworkGrenade{i, 9, {1, 2, static_cast<f32>(i % 50)}, glm::quat(1, 0, 0, 0), {0, 1, 0}, 1});
    s.dropped_weapons.push_back(
        NetworkDroppedWeapon{i, 5, {static_cast<f32>(i % 40), 0, 3}, glm::quat(1, 0, 0, 0), 20, 60, 0});
  }
  for (u32 i = 0; i < kMaxGlassPanes && extras > 0; ++i)
    s.glass_panes.push_back(GlassPaneBaseline{static_cast<u16>(i), i % 3 != 0});
  return s;
}

// The largest full state the game can hold: every list at its limit but the fire zones, whose
// tiles at their limit would not fit a datagram.
BaselineSnapshot largest_baseline() {
  const M::GameState s = game_state(kMaxPlayers, kMaxGrenades);
  BaselineSnapshot b;
  b.tick = s.tick;
  b.players = s.players;
  b.grenades = s.grenades;
  b.dropped_weapons = s.dropped_weapons;
  b.glass_panes = s.glass_panes;
  b.inventory.utility.assign(kMaxUtilityItems, Weapon::full(WeaponType::Flashbang));
  b.inventory.current_slot = WeaponSlot::Pistol;  // as a decoded inventory is
  for (const NetworkPlayer& p : s.players) {
    b.peer_money.emplace_back(p.id, 16'000);
    b.peer_client_ids.emplace_back(p.id, "client-" + std::to_string(p.id.value));
  }
  for (u32 z = 0; z < 8; ++z) b.fire_zones.push_back(FireZoneBaseline{PlayerId(z), std::vector<glm::vec3>(64), 1.0f});
  for (usize c = 0; c < kMaxCvars; ++c) b.cvars.emplace_back("tunable_" + std::to_string(c), 1.0f);
  return b;
}

Bytes datagram(const ServerMessage& m) { return NetworkSocket::serialize_message(m).value(); }

// Around the first-look size and far past it, legitimate messages come through whole.
TEST(ServerDatagram, LegitimateMessagesOfEverySizeComeThrough) {
  std::vector<ServerMessage> cases = {M::GameState{}, game_state(10, 4), game_state(kMaxPlayers, kMaxGrenades),
                                      largest_baseline(),
                                      M::Chat{PlayerId(3), "n", std::string(20'000, 'x'), false}};
  for (u32 players = 12; players <= 24; ++players) cases.push_back(game_state(players, 0));
  for (const ServerMessage& m : cases) {
    auto back = decode_server_datagram(datagram(m));
    ASSERT_TRUE(back) << m.name() << ": " << back.error().text;
    EXPECT_EQ(*back, m) << m.name();
  }
}

TEST(ServerDatagram, ACrowdIsRefusedAtItsCountHavingUnpackedOnlyItsStart) {
  const Bytes crowd = datagram(game_state(2000, 2000));
  ASSERT_GT(NetworkSocket::decompress_wire_bytes(crowd)->size(), 20 * kDatagramPeekBytes);
  auto refused = decode_server_datagram(crowd);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().stage, DatagramError::Stage::Decode);
  EXPECT_EQ(refused.error().text, "a list of 2000 entries, more than the 256 it may hold");
  EXPECT_LE(refused.error().unpacked_bytes, 2 * kDatagramPeekBytes);
}

// A few wire bytes can declare a megabyte: the GameState index and a count of a million players,
// then one match repeating a byte to the declared length.
TEST(ServerDatagram, OneLongMatchIsUnpackedOnlyAsFarAsTheCount) {
  const usize declared = kMaxMessageBytes;
  Bytes d = {static_cast<u8>(declared), static_cast<u8>(declared >> 8), static_cast<u8>(declared >> 16),
             static_cast<u8>(declared >> 24)};
  const Bytes head = {8, 0, 0, 0, 0x40, 0x42, 0x0F, 0, 0, 0, 0, 0};  // index 8, then 1'000'000 as u64
  const usize match = declared - head.size() - 5;
  d.push_back(static_cast<u8>(0xC0 | 0x0F));  // 12 literals, a long match
  d.insert(d.end(), head.begin(), head.end());
  d.push_back(1);
  d.push_back(0);
  for (usize left = match - 4 - 15; ; left -= 255) {
    if (left < 255) {
      d.push_back(static_cast<u8>(left));
      break;
    }
    d.push_back(255);
  }
  d.push_back(0x50);  // the last five literals
  d.insert(d.end(), {0, 0, 0, 0, 0});
  ASSERT_LT(d.size(), kMaxDatagramBytes);
  ASSERT_EQ(NetworkSocket::decompress_wire_bytes(d)->size(), declared);

  auto refused = decode_server_datagram(d);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().stage, DatagramError::Stage::Decode);
  EXPECT_EQ(refused.error().text, "a list of 1000000 entries, more than the 256 it may hold");
  EXPECT_LE(refused.error().unpacked_bytes, kDatagramPeekBytes);
}

// A block unpacked in steps of any size gives the bytes it gives at once, overlapping runs and all.
TEST(Lz4BlockUnpacker, StepsOfAnySizeGiveTheWholeBlock) {
  Bytes encoded(50'000);
  for (usize i = 0; i < encoded.size(); ++i) encoded[i] = static_cast<u8>(i < 20'000 ? (i * 7) % 13 : (i / 3000) % 7);
  const Bytes d = NetworkSocket::frame_encoded(encoded);
  const std::span<const u8> block = std::span(d).subspan(4);
  for (const usize step : {usize(1), usize(3), usize(64), usize(4096), usize(49'999)}) {
    Lz4BlockUnpacker unpacker(block, encoded.size());
    for (usize wanted = step; !unpacker.finished(); wanted += step) {
      ASSERT_TRUE(unpacker.unpack_to(wanted)) << step;
      if (!unpacker.finished()) {
        ASSERT_LT(unpacker.bytes().size(), wanted + 300) << step;
      }
    }
    EXPECT_TRUE(std::equal(encoded.begin(), encoded.end(), unpacker.bytes().begin(), unpacker.bytes().end()))
        << step;
  }
}

// Blocks of short literal runs and short matches from every near offset, as small messages give:
// unpacked at once or in steps, into a kept buffer full of other bytes, they give back what was
// packed.
TEST(Lz4BlockUnpacker, ShortRunsAndMatchesOfEveryNearOffsetComeBackExactly) {
  u32 seed = 12345;
  const auto next = [&](u32 below) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % below;
  };
  Bytes kept(4096, 0xEE);
  for (int block_index = 0; block_index < 200; ++block_index) {
    Bytes encoded;
    while (encoded.size() < 40 + static_cast<usize>(block_index) * 3) {
      for (u32 n = next(20); n > 0; --n) encoded.push_back(static_cast<u8>(next(256)));
      if (encoded.empty()) continue;
      const usize offset = 1 + next(static_cast<u32>(std::min<usize>(encoded.size(), 40)));
      for (u32 n = 4 + next(33); n > 0; --n) encoded.push_back(encoded[encoded.size() - offset]);
    }
    const Bytes d = NetworkSocket::frame_encoded(encoded);
    const std::span<const u8> block = std::span(d).subspan(4);
    for (const usize step : {usize(1), usize(5), usize(17), encoded.size()}) {
      kept.assign(kept.capacity(), 0xEE);
      Lz4BlockUnpacker unpacker(block, encoded.size(), kept);
      for (usize wanted = step; !unpacker.finished(); wanted += step) ASSERT_TRUE(unpacker.unpack_to(wanted));
      ASSERT_EQ(Bytes(unpacker.bytes().begin(), unpacker.bytes().end()), encoded)
          << "block " << block_index << " in steps of " << step;
    }
  }
}

// The server reads its clients' datagrams through the same path.
TEST(ClientDatagram, ComesThroughAndRefusesWhatTheDecoderRefuses) {
  const ClientMessage ready = ClientMessage::SetReady{true};
  auto back = decode_client_datagram(NetworkSocket::serialize_message(ready).value());
  ASSERT_TRUE(back) << back.error().text;
  EXPECT_EQ(*back, ready);
  auto junk = decode_client_datagram(Bytes{9, 0, 0, 0, 0x90, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0});
  ASSERT_FALSE(junk);
  EXPECT_EQ(junk.error().stage, DatagramError::Stage::Decode);
  auto broken = decode_client_datagram(Bytes{9, 0, 0, 0, 0x10, 'a', 0x00, 0x00});
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().stage, DatagramError::Stage::Unpack);
}

// Datagrams are unpacked into one buffer kept between them: whatever came before (a longer
// message, one too large to keep room for, a refused one), each decodes to exactly its own.
TEST(ClientDatagram, EachDecodesAloneWhateverCameBefore) {
  const ClientMessage ready = ClientMessage::SetReady{true};
  const ClientMessage chat = ClientMessage::Chat{std::string(3000, 'x'), false};
  Bytes huge(200'000);
  for (usize i = 0; i < huge.size(); ++i) huge[i] = static_cast<u8>(i % 7);
  const Bytes broken = {9, 0, 0, 0, 0x10, 'a', 0x00, 0x00};
  struct Step {
    std::string_view what;
    Bytes datagram;
    std::optional<ClientMessage> expected;  // none: refused
  };
  const Step steps[] = {
      {"a long chat", NetworkSocket::serialize_message(chat).value(), chat},
      {"a short message after it", NetworkSocket::serialize_message(ready).value(), ready},
      {"a block past the kept room", NetworkSocket::frame_encoded(huge), std::nullopt},
      {"the short message again", NetworkSocket::serialize_message(ready).value(), ready},
      {"a broken block", broken, std::nullopt},
      {"the chat again", NetworkSocket::serialize_message(chat).value(), chat},
  };
  for (const Step& step : steps) {
    auto back = decode_client_datagram(step.datagram);
    if (!step.expected) {
      EXPECT_FALSE(back) << step.what;
      continue;
    }
    ASSERT_TRUE(back) << step.what << ": " << back.error().text;
    EXPECT_EQ(*back, *step.expected) << step.what;
  }
  // A refusal reads as it does with nothing before it.
  auto alone = decode_client_datagram(broken);
  ASSERT_TRUE(decode_client_datagram(NetworkSocket::serialize_message(chat).value()));
  auto after = decode_client_datagram(broken);
  ASSERT_FALSE(alone);
  ASSERT_FALSE(after);
  EXPECT_EQ(after.error().text, alone.error().text);
  EXPECT_EQ(after.error().unpacked_bytes, alone.error().unpacked_bytes);
}

// A kept message read into datagram after datagram holds exactly what a fresh decode gives:
// frames after more frames, frames without the shots or the view of the last ones, frames inside
// an envelope, after another kind, after a refusal, and the same refusals.
TEST(ClientDatagram, AKeptMessageDecodesEachAsAFreshOneWould) {
  using CM = ClientMessage;
  const auto frame = [](u64 tick, bool shot) {
    InputFrame f;
    f.forward = tick % 2 == 0;
    f.client_tick = Tick(tick);
    f.yaw = 0.25f * static_cast<f32>(tick);
    if (shot) f.shot = ShotRequest{3, {1, 2, 3}, {0, 0, 1}, static_cast<u32>(tick), SecondsF64(0.5), 0};
    return f;
  };
  const CM three_shooting = CM::InputFrames{{frame(1, true), frame(2, true), frame(3, true)},
                                            SpectatorView{SpectatorView::FollowPlayer{PlayerId(4)}}};
  const CM one_plain = CM::InputFrames{{frame(4, false)}, std::nullopt};
  const CM none = CM::InputFrames{{}, SpectatorView{SpectatorView::FreeRoam{{1, 2, 3}}}};
  const CM enveloped = CM::Reliable{9, CM{CM::InputFrames{{frame(5, true)}, std::nullopt}}};
  const CM chat = CM::Chat{"hi", true};
  const Bytes broken = {9, 0, 0, 0, 0x10, 'a', 0x00, 0x00};
  Bytes cut = NetworkSocket::serialize_message(three_shooting).value();
  cut.resize(cut.size() - 3);
  std::vector<Bytes> datagrams;
  for (const CM* m : {&three_shooting, &one_plain, &three_shooting, &none, &enveloped, &one_plain, &chat,
                      &three_shooting})
    datagrams.push_back(NetworkSocket::serialize_message(*m).value());
  datagrams.insert(datagrams.begin() + 2, broken);
  datagrams.insert(datagrams.begin() + 5, cut);
  datagrams.push_back(NetworkSocket::serialize_message(one_plain).value());
  CM kept;
  for (usize i = 0; i < datagrams.size(); ++i) {
    const auto fresh = decode_client_datagram(datagrams[i]);
    const auto into = decode_client_datagram_into(datagrams[i], kept);
    ASSERT_EQ(fresh.has_value(), into.has_value()) << i;
    if (fresh) {
      EXPECT_EQ(kept, *fresh) << i;
    } else {
      EXPECT_EQ(into.error().stage, fresh.error().stage) << i;
      EXPECT_EQ(into.error().text, fresh.error().text) << i;
      EXPECT_EQ(into.error().unpacked_bytes, fresh.error().unpacked_bytes) << i;
    }
  }
}

}  // namespace datagram_test
}  // namespace varlen::game::protocol
