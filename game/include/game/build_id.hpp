#pragma once

// The build identifier: 12 lower-case hex digits made at configure time (the git commit, else a
// hash of the sources). One value for `--print-version`, `Connect`, the server's version check
// and the update comparison.
#include <string_view>

namespace varlen::game {

extern const char kBuildId[13];

inline std::string_view build_id() { return std::string_view(kBuildId, 12); }

}  // namespace varlen::game
