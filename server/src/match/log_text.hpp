#pragma once

// How the match logic writes values into its log lines.
#include <string>

#include <fmt/format.h>
#include <glm/vec3.hpp>

namespace varlen::server::match {

// "[1.0, 2.5, -3.0]"
inline std::string vec_text(glm::vec3 v) { return fmt::format("[{:.1f}, {:.1f}, {:.1f}]", v.x, v.y, v.z); }

}  // namespace varlen::server::match
