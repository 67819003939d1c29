/*
 * Decides which characters must be written as a Unicode escape by a binary search in a table of
 * ranges.
 */
#include "notation/utf8.hpp"

#include <algorithm>
#include <iterator>

namespace torvu::notation_utf8 {

namespace {

struct CodePointRange {
  char32_t first;
  char32_t last;
};

// The search needs the ranges sorted by `first` and free of overlaps.
constexpr CodePointRange kEscapeRanges[] = {
#include "notation/escape_table.inc"
};

}  // namespace

bool needs_unicode_escape(char32_t cp) {
  if (cp >= 0x20 && cp < 0x7F) return false;
  // Finds the first range that starts after `cp`; the one before it is the sole range that can
  // contain it.
  const auto* it = std::upper_bound(std::begin(kEscapeRanges), std::end(kEscapeRanges), cp,
                                    [](char32_t value, const CodePointRange& r) { return value < r.first; });
  if (it == std::begin(kEscapeRanges)) return false;
  --it;
  return cp <= it->last;
}

}  // namespace torvu::notation_utf8
