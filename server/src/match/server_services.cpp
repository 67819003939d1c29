#include "server/match/server_services.hpp"

#include <fmt/format.h>

namespace varlen::server::match {

std::string short_hash(std::string_view secret) {
  // FNV-1a: stable across runs and builds, so log lines of one player can be matched up.
  u32 h = 2166136261u;
  for (unsigned char c : secret) {
    h ^= c;
    h *= 16777619u;
  }
  return fmt::format("h:{:08x}", h);
}

}  // namespace varlen::server::match
