/*
 * Turns a value tree into notation text, either compact or with one item per line, and supplies
 * the quoting and name checks that other code uses. `Writer` walks the tree recursively and
 * appends to a single string, passing the indentation level and the nesting depth down as
 * arguments. The first error ends the walk and is handed up unchanged, and `write_notation_value`
 * then returns it in place of the partial text. Strings and characters share one escape routine,
 * so both follow the same rules.
 */
#include "torvu-core/notation/writer.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "notation/utf8.hpp"
#include "torvu-core/decimal_text.hpp"
#include "torvu-core/notation/reader.hpp"

namespace torvu {

namespace notation_writer_detail {

// Words with a meaning of their own in the notation. A type or variant called `None` would look
// just like the empty option, so `check_name` refuses them.
constexpr std::string_view kKeywords[] = {"true", "false", "None", "Some", "inf", "NaN"};

bool is_keyword(std::string_view name) {
  return std::find(std::begin(kKeywords), std::end(kKeywords), name) != std::end(kKeywords);
}

void append_hex_escape(std::string& out, char32_t code_point) {
  fmt::format_to(std::back_inserter(out), "\\u{{{:x}}}", static_cast<u32>(code_point));
}

// One character of a quoted literal; `quote` is the delimiter of the literal.
void append_escaped(std::string& out, char32_t cp, bool escape_all, char quote) {
  // Without full escaping, just the delimiter and the backslash are escaped. Everything else, line
  // breaks included, goes into the literal as it is.
  if (!escape_all) {
    if (cp == static_cast<char32_t>(quote) || cp == U'\\') out.push_back('\\');
    notation_utf8::append(out, cp);
    return;
  }
  switch (cp) {
    case U'\0': out += "\\0"; return;
    case U'\t': out += "\\t"; return;
    case U'\n': out += "\\n"; return;
    case U'\r': out += "\\r"; return;
    // With full escaping both kinds of quote get a backslash, whichever one delimits the literal.
    case U'"': out += "\\\""; return;
    case U'\'': out += "\\'"; return;
    case U'\\': out += "\\\\"; return;
    default: break;
  }
  if (notation_utf8::needs_unicode_escape(cp)) {
    append_hex_escape(out, cp);
  } else {
    notation_utf8::append(out, cp);
  }
}

// Appends the literal, or leaves `out` as it was and gives the offset of the first byte that
// is not UTF-8.
std::optional<usize> append_string_literal(std::string& out, std::string_view text, bool escape_all) {
  // Remembered so that a bad byte further on can undo the opening quote and all that followed it.
  const usize start = out.size();
  out.push_back('"');
  usize at = 0;
  while (at < text.size()) {
    // Bytes from 0x80 up fail the range test below whether `char` is signed or not, so they reach
    // the decoder.
    const char c = text[at];
    // Printable ASCII other than the quotes and the backslash goes through as a run.
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\'' && c != '\\') {
      usize run = at + 1;
      while (run < text.size() && text[run] >= 0x20 && text[run] < 0x7F && text[run] != '"' &&
             text[run] != '\'' && text[run] != '\\') {
        ++run;
      }
      out.append(text.substr(at, run - at));
      at = run;
      continue;
    }
    char32_t cp = 0;
    const usize length = notation_utf8::decode(text, at, cp);
    // A length of zero marks invalid UTF-8. It has to be caught here, as adding it to `at` would
    // loop forever.
    if (length == 0) {
      out.resize(start);
      return at;
    }
    append_escaped(out, cp, escape_all, '"');
    at += length;
  }
  out.push_back('"');
  return std::nullopt;
}

void append_float(std::string& out, const NotationValue& value) {
  // Shortest digits at the value's own width, laid out without an exponent:
  // 340282350000000000000000000000000000000.0 rather than the exact 340282346638528859811704183484516925440.0.
  if (value.float_width() == NotationFloatWidth::F32) {
    decimal_text::append_with_fraction(out, value.float_value32());
  } else {
    decimal_text::append_with_fraction(out, value.float_value());
  }
}

// Holds the output and the settings for one walk. The configuration is kept by reference and must
// outlive the writer. After an error `out` holds unfinished text and should be dropped.
class Writer {
 public:
  explicit Writer(const PrettyConfig& config)
      : config_(config), depth_limit_(std::min(config.depth_limit, kNotationMaxNestingLimit)) {}

  // `level` counts indentation and `depth` counts nesting. They differ because `Some(...)` and
  // tuples stay on one line: they raise the depth but pass the level on unchanged.
  std::optional<NotationError> write(const NotationValue& v, usize level, usize depth) {
    switch (v.kind()) {
      case NotationKind::Unit:
        // The name is already in `out` when it is checked. That does no harm, since a failed check
        // discards the whole text.
        if (const auto name = written_name(v)) return check_name(*name);
        out += "()";
        return std::nullopt;
      case NotationKind::Bool:
        out += *v.as_bool() ? "true" : "false";
        return std::nullopt;
      case NotationKind::Integer:
        if (v.integer_negative() && v.integer_magnitude() != 0) out.push_back('-');
        fmt::format_to(std::back_inserter(out), "{}", v.integer_magnitude());
        return std::nullopt;
      case NotationKind::Float:
        append_float(out, v);
        return std::nullopt;
      case NotationKind::Char: {
        const char32_t cp = *v.as_char();
        // Checked before anything is appended, because a character value can be built from any
        // number.
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
          return NotationError(NotationErrorCode::InvalidText,
                               fmt::format("{:#x} is not a Unicode character", static_cast<u32>(cp)));
        }
        out.push_back('\'');
        append_escaped(out, cp, config_.escape_strings, '\'');
        out.push_back('\'');
        return std::nullopt;
      }
      case NotationKind::String:
        if (const auto bad = append_string_literal(out, *v.as_string(), config_.escape_strings)) {
          return NotationError(NotationErrorCode::InvalidText,
                               fmt::format("text contains invalid UTF-8 at byte {}", *bad));
        }
        return std::nullopt;
      case NotationKind::Option:
        if (const NotationValue* inner = v.option_value()) {
          // Containers are the ones that count against the limit. With a limit of 2,
          // `Some(Some(1))` passes: the options sit at depths 0 and 1, and the integer at depth 2
          // is not tested. With a limit of 1 the inner option fails.
          if (auto e = enter(depth)) return e;
          out += "Some(";
          if (auto e = write(*inner, level, depth + 1)) return e;
          out.push_back(')');
        } else {
          out += "None";
        }
        return std::nullopt;
      case NotationKind::List:
        return write_block(v, '[', ']', level, depth);
      case NotationKind::Map:
        return write_block(v, '{', '}', level, depth);
      case NotationKind::Record: {
        if (const auto name = written_name(v)) {
          if (auto e = check_name(*name)) return e;
        }
        return write_block(v, '(', ')', level, depth);
      }
      case NotationKind::Tuple: {
        if (const auto name = written_name(v)) {
          if (auto e = check_name(*name)) return e;
        }
        if (auto e = enter(depth)) return e;
        out.push_back('(');
        bool first = true;
        for (const NotationValue& item : v.items()) {
          if (!first) out += config_.compact ? "," : ", ";
          first = false;
          if (auto e = write(item, level, depth + 1)) return e;
        }
        out.push_back(')');
        return std::nullopt;
      }
    }
    return std::nullopt;
  }

  std::string out;

 private:
  // The name to write before a unit, tuple or record, appended to `out` already; nothing
  // when the value is written without one.
  std::optional<std::string_view> written_name(const NotationValue& v) {
    const std::string& name = v.name();
    if (name.empty()) return std::nullopt;
    // Type names can be left out by configuration. Variant names are written regardless, since
    // they carry the value itself.
    if (v.name_role() == NotationNameRole::Type && !config_.struct_names) return std::nullopt;
    out += name;
    return std::string_view(name);
  }

  static std::optional<NotationError> check_name(std::string_view name) {
    if (is_notation_identifier(name) && !is_keyword(name)) return std::nullopt;
    return NotationError(NotationErrorCode::InvalidName,
                         fmt::format("{} cannot be written as a name", notation_quoted(name)));
  }

  // Bounds the recursion, and with it the stack use. The limit is the configured one, capped by
  // the constructor at the notation's own maximum.
  std::optional<NotationError> enter(usize depth) const {
    if (depth < depth_limit_) return std::nullopt;
    return NotationError(NotationErrorCode::NestingTooDeep,
                         fmt::format("value nested deeper than {} levels", depth_limit_));
  }

  void line_break(usize level) {
    out += config_.new_line;
    for (usize i = 0; i < level; ++i) out += config_.indentor;
  }

  // Lists, maps and records: one item per line in the pretty layout.
  std::optional<NotationError> write_block(const NotationValue& v, char open, char close, usize level,
                                           usize depth) {
    // The compact layout gives `[1,2]`. The pretty one puts each item on its own line, one level
    // deeper, with a comma after every item including the last.
    if (auto e = enter(depth)) return e;
    out.push_back(open);
    const usize count = v.size();
    for (usize i = 0; i < count; ++i) {
      if (config_.compact) {
        if (i != 0) out.push_back(',');
      } else {
        line_break(level + 1);
      }
      if (v.is(NotationKind::Record)) {
        const std::string& field = v.field_name(i);
        // Checked before it is appended, and against the identifier rule alone: the keyword list
        // is not applied to field names.
        if (!is_notation_identifier(field)) {
          return NotationError(NotationErrorCode::InvalidName,
                               fmt::format("{} cannot be written as a field name", notation_quoted(field)));
        }
        out += field;
        out.push_back(':');
        out += config_.separator;
        if (auto e = write(v.field_value(i), level + 1, depth + 1)) return e;
      } else if (v.is(NotationKind::Map)) {
        if (auto e = write(v.key(i), level + 1, depth + 1)) return e;
        out.push_back(':');
        out += config_.separator;
        if (auto e = write(v.value(i), level + 1, depth + 1)) return e;
      } else {
        if (auto e = write(v.items()[i], level + 1, depth + 1)) return e;
      }
      if (!config_.compact) out.push_back(',');
    }
    // Puts the closing bracket on a line of its own at the outer level. An empty block skips this
    // and stays together, as in `[]`.
    if (!config_.compact && count != 0) line_break(level);
    out.push_back(close);
    return std::nullopt;
  }

  const PrettyConfig& config_;
  usize depth_limit_;
};

}  // namespace notation_writer_detail

// Clearing the strings is not enough by itself: the flag is what removes the trailing commas, the
// line breaks and the space between tuple items. The other settings keep their defaults.
PrettyConfig PrettyConfig::compact_form() {
  PrettyConfig config;
  config.new_line.clear();
  config.indentor.clear();
  config.separator.clear();
  config.compact = true;
  return config;
}

std::expected<std::string, NotationError> write_notation_value(const NotationValue& value,
                                                               const PrettyConfig& config) {
  notation_writer_detail::Writer writer(config);
  if (auto error = writer.write(value, 0, 0)) return std::unexpected(std::move(*error));
  // The explicit move avoids a copy, since a member of a local object is not moved from on return
  // by default.
  return std::move(writer.out);
}

// Appends with full escaping whatever the configuration of a writer may be. On failure `out` is as
// it was before the call.
std::expected<void, NotationError> append_notation_string(std::string& out, std::string_view text) {
  if (const auto bad = notation_writer_detail::append_string_literal(out, text, true)) {
    return std::unexpected(NotationError(NotationErrorCode::InvalidText,
                                         fmt::format("text contains invalid UTF-8 at byte {}", *bad)));
  }
  return {};
}

// Quotes text for messages, so it must cope with any bytes and has no error to return. A byte that
// does not decode is shown as \x and two hex digits, and decoding resumes at the next byte: a lone
// 0xFF becomes \xff.
std::string notation_quoted(std::string_view text) {
  std::string out;
  out.push_back('"');
  usize at = 0;
  while (at < text.size()) {
    char32_t cp = 0;
    const usize length = notation_utf8::decode(text, at, cp);
    if (length == 0) {
      // The cast keeps a byte above 0x7F from being formatted as a negative number where `char` is
      // signed.
      fmt::format_to(std::back_inserter(out), "\\x{:02x}", static_cast<u8>(text[at]));
      ++at;
      continue;
    }
    // Messages keep single quotes as they are; they need no escape between double quotes.
    if (cp == U'\'') {
      out.push_back('\'');
    } else {
      notation_writer_detail::append_escaped(out, cp, true, '"');
    }
    at += length;
  }
  out.push_back('"');
  return out;
}

// Accepts ASCII letters, digits and underscores, with no digit in front: `a1` passes and `1a` does
// not. Keywords pass as well, so callers that must refuse them test for that separately.
bool is_notation_identifier(std::string_view name) {
  // Must come first, since `front()` and `begin() + 1` need at least one character.
  if (name.empty()) return false;
  const auto start = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (!start(name.front())) return false;
  return std::all_of(name.begin() + 1, name.end(), [&](char c) { return start(c) || (c >= '0' && c <= '9'); });
}

}  // namespace torvu
