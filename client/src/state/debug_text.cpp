#include "client/state/debug_text.hpp"

#include "game/json.hpp"
#include "torvu-core/reflect/debug_text.hpp"

namespace varlen::client::debug_text {

// The engine's debug form: shortest round trip, ".0" on whole numbers, an exponent past 1e16.
void write_f32(std::string& out, float v) { out += torvu::debug_text::f32_text(v); }
void write_f64(std::string& out, double v) { out += torvu::debug_text::f64_text(v); }

// Quoted and escaped as the game's JSON writes texts.
void write_text(std::string& out, std::string_view text) {
  game::json::Value::string(std::string(text)).dump_to(out, 0);
}

}  // namespace varlen::client::debug_text
