/*
 * Parses notation text into a `NotationValue` tree by recursive descent. `read_notation_prefix`
 * checks the UTF-8 of the whole text first, then has a `Parser` read one value. `value` picks a
 * parse function from the first characters, and the containers call it again for their items with
 * a greater depth. The functions share one cursor and one error slot: a false return means the
 * error is set, and callers pass it straight up. Blanks and comments are skipped between tokens,
 * not within them.
 */
#include "torvu-core/notation/reader.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <string>
#include <system_error>

#include "notation/utf8.hpp"
#include "torvu-core/notation/writer.hpp"

namespace torvu {

namespace notation_reader_detail {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
// Names are ASCII only; a letter outside that range cannot start or continue one.
bool is_ident_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_ident_continue(char c) { return is_ident_start(c) || is_digit(c); }

// Gives -1 for anything that is not a hex digit, including the '\0' that `peek` returns past the
// end, so callers need no separate end check.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Where a float whose digits are out of range lies: true when it is too large (an infinity),
// false when too small (a zero). `digits` holds [digits][.digits][e[sign]digits].
bool float_overflows(std::string_view digits) {
  const usize e = digits.find_first_of("eE");
  const std::string_view mantissa = digits.substr(0, e);
  i64 exponent = 0;
  if (e != std::string_view::npos) {
    usize at = e + 1;
    bool negative = false;
    if (at < digits.size() && (digits[at] == '+' || digits[at] == '-')) negative = digits[at++] == '-';
    // The cap keeps a very long exponent from overflowing: the largest step computes 1,000,000,000
    // * 10 + 9, which fits in 64 bits.
    for (; at < digits.size(); ++at) exponent = std::min<i64>(exponent * 10 + (digits[at] - '0'), 1'000'000'000);
    if (negative) exponent = -exponent;
  }
  // Decimal magnitude of the first non-zero digit.
  const usize point = std::min(mantissa.find('.'), mantissa.size());
  const usize first = mantissa.find_first_not_of("0.");
  if (first == std::string_view::npos) return false;
  // Power of ten of the first non-zero digit. `123.4` has its point at 3 and that digit at 0,
  // giving 2; `0.001` has them at 1 and 4, giving -3.
  const i64 magnitude = first < point ? static_cast<i64>(point - first) - 1 : -static_cast<i64>(first - point);
  // The sign is enough, since values out of range lie far from 1: `1e400` gives 0 + 400, an
  // infinity, and `0.001e-400` gives -3 - 400, a zero.
  return magnitude + exponent > 0;
}

// Cursor and grammar over text that must already be valid UTF-8. It keeps a view, so the text must
// outlive the parser.
class Parser {
 public:
  Parser(std::string_view text, usize nesting_limit) : text_(text), nesting_limit_(nesting_limit) {}

  // Reads one value after any leading blanks. `depth` is the number of containers around it; `out`
  // is meaningful only when this returns true.
  bool value(NotationValue& out, usize depth) {
    if (!skip_blank()) return false;
    const NotationPosition start = here();
    bool ok = false;
    const char c = peek();
    if (c == '(') {
      ok = parenthesised(out, {}, depth);
    } else if (c == '[') {
      ok = list(out, depth);
    } else if (c == '{') {
      ok = map(out, depth);
    } else if (c == '"') {
      std::string text;
      ok = string_literal(text);
      if (ok) out = NotationValue::string(std::move(text));
    } else if (c == '\'') {
      // Without a quote after the r or its hashes, this is an ordinary name such as `red`, which
      // is why the test stands before the one for identifiers.
      ok = char_literal(out);
    } else if (c == 'r' && (peek(1) == '"' || (peek(1) == '#' && raw_string_follows()))) {
      ok = raw_string(out);
    } else if (is_digit(c) || c == '+' || c == '-' || (c == '.' && is_digit(peek(1)))) {
      ok = number(out);
    } else if (is_ident_start(c)) {
      ok = identifier(out, depth);
    } else {
      return fail_expected("a value");
    }
    // Set last because the parse functions assign `out` as a whole, which would replace a position
    // set earlier.
    if (ok) out.set_position(start);
    return ok;
  }

  // White space and comments.
  bool skip_blank() {
    while (!at_end()) {
      const char c = peek();
      if (is_blank(c)) {
        bump();
      } else if (c == '/' && peek(1) == '/') {
        while (!at_end() && peek() != '\n') bump();
      } else if (c == '/' && peek(1) == '*') {
        const NotationPosition start = here();
        bump_n(2);
        usize open = 1;
        while (open != 0) {
          if (at_end()) return fail(NotationErrorCode::UnterminatedComment, "unterminated block comment", start);
          if (peek() == '/' && peek(1) == '*') {
            ++open;
            bump_n(2);
          } else if (peek() == '*' && peek(1) == '/') {
            --open;
            bump_n(2);
          } else {
            bump();
          }
        }
      } else {
        break;
      }
    }
    return true;
  }

  bool at_end() const { return at_ >= text_.size(); }
  NotationPosition here() const { return NotationPosition{at_, line_, column_}; }
  std::string found() const { return at_end() ? std::string("end of input") : describe_character(); }

  bool fail(NotationErrorCode code, std::string message, NotationPosition position) {
    // The first error wins, so a later, more general failure cannot hide the cause.
    if (!error) error.emplace(code, std::move(message), position);
    return false;
  }

  std::optional<NotationError> error;

 private:
  // Past the end this gives '\0', which matches no punctuation, so callers can compare without a
  // bound check. A NUL in the text looks the same; `at_end` tells them apart.
  char peek(usize ahead = 0) const { return at_ + ahead < text_.size() ? text_[at_ + ahead] : '\0'; }

  // Steps over one byte and must not be called at the end. UTF-8 continuation bytes leave the
  // column alone, so columns count characters: the two bytes of `é` add one.
  void bump() {
    const char c = text_[at_++];
    if (c == '\n') {
      ++line_;
      column_ = 1;
    } else if ((static_cast<u8>(c) & 0xC0) != 0x80) {
      ++column_;
    }
  }
  void bump_n(usize count) {
    for (usize i = 0; i < count; ++i) bump();
  }

  std::string describe_character() const {
    char32_t cp = 0;
    if (notation_utf8::decode(text_, at_, cp) == 0) cp = static_cast<u8>(text_[at_]);
    std::string text;
    notation_utf8::append(text, cp);
    // Characters from 0x20 to 0x7F are shown as they are; others also get their code point, such
    // as U+0009 for a tab, since they may be invisible in a message.
    return cp < 0x80 && cp >= 0x20 ? fmt::format("'{}'", text)
                                   : fmt::format("{} (U+{:04X})", notation_quoted(text), static_cast<u32>(cp));
  }

  bool fail_expected(std::string_view what) {
    if (at_end()) {
      return fail(NotationErrorCode::UnexpectedEnd, fmt::format("unexpected end of input, expected {}", what), here());
    }
    return fail(NotationErrorCode::UnexpectedCharacter, fmt::format("expected {}, found {}", what, found()), here());
  }

  // Called before the opening bracket is consumed, so the error points at it. With a limit of 2,
  // depths 0 and 1 pass and a third nested container fails. This also bounds the recursion of the
  // parser.
  bool enter(usize depth) {
    if (depth < nesting_limit_) return true;
    return fail(NotationErrorCode::NestingTooDeep,
                fmt::format("nesting deeper than the limit of {} levels", nesting_limit_), here());
  }

  std::string_view scan_identifier() {
    const usize start = at_;
    while (!at_end() && is_ident_continue(peek())) bump();
    return text_.substr(start, at_ - start);
  }

  bool raw_string_follows() const {
    usize at = at_ + 1;
    while (at < text_.size() && text_[at] == '#') ++at;
    return at < text_.size() && text_[at] == '"';
  }

  // After a comma-less item: a comma, or the closing bracket. Sets `closed` when the bracket
  // was consumed.
  bool item_end(char close, bool& closed, std::string_view after) {
    // A comma before the bracket is allowed: in `[1, 2,]` the comma after 2 is consumed and the
    // bracket then closes the list. When `closed` stays false, the cursor is at the start of the
    // next item.
    if (!skip_blank()) return false;
    if (peek() == ',') {
      bump();
      if (!skip_blank()) return false;
    } else if (peek() != close) {
      return fail_expected(fmt::format("',' or '{}' after {}", close, after));
    }
    closed = peek() == close;
    if (closed) bump();
    return true;
  }

  // The words tested first are reserved, so they cannot serve as variant names. Any other name
  // becomes a variant, with or without parentheses.
  bool identifier(NotationValue& out, usize depth) {
    const std::string_view name = scan_identifier();
    if (name == "true" || name == "false") {
      out = NotationValue::boolean(name == "true");
      return true;
    }
    if (name == "inf") {
      out = NotationValue::floating(std::numeric_limits<f64>::infinity(), std::numeric_limits<f32>::infinity());
      return true;
    }
    if (name == "NaN") {
      out = NotationValue::floating(std::numeric_limits<f64>::quiet_NaN(), std::numeric_limits<f32>::quiet_NaN());
      return true;
    }
    if (name == "None") {
      out = NotationValue::none();
      return true;
    }
    if (name == "Some") {
      if (!skip_blank()) return false;
      if (peek() != '(') return fail_expected("'(' after Some");
      if (!enter(depth)) return false;
      bump();
      NotationValue inner;
      if (!value(inner, depth + 1)) return false;
      bool closed = false;
      if (!item_end(')', closed, "the value of Some")) return false;
      // Some holds exactly one value. `Some(1,)` is accepted, while `Some(1, 2)` gets here with
      // the bracket still open.
      if (!closed) return fail_expected("')' to close Some");
      out = NotationValue::some(std::move(inner));
      return true;
    }
    std::string owned(name);
    // Blanks may stand between a name and its parenthesis. They are consumed even when no
    // parenthesis follows, so after a bare name the cursor is already past them.
    if (!skip_blank()) return false;
    if (peek() == '(') return parenthesised(out, std::move(owned), depth);
    out = NotationValue::unit();
    out.set_name(std::move(owned), NotationNameRole::Variant);
    return true;
  }

  // (), (a, b), (field: value), each with an optional name before it.
  bool parenthesised(NotationValue& out, std::string name, usize depth) {
    if (!enter(depth)) return false;
    bump();
    if (!skip_blank()) return false;
    if (peek() == ')') {
      bump();
      // `()` is a unit but `Name()` is an empty tuple, which keeps it distinct from the bare
      // `Name`, a unit.
      out = name.empty() ? NotationValue::unit() : NotationValue::tuple();
      out.set_name(std::move(name), NotationNameRole::Variant);
      return true;
    }
    // The first item decides for the whole group: after `(a: 1,` each further item needs a field
    // name, and after `(1,` a colon is an error.
    const bool is_record = field_follows();
    // A false answer may also mean that the lookahead ran into an unterminated comment; only
    // `error` tells the two apart.
    if (error) return false;
    out = is_record ? NotationValue::record() : NotationValue::tuple();
    out.set_name(std::move(name), NotationNameRole::Variant);
    bool closed = false;
    while (!closed) {
      if (is_record) {
        if (!is_ident_start(peek())) return fail_expected("a field name");
        const NotationPosition field_start = here();
        std::string field(scan_identifier());
        if (!skip_blank()) return false;
        if (peek() != ':') return fail_expected(fmt::format("':' after the field name `{}`", field));
        bump();
        NotationValue item;
        if (!value(item, depth + 1)) return false;
        // Built before `field` is moved from on the next line.
        const std::string after = fmt::format("the field `{}`", field);
        out.add_field(std::move(field), std::move(item), field_start);
        if (!item_end(')', closed, after)) return false;
      } else {
        NotationValue item;
        if (!value(item, depth + 1)) return false;
        out.push(std::move(item));
        if (!item_end(')', closed, "a tuple item")) return false;
      }
    }
    return true;
  }

  // Looks past a name and blanks for a ':' without consuming anything.
  bool field_follows() {
    if (!is_ident_start(peek())) return false;
    // These three make up the whole cursor. A further member changed by `bump` would have to be
    // saved and restored here too.
    const usize at = at_;
    const u32 line = line_;
    const u32 column = column_;
    scan_identifier();
    const bool found_colon = skip_blank() && peek() == ':';
    at_ = at;
    line_ = line;
    column_ = column;
    return found_colon;
  }

  bool list(NotationValue& out, usize depth) {
    if (!enter(depth)) return false;
    bump();
    out = NotationValue::list();
    if (!skip_blank()) return false;
    bool closed = peek() == ']';
    if (closed) bump();
    while (!closed) {
      NotationValue item;
      if (!value(item, depth + 1)) return false;
      out.push(std::move(item));
      if (!item_end(']', closed, "a list item")) return false;
    }
    return true;
  }

  bool map(NotationValue& out, usize depth) {
    if (!enter(depth)) return false;
    bump();
    out = NotationValue::map();
    if (!skip_blank()) return false;
    bool closed = peek() == '}';
    if (closed) bump();
    while (!closed) {
      // A key is a full value, so `{(1, 2): "a"}` is valid, and nesting inside keys counts towards
      // the limit as well.
      NotationValue key;
      if (!value(key, depth + 1)) return false;
      if (!skip_blank()) return false;
      if (peek() != ':') return fail_expected("':' after a map key");
      bump();
      NotationValue item;
      if (!value(item, depth + 1)) return false;
      out.add_entry(std::move(key), std::move(item));
      if (!item_end('}', closed, "a map entry")) return false;
    }
    return true;
  }

  // Starts on the opening quote. Line breaks within the quotes are kept as text.
  bool string_literal(std::string& out) {
    const NotationPosition start = here();
    bump();
    while (true) {
      if (at_end()) return fail(NotationErrorCode::UnterminatedString, "unterminated string", start);
      const char c = peek();
      if (c == '"') {
        bump();
        return true;
      }
      if (c == '\\') {
        if (!escape(out, start)) return false;
        continue;
      }
      // Copies a stretch of plain characters at once. Searching by bytes works because no byte of
      // a multi-byte UTF-8 character equals a quote or a backslash. The cursor still moves through
      // `bump_n`, to keep line and column right.
      usize run = at_ + 1;
      while (run < text_.size() && text_[run] != '"' && text_[run] != '\\') ++run;
      out.append(text_.substr(at_, run - at_));
      bump_n(run - at_);
    }
  }

  // Starts on the backslash and ends just past the escape. Text that ends here is reported at the
  // start of the literal, a bad escape at its own backslash.
  bool escape(std::string& out, NotationPosition literal_start) {
    const NotationPosition start = here();
    bump();
    if (at_end()) return fail(NotationErrorCode::UnterminatedString, "unterminated string", literal_start);
    const char c = peek();
    switch (c) {
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case 't': out.push_back('\t'); break;
      case '0': out.push_back('\0'); break;
      case '\\': out.push_back('\\'); break;
      case '"': out.push_back('"'); break;
      case '\'': out.push_back('\''); break;
      case 'x': {
        const int high = hex_value(peek(1));
        const int low = hex_value(peek(2));
        // The upper limit keeps the added byte valid UTF-8 on its own: `\x41` gives 4 * 16 + 1 =
        // 65, an A, while `\x80` is refused.
        if (high < 0 || low < 0 || high > 7) {
          return fail(NotationErrorCode::InvalidEscape, "\\x must be followed by two hex digits from 00 to 7F",
                      start);
        }
        out.push_back(static_cast<char>(high * 16 + low));
        bump_n(3);
        return true;
      }
      case 'u': {
        bump();
        if (peek() != '{') return fail(NotationErrorCode::InvalidEscape, "expected '{' after \\u", start);
        bump();
        u32 value = 0;
        usize digits = 0;
        // Six digits cannot overflow 32 bits. A seventh stays unread and fails the check for the
        // closing brace.
        while (hex_value(peek()) >= 0 && digits < 6) {
          value = value * 16 + static_cast<u32>(hex_value(peek()));
          ++digits;
          bump();
        }
        if (digits == 0 || peek() != '}') {
          return fail(NotationErrorCode::InvalidEscape, "\\u{...} takes one to six hex digits", start);
        }
        bump();
        // Surrogates and values past the last code point have no UTF-8 form.
        if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
          return fail(NotationErrorCode::InvalidEscape,
                      fmt::format("\\u{{{:x}}} is not a Unicode character", value), start);
        }
        notation_utf8::append(out, value);
        return true;
      }
      // Empty lines that follow are dropped as well, since line breaks count as blanks.
      case '\n':
      case '\r':
        // A line continuation: the break and the indentation after it are not part of the text.
        while (!at_end() && is_blank(peek())) bump();
        return true;
      default:
        return fail(NotationErrorCode::InvalidEscape, fmt::format("unknown escape \\ followed by {}", found()),
                    start);
    }
    bump();
    return true;
  }

  bool char_literal(NotationValue& out) {
    const NotationPosition start = here();
    bump();
    if (at_end()) return fail_expected("a character");
    std::string text;
    if (peek() == '\\') {
      if (!escape(text, start)) return false;
    } else if (peek() != '\'') {
      char32_t cp = 0;
      const usize length = notation_utf8::decode(text_, at_, cp);
      text.append(text_.substr(at_, length));
      bump_n(length);
    }
    char32_t cp = 0;
    // The text is empty for `''` and for a backslash before a line break, which adds nothing. For
    // `'ab'` only the a is taken, and the check for the closing quote fails on the b.
    if (text.empty() || notation_utf8::decode(text, 0, cp) != text.size()) {
      return fail(NotationErrorCode::UnexpectedCharacter, "a character literal holds exactly one character", start);
    }
    if (peek() != '\'') return fail_expected("' to close the character");
    bump();
    out = NotationValue::character(cp);
    return true;
  }

  bool raw_string(NotationValue& out) {
    const NotationPosition start = here();
    bump();
    usize hashes = 0;
    while (peek() == '#') {
      ++hashes;
      bump();
    }
    bump();  // the opening quote, checked by the caller
    // The text ends at a quote followed by as many hashes as opened it, so `r##"a"#b"##` holds
    // `a"#b`. Escapes are not interpreted.
    const std::string closing = "\"" + std::string(hashes, '#');
    const usize end = text_.find(closing, at_);
    if (end == std::string_view::npos) {
      return fail(NotationErrorCode::UnterminatedString, "unterminated raw string", start);
    }
    out = NotationValue::string(std::string(text_.substr(at_, end - at_)));
    bump_n(end - at_ + closing.size());
    return true;
  }

  bool number(NotationValue& out) {
    const NotationPosition start = here();
    bool negative = false;
    if (peek() == '+' || peek() == '-') {
      negative = peek() == '-';
      bump();
    }
    // Handles `-inf` and `+NaN`; without a sign these words go through `identifier`. The sign of a
    // NaN is dropped.
    if (is_ident_start(peek())) {
      const std::string_view word = scan_identifier();
      constexpr f64 inf = std::numeric_limits<f64>::infinity();
      if (word == "inf") {
        out = NotationValue::floating(negative ? -inf : inf, static_cast<f32>(negative ? -inf : inf));
        return true;
      }
      if (word == "NaN") {
        out = NotationValue::floating(std::numeric_limits<f64>::quiet_NaN(), std::numeric_limits<f32>::quiet_NaN());
        return true;
      }
      return fail(NotationErrorCode::InvalidNumber, "expected digits, inf or NaN after the sign", start);
    }
    int base = 10;
    // Prefixes are lower case only: `0X1` is read as the decimal 0 and then refused because of the
    // X.
    if (peek() == '0' && (peek(1) == 'x' || peek(1) == 'o' || peek(1) == 'b')) {
      base = peek(1) == 'x' ? 16 : peek(1) == 'o' ? 8 : 2;
      bump_n(2);
      return based_integer(out, negative, base, start);
    }
    std::string digits;
    bool is_float = false;
    bool any_digit = false;
    // Drops underscores, so `1_000` collects `1000`. They do not count as digits, so an exponent
    // of underscores alone is refused.
    const auto take_digits = [&] {
      while (is_digit(peek()) || peek() == '_') {
        if (peek() != '_') {
          digits.push_back(peek());
          any_digit = true;
        }
        bump();
      }
    };
    take_digits();
    // Digits are needed on one side of the point only: `1.` and `.5` are both floats.
    if (peek() == '.') {
      is_float = true;
      digits.push_back('.');
      bump();
      take_digits();
    }
    if (!any_digit) return fail(NotationErrorCode::InvalidNumber, "expected digits in a number", start);
    if (peek() == 'e' || peek() == 'E') {
      is_float = true;
      digits.push_back('e');
      bump();
      if (peek() == '+' || peek() == '-') {
        digits.push_back(peek());
        bump();
      }
      any_digit = false;
      take_digits();
      if (!any_digit) return fail(NotationErrorCode::InvalidNumber, "expected digits in the exponent", start);
    }
    // Refuses `12abc` and `1.2.3` as a whole instead of ending the number early and leaving the
    // rest to confuse the caller.
    if (is_ident_continue(peek()) || peek() == '.') {
      return fail(NotationErrorCode::InvalidNumber, fmt::format("unexpected {} in a number", found()), here());
    }
    if (!is_float) {
      u64 magnitude = 0;
      for (const char d : digits) {
        const u64 digit = static_cast<u64>(d - '0');
        // Tests before multiplying, as the product could wrap. At 1844674407370955161 a further 5
        // gives exactly the largest 64-bit value and passes; a 6 lowers the bound by one and
        // fails.
        if (magnitude > (std::numeric_limits<u64>::max() - digit) / 10) return out_of_range(start);
        magnitude = magnitude * 10 + digit;
      }
      return make_integer(out, negative, magnitude, start);
    }
    const char* first = digits.data();
    const char* last = digits.data() + digits.size();
    f64 value = 0.0;
    const auto r64 = std::from_chars(first, last, value, std::chars_format::general);
    // `from_chars` reports too large and too small alike and leaves `value` unchanged, so the
    // digits decide between infinity and zero.
    if (r64.ec == std::errc::result_out_of_range) {
      value = float_overflows(digits) ? std::numeric_limits<f64>::infinity() : 0.0;
    } else if (r64.ec != std::errc() || r64.ptr != last) {
      return fail(NotationErrorCode::InvalidNumber, "malformed float", start);
    }
    f32 value32 = 0.0f;
    const auto r32 = std::from_chars(first, last, value32, std::chars_format::general);
    // The 32-bit value is parsed from the digits, since narrowing the 64-bit one would round
    // twice. Narrowing is the fallback when the digits do not fit: `1e-50` becomes zero.
    if (r32.ec != std::errc() || r32.ptr != last) value32 = static_cast<f32>(value);
    // The collected digits carry no sign, so it is applied here; `-0.0` thus stays a negative
    // zero.
    if (negative) {
      value = -value;
      value32 = -value32;
    }
    out = NotationValue::floating(value, value32);
    return true;
  }

  bool based_integer(NotationValue& out, bool negative, int base, NotationPosition start) {
    u64 magnitude = 0;
    bool any_digit = false;
    while (true) {
      const char c = peek();
      if (c == '_') {
        bump();
        continue;
      }
      const int digit = hex_value(c);
      // A digit too large for the base ends the loop and is then refused below: `0b12` stops at
      // the 2.
      if (digit < 0 || digit >= base) break;
      const u64 d = static_cast<u64>(digit);
      if (magnitude > (std::numeric_limits<u64>::max() - d) / static_cast<u64>(base)) return out_of_range(start);
      magnitude = magnitude * static_cast<u64>(base) + d;
      any_digit = true;
      bump();
    }
    if (!any_digit) {
      return fail(NotationErrorCode::InvalidNumber, fmt::format("expected base-{} digits", base), start);
    }
    if (is_ident_continue(peek()) || peek() == '.') {
      return fail(NotationErrorCode::InvalidNumber,
                  fmt::format("unexpected {} in a base-{} integer", found(), base), here());
    }
    return make_integer(out, negative, magnitude, start);
  }

  bool make_integer(NotationValue& out, bool negative, u64 magnitude, NotationPosition start) {
    // 2^63, the magnitude of the lowest signed value, one more than the highest positive one.
    constexpr u64 min_magnitude = static_cast<u64>(std::numeric_limits<i64>::max()) + 1;
    if (!negative) {
      out = NotationValue::integer(magnitude);
    } else if (magnitude <= min_magnitude) {
      // Negated while unsigned, where wrapping is defined: 5 becomes 2^64 - 5, which converts to
      // -5, and 2^63 maps to the lowest signed value. Negating that as a signed number would
      // overflow.
      out = NotationValue::integer(static_cast<i64>(0 - magnitude));
    } else {
      return out_of_range(start);
    }
    return true;
  }

  bool out_of_range(NotationPosition start) {
    return fail(NotationErrorCode::IntegerOutOfRange, "integer out of the 64-bit range", start);
  }

  std::string_view text_;
  usize nesting_limit_;
  // Byte offset into the text, while line and column count from 1.
  usize at_ = 0;
  u32 line_ = 1;
  u32 column_ = 1;
};

NotationPosition position_of(std::string_view text, usize offset) {
  NotationPosition position{offset, 1, 1};
  for (usize i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++position.line;
      position.column = 1;
    } else if ((static_cast<u8>(text[i]) & 0xC0) != 0x80) {
      ++position.column;
    }
  }
  return position;
}

}  // namespace notation_reader_detail

std::expected<NotationReadResult, NotationError> read_notation_prefix(std::string_view text,
                                                                      const NotationReadOptions& options) {
  namespace detail = notation_reader_detail;
  // Covers the whole text, even what follows the value, because the parser copies and decodes
  // bytes without handling bad ones.
  if (const usize bad = notation_utf8::first_invalid(text); bad != notation_utf8::kValid) {
    return std::unexpected(NotationError(NotationErrorCode::InvalidUtf8, "invalid UTF-8 in the text",
                                         detail::position_of(text, bad)));
  }
  // The caller may lower the nesting limit but not raise it above the maximum.
  detail::Parser parser(text, std::min(options.nesting_limit, kNotationMaxNestingLimit));
  NotationReadResult result;
  if (!parser.value(result.value, 0)) return std::unexpected(std::move(*parser.error));
  // Taken before trailing blanks are skipped below, so it does not depend on `require_end`.
  result.end = parser.here().offset;
  if (options.require_end) {
    if (!parser.skip_blank()) return std::unexpected(std::move(*parser.error));
    if (!parser.at_end()) {
      return std::unexpected(NotationError(NotationErrorCode::TrailingCharacters,
                                           fmt::format("only white space and comments may follow the value, found {}",
                                                       parser.found()),
                                           parser.here()));
    }
  }
  return result;
}

}  // namespace torvu
