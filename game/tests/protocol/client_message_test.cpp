/*
 * Checks the wire format of client messages from three sides: what the encoder writes, what the
 * decoder takes back, and what the socket framing does to the bytes in between. Sample builders
 * supply a filled shot, a filled frame and a list of messages, which the tests encode, decode and
 * compare by value. Other tests pin exact bytes and sizes, then damage valid encodings at computed
 * offsets to see which error kind comes back. The last test sends a message over real loopback
 * sockets, where the received bytes must be unpacked before they are decoded.
 */
#include "game/protocol/client_message.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "game/protocol/list_limits.hpp"
#include "game/protocol/network_socket.hpp"

namespace varlen::game::protocol {
namespace client_message_test {

using Bytes = std::vector<u8>;
using M = ClientMessage;

// Encodes to 38 bytes: weapon 1, two vectors of 12 each, a u32 of 4, the f64 time 8 and the hand
// 1. The size and offset checks below depend on that layout.
ShotRequest sample_shot(u8 hand) {
  return ShotRequest{5, {1.5f, 0.0f, -2.0f}, {0.0f, 0.0f, 1.0f}, 0xDEADBEEF, SecondsF64(1234.5), hand};
}

// Sets a shot but leaves `offhand_shot` empty, so one frame covers both a present and an absent
// optional.
InputFrame sample_frame() {
  InputFrame f;
  f.forward = true;
  f.jump = true;
  f.client_tick = Tick(777);
  f.yaw = 1.25f;
  f.pitch = -0.5f;
  f.shot = sample_shot(0);
  f.current_weapon = 5;
  f.offhand_held = true;
  return f;
}

// A new variant needs an entry here: the round-trip test counts the distinct indices in this list
// and fails if the total differs from `kVariantCount`. The envelope entry holds another message,
// so recursion in encoding and comparison is covered as well.
std::vector<ClientMessage> one_of_each() {
  return {
      M::Connect{"Ann", Team::Red, "client-1", "abcdefabcdef", "00:11:22:33:44:55", false},
      M::Disconnect{},
      M::InputFrames{{sample_frame(), InputFrame{}}, SpectatorView{SpectatorView::FollowPlayer{PlayerId(3)}}},
      M::Chat{"/ready please", true},
      M::SetCvar{"sv_developer", 1.0f},
      M::SetReady{true},
      M::SetShortStartConsent{false},
      M::ThrowGrenade{10, 0.72f, 42, 1},
      M::StartCookGrenade{9},
      M::ChangeTeam{Team::Blue},
      M::BuyWeapon{5, true},
      M::RefundWeapon{3},
      M::ReportPlayer{PlayerId(9), ReportReason::Toxic, true},
      M::KickVote{PlayerId(9), false},
      M::StartPlant{},
      M::CancelPlant{},
      M::ThrowBomb{},
      M::StartDefuse{},
      M::CancelDefuse{},
      M::Ping{1'700'000'000'123ull, 65535},
      M::PlayerSound{PlayerSoundType::WeaponPickup},
      M::StartReload{5, 1},
      M::DropWeapon{1},
      M::PickupWeapon{77, 2},
      M::LoadOffhand{1},
      M::MapVote{2, true},
      M::VoiceFrame{9, Bytes(400, 0x5A)},
      M::ClientReady{{1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                      17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32}},
      M::Reliable{7, M{M::Chat{"hi", false}}},
  };
}

TEST(ClientMessage, EveryVariantRoundTrips) {
  std::set<usize> indices;
  for (const ClientMessage& message : one_of_each()) {
    SCOPED_TRACE(message.name());
    // A set ignores duplicates, so two samples of one variant cannot make up for a missing one.
    indices.insert(message.value.index());
    auto bytes = encode_client_message(message);
    ASSERT_TRUE(bytes);
    // The index leads.
    EXPECT_EQ((*bytes)[0], message.value.index());
    // Decoding starts from the bare encoding, without the length prefix and compression that a
    // datagram adds.
    auto back = decode_client_message(*bytes);
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ(*back, message);
    // And through a datagram.
    auto datagram = NetworkSocket::serialize_message(message);
    ASSERT_TRUE(datagram);
    auto unpacked = NetworkSocket::decompress_wire_bytes(*datagram);
    ASSERT_TRUE(unpacked);
    // Framing has to be lossless: unpacking gives back the encoder's bytes exactly, so the decoder
    // needs no knowledge of the transport.
    EXPECT_EQ(*unpacked, *bytes);
  }
  EXPECT_EQ(indices.size(), ClientMessage::kVariantCount);
}

// Fixes the layout itself. A round trip would still pass if encoder and decoder changed together,
// but peers built earlier would no longer understand the bytes.
TEST(ClientMessage, GoldenBytesAndSizes) {
  EXPECT_EQ(*encode_client_message(M::SetReady{true}), (Bytes{5, 0, 0, 0, 1}));
  // The datagram is the length 5 as a little-endian u32, then an LZ4 token 0x50, meaning five
  // literals and no match, then the five encoded bytes.
  EXPECT_EQ(*NetworkSocket::serialize_message(M::SetReady{true}), (Bytes{5, 0, 0, 0, 0x50, 5, 0, 0, 0, 1}));
  // 29 is the index 4, the frame count 8, the tag of the present view 1, the view's own variant
  // index 4 and three floats 12.
  EXPECT_EQ(
      encode_client_message(M::InputFrames{{}, SpectatorView{SpectatorView::FreeRoam{{1, 2, 3}}}})->size(),
      29u);
  // The 32 bytes follow the index directly with no length in front, since 4 + 32 = 36.
  EXPECT_EQ(encode_client_message(M::ClientReady{})->size(), 36u);
  // Subtracts what surrounds the single frame: index 4, count 8 and the one-byte tag of the absent
  // view, 13 in all.
  auto frames_size = [](InputFrame f) {
    return encode_client_message(M::InputFrames{{f}, std::nullopt})->size() - 13;
  };
  InputFrame frame;
  EXPECT_EQ(frames_size(frame), 36u);
  frame.shot = sample_shot(0);
  // An absent shot already costs its tag byte, so filling it adds just the 38 bytes of the shot:
  // 36 + 38 = 74, and the offhand shot brings it to 112.
  EXPECT_EQ(frames_size(frame), 74u);
  frame.offhand_shot = sample_shot(1);
  EXPECT_EQ(frames_size(frame), 112u);
  // Frame offsets: booleans at 0..7, yaw at 24, the shot tag at 32.
  const Bytes bytes = *encode_client_message(M::InputFrames{{sample_frame()}, std::nullopt});
  // Skips the message index and the u64 frame count, so the offsets below are relative to the
  // first frame.
  const usize base = 4 + 8;
  EXPECT_EQ(bytes[base + 0], 1);      // forward
  EXPECT_EQ(bytes[base + 4], 1);      // jump
  EXPECT_EQ(bytes[base + 16], 0x09);  // client_tick 777 = 0x309
  EXPECT_EQ(bytes[base + 17], 0x03);
  EXPECT_EQ(bytes[base + 32], 1);  // shot present
  EXPECT_EQ(bytes[base + 33], 5);  // its weapon
  // The envelope: index 28, the number, then the inner message whole.
  EXPECT_EQ(*encode_client_message(M::Reliable{7, M{M::SetReady{true}}}),
            (Bytes{28, 0, 0, 0, 7, 0, 0, 0, 5, 0, 0, 0, 1}));
}

// Each case is a valid encoding with one thing wrong, or a short handwritten one, so the expected
// error kind can be traced to a single cause.
TEST(ClientMessage, DecoderRejections) {
  using Kind = WireError::Kind;
  Bytes frames = *encode_client_message(M::InputFrames{{sample_frame()}, std::nullopt});
  Bytes bad_shot_tag = frames;
  // Frame offset 32 holds the shot's tag, where 0 means absent and 1 present; 2 is neither.
  bad_shot_tag[4 + 8 + 32] = 2;
  Bytes no_shot = *encode_client_message(M::InputFrames{{InputFrame{}}, std::nullopt});
  Bytes chat = *encode_client_message(M::Chat{"ab", false});
  // Byte 12 is the first character, after the index of 4 and the text length of 8. The byte 0xFF
  // cannot occur in UTF-8.
  chat[12] = 0xFF;
  // A client sends its 16 newest frames; a list past the limit is refused at its count.
  const Bytes too_many_frames = *encode_client_message(
      M::InputFrames{std::vector<InputFrame>(list_limits::kMaxInputFrames + 1, sample_frame()), std::nullopt});
  Bytes nan_rewind = frames;
  // Walks to the f64 time inside the shot: index 4, count 8, frame bytes up to and including the
  // shot tag 33, weapon 1, two vectors 24, u32 4, giving 74.
  const usize rewind_at = 4 + 8 + 33 + 1 + 12 + 12 + 4;
  // Writes the little-endian bytes of 0x7FF8000000000000, a quiet NaN.
  for (usize i = 0; i < 8; ++i) nan_rewind[rewind_at + i] = i < 6 ? 0 : (i == 6 ? 0xF8 : 0x7F);
  // An empty `message` means that just the kind is compared; the text is checked where a case
  // gives one.
  struct Case {
    std::string_view what;
    Bytes bytes;
    Kind kind;
    std::string_view message;
  };
  const Case cases[] = {
      {"index 29",
       {29, 0, 0, 0},
       Kind::InvalidVariant,
       "invalid value: integer `29`, expected variant index 0 <= i < 29"},
      {"huge index", {0xFF, 0xFF, 0xFF, 0xFF}, Kind::InvalidVariant, ""},
      {"three bytes", {5, 0, 0}, Kind::UnexpectedEnd, ""},
      {"SetReady 2", {5, 0, 0, 0, 2}, Kind::InvalidBool, "invalid value: integer `2`, expected a boolean"},
      {"SetReady cut", {5, 0, 0, 0}, Kind::UnexpectedEnd, ""},
      {"shot tag 2", bad_shot_tag, Kind::InvalidTag, ""},
      {"text not UTF-8", chat, Kind::InvalidUtf8, ""},
      {"team 3", {9, 0, 0, 0, 3, 0, 0, 0}, Kind::InvalidVariant, ""},
      {"report reason 2", {12, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1}, Kind::InvalidVariant, ""},
      {"sound 13", {20, 0, 0, 0, 13, 0, 0, 0}, Kind::InvalidVariant, ""},
      {"rewind NaN", nan_rewind, Kind::InvalidValue, ""},
      {"envelope in an envelope",
       {28, 0, 0, 0, 1, 0, 0, 0, 28, 0, 0, 0, 2, 0, 0, 0, 5, 0, 0, 0, 1},
       Kind::NestedEnvelope,
       ""},
      {"frame list past its limit",
       too_many_frames,
       Kind::InvalidValue,
       "a list of 65 entries, more than the 64 it may hold"},
      // Within the limit, more than the bytes left hold.
      {"frame list longer than the datagram",
       {2, 0, 0, 0, 64, 0, 0, 0, 0, 0, 0, 0, 0},
       Kind::UnexpectedEnd,
       ""},
  };
  for (const Case& c : cases) {
    auto r = decode_client_message(c.bytes);
    ASSERT_FALSE(r) << c.what;
    EXPECT_EQ(r.error().kind, c.kind) << c.what;
    if (!c.message.empty()) {
      EXPECT_EQ(r.error().message, c.message) << c.what;
    }
  }
  // Tag 0 is followed directly by the next field; trailing bytes are ignored.
  no_shot.insert(no_shot.end(), {9, 9, 9});
  auto ok = decode_client_message(no_shot);
  ASSERT_TRUE(ok);
  EXPECT_FALSE(std::get<M::InputFrames>(ok->value).frames[0].shot);
  // A list at the limit comes through.
  const M::InputFrames most{std::vector<InputFrame>(list_limits::kMaxInputFrames, sample_frame()), std::nullopt};
  auto at_limit = decode_client_message(*encode_client_message(most));
  ASSERT_TRUE(at_limit);
  EXPECT_EQ(std::get<M::InputFrames>(at_limit->value), most);
  // A float arrives as it was sent, infinite or not a number.
  auto odd = decode_client_message(*encode_client_message(M::SetCvar{"x", INFINITY}));
  ASSERT_TRUE(odd);
  // Equality works here because infinity equals itself; a NaN would need `std::isnan`.
  EXPECT_EQ(std::get<M::SetCvar>(odd->value).value, INFINITY);
  // A long valid text decodes whole.
  const std::string long_text(5000, 'z');
  EXPECT_EQ(
      std::get<M::Chat>(decode_client_message(*encode_client_message(M::Chat{long_text, false}))->value).text,
      long_text);
}

TEST(ClientMessage, EncodingRefusesANestedEnvelope) {
  // An envelope inside an envelope can be built in memory, so the encoder has to refuse it. The
  // decoder refuses the same shape, as the rejection cases show.
  const ClientMessage nested = M::Reliable{1, M{M::Reliable{2, M{M::SetReady{true}}}}};
  auto bytes = encode_client_message(nested);
  ASSERT_FALSE(bytes);
  EXPECT_EQ(bytes.error().kind, WireError::Kind::NestedEnvelope);
  auto datagram = NetworkSocket::serialize_message(nested);
  ASSERT_FALSE(datagram);
  // The socket layer reports the encoder's failure as its own `InvalidData` kind, so callers of
  // `serialize_message` see a `NetError`.
  EXPECT_EQ(datagram.error().kind, NetError::Kind::InvalidData);
  // Copies are deep.
  ClientMessage original = M::Reliable{3, M{M::Chat{"a", false}}};
  ClientMessage copy = original;
  // Writes through the copy's inner message; if both envelopes shared it, the original's text
  // would change too.
  std::get<M::Chat>(std::get<M::Reliable>(copy.value).message->value).text = "b";
  EXPECT_EQ(std::get<M::Chat>(std::get<M::Reliable>(original.value).message->value).text, "a");
}

TEST(ClientMessage, TravelsBetweenTwoSocketsOnLoopback) {
  // Port 0 lets the system pick a free port, so `local_address()` has to supply the destination.
  auto server = NetworkSocket::bind("127.0.0.1:0");
  auto client = NetworkSocket::bind("127.0.0.1:0");
  ASSERT_TRUE(server && client);
  const ClientMessage hello = M::Connect{"Ann", Team::Blue, "id", "abcdefabcdef", "", true};
  ASSERT_TRUE(client->send_to(hello, server->local_address()));
  std::optional<Datagram> got;
  // Receiving does not block, so the loop polls. The bound turns a lost datagram into a failed
  // test instead of a hang.
  for (int spins = 0; !got && spins < 1'000'000; ++spins) {
    auto r = server->recv_bytes();
    // A failed receive stops the test, while an empty optional means nothing has arrived yet and
    // the loop goes on.
    ASSERT_TRUE(r);
    got = std::move(*r);
  }
  ASSERT_TRUE(got);
  auto bytes = NetworkSocket::decompress_wire_bytes(got->bytes);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*decode_client_message(*bytes), hello);
}

}  // namespace client_message_test
}  // namespace varlen::game::protocol
