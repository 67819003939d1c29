/*
 * Breaks styled text into lines, places its glyphs, and saves and restores its settings. Measuring
 * fills the lines with character ranges, widths and heights; arranging then gives those lines
 * their offsets and builds glyphs for them, so it must follow a measure of the same text.
 * Per-character style comes from the runs, searched from the newest back, with the text's own
 * properties as the fallback. Fonts are reached through a cursor that holds at most one resource
 * lock, which is why lock scopes are kept short. Positions are resolved against the lines left by
 * the last layout.
 */
#include "torvu-ui/formatted_text.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "torvu-core/log.hpp"
#include "saved_form.hpp"
#include "torvu-core/utf8.hpp"
#include "torvu-core/variable/inheritable_variable.hpp"
#include "torvu-core/visitor/visit_containers.hpp"

namespace torvu {

namespace formatted_text_cpp {

constexpr char32_t kEllipsis = U'\u2026';

bool is_line_break(char32_t c) { return c == U'\n' || c == U'\r'; }

// The White_Space characters other than the two line breaks.
bool is_break_char(char32_t c) {
  switch (c) {
    case 0x09: case 0x0B: case 0x0C: case 0x20: case 0x85: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// Null while the resource is not loaded or holds another type; the type check is what makes the
// cast below valid. The pointer may be used only while the guard is held.
Font* font_of_guard(UntypedResource::Guard& guard) {
  ResourceState::Ok* ok = guard->state.as_ok();
  if (ok == nullptr || ok->data.get().reflect().type_id() != TypeId::of<Font>()) return nullptr;
  return static_cast<Font*>(&ok->data.get());
}

// Holds the lock of the font last asked for, so that a run of characters in one font locks it
// once; resource locks are not re-entrant, so never more than one is held.
class FontCursor {
 public:
  // The returned pointer is good until the cursor moves to another font or is released. A null
  // result is remembered too, for as long as the lock is held.
  Font* get(const FontResource& resource) {
    const void* identity = resource.untyped.identity();
    if (guard_ && identity == identity_) return font_;
    // The old lock must go first: the argument of emplace is evaluated before the old guard is
    // destroyed, so two locks would otherwise overlap.
    guard_.reset();
    guard_.emplace(resource.untyped.lock());
    identity_ = identity;
    font_ = font_of_guard(*guard_);
    return font_;
  }
  const void* identity() const { return identity_; }
  void release() { guard_.reset(); }

 private:
  std::optional<UntypedResource::Guard> guard_;
  const void* identity_ = nullptr;
  Font* font_ = nullptr;
};

f32 ascender_of(FontCursor& fonts, const FontResource& font, f32 size) {
  Font* data = fonts.get(font);
  return data != nullptr ? data->ascender(size) : 0.0f;
}

f32 descender_of(FontCursor& fonts, const FontResource& font, f32 size) {
  Font* data = fonts.get(font);
  return data != nullptr ? data->descender(size) : 0.0f;
}

// The advance of `c` in `font` at `size`: half the size for a line feed, the size itself when the
// font gives no glyph.
f32 advance_of(FontCursor& fonts, const FontResource& font, char32_t c, f32 size) {
  if (c == U'\n') return size * 0.5f;
  // The font must be fetched before identity() is read below, since get is what updates it.
  Font* data = fonts.get(font);
  if (data == nullptr) return size;
  const FontGlyph* glyph = data->glyph(c, size, fonts.identity());
  return glyph != nullptr ? glyph->advance : size;
}

struct WrapSink {
  // Shared by reference, so the copies of a sink inside the wrappers add to the same list. It must
  // start empty, because limit() tells the first line by that.
  std::vector<TextLine>& lines;
  f32 first_limit;
  f32 later_limit;

  f32 limit() const { return lines.empty() ? first_limit : later_limit; }
  void emit(usize begin, usize end, f32 width) { lines.push_back(TextLine{begin, end, width, 0.0f, 0.0f, 0.0f}); }
};

// Breaks between any two characters. The open line is the range from begin to count; a character
// that would pass the limit closes it first.
struct LetterWrap {
  WrapSink sink;
  usize begin = 0;
  usize count = 0;
  f32 width = 0.0f;

  void push(char32_t c, f32 advance) {
    // The count > begin test gives each line at least one character, even one wider than the
    // limit. With limit 10 and advances of 4, the third character would reach 12, so a line of
    // two, 8 wide, is emitted.
    if (count > begin && width + advance > sink.limit()) {
      sink.emit(begin, count, width);
      begin = count;
      width = 0.0f;
    }
    // A line break is counted before its line is closed, so it belongs to the range it ends.
    ++count;
    width += advance;
    if (is_line_break(c)) {
      sink.emit(begin, count, width);
      begin = count;
      width = 0.0f;
    }
  }
  void finish() {
    // Nothing is added after a final line break, and an empty text yields no lines.
    if (count > begin) sink.emit(begin, count, width);
  }
};

// Breaks after white space, or between letters when a word alone overfills the line. last_break is
// the index just past the latest break, and word_width the width gathered since then.
struct WordWrap {
  WrapSink sink;
  usize begin = 0;
  usize count = 0;
  f32 width = 0.0f;
  usize last_break = 0;
  f32 word_width = 0.0f;

  void push(char32_t c, f32 advance) {
    if (count > begin && width + advance > sink.limit()) {
      // Take "ab cd" with advances of 1 and limit 4. At "d" the width is 4, last_break 3 and
      // word_width 1, so "ab " is emitted 3 wide and "c" starts the next line with width 1.
      if (last_break > begin) {
        sink.emit(begin, last_break, width - word_width);
        begin = last_break;
        width = word_width;
      } else {
        // No break inside this line, so the word is split here. word_width may stay as it is: it
        // is read only after a later break, which sets it back to 0.
        sink.emit(begin, count, width);
        begin = count;
        width = 0.0f;
      }
    }
    ++count;
    width += advance;
    if (is_line_break(c)) {
      sink.emit(begin, count, width);
      begin = count;
      last_break = count;
      width = 0.0f;
      word_width = 0.0f;
    } else if (is_break_char(c)) {
      last_break = count;
      word_width = 0.0f;
    } else {
      word_width += advance;
    }
  }
  // Emits even an empty range, so an empty text has one line and a final line break is followed by
  // an empty one.
  void finish() { sink.emit(begin, count, width); }
};

std::string quoted_text(const std::u32string& text) {
  std::string out = "\"";
  for (const char32_t c : text) {
    switch (c) {
      case U'"': out += "\\\""; break;
      case U'\\': out += "\\\\"; break;
      case U'\n': out += "\\n"; break;
      case U'\r': out += "\\r"; break;
      case U'\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          out += fmt::format("\\u{{{:x}}}", static_cast<u32>(c));
        } else {
          utf8::append(out, c);
        }
    }
  }
  return out + "\"";
}

// Excludes the surrogates 0xD800 to 0xDFFF and anything above 0x10FFFF, which are not characters.
bool is_scalar_value(u32 c) { return c < 0xD800 || (c > 0xDFFF && c <= 0x10FFFF); }

VisitError invalid_character(u32 c) {
  return VisitError::user(fmt::format("Invalid character code {} in a saved text", c));
}

}  // namespace formatted_text_cpp

using namespace formatted_text_cpp;

VisitResult visit_wrap_mode(std::string_view name, WrapMode& value, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  u32 id = static_cast<u32>(value);
  TORVU_VISIT_TRY(torvu::visit("Id", id, visitor));
  if (visitor.is_reading()) {
    // Checked before the cast, so an unknown id leaves value unchanged.
    if (id > 2) return std::unexpected(saved_form::unknown_id("WrapMode", id));
    value = static_cast<WrapMode>(id);
  }
  return {};
}

VisitResult Position::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  // Saved as u64 so that the stored form does not depend on the width of usize.
  u64 l = line;
  u64 o = offset;
  TORVU_VISIT_TRY(torvu::visit("Line", l, visitor));
  TORVU_VISIT_TRY(torvu::visit("Offset", o, visitor));
  line = static_cast<usize>(l);
  offset = static_cast<usize>(o);
  return {};
}

VisitResult Run::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  {
    auto range_region = visitor.enter_region("Range");
    if (!range_region) return std::unexpected(std::move(range_region).error());
    TORVU_VISIT_TRY(torvu::visit("Start", range.start, visitor));
    TORVU_VISIT_TRY(torvu::visit("End", range.end, visitor));
  }
  TORVU_VISIT_TRY(torvu::visit("Font", font, visitor));
  TORVU_VISIT_TRY(torvu::visit("Brush", brush, visitor));
  TORVU_VISIT_TRY(torvu::visit("FontSize", font_size, visitor));
  TORVU_VISIT_TRY(torvu::visit("Shadow", shadow, visitor));
  TORVU_VISIT_TRY(torvu::visit("ShadowBrush", shadow_brush, visitor));
  TORVU_VISIT_TRY(torvu::visit("ShadowDilation", shadow_dilation, visitor));
  return torvu::visit("ShadowOffset", shadow_offset, visitor);
}

VisitResult RunSet::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  u32 length = static_cast<u32>(runs_.size());
  TORVU_VISIT_TRY(torvu::visit("Length", length, visitor));
  if (!visitor.is_reading()) {
    // The numbered names are part of the saved form; the reading loop asks for the same ones.
    for (usize i = 0; i < runs_.size(); ++i) TORVU_VISIT_TRY(runs_[i].visit(fmt::format("Item{}", i), visitor));
    return {};
  }
  // Into a new list, grown only by runs actually read: a failure keeps the runs there were, and a
  // huge stored length allocates nothing.
  std::vector<Run> read;
  for (u32 i = 0; i < length; ++i) {
    Run run;
    TORVU_VISIT_TRY(run.visit(fmt::format("Item{}", i), visitor));
    read.push_back(std::move(run));
  }
  runs_ = std::move(read);
  return {};
}

VisitResult FormattedText::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(font.visit("Font", visitor));
  // Text is stored as a list of character codes. One invalid code rejects the whole list.
  TORVU_VISIT_TRY(saved_form::visit_inheritable_as<std::vector<u32>>(
      "Text", text, visitor, [](const std::u32string& t) { return std::vector<u32>(t.begin(), t.end()); },
      [](std::vector<u32> codes) -> std::expected<std::u32string, VisitError> {
        for (const u32 c : codes) {
          if (!is_scalar_value(c)) return std::unexpected(invalid_character(c));
        }
        return std::u32string(codes.begin(), codes.end());
      }));
  TORVU_VISIT_TRY(vertical_alignment.visit("VerticalAlignment", visitor));
  TORVU_VISIT_TRY(horizontal_alignment.visit("HorizontalAlignment", visitor));
  TORVU_VISIT_TRY(brush.visit("Brush", visitor));
  TORVU_VISIT_TRY(saved_form::visit_inheritable_as<saved_form::EnumId>(
      "Wrap", wrap, visitor, [](WrapMode m) { return saved_form::EnumId{static_cast<u32>(m)}; },
      [](saved_form::EnumId id) -> std::expected<WrapMode, VisitError> {
        if (id.id > 2) return std::unexpected(saved_form::unknown_id("WrapMode", id.id));
        return static_cast<WrapMode>(id.id);
      }));
  TORVU_VISIT_TRY(saved_form::visit_inheritable_as<std::optional<u32>>(
      "MaskChar", mask_char, visitor,
      [](std::optional<char32_t> c) { return c ? std::optional<u32>(static_cast<u32>(*c)) : std::nullopt; },
      [](std::optional<u32> c) -> std::expected<std::optional<char32_t>, VisitError> {
        if (!c) return std::optional<char32_t>();
        if (!is_scalar_value(*c)) return std::unexpected(invalid_character(*c));
        return std::optional<char32_t>(static_cast<char32_t>(*c));
      }));
  // The stored name differs from the field's; data already saved depends on it.
  TORVU_VISIT_TRY(font_size.visit("Height", visitor));
  TORVU_VISIT_TRY(shadow.visit("Shadow", visitor));
  TORVU_VISIT_TRY(shadow_brush.visit("ShadowBrush", visitor));
  TORVU_VISIT_TRY(shadow_dilation.visit("ShadowDilation", visitor));
  TORVU_VISIT_TRY(shadow_offset.visit("ShadowOffset", visitor));
  // Data written before these existed loads: a failure keeps the field as it is.
  (void)runs.visit("Runs", visitor);
  (void)line_indent.visit("LineIndent", visitor);
  (void)line_space.visit("LineSpace", visitor);
  TORVU_VISIT_TRY(padding.visit("Padding", visitor));
  (void)trim_text.visit("TrimText", visitor);
  return {};
}

// Folds the run into the last one when their ranges are equal, replacing just the fields the new
// run sets: a font for 0..5 followed by a size for 0..5 becomes one run with both. Only the last
// run is compared, so the order of the others, which decides which style wins, is kept.
void RunSet::push(Run run) {
  if (!runs_.empty() && runs_.back().range == run.range) {
    Run& last = runs_.back();
    if (run.font) last.font = std::move(run.font);
    if (run.brush) last.brush = std::move(run.brush);
    if (run.font_size) last.font_size = run.font_size;
    if (run.shadow) last.shadow = run.shadow;
    if (run.shadow_brush) last.shadow_brush = std::move(run.shadow_brush);
    if (run.shadow_dilation) last.shadow_dilation = run.shadow_dilation;
    if (run.shadow_offset) last.shadow_offset = run.shadow_offset;
    return;
  }
  runs_.push_back(std::move(run));
}

// ---- Style of a character ----------------------------------------------------------------------

FontResource FormattedText::get_font() const { return font.get() ? *font.get() : built_in_font().resource; }

// Goes from the last run to the first, so a later run overrides an earlier one where they overlap.
// Runs that set no font are passed over, which lets font, size and brush come from different runs.
FontResource FormattedText::char_font(usize index) const {
  const u32 i = static_cast<u32>(index);
  for (auto run = runs.runs().rbegin(); run != runs.runs().rend(); ++run) {
    if (run->font && run->range.contains(i)) return *run->font;
  }
  return get_font();
}

f32 FormattedText::char_size(usize index) const {
  const u32 i = static_cast<u32>(index);
  for (auto run = runs.runs().rbegin(); run != runs.runs().rend(); ++run) {
    if (run->font_size && run->range.contains(i)) return *run->font_size;
  }
  return base_size();
}

// The result refers into a run or a property of this text, so it must not be kept across changes
// to them.
const Brush& FormattedText::char_brush(usize index, GlyphLayer layer) const {
  const u32 i = static_cast<u32>(index);
  for (auto run = runs.runs().rbegin(); run != runs.runs().rend(); ++run) {
    const std::optional<Brush>& b = layer == GlyphLayer::Main ? run->brush : run->shadow_brush;
    if (b && run->range.contains(i)) return *b;
  }
  return layer == GlyphLayer::Main ? brush.get() : shadow_brush.get();
}

// ---- Simple operations -------------------------------------------------------------------------

FormattedText& FormattedText::set_font(FontResource value) {
  font.replace_and_mark(std::move(value));
  return *this;
}

// Replaces the text but leaves lines and glyphs alone; they describe the old text until the next
// measure and arrange.
FormattedText& FormattedText::set_text(std::string_view utf8_text) {
  std::u32string& text = this->text.get_mut();
  text.clear();
  for (usize at = 0; at < utf8_text.size();) {
    char32_t c = 0;
    const usize length = utf8::decode(utf8_text, at, c);
    // Undecodable bytes become U+FFFD, one for each invalid run, and decoding resumes after it.
    if (length == 0) {
      text.push_back(U'\uFFFD');
      at += utf8::invalid_run(utf8_text, at);
    } else {
      text.push_back(c);
      at += length;
    }
  }
  return *this;
}

FormattedText& FormattedText::set_shadow_brush(Brush value) {
  shadow_brush.replace_and_mark(std::move(value));
  return *this;
}

std::string FormattedText::text_string() const { return text_range(0, text.get().size()); }

// Indices count characters, not UTF-8 bytes. The end is clamped, and a start at or past it gives
// an empty string.
std::string FormattedText::text_range(usize start, usize end) const {
  end = std::min(end, text.get().size());
  std::string out;
  for (usize i = start; i < end; ++i) utf8::append(out, text.get()[i]);
  return out;
}

std::optional<f32> FormattedText::get_char_width(usize index) const {
  if (index >= text.get().size()) return std::nullopt;
  FontCursor fonts;
  return advance_of(fonts, char_font(index), text.get()[index], char_size(index));
}

glm::vec2 FormattedText::position_to_local(Position position) const {
  {
    FontCursor fonts;
    if (fonts.get(get_font()) == nullptr) return glm::vec2(0.0f);
  }
  // Nothing laid out: the place the first character would take.
  if (lines.empty()) return glm::vec2(padding.get().left, padding.get().top);
  const TextLine& line = lines[std::min(position.line, lines.size() - 1)];
  // Line and offset are both clamped, so a position past the end lands at the end of the last line
  // or of its own line.
  const usize n = std::min(position.offset, line.len());
  f32 x = line.x_offset;
  FontCursor fonts;
  for (usize i = line.begin; i < line.begin + n && i < text.get().size(); ++i) {
    x += advance_of(fonts, char_font(i), text.get()[i], char_size(i));
  }
  return glm::vec2(x, line.y_offset);
}

// A line that does not exist gives 0 for the start and the text's length for the end; with no
// lines at all the whole text is covered.
std::pair<usize, usize> FormattedText::position_range_to_char_index_range(Position start, Position end) const {
  const auto index = [this](Position p, usize missing) {
    if (p.line >= lines.size()) return missing;
    const TextLine& line = lines[p.line];
    return line.begin + std::min(line.len(), p.offset);
  };
  return {index(start, 0), index(end, text.get().size())};
}

GlyphDrawValues FormattedText::get_glyph_draw_values(GlyphLayer layer, const TextGlyph& glyph) const {
  const usize i = glyph.source_char_index;
  return GlyphDrawValues{char_brush(i, layer), char_font(i), glyph.atlas_page_index,
                         char_size(i) * super_sampling_scale};
}

// ---- Glyphs ------------------------------------------------------------------------------------

std::pair<TextGlyph, f32> build_glyph(Font& font, usize index, char32_t c, std::optional<char32_t> previous,
                                      f32 height, f32 x, f32 y, f32 super_sampling_scale) {
  const f32 a = font.ascender(height);
  const f32 x0 = std::floor(x);
  const f32 y0 = std::floor(y);
  TextGlyph glyph;
  glyph.source_char_index = index;
  const auto empty = [&](f32 width) {
    glyph.bounds = Rect<f32>(x0, y0 + a, width, height);
    return std::pair{glyph, width};
  };
  // A tab is an empty box two heights wide, made without asking the font.
  if (c == U'\t') return empty(2.0f * height);
  const FontGlyph* atlas_glyph = font.glyph(c, height * super_sampling_scale);
  if (atlas_glyph == nullptr) return empty(height);
  // Undoes the super sampling: at scale 2 and height 16 the glyph is fetched at 32, and a bitmap
  // 20 wide covers 10.
  const f32 k = 1.0f / super_sampling_scale;
  f32 kerning = 0.0f;
  if (previous && font.has_kerning()) kerning = font.horizontal_kerning(height, *previous, c).value_or(0.0f);
  // y0 plus the rounded ascender is the baseline. bitmap_top acts here as the height of the
  // bitmap's lower edge above it: with a baseline at 12, a value of -3 and a height of 15, the
  // rectangle runs from 0 to 15.
  glyph.bounds = Rect<f32>(x0 + atlas_glyph->bitmap_left * k,
                           y0 + std::floor(a) - atlas_glyph->bitmap_top * k - atlas_glyph->bitmap_height * k,
                           atlas_glyph->bitmap_width * k, atlas_glyph->bitmap_height * k);
  glyph.tex_coords = atlas_glyph->tex_coords;
  glyph.atlas_page_index = atlas_glyph->page_index;
  return {glyph, (atlas_glyph->advance + kerning) * k};
}

// ---- Layout ------------------------------------------------------------------------------------

glm::vec2 FormattedText::measure() {
  lines.clear();
  const FontResource base_font = get_font();
  FontCursor fonts;
  bool loaded = fonts.get(base_font) != nullptr;
  for (const Run& run : runs) {
    if (run.font && fonts.get(*run.font) == nullptr) loaded = false;
  }
  if (!loaded) {
    // The message below locks each font again, including the one the cursor may still hold; those
    // locks are not re-entrant.
    fonts.release();
    std::string detail = "Primary font: " + base_font.untyped.lock()->state.to_string();
    for (const Run& run : runs) {
      if (!run.font) continue;
      detail += fmt::format("\nRun {}..{}: {}", run.range.start, run.range.end, run.font->untyped.lock()->state.to_string());
    }
    // Said again only when the text or the fonts' states change.
    Log::writeln_once(std::hash<const void*>{}(this) ^ 0x554e4c44ull, LogLevel::Error,
                      fmt::format("Unable to measure text due to unloaded fonts. {}.\n{}", quoted_text(text.get()), detail));
    return glm::vec2(0.0f);
  }

  const f32 w = std::max(constraint.x - padding.get().horizontal(), 0.0f);
  // A positive indent narrows the first line, a negative one the later lines. With 90 of width, 20
  // gives limits 70 and 90, and -20 gives 90 and 70. An infinite width leaves the limits infinite,
  // so only line breaks end lines.
  const f32 p = std::max(line_indent.get(), 0.0f);
  const f32 n = std::min(line_indent.get(), 0.0f);
  WrapSink sink{lines, w - p, w + n};
  const f32 size = base_size();

  // A masked text has one mask character for each real one, measured in the base font and size;
  // runs play no part.
  if (mask_char.get()) {
    const f32 mask_advance = advance_of(fonts, base_font, *mask_char.get(), size);
    const usize count = text.get().size();
    if (wrap.get() == WrapMode::NoWrap) {
      if (is_line_break(*mask_char.get())) {
        // A mask that is itself a line break leaves count breaks with an empty line around each,
        // hence count + 1 lines.
        for (usize i = 0; i <= count; ++i) sink.emit(i, i, 0.0f);
      } else {
        f32 width = 0.0f;
        for (usize i = 0; i < count; ++i) width += mask_advance;
        sink.emit(0, count, width);
      }
    } else if (wrap.get() == WrapMode::Letter) {
      LetterWrap wrapper{sink};
      for (usize i = 0; i < count; ++i) wrapper.push(*mask_char.get(), mask_advance);
      wrapper.finish();
    } else {
      WordWrap wrapper{sink};
      for (usize i = 0; i < count; ++i) wrapper.push(*mask_char.get(), mask_advance);
      wrapper.finish();
    }
  } else {
    // Without runs each character has the same style, so the search through runs is skipped.
    const bool plain = runs.empty();
    const auto advance = [&](usize i) {
      return plain ? advance_of(fonts, base_font, text.get()[i], size) : advance_of(fonts, char_font(i), text.get()[i], char_size(i));
    };
    if (wrap.get() == WrapMode::NoWrap) {
      usize begin = 0;
      f32 width = 0.0f;
      for (usize i = 0; i < text.get().size(); ++i) {
        // Unlike in the wrapping modes, the break is in neither line: "ab\ncd" gives the ranges
        // 0..2 and 3..5.
        if (is_line_break(text.get()[i])) {
          sink.emit(begin, i, width);
          begin = i + 1;
          width = 0.0f;
        } else {
          width += advance(i);
        }
      }
      // Also runs for an empty text, which therefore has one empty line.
      sink.emit(begin, text.get().size(), width);
    } else if (wrap.get() == WrapMode::Letter) {
      LetterWrap wrapper{sink};
      for (usize i = 0; i < text.get().size(); ++i) wrapper.push(text.get()[i], advance(i));
      wrapper.finish();
    } else {
      WordWrap wrapper{sink};
      for (usize i = 0; i < text.get().size(); ++i) wrapper.push(text.get()[i], advance(i));
      wrapper.finish();
    }
  }

  const bool per_char = !mask_char.get() && !runs.empty();
  const f32 base_ascender = ascender_of(fonts, base_font, size);
  total_height = 0.0f;
  for (TextLine& line : lines) {
    if (per_char) {
      f32 height = 0.0f;
      for (usize i = line.begin; i < line.end; ++i) {
        // The first character sets the height instead of being compared with 0, so the result is
        // the largest ascender really present.
        height = i == line.begin ? ascender_of(fonts, char_font(i), char_size(i))
                                 : std::max(height, ascender_of(fonts, char_font(i), char_size(i)));
      }
      line.height = height;
    } else {
      line.height = base_ascender;
    }
    total_height += line.height + line_space.get();
  }
  // Spacing goes between lines, so the last one is taken back: three lines of 10 with spacing 2
  // make 34.
  total_height -= line_space.get();

  const f32 h = std::max(constraint.y - padding.get().vertical(), 0.0f);
  f32 width = w;
  // A finite constraint is taken up whole; an infinite one shrinks to the widest line.
  if (!std::isfinite(w)) {
    width = 0.0f;
    for (const TextLine& line : lines) width = std::max(width, line.width);
  }
  f32 height = h;
  if (!std::isfinite(h)) {
    // Line heights are ascenders alone, so the part below the last baseline is added here.
    // Descenders are negative, hence min for the deepest: a total of 34 with -3 gives 37.
    f32 descent = 0.0f;
    if (per_char) {
      if (!lines.empty()) {
        const TextLine& last = lines.back();
        for (usize i = last.begin; i < last.end; ++i) {
          const f32 d = descender_of(fonts, char_font(i), char_size(i));
          descent = i == last.begin ? d : std::min(descent, d);
        }
      }
    } else {
      descent = descender_of(fonts, base_font, size);
    }
    height = total_height - descent;
  }
  return glm::vec2(width + padding.get().horizontal(), height + padding.get().vertical());
}

// Places the lines of the last measure and rebuilds the glyphs. The size is stored as the
// constraint, so the next measure wraps to it.
void FormattedText::arrange(glm::vec2 size) {
  constraint = size;
  const f32 w = std::max(size.x - padding.get().horizontal(), 0.0f);
  const f32 p = std::max(line_indent.get(), 0.0f);
  const f32 n = std::min(line_indent.get(), 0.0f);
  for (usize k = 0; k < lines.size(); ++k) {
    TextLine& line = lines[k];
    const bool first = k == 0;
    f32 offset = 0.0f;
    if (!std::isfinite(w)) {
      // Without a finite width there is no right edge or centre, so lines start at their indent: a
      // hanging indent of -20 puts the first at 0 and the later ones at 20.
      offset = first ? p : -n;
    } else {
      switch (horizontal_alignment.get()) {
        case HorizontalAlignment::Stretch:
        case HorizontalAlignment::Left:
          offset = first ? p : -n;
          break;
        case HorizontalAlignment::Center:
          offset = std::max(w - line.width, 0.0f) * 0.5f;
          break;
        case HorizontalAlignment::Right:
          offset = first ? std::max(w - line.width - p, 0.0f) : std::max(w - line.width + n, 0.0f);
          break;
      }
    }
    line.x_offset = offset + padding.get().left;
  }
  glyphs.clear();

  f32 v = 0.0f;
  if (vertical_alignment.get() == VerticalAlignment::Center || vertical_alignment.get() == VerticalAlignment::Bottom) {
    const f32 h = std::max(size.y - padding.get().vertical(), 0.0f);
    if (std::isfinite(h)) {
      // Spare height moves the text down, by all of it for Bottom and half for Center: 100 against
      // 34 gives 66 or 33. Text taller than the space starts at the top.
      v = std::max(h - total_height, 0.0f);
      if (vertical_alignment.get() == VerticalAlignment::Center) v *= 0.5f;
    }
  }

  const FontResource base_font = get_font();
  const f32 base_height = base_size();
  FontCursor fonts;
  const bool plain = runs.empty();
  f32 y = std::floor(padding.get().top + v);
  for (TextLine& line : lines) {
    f32 x = std::floor(line.x_offset);
    if (!mask_char.get()) {
      const bool trimming = trim_text.get() && wrap.get() == WrapMode::NoWrap && line.width > w;
      std::optional<char32_t> previous;
      for (usize i = line.begin; i < line.end && i < text.get().size(); ++i) {
        const char32_t c = text.get()[i];
        // Holds the run's font for this pass of the loop, because the reference below may point at
        // it.
        std::optional<FontResource> run_font;
        if (!plain) run_font = char_font(i);
        const FontResource& char_font_resource = plain ? base_font : *run_font;
        const f32 s = plain ? base_height : char_size(i);
        f32 advance = 0.0f;
        if (c == U'\n') {
          // The same half size that advance_of gives, so glyphs stay in step with the measured
          // widths; no glyph is made.
          advance = s * 0.5f;
        } else {
          Font* data = fonts.get(char_font_resource);
          // Unloaded since `measure`: this line is left without glyphs.
          if (data == nullptr) break;
          const f32 top = line.height + y - data->ascender(s);
          auto [glyph, glyph_advance] = build_glyph(*data, i, c, previous, s, x, top, super_sampling_scale);
          advance = glyph_advance;
          if (trimming) {
            const FontGlyph* dots = data->glyph(kEllipsis, s, fonts.identity());
            const f32 e = dots != nullptr ? dots->advance : s;
            // The ellipsis takes the place of the first glyph that starts too near the edge. With
            // w 100 and dots 10 wide, x 84 gives 99 and is kept; x 86 gives 101 and ends the line.
            if (x + 1.5f * e > w) {
              glyphs.push_back(build_glyph(*data, i, kEllipsis, previous, s, x, top, super_sampling_scale).first);
              break;
            }
          }
          glyphs.push_back(glyph);
        }
        x += advance;
        previous = c;
      }
    } else if (Font* data = fonts.get(base_font); data != nullptr) {
      for (usize k = 0; k < line.len(); ++k) {
        const std::optional<char32_t> previous = k == 0 ? std::nullopt : mask_char.get();
        // y can serve as the top directly, since a masked line's height is the base ascender. The
        // index is 0 for each mask glyph.
        auto [glyph, advance] = build_glyph(*data, 0, *mask_char.get(), previous, base_height, x, y, super_sampling_scale);
        glyphs.push_back(glyph);
        x += advance;
      }
    }
    // The line's top, which position_to_local returns as the y of a position.
    line.y_offset = y;
    y += line.height + line_space.get();
  }
}

// Both steps use the constraint as it stands, so it must be set beforehand. The result is the
// measured size, not the constraint.
glm::vec2 FormattedText::measure_and_arrange() {
  const glm::vec2 size = measure();
  arrange(constraint);
  return size;
}

}  // namespace torvu
