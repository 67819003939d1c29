#pragma once

// The text model behind the text widget and the text box: characters with one base style, runs
// that override it on character ranges, and the layout that breaks the text into lines and
// builds positioned glyphs from the font atlases. Every index counts characters, never bytes.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "torvu-math/rect.hpp"
#include "torvu-ui/alignment.hpp"
#include "torvu-ui/brush.hpp"
#include "torvu-ui/font.hpp"
#include "torvu-ui/style.hpp"
#include "torvu-ui/thickness.hpp"

namespace torvu {

enum class WrapMode : u8 { NoWrap = 0, Letter = 1, Word = 2 };

// A region with the u32 "Id"; 3 or more fails with "Unknown ID for type `WrapMode`: `{}`".
VisitResult visit_wrap_mode(std::string_view name, WrapMode& value, Visitor& visitor);
template <>
struct VisitTraits<WrapMode> {
  static VisitResult visit(std::string_view name, WrapMode& value, Visitor& visitor) {
    return visit_wrap_mode(name, value, visitor);
  }
};

struct TextLine {
  usize begin = 0;
  usize end = 0;  // one past the last character
  f32 width = 0.0f;
  f32 height = 0.0f;
  f32 x_offset = 0.0f;
  f32 y_offset = 0.0f;

  usize len() const { return end - begin; }
  friend bool operator==(const TextLine&, const TextLine&) = default;
};

struct TextGlyph {
  Rect<f32> bounds;
  std::array<glm::vec2, 4> tex_coords{};  // left-top, right-top, right-bottom, left-bottom
  usize atlas_page_index = 0;
  usize source_char_index = 0;

  friend bool operator==(const TextGlyph&, const TextGlyph&) = default;
};

struct RunRange {
  u32 start = 0;
  u32 end = 0;  // exclusive
  bool contains(u32 i) const { return start <= i && i < end; }
  friend bool operator==(const RunRange&, const RunRange&) = default;
};

// The style of a range of characters; unset properties fall through to earlier runs, then to
// the text.
struct Run {
  RunRange range;
  std::optional<FontResource> font;
  std::optional<Brush> brush;
  std::optional<f32> font_size;
  std::optional<bool> shadow;
  std::optional<Brush> shadow_brush;
  std::optional<f32> shadow_dilation;
  std::optional<glm::vec2> shadow_offset;

  Run() = default;
  Run(u32 start, u32 end) : range{start, end} {}

  // "Range" {Start, End}, then each property as an optional value.
  VisitResult visit(std::string_view name, Visitor& visitor);
};

class RunSet {
 public:
  // Merged into the last run when that one has the same range (set properties replace), else
  // appended. Earlier runs are not compared.
  void push(Run run);
  void clear() { runs_.clear(); }
  void replace(usize index, Run run) { runs_.at(index) = std::move(run); }
  bool empty() const { return runs_.empty(); }
  usize size() const { return runs_.size(); }
  const std::vector<Run>& runs() const { return runs_; }
  // Region `name` with "Length" and one run region per item; reading replaces the runs.
  VisitResult visit(std::string_view name, Visitor& visitor);
  auto begin() const { return runs_.begin(); }
  auto end() const { return runs_.end(); }

 private:
  std::vector<Run> runs_;
};

// A character's place as line and offset within it.
struct Position {
  usize line = 0;
  usize offset = 0;
  friend auto operator<=>(const Position&, const Position&) = default;
  // A region with the u64 "Line" and "Offset".
  VisitResult visit(std::string_view name, Visitor& visitor);
};

enum class GlyphLayer : u8 { Main, Shadow };

struct GlyphDrawValues {
  Brush brush;
  FontResource font;
  usize atlas_page_index = 0;
  f32 height = 0.0f;
};

class FormattedText {
 public:
  std::optional<FontResource> font;  // none: the built-in default font
  std::u32string text;
  std::vector<TextLine> lines;    // made by `measure`
  std::vector<TextGlyph> glyphs;  // made by `arrange`
  VerticalAlignment vertical_alignment = VerticalAlignment::Top;
  HorizontalAlignment horizontal_alignment = HorizontalAlignment::Left;
  Brush brush = Brush::solid(Color(255, 255, 255, 255));
  glm::vec2 constraint{128.0f, 128.0f};
  WrapMode wrap = WrapMode::NoWrap;
  std::optional<char32_t> mask_char;
  // Glyphs come from the atlas at font size times this and are scaled back.
  f32 super_sampling_scale = 1.0f;
  StyledProperty<f32> font_size{14.0f};
  bool shadow = false;
  Brush shadow_brush = Brush::solid(Color(0, 0, 0, 255));
  f32 shadow_dilation = 1.0f;
  glm::vec2 shadow_offset{1.0f, 1.0f};
  RunSet runs;
  // Indents the first line; a negative value indents every line but the first.
  f32 line_indent = 0.0f;
  f32 line_space = 0.0f;
  Thickness padding;
  f32 total_height = 0.0f;
  // Unwrapped lines wider than the box end in an ellipsis.
  bool trim_text = false;

  FormattedText() = default;
  explicit FormattedText(std::optional<FontResource> base_font) : font(std::move(base_font)) {}

  FontResource get_font() const;
  FormattedText& set_font(FontResource value);
  FormattedText& set_text(std::string_view utf8);
  FormattedText& set_shadow_brush(Brush value);
  // The text as UTF-8.
  std::string text_string() const;
  // Characters [start, end) as UTF-8; the range is clamped to the text.
  std::string text_range(usize start, usize end) const;

  // The advance of character `index`; none past the end.
  std::optional<f32> get_char_width(usize index) const;
  // Where the character at `position` starts; the padding origin for a text without lines.
  glm::vec2 position_to_local(Position position) const;
  std::pair<usize, usize> position_range_to_char_index_range(Position start, Position end) const;
  GlyphDrawValues get_glyph_draw_values(GlyphLayer layer, const TextGlyph& glyph) const;

  // Breaks the text into lines within `constraint` and answers the size it wants with padding;
  // (0, 0) and no lines while a font it uses is not loaded.
  glm::vec2 measure();
  // Positions the lines in `size` and builds the glyphs.
  void arrange(glm::vec2 size);
  glm::vec2 measure_and_arrange();

  // Region `name` with the saved properties in their inheritable form; the layout results are
  // not saved. Reading a stored character that is not a Unicode scalar value fails.
  VisitResult visit(std::string_view name, Visitor& visitor);

  // The resolved style of character `index`.
  FontResource char_font(usize index) const;
  f32 char_size(usize index) const;
  const Brush& char_brush(usize index, GlyphLayer layer) const;
};

class FormattedTextBuilder {
 public:
  explicit FormattedTextBuilder(std::optional<FontResource> font) : text_(std::move(font)) {}

  FormattedTextBuilder& with_text(std::string_view utf8) {
    text_.set_text(utf8);
    return *this;
  }
  FormattedTextBuilder& with_font_size(StyledProperty<f32> size) {
    text_.font_size = std::move(size);
    return *this;
  }
  FormattedTextBuilder& with_wrap(WrapMode mode) {
    text_.wrap = mode;
    return *this;
  }
  FormattedTextBuilder& with_constraint(glm::vec2 size) {
    text_.constraint = size;
    return *this;
  }
  FormattedTextBuilder& with_horizontal_alignment(HorizontalAlignment a) {
    text_.horizontal_alignment = a;
    return *this;
  }
  FormattedTextBuilder& with_vertical_alignment(VerticalAlignment a) {
    text_.vertical_alignment = a;
    return *this;
  }
  FormattedTextBuilder& with_brush(Brush brush) {
    text_.brush = std::move(brush);
    return *this;
  }
  FormattedTextBuilder& with_mask_char(std::optional<char32_t> mask) {
    text_.mask_char = mask;
    return *this;
  }
  FormattedTextBuilder& with_runs(RunSet runs) {
    text_.runs = std::move(runs);
    return *this;
  }
  FormattedTextBuilder& with_line_indent(f32 indent) {
    text_.line_indent = indent;
    return *this;
  }
  FormattedTextBuilder& with_line_space(f32 space) {
    text_.line_space = space;
    return *this;
  }
  FormattedTextBuilder& with_padding(Thickness padding) {
    text_.padding = padding;
    return *this;
  }
  FormattedTextBuilder& with_trim_text(bool trim) {
    text_.trim_text = trim;
    return *this;
  }
  FormattedTextBuilder& with_shadow(bool shadow) {
    text_.shadow = shadow;
    return *this;
  }
  FormattedTextBuilder& with_super_sampling_scale(f32 scale) {
    text_.super_sampling_scale = scale;
    return *this;
  }
  FormattedText build() { return std::move(text_); }

 private:
  FormattedText text_;
};

// One glyph of `c` at pixel height `height` with its pen at (x, y), and its advance. `font` is the
// locked font data.
std::pair<TextGlyph, f32> build_glyph(Font& font, usize index, char32_t c, std::optional<char32_t> previous,
                                      f32 height, f32 x, f32 y, f32 super_sampling_scale);

}  // namespace torvu
