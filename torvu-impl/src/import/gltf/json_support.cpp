#include "json_support.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>

#include "torvu-core/utf8.hpp"

namespace torvu::gltf::json_support {

namespace {

// Line and column (from 1) of the byte at `offset`.
JsonError json_error_at(std::string_view text, usize offset, std::string description) {
  JsonError error;
  error.description = std::move(description);
  error.line = 1;
  error.column = 1;
  offset = std::min(offset, text.size());
  for (usize i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++error.line;
      error.column = 1;
    } else {
      ++error.column;
    }
  }
  return error;
}

// The offset of the first bracket that opens level `max_depth + 1`, if any.
std::optional<usize> find_too_deep(std::string_view text, usize max_depth) {
  usize depth = 0;
  bool in_string = false;
  for (usize i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > max_depth) return i;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return std::nullopt;
}

// nlohmann's message without its "[json.exception...] parse error at line L, column C: " head.
std::string parse_error_description(std::string_view what) {
  const usize column = what.find("column ");
  if (column != std::string_view::npos) {
    const usize colon = what.find(": ", column);
    if (colon != std::string_view::npos) return std::string(what.substr(colon + 2));
  }
  const usize bracket = what.find("] ");
  if (bracket != std::string_view::npos) return std::string(what.substr(bracket + 2));
  return std::string(what);
}

}  // namespace

const JsonValue* JsonValue::find(std::string_view key) const {
  if (type_ != JsonType::Object) return nullptr;
  for (usize i = size_; i-- > 0;) {
    const JsonValue& name = items_[2 * i];
    // The first byte tells most names apart before the whole is compared.
    if (name.size_ == key.size() && (key.empty() || name.chars_[0] == key[0]) &&
        std::char_traits<char>::compare(name.chars_, key.data(), key.size()) == 0) {
      return &items_[2 * i + 1];
    }
  }
  return nullptr;
}

std::string_view JsonTree::source_of(const JsonValue& member_value) const {
  if (recorded_.empty()) return {};
  const char* name = (&member_value - 1)->chars_;
  const auto found = std::lower_bound(recorded_.begin(), recorded_.end(), name,
                                      [](const Recorded& r, const char* n) { return std::less<>{}(r.name, n); });
  if (found == recorded_.end() || found->name != name) return {};
  return found->text;
}

// One pass over the text with an explicit stack: the values of the open containers wait on
// `stack_` and move into the tree, next to each other, when their container closes. Any fault
// stops the pass; the caller asks nlohmann for the error text.
class JsonReader {
 public:
  JsonReader(std::string_view text, usize max_depth, std::string_view recorded)
      : begin_(text.data()),
        p_(text.data()),
        end_(text.data() + text.size()),
        max_depth_(max_depth),
        recorded_(recorded) {}

  bool read(JsonTree& tree);
  usize fault_offset() const { return static_cast<usize>(p_ - begin_); }
  bool too_large() const { return too_large_; }
  bool too_deep() const { return too_deep_; }

 private:
  struct Frame {
    JsonType type;
    usize start;  // in `stack_`
  };
  struct Pending {
    const char* name;
    const char* begin;
    usize depth;  // open containers around the value
  };

  void skip_blanks() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }
  bool literal(std::string_view word) {
    if (static_cast<usize>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
    p_ += word.size();
    return true;
  }
  // One well-formed UTF-8 sequence of two to four bytes at `p_` (its lead byte not ASCII).
  bool utf8_sequence() {
    const usize length = utf8::sequence_length(std::string_view(p_, static_cast<usize>(end_ - p_)), 0);
    p_ += length;
    return length != 0;
  }
  bool string(JsonTree& tree, JsonValue& out);
  bool escaped_string(JsonTree& tree, const char* start, JsonValue& out);
  bool number(JsonValue& out);
  bool close(JsonTree& tree);

  const char* begin_;
  const char* p_;
  const char* end_;
  usize max_depth_;
  std::string_view recorded_;
  bool too_large_ = false;
  bool too_deep_ = false;
  std::vector<JsonValue> stack_;
  std::vector<Frame> frames_;
  std::vector<Pending> pending_;
};

// Bytes a string may hold as they are: neither a quote, a backslash, a control character nor
// part of a multi-byte sequence (which is checked).
constexpr auto kPlainInString = [] {
  std::array<bool, 256> plain{};
  for (usize c = 0x20; c < 0x80; ++c) plain[c] = c != '"' && c != '\\';
  return plain;
}();

// 10^0 to 10^22: every one exact in a double.
constexpr auto kExactPowersOfTen = [] {
  std::array<f64, 23> powers{};
  f64 power = 1.0;
  for (f64& p : powers) {
    p = power;
    power *= 10.0;
  }
  return powers;
}();

// A string at `p_` (its opening quote); the characters stay in the text unless it has escapes.
bool JsonReader::string(JsonTree& tree, JsonValue& out) {
  const char* start = ++p_;
  while (p_ != end_) {
    // Plain characters in one test each.
    while (p_ != end_ && kPlainInString[static_cast<u8>(*p_)]) ++p_;
    if (p_ == end_) break;
    const u8 c = static_cast<u8>(*p_);
    if (c == '"') {
      if (static_cast<usize>(p_ - start) > std::numeric_limits<u32>::max()) {
        too_large_ = true;
        return false;
      }
      out.type_ = JsonType::String;
      out.chars_ = start;
      out.size_ = static_cast<u32>(p_ - start);
      ++p_;
      return true;
    }
    if (c == '\\') return escaped_string(tree, start, out);
    if (c < 0x20) return false;
    if (c < 0x80) {
      ++p_;
    } else if (!utf8_sequence()) {
      return false;
    }
  }
  return false;
}

bool JsonReader::escaped_string(JsonTree& tree, const char* start, JsonValue& out) {
  std::string text(start, p_);
  const auto hex4 = [&](u32& value) {
    if (end_ - p_ < 4) return false;
    value = 0;
    for (usize i = 0; i < 4; ++i) {
      const char h = p_[i];
      u32 digit = 0;
      if (h >= '0' && h <= '9') {
        digit = static_cast<u32>(h - '0');
      } else if (h >= 'a' && h <= 'f') {
        digit = static_cast<u32>(h - 'a' + 10);
      } else if (h >= 'A' && h <= 'F') {
        digit = static_cast<u32>(h - 'A' + 10);
      } else {
        return false;
      }
      value = value * 16 + digit;
    }
    p_ += 4;
    return true;
  };
  while (p_ != end_) {
    const u8 c = static_cast<u8>(*p_);
    if (c == '"') {
      ++p_;
      if (text.size() > std::numeric_limits<u32>::max()) {
        too_large_ = true;
        return false;
      }
      tree.unescaped_.push_back(std::move(text));
      out.type_ = JsonType::String;
      out.chars_ = tree.unescaped_.back().data();
      out.size_ = static_cast<u32>(tree.unescaped_.back().size());
      return true;
    }
    if (c < 0x20) return false;
    if (c >= 0x80) {
      const char* sequence = p_;
      if (!utf8_sequence()) return false;
      text.append(sequence, p_);
      continue;
    }
    if (c != '\\') {
      text += static_cast<char>(c);
      ++p_;
      continue;
    }
    if (++p_ == end_) return false;
    const char e = *p_++;
    switch (e) {
      case '"': text += '"'; break;
      case '\\': text += '\\'; break;
      case '/': text += '/'; break;
      case 'b': text += '\b'; break;
      case 'f': text += '\f'; break;
      case 'n': text += '\n'; break;
      case 'r': text += '\r'; break;
      case 't': text += '\t'; break;
      case 'u': {
        u32 code = 0;
        if (!hex4(code)) return false;
        if (code >= 0xDC00 && code <= 0xDFFF) return false;
        if (code >= 0xD800 && code <= 0xDBFF) {
          // A high surrogate needs its low half next.
          u32 second = 0;
          if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
          p_ += 2;
          if (!hex4(second) || second < 0xDC00 || second > 0xDFFF) return false;
          code = 0x10000 + ((code - 0xD800) << 10) + (second - 0xDC00);
        }
        utf8::append(text, static_cast<char32_t>(code));
        break;
      }
      default:
        return false;
    }
  }
  return false;
}

// A number at `p_`: integers that fit 64 bits as such (negative ones signed, "-0" too), every
// other one as the nearest double, as nlohmann reads them. One pass gathers the digits, which
// give most doubles directly: digits making an integer of at most 2^53 with a decimal exponent of at
// most 22 either way is one multiplication or division by an exact power of ten, which rounds
// once, to the double strtod gives.
bool JsonReader::number(JsonValue& out) {
  const char* start = p_;
  const auto digit = [&] { return p_ != end_ && *p_ >= '0' && *p_ <= '9'; };
  const bool negative = *p_ == '-';
  if (negative) ++p_;
  if (!digit()) return false;
  u64 digits = 0;  // wraps past 19 digits, which are then read again
  usize count = 0;
  if (*p_ == '0') {
    ++p_;
    count = 1;
  } else {
    for (; digit(); ++p_, ++count) digits = digits * 10 + static_cast<u64>(*p_ - '0');
  }
  const usize integer_digits = count;
  i64 exponent = 0;
  bool fraction = false;
  if (p_ != end_ && *p_ == '.') {
    ++p_;
    if (!digit()) return false;
    for (; digit(); ++p_, ++count, --exponent) digits = digits * 10 + static_cast<u64>(*p_ - '0');
    fraction = true;
  }
  if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
    ++p_;
    bool negative_exponent = false;
    if (p_ != end_ && (*p_ == '+' || *p_ == '-')) negative_exponent = *p_++ == '-';
    if (!digit()) return false;
    i64 written = 0;
    for (; digit(); ++p_) {
      if (written < 100000) written = written * 10 + (*p_ - '0');
    }
    exponent += negative_exponent ? -written : written;
    fraction = true;
  }
  if (!fraction && integer_digits >= 20) {
    // Twenty digits and more: 64 bits or not.
    digits = 0;
    for (const char* d = start + (negative ? 1 : 0); d != p_; ++d) {
      const u64 next = static_cast<u64>(*d - '0');
      if (digits > (std::numeric_limits<u64>::max() - next) / 10) {
        fraction = true;  // read as a double
        break;
      }
      digits = digits * 10 + next;
    }
  }
  if (!fraction) {
    if (!negative) {
      out.type_ = JsonType::Unsigned;
      out.unsigned_ = digits;
      return true;
    }
    if (digits <= static_cast<u64>(std::numeric_limits<i64>::max()) + 1) {
      out.type_ = JsonType::Signed;
      out.signed_ = static_cast<i64>(0 - digits);
      return true;
    }
  }
  out.type_ = JsonType::Float;
  if (count <= 19 && digits <= (u64{1} << 53) && exponent >= -22 && exponent <= 22) {
    f64 value = static_cast<f64>(digits);
    value = exponent < 0 ? value / kExactPowersOfTen[static_cast<usize>(-exponent)]
                         : value * kExactPowersOfTen[static_cast<usize>(exponent)];
    out.real_ = negative ? -value : value;
    return true;
  }
  const auto [end, error] = std::from_chars(start, p_, out.real_);
  if (error == std::errc::result_out_of_range) {
    // Beyond a double's range: what strtod makes of it. nlohmann keeps a zero and refuses an
    // infinity (a fault here, so that its text names the number).
    const std::string copy(start, p_);
    out.real_ = std::strtod(copy.c_str(), nullptr);
    return std::isfinite(out.real_);
  }
  return error == std::errc{} && end == p_;
}

bool JsonReader::close(JsonTree& tree) {
  const Frame frame = frames_.back();
  frames_.pop_back();
  const usize items = stack_.size() - frame.start;
  const usize count = frame.type == JsonType::Object ? items / 2 : items;
  if (count > std::numeric_limits<u32>::max()) {
    too_large_ = true;
    return false;
  }
  JsonValue container;
  container.type_ = frame.type;
  container.size_ = static_cast<u32>(count);
  container.first_ = tree.values_.size();
  tree.values_.insert(tree.values_.end(), stack_.begin() + static_cast<std::ptrdiff_t>(frame.start), stack_.end());
  stack_.resize(frame.start);
  stack_.push_back(container);
  ++p_;
  return true;
}

bool JsonReader::read(JsonTree& tree) {
  // A generated map has a value per 7.6 bytes of text: room for one per 4 bytes never moves the
  // tree of a glTF document while it grows, and pages not written to are never touched.
  tree.values_.reserve(static_cast<usize>(end_ - p_) / 4 + 1);
  stack_.reserve(256);
  enum class Next : u8 { Value, AfterValue, Name };
  Next next = Next::Value;
  while (true) {
    if (next == Next::Name) {
      skip_blanks();
      if (p_ == end_ || *p_ != '"') return false;
      JsonValue name;
      if (!string(tree, name)) return false;
      stack_.push_back(name);
      skip_blanks();
      if (p_ == end_ || *p_ != ':') return false;
      ++p_;
      skip_blanks();
      if (!recorded_.empty() && name.string() == recorded_) pending_.push_back({name.chars_, p_, frames_.size()});
      next = Next::Value;
      continue;
    }
    if (next == Next::Value) {
      skip_blanks();
      if (p_ == end_) return false;
      JsonValue value;
      switch (*p_) {
        case '{':
        case '[': {
          if (frames_.size() == max_depth_) {
            too_deep_ = true;
            return false;
          }
          const bool object = *p_ == '{';
          ++p_;
          skip_blanks();
          frames_.push_back({object ? JsonType::Object : JsonType::Array, stack_.size()});
          if (p_ != end_ && *p_ == (object ? '}' : ']')) {
            if (!close(tree)) return false;
            next = Next::AfterValue;
          } else {
            next = object ? Next::Name : Next::Value;
          }
          continue;
        }
        case '"':
          if (!string(tree, value)) return false;
          break;
        case 't':
          if (!literal("true")) return false;
          value.type_ = JsonType::Boolean;
          value.boolean_ = true;
          break;
        case 'f':
          if (!literal("false")) return false;
          value.type_ = JsonType::Boolean;
          break;
        case 'n':
          if (!literal("null")) return false;
          break;
        default:
          if (*p_ != '-' && (*p_ < '0' || *p_ > '9')) return false;
          if (!number(value)) return false;
          break;
      }
      stack_.push_back(value);
      next = Next::AfterValue;
      continue;
    }
    // After a value: its recorded text, then a separator, a closing bracket or the end.
    if (!pending_.empty() && pending_.back().depth == frames_.size()) {
      const Pending done = pending_.back();
      pending_.pop_back();
      tree.recorded_.push_back({done.name, std::string_view(done.begin, static_cast<usize>(p_ - done.begin))});
    }
    skip_blanks();
    if (frames_.empty()) break;
    if (p_ == end_) return false;
    const bool object = frames_.back().type == JsonType::Object;
    if (*p_ == ',') {
      ++p_;
      next = object ? Next::Name : Next::Value;
    } else if (*p_ == (object ? '}' : ']')) {
      if (!close(tree)) return false;
    } else {
      return false;
    }
  }
  if (p_ != end_) return false;
  tree.values_.push_back(stack_.back());
  // Every container's items are in place: from positions to addresses.
  JsonValue* values = tree.values_.data();
  for (JsonValue& value : tree.values_) {
    if (value.type_ == JsonType::Array || value.type_ == JsonType::Object) value.items_ = values + value.first_;
  }
  std::sort(tree.recorded_.begin(), tree.recorded_.end(),
            [](const JsonTree::Recorded& a, const JsonTree::Recorded& b) { return std::less<>{}(a.name, b.name); });
  return true;
}

std::expected<JsonTree, JsonError> read_json(std::string_view text, usize max_depth, std::string_view recorded) {
  JsonTree tree;
  JsonReader reader(text, max_depth, recorded);
  if (reader.read(tree)) return tree;
  // The first bracket too deep, where all before it was JSON: the one `parse_json` names.
  if (reader.too_deep()) {
    return std::unexpected(
        json_error_at(text, reader.fault_offset(), fmt::format("nesting deeper than {} levels", max_depth)));
  }
  if (reader.too_large()) {
    return std::unexpected(json_error_at(text, reader.fault_offset(),
                                         "a string, array or object holds 2^32 or more bytes or values"));
  }
  // The text is not JSON: nlohmann's description of the fault (or of a bracket too deep after
  // it), as every JSON error reads.
  auto checked = parse_json(text, max_depth);
  if (!checked) return std::unexpected(std::move(checked.error()));
  return std::unexpected(json_error_at(text, reader.fault_offset(), "the text could not be read"));
}

std::expected<nlohmann::json, JsonError> parse_json(std::string_view text, usize max_depth) {
  if (const auto deep = find_too_deep(text, max_depth)) {
    return std::unexpected(
        json_error_at(text, *deep, fmt::format("nesting deeper than {} levels", max_depth)));
  }
  try {
    return nlohmann::json::parse(text.begin(), text.end());
  } catch (const nlohmann::json::parse_error& e) {
    // `byte` counts from 1 and names the character the parser stopped at.
    const usize offset = e.byte > 0 ? e.byte - 1 : 0;
    return std::unexpected(json_error_at(text, offset, parse_error_description(e.what())));
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(JsonError{parse_error_description(e.what()), 0, 0});
  }
}

}  // namespace torvu::gltf::json_support
