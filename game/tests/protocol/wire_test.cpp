/*
 * Pins the wire format byte by byte and checks which inputs the decoder refuses. Each record
 * declared here lists its fields once in VARLEN_WIRE_RECORD, and that list serves encoding,
 * decoding and min_wire_size alike, so its order is the order on the wire. The tests encode
 * values, compare them with bytes written out by hand, then decode those and compare the results.
 * Refusals are checked mainly through the error's kind or its exact text.
 */
#include "protocol/wire.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace varlen::game::protocol::wire_test {

enum class Colour : u32 { Red, Green, Blue };
// Bounds the index the decoder accepts: 3 allows 0 to 2. A new enumerator needs this raised, or
// its index is refused.
constexpr u32 variant_count(Colour) { return 3; }

// At least three bytes on the wire: two for the integer and one for the option's tag. A present
// value adds a fourth.
struct Inner {
  u16 a = 0;
  std::optional<i8> b;
  friend bool operator==(const Inner&, const Inner&) = default;
};
VARLEN_WIRE_RECORD(Inner) { io(s.a, s.b); }

// Takes no bytes at all: as a variant's choice it leaves just the tag, and a list of them is
// nothing but its count.
struct Unit {
  friend bool operator==(const Unit&, const Unit&) = default;
};
VARLEN_WIRE_RECORD(Unit) {}
struct Pair {
  f32 x = 0.0f;
  bool flag = false;
  friend bool operator==(const Pair&, const Pair&) = default;
};
VARLEN_WIRE_RECORD(Pair) { io(s.x, s.flag); }

// One field for each shape under test. Equality covers them all, so a field missing from the list
// below would fail the round trip when it holds something other than its default.
struct Everything {
  bool flag = false;
  u8 small = 0;
  i32 signed_value = 0;
  u64 big = 0;
  f64 precise = 0.0;
  std::string text;
  std::vector<Inner> inners;
  std::vector<u8> bytes;
  std::array<u8, 3> fixed{};
  glm::vec3 v{0.0f};
  Colour colour = Colour::Red;
  std::variant<Unit, Pair, Inner> choice;
  std::vector<std::tuple<u32, std::string>> keyed;
  friend bool operator==(const Everything&, const Everything&) = default;
};
VARLEN_WIRE_RECORD(Everything) {
  io(s.flag, s.small, s.signed_value, s.big, s.precise, s.text, s.inners, s.bytes, s.fixed, s.v, s.colour,
     s.choice, s.keyed);
}

// A message with an envelope, to check that envelopes nest one deep.
struct Message;
// Message is still incomplete at this point, so it is held through Box; a plain member would not
// compile.
struct Envelope {
  u32 seq = 0;
  Box<Message> inner;
  friend bool operator==(const Envelope&, const Envelope&) = default;
};
struct Message {
  std::variant<Unit, Envelope> value;
  friend bool operator==(const Message&, const Message&) = default;
};
VARLEN_WIRE_RECORD(Envelope) { io(s.seq, s.inner); }
VARLEN_WIRE_RECORD(Message) { io(s.value); }

using Bytes = std::vector<u8>;

TEST(Wire, EncodesFieldAfterFieldLittleEndian) {
  Everything e;
  e.flag = true;
  e.small = 0xAB;
  e.signed_value = -2;
  e.big = 0x0102030405060708ull;
  e.precise = 1.0;
  e.text = "hé";
  // The two differ in length: the first is 04 03 00, the second 01 00 01 FF, because the tag alone
  // stands for a missing value.
  e.inners = {Inner{0x0304, std::nullopt}, Inner{1, i8(-1)}};
  e.bytes = {9, 8};
  e.fixed = {1, 2, 3};
  e.v = {1.0f, 0.0f, -2.0f};
  e.colour = Colour::Blue;
  e.choice = Pair{0.5f, true};
  e.keyed = {{7u, "ab"}};
  auto bytes = wire::encode(e);
  ASSERT_TRUE(bytes);
  // List and text counts take eight bytes, enum and variant indices four. A text's count is in
  // bytes, so "hé" has two characters but a count of 3.
  const Bytes expected = {
      0x01, 0xAB, 0xFE, 0xFF, 0xFF, 0xFF, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,  // flag, u8, i32,
                                                                                           // u64
      0,    0,    0,    0,    0,    0,    0xF0, 0x3F,                                      // 1.0
      3,    0,    0,    0,    0,    0,    0,    0,    'h',  0xC3, 0xA9,                    // text
      2,    0,    0,    0,    0,    0,    0,    0,    0x04, 0x03, 0x00, 0x01, 0x00, 0x01, 0xFF,  // inners
      2,    0,    0,    0,    0,    0,    0,    0,    9,    8,                                   // bytes
      1,    2,    3,                                                           // fixed array: no count
      0,    0,    0x80, 0x3F, 0,    0,    0,    0,    0,    0,    0,    0xC0,  // vec3
      2,    0,    0,    0,                                                     // enum index
      1,    0,    0,    0,    0,    0,    0,    0x3F, 1,                       // variant 1
      1,    0,    0,    0,    0,    0,    0,    0,    7,    0,    0,    0,    2,    0,    0,
      0,    0,    0,    0,    0,    'a',  'b',  // keyed tuples
  };
  EXPECT_EQ(*bytes, expected);
  auto back = wire::decode<Everything>(*bytes);
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(*back, e);
  // Bytes after a complete value are ignored.
  Bytes longer = expected;
  longer.push_back(0x55);
  EXPECT_TRUE(wire::decode<Everything>(longer));
}

TEST(Wire, DecoderRefusesEachClassOfBadInput) {
  using Kind = WireError::Kind;
  struct Case {
    std::string_view what;
    Bytes bytes;
    Kind kind;
  };
  // Inner: u16, option tag (+ i8).
  const Case inner_cases[] = {
      {"empty", {}, Kind::UnexpectedEnd},
      {"half a u16", {1}, Kind::UnexpectedEnd},
      {"option tag 2", {1, 0, 2, 5}, Kind::InvalidTag},
      {"option missing its value", {1, 0, 1}, Kind::UnexpectedEnd},
  };
  for (const Case& c : inner_cases) {
    auto r = wire::decode<Inner>(c.bytes);
    ASSERT_FALSE(r) << c.what;
    EXPECT_EQ(r.error().kind, c.kind) << c.what;
  }
  // The four zero bytes are x; the fifth is the flag, where 2 is neither false nor true.
  auto bad_bool = wire::decode<Pair>(Bytes{0, 0, 0, 0, 2});
  ASSERT_FALSE(bad_bool);
  EXPECT_EQ(bad_bool.error().message, "invalid value: integer `2`, expected a boolean");
  auto bad_enum = wire::decode<Colour>(Bytes{3, 0, 0, 0});
  ASSERT_FALSE(bad_enum);
  EXPECT_EQ(bad_enum.error().message, "invalid value: integer `3`, expected variant index 0 <= i < 3");
  // The variant has two alternatives, so index 2 is the first one out of range.
  auto bad_variant = wire::decode<std::variant<Unit, Pair>>(Bytes{2, 0, 0, 0});
  ASSERT_FALSE(bad_variant);
  EXPECT_EQ(bad_variant.error().kind, Kind::InvalidVariant);
  // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is not a continuation byte. The length itself
  // is correct, so the text check is what refuses it.
  auto bad_text = wire::decode<std::string>(Bytes{2, 0, 0, 0, 0, 0, 0, 0, 0xC3, 0x28});
  ASSERT_FALSE(bad_text);
  EXPECT_EQ(bad_text.error().kind, Kind::InvalidUtf8);
  // A text length beyond the input fails before anything is allocated.
  auto long_text = wire::decode<std::string>(Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'a'});
  ASSERT_FALSE(long_text);
  EXPECT_EQ(long_text.error().kind, Kind::UnexpectedEnd);
}

TEST(Wire, ListCountsAreBoundedByWhatTheBytesCanHold) {
  EXPECT_EQ(wire::min_wire_size<Inner>(), 3u);
  // Four bytes of tag plus the smallest alternative, Unit, at zero.
  EXPECT_EQ((wire::min_wire_size<std::variant<Unit, Pair, Inner>>()), 4u);
  // The terms follow the field order. Text and lists count just their eight-byte lengths, as they
  // may be empty, while the fixed array counts its three elements.
  EXPECT_EQ(wire::min_wire_size<Everything>(), 1 + 1 + 4 + 8 + 8 + 8 + 8 + 8 + 3 + 12 + 4 + 4 + 8u);
  // Ten Inners need at least 30 bytes; 29 remain.
  Bytes ten = {10, 0, 0, 0, 0, 0, 0, 0};
  // The added bytes are zeros, which read as Inners of three bytes each: 29 hold nine of them and
  // leave two over.
  ten.resize(8 + 29);
  auto r = wire::decode<std::vector<Inner>>(ten);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, WireError::Kind::UnexpectedEnd);
  // A huge count from a short datagram is refused at once.
  const Bytes huge = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3};
  EXPECT_FALSE(wire::decode<std::vector<u8>>(huge));
  // Unit takes no bytes, so its size puts no limit on the count. It must be refused all the same,
  // or the decoder would set out to build 2^63 - 1 elements.
  EXPECT_FALSE(wire::decode<std::vector<Unit>>(huge));
  // Exactly enough is fine.
  const Bytes two = {2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 2, 0, 0};
  auto ok = wire::decode<std::vector<Inner>>(two);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->size(), 2u);
}

TEST(Wire, EnvelopesNestOneDeep) {
  Message single{Envelope{7, Message{Unit{}}}};
  auto bytes = wire::encode(single);
  ASSERT_TRUE(bytes);
  // Tag 1 and sequence 7, then the inner message, which is tag 0 with nothing after it.
  EXPECT_EQ(*bytes, (Bytes{1, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0}));
  auto back = wire::decode<Message>(*bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, single);

  Message nested{Envelope{1, Message{Envelope{2, Message{Unit{}}}}}};
  auto refused = wire::encode(nested);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, WireError::Kind::NestedEnvelope);
  const Bytes nested_bytes = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0};
  auto decoded = wire::decode<Message>(nested_bytes);
  ASSERT_FALSE(decoded);
  EXPECT_EQ(decoded.error().kind, WireError::Kind::NestedEnvelope);
  // Thousands of nested envelopes stop at the second level, without recursing further.
  Bytes deep;
  // Each group of eight bytes is an envelope tag and sequence 0. Following all 100,000 levels by
  // recursion could exhaust the stack, so the refusal has to come early.
  for (int i = 0; i < 100'000; ++i) deep.insert(deep.end(), {1, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_FALSE(wire::decode<Message>(deep));
}

TEST(Wire, FloatsTravelAsTheirBitPatterns) {
  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  auto bytes = wire::encode(nan);
  ASSERT_TRUE(bytes);
  // NaN cannot be checked with ==, so its bits are compared here, 0x7FC00000 with the low byte
  // first, and the decoded value goes through isnan.
  EXPECT_EQ(*bytes, (Bytes{0x00, 0x00, 0xC0, 0x7F}));
  auto back = wire::decode<f32>(*bytes);
  ASSERT_TRUE(back);
  EXPECT_TRUE(std::isnan(*back));
  EXPECT_EQ(*wire::decode<f32>(Bytes{0, 0, 0x80, 0xFF}), -std::numeric_limits<f32>::infinity());
}

}  // namespace varlen::game::protocol::wire_test
