/*
 * Reads and writes JSON through an in-memory Value tree, with a streaming Writer for output that
 * needs no tree. Text goes through a recursive-descent Parser into Values, which the typed read
 * functions then convert or reject with a described error. Writer and Value::dump share the same
 * number, string and separator helpers, so both produce the same formatting. Integers and floats
 * are kept apart throughout, and non-finite floats are written as null.
 */
#include "game/json.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "float_text.hpp"
#include "torvu-core/utf8.hpp"

namespace varlen::game::json {

// ---- Numbers and values --------------------------------------------------------------------------

f64 Number::as_f64() const {
  // The form decides which of the three stored numbers is meaningful. Integers beyond 2^53 may be
  // rounded by the conversion.
  switch (form) {
    case Form::Unsigned:
      return static_cast<f64>(unsigned_value);
    case Form::Negative:
      return static_cast<f64>(negative_value);
    default:
      return float_value;
  }
}

Value Value::boolean(bool b) {
  Value v;
  v.data_ = b;
  return v;
}
Value Value::unsigned_integer(u64 n) {
  Value v;
  v.data_ = Number{Number::Form::Unsigned, n, 0, 0.0};
  return v;
}
Value Value::signed_integer(i64 n) {
  // Non-negative input is stored in the Unsigned form, so an integer has one representation and
  // Negative really means below zero. read_unsigned relies on this when it refuses that form
  // outright.
  if (n >= 0) return unsigned_integer(static_cast<u64>(n));
  Value v;
  v.data_ = Number{Number::Form::Negative, 0, n, 0.0};
  return v;
}
Value Value::floating(f64 f) {
  // JSON has no notation for infinity or NaN. Both become null, which read_f32 turns into NaN, so
  // an infinity does not survive a round trip.
  if (!std::isfinite(f)) return null();
  Value v;
  v.data_ = Number{Number::Form::Float, 0, 0, f};
  return v;
}
Value Value::floating32(f32 f) {
  if (!std::isfinite(f)) return null();
  Value v;
  // Widening to f64 is exact, and the separate form remembers to print with f32 precision: 0.1f is
  // written as 0.1, not as 0.10000000149011612.
  v.data_ = Number{Number::Form::Float32, 0, 0, static_cast<f64>(f)};
  return v;
}
Value Value::string(std::string text) {
  Value v;
  v.data_ = std::move(text);
  return v;
}
Value Value::array(Array items) {
  Value v;
  v.data_ = std::move(items);
  return v;
}
Value Value::object(Object members) {
  Value v;
  v.data_ = std::move(members);
  return v;
}

// Linear search in which the first match wins; the parser keeps repeated keys, so later duplicates
// stay hidden from this lookup. The returned pointer refers into this value and lasts only as long
// as the member list is unchanged.
const Value* Value::find(std::string_view key) const {
  for (const Member& m : as_object())
    if (m.first == key) return &m.second;
  return nullptr;
}

namespace {

// Bytes that stand for themselves inside a JSON string.
bool plain_string_byte(unsigned char c) { return c >= 0x20 && c != '"' && c != '\\'; }

void append_quoted(std::string& out, std::string_view s) {
  out += '"';
  usize i = 0;
  while (i < s.size()) {
    // Runs of plain bytes go in one piece.
    usize run = i;
    while (run < s.size() && plain_string_byte(static_cast<unsigned char>(s[run]))) ++run;
    // The run may be empty, when two escaped bytes are adjacent. Bytes from 0x80 up count as
    // plain, so UTF-8 text is copied through unescaped.
    out.append(s.data() + i, run - i);
    if (run == s.size()) break;
    const unsigned char c = static_cast<unsigned char>(s[run]);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        out += fmt::format("\\u{:04x}", c);
    }
    i = run + 1;
  }
  out += '"';
}

void append_number(std::string& out, const Number& n) {
  // 64 bytes exceed the longest output here, about 24 characters for an f64, which is why the
  // conversion's error code is not looked at.
  char buffer[64];
  char* end = buffer;
  switch (n.form) {
    case Number::Form::Unsigned:
      end = std::to_chars(buffer, buffer + sizeof buffer, n.unsigned_value).ptr;
      break;
    case Number::Form::Negative:
      end = std::to_chars(buffer, buffer + sizeof buffer, n.negative_value).ptr;
      break;
    case Number::Form::Float:
      end = std::to_chars(buffer, buffer + sizeof buffer, n.float_value).ptr;
      break;
    case Number::Form::Float32:
      end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<f32>(n.float_value)).ptr;
      break;
  }
  const std::string_view text(buffer, static_cast<usize>(end - buffer));
  out += text;
  const bool is_float = n.form == Number::Form::Float || n.form == Number::Form::Float32;
  // The suffix keeps a float recognisable as one: 3.0f prints as 3 and becomes 3.0, so the parser
  // reads a float back. Text with a point or an exponent, such as 1e+22, needs none.
  if (is_float && text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

// What goes before an element of a list or object (`comma` for all but the first) and before a
// closing bracket: a comma, and when pretty-printing a line break and the indentation, appended
// in one piece.
void separator(std::string& out, bool comma, int indent, int level) {
  // The constant starts with comma and line break, followed by spaces. One append from offset 0 or
  // 1 thus covers both cases: at indent 2 and level 3 it copies 8 characters with the comma, 7
  // without.
  static constexpr std::string_view kBreak =
      ",\n                                                                                          "
      "                                      ";
  if (indent <= 0) {
    if (comma) out += ',';
    return;
  }
  const usize spaces = static_cast<usize>(indent * level);
  const usize start = comma ? 0 : 1;
  // Indentation deeper than the constant falls through to two appends, the break first and then
  // the spaces.
  if (spaces + 2 <= kBreak.size()) {
    out.append(kBreak.data() + start, 2 + spaces - start);
    return;
  }
  out.append(kBreak.data() + start, 2 - start);
  out.append(spaces, ' ');
}

}  // namespace

// `level` is the depth of this value. Its children are indented one level deeper and its closing
// bracket returns to `level`, so a list holding 1, dumped with indent 2, puts the 1 two spaces in
// and both brackets at the margin.
void Value::dump_to(std::string& out, int indent, int level) const {
  using namespace std::string_view_literals;
  switch (kind()) {
    case Kind::Null:
      out += "null"sv;
      break;
    case Kind::Bool:
      out += as_bool() ? "true"sv : "false"sv;
      break;
    case Kind::Number:
      append_number(out, as_number());
      break;
    case Kind::String:
      append_quoted(out, as_string());
      break;
    case Kind::Array: {
      const Array& items = as_array();
      out += '[';
      for (usize i = 0; i < items.size(); ++i) {
        separator(out, i > 0, indent, level + 1);
        items[i].dump_to(out, indent, level + 1);
      }
      // An empty container gets no line break and stays [] or {} even when pretty-printing.
      if (!items.empty()) separator(out, false, indent, level);
      out += ']';
      break;
    }
    case Kind::Object: {
      const Object& members = as_object();
      out += '{';
      for (usize i = 0; i < members.size(); ++i) {
        separator(out, i > 0, indent, level + 1);
        append_quoted(out, members[i].first);
        out += indent > 0 ? ": "sv : ":"sv;
        members[i].second.dump_to(out, indent, level + 1);
      }
      if (!members.empty()) separator(out, false, indent, level);
      out += '}';
      break;
    }
  }
}

std::string Value::dump(int indent) const {
  std::string out;
  dump_to(out, indent, 0);
  return out;
}

// Runs ahead of every value. After a key the separator is already written, so only the flag is
// cleared; at the top level nothing is needed; inside a list a comma goes before all but the first
// element.
void Writer::before_value() {
  if (after_key_) {
    after_key_ = false;
  } else if (level_ > 0) {
    separator(out_, !empty_, indent_, level_);
  }
  empty_ = false;
}

// The level drops first so that the bracket lines up with the line that opened the container. One
// empty_ flag serves all levels: open sets it, and after a close the parent certainly holds an
// element, so it becomes false. Nothing checks that begin and end calls match.
void Writer::close(char bracket) {
  --level_;
  if (!empty_) separator(out_, false, indent_, level_);
  out_ += bracket;
  empty_ = false;
}

void Writer::null() {
  before_value();
  out_ += "null";
}
void Writer::boolean(bool b) {
  before_value();
  out_ += b ? std::string_view("true") : std::string_view("false");
}
void Writer::unsigned_integer(u64 v) {
  before_value();
  append_number(out_, Number{Number::Form::Unsigned, v, 0, 0.0});
}
void Writer::floating32(f32 v) {
  // null() does its own before_value, so this test must come first or the separator would be
  // written twice.
  if (!std::isfinite(v)) return null();
  before_value();
  append_number(out_, Number{Number::Form::Float32, 0, 0, static_cast<f64>(v)});
}
void Writer::string(std::string_view text) {
  before_value();
  append_quoted(out_, text);
}
void Writer::value(const Value& v) {
  before_value();
  // Passing the current level makes a nested tree indent as if it had been streamed.
  v.dump_to(out_, indent_, level_);
}
void Writer::open(char bracket) {
  // The separator belongs to the enclosing container, so it is written before the level rises.
  before_value();
  out_ += bracket;
  ++level_;
  empty_ = true;
}
void Writer::begin_array() { open('['); }
void Writer::end_array() { close(']'); }
void Writer::begin_object() { open('{'); }
// Takes over the separator for the pair and leaves after_key_ set, so exactly one value or
// container has to follow before the next key or the closing bracket.
void Writer::key(std::string_view key) {
  separator(out_, !empty_, indent_, level_);
  empty_ = false;
  append_quoted(out_, key);
  out_ += indent_ > 0 ? std::string_view(": ") : std::string_view(":");
  after_key_ = true;
}
void Writer::end_object() { close('}'); }

// Supplies the "got" part of the type and value errors. Scalars show their content, strings quoted
// and escaped, while containers are named only by kind.
std::string Value::describe() const {
  switch (kind()) {
    case Kind::Null:
      return "null";
    case Kind::Bool:
      return fmt::format("boolean `{}`", as_bool());
    case Kind::Number: {
      const Number& n = as_number();
      if (n.form == Number::Form::Unsigned) return fmt::format("integer `{}`", n.unsigned_value);
      if (n.form == Number::Form::Negative) return fmt::format("integer `{}`", n.negative_value);
      return fmt::format("floating point `{}`", text::debug(n.float_value));
    }
    case Kind::String: {
      std::string s = "string ";
      append_quoted(s, as_string());
      return s;
    }
    case Kind::Array:
      return "sequence";
    case Kind::Object:
      return "map";
  }
  return "value";
}

// ---- Reading -----------------------------------------------------------------------------------

namespace {

// Each parse method starts at pos_, moves it past what it consumed and returns false once error_
// is set. A failure is passed straight up without backtracking, so one Parser handles one
// document.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  std::expected<Value, Error> parse_document() {
    skip_space();
    Value value;
    // Depth 0 means outside any container; the array and object cases add one before they recurse.
    if (!parse_value(value, 0)) return std::unexpected(std::move(error_));
    skip_space();
    if (pos_ < text_.size()) {
      fail("trailing characters");
      return std::unexpected(std::move(error_));
    }
    return value;
  }

 private:
  bool fail(std::string_view what) {
    // Line and column of the offending character, both from 1.
    usize line = 1, column = 1;
    for (usize i = 0; i < pos_ && i < text_.size(); ++i) {
      if (text_[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    error_ = Error{fmt::format("{} at line {} column {}", what, line, column)};
    return false;
  }

  void skip_space() {
    while (pos_ < text_.size() &&
           (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r'))
      ++pos_;
  }

  bool literal(std::string_view word) {
    // A mismatch leaves pos_ at the first letter, which is where the error then points. Extra
    // letters, as in nullx, are caught by whoever looks at the next character.
    if (text_.substr(pos_, word.size()) != word) return fail("expected value");
    pos_ += word.size();
    return true;
  }

  bool parse_value(Value& out, usize depth) {
    if (pos_ >= text_.size()) return fail("EOF while parsing a value");
    switch (text_[pos_]) {
      case 'n':
        if (!literal("null")) return false;
        out = Value::null();
        return true;
      case 't':
        if (!literal("true")) return false;
        out = Value::boolean(true);
        return true;
      case 'f':
        if (!literal("false")) return false;
        out = Value::boolean(false);
        return true;
      case '"': {
        std::string s;
        if (!parse_string(s)) return false;
        out = Value::string(std::move(s));
        return true;
      }
      case '[':
        return parse_array(out, depth + 1);
      case '{':
        return parse_object(out, depth + 1);
      default:
        // Any character that starts no other value also ends up here, and parse_number reports it
        // as "expected value".
        return parse_number(out);
    }
  }

  // The elements of a container go on a stack shared by every open container and are moved
  // into a vector of the exact size when it closes: one allocation per container, not a growth
  // sequence.
  template <class Element>
  static std::vector<Element> take_from(std::vector<Element>& stack, usize base) {
    // For [1,[2,3]] the inner list opens with base 1, above the outer 1. On closing it takes 2 and
    // 3 and shrinks the stack to one item, after which the outer loop pushes the finished inner
    // list.
    std::vector<Element> elements(std::make_move_iterator(stack.begin() + static_cast<std::ptrdiff_t>(base)),
                                  std::make_move_iterator(stack.end()));
    stack.resize(base);
    return elements;
  }

  bool parse_array(Value& out, usize depth) {
    // Bounds the C++ call stack against deeply nested input: kMaxDepth open containers are
    // accepted, one more is refused.
    if (depth > kMaxDepth) return fail("recursion limit exceeded");
    ++pos_;
    skip_space();
    // The empty list is settled here, so a bracket inside the loop is accepted only after an
    // element. That makes [1,] fail with "expected value".
    if (pos_ < text_.size() && text_[pos_] == ']') {
      ++pos_;
      out = Value::array({});
      return true;
    }
    const usize base = items_.size();
    for (;;) {
      skip_space();
      Value item;
      if (!parse_value(item, depth)) return false;
      items_.push_back(std::move(item));
      skip_space();
      if (pos_ >= text_.size()) return fail("EOF while parsing a list");
      if (text_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (text_[pos_] == ']') {
        ++pos_;
        out = Value::array(take_from(items_, base));
        return true;
      }
      return fail("expected `,` or `]`");
    }
  }

  bool parse_object(Value& out, usize depth) {
    if (depth > kMaxDepth) return fail("recursion limit exceeded");
    ++pos_;
    skip_space();
    if (pos_ < text_.size() && text_[pos_] == '}') {
      ++pos_;
      out = Value::object({});
      return true;
    }
    // An index, not an iterator, because nested objects push onto the same vector and may
    // reallocate it.
    const usize base = members_.size();
    for (;;) {
      skip_space();
      if (pos_ >= text_.size()) return fail("EOF while parsing an object");
      // Also what rejects a trailing comma: after {"a":1, a closing brace is not a quote.
      if (text_[pos_] != '"') return fail("key must be a string");
      std::string key;
      if (!parse_string(key)) return false;
      skip_space();
      if (pos_ >= text_.size()) return fail("EOF while parsing an object");
      if (text_[pos_] != ':') return fail("expected `:`");
      ++pos_;
      skip_space();
      Value value;
      if (!parse_value(value, depth)) return false;
      // Members keep their order in the text, and repeated keys are stored without an error.
      members_.emplace_back(std::move(key), std::move(value));
      skip_space();
      if (pos_ >= text_.size()) return fail("EOF while parsing an object");
      if (text_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (text_[pos_] == '}') {
        ++pos_;
        out = Value::object(take_from(members_, base));
        return true;
      }
      return fail("expected `,` or `}`");
    }
  }

  bool hex4(u32& out) {
    // pos_ is just past the u of the escape. Checking the length once lets the loop read four
    // characters without further tests.
    if (pos_ + 4 > text_.size()) return fail("EOF while parsing a string");
    out = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[pos_++];
      u32 d = 0;
      if (c >= '0' && c <= '9') {
        d = static_cast<u32>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        d = static_cast<u32>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        d = static_cast<u32>(c - 'A' + 10);
      } else {
        return fail("invalid escape");
      }
      // Each digit shifts the earlier ones up by four bits: 00e9 runs through 0, 0, 14 to 233.
      out = out * 16 + d;
    }
    return true;
  }

  // The caller must have seen the opening quote at pos_. Text is appended to `out`, which may hold
  // a partial string after a failure.
  bool parse_string(std::string& out) {
    ++pos_;  // the opening quote
    for (;;) {
      if (pos_ >= text_.size()) return fail("EOF while parsing a string");
      const unsigned char c = static_cast<unsigned char>(text_[pos_]);
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (c < 0x20) return fail("control character (\\u0000-\\u001F) found while parsing a string");
      if (c == '\\') {
        ++pos_;
        if (pos_ >= text_.size()) return fail("EOF while parsing a string");
        const char e = text_[pos_++];
        switch (e) {
          case '"':
            out += '"';
            break;
          case '\\':
            out += '\\';
            break;
          case '/':
            out += '/';
            break;
          case 'b':
            out += '\b';
            break;
          case 'f':
            out += '\f';
            break;
          case 'n':
            out += '\n';
            break;
          case 'r':
            out += '\r';
            break;
          case 't':
            out += '\t';
            break;
          case 'u': {
            u32 unit = 0;
            if (!hex4(unit)) return false;
            // Code points above FFFF arrive as two escapes, leading half first, so a trailing half
            // on its own is an error.
            if (unit >= 0xDC00 && unit <= 0xDFFF) return fail("lone trailing surrogate in hex escape");
            if (unit >= 0xD800 && unit <= 0xDBFF) {
              if (text_.substr(pos_, 2) != "\\u") return fail("unexpected end of hex escape");
              pos_ += 2;
              u32 low = 0;
              if (!hex4(low)) return false;
              if (low < 0xDC00 || low > 0xDFFF) return fail("lone leading surrogate in hex escape");
              // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
              unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            }
            torvu::utf8::append(out, static_cast<char32_t>(unit));
            break;
          }
          default:
            return fail("invalid escape");
        }
        continue;
      }
      if (c < 0x80) {
        // A run of plain ASCII in one piece.
        const usize start = pos_;
        // The byte at pos_ has passed the same tests above, so the run is at least one byte long
        // and the outer loop moves on.
        while (pos_ < text_.size()) {
          const unsigned char b = static_cast<unsigned char>(text_[pos_]);
          if (b >= 0x80 || b < 0x20 || b == '"' || b == '\\') break;
          ++pos_;
        }
        out.append(text_.data() + start, pos_ - start);
        continue;
      }
      // Multi-byte characters are checked one at a time and copied unchanged; a length of 0 is
      // treated as malformed text.
      const usize length = torvu::utf8::sequence_length(text_, pos_);
      if (length == 0) return fail("invalid unicode code point");
      out.append(text_.substr(pos_, length));
      pos_ += length;
    }
  }

  bool parse_number(Value& out) {
    const usize start = pos_;
    const bool negative = text_[pos_] == '-';
    if (negative) ++pos_;
    auto digits = [&] {
      const usize from = pos_;
      while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
      return pos_ - from;
    };
    const usize int_start = pos_;
    const usize int_digits = digits();
    if (int_digits == 0) return fail(negative ? "invalid number" : "expected value");
    // A leading zero is allowed only alone: 0 and 0.5 pass, 01 and -01 do not.
    if (int_digits > 1 && text_[int_start] == '0') return fail("invalid number");
    bool is_float = false;
    usize fraction_digits = 0;
    if (pos_ < text_.size() && text_[pos_] == '.') {
      ++pos_;
      fraction_digits = digits();
      // A point needs digits on both sides, so 1. is refused here and .5 by the integer check
      // above.
      if (fraction_digits == 0) return fail("invalid number");
      is_float = true;
    }
    bool exponent = false;
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
      if (digits() == 0) return fail("invalid number");
      is_float = true;
      exponent = true;
    }
    const std::string_view token = text_.substr(start, pos_ - start);
    // Up to 18 digits cannot overflow: summed here, the common case of small counts and ids.
    if (!is_float && int_digits <= 18) {
      u64 v = 0;
      for (usize i = int_start; i < int_start + int_digits; ++i)
        v = v * 10 + static_cast<u64>(text_[i] - '0');
      // -0 comes out as the unsigned integer 0, while -0.0 takes the float path and keeps its
      // sign.
      out = negative ? Value::signed_integer(-static_cast<i64>(v)) : Value::unsigned_integer(v);
      return true;
    }
    // From 19 digits on the range has to be checked. 18446744073709551615 still fits u64; one more
    // does not, and falls through to the float conversion at the end.
    if (!is_float) {
      if (!negative) {
        u64 v = 0;
        const auto r = std::from_chars(token.data(), token.data() + token.size(), v);
        if (r.ec == std::errc()) {
          out = Value::unsigned_integer(v);
          return true;
        }
      } else {
        i64 v = 0;
        const auto r = std::from_chars(token.data(), token.data() + token.size(), v);
        if (r.ec == std::errc()) {
          out = Value::signed_integer(v);
          return true;
        }
      }
    }
    // A decimal of at most 15 digits without exponent, as the writer's floats are: the digits and
    // the power of ten are exact doubles, so their one correctly rounded quotient is the value
    // the full conversion gives.
    if (is_float && !exponent && int_digits + fraction_digits <= 15) {
      static constexpr f64 kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
      u64 m = 0;
      for (usize i = int_start; i < int_start + int_digits; ++i)
        m = m * 10 + static_cast<u64>(text_[i] - '0');
      // The extra 1 skips the point. 12.375 gives m = 12375 with three fraction digits, and 12375
      // / 1e3 is the result.
      for (usize i = int_start + int_digits + 1; i < pos_; ++i) m = m * 10 + static_cast<u64>(text_[i] - '0');
      const f64 magnitude = static_cast<f64>(m) / kPowers[fraction_digits];
      out = Value::floating(negative ? -magnitude : magnitude);
      return true;
    }
    // Floats, and integers too large for 64 bits.
    f64 f = 0.0;
    const auto r = std::from_chars(token.data(), token.data() + token.size(), f);
    if (r.ec != std::errc() || !std::isfinite(f)) {
      // Going back to the first character makes the error point at the number, not behind it.
      // 1e999 ends up here.
      pos_ = start;
      return fail("number out of range");
    }
    out = Value::floating(f);
    return true;
  }

  std::string_view text_;
  usize pos_ = 0;
  Error error_;
  // Shared stacks of finished elements whose containers are still open; each container owns the
  // part from its own base upward.
  std::vector<Value> items_;
  std::vector<Member> members_;
};

}  // namespace

// The parser only views the text, which has to stay alive during the call; strings in the result
// are copies.
std::expected<Value, Error> parse(std::string_view text) { return Parser(text).parse_document(); }

// ---- Typed reads ---------------------------------------------------------------------------------

Error invalid_type(const Value& value, std::string_view expected) {
  // For a value of the wrong kind; invalid_value is for the right kind with an unacceptable
  // content.
  return Error{fmt::format("invalid type: {}, expected {}", value.describe(), expected)};
}
Error invalid_value(const Value& value, std::string_view expected) {
  return Error{fmt::format("invalid value: {}, expected {}", value.describe(), expected)};
}
Error invalid_length(usize length, std::string_view expected) {
  return Error{fmt::format("invalid length {}, expected {}", length, expected)};
}
Error missing_field(std::string_view field) { return Error{fmt::format("missing field `{}`", field)}; }
Error duplicate_field(std::string_view field) { return Error{fmt::format("duplicate field `{}`", field)}; }
Error unknown_variant(std::string_view variant, std::string_view expected_list) {
  return Error{fmt::format("unknown variant `{}`, expected one of {}", variant, expected_list)};
}

namespace {

template <class T>
std::expected<T, Error> read_unsigned(const Value& value, std::string_view name) {
  if (value.kind() != Value::Kind::Number || !value.as_number().is_integer())
    return std::unexpected(invalid_type(value, name));
  const Number& n = value.as_number();
  // The form is tested before the range because a Negative number has unsigned_value 0, which
  // would pass as zero. For a u8, 300 fails the second test and reports an invalid value.
  if (n.form == Number::Form::Negative || n.unsigned_value > std::numeric_limits<T>::max())
    return std::unexpected(invalid_value(value, name));
  return static_cast<T>(n.unsigned_value);
}

}  // namespace

std::expected<u8, Error> read_u8(const Value& value) { return read_unsigned<u8>(value, "u8"); }
std::expected<u32, Error> read_u32(const Value& value) { return read_unsigned<u32>(value, "u32"); }

// Null stands for a value that was not finite when it was written (the writer's only choice).
std::expected<f32, Error> read_f32(const Value& value) {
  if (value.is_null()) return std::numeric_limits<f32>::quiet_NaN();
  if (value.kind() != Value::Kind::Number) return std::unexpected(invalid_type(value, "f32"));
  // Integers are accepted too, so a plain 3 reads as 3.0f.
  return static_cast<f32>(value.as_number().as_f64());
}

std::expected<bool, Error> read_bool(const Value& value) {
  // There is no coercion: 0, 1 and the string "true" are refused.
  if (value.kind() != Value::Kind::Bool) return std::unexpected(invalid_type(value, "a boolean"));
  return value.as_bool();
}

std::expected<std::string, Error> read_string(const Value& value) {
  if (value.kind() != Value::Kind::String) return std::unexpected(invalid_type(value, "a string"));
  return value.as_string();
}

}  // namespace varlen::game::json
