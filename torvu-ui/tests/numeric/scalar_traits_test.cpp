// The scalar rules of the value editors: text form and accepted text, bounds, saturating steps and
// the drag arithmetic, for the twelve scalar types.
#include "torvu-ui/numeric/scalar_traits.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "torvu-core/type_list.hpp"
#include "torvu-test/expect_panic.hpp"

namespace torvu {
namespace {

constexpr f32 kInfF = std::numeric_limits<f32>::infinity();
constexpr f64 kInfD = std::numeric_limits<f64>::infinity();
// A NaN is unequal to itself, so results that should be NaN are checked with isnan or by their
// bits and not with a plain equality.
const f32 kNanF = std::numeric_limits<f32>::quiet_NaN();

TEST(ScalarText, FloatsInFixedNotationAtTheirPrecisionIntegersPlain) {
  struct Case {
    std::string text;
    std::string_view expected;
  };
  // Each text is produced while the table is built. The sign of a zero is written but that of a
  // NaN is not. A small negative number keeps its sign even when all its digits round away, as
  // -1e-7 does at precision 3. The 20 places of 0.1 show the binary value nearest to it. Integers
  // ignore the precision, however large.
  const Case cases[] = {
      {ScalarTraits<f32>::to_text(0.0f, 3), "0.000"},
      {ScalarTraits<f32>::to_text(1.23456f, 2), "1.23"},
      // Ties go to the even digit; the f32 values are exact halves.
      {ScalarTraits<f32>::to_text(2.5f, 0), "2"},
      {ScalarTraits<f32>::to_text(3.5f, 0), "4"},
      {ScalarTraits<f64>::to_text(-0.0, 3), "-0.000"},
      {ScalarTraits<f32>::to_text(std::numeric_limits<f32>::max(), 3),
       "340282346638528859811704183484516925440.000"},
      {ScalarTraits<f32>::to_text(kInfF, 3), "inf"},
      {ScalarTraits<f32>::to_text(-kInfF, 0), "-inf"},
      {ScalarTraits<f64>::to_text(-std::numeric_limits<f64>::quiet_NaN(), 2), "NaN"},
      {ScalarTraits<f64>::to_text(1e-7, 3), "0.000"},
      {ScalarTraits<f64>::to_text(-1e-7, 3), "-0.000"},
      {ScalarTraits<f64>::to_text(0.1, 20), "0.10000000000000000555"},
      {ScalarTraits<i32>::to_text(-42, 3), "-42"},
      {ScalarTraits<i8>::to_text(-128, 7), "-128"},
      {ScalarTraits<u64>::to_text(18446744073709551615ull, 3), "18446744073709551615"},
      {ScalarTraits<isize>::to_text(std::numeric_limits<isize>::min(), 0), "-9223372036854775808"},
      {ScalarTraits<usize>::to_text(7, 1u << 20), "7"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, c.expected);

  // The largest precision writes exactly that many places; a larger one is shown as it.
  const std::string widest = ScalarTraits<f64>::to_text(-std::numeric_limits<f64>::max(), kMaxTextPrecision);
  // The length is made up of the sign, the 309 digits before the point of the largest f64, the
  // point, and the places.
  EXPECT_EQ(widest.size(), 1 + 309 + 1 + kMaxTextPrecision);
  EXPECT_EQ(widest.substr(0, 8), "-1797693");
  EXPECT_EQ(ScalarTraits<f32>::to_text(1.5f, usize(1) << 40),
            ScalarTraits<f32>::to_text(1.5f, kMaxTextPrecision));
  // The 2 stands for the digit 1 and the point. A precision of 2^40 written literally would need a
  // terabyte of text, so the cap is needed to get an answer at all.
  EXPECT_EQ(ScalarTraits<f32>::to_text(1.5f, usize(1) << 40).size(), 2 + kMaxTextPrecision);
  // Appending keeps what was there.
  std::string out = "x=";
  // 0.25 is an exact tie at one place, so it goes to the even digit and gives 0.2, not 0.3.
  ScalarTraits<f32>::append_text(0.25f, 1, out);
  EXPECT_EQ(out, "x=0.2");
}

template <class T>
struct ParseCase {
  // An empty expected value, written {} in the tables, means that the text must be refused.
  std::string_view text;
  std::optional<T> expected;
};

template <class T>
void expect_parses(std::initializer_list<ParseCase<T>> cases) {
  for (const ParseCase<T>& c : cases) {
    const std::optional<T> got = ScalarTraits<T>::parse(c.text);
    // Whether there is a result is settled first, so the value is read only when both sides have
    // one. A failure here leaves this helper, and the test goes on with its next table.
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << ScalarTraits<T>::name << " \"" << c.text << "\"";
    if (!got) continue;
    if constexpr (ScalarTraits<T>::is_float) {
      // Bit for bit: the sign of a zero counts.
      using Bits = std::conditional_t<sizeof(T) == 4, u32, u64>;
      EXPECT_EQ(std::bit_cast<Bits>(*got), std::bit_cast<Bits>(*c.expected))
          << ScalarTraits<T>::name << " \"" << c.text << "\"";
    } else {
      EXPECT_EQ(*got, *c.expected) << ScalarTraits<T>::name << " \"" << c.text << "\"";
    }
  }
}

TEST(ScalarParse, IntegersTakeOneSignDigitsAndTheirRangeOnly) {
  // An unsigned type refuses a minus sign even before a zero, but takes a plus. Blanks, a comma, a
  // second sign or any trailing character refuse the whole text; no leading part of it is used.
  expect_parses<u8>({{"+5", 5},
                     {"-1", {}},
                     {"255", 255},
                     {"256", {}},
                     {"0", 0},
                     {"-0", {}},
                     {"", {}},
                     {"+", {}},
                     {"1,5", {}},
                     {" 1", {}},
                     {"1 ", {}},
                     {"++5", {}},
                     {"5a", {}},
                     {"0x10", {}}});
  // The negative end reaches one further than the positive one: -128 fits and 128 does not, so the
  // sign has to be known when the range is tested.
  expect_parses<i8>(
      {{"-128", -128}, {"-129", {}}, {"+127", 127}, {"128", {}}, {"-", {}}, {"+-5", {}}, {"-+5", {}}});
  expect_parses<i16>({{"-32768", -32768}, {"32768", {}}, {"1.0", {}}, {"1e3", {}}});
  expect_parses<u16>({{"65535", 65535}, {"65536", {}}});
  // Leading zeros do not count toward the range, so 007 is simply 7.
  expect_parses<i32>({{"-2147483648", std::numeric_limits<i32>::min()}, {"2147483648", {}}, {"007", 7}});
  expect_parses<u32>({{"4294967295", 4294967295u}, {"4294967296", {}}});
  // The texts around the 64-bit ends differ from a valid number by one in the last digit, so an
  // overflow that wrapped around would give a wrong number instead of a refusal.
  expect_parses<i64>({{"-9223372036854775808", std::numeric_limits<i64>::min()},
                      {"9223372036854775807", std::numeric_limits<i64>::max()},
                      {"9223372036854775808", {}}});
  expect_parses<u64>(
      {{"18446744073709551615", std::numeric_limits<u64>::max()}, {"18446744073709551616", {}}});
  expect_parses<isize>(
      {{"-9223372036854775808", std::numeric_limits<isize>::min()}, {"9223372036854775808", {}}});
  expect_parses<usize>({{"+18446744073709551615", std::numeric_limits<usize>::max()}, {"-5", {}}});
}

TEST(ScalarParse, FloatsTakeDecimalAndExponentFormsAndTheNamedValues) {
  // The limits are those of f32, whose largest value is about 3.4e38, so 1e40 is already an
  // infinity. The results are compared by their bits, so -1e-400 must give a negative zero. A
  // missing digit after the exponent sign, or no digit in the mantissa at all, refuses the text.
  expect_parses<f32>({
      {"1.5", 1.5f},
      {"+1.5", 1.5f},
      {"-2", -2.0f},
      {"1.", 1.0f},
      {".5", 0.5f},
      {"2.5e3", 2500.0f},
      {"2.5E+3", 2500.0f},
      {"25e-1", 2.5f},
      {"1e40", kInfF},  // too large: an infinity, not an error
      {"-1e40", -kInfF},
      {"1e-400", 0.0f},  // too small: a zero of its sign
      {"-1e-400", -0.0f},
      {"0.0000000000000000000000000000000000000000000000001", 0.0f},
      {"1000000000000000000000000000000000000000", kInfF},
      {"1e99999999999999999999999", kInfF},
      {"inf", kInfF},
      {"INFINITY", kInfF},
      {"-Inf", -kInfF},
      {"", {}},
      {"+", {}},
      {"-", {}},
      {".", {}},
      {"e5", {}},
      {"1e", {}},
      {"1e+", {}},
      {"1,5", {}},
      {" 1", {}},
      {"1 ", {}},
      {"++1", {}},
      {"+-1", {}},
      {"nan(1)", {}},
      {"infinit", {}},
      {"0x1p3", {}},
      {"1.5f", {}},
      {"abc", {}},
  });
  // f64 reaches to about 1.8e308, so its overflow needs larger exponents than the f32 table:
  // -1e309 is just past the end.
  expect_parses<f64>({{"1e-400", 0.0}, {"1e400", kInfD}, {"-1e309", -kInfD}, {"0.1", 0.1}, {"-0", -0.0}});
  // NaN texts have their own loop because the table helper compares bits, and the bits of a NaN
  // are not part of what is expected here. Either sign and any letter case are accepted.
  for (std::string_view nan : {"nan", "NaN", "-nan", "+NAN"}) {
    const std::optional<f32> got = ScalarTraits<f32>::parse(nan);
    ASSERT_TRUE(got.has_value()) << nan;
    EXPECT_TRUE(std::isnan(*got)) << nan;
  }
}

TEST(ScalarText, EveryTextReadsBackAsTheValueAtItsPrecision) {
  // Reading back gives the rounded number, not the first one: 1.23456 at precision 2 returns as
  // 1.23f. The ends of the ranges and the infinities come back unchanged.
  EXPECT_EQ(ScalarTraits<f32>::parse(ScalarTraits<f32>::to_text(1.23456f, 2)), 1.23f);
  EXPECT_EQ(ScalarTraits<f32>::parse(ScalarTraits<f32>::to_text(-2.5f, 0)), -2.0f);
  EXPECT_EQ(ScalarTraits<f32>::parse(ScalarTraits<f32>::to_text(std::numeric_limits<f32>::max(), 3)),
            std::numeric_limits<f32>::max());
  EXPECT_EQ(ScalarTraits<f64>::parse(ScalarTraits<f64>::to_text(-kInfD, 3)), -kInfD);
  EXPECT_EQ(ScalarTraits<i64>::parse(ScalarTraits<i64>::to_text(std::numeric_limits<i64>::min(), 3)),
            std::numeric_limits<i64>::min());
}

// The short paths against to_chars and from_chars themselves, over generated values and texts
// that reach past each edge of the short paths: every text must be the one the general path gives.
struct Lcg {
  // The state starts from a constant, so every run tests the same values and a failure can be
  // repeated. Each generator that is created begins the same sequence again.
  u64 state = 0x9e3779b97f4a7c15ull;
  // The multiplication wraps modulo 2^64, which unsigned arithmetic defines. In such a generator
  // the lowest bits repeat after short periods, so the shift mixes higher bits into them before
  // callers take small remainders.
  u64 next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return state ^ (state >> 29);
  }
};

template <class T>
std::string bare_fixed(T value, int places) {
  // The longest text asked for here has a sign, 309 digits, a point and 21 places, 332 characters
  // in all, so the buffer has room to spare. to_chars adds no terminating zero; the end comes from
  // the returned pointer.
  char buffer[1024];
  const std::to_chars_result r =
      std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, places);
  return std::string(buffer, r.ptr);
}

template <class F>
std::vector<F> generated_floats() {
  using Bits = std::conditional_t<sizeof(F) == 4, u32, u64>;
  // The fixed values are those that random ones would hardly hit: both zeros, the smallest
  // subnormal, exact ties such as 0.125 at two places, and 2^24 and 2^53, from which on not every
  // integer has its own f32 or f64.
  std::vector<F> values = {F(0),
                           -F(0),
                           std::numeric_limits<F>::denorm_min(),
                           std::numeric_limits<F>::min(),
                           std::numeric_limits<F>::max(),
                           F(0.5),
                           F(2.5),
                           F(-3.5),
                           F(0.125),
                           F(0.375),
                           F(9.9995),
                           F(0.0005),
                           F(1.8446744073709552e16),  // at precision 3, at 2^64 in the last place
                           F(1.8446744073709552e19),
                           F(16777216),
                           F(9007199254740992.0)};
  Lcg random;
  for (int i = 0; i < 400; ++i) {
    // Any bit pattern; a short decimal; a tie at a few places; a power of two near 2^64.
    const F any = std::bit_cast<F>(static_cast<Bits>(random.next()));
    // Infinities and NaNs are dropped because this comparison is about digits; for a NaN the two
    // writers differ, as to_chars writes it in lower case.
    if (std::isfinite(any)) values.push_back(any);
    // This gives numbers from -1000 to 1000 in thousandths, the kind of value a person would type.
    values.push_back(static_cast<F>(static_cast<i64>(random.next() % 2000001) - 1000000) / F(1000));
    // Dividing by a power of two up to 2^11 is exact, so many of these numbers lie precisely
    // halfway between two texts at some precision.
    values.push_back(static_cast<F>(static_cast<i64>(random.next() % 100001)) /
                     F(1u << (random.next() % 12)));
    // The factor lies between 1 and 2 and the exponent between -70 and 69, so the values fall on
    // both sides of 2^64.
    values.push_back(
        std::ldexp(F(1) + F(random.next() % 1024) / F(1024), static_cast<int>(random.next() % 140) - 70));
  }
  return values;
}

TEST(ScalarText, EveryFloatAtEveryShortPrecisionIsTheTextToCharsWrites) {
  for_each_type(TypeList<f32, f64>{}, []<class F>() {
    for (const F value : generated_floats<F>()) {
      // 10^19 is the largest power of ten that fits in 64 bits, so 20 and 21 places go beyond what
      // scaling in a u64 could cover.
      for (int places = 0; places <= 21; ++places) {
        // A failed assertion leaves only this lambda, so the other float type is still tested. The
        // message prints the bits of the value, since its decimal text is the very thing in doubt.
        ASSERT_EQ(ScalarTraits<F>::to_text(value, static_cast<usize>(places)), bare_fixed(value, places))
            << ScalarTraits<F>::name << " "
            << std::bit_cast<std::conditional_t<sizeof(F) == 4, u32, u64>>(value) << " at " << places;
      }
    }
  });
}

TEST(ScalarText, EveryIntegerIsTheTextToCharsWrites) {
  for_each_type(TypeList<i8, u8, i16, u16, i32, u32, i64, u64, isize, usize>{}, []<class T>() {
    Lcg random;
    // The values next to the limits are cast back to T because arithmetic on the narrow types is
    // done in int.
    std::vector<T> values = {T(0),
                             T(1),
                             T(9),
                             T(10),
                             T(99),
                             T(100),
                             std::numeric_limits<T>::min(),
                             std::numeric_limits<T>::max(),
                             static_cast<T>(std::numeric_limits<T>::min() + 1),
                             static_cast<T>(std::numeric_limits<T>::max() - 1)};
    for (int i = 0; i < 300; ++i) {
      const u64 bits = random.next();
      values.push_back(static_cast<T>(bits));
      // Shifting by a count taken from the number itself spreads the values over all lengths;
      // without it nearly all 64-bit numbers would have 19 or 20 digits.
      values.push_back(static_cast<T>(bits >> (bits % 64)));  // every length of number
      // The table entries are used as they are for an even i and one lower for an odd i. With i =
      // 3 the entry at 3 less one is tested, with i = 4 the entry at 4, so the count of digits
      // changes right at these values.
      if constexpr (sizeof(T) == 8)
        values.push_back(static_cast<T>(scalar_text::kPowersOfTen[i % 20] - i % 2));
    }
    // The short numbers' two tests: each count of digits at both its ends, of either sign.
    for (const i64 edge : {999, 1000, 9999, 10000}) {
      for (const i64 n : {edge, -edge}) {
        // The upper limit is compared as unsigned, because the largest u64 would turn into -1 as
        // an i64 and shut out every value. A negative n skips that half of the test. For u8 none
        // of the edges fit; for i16 all of them do.
        if (n >= static_cast<i64>(std::numeric_limits<T>::min()) &&
            (n < 0 || static_cast<u64>(n) <= static_cast<u64>(std::numeric_limits<T>::max())))
          values.push_back(static_cast<T>(n));
      }
    }
    for (const T value : values) {
      // The longest 64-bit number takes 20 characters with its sign, so 32 are enough.
      char buffer[32];
      const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof(buffer), value);
      // The string starts with a letter so that a writer that replaced the contents instead of
      // appending would be caught.
      std::string out = "a";
      ScalarTraits<T>::append_text(value, 3, out);
      ASSERT_EQ(out, "a" + std::string(buffer, r.ptr)) << ScalarTraits<T>::name;
      // The out-of-line form, through the 64-bit writer, gives the same text.
      std::string outlined = "a";
      ScalarTraits<T>::append_text_outlined(value, 3, outlined);
      ASSERT_EQ(outlined, out) << ScalarTraits<T>::name;
    }
  });
}

// What the general path makes of a decimal text: from_chars on all of it (a "+" dropped), an
// out-of-range one as an infinity or a zero of its sign.
template <class T>
std::optional<T> general_parse(const std::string& text) {
  std::string_view body = text;
  // from_chars does not accept a leading plus, so it is dropped here. What follows is then checked
  // for another sign, since +-1 would otherwise be read as -1.
  if (!body.empty() && body[0] == '+') {
    body.remove_prefix(1);
    if (!body.empty() && (body[0] == '+' || body[0] == '-')) return std::nullopt;
  }
  if (!ScalarTraits<T>::is_signed && !body.empty() && body[0] == '-') return std::nullopt;
  T value{};
  const std::from_chars_result r = std::from_chars(body.data(), body.data() + body.size(), value);
  // The whole text must have been read. For 1e+ from_chars reads the 1 and stops in front of the
  // e, so its pointer falls short of the end and the text is refused. An empty text is refused by
  // the second condition, as there the pointer is already at the end.
  if (r.ptr != body.data() + body.size() || body.empty()) return std::nullopt;
  if (r.ec == std::errc()) return value;
  // from_chars reports a number too large and one too small with the same error, so both come back
  // as an infinity here, and the caller sorts them out. An integer out of range falls through to
  // the refusal.
  if constexpr (ScalarTraits<T>::is_float) {
    // Out of range: the sign's infinity or zero; which one the table's cases tell.
    if (r.ec == std::errc::result_out_of_range)
      return body[0] == '-' ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
  }
  return std::nullopt;
}

template <class T>
void expect_general_parse(const std::string& text) {
  const std::optional<T> got = ScalarTraits<T>::parse(text);
  const std::optional<T> expected = general_parse<T>(text);
  if constexpr (ScalarTraits<T>::is_float) {
    using Bits = std::conditional_t<sizeof(T) == 4, u32, u64>;
    // An expected infinity against a parsed zero is the underflow case: for 5e-330 the reference
    // says infinity and the parser says 0. Only the signs are compared then. Every other result
    // has to match bit for bit.
    if (expected && std::isinf(*expected) && got && *got == 0) {
      ASSERT_EQ(std::signbit(*got), std::signbit(*expected))
          << ScalarTraits<T>::name << " \"" << text << "\"";
      return;
    }
    ASSERT_EQ(got.has_value(), expected.has_value()) << ScalarTraits<T>::name << " \"" << text << "\"";
    if (got) {
      ASSERT_EQ(std::bit_cast<Bits>(*got), std::bit_cast<Bits>(*expected))
          << ScalarTraits<T>::name << " \"" << text << "\"";
    }
  } else {
    // For integers the two optionals are compared directly, so a refusal has to meet a refusal.
    ASSERT_EQ(got, expected) << ScalarTraits<T>::name << " \"" << text << "\"";
    // The out-of-line form reads in 64 bits, then tests the type's range: the same result.
    ASSERT_EQ(ScalarTraits<T>::parse_outlined(text), got) << ScalarTraits<T>::name << " \"" << text << "\"";
  }
}

std::string random_digits(Lcg& random, usize count) {
  std::string digits;
  // The digits may begin with zeros, so a text can be longer than the number in it.
  for (usize i = 0; i < count; ++i) digits += static_cast<char>('0' + random.next() % 10);
  return digits;
}

TEST(ScalarParse, EveryDecimalTextReadsAsFromCharsReadsIt) {
  // Mantissas at the exact-integer and 19-digit edges, trailing and leading zeros, and random ones.
  std::vector<std::string> mantissas = {"0",
                                        "00",
                                        "5",
                                        "16777215",
                                        "16777216",
                                        "16777217",
                                        "33554432",
                                        "33554433",
                                        "9007199254740991",
                                        "9007199254740992",
                                        "9007199254740993",
                                        "1000000000",
                                        "10000000000",
                                        "9999999999999999999",
                                        "10000000000000000000",
                                        "18446744073709551615",
                                        "18446744073709551616",
                                        "12345678901234567890",
                                        "1230000000000000000000",
                                        "000000000000000000000012"};
  Lcg random;
  // The lengths go up to 22, past the 20 digits of the largest u64, so a mantissa gathered in 64
  // bits is tested where it no longer fits.
  for (usize length = 1; length <= 22; ++length) {
    for (int i = 0; i < 6; ++i) mantissas.push_back(random_digits(random, length));
  }
  // 10^10 is the largest power of ten that f32 holds exactly and 10^22 the largest for f64, so the
  // list has exponents on both sides of each. One has many leading zeros and means 12. The last
  // five are malformed and must be refused whatever mantissa they follow.
  const char* const exponents[] = {
      "",    "e0",  "e1",   "E+5",  "e-1", "e9",   "e10",  "e11",  "e-10",  "e-11",  "e21",
      "e22", "e23", "e-22", "e-23", "e38", "e-38", "e-45", "e300", "e-300", "e-330", "e0000000000012",
      "e",   "e+",  "e-",   "E5x",  "x"};
  std::vector<std::string> texts;
  for (const std::string& mantissa : mantissas) {
    // The point anywhere, or none; nothing on one side of it.
    std::vector<std::string> decimals = {mantissa, "." + mantissa, mantissa + "."};
    // The step grows with the length, so a mantissa gets at most four inner positions of the
    // point: 20 digits are split at 1, 7, 13 and 19. A point at either end is already in the list.
    for (usize at = 1; at < mantissa.size(); at += 1 + mantissa.size() / 4)
      decimals.push_back(mantissa.substr(0, at) + "." + mantissa.substr(at));
    for (const std::string& decimal : decimals) {
      for (const char* exponent : exponents) {
        for (const char* sign : {"", "-", "+"}) texts.push_back(sign + decimal + exponent);
      }
    }
  }
  // These break the rules in ways the combinations above do not: a second point, a point after the
  // exponent, no digit at all, or two signs in a row.
  for (const char* odd : {".", "-.", "+.", ".e5", "1..5", "1.5.", "1e5.", "--1", "+-1", "1e+-5"})
    texts.push_back(odd);
  for (const std::string& text : texts) {
    // Both types read every text, because a mantissa or exponent that is exact for f64 can need
    // rounding, overflow or vanish in f32.
    expect_general_parse<f32>(text);
    expect_general_parse<f64>(text);
  }
  // The integers, at and past each type's ends and with leading zeros.
  for_each_type(TypeList<i8, u8, i16, u16, i32, u32, i64, u64, isize, usize>{}, []<class T>() {
    std::vector<std::string> numbers = {"0",
                                        "-0",
                                        "+0",
                                        "",
                                        "-",
                                        "+",
                                        "0000",
                                        "-007",
                                        "+-1",
                                        "1e3",
                                        "1.0",
                                        "12a",
                                        "00000000000000000000000000042"};
    for (int offset = -2; offset <= 2; ++offset) {
      // The numbers go up to two past either end of the type. For the 64-bit types these no longer
      // fit in 64 bits, so they are worked out in 128.
      for (const __int128 end : {static_cast<__int128>(std::numeric_limits<T>::max()),
                                 static_cast<__int128>(std::numeric_limits<T>::min())}) {
        const __int128 n = end + offset;
        const unsigned __int128 magnitude =
            n < 0 ? static_cast<unsigned __int128>(-n) : static_cast<unsigned __int128>(n);
        std::string digits;
        // The digits are found from the lowest upwards and put in front. The test for an empty
        // string makes the loop run once for zero, which would otherwise give no digit.
        for (unsigned __int128 m = magnitude; digits.empty() || m != 0; m /= 10)
          digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(m % 10)));
        // A negative number gets its minus sign and any other is tried both bare and with a plus.
        // For unsigned types the numbers below the lower end are negative and must be refused.
        for (const std::string_view sign :
             n < 0 ? std::vector<std::string_view>{"-"} : std::vector<std::string_view>{"", "+"}) {
          numbers.push_back(std::string(sign) + digits);
          // The added zeros make the text longer than the type's largest number without changing
          // its value, so a reader that judged the range by length alone would fail.
          numbers.push_back(std::string(sign) + "000" + digits);
        }
      }
    }
    Lcg random;
    for (usize length = 1; length <= 22; ++length) {
      numbers.push_back(random_digits(random, length));
      numbers.push_back("-" + random_digits(random, length));
      // One character just outside the digits ('/' and ':' border them) at each place: the
      // reader takes digits in pairs, so each of a pair's two places is tested.
      for (usize at = 0; at < length; ++at) {
        for (const char bad : {'/', ':', ' '}) {
          // A new number is drawn for each bad character, and it is tried with and without a minus
          // sign, which moves the digits by one place within the text.
          std::string text = random_digits(random, length);
          text[at] = bad;
          numbers.push_back(text);
          numbers.push_back("-" + text);
        }
      }
    }
    for (const std::string& text : numbers) expect_general_parse<T>(text);
  });
}

TEST(ScalarConversion, DescriptorValuesTruncateAndRefuseWhatDoesNotFit) {
  EXPECT_EQ(ScalarTraits<i32>::from_f64(-2.9), -2);
  // The fraction is cut off before the range is judged: 255.9 becomes 255 and fits, and -0.5
  // becomes 0 and fits even an unsigned type, while 256.0 and -1.0 are refused.
  EXPECT_EQ(ScalarTraits<u8>::from_f64(255.9), u8(255));
  EXPECT_EQ(ScalarTraits<u8>::from_f64(256.0), std::nullopt);
  EXPECT_EQ(ScalarTraits<u8>::from_f64(-0.5), u8(0));
  EXPECT_EQ(ScalarTraits<u8>::from_f64(-1.0), std::nullopt);
  // The literal has no exact f64 and rounds up to 2^63, one past the largest i64, so it must be
  // refused. The lower end, -2^63, is exact and accepted. The same rounding takes the u64 literal
  // to 2^64.
  EXPECT_EQ(ScalarTraits<i64>::from_f64(9223372036854775807.0), std::nullopt);  // 2^63
  EXPECT_EQ(ScalarTraits<i64>::from_f64(-9223372036854775808.0), std::numeric_limits<i64>::min());
  EXPECT_EQ(ScalarTraits<u64>::from_f64(18446744073709551615.0), std::nullopt);  // 2^64
  EXPECT_EQ(ScalarTraits<i16>::from_f64(std::nan("")), std::nullopt);
  EXPECT_EQ(ScalarTraits<f32>::from_f64(0.1), 0.1f);
  EXPECT_EQ(ScalarTraits<f64>::from_f64(0.1), 0.1);
}

TEST(ScalarBounds, TheLowerBoundIsTestedFirstAndANanPasses) {
  EXPECT_EQ(limit_to_bounds(5, 0, 10), 5);
  EXPECT_EQ(limit_to_bounds(-1, 0, 10), 0);
  EXPECT_EQ(limit_to_bounds(11, 0, 10), 10);
  // Crossed bounds: below the lower gives the lower, anything else the upper.
  EXPECT_EQ(limit_to_bounds(3, 10, 5), 10);
  // 7 breaks both bounds, being below 10 and above 5, and the lower one wins because it is tested
  // first. 12 is not below 10, so it goes on to the upper test and becomes 5.
  EXPECT_EQ(limit_to_bounds(7, 10, 5), 10);
  EXPECT_EQ(limit_to_bounds(12, 10, 5), 5);
  EXPECT_TRUE(std::isnan(limit_to_bounds(kNanF, 0.0f, 1.0f)));
  // A bound that is NaN has no effect, since no comparison with it is true. The other bound still
  // applies: 5 is cut to 1, and with two NaN bounds it stays 5.
  EXPECT_EQ(limit_to_bounds(5.0f, kNanF, 1.0f), 1.0f);
  EXPECT_EQ(limit_to_bounds(5.0f, kNanF, kNanF), 5.0f);
  // same_value differs from == only in that two NaNs count as the same here; the two zeros are the
  // same under both.
  EXPECT_TRUE(same_value(kNanF, kNanF));
  EXPECT_FALSE(same_value(kNanF, 1.0f));
  EXPECT_TRUE(same_value(0.0f, -0.0f));
}

TEST(ScalarSteps, SaturatingStepsStopAtTheFiniteEnds) {
  EXPECT_EQ(saturating_add<u8>(250, 10), 255);
  // 245 + 10 lands on 255 exactly and 244 + 10 stays below it, so the cut starts neither too early
  // nor too late.
  EXPECT_EQ(saturating_add<u8>(245, 10), 255);
  EXPECT_EQ(saturating_add<u8>(244, 10), 254);
  EXPECT_EQ(saturating_sub<u8>(3, 10), 0);
  EXPECT_EQ(saturating_sub<i8>(-120, 10), -128);
  EXPECT_EQ(saturating_add<i64>(std::numeric_limits<i64>::max() - 1, 5), std::numeric_limits<i64>::max());
  constexpr f32 high = std::numeric_limits<f32>::max();
  // A step from NaN goes to the finite end in the direction of the step, so a field can leave that
  // state.
  EXPECT_EQ(saturating_add(kNanF, 1.0f), high);
  EXPECT_EQ(saturating_sub(kNanF, 1.0f), -high);
  // Each direction is cut at its own end only. Adding to an infinity comes back to the largest
  // finite value, but subtracting from it leaves the infinity, which is not below the lowest
  // value.
  EXPECT_EQ(saturating_add(kInfF, 1.0f), high);
  EXPECT_EQ(saturating_sub(kInfF, 1.0f), kInfF);
  EXPECT_EQ(saturating_add(1.0f, 0.0f), 1.0f);
  EXPECT_PANIC(saturating_add<i32>(0, -1), "assertion failed: b >= T::zero()");
  EXPECT_PANIC(saturating_sub<i32>(0, -1), "assertion failed: b >= T::zero()");
  // The check is written as b >= 0, so a NaN step fails it along with negative ones.
  EXPECT_PANIC(saturating_add(0.0f, kNanF), "assertion failed: b >= T::zero()");
}

// The loop the offset stands for, one saturating step at a time.
template <class T>
T by_single_steps(T x, i64 offset, T step, T min, T max) {
  // Only one of the two loops runs, depending on the sign of the offset, and none for zero. The
  // bounds are applied after the last step and not in between.
  for (i64 i = 0; i < offset; ++i) x = saturating_add(x, step);
  for (i64 i = 0; i > offset; --i) x = saturating_sub(x, step);
  return limit_to_bounds(x, min, max);
}

TEST(DragArithmetic, IntegerOffsetsEqualTheirSingleStepsAndTakeNoTime) {
  struct Case {
    i64 start;
    i32 offset;
    i64 step;
    i64 expected;
  };
  constexpr i32 kLowest = std::numeric_limits<i32>::min();
  constexpr i32 kHighest = std::numeric_limits<i32>::max();
  constexpr i64 kLow = std::numeric_limits<i64>::min();
  constexpr i64 kHigh = std::numeric_limits<i64>::max();
  // The expected results are written out because 2^31 single steps would take too long to run. In
  // the row with a step of five billion the distance is about 1.07e19, past the 9.2e18 that an i64
  // reaches, so the result stops at the lowest value.
  const Case cases[] = {
      {0, 10, 1, 10},
      {0, -30, 1, -30},
      {5, 0, -7, 5},  // a zero offset never looks at the step
      {0, kHighest, 1, kHighest},
      {0, kLowest, 1, -2147483648ll},  // 2^31 steps
      {0, kLowest, 5'000'000'000ll, kLow},
      {kHigh - 3, 2, 1, kHigh - 1},
      {kHigh - 3, 4, 1, kHigh},
      {kLow + 3, -4, 1, kLow},
      {0, kHighest, kHigh, kHigh},
      {0, 5, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(calculate_value_by_offset<i64>(c.start, c.offset, c.step, kLow, kHigh), c.expected)
        << c.start << " " << c.offset << " " << c.step;
  }
  // Each narrower type agrees with its own loop where the loop is short enough to run.
  for (i32 offset : {-300, -1, 0, 1, 7, 300}) {
    for (i64 step : {0, 1, 3, 100}) {
      // The type's own limits act at each step and the bounds once at the end: the i8 case climbs
      // to 127 and is only then cut to 50.
      EXPECT_EQ(calculate_value_by_offset<u8>(7, offset, u8(step), 0, 255),
                by_single_steps<u8>(7, offset, u8(step), 0, 255));
      EXPECT_EQ(calculate_value_by_offset<i8>(-7, offset, i8(step), -100, 50),
                by_single_steps<i8>(-7, offset, i8(step), -100, 50));
      EXPECT_EQ(calculate_value_by_offset<u64>(2, offset, u64(step), 0, 1000),
                by_single_steps<u64>(2, offset, u64(step), 0, 1000));
    }
  }
  // The bounds apply once, at the end.
  EXPECT_EQ(calculate_value_by_offset<i32>(0, 500, 1, -100, 100), 100);
  // The step gives 11, which is below the crossed minimum of 20, so the minimum is the answer
  // although the maximum is 5.
  EXPECT_EQ(calculate_value_by_offset<u16>(10, 1, 1, 20, 5), 20);
}

// Every type against its own loop, from both ends of its range and its middle, with steps up to
// the whole range: the closed form must neither overflow nor round where the loop does not.
TEST(DragArithmetic, EveryTypeEqualsItsSingleStepsUpTo4096Steps) {
  for_each_type(TypeList<i8, u8, i16, u16, i32, u32, i64, u64, isize, usize, f32, f64>{}, []<class T>() {
    SCOPED_TRACE(std::string(ScalarTraits<T>::name));
    // For the float types these are the finite ends and not the infinities, so the bounds cut
    // nothing that the saturating steps have not cut already.
    constexpr T low = ScalarTraits<T>::lowest();
    constexpr T high = ScalarTraits<T>::highest();
    const T starts[] = {low, static_cast<T>(low + T(1)), T(0), T(1), static_cast<T>(high - T(1)), high};
    // The large steps test products that do not fit the type. For i8, two steps of 127 from -128
    // cover 254, more than an i8 can hold, yet the result is 126 and must not be cut.
    const T steps[] = {T(0), T(1), T(3), static_cast<T>(high / T(2)), high};
    for (const i32 offset : {-4096, -300, -2, -1, 0, 1, 2, 300, 4096}) {
      for (const T start : starts) {
        for (const T step : steps) {
          const T fast = calculate_value_by_offset(start, offset, step, low, high);
          const T slow = by_single_steps(start, offset, step, low, high);
          // Floats are compared by their bits, so a difference in rounding or in the sign of a
          // zero counts as a failure.
          if constexpr (ScalarTraits<T>::is_float) {
            using Bits = std::conditional_t<sizeof(T) == 4, u32, u64>;
            EXPECT_EQ(std::bit_cast<Bits>(fast), std::bit_cast<Bits>(slow))
                << start << " " << offset << " " << step;
          } else {
            // The unary plus turns the 8-bit types into int, so that a failure prints numbers and
            // not characters.
            EXPECT_EQ(fast, slow) << +start << " " << offset << " " << +step;
          }
        }
      }
    }
  });
}

TEST(DragArithmetic, FloatOffsetsKeepTheRoundingOfEachStepUpTo4096Steps) {
  for (i32 offset : {-4096, -1000, -3, -1, 0, 1, 4, 1000, 4096}) {
    // Adding step by step and multiplying once can differ greatly. At 3e38 neighbouring f32 values
    // are about 2e31 apart, so each added 1e30 is lost to rounding and the value does not move,
    // while 4096 steps in one sum would move it by 4e33.
    for (f32 step : {0.1f, 1e-3f, 3.0f, 0.0f, 1e30f}) {
      for (f32 start : {1.0f, -0.0f, 3.0e38f, -kInfF, kInfF, kNanF}) {
        // The bounds are infinite so that they change nothing, and what is compared is the
        // arithmetic alone.
        const f32 fast = calculate_value_by_offset(start, offset, step, -kInfF, kInfF);
        const f32 slow = by_single_steps(start, offset, step, -kInfF, kInfF);
        EXPECT_EQ(std::bit_cast<u32>(fast), std::bit_cast<u32>(slow))
            << start << " " << offset << " " << step;
      }
    }
    const f64 fast = calculate_value_by_offset(1.0, offset, 0.1, -kInfD, kInfD);
    EXPECT_EQ(std::bit_cast<u64>(fast), std::bit_cast<u64>(by_single_steps(1.0, offset, 0.1, -kInfD, kInfD)));
  }
  // Four steps of 0.1 added one by one from 1.
  EXPECT_EQ(calculate_value_by_offset(1.0f, 4, 0.1f, 0.0f, 10.0f), 1.0f + 0.1f + 0.1f + 0.1f + 0.1f);
}

TEST(DragArithmetic, LongFloatDragsAreOneMultiplicationThenSaturated) {
  constexpr f32 high = std::numeric_limits<f32>::max();
  constexpr f64 highd = std::numeric_limits<f64>::max();
  constexpr i32 kLowest = std::numeric_limits<i32>::min();
  constexpr i32 kHighest = std::numeric_limits<i32>::max();
  // These offsets are beyond 4096 in size. A million steps of 0.5 give 500000 exactly.
  EXPECT_EQ(calculate_value_by_offset(0.0f, 1'000'000, 0.5f, -kInfF, kInfF), 500000.0f);
  // 2^31 steps of 1e30 come to about 2e39, more than f32 holds. The result is the largest finite
  // value and not an infinity, even though the bounds would allow one.
  EXPECT_EQ(calculate_value_by_offset(0.0f, kHighest, 1e30f, -kInfF, kInfF), high);
  EXPECT_EQ(calculate_value_by_offset(0.0f, kLowest, 1e30f, -kInfF, kInfF), -high);
  EXPECT_EQ(calculate_value_by_offset(0.0, kLowest, 1.0, -kInfD, kInfD), -2147483648.0);
  EXPECT_EQ(calculate_value_by_offset(0.0, kHighest, 1e300, -kInfD, kInfD), highd);
  // The special starting values end as they would with single steps: NaN goes to the finite end
  // the drag points to, an infinity dragged down stays, and a negative infinity dragged down
  // becomes the lowest finite value.
  EXPECT_EQ(calculate_value_by_offset(kNanF, 5000, 1.0f, -kInfF, kInfF), high);
  EXPECT_EQ(calculate_value_by_offset(kNanF, -5000, 1.0f, -kInfF, kInfF), -high);
  EXPECT_EQ(calculate_value_by_offset(kInfF, -5000, 1.0f, -kInfF, kInfF), kInfF);
  EXPECT_EQ(calculate_value_by_offset(-kInfF, -5000, 1.0f, -kInfF, kInfF), -high);
  EXPECT_EQ(calculate_value_by_offset(7.0f, 100'000, 0.0f, -kInfF, kInfF), 7.0f);
  // One step is enough to trigger the check of the step's sign; with an offset of zero a negative
  // step goes unnoticed.
  EXPECT_PANIC(calculate_value_by_offset(0.0f, 1, -1.0f, -kInfF, kInfF), "assertion failed: b >= T::zero()");
}

TEST(DragArithmetic, OffsetsTruncateTowardZeroAndSaturate) {
  struct Case {
    f32 start, y, scaling;
    i32 expected;
  };
  // The offset is the start minus the current position, times the scaling, so moving up to a
  // smaller y counts as positive: 300 - 290 gives 10. At a scaling of 0.1, 40 units make 4 steps.
  // Five units at 1e9 are five billion steps and stop at the largest i32. A NaN gives no movement.
  const Case cases[] = {
      {300, 290, 1, 10},
      {300, 330, 1, -30},
      {300, 339, 0.1f, -3},  // -3.9 truncates toward zero
      {300, 260, 0.1f, 4},
      {300, 295, 1e9f, std::numeric_limits<i32>::max()},
      {300, 305, 1e9f, std::numeric_limits<i32>::min()},
      {300, 305, std::numeric_limits<f32>::infinity(), std::numeric_limits<i32>::min()},
      {300, 300, std::numeric_limits<f32>::infinity(), 0},  // 0 * inf is NaN
      {300, std::nanf(""), 1, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(drag_offset(c.start, c.y, c.scaling), c.expected) << c.y << " " << c.scaling;
}

}  // namespace
}  // namespace torvu
