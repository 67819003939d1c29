#include "debug_text.hpp"

#include <cmath>

namespace varlen::client::debug_text {

namespace debug_text_cpp {

// The shortest text that reads back as the same value, with ".0" on whole numbers.
template <class F>
void write_float(std::string& out, F v) {
  if (std::isnan(v)) {
    out += "NaN";
    return;
  }
  if (std::isinf(v)) {
    out += v < 0 ? "-inf" : "inf";
    return;
  }
  std::string text = fmt::format("{}", v);
  if (text.find_first_of(".eE") == std::string::npos) text += ".0";
  out += text;
}

}  // namespace debug_text_cpp

void write_f32(std::string& out, float v) { debug_text_cpp::write_float(out, v); }
void write_f64(std::string& out, double v) { debug_text_cpp::write_float(out, v); }

void write_text(std::string& out, std::string_view text) {
  out += '"';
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
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += fmt::format("\\u{{{:x}}}", static_cast<unsigned>(c));
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

}  // namespace varlen::client::debug_text
