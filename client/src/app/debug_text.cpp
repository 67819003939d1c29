#include "debug_text.hpp"

#include <cmath>

#include "game/json.hpp"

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

// Quoted and escaped as the game's JSON writes texts.
void write_text(std::string& out, std::string_view text) {
  game::json::Value::string(std::string(text)).dump_to(out, 0);
}

}  // namespace varlen::client::debug_text
