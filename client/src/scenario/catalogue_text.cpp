/*
 * Renders a test scenario as line-based text in which equal values give equal lines.
 * catalogue_text writes the header, one line per frame through frame_text and one per check
 * through assertion_text. A check is taken apart at compile time: its field count picks a
 * structured binding, and each field goes to the value_text overload for its type. Floats appear
 * both in decimal and in hexadecimal, so that their exact bits can be read back.
 */
#include "client/scenario/catalogue_text.hpp"

#include <fmt/format.h>

#include <bit>
#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "report_text.hpp"

namespace varlen::client {

namespace {

// Any value at all: probes how many fields an aggregate check has.
struct AnyField {
  template <class T>
  operator T() const;  // NOLINT: converts to every field type, declared only
};

// Tries the widest form first, because an aggregate also accepts fewer initialisers than it has
// fields: a three-field check would pass the one-field test too. A check with four fields would
// count as 3 and then fail to compile at the binding in fields_text.
template <class K>
constexpr int field_count() {
  if constexpr (requires { K{AnyField{}, AnyField{}, AnyField{}}; }) return 3;
  else if constexpr (requires { K{AnyField{}, AnyField{}}; }) return 2;
  else if constexpr (requires { K{AnyField{}}; }) return 1;
  else return 0;
}

std::string escaped(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    // Plain char may be signed; without the cast, bytes from 0x80 up could be negative and be
    // escaped as control characters. As it is, UTF-8 text passes through unchanged.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (byte < 0x20 || byte == 0x7f) {
      out += fmt::format("\\x{:02x}", byte);
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// The overloads for built-in types must stand before the templates that call value_text, since
// argument-dependent lookup finds nothing for a float or a bool.
std::string value_text(f32 v) { return exact_float(v); }
std::string value_text(u32 v) { return fmt::format("{}", v); }
std::string value_text(game::u8 v) { return fmt::format("{}", v); }
// A field held as a char pointer would land here rather than in the string_view overload, because
// pointer to bool is a built-in conversion.
std::string value_text(bool v) { return v ? "true" : "false"; }
std::string value_text(std::string_view v) { return escaped(v); }
std::string value_text(game::Team v) { return std::string(game::team_name(v)); }
std::string value_text(const glm::vec3& v) {
  return fmt::format("({},{},{})", exact_float(v.x), exact_float(v.y), exact_float(v.z));
}
std::string value_text(game::protocol::BanAnnounceReason v) { return std::string(game::protocol::ban_reason_name(v)); }
std::string value_text(PitchBucket v) {
  switch (v) {
    case PitchBucket::Up: return "Up";
    case PitchBucket::Level: return "Level";
    case PitchBucket::Down: return "Down";
  }
  return "?";
}
std::string value_text(const Waypoint& w) {
  return fmt::format("{} {} {}", escaped(w.label), value_text(w.pos), exact_float(w.tolerance));
}
std::string value_text(const ExpectedPose& p) {
  return fmt::format("{} {} {} {} {}", escaped(p.label), value_text(p.crouch), value_text(p.pitch),
                     exact_float(p.yaw_off_deg), exact_float(p.yaw_tol_deg));
}
// The fallback for enums without an overload of their own: value 3 prints as #3. The non-template
// overloads above win for the enums they name.
template <class E>
  requires std::is_enum_v<E>
std::string value_text(E v) {
  return fmt::format("#{}", static_cast<u32>(v));
}
template <class T>
std::string value_text(const std::vector<T>& list) {
  std::string out = "[";
  for (std::size_t i = 0; i < list.size(); ++i) out += (i ? "; " : "") + value_text(list[i]);
  return out + "]";
}

template <class K>
std::string kind_name() {
  int status = 0;
  // The demangler allocates its result with malloc, so free must release it. The view below points
  // into that buffer, which is why a string copy is returned.
  const std::unique_ptr<char, decltype(&std::free)> name(
      abi::__cxa_demangle(typeid(K).name(), nullptr, nullptr, &status), &std::free);
  std::string_view text = status == 0 ? name.get() : typeid(K).name();
  // Keeps what follows the last "::", so that assertion::MinSpeed prints as MinSpeed.
  if (const std::size_t at = text.rfind("::"); at != std::string_view::npos) text.remove_prefix(at + 2);
  return std::string(text);
}

template <class K>
std::string fields_text(const K& k) {
  constexpr int n = field_count<K>();
  if constexpr (n == 3) {
    const auto& [a, b, c] = k;
    return fmt::format(" {} {} {}", value_text(a), value_text(b), value_text(c));
  } else if constexpr (n == 2) {
    const auto& [a, b] = k;
    return fmt::format(" {} {}", value_text(a), value_text(b));
  } else if constexpr (n == 1) {
    const auto& [a] = k;
    return " " + value_text(a);
  } else {
    return "";
  }
}

}  // namespace

// Spells the float's bits in C hexadecimal notation. For 2.5 the exponent field is 128 and the
// fraction 0x200000, which gives 0x1.4p+1. The sign of zero is kept; a NaN keeps its sign but
// loses its payload.
std::string hex_float(f32 value) {
  const auto bits = std::bit_cast<u32>(value);
  const std::string sign = (bits >> 31) != 0 ? "-" : "";
  const u32 exponent = (bits >> 23) & 0xffu;
  const u32 fraction = bits & 0x7fffffu;
  if (exponent == 0xffu) return sign + (fraction != 0 ? "nan" : "inf");
  if (exponent == 0 && fraction == 0) return sign + "0x0p+0";
  // The shift pads the 23 fraction bits to 24, which is exactly six hex digits.
  std::string digits = fmt::format("{:06x}", fraction << 1);
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  // Subnormals share the exponent -126 and have a leading 0 instead of 1.
  const int power = exponent == 0 ? -126 : static_cast<int>(exponent) - 127;
  return fmt::format("{}0x{}{}{}p{:+d}", sign, exponent == 0 ? "0" : "1", digits.empty() ? "" : ".", digits, power);
}

std::string exact_float(f32 value) { return report_text::plain(value) + "/" + hex_float(value); }

std::string frame_text(const test_input::InputFrame& f) {
  const game::PlayerInput& in = f.input;
  std::string out = fmt::format("{}", f.duration_ticks);
  const auto flag = [&](bool on, std::string_view word) {
    if (on) out += fmt::format(" {}", word);
  };
  // An absent value is left out, while a present zero is printed, as in "slot 0".
  const auto number = [&](const std::optional<game::u8>& v, std::string_view word) {
    if (v) out += fmt::format(" {} {}", word, *v);
  };
  flag(in.forward, "forward");
  flag(in.backward, "backward");
  flag(in.left, "left");
  flag(in.right, "right");
  flag(in.jump, "jump");
  flag(in.crouch, "crouch");
  flag(in.walk, "walk");
  flag(in.fire, "fire");
  flag(in.secondary_fire, "fire2");
  flag(in.reload, "reload");
  flag(in.use_key, "use");
  flag(in.drop_key, "drop");
  flag(in.offhand_modifier, "alt");
  flag(in.toggle_buy_menu, "buymenu");
  flag(in.zoom, "zoom");
  // The sign tests let a delta of negative zero through as well, so that it differs in the text
  // from a frame with no look at all.
  if (in.mouse_delta.x != 0.0f || in.mouse_delta.y != 0.0f || std::signbit(in.mouse_delta.x) ||
      std::signbit(in.mouse_delta.y))
    out += fmt::format(" look {} {}", exact_float(in.mouse_delta.x), exact_float(in.mouse_delta.y));
  number(in.weapon_slot, "slot");
  number(in.buy_weapon, "buy");
  number(in.load_offhand, "offhand");
  number(in.refund_weapon, "refund");
  flag(f.wait_for_buy_phase, "[wait buy]");
  flag(f.wait_for_playing_phase, "[wait playing]");
  flag(f.wait_for_live_peer, "[wait peer]");
  if (f.team_switch) out += fmt::format(" [team {}]", game::team_name(*f.team_switch));
  if (f.set_ready) out += fmt::format(" [ready {}]", value_text(*f.set_ready));
  if (f.set_short_consent) out += fmt::format(" [consent {}]", value_text(*f.set_short_consent));
  if (f.report_first_enemy) out += fmt::format(" [report {}]", game::protocol::report_reason_name(*f.report_first_enemy));
  if (f.chat) out += fmt::format(" [chat {}{}]", escaped(f.chat->first), f.chat->second ? " team" : "");
  flag(f.kick_vote_first_enemy, "[kick vote]");
  if (f.screenshot) out += fmt::format(" [screenshot {}]", escaped(*f.screenshot));
  // No space so far means that nothing followed the tick count, so the line reads like "30 idle".
  // This must stay after the last append.
  if (out.find(' ') == std::string::npos) out += " idle";
  return out;
}

std::string assertion_text(const TestAssertion& check) {
  return std::visit([](const auto& k) { return kind_name<std::decay_t<decltype(k)>>() + fields_text(k); }, check);
}

std::string catalogue_text(const TestScenario& s, Padding padding) {
  std::string out = fmt::format("scenario {}\n", s.name);
  out += fmt::format("role {}\n", !s.role ? "none" : *s.role == TestRole::Shooter ? "Shooter" : "Target");
  out += fmt::format("map {}\n", s.map);
  out += fmt::format("bot {}\n", value_text(s.is_bot));
  out += fmt::format("description {}\n", escaped(s.description));
  for (std::size_t i = 0; i < s.frames.size(); ++i) {
    // Marks the first or the last frame as padding; with a single frame both choices mark the same
    // one.
    const bool pad = padding && (*padding == PadAt::Start ? i == 0 : i + 1 == s.frames.size());
    out += fmt::format("frame {}{}\n", frame_text(s.frames[i]), pad ? " (padding)" : "");
  }
  const std::optional<u32> ticks = s.duration_ticks();
  out += fmt::format("ticks {}\n", ticks ? fmt::format("{}", *ticks) : std::string("overflow"));
  // Without frames there is nothing to measure, so a requested padding is reported as none. The
  // check also keeps the index below from wrapping around.
  if (padding && !s.frames.empty()) {
    const std::size_t at = *padding == PadAt::Start ? 0 : s.frames.size() - 1;
    out += fmt::format("padding {} {}\n", *padding == PadAt::Start ? "start" : "end", s.frames[at].duration_ticks);
  } else {
    out += "padding none\n";
  }
  for (const TestAssertion& check : s.assertions) out += fmt::format("assert {}\n", assertion_text(check));
  return out + "end\n";
}

}  // namespace varlen::client
