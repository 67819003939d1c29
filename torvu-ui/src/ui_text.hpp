#pragma once

// Debug texts shared by the library's sources: floats printed as 10.0 (not 10), vectors as
// [1.0, 2.0].
#include <string>

#include <fmt/format.h>
#include <glm/mat3x3.hpp>
#include <glm/vec2.hpp>

namespace torvu::ui_text {

inline std::string float_text(double value) {
  std::string text = fmt::format("{}", value);
  if (text.find_first_of(".eni") == std::string::npos) text += ".0";
  return text;
}

inline std::string vec2_text(glm::vec2 v) { return "[" + float_text(v.x) + ", " + float_text(v.y) + "]"; }

inline std::string mat3_text(const glm::mat3& m) {
  std::string out = "[";
  for (int c = 0; c < 3; ++c) {
    for (int r = 0; r < 3; ++r) {
      if (c + r > 0) out += ", ";
      out += float_text(m[c][r]);
    }
  }
  return out + "]";
}

// "[a, b, c]" of anything fmt prints (indices, handles).
inline std::string list_text(const auto& values) {
  std::string out = "[";
  for (const auto& v : values) out += fmt::format("{}{}", out.size() == 1 ? "" : ", ", v);
  return out + "]";
}

}  // namespace torvu::ui_text
