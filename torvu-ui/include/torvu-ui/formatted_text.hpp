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

#include "torvu-core/reflect/glm.hpp"
#include "torvu-core/reflect/optional.hpp"
#include "torvu-core/reflect/range.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-core/reflect/text.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-core/variable/inheritable_variable.hpp"
#include "torvu-math/rect.hpp"
#include "torvu-ui/alignment.hpp"
#include "torvu-ui/brush.hpp"
#include "torvu-ui/font.hpp"
#include "torvu-ui/style.hpp"
#include "torvu-ui/thickness.hpp"

namespace torvu {

enum class WrapMode : u8 { NoWrap = 0, Letter = 1, Word = 2 };
TORVU_REFLECT_ENUM(WrapMode, "torvu_ui::formatted_text::WrapMode", "torvu-ui", "NoWrap", "Letter", "Word")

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

// The characters a run covers, end exclusive.
using RunRange = Range<u32>;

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

  TORVU_REFLECT(Run, "torvu_ui::formatted_text::run::Run", "torvu-ui",
                reflect_doc(" The style of a portion of text within a range."),
                TORVU_FIELD(range).display_name("Range").doc(" The range of characters that this run applies to within the text."),
                TORVU_FIELD(font).display_name("Font"), TORVU_FIELD(brush).display_name("Brush"),
                TORVU_FIELD(font_size).display_name("Font Size"), TORVU_FIELD(shadow).display_name("Shadow"),
                TORVU_FIELD(shadow_brush).display_name("Shadow Brush"),
                TORVU_FIELD(shadow_dilation).display_name("Shadow Dilation"),
                TORVU_FIELD(shadow_offset).display_name("Shadow Offset"))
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

  TORVU_REFLECT(RunSet, "torvu_ui::formatted_text::run::RunSet", "torvu-ui", TORVU_FIELD_NAMED("0", runs_))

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

  TORVU_REFLECT(Position, "torvu_ui::formatted_text::Position", "torvu-ui",
                reflect_doc(" Defines a position in the text. It is just a coordinates of a character in text."),
                TORVU_FIELD(line).display_name("Line").doc(" Line index."),
                TORVU_FIELD(offset).display_name("Offset").doc(" Offset from the beginning of the line."))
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
  // The properties are inheritable so that a prefab instance follows its prefab field by field.
  InheritableVariable<std::optional<FontResource>> font;  // none: the built-in default font
  InheritableVariable<std::u32string> text;
  std::vector<TextLine> lines;    // made by `measure`
  std::vector<TextGlyph> glyphs;  // made by `arrange`
  InheritableVariable<VerticalAlignment> vertical_alignment{VerticalAlignment::Top};
  InheritableVariable<HorizontalAlignment> horizontal_alignment{HorizontalAlignment::Left};
  InheritableVariable<Brush> brush{Brush::solid(Color(255, 255, 255, 255))};
  glm::vec2 constraint{128.0f, 128.0f};
  InheritableVariable<WrapMode> wrap{WrapMode::NoWrap};
  InheritableVariable<std::optional<char32_t>> mask_char;
  // Glyphs come from the atlas at font size times this and are scaled back.
  f32 super_sampling_scale = 1.0f;
  InheritableVariable<StyledProperty<f32>> font_size{StyledProperty<f32>(14.0f)};
  InheritableVariable<bool> shadow{false};
  InheritableVariable<Brush> shadow_brush{Brush::solid(Color(0, 0, 0, 255))};
  InheritableVariable<f32> shadow_dilation{1.0f};
  InheritableVariable<glm::vec2> shadow_offset{glm::vec2(1.0f, 1.0f)};
  RunSet runs;
  // Indents the first line; a negative value indents every line but the first.
  InheritableVariable<f32> line_indent{0.0f};
  InheritableVariable<f32> line_space{0.0f};
  InheritableVariable<Thickness> padding;
  f32 total_height = 0.0f;
  // Unwrapped lines wider than the box end in an ellipsis.
  InheritableVariable<bool> trim_text{false};

  FormattedText() = default;
  explicit FormattedText(std::optional<FontResource> base_font) : font(std::move(base_font)) {}

  // The base size, the value of `font_size`.
  f32 base_size() const { return font_size.get().get(); }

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

  TORVU_REFLECT(FormattedText, "torvu_ui::formatted_text::FormattedText", "torvu-ui",
                TORVU_FIELD(font).display_name("Font"), TORVU_FIELD(text).display_name("Text"),
                TORVU_FIELD(vertical_alignment).display_name("Vertical Alignment"),
                TORVU_FIELD(horizontal_alignment).display_name("Horizontal Alignment"),
                TORVU_FIELD(wrap).display_name("Wrap"), TORVU_FIELD(mask_char).display_name("Mask Char"),
                TORVU_FIELD(font_size).display_name("Font Size"), TORVU_FIELD(shadow).display_name("Shadow"),
                TORVU_FIELD(shadow_brush).display_name("Shadow Brush"),
                TORVU_FIELD(shadow_dilation).display_name("Shadow Dilation"),
                TORVU_FIELD(shadow_offset).display_name("Shadow Offset"), TORVU_FIELD(runs).display_name("Runs"),
                TORVU_FIELD(line_indent).display_name("Line Indent").doc(" The indent amount of the first line of the text. A negative indent will cause every line except the first to indent."),
                TORVU_FIELD(line_space).display_name("Line Space").doc(" The space between lines."),
                TORVU_FIELD(padding).display_name("Padding"),
                TORVU_FIELD(trim_text).display_name("Trim Text").doc(" A flag, that defines whether the formatted text should add ellipsis to lines that goes outside provided bounds."))
};

class FormattedTextBuilder {
 public:
  explicit FormattedTextBuilder(std::optional<FontResource> font) : text_(std::move(font)) {}

  FormattedTextBuilder& with_text(std::string_view utf8) {
    text_.set_text(utf8);
    return *this;
  }
  FormattedTextBuilder& with_font_size(StyledProperty<f32> size) {
    text_.font_size.replace_and_mark(std::move(size));
    return *this;
  }
  FormattedTextBuilder& with_wrap(WrapMode mode) {
    text_.wrap.replace_and_mark(mode);
    return *this;
  }
  FormattedTextBuilder& with_constraint(glm::vec2 size) {
    text_.constraint = size;
    return *this;
  }
  FormattedTextBuilder& with_horizontal_alignment(HorizontalAlignment a) {
    text_.horizontal_alignment.replace_and_mark(a);
    return *this;
  }
  FormattedTextBuilder& with_vertical_alignment(VerticalAlignment a) {
    text_.vertical_alignment.replace_and_mark(a);
    return *this;
  }
  FormattedTextBuilder& with_brush(Brush brush) {
    text_.brush.replace_and_mark(std::move(brush));
    return *this;
  }
  FormattedTextBuilder& with_mask_char(std::optional<char32_t> mask) {
    text_.mask_char.replace_and_mark(mask);
    return *this;
  }
  FormattedTextBuilder& with_runs(RunSet runs) {
    text_.runs = std::move(runs);
    return *this;
  }
  FormattedTextBuilder& with_line_indent(f32 indent) {
    text_.line_indent.replace_and_mark(indent);
    return *this;
  }
  FormattedTextBuilder& with_line_space(f32 space) {
    text_.line_space.replace_and_mark(space);
    return *this;
  }
  FormattedTextBuilder& with_padding(Thickness padding) {
    text_.padding.replace_and_mark(padding);
    return *this;
  }
  FormattedTextBuilder& with_trim_text(bool trim) {
    text_.trim_text.replace_and_mark(trim);
    return *this;
  }
  FormattedTextBuilder& with_shadow(bool shadow) {
    text_.shadow.replace_and_mark(shadow);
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
