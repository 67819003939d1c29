/*
 * Builds readable text for reflected values: quoted strings and characters, floats, structs,
 * tuples, lists and maps. Callers format the inner values first and pass them in as finished
 * strings; the functions here only join and indent them. Nesting therefore works from the inside
 * out, each level moving the lines of its inner text four spaces in.
 */
#include "torvu-core/reflect/debug_text.hpp"

#include "torvu-core/utf8.hpp"
#include "visitor/visit_text.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>

namespace torvu::debug_text {
namespace debug_text_cpp {

// Every line after the first moves one level in.
std::string indented_lines(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (const char c : text) {
    out += c;
    if (c == '\n') out += "    ";
  }
  return out;
}

void append_escaped(std::string& out, char c, char quote) {
  switch (c) {
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\0':
      out += "\\0";
      return;
    case '\\':
      out += "\\\\";
      return;
    default:
      break;
  }
  if (c == quote) {
    out += '\\';
    out += c;
  } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
    out += fmt::format("\\u{{{:x}}}", static_cast<unsigned>(static_cast<unsigned char>(c)));
  } else {
    out += c;
  }
}

// Items a and b between brackets give "[a, b]". In the alternate form each goes on a line of its
// own and ends with a comma, the last one too.
template <class Items, class Emit>
std::string delimited(std::string_view open, std::string_view close, const Items& items, bool alternate,
                      Emit emit) {
  std::string out(open);
  bool first = true;
  for (const auto& item : items) {
    if (alternate) {
      out += "\n    ";
      out += indented_lines(emit(item));
      out += ',';
    } else {
      if (!first) out += ", ";
      out += emit(item);
    }
    first = false;
  }
  // With no items first is still true, so an empty list stays "[]" in both forms.
  if (alternate && !first) out += '\n';
  out += close;
  return out;
}

void append_escaped_code(std::string& out, char32_t c, char quote) {
  if (c < 0x80) {
    append_escaped(out, static_cast<char>(c), quote);
  } else if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    out += fmt::format("\\u{{{:x}}}", static_cast<u32>(c));  // not a character: shown, not encoded
  } else {
    utf8::append(out, c);
  }
}

}  // namespace debug_text_cpp

void append_quoted(std::string& out, std::string_view text) {
  out += '"';
  for (usize at = 0; at < text.size();) {
    // A length of 0 marks a byte that starts no valid sequence. Only that byte is written in hex
    // and the scan resumes at the next, so one bad byte does not hide the text after it.
    const usize length = utf8::sequence_length(text, at);
    if (length == 0) {
      out += fmt::format("\\x{:02X}", static_cast<u8>(text[at]));  // a byte that is not UTF-8
      ++at;
      continue;
    }
    if (length == 1) {
      debug_text_cpp::append_escaped(out, text[at], '"');
    } else {
      out.append(text.substr(at, length));
    }
    at += length;
  }
  out += '"';
}

std::string quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  append_quoted(out, text);
  return out;
}

void append_char(std::string& out, char32_t c) {
  out += '\'';
  debug_text_cpp::append_escaped_code(out, c, '\'');
  out += '\'';
}

void append_quoted(std::string& out, std::u32string_view text) {
  out += '"';
  for (const char32_t c : text) debug_text_cpp::append_escaped_code(out, c, '"');
  out += '"';
}

std::string f32_text(f32 value) { return visit_text::debug_float(value); }
std::string f64_text(f64 value) { return visit_text::debug_float(value); }

std::string struct_text(std::string_view name, std::span<const Field> fields, bool alternate) {
  std::string out(name);
  // Without fields just the name is printed, with no braces, whereas an empty tuple, list or map
  // keeps its delimiters.
  if (fields.empty()) return out;
  if (alternate) {
    out += " {";
    for (const auto& [field, value] : fields) {
      out += "\n    ";
      out += field;
      out += ": ";
      // Only the value needs indenting, since it may be a nested struct whose text already spans
      // several lines.
      out += debug_text_cpp::indented_lines(value);
      out += ',';
    }
    out += "\n}";
    return out;
  }
  out += " { ";
  bool first = true;
  for (const auto& [field, value] : fields) {
    if (!first) out += ", ";
    out += field;
    out += ": ";
    out += value;
    first = false;
  }
  out += " }";
  return out;
}

std::string tuple_text(std::string_view name, std::span<const std::string> items, bool alternate) {
  return std::string(name) +
         debug_text_cpp::delimited("(", ")", items, alternate, [](const std::string& s) { return s; });
}

std::string list_text(std::span<const std::string> items, bool alternate) {
  return debug_text_cpp::delimited("[", "]", items, alternate, [](const std::string& s) { return s; });
}

std::string map_text(std::span<const std::pair<std::string, std::string>> entries, bool alternate) {
  return debug_text_cpp::delimited(
      "{", "}", entries, alternate,
      [](const std::pair<std::string, std::string>& e) { return e.first + ": " + e.second; });
}

}  // namespace torvu::debug_text
