/*
 * Checks that career records survive three representations: the binary wire form, JSON and debug
 * text. Two sample records supply recognisable values, which are encoded, compared with exact
 * bytes or text where the layout matters, and decoded again for equality. The failure cases pin
 * the wording of the errors as well as the refusal, so changing a message breaks these tests.
 * Reading JSON is deliberately uneven: some keys may be missing, others may not.
 */
#include "game/protocol/career.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "game/protocol/codec.hpp"

namespace varlen::game::protocol {
namespace career_test {

// The single numbers all differ, so two fields swapped by an encoder would not compare equal.
CareerCard sample_card() {
  CareerCard c;
  c.matches = 12;
  c.wins = 7;
  c.hours = 3.5f;
  c.preaim_deg = 4.25f;
  c.crosshair_deg = 2.0f;
  c.adr = 81.5f;
  c.kd = 1.1f;
  c.opening_kills = 9;
  c.clutch_won_by = {1, 2, 0, 0, 0};
  c.clutch_att_by = {3, 4, 1, 0, 0};
  c.bait_share = 0.125f;
  return c;
}

MatchStatLine sample_line() {
  MatchStatLine l;
  // Three characters but four bytes in UTF-8, which separates byte counts from character counts.
  l.name = "Zoë";
  l.team = Team::Blue;
  l.kills = 21;
  l.deaths = 14;
  l.rating = 1.23f;
  l.had_ace = true;
  l.utility_damage = 57.5f;
  return l;
}

TEST(CareerWire, SizesAndRoundTrips) {
  EXPECT_EQ(encoded_size(ModeRank{3, 40}), 8u);
  EXPECT_EQ(encoded_size(PlayerRanks{}), 16u);
  EXPECT_EQ(encoded_size(CareerCard{}), 156u);
  // The card has the same size whether empty or filled, because nothing in it has a variable
  // length.
  EXPECT_EQ(encoded_size(sample_card()), 156u);
  EXPECT_EQ(encoded_size(WeaponCareer{}), 21u);
  // Eight bytes go before the text, then four of text, four for the team and 65 for the remaining
  // fields.
  EXPECT_EQ(encoded_size(sample_line()), 8 + 4 + 4 + 65u);  // "Zoë" is four bytes

  const PlayerRanks ranks{{3, 40}, {1, 9}};
  // Four bytes per number, lowest byte first, in field order and with no header: 40 is written as
  // 40, 0, 0, 0.
  EXPECT_EQ(*encode(ranks), (std::vector<u8>{3, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 9, 0, 0, 0}));
  EXPECT_EQ(*decode<PlayerRanks>(*encode(ranks)), ranks);
  EXPECT_EQ(*decode<CareerCard>(*encode(sample_card())), sample_card());
  const WeaponCareer w{5, 10, 250.5f, 100, 40, 8};
  // The identifier takes one byte with no padding after it, so the total is 1 + 5 × 4 = 21. The
  // bytes 0, 0x80, 0x7A, 0x43 are 250.5 as a float.
  EXPECT_EQ(*encode(w),
            (std::vector<u8>{5, 10, 0, 0, 0, 0, 0x80, 0x7A, 0x43, 100, 0, 0, 0, 40, 0, 0, 0, 8, 0, 0, 0}));
  EXPECT_EQ(*decode<WeaponCareer>(*encode(w)), w);
  EXPECT_EQ(*decode<MatchStatLine>(*encode(sample_line())), sample_line());
  // The team index must name a team.
  std::vector<u8> bad = *encode(sample_line());
  // Skips the eight bytes before the name and its four bytes to reach the team's lowest byte.
  // There are three teams, so 3 is the first index that names none.
  bad[8 + 4] = 3;
  EXPECT_EQ(decode<MatchStatLine>(bad).error().kind, WireError::Kind::InvalidVariant);
}

TEST(CareerJson, WritesEveryFieldInOrderAndReadsItBack) {
  const std::string text = to_json(ModeRank{3, 40}).dump();
  // Comparing the whole text pins the key order too, which reading it back would not reveal.
  EXPECT_EQ(text, R"({"rank":3,"total":40})");
  EXPECT_EQ(to_json(PlayerRanks{{3, 40}, {0, 0}}).dump(),
            R"({"comp":{"rank":3,"total":40},"casual":{"rank":0,"total":0}})");
  const std::string card = to_json(sample_card()).dump(2);
  EXPECT_NE(card.find("\"clutch_won_by\": [\n    1,\n    2,"), std::string::npos);
  EXPECT_EQ(*from_json_text<CareerCard>(card), sample_card());
  EXPECT_EQ(*from_json_text<MatchStatLine>(to_json(sample_line()).dump()), sample_line());
  EXPECT_EQ(to_json(sample_line()).find("team")->as_string(), "Blue");

  const std::vector<WeaponCareer> list = {{5, 10, 250.5f, 100, 40, 8}, {6, 1, 225.0f, 3, 1, 1}};
  EXPECT_EQ(*from_json_text<std::vector<WeaponCareer>>(to_json(list).dump()), list);
  EXPECT_EQ(to_json(std::optional<MatchStatLine>()).dump(), "null");
  // The outer result says that reading succeeded; the optional inside it is what null leaves
  // empty.
  EXPECT_EQ(*from_json_text<std::optional<MatchStatLine>>("null"), std::nullopt);
  EXPECT_EQ(**from_json_text<std::optional<MatchStatLine>>(to_json(sample_line()).dump()), sample_line());

  // A float that was not finite is written as null and comes back as NaN.
  CareerCard odd;
  odd.kd = NAN;
  const std::string odd_text = to_json(odd).dump();
  EXPECT_NE(odd_text.find("\"kd\":null"), std::string::npos);
  auto back = from_json_text<CareerCard>(odd_text);
  ASSERT_TRUE(back) << back.error().message;
  // NaN is not equal to itself, so comparing whole cards would fail here.
  EXPECT_TRUE(std::isnan(back->kd));
}

TEST(CareerJson, ReadingRules) {
  // A card written without the three defaulted keys.
  std::string without = to_json(sample_card()).dump();
  // Cuts out one member with its trailing comma so that the rest stays valid JSON. It therefore
  // works only for a member that is not the last, with the value spelled exactly as it was
  // written.
  auto drop = [](std::string text, std::string_view key, std::string_view value) {
    const std::string member = "\"" + std::string(key) + "\":" + std::string(value) + ",";
    const usize at = text.find(member);
    EXPECT_NE(at, std::string::npos) << member;
    return text.erase(at, member.size());
  };
  without = drop(without, "crosshair_deg", "2.0");
  without = drop(without, "clutch_won_by", "[1,2,0,0,0]");
  without = drop(without, "clutch_att_by", "[3,4,1,0,0]");
  struct Case {
    std::string_view what;
    std::string text;
    std::string_view error;  // empty: reads
  };
  const Case cases[] = {
      {"mode rank", R"({"rank":1,"total":2})", ""},
      {"mode rank as an array", "[1, 2]", ""},
      {"extra keys with nested values are skipped", R"({"x":[1,{"y":[]}],"rank":1,"z":{"a":null},"total":2})",
       ""},
      {"duplicate key", R"({"rank":1,"rank":2,"total":2})", "duplicate field `rank`"},
      {"missing key", R"({"rank":1})", "missing field `total`"},
      {"negative rank", R"({"rank":-1,"total":2})", "invalid value: integer `-1`, expected u32"},
      {"fractional rank", R"({"rank":1.5,"total":2})", "invalid type: floating point `1.5`, expected u32"},
      {"not an object", R"("rank")", "invalid type: string \"rank\", expected struct ModeRank"},
      {"short array", "[1]", "invalid length 1, expected struct ModeRank with 2 elements"},
      {"long array", "[1, 2, 3]", "invalid length 3, expected struct ModeRank with 2 elements"},
  };
  for (const Case& c : cases) {
    auto r = from_json_text<ModeRank>(c.text);
    // Every accepted text in the table describes the same record, so one expected value serves
    // them all.
    if (c.error.empty()) {
      ASSERT_TRUE(r) << c.what << ": " << r.error().message;
      EXPECT_EQ(*r, (ModeRank{1, 2})) << c.what;
    } else {
      ASSERT_FALSE(r) << c.what;
      EXPECT_EQ(r.error().message, c.error) << c.what;
    }
  }
  auto card = from_json_text<CareerCard>(without);
  ASSERT_TRUE(card) << card.error().message;
  // Missing defaulted keys read as zeros, and the fields that follow them still get their values.
  EXPECT_EQ(card->crosshair_deg, 0.0f);
  EXPECT_EQ(card->clutch_won_by, (std::array<u32, 5>{}));
  EXPECT_EQ(card->clutch_att_by, (std::array<u32, 5>{}));
  EXPECT_EQ(card->bait_share, 0.125f);
  // Not every key has a default: without "wins" the card is refused.
  EXPECT_EQ(from_json_text<CareerCard>(drop(to_json(sample_card()).dump(), "wins", "7")).error().message,
            "missing field `wins`");
  // 300 does not fit the one-byte identifier, and it is refused instead of being cut down to 44.
  EXPECT_EQ(from_json_text<WeaponCareer>(
                R"({"weapon_id":300,"kills":0,"damage":0,"shots":0,"hits":0,"headshots":0})")
                .error()
                .message,
            "invalid value: integer `300`, expected u8");
  // Team names are case-sensitive. Other keys are missing as well, but the bad value is met first
  // and decides the message.
  EXPECT_EQ(from_json_text<MatchStatLine>(R"({"name":"a","team":"red"})").error().message,
            "unknown variant `red`, expected one of `Spectator`, `Red`, `Blue`");
  // The array must have exactly five entries; a short one is not filled up with zeros.
  EXPECT_EQ(from_json_text<CareerCard>(R"({"clutch_won_by":[1,2]})").error().message,
            "invalid length 2, expected an array of length 5");
}

TEST(CareerText, DebugForms) {
  EXPECT_EQ(ModeRank({3, 40}).debug(), "ModeRank { rank: 3, total: 40 }");
  EXPECT_EQ(PlayerRanks({{3, 40}, {1, 2}}).debug(),
            "PlayerRanks { comp: ModeRank { rank: 3, total: 40 }, casual: ModeRank { rank: 1, total: 2 } }");
  // A whole-numbered float keeps its decimal part, as in 2.0, which sets it apart from the
  // integers around it.
  EXPECT_EQ(WeaponCareer({5, 1, 2.0f, 3, 4, 5}).debug(),
            "WeaponCareer { weapon_id: 5, kills: 1, damage: 2.0, shots: 3, hits: 4, headshots: 5 }");
  const std::string line = sample_line().debug();
  // Only the beginning is compared, and the name appears in quotes with its non-ASCII letter
  // unescaped.
  EXPECT_TRUE(line.starts_with("MatchStatLine { name: \"Zoë\", team: Blue, kills: 21, deaths: 14,")) << line;
  EXPECT_NE(sample_card().debug().find("clutch_won_by: [1, 2, 0, 0, 0]"), std::string::npos);
}

}  // namespace career_test
}  // namespace varlen::game::protocol
