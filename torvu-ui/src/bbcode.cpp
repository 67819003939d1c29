/*
 * Splits bracket markup into plain text and tags, then turns the tags into styled runs. from_str
 * removes the tags and records each with its byte offset in the plain text. build_runs pairs
 * opening with closing tags, converts the offsets to character positions and pushes runs for bold,
 * italic, colour, size and shadow. Bold and italic take their faces from the base font, so they
 * have no effect unless it is loaded.
 */
#include "torvu-ui/bbcode.hpp"

#include <charconv>

#include "torvu-core/utf8.hpp"

namespace torvu {

namespace bbcode_cpp {

bool is_trimmed_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

std::string trimmed(std::string_view s) {
  while (!s.empty() && is_trimmed_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_trimmed_space(s.back())) s.remove_suffix(1);
  return std::string(s);
}

// Counts the characters that start within the first `bytes` bytes: "aé" is three bytes in UTF-8
// and gives 2. A byte with no valid sequence length counts as one character, which also keeps the
// loop moving.
usize char_count(std::string_view text, usize bytes) {
  usize count = 0;
  for (usize at = 0; at < bytes && at < text.size(); ++count) {
    const usize length = utf8::sequence_length(text, at);
    at += length == 0 ? 1 : length;
  }
  return count;
}

std::optional<f32> parse_f32(const std::string& s) {
  f32 value = 0.0f;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  // The whole string has to be a number: "12" is accepted, "12px" and an empty value are not.
  if (error != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return value;
}

}  // namespace bbcode_cpp

using namespace bbcode_cpp;

// For "a[b]c[/b]" the text becomes "ac", with an opening b at offset 1 and a closing b at offset
// 2.
BBCode BBCode::from_str(std::string_view markup) {
  BBCode out;
  usize at = 0;
  while (at < markup.size()) {
    const char c = markup[at];
    if (c != '[') {
      out.text += c;
      ++at;
      continue;
    }
    const usize close = markup.find(']', at + 1);
    if (close == std::string_view::npos) break;  // an unclosed tag cuts the text
    std::string_view content = markup.substr(at + 1, close - at - 1);
    at = close + 1;
    BBTag tag;
    if (!content.empty() && content.front() == '/') {
      tag.is_closing = true;
      content.remove_prefix(1);
    }
    // Splits at the first '='. A tag without one has no value at all, while "[c=]" has an empty
    // one, and build_runs tells the two apart.
    if (const usize eq = content.find('='); eq != std::string_view::npos) {
      tag.data.name = trimmed(content.substr(0, eq));
      tag.data.value = trimmed(content.substr(eq + 1));
    } else {
      tag.data.name = trimmed(content);
    }
    // A line break goes straight into the text and is not recorded, so it needs no closing tag and
    // cannot upset the pairing.
    if (!tag.is_closing && !tag.data.value && tag.data.name == "br") {
      out.text += '\n';
      continue;
    }
    tag.position = out.text.size();
    out.tags.push_back(std::move(tag));
  }
  return out;
}

// Sets a font over [start, end). If no run sets one at start, `uncovered` is pushed; if the latest
// such run has `combine_with`, `combined` is used instead. In "[b][i]x[/i][/b]" the italic call
// finds the bold run over the same range and replaces it with bold italic.
void update_font(RunSet& runs, u32 start, u32 end, const std::optional<FontResource>& uncovered,
                 const std::optional<FontResource>& combine_with, const std::optional<FontResource>& combined) {
  const Run* found = nullptr;
  // Searched from the back, so that the run pushed last decides which font is in force at start.
  for (auto it = runs.runs().rbegin(); it != runs.runs().rend(); ++it) {
    if (it->font && it->range.start <= start && start < it->range.end) {
      found = &*it;
      break;
    }
  }
  if (found == nullptr) {
    if (!uncovered) return;
    Run run(start, end);
    run.font = uncovered;
    runs.push(std::move(run));
    return;
  }
  // A second b inside b ends here: the run found is already bold, not italic, so there is nothing
  // to combine.
  if (!combine_with || !combined || *found->font != *combine_with) return;
  Run run(start, end);
  run.font = combined;
  if (found->range == RunRange{start, end}) {
    // Replaced whole: the other properties of the found run go.
    runs.replace(static_cast<usize>(found - runs.runs().data()), std::move(run));
    return;
  }
  runs.push(std::move(run));
}

RunSet BBCode::build_runs(const std::optional<FontResource>& base_font) const {
  RunSet runs;
  std::optional<FontResource> bold, italic, bold_italic;
  bool base_loaded = false;
  if (base_font) {
    auto guard = base_font->untyped.lock();
    // The type check has to come before the static_cast, and the guard keeps the resource locked
    // while its faces are read.
    if (ResourceState::Ok* ok = guard->state.as_ok(); ok != nullptr && ok->data.get().reflect().type_id() == TypeId::of<Font>()) {
      const Font& font = static_cast<const Font&>(ok->data.get());
      bold = font.bold;
      italic = font.italic;
      bold_italic = font.bold_italic;
      base_loaded = true;
    }
  }
  for (usize t = 0; t + 1 < tags.size(); ++t) {
    const BBTag& tag = tags[t];
    if (tag.is_closing) continue;
    const BBTag* partner = nullptr;
    usize depth = 0;
    // The partner is the first closing tag at depth zero, whatever its name; the names are
    // compared only afterwards. In "[b][i]x[/b][/i]" b meets /i and i meets /b, so neither gives a
    // run.
    for (usize k = t + 1; k < tags.size(); ++k) {
      if (!tags[k].is_closing) {
        ++depth;
      } else if (depth > 0) {
        --depth;
      } else {
        partner = &tags[k];
        break;
      }
    }
    if (partner == nullptr || partner->data.name != tag.data.name) continue;
    // Tags hold byte offsets but runs count characters, so text beyond ASCII would shift the
    // styling without this step.
    const u32 start = static_cast<u32>(char_count(text, tag.position));
    const u32 end = static_cast<u32>(char_count(text, partner->position));
    const std::string& name = tag.data.name;
    const std::optional<std::string>& value = tag.data.value;
    if ((name == "b" || name == "i") && !value) {
      if (!base_loaded) continue;
      if (name == "b") {
        update_font(runs, start, end, bold, italic, bold_italic);
      } else {
        update_font(runs, start, end, italic, bold, bold_italic);
      }
    } else if ((name == "color" || name == "c") && value) {
      if (auto color = Color::from_str(*value)) {
        Run run(start, end);
        run.brush = Brush::solid(*color);
        runs.push(std::move(run));
      }
    } else if ((name == "size" || name == "s") && value) {
      if (auto size = parse_f32(*value)) {
        Run run(start, end);
        run.font_size = *size;
        runs.push(std::move(run));
      }
    } else if (name == "shadow" || name == "sh") {
      // Unlike colour and size, the shadow run is pushed even when the value does not parse; it
      // then keeps the run's own shadow brush.
      Run run(start, end);
      run.shadow = true;
      if (value) {
        if (auto color = Color::from_str(*value)) run.shadow_brush = Brush::solid(*color);
      }
      runs.push(std::move(run));
    }
  }
  return runs;
}

}  // namespace torvu
