/*
 * Tests the transport below the messages: framing bytes into compressed datagrams, moving them
 * over UDP, and parsing addresses. The framing tests work on byte vectors alone, with handwritten
 * LZ4 blocks for malformed input and the LZ4 library as a second decoder. The socket tests bind to
 * system-chosen ports on loopback, send first and then poll, since a receive with nothing waiting
 * returns at once. They cover single, batched and in-place receives as well as sending one
 * datagram to many addresses.
 */
#include "game/protocol/network_socket.hpp"

#include <gtest/gtest.h>
#include <lz4.h>

#include <span>
#include <string_view>
#include <vector>

namespace varlen::game::protocol {
namespace network_socket_test {

using Bytes = std::vector<u8>;

// The ten bytes of `SetReady(true)`: the length 5, then one token for five literals.
const Bytes kSetReadyDatagram = {0x05, 0x00, 0x00, 0x00, 0x50, 0x05, 0x00, 0x00, 0x00, 0x01};

// Compares against fixed bytes in both directions, so a matching mistake in framing and unpacking
// cannot hide.
TEST(Framing, SetReadyFramesToTenBytesAndBack) {
  const Bytes encoded = {0x05, 0x00, 0x00, 0x00, 0x01};
  EXPECT_EQ(NetworkSocket::frame_encoded(encoded), kSetReadyDatagram);
  auto back = NetworkSocket::decompress_wire_bytes(kSetReadyDatagram);
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(*back, encoded);
}

TEST(Framing, LongMessagesRoundTripThroughTheLibraryCompressor) {
  Bytes encoded(40'000);
  // The pattern repeats every 13 bytes, so nearly all of the 40,000 can be one long match and the
  // result stays under a tenth.
  for (usize i = 0; i < encoded.size(); ++i) encoded[i] = static_cast<u8>((i * 7) % 13);
  const Bytes datagram = NetworkSocket::frame_encoded(encoded);
  EXPECT_LT(datagram.size(), encoded.size() / 10);
  auto back = NetworkSocket::decompress_wire_bytes(datagram);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, encoded);
}

// The compressor's state is kept from one datagram to the next: each block must still decode on
// its own (no reference into an earlier datagram's bytes) and still compress.
TEST(Framing, ConsecutiveDatagramsEachDecodeAlone) {
  Bytes pattern(40'000);
  for (usize i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<u8>((i * 7) % 13);
  Bytes noise(1'500);
  u32 seed = 12345;
  // Takes the top byte of a generator with a fixed seed: the bytes hardly repeat, yet are the same
  // on every run.
  for (u8& b : noise) b = static_cast<u8>((seed = seed * 1664525u + 1013904223u) >> 24);
  Bytes large(70'000);
  // Runs of three equal bytes, repeating every 753, carry the input past 64 KiB, which is farther
  // than an LZ4 match offset can reach back.
  for (usize i = 0; i < large.size(); ++i) large[i] = static_cast<u8>((i / 3) % 251);
  struct Case {
    std::string_view what;
    Bytes encoded;
    bool compresses;
  };
  // Order matters: a slice follows the pattern that contains it, so a compressor still remembering
  // the last block would point into it. The slice and the noise return at the end, after other
  // sizes have used the state. A false `compresses` leaves the size unchecked; the contents are
  // compared in each case.
  const Case cases[] = {
      {"a long pattern", pattern, true},
      {"a slice of it, which the last block would shorten",
       Bytes(pattern.begin() + 100, pattern.begin() + 700), true},
      {"nothing", {}, false},
      {"one byte", {0x2a}, false},
      {"thirteen equal bytes", Bytes(13, 0x11), false},
      {"noise", noise, false},
      {"over 64 KiB", large, true},
      {"the slice again", Bytes(pattern.begin() + 100, pattern.begin() + 700), true},
      {"the noise again", noise, false},
  };
  for (const Case& c : cases) {
    const Bytes datagram = NetworkSocket::frame_encoded(c.encoded);
    auto back = NetworkSocket::decompress_wire_bytes(datagram);
    ASSERT_TRUE(back) << c.what << ": " << back.error().to_string();
    EXPECT_EQ(*back, c.encoded) << c.what;
    // One spare byte gives the empty case a real buffer and lets a block that decodes too long
    // show up as a wrong count.
    Bytes library(c.encoded.size() + 1);
    // The library gets the block without its four-byte prefix and without a dictionary, so a
    // reference to an earlier datagram's bytes makes it return an error.
    const int n = LZ4_decompress_safe(
        reinterpret_cast<const char*>(datagram.data() + 4), reinterpret_cast<char*>(library.data()),
        static_cast<int>(datagram.size() - 4), static_cast<int>(library.size()));
    ASSERT_EQ(n, static_cast<int>(c.encoded.size())) << c.what << ": the library decodes it alone";
    library.resize(static_cast<usize>(n));
    EXPECT_EQ(library, c.encoded) << c.what;
    if (c.compresses) {
      // For the 600-byte slice this demands fewer than 150 bytes, prefix included.
      EXPECT_LT(datagram.size(), c.encoded.size() / 4) << c.what;
    }
  }
}

TEST(Framing, DecompressionRefusesMalformedDatagrams) {
  struct Case {
    std::string_view what;
    Bytes datagram;
  };
  // A token's high half counts literals and its low half is the match length minus 4. In "match
  // longer than declared", 0x10 gives one literal and a match of 4, so 5 bytes against the
  // declared 3. In "match before the start", offset 2 reaches back past the single byte written.
  // The ceiling case declares 0x00100001, one byte over 1 MiB. "Ends after a match" fails because
  // a block must finish with literals.
  const Case cases[] = {
      {"empty", {}},
      {"three bytes", {5, 0, 0}},
      {"prefix only, empty block", {5, 0, 0, 0}},
      {"prefix above the 1 MiB ceiling", {0x01, 0x00, 0x10, 0x00, 0x10, 'a'}},
      {"hostile prefix", {0xFF, 0xFF, 0xFF, 0xFF, 0x10, 'a'}},
      {"literal run past the input", {8, 0, 0, 0, 0x50, 1, 2}},
      {"extended literal length runs out", {8, 0, 0, 0, 0xF0, 255}},
      {"produces more than declared", {4, 0, 0, 0, 0x50, 1, 2, 3, 4, 5}},
      {"match offset 0", {9, 0, 0, 0, 0x10, 'a', 0x00, 0x00, 0x10, 'b'}},
      {"match before the start", {9, 0, 0, 0, 0x10, 'a', 0x02, 0x00, 0x10, 'b'}},
      {"ends inside the offset", {9, 0, 0, 0, 0x10, 'a', 0x01}},
      {"ends after a match", {9, 0, 0, 0, 0x10, 'a', 0x01, 0x00}},
      {"match longer than declared", {3, 0, 0, 0, 0x10, 'a', 0x01, 0x00, 0x10, 'b'}},
  };
  for (const Case& c : cases) {
    auto result = NetworkSocket::decompress_wire_bytes(c.datagram);
    ASSERT_FALSE(result) << c.what;
    // Malformed input has one error kind whatever the cause, so callers cannot tell these cases
    // apart by kind.
    EXPECT_EQ(result.error().kind, NetError::Kind::InvalidData) << c.what;
  }
}

TEST(Framing, ABlockShorterThanItsPrefixGivesTheShorterResult) {
  // A prefix of 50 with a block of five literals; an overlapping match repeats one byte.
  auto shorter = NetworkSocket::decompress_wire_bytes(Bytes{50, 0, 0, 0, 0x50, 1, 2, 3, 4, 5});
  // The prefix is an upper bound on the output, not an exact size: five bytes come out where 50
  // were declared.
  ASSERT_TRUE(shorter);
  EXPECT_EQ(*shorter, (Bytes{1, 2, 3, 4, 5}));
  // Token 0x12 means one literal and a match of 2 + 4 = 6 at offset 1. Each copied byte is the one
  // just written, so "a" becomes seven of them before the final "b".
  auto run = NetworkSocket::decompress_wire_bytes(Bytes{50, 0, 0, 0, 0x12, 'a', 0x01, 0x00, 0x10, 'b'});
  ASSERT_TRUE(run);
  EXPECT_EQ(*run, (Bytes{'a', 'a', 'a', 'a', 'a', 'a', 'a', 'b'}));
}

// Binding to port 0 must report the port the system chose, not the 0 that was asked for.
TEST(NetworkSocket, BindsAndRefusesAddressTexts) {
  auto any = NetworkSocket::bind("0.0.0.0:0");
  ASSERT_TRUE(any) << any.error().to_string();
  EXPECT_TRUE(any->local_address().is_ipv4());
  EXPECT_NE(any->local_address().port(), 0);
  // `bind` resolves host names, while `SocketAddress::parse` refuses them.
  auto named = NetworkSocket::bind("localhost:0");
  EXPECT_TRUE(named) << named.error().to_string();
  // Bad text is refused as `InvalidInput`, including 99999, which is above the largest port,
  // 65535.
  for (std::string_view bad :
       {"nonsense", "127.0.0.1", "127.0.0.1:", "127.0.0.1:99999", ":7777", "127.0.0.1:x1"}) {
    auto refused = NetworkSocket::bind(bad);
    ASSERT_FALSE(refused) << bad;
    EXPECT_EQ(refused.error().kind, NetError::Kind::InvalidInput) << bad;
  }
  // A port already taken is the system's error.
  auto taken = NetworkSocket::bind(any->local_address().to_string());
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error().kind, NetError::Kind::Os);
}

TEST(NetworkSocket, SendsAndReceivesOnLoopbackWithoutBlocking) {
  auto a = NetworkSocket::bind("127.0.0.1:0");
  auto b = NetworkSocket::bind("127.0.0.1:0");
  ASSERT_TRUE(a && b);
  // An empty queue is a success holding no datagram, so a poll loop can tell it from a real error.
  auto nothing = b->recv_bytes();
  ASSERT_TRUE(nothing);
  EXPECT_FALSE(nothing->has_value());

  ASSERT_TRUE(a->send_bytes_to(kSetReadyDatagram, b->local_address()));
  Bytes big(60'000, 0xAB);
  ASSERT_TRUE(a->send_bytes_to(big, b->local_address()));
  // Loopback delivers at once; poll without sleeping.
  std::vector<Datagram> got;
  for (int spins = 0; got.size() < 2 && spins < 1'000'000; ++spins) {
    auto r = b->recv_bytes();
    ASSERT_TRUE(r);
    // The outer value is the call's success and the inner optional is the datagram, hence the
    // double dereference before the move.
    if (r->has_value()) got.push_back(std::move(**r));
  }
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].bytes, kSetReadyDatagram);
  // The reported sender is the address `a` was bound to, so a reply can go straight back to it.
  EXPECT_EQ(got[0].from, a->local_address());
  EXPECT_EQ(got[1].bytes, big);

  // Too large for one UDP datagram: the system refuses it.
  EXPECT_FALSE(a->send_bytes_to(Bytes(70'000), b->local_address()));
}

// Loopback delivers at once, but poll without sleeping rather than rely on it.
std::vector<Datagram> receive_count(const NetworkSocket& socket, usize count, usize per_call) {
  std::vector<Datagram> got;
  for (int spins = 0; got.size() < count && spins < 1'000'000; ++spins) {
    // `recv_many` appends to the vector it is given, so the growth since `before` is what one call
    // delivered, and that may not exceed `per_call`.
    const usize before = got.size();
    EXPECT_TRUE(socket.recv_many(got, per_call));
    EXPECT_LE(got.size() - before, per_call);
  }
  // May return fewer than `count` if the polling bound runs out, so callers check the size
  // themselves.
  return got;
}

TEST(NetworkSocket, BatchedReceiveKeepsOrderSendersAndFullSizeDatagrams) {
  auto a = NetworkSocket::bind("127.0.0.1:0");
  auto b = NetworkSocket::bind("127.0.0.1:0");
  auto r = NetworkSocket::bind("127.0.0.1:0");
  ASSERT_TRUE(a && b && r);
  std::vector<Datagram> none;
  ASSERT_TRUE(r->recv_many(none, 8));
  EXPECT_TRUE(none.empty());
  // More than one system call's batch, from two senders, with one datagram of nearly the
  // largest size.
  constexpr usize kCount = kRecvBatch + 9;
  // Even numbers go out from `a` and odd ones from `b`, and each small payload starts with its
  // number, so a swapped sender or order is visible.
  for (usize i = 0; i < kCount; ++i) {
    const Bytes bytes = i == 7 ? Bytes(60'000, 0xCD) : Bytes{static_cast<u8>(i), 1, 2};
    ASSERT_TRUE((i % 2 == 0 ? *a : *b).send_bytes_to(bytes, r->local_address()));
  }
  // The first pass takes 5 datagrams in a call limited to 5, and the second takes the rest with a
  // limit of 100. Nothing is sent in between, so datagrams beyond a call's limit have to stay
  // available for the next one.
  for (const usize per_call : {usize(5), usize(100)}) {
    const auto got = receive_count(*r, per_call == 5 ? 5 : kCount - 5, per_call);
    // Number of the first datagram this pass should see, 0 and then 5.
    const usize first = per_call == 5 ? 0 : 5;
    ASSERT_EQ(got.size(), per_call == 5 ? 5 : kCount - 5);
    for (usize k = 0; k < got.size(); ++k) {
      const usize i = first + k;
      EXPECT_EQ(got[k].from, (i % 2 == 0 ? *a : *b).local_address()) << i;
      EXPECT_EQ(got[k].bytes, i == 7 ? Bytes(60'000, 0xCD) : (Bytes{static_cast<u8>(i), 1, 2})) << i;
    }
  }
}

// Handed out where the system call left them: in order with their senders over several calls'
// batches, and a receive made while handling one (another socket, on the same thread) neither
// loses nor changes the datagrams still to be handed out.
TEST(NetworkSocket, DatagramsHandedOutInPlaceSurviveAReceiveInsideTheHandler) {
  auto a = NetworkSocket::bind("127.0.0.1:0");
  auto r = NetworkSocket::bind("127.0.0.1:0");
  auto inner = NetworkSocket::bind("127.0.0.1:0");
  ASSERT_TRUE(a && r && inner);
  // Larger than two batches, so one `recv_each` has to go back to the system while it is still
  // handing datagrams out.
  constexpr usize kCount = 2 * kRecvBatch + 3;
  for (usize i = 0; i < kCount; ++i) ASSERT_TRUE(a->send_bytes_to(Bytes{static_cast<u8>(i), 7, 7}, r->local_address()));
  // The inner payloads differ in length and first byte from the outer ones, so a shared buffer
  // being overwritten would show in the comparisons below.
  for (usize i = 0; i < kCount; ++i) ASSERT_TRUE(a->send_bytes_to(Bytes{0xEE, static_cast<u8>(i)}, inner->local_address()));
  std::vector<Bytes> got;
  std::vector<Datagram> inner_got;
  for (int spins = 0; got.size() < kCount && spins < 1'000'000; ++spins) {
    ASSERT_TRUE(r->recv_each(kCount, [&](std::span<const u8> bytes, const SocketAddress& from) {
      EXPECT_EQ(from, a->local_address());
      // Copies the bytes, because the span refers to the receive buffer and not to storage owned
      // by the test.
      got.emplace_back(bytes.begin(), bytes.end());
      // True once, at the second datagram, when later ones of the same batch are still waiting.
      // The inner socket is then drained completely before the handler returns.
      if (got.size() == 2) {
        for (int k = 0; inner_got.size() < kCount && k < 1'000'000; ++k) EXPECT_TRUE(inner->recv_many(inner_got, kCount));
      }
    }));
  }
  ASSERT_EQ(got.size(), kCount);
  for (usize i = 0; i < kCount; ++i) EXPECT_EQ(got[i], (Bytes{static_cast<u8>(i), 7, 7})) << i;
  ASSERT_EQ(inner_got.size(), kCount);
  // The inner receive must be complete and in order as well, not just harmless to the outer one.
  for (usize i = 0; i < kCount; ++i) EXPECT_EQ(inner_got[i].bytes, (Bytes{0xEE, static_cast<u8>(i)})) << i;
}

TEST(NetworkSocket, SendingToManySkipsAFailingAddressAndReachesTheRest) {
  auto s = NetworkSocket::bind("127.0.0.1:0");
  auto r1 = NetworkSocket::bind("127.0.0.1:0");
  auto r2 = NetworkSocket::bind("127.0.0.1:0");
  ASSERT_TRUE(s && r1 && r2);
  // An IPv6 address cannot be reached from an IPv4 socket; more addresses than one batch.
  const SocketAddress v6 = *SocketAddress::parse("[::1]:9");
  // The failing address sits between two good ones, and `kSendBatch` more follow, which makes
  // `kSendBatch` + 3 addresses and forces a second batch.
  std::vector<SocketAddress> to{r1->local_address(), v6, r2->local_address()};
  for (usize i = 0; i < kSendBatch; ++i) to.push_back(r2->local_address());
  const auto sent = s->send_bytes_to_many(kSetReadyDatagram, to);
  // One failing address makes the whole call report failure, although the others were sent to. A
  // failure therefore does not mean that nothing went out.
  EXPECT_FALSE(sent);
  const auto one = receive_count(*r1, 1, 64);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].bytes, kSetReadyDatagram);
  EXPECT_EQ(one[0].from, s->local_address());
  // One datagram for the entry after the failing address, plus `kSendBatch` for the added ones.
  EXPECT_EQ(receive_count(*r2, kSendBatch + 1, 64).size(), kSendBatch + 1);
  // Every address reachable: success.
  EXPECT_TRUE(s->send_bytes_to_many(kSetReadyDatagram, std::vector<SocketAddress>{r1->local_address()}));
  // An empty address list counts as success.
  EXPECT_TRUE(s->send_bytes_to_many(kSetReadyDatagram, {}));
}

TEST(SocketAddress, ParsesAndPrintsBothFamilies) {
  auto v4 = SocketAddress::parse("127.0.0.1:7777");
  ASSERT_TRUE(v4);
  EXPECT_EQ(v4->to_string(), "127.0.0.1:7777");
  auto v6 = SocketAddress::parse("[::1]:80");
  ASSERT_TRUE(v6);
  EXPECT_TRUE(v6->is_ipv6());
  EXPECT_EQ(v6->to_string(), "[::1]:80");
  EXPECT_NE(*v4, *v6);
  // Parsing takes numeric addresses and does no name lookup.
  EXPECT_FALSE(SocketAddress::parse("localhost:1"));
  // An IPv6 address needs brackets, since without them the port cannot be told from another group
  // of the address.
  EXPECT_FALSE(SocketAddress::parse("::1:80"));
}

TEST(SocketAddress, LoopbackIsThisMachinesOwnRangeInEitherFamily) {
  struct Case {
    const char* address;
    bool loopback;
  };
  const Case cases[] = {{"127.0.0.1:1", true},        {"127.255.3.4:1", true},  {"[::1]:1", true},
                        {"[::ffff:127.0.0.2]:1", true}, {"128.0.0.1:1", false}, {"10.0.0.127:1", false},
                        {"[::2]:1", false},            {"[::ffff:10.0.0.1]:1", false}};
  for (const Case& c : cases) {
    auto address = SocketAddress::parse(c.address);
    ASSERT_TRUE(address) << c.address;
    EXPECT_EQ(address->is_loopback(), c.loopback) << c.address;
  }
  // A default-constructed address is not loopback.
  EXPECT_FALSE(SocketAddress().is_loopback());
}

}  // namespace network_socket_test
}  // namespace varlen::game::protocol
