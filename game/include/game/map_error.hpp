#pragma once

// A map content error: a node named against the rules, a spawn out of range, a file that cannot
// be read. The texts begin "FATAL: " where the map rules say so. The caller decides: at server
// start-up they stop the program; a map change keeps the old map.
#include <string>

namespace varlen::game {

struct MapError {
  std::string message;

  friend bool operator==(const MapError&, const MapError&) = default;
  std::string to_string() const { return message; }
};

}  // namespace varlen::game
