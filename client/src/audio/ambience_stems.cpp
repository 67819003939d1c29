/*
 * Collects the names, without the ending, of the .ogg entries in a directory. list_available_stems
 * opens the listing and draws from next_ambience_stem until it yields nothing, then sorts. The
 * listing is passed by reference and moves past each entry read, so every call resumes where the
 * last one stopped.
 */
#include "client/audio/ambience_stems.hpp"

#include <algorithm>
#include <system_error>

namespace varlen::client {

namespace ambience_stems_cpp {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t len = 0;
    char32_t c = 0;
    if (b < 0x80) {
      ++i;
      continue;
    }
    if ((b & 0xE0) == 0xC0)
      len = 2, c = b & 0x1F;
    else if ((b & 0xF0) == 0xE0)
      len = 3, c = b & 0x0F;
    else if ((b & 0xF8) == 0xF0)
      len = 4, c = b & 0x07;
    else
      return false;
    if (i + len > s.size()) return false;
    for (std::size_t k = 1; k < len; ++k) {
      const auto next = static_cast<unsigned char>(s[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      c = (c << 6) | (next & 0x3F);
    }
    // Indexed by sequence length: the bytes C0 80 decode to 0, which is below the 0x80 a two-byte
    // form must reach, so they are refused.
    constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kLeast[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

}  // namespace ambience_stems_cpp

std::optional<std::string> next_ambience_stem(std::filesystem::directory_iterator& listing) {
  constexpr std::string_view kEnding = ".ogg";
  const std::filesystem::directory_iterator end;
  while (listing != end) {
    // Copied out before the step below, which would invalidate the entry.
    std::string name = listing->path().filename().string();
    std::error_code ec;
    listing.increment(ec);
    if (ec) listing = end;  // a listing that fails to advance is exhausted
    if (!name.ends_with(kEnding) || !ambience_stems_cpp::is_utf8(name)) continue;
    name.resize(name.size() - kEnding.size());
    return name;
  }
  return std::nullopt;
}

std::vector<std::string> list_available_stems(const std::filesystem::path& directory) {
  std::error_code ec;
  std::filesystem::directory_iterator listing(directory, ec);
  // A directory that can't be opened gives the same empty list as one without .ogg entries.
  if (ec) return {};
  std::vector<std::string> stems;
  while (auto stem = next_ambience_stem(listing)) stems.push_back(std::move(*stem));
  // Directory order is unspecified, so sorting keeps the result repeatable.
  std::ranges::sort(stems);
  return stems;
}

}  // namespace varlen::client
