#include "math_debug_text.hpp"

#include <charconv>
#include <cmath>

namespace torvu::math_debug_text {
namespace {

// Every line after the first moves one level in.
std::string indented(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (const char c : text) {
    out += c;
    if (c == '\n') out += "    ";
  }
  return out;
}

std::string delimited(std::string_view open, std::string_view close, std::span<const std::string> items,
                      bool alternate) {
  std::string out(open);
  bool first = true;
  for (const auto& item : items) {
    if (alternate) {
      out += "\n    ";
      out += indented(item);
      out += ',';
    } else {
      if (!first) out += ", ";
      out += item;
    }
    first = false;
  }
  if (alternate && !first) out += '\n';
  out += close;
  return out;
}

template <class F>
std::string float_text_of(F value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buffer[512];
  const F magnitude = std::fabs(value);
  const bool exponential = (magnitude != F(0) && magnitude < F(1e-4)) || magnitude >= F(1e16);
  const auto format = exponential ? std::chars_format::scientific : std::chars_format::fixed;
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format);
  std::string text(buffer, result.ptr);
  if (!exponential) {
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
  }
  // "1.5e-05" -> "1.5e-5", "1e+16" -> "1e16".
  const auto e = text.find('e');
  std::string mantissa = text.substr(0, e);
  std::string_view exponent = std::string_view(text).substr(e + 1);
  const bool negative = !exponent.empty() && exponent.front() == '-';
  if (!exponent.empty() && (exponent.front() == '-' || exponent.front() == '+')) exponent.remove_prefix(1);
  while (exponent.size() > 1 && exponent.front() == '0') exponent.remove_prefix(1);
  return mantissa + (negative ? "e-" : "e") + std::string(exponent);
}

}  // namespace

std::string float_text(f32 value) { return float_text_of(value); }
std::string float_text(f64 value) { return float_text_of(value); }

std::string quoted_text(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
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
      case '\0':
        out += "\\0";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
          static constexpr char hex[] = "0123456789abcdef";
          out += "\\u{";
          if (static_cast<unsigned char>(c) >= 0x10) out += hex[static_cast<unsigned char>(c) >> 4];
          out += hex[static_cast<unsigned char>(c) & 0xf];
          out += '}';
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

std::string struct_text(std::string_view name, std::initializer_list<Field> fields, bool alternate) {
  std::string out(name);
  if (fields.size() == 0) return out;
  if (alternate) {
    out += " {";
    for (const auto& [field, value] : fields) {
      out += "\n    ";
      out += field;
      out += ": ";
      out += indented(value);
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

std::string tuple_text(std::string_view name, std::initializer_list<std::string> items, bool alternate) {
  return std::string(name) + delimited("(", ")", std::span(items.begin(), items.size()), alternate);
}

std::string list_text(std::span<const std::string> items, bool alternate) {
  return delimited("[", "]", items, alternate);
}

}  // namespace torvu::math_debug_text
