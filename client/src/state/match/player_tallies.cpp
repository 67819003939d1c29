// The diagnostic text of the figures at round start.
#include "client/state/match/player_tallies.hpp"

#include "client/state/debug_text.hpp"

namespace varlen::client {

std::string RoundStatSnapshot::debug() const {
  std::string out;
  debug_text::Record(out, "RoundStatSnapshot")
      .field("kills", kills)
      .field("assists", assists)
      .field("deaths", deaths)
      .field("score", score)
      .finish();
  return out;
}

}  // namespace varlen::client
