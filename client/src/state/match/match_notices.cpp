// The diagnostic text of a kill feed line.
#include "client/state/match/match_notices.hpp"

#include "client/state/debug_text.hpp"

namespace varlen::client {

std::string KillFeedEntry::debug() const {
  std::string out;
  debug_text::Record(out, "KillFeedEntry")
      .field("text", text)
      .field("spans", spans)
      .field("time_remaining", time_remaining)
      .finish();
  return out;
}

}  // namespace varlen::client
