#pragma once

// Square-bracket markup for text widgets: bold, italic, colour, size and shadow on ranges of the
// text, and [br] for a line break. Parsing never fails; what it does not understand is dropped.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "torvu-ui/formatted_text.hpp"

namespace torvu {

struct BBTagData {
  std::string name;
  std::optional<std::string> value;
  friend bool operator==(const BBTagData&, const BBTagData&) = default;
};

struct BBTag {
  BBTagData data;
  bool is_closing = false;
  usize position = 0;  // bytes of plain text before the tag
  friend bool operator==(const BBTag&, const BBTag&) = default;
};

struct BBCode {
  std::string text;
  std::vector<BBTag> tags;

  static BBCode from_str(std::string_view markup);
  // Pairs opening and closing tags into runs; "b" and "i" take the variants of `base_font`.
  RunSet build_runs(const std::optional<FontResource>& base_font) const;
};

// Adds a font run over [start, end) for text not yet in a font run, or turns a run in `combine_with`
// into `combined`.
void update_font(RunSet& runs, u32 start, u32 end, const std::optional<FontResource>& uncovered,
                 const std::optional<FontResource>& combine_with, const std::optional<FontResource>& combined);

}  // namespace torvu
