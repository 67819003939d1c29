/*
 * Implements the text widget: messages and the builder set up a FormattedText, layout passes
 * measure and arrange it, and drawing turns its glyphs into batched rectangles. Layout has to run
 * before drawing, as draw_text_glyphs reads the glyph list and doesn't build it. Runs override the
 * text's own properties over character ranges, with later runs winning. The glyph scale follows
 * the widget's visual transform, so a changed scale rebuilds glyphs without invalidating the
 * widget's layout. The bbcode source is kept beside the parsed text so that it can be saved.
 */
#include "torvu-ui/text.hpp"

#include <bit>
#include <cmath>

#include <fmt/format.h>

#include "inspector/value_of_impl.hpp"
#include "torvu-core/variable/inheritable_variable.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-ui/bbcode.hpp"
#include "torvu-ui/draw.hpp"
#include "torvu-ui/user_interface.hpp"
#include "text_draw.hpp"
#include "ui_text.hpp"

namespace torvu {

namespace text_cpp {

// Escapes quotes and backslashes with a backslash and writes a line break as a backslash and an n,
// so the debug text stays on one line. Other control characters pass through unchanged.
std::string quoted_string(std::string_view s) {
  std::string out = "\"";
  for (const char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

const char* wrap_name(WrapMode mode) {
  switch (mode) {
    case WrapMode::NoWrap: return "NoWrap";
    case WrapMode::Letter: return "Letter";
    case WrapMode::Word: return "Word";
  }
  // Reached only by a value outside the enum, for example one made by a cast.
  return "NoWrap";
}

// The last run covering `index` that sets the property, else none.
template <class F>
auto run_property(const RunSet& runs, usize index, F&& get) -> std::remove_cvref_t<decltype(get(runs.runs()[0]))> {
  const u32 i = static_cast<u32>(index);
  // Walks backwards so that the latest run wins. If one run sets a brush on characters 0 to 10 and
  // a later one on 3 to 5, character 4 gets the later brush.
  for (auto run = runs.runs().rbegin(); run != runs.runs().rend(); ++run) {
    if (run->range.contains(i)) {
      // A covering run that leaves this property unset doesn't end the search; an earlier run may
      // still supply it.
      if (auto value = get(*run)) return value;
    }
  }
  return std::nullopt;
}

// Consecutive glyphs sharing brush, font, page and height go into one command.
struct GlyphBatch {
  // Both references must outlive the batch, which is why it is only made as a local during one
  // draw pass.
  DrawingContext& ctx;
  const Widget& widget;
  // Draw values shared by the rectangles pushed since the last commit; empty when nothing waits.
  std::optional<GlyphDrawValues> pending;

  // Call this before pushing the glyph's rectangle. On a change of values it commits what was
  // pushed so far, and a rectangle pushed too early would be drawn with the previous glyph's brush
  // and font page.
  void add(GlyphDrawValues values) {
    if (pending && (pending->brush != values.brush || pending->font != values.font ||
                    pending->atlas_page_index != values.atlas_page_index ||
                    std::bit_cast<u32>(pending->height) != std::bit_cast<u32>(values.height))) {
      flush();
    }
    if (!pending) pending = std::move(values);
  }
  // Has to be called once more after the last glyph, or the final group is never committed. With
  // nothing pending it does nothing.
  void flush() {
    if (!pending) return;
    ctx.commit(widget.clip_bounds, pending->brush,
               CommandTexture::font(pending->font, pending->height, pending->atlas_page_index),
               widget.material_resource(), std::nullopt);
    pending.reset();
  }
};

}  // namespace text_cpp

using namespace text_cpp;

// Compares runs by position and field by field, so the same runs in another order count as
// different. That fits their meaning, since order decides which of two overlapping runs wins.
bool operator==(const TextMessage::Runs& a, const TextMessage::Runs& b) {
  const auto& x = a.runs.runs();
  const auto& y = b.runs.runs();
  if (x.size() != y.size()) return false;
  for (usize i = 0; i < x.size(); ++i) {
    const Run& r = x[i];
    const Run& s = y[i];
    if (!(r.range == s.range && r.font == s.font && r.brush == s.brush && r.font_size == s.font_size &&
          r.shadow == s.shadow && r.shadow_brush == s.shadow_brush && r.shadow_dilation == s.shadow_dilation &&
          r.shadow_offset == s.shadow_offset)) {
      return false;
    }
  }
  return true;
}

UiMessage text_request(Handle<UiNode> destination, std::string text) {
  return UiMessage::to_widget(destination, TextMessage(TextMessage::Text{std::move(text)}));
}

bool operator==(const TextMessage&, const TextMessage&) = default;

std::string TextMessage::debug() const {
  using ui_text::float_text;
  return std::visit(
      [](const auto& c) -> std::string {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, BBCode>) return "BBCode(" + quoted_string(c.text) + ")";
        if constexpr (std::is_same_v<C, Text>) return "Text(" + quoted_string(c.text) + ")";
        // Enum values of wrapping print by name, while the two alignments below print as their
        // integer values.
        if constexpr (std::is_same_v<C, Wrap>) return fmt::format("Wrap({})", wrap_name(c.value));
        if constexpr (std::is_same_v<C, Font>) return "Font(" + c.font.untyped.to_string() + ")";
        if constexpr (std::is_same_v<C, VerticalAlignment>) return fmt::format("VerticalAlignment({})", static_cast<int>(c.value));
        if constexpr (std::is_same_v<C, HorizontalAlignment>) return fmt::format("HorizontalAlignment({})", static_cast<int>(c.value));
        if constexpr (std::is_same_v<C, Shadow>) return fmt::format("Shadow({})", c.value);
        if constexpr (std::is_same_v<C, ShadowDilation>) return "ShadowDilation(" + float_text(c.value) + ")";
        if constexpr (std::is_same_v<C, ShadowBrush>) return "ShadowBrush(" + c.brush.debug() + ")";
        if constexpr (std::is_same_v<C, ShadowOffset>) return "ShadowOffset(" + ui_text::vec2_text(c.value) + ")";
        if constexpr (std::is_same_v<C, FontSize>) return "FontSize(" + float_text(c.size.get()) + ")";
        if constexpr (std::is_same_v<C, Runs>) return fmt::format("Runs({} runs)", c.runs.size());
        return "";
      },
      value);
}

// Sends the vector (1, 1) through the matrix without its translation and returns the larger
// component. A scale of 2 by 3 gives the vector (2, 3) and so 3, which keeps glyphs sharp along
// the more enlarged axis.
f32 rendering_scale(const glm::mat3& m) {
  // Column-major: m[c][r]; the bottom row is (m[0][2], m[1][2]).
  glm::vec2 v(m[0][0] + m[1][0], m[0][1] + m[1][1]);
  // For an affine matrix both terms are zero, so the divide is skipped; it applies only to a
  // projective one.
  const f32 w = m[0][2] + m[1][2];
  if (w != 0.0f) v /= w;
  return v.x >= v.y ? v.x : v.y;
}

// The scale and constraint must be set before measure(), which takes no arguments and works from
// them. Both stay in formatted_text, where on_visual_transform_changed uses them again.
glm::vec2 Text::measure_override(const UserInterface&, glm::vec2 available) const {
  formatted_text.super_sampling_scale = rendering_scale(widget.visual_transform);
  formatted_text.constraint = available;
  return formatted_text.measure();
}

// Children aren't laid out around the text: all get the full final rectangle, starting at the
// widget's origin.
glm::vec2 Text::arrange_override(const UserInterface& ui, glm::vec2 final_size) const {
  formatted_text.arrange(final_size);
  for (const Handle<UiNode> child : widget.children) ui.arrange_node(child, Rect<f32>(glm::vec2(0.0f), final_size));
  return final_size;
}

void Text::on_visual_transform_changed(const glm::mat3&, const glm::mat3& new_transform) {
  const f32 scale = rendering_scale(new_transform);
  // Moving the widget changes the matrix but not this scale, so the exact comparison spares a
  // rebuild of the glyphs on plain translation.
  if (scale == formatted_text.super_sampling_scale) return;
  // Sharp glyphs at the new scale; the widget's own layout stays valid.
  formatted_text.super_sampling_scale = scale;
  formatted_text.measure();
  formatted_text.arrange(formatted_text.constraint);
}

// Draws in two passes, shadows first and glyphs second, so that no shadow covers a neighboring
// glyph. shift moves both passes by the same amount and leaves the stored glyph bounds untouched.
void draw_text_glyphs(DrawingContext& ctx, const Widget& widget, const FormattedText& text, glm::vec2 shift) {
  const RunSet& runs = text.runs;
  const auto moved = [shift](const Rect<f32>& r) { return Rect<f32>(r.x() + shift.x, r.y() + shift.y, r.w(), r.h()); };
  // A run can switch on a shadow while the text's own is off, so the pass is skipped only when the
  // text has no shadow and no runs.
  if (text.shadow.get() || !runs.empty()) {
    GlyphBatch batch{ctx, widget, std::nullopt};
    for (const TextGlyph& glyph : text.glyphs) {
      const usize i = glyph.source_char_index;
      // The run's setting wins in both directions: it can also turn the shadow off for part of a
      // shadowed text.
      const bool casts = run_property(runs, i, [](const Run& r) { return r.shadow; }).value_or(text.shadow.get());
      if (!casts) continue;
      batch.add(text.get_glyph_draw_values(GlyphLayer::Shadow, glyph));
      const f32 d = run_property(runs, i, [](const Run& r) { return r.shadow_dilation; }).value_or(text.shadow_dilation.get());
      const glm::vec2 o = run_property(runs, i, [](const Run& r) { return r.shadow_offset; }).value_or(text.shadow_offset.get());
      const Rect<f32>& b = glyph.bounds;
      // The shadow is the glyph's rectangle moved by o and grown by d on all sides. Bounds of (10,
      // 20, 8, 12) with offset (1, 1) and dilation 2 give (9, 19, 12, 16). The texture coordinates
      // stay the same, so the glyph image is stretched over the larger area.
      ctx.push_rect_filled(moved(Rect<f32>(b.x() + o.x - d, b.y() + o.y - d, b.w() + 2.0f * d, b.h() + 2.0f * d)),
                           &glyph.tex_coords);
    }
    batch.flush();
  }
  GlyphBatch batch{ctx, widget, std::nullopt};
  for (const TextGlyph& glyph : text.glyphs) {
    batch.add(text.get_glyph_draw_values(GlyphLayer::Main, glyph));
    ctx.push_rect_filled(moved(glyph.bounds), &glyph.tex_coords);
  }
  batch.flush();
}

void Text::draw(DrawingContext& ctx) const {
  // Follows the foreground without marking the text: drawing changes no saved state.
  formatted_text.brush.get_value_mut_silent() = widget.foreground_brush();
  draw_text_glyphs(ctx, widget, formatted_text, glm::vec2(0.0f));
}

// Applies a TextMessage to the formatted text and invalidates layout when something changed.
// Messages for other widgets that are routed through this one stop at the destination check.
void Text::handle_routed_message(UserInterface& ui, UiMessage& message) {
  widget.handle_routed_message(ui, message);
  if (message.destination() != widget.handle) return;
  const TextMessage* msg = message.data<TextMessage>();
  if (msg == nullptr) return;
  FormattedText& text = formatted_text;
  // Stays true for BBCode, Text and Runs, which are applied without a comparison and so invalidate
  // the layout each time. The other branches replace it with the result of a comparison, made
  // before the new value is stored.
  bool changed = true;
  if (const auto* m = msg->as<TextMessage::BBCode>()) {
    // Keeps the markup itself for visit, as the parsed text and runs can't give it back. The runs
    // are built from the font in use at this moment.
    bbcode = m->text;
    const BBCode code = BBCode::from_str(m->text);
    text.runs = code.build_runs(text.get_font());
    text.set_text(code.text);
  } else if (const auto* m = msg->as<TextMessage::Text>()) {
    text.set_text(m->text);
  } else if (const auto* m = msg->as<TextMessage::Wrap>()) {
    changed = m->value != text.wrap.get();
    text.wrap.replace_and_mark(m->value);
  } else if (const auto* m = msg->as<TextMessage::Font>()) {
    // A text that holds no font counts as changed even when get_font() compares equal, so the sent
    // font is stored.
    changed = m->font != text.get_font() || !text.font.get();
    if (changed) text.set_font(m->font);
  } else if (const auto* m = msg->as<TextMessage::VerticalAlignment>()) {
    changed = m->value != text.vertical_alignment.get();
    text.vertical_alignment.replace_and_mark(m->value);
  } else if (const auto* m = msg->as<TextMessage::HorizontalAlignment>()) {
    changed = m->value != text.horizontal_alignment.get();
    text.horizontal_alignment.replace_and_mark(m->value);
  } else if (const auto* m = msg->as<TextMessage::Shadow>()) {
    changed = m->value != text.shadow.get();
    text.shadow.replace_and_mark(m->value);
  } else if (const auto* m = msg->as<TextMessage::ShadowDilation>()) {
    changed = m->value != text.shadow_dilation.get();
    if (changed) text.shadow_dilation.replace_and_mark(m->value);
  } else if (const auto* m = msg->as<TextMessage::ShadowBrush>()) {
    changed = m->brush != text.shadow_brush.get();
    if (changed) text.set_shadow_brush(m->brush);
  } else if (const auto* m = msg->as<TextMessage::ShadowOffset>()) {
    changed = m->value != text.shadow_offset.get();
    text.shadow_offset.replace_and_mark(m->value);
  } else if (const auto* m = msg->as<TextMessage::FontSize>()) {
    changed = m->size.get() != text.base_size();
    if (changed) text.font_size.replace_and_mark(m->size);
  } else if (const auto* m = msg->as<TextMessage::Runs>()) {
    text.runs = m->runs;
  }
  if (changed) widget.invalidate_layout();
}

// The order and the names of these fields make up the saved layout.
VisitResult Text::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(widget.visit("Widget", visitor));
  // The markup in the inheritable form of a modified text.
  InheritableVariable<std::string> markup(bbcode);
  // Writing saves the copy made from bbcode; reading fills that copy, and the next line moves it
  // back into the widget.
  TORVU_VISIT_TRY(markup.visit("Bbcode", visitor));
  if (visitor.is_reading()) bbcode = std::move(markup).take();
  return formatted_text.visit("FormattedText", visitor);
}

WidgetConstructor Text::constructor() {
  return WidgetConstructor::of<Text>()
      .with_variant("Text",
                    [](UserInterface& ui) {
                      return VariantResult<UiNode>::handle(
                          TextBuilder(WidgetBuilder().with_name("Text")).with_text("Text").build(BuildContext(ui)));
                    })
      .with_group("Visual");
}

// Markup takes precedence: with bbcode_ set, text_ and runs_ are ignored. Without markup or text
// the widget starts with an empty string.
Handle<UiNode> TextBuilder::build(const BuildContext& ctx) && {
  const FontResource font = font_ ? *font_ : ctx.default_font();
  // Filled in only if the caller chose no foreground. draw copies the foreground into the text's
  // brush, so this style entry sets the default text color.
  if (!widget_builder_.foreground) widget_builder_.foreground = style_brush(ctx.style, "Global.Brush.Text");
  FormattedText text(font);
  if (bbcode_) {
    const BBCode code = BBCode::from_str(*bbcode_);
    text.set_text(code.text);
    for (const Run& run : code.build_runs(font)) text.runs.push(run);
  } else {
    text.set_text(text_.value_or(std::string()));
    for (Run& run : runs_) text.runs.push(std::move(run));
  }
  text.vertical_alignment.replace_and_mark(vertical_);
  text.horizontal_alignment.replace_and_mark(horizontal_);
  text.wrap.replace_and_mark(wrap_);
  text.shadow.replace_and_mark(shadow_);
  text.shadow_brush.replace_and_mark(shadow_brush_);
  text.shadow_dilation.replace_and_mark(shadow_dilation_);
  text.shadow_offset.replace_and_mark(shadow_offset_);
  text.trim_text.replace_and_mark(true);
  // An explicit size wins; otherwise the size comes from the style entry.
  text.font_size.replace_and_mark(font_size_ ? *font_size_ : style_number(ctx.style, "Global.Font.Size"));
  // The markup goes along with the parsed text so that visit can save it; it is empty for a text
  // built without markup.
  return ctx.add(Text(std::move(widget_builder_).build(ctx), std::move(text), bbcode_.value_or(std::string())));
}

TORVU_INSTANTIATE_WIDGET(Text)

// The inspector's value family takes these tables from here (inspector/value_table.hpp): this
// unit builds them anyway, and the family's unit then builds none of their field graphs.
template const ReflectVTable* inspector::value_table<FormattedText>();
template const ReflectVTable* inspector::value_table<RunSet>();
template const ReflectVTable* inspector::value_table<Run>();
template const ReflectVTable* inspector::value_table<WrapMode>();
template const ReflectVTable* inspector::value_table<HorizontalAlignment>();
template const ReflectVTable* inspector::value_table<VerticalAlignment>();
template const ReflectVTable* inspector::value_table<StyledProperty<f32>>();
template const ReflectVTable* inspector::value_table<std::optional<Brush>>();

}  // namespace torvu
